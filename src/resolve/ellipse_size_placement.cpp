// Size placements of a held ellipse against one distance, and the identity and quadrant steps of the
// same family (declared in resolve/resolve_record.h, section "ellipse sizes").

#include <cmath>

#include "foundation/newton/newtraph_2d.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "resolve/ellipse_size_problems.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_numeric::kHalfPi;
constexpr double kQuarterPi = zrv2_numeric::kPi / 4.0;

using zrv2_vec::left_perp;
using zrv2_vec::minus;

using tolerances = ZRV2_ellipse_size_tolerances;

// Gathers the tolerances once per call, so that a resolver and the Newton problem it builds judge
// by the same numbers. A size tolerance that is not positive is replaced by the linear resolution,
// since no residual could be below zero.
tolerances tolerances_of(ZRV2_geometry* g) {
  const ZRV2_manager_globals* const context = g != nullptr ? g->context : nullptr;
  tolerances t;
  t.linear = zrv2_linear_resolution(context);
  t.angular = zrv2_angular_resolution(context);
  t.relative = zrv2_relative_tolerance(context);
  const double size = zrv2_size_tolerance(g != nullptr ? g->solve_state : nullptr);
  t.size = size > 0.0 ? size : t.linear;
  return t;
}

bool has_extension(ZRV2_geometry* g) { return g->min_end_extension() != nullptr || g->max_end_extension() != nullptr; }

// A record without data counts as not right, so uniform_value then negates the value and
// axis_value keeps it.
bool right_half_space(const ZRV2_resolve_record& r) {
  return r.data != nullptr && r.data->alignment_attribute(2) == ZRV_HALF_SPACE_RIGHT;
}
// The signed value of the uniform resizers, and the opposite one of the axis resizers.
double uniform_value(const ZRV2_resolve_record& r) { return right_half_space(r) ? r.value : -r.value; }
// For a value of 5 on the right half space this gives -5 where uniform_value gives 5; on any other
// half space the two swap signs.
double axis_value(const ZRV2_resolve_record& r) { return right_half_space(r) ? -r.value : r.value; }

// The ellipse's transformed frame: centre, unit major direction r, its left turn m, radii a and b.
struct frame {
  // A snapshot taken by the constructor: a later change to the ellipse does not reach it. The
  // radii are kept apart from the unit directions so that the axis resizers can replace one radius
  // and keep its direction.
  V centre, r, m;
  double a = 0.0, b = 0.0;
  explicit frame(ZRV2_geometry* e) {
    e->ellipse_center(centre, 1);
    e->ellipse_direction(r, 1);
    r.normalise();
    m = left_perp(r);
    a = e->ellipse_major_radius(1);
    b = e->ellipse_minor_radius(1);
  }
  // E(u) - O of the unscaled ellipse.
  V radius_vector(double u) const {
    // At u = 0 this is a along r, at u = pi / 2 it is b along m, which is the vertex numbering the
    // axis resizers rely on.
    const double c = std::cos(u), s = std::sin(u);
    return V(a * c * r.x + b * s * m.x, a * c * r.y + b * s * m.y);
  }
};

using zrv2_kinds::is_ellipse;

// The vertex index nearest the parameter: 0 at angle 0, 1 at pi / 2, ...; just below 2 pi gives 4.
int nearest_vertex(double t) { return static_cast<int>(std::floor((t + kQuarterPi) / kHalfPi)); }

// The remainder of a negative number is negative in C++, so 4 is added before the second
// remainder: -1 gives 3, and 4 gives 0.
int modulo4(int j) { return ((j % 4) + 4) % 4; }

}  // namespace

int ZRV2_resolve_record::scale_ellipse_to_line(ZRV2_transform_2d& out) {
  ZRV2_geometry* const a = geometry_a;
  ZRV2_geometry* const b = geometry_b;
  if (!is_ellipse(a) || b == nullptr || b->reference_kind() != 1) return 0;
  // The closed form below uses the plain ellipse equation. An ellipse with an end extension goes
  // to the Newton variant, which evaluates the geometry itself over its extended range.
  if (has_extension(a)) return scale_extended_ellipse_to_line(out);
  const tolerances tol = tolerances_of(a);
  double t = 0.0;
  if (a_help_parameter(t) == 0 || !std::isfinite(t)) return 0;
  V l, w;
  b->line_point(l, 1);
  b->line_direction(w, 1);
  w.normalise();
  const frame f(a);
  // Scaling by k about the centre puts the point at signed distance e + k * along from the line,
  // which is linear in k and needs no iteration. With e = 1, along = 2 and a wanted distance of 5,
  // k is 2, and a major radius of 3 grows by 3.
  const double e = V::cross(minus(f.centre, l), w);
  const double along = V::cross(f.radius_vector(t), w);
  // Here the radius vector runs almost parallel to the line, so scaling slides the point along it
  // without changing the distance, and the division below would blow up.
  if (std::fabs(along) < tol.linear) return 0;
  const double k = (uniform_value(*this) - e) / along;
  // A negative scale would put the point on the far side of the centre, and a tiny one would
  // collapse the ellipse; both are refused before out is touched.
  if (!std::isfinite(k) || k < tol.linear) return 0;
  out.add_radius_change(f.a * (k - 1.0), tol.relative);
  out.add_radius2_change(f.b * (k - 1.0), tol.relative);
  zrv2_set_help_parameter(a, data, t);
  return 2;
}

namespace {

// Steps 3-5 of the Newton resizers: solve `problem` from (help parameter, 1) and write the scale.
int scale_by_problem(ZRV2_resolve_record& record, ZRV2_SI_newtraph_2D& problem, double u0, const tolerances& tol,
                     ZRV2_transform_2d& out) {
  ZRV2_geometry* const a = record.geometry_a;
  // The engine works through a pointer to the problem, which the caller keeps on its stack until
  // this returns. The search starts at scale 1, the present size, and at the present help
  // parameter, so it looks first for a solution near the current shape.
  ZRV2_newtraph_2D engine(&problem);
  double u = u0, v = 1.0;
  if (engine.solve(u, v, u0, 1.0, a->context) == 0 || !std::isfinite(u) || !std::isfinite(v)) return 0;
  const double ra = a->ellipse_major_radius(1);
  const double rb = a->ellipse_minor_radius(1);
  // Both scaled radii are checked, because a scale that suits the major radius can still flatten
  // the minor one below the linear resolution.
  if (ra * v < tol.linear || rb * v < tol.linear) return 0;
  // The transform holds radius changes and not factors, so the scale is converted: radius 4 at v =
  // 1.5 adds 2. The help parameter moves to the solved angle, unlike in the closed form, which
  // keeps its angle.
  out.add_radius_change(ra * (v - 1.0), tol.relative);
  out.add_radius2_change(rb * (v - 1.0), tol.relative);
  zrv2_set_help_parameter(a, record.data, u);
  return 2;
}

}  // namespace

int ZRV2_resolve_record::scale_ellipse_to_point(ZRV2_transform_2d& out) {
  ZRV2_geometry* const a = geometry_a;
  ZRV2_geometry* const b = geometry_b;
  if (!is_ellipse(a) || b == nullptr || b->reference_kind() != 0) return 0;
  if (has_extension(a)) return scale_extended_ellipse_to_point(out);
  const tolerances tol = tolerances_of(a);
  double u0 = 0.0;
  if (a_help_parameter(u0) == 0 || !std::isfinite(u0)) return 0;
  V q;
  b->reference_point(q, 1);
  // The problem gets the same tolerances as scale_by_problem, and the signed value tells it on
  // which side of the curve the point is to lie.
  ZRV2_ell_po_data problem(a, q, uniform_value(*this), tol);
  return scale_by_problem(*this, problem, u0, tol, out);
}

int ZRV2_resolve_record::scale_extended_ellipse_to_point(ZRV2_transform_2d& out) {
  ZRV2_geometry* const a = geometry_a;
  ZRV2_geometry* const b = geometry_b;
  if (!is_ellipse(a) || b == nullptr || b->reference_kind() != 0) return 0;
  const tolerances tol = tolerances_of(a);
  double u0 = 0.0;
  if (a_help_parameter(u0) == 0 || !std::isfinite(u0)) return 0;
  V q;
  b->reference_point(q, 1);
  // The steps match those of scale_ellipse_to_point, which diverts here; what differs is the
  // problem, whose angle is bounded by the extended range.
  ZRV2_ext_ell_po_data problem(a, q, uniform_value(*this), tol);
  return scale_by_problem(*this, problem, u0, tol, out);
}

int ZRV2_resolve_record::scale_extended_ellipse_to_line(ZRV2_transform_2d& out) {
  ZRV2_geometry* const a = geometry_a;
  ZRV2_geometry* const b = geometry_b;
  if (!is_ellipse(a) || b == nullptr || b->reference_kind() != 1) return 0;
  const tolerances tol = tolerances_of(a);
  double u0 = 0.0;
  if (a_help_parameter(u0) == 0 || !std::isfinite(u0)) return 0;
  V l, w;
  b->line_point(l, 1);
  b->line_direction(w, 1);
  // The direction is passed as read, since the problem's constructor normalises its own copy.
  // Unlike the closed form, this solves for the angle as well, so that the line direction and the
  // tangent become parallel.
  ZRV2_ext_ell_l_data problem(l, w, a, uniform_value(*this), tol);
  return scale_by_problem(*this, problem, u0, tol, out);
}

int ZRV2_resolve_record::resize_ellipse_axis_to_line(ZRV2_transform_2d& out) {
  ZRV2_geometry* const a = geometry_a;
  ZRV2_geometry* const b = geometry_b;
  if (!is_ellipse(a) || b == nullptr || b->reference_kind() != 1) return 0;
  const tolerances tol = tolerances_of(a);
  double t = 0.0;
  if (a_help_parameter(t) == 0 || !std::isfinite(t)) return 0;
  // For t = 3.0 the index is floor((3.0 + 0.785) / 1.571) = 2, the far end of the major axis.
  const int j = nearest_vertex(t);
  V w, reference;
  b->line_direction(w, 1);
  w.normalise();
  b->reference_point(reference, 1);
  // The clockwise normal: a signed distance along it is cross(P - L, w), as the uniform resizers
  // measure it, so the axis value (of the opposite sign) offsets the line towards the ellipse's side.
  const V n = zrv2_vec::perp(w);
  const double e = axis_value(*this);
  const V m(reference.x - e * n.x, reference.y - e * n.y);  // a point of the offset line
  const frame f(a);
  // The distance from the centre to the offset line is the new radius, provided the axis runs
  // square to the line; that condition is tested through the vertex further down. A centre on the
  // offset line would need a zero radius and is refused.
  const double h = V::dot(minus(m, f.centre), n);
  const double l = std::fabs(h);
  if (l < tol.linear) return 0;
  // Odd indices are the ends of the minor axis, even ones those of the major axis. Indices 0 and 1
  // lie along the positive axis direction, 2 and 3 along the negative one.
  const bool minor = modulo4(j) % 2 == 1;
  const V& axis = minor ? f.m : f.r;
  const double sense = modulo4(j) < 2 ? 1.0 : -1.0;
  const V vertex(f.centre.x + sense * l * axis.x, f.centre.y + sense * l * axis.y);
  // Distance of the resized vertex from the offset line. Take a line along x through the origin, e
  // = 1 and the centre at (0, 5): the offset line is y = 1 and the radius 4. The lower vertex (0,
  // 1) gives q = 0, while the upper one (0, 9) gives 8 and is refused. A slanted axis also leaves
  // q large.
  const double q = std::fabs(V::dot(minus(vertex, reference), n) + e);
  // The vertex is checked before anything is written: a failure leaves the transform as it was.
  if (q > tol.linear) return 0;
  if (minor) out.rc2 = l - f.b;
  else out.rc1 = l - f.a;
  // The help parameter snaps to the exact vertex angle. The index is not reduced modulo 4 here, so
  // an angle just below 2 pi goes to 2 pi and does not jump to 0.
  zrv2_set_help_parameter(a, data, j * kHalfPi);
  return q < tol.size ? 2 : 1;
}

int ZRV2_resolve_record::resize_ellipse_axis_to_point(ZRV2_transform_2d& out) {
  ZRV2_geometry* const a = geometry_a;
  ZRV2_geometry* const b = geometry_b;
  if (!is_ellipse(a) || b == nullptr || b->reference_kind() != 0) return 0;
  const tolerances tol = tolerances_of(a);
  double t = 0.0;
  if (a_help_parameter(t) == 0 || !std::isfinite(t)) return 0;
  const int j = nearest_vertex(t);
  V q;
  b->reference_point(q, 1);
  const frame f(a);
  const V from_centre = minus(q, f.centre);
  const double r = V::length(from_centre);
  // A point at the centre gives no direction to tell which side it is on.
  if (r < tol.linear) return 0;
  const bool minor = modulo4(j) % 2 == 1;
  const V& axis = minor ? f.m : f.r;
  const double sense = modulo4(j) < 2 ? 1.0 : -1.0;
  // The point must lie on the chosen axis, on the side of the chosen vertex: only then does resizing
  // that axis bring the vertex to it.
  if (std::fabs(V::cross(from_centre, axis)) > tol.linear || sense * V::dot(from_centre, axis) <= 0.0) return 0;
  const double e = axis_value(*this);
  // With the point 10 from the centre and a value of 3, the right half space has e = -3 and a
  // radius of 13, so the vertex passes the point; otherwise the radius is 7 and it stops short.
  const double g = std::fabs(r - e);
  if (minor) out.rc2 = g - f.b;
  else out.rc1 = g - f.a;
  zrv2_set_help_parameter(a, data, j * kHalfPi);
  return 2;
}

// Changes geometry_a directly instead of filling a transform, so a caller has nothing left to
// apply.
int ZRV2_resolve_record::make_ellipse_identical() {
  ZRV2_geometry* const a = geometry_a;
  ZRV2_geometry* const b = geometry_b;
  if (!is_ellipse(a) || !is_ellipse(b)) return 0;
  ZRV2_transform_2d turn;
  a->rotate_to_direction_of(b, data != nullptr ? data->alignment_attribute(2) : 0, turn);
  a->apply_transform(turn, 0);
  V pa, pb;
  // The reference point is read after the turn has been applied, so the translation also makes up
  // for any displacement the turn caused. Reading it earlier could leave the two ellipses apart.
  a->reference_point(pa, 1);
  b->reference_point(pb, 1);
  a->translate(minus(pb, pa), 0);
  a->set_major_radius(b->ellipse_major_radius(1), 0);
  a->set_minor_radius(b->ellipse_minor_radius(1), 0);
  return 2;
}

// The answer is 0 whether or not a quadrant was stored, so it cannot be used to tell the two cases
// apart.
int ZRV2_resolve_record::record_direction_quadrant() {
  if (geometry_a == nullptr || geometry_b == nullptr || data == nullptr) return 0;
  const int quadrant = geometry_a->direction_quadrant(geometry_b);
  const int apply = zrv2_alignment_update(geometry_a->solve_state);
  data->set_alignment_attribute(quadrant, apply, 0);
  return 0;
}

namespace {

// Selects the size resolver together with the kind of B. axis_line_only matches no branch for a
// point-like B, so that pairing ends with result 0.
enum class size_step { uniform, axis, axis_line_only };

// Steps 2-4 of the resolved-set entries: the ellipse copy carries `motion`, R is met on it.
int place_concentric(ZRV2_resolve_record& k, ZRV2_resolve_record& r, ZRV2_resolve_record* g, size_step step,
                     ZRV2_transform_2d& out) {
  ZRV2_geometry* const ellipse = r.geometry_a;
  if (!is_ellipse(ellipse) || k.geometry_a == nullptr || k.geometry_b == nullptr || r.geometry_b == nullptr) return 0;
  const tolerances tol = tolerances_of(ellipse);
  ZRV2_transform_2d motion;
  if (g != nullptr) {
    V centre;
    ellipse->ellipse_center(centre, 1);
    // The turn is about the ellipse's own centre, so the centre stays where it is and the
    // translation measured below from the unturned geometry still brings it onto K's B.
    if (g->rotate_to_angle(motion, &centre) == 0) return 0;
  }
  V from, to;
  k.geometry_a->reference_point(from, 1);
  k.geometry_b->reference_point(to, 1);
  motion.translate(minus(to, from));
  ZRV2_copy_geometry moved(*ellipse);
  moved.apply_transform(motion, 0);
  // The size change is collected in a transform of its own: the axis resizers assign their radius
  // change, which would overwrite one already held in out.
  ZRV2_transform_2d sized;
  ZRV2_geometry* const kept = r.geometry_a;
  // The size resolvers read geometry_a from the record, so the moved copy is swapped in for the
  // call. The original must be put back on every path before this function returns, because the
  // copy lives on the stack and the record would keep a dangling pointer.
  r.geometry_a = &moved;
  const int kind = r.geometry_b->reference_kind();
  int result = 0;
  if (kind == 0 && step == size_step::uniform) result = r.scale_ellipse_to_point(sized);
  else if (kind == 0 && step == size_step::axis) result = r.resize_ellipse_axis_to_point(sized);
  else if (kind == 1 && step == size_step::uniform) result = r.scale_ellipse_to_line(sized);
  else if (kind == 1) result = r.resize_ellipse_axis_to_line(sized);
  r.geometry_a = kept;
  if (result == 0) return 0;
  // Nothing reaches out until the size step has succeeded. The motion goes in first, then the
  // radius changes.
  motion.compose_into(out, tol.angular, tol.relative);
  out.add_radius_change(sized.rc1, tol.relative);
  out.add_radius2_change(sized.rc2, tol.relative);
  return result;
}

}  // namespace

int ZRV2_resolve_record::place_concentric_ellipse_by_distance(ZRV2_resolve_record& r, ZRV2_transform_2d& out) {
  return place_concentric(*this, r, nullptr, size_step::uniform, out);
}

int ZRV2_resolve_record::place_rotated_concentric_ellipse_by_distance(ZRV2_resolve_record& r, ZRV2_resolve_record& g,
                                                                      ZRV2_transform_2d& out) {
  return place_concentric(*this, r, &g, size_step::uniform, out);
}

int ZRV2_resolve_record::place_concentric_ellipse_axis_by_distance(ZRV2_resolve_record& r, ZRV2_transform_2d& out) {
  return place_concentric(*this, r, nullptr, size_step::axis_line_only, out);
}

int ZRV2_resolve_record::place_rotated_concentric_ellipse_axis_by_distance(ZRV2_resolve_record& r,
                                                                           ZRV2_resolve_record& g,
                                                                           ZRV2_transform_2d& out) {
  return place_concentric(*this, r, &g, size_step::axis, out);
}
