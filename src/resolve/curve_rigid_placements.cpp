// Rigid placements of one record against curves: a point or a line moved to its distance from a curve,
// a curve moved (and, in the set entries, turned) to its distance from a point, a line or another
// curve, the angle entry, and a curve made identical to another. Each composes its motion into the
// caller's transform and answers 2 placed or 0 (transform and help points as they were). A help point
// that sits on a corner of the curve places against the corner point, with the one-sided tangents
// deciding the direction.

#include "resolve/curve_rigid_placements.h"

#include <cmath>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton/bound_status.h"
#include "foundation/newton/curve_ends.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/curve_math.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "resolve/curve_placement_support.h"
#include "resolve/resolve_record.h"
#include "resolve/resolve_record_tolerances.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_curve_placement;
using zrv2_curves::add;
using zrv2_curves::cross;
using zrv2_curves::dot;
using zrv2_curves::mul;
using zrv2_curves::norm;
using zrv2_curves::perp;
using zrv2_curves::sub;
using zrv2_curves::V;
using R = ZRV2_resolve_record;

namespace {

// The iterated point placement gives up after this many rounds.
constexpr int kPointRounds = 40;

bool usable(const R* r) {
  return r != nullptr && r->geometry_a != nullptr && r->geometry_b != nullptr && std::isfinite(r->value);
}

V unit_or_zero(const V& v) {
  const double n = norm(v);
  return n > 0.0 && std::isfinite(n) ? V(v.x / n, v.y / n) : V(0.0, 0.0);
}

V unit_or_x(const V& v) {
  const double n = norm(v);
  return n > 0.0 && std::isfinite(n) ? V(v.x / n, v.y / n) : V(1.0, 0.0);
}

V neg(const V& v) { return V(-v.x, -v.y); }

// The compute phases 2, 5 and 6 of the curve's solve state.
bool in_compute_phase(const ZRV2_geometry* curve) {
  return zrv2_is_compute_phase(zrv2_solve_phase(curve != nullptr ? curve->solve_state : nullptr));
}

// The corner discontinuity that parameter t of the curve lies on, else null.
ZRV2_discontinuity* corner_at(ZRV2_geometry* curve, ZRV2_dimension_data* data, double t) {
  ZRV2_SI_bound_handler* handler = nullptr;
  if (curve == nullptr || curve->limit_handler(&handler) == 0 || handler == nullptr) return nullptr;
  ZRV2_bound* upper = nullptr;
  ZRV2_bound* lower = nullptr;
  double x = t;
  handler->clamp(upper, lower, x, curve->context, 0);
  if (upper == nullptr || lower == nullptr) return nullptr;
  ZRV2_bound_status status(data, 1, curve, nullptr);
  ZRV2_check_para check(t, curve, &status);
  const double res = zrv2_angular_resolution(curve->context);
  const double eps = zrv2_relative_tolerance(curve->context);
  lower->accept(check, res, eps);
  upper->accept(check, res, eps);
  return status.bound_for(curve);
}

void fill_corner(ZRV2_curve_site& site, ZRV2_geometry* curve) {
  if (site.corner == nullptr) return;
  ZRV2_curve_ends ends(site.corner, curve);
  V bisector;
  ends.end_points(&site.point, &bisector);
  site.mean_tangent = unit_or_zero(bisector);
}

// The direction from a corner towards a point placed off it: towards the point when it may have its
// foot on the corner (mode as for ZRV2_curve_ends::point_projects_inside), else the normal of the
// one-sided tangent of the piece it lies beyond; turned to the side of perp(mean tangent).
V corner_normal(ZRV2_curve_site& site, ZRV2_geometry* curve, const V& p, int mode) {
  ZRV2_curve_ends ends(site.corner, curve);
  int beyond = 0;
  V dir = ends.point_projects_inside(p, mode, &beyond) != 0 ? unit_or_x(sub(p, site.point))
                                                            : perp(site.side_tangent(curve, beyond));
  if (dot(dir, perp(site.mean_tangent)) < 0.0) dir = neg(dir);
  return dir;
}

}  // namespace

int ZRV2_curve_site::locate(ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other, int flag) {
  corner = nullptr;
  const int side = side_state(data, curve);
  if (side == 2) {
    if (curve == nullptr || data == nullptr) return 0;
    ZRV2_bound_status status(data, 1, curve, other);
    status.flag = flag;
    double x = 0.0;
    if (zrv2_checked_help_parameter(x, curve, data, other, &status) == 0 || !std::isfinite(x)) return 0;
    t = x;
    corner = status.bound_for(curve);
  } else if (stored_parameter(t, curve, data) == 0 && checked_start(t, curve, data, other) == 0) {
    return 0;
  }
  evaluate(curve, t, side, point, derivative);
  fill_corner(*this, curve);
  return 1;
}

void ZRV2_curve_site::at_parameter(ZRV2_geometry* curve, ZRV2_dimension_data* data, double parameter) {
  t = parameter;
  corner = corner_at(curve, data, t);
  evaluate(curve, t, side_state(data, curve), point, derivative);
  fill_corner(*this, curve);
}

V ZRV2_curve_site::side_tangent(ZRV2_geometry* curve, int k) const {
  if (corner == nullptr) return V(0.0, 0.0);
  ZRV2_curve_point p;
  corner->side_point(k != 0 ? 1 : 0, p, curve, 1);
  return unit_or_zero(p.d1);
}

int zrv2_curves_coincide(ZRV2_geometry* a, ZRV2_geometry* b) {
  if (a == nullptr || b == nullptr) return 0;
  double hi = 0.0, lo = 0.0;
  a->limits(hi, lo);
  if (!std::isfinite(hi) || !std::isfinite(lo)) return 0;
  const double lambda = zrv2_resolve::tolerances_of(a).linear;
  for (int i = 0; i <= 3; ++i) {
    const double t = i == 3 ? hi : lo + (hi - lo) * i / 3.0;
    V pa, pb;
    a->evaluate(t, &pa, nullptr, nullptr, 1, 2);
    b->evaluate(t, &pb, nullptr, nullptr, 1, 2);
    if (!(norm(sub(pa, pb)) <= lambda)) return 0;
  }
  return 1;
}

// ---- point-like and line moved against a curve ----

// Point-like A moved to its offset from the curve B. A point, or A carrying the dimension's help
// point, is placed in one step; any other point-like A (a circle whose distance runs from its rim)
// is moved on a work copy until the constraint is satisfied.
int R::translate_point_to_curve(ZRV2_transform_2d& out) {
  if (!usable(this)) return 0;
  ZRV2_geometry* curve = geometry_b;
  double s;
  double x = value;
  if (explicit_alignment(data)) {
    x = std::fabs(x);
    s = aligned(data) ? -1.0 : 1.0;
  } else {
    s = half_space(data) == ZRV_HALF_SPACE_LEFT ? 1.0 : -1.0;
  }
  const bool direct = geometry_a->kind() == POINT || (data != nullptr && data->has_help_point_on(geometry_a) != 0);
  if (direct) {
    ZRV2_curve_site site;
    if (site.locate(curve, data, geometry_a, 0) == 0) return 0;
    const V pa = zrv2_resolve::reference_point_of(geometry_a);
    V target = site.point;
    if (site.corner != nullptr) {
      const int mode = data != nullptr && data->kind == DISTANCE ? half_space(data) : -1;
      target = add(site.point, mul(s * x, corner_normal(site, curve, pa, mode)));
    } else if (x != 0.0) {
      if (!(norm(site.derivative) >= zrv2_curves::kEps)) return 0;
      target = add(site.point, mul(s * x, perp(unit_or_x(site.derivative))));
    }
    out.translate(sub(target, pa));
    write_parameter(data, curve, site.t);
    return 2;
  }
  if (data == nullptr) return 0;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(geometry_a);
  const bool explicit_signs = (help_point_flags & kExplicitSigns) != 0;
  ZRV2_copy_geometry copy(*geometry_a);
  ZRV2_transform_2d total;
  double t = 0.0;
  bool done = false;
  for (int round = 0; round < kPointRounds && !done; ++round) {
    if (checked_start(t, curve, data, &copy) == 0) return 0;
    V c, c1;
    evaluate(curve, t, side_state(data, curve), c, c1);
    if (!(norm(c1) >= zrv2_curves::kEps)) return 0;
    const V step = sub(add(c, mul(s * x, perp(unit_or_x(c1)))), zrv2_resolve::reference_point_of(&copy));
    ZRV2_transform_2d move;
    move.translate(step);
    copy.apply_transform(move, 0);
    total.translate(step);
    done = explicit_signs || copy.dimension_satisfied(curve, data, static_cast<int>(help_point_flags), a_first, 1);
  }
  if (!done) return 0;
  total.compose_into(out, tl.angular, tl.relative);
  write_parameter(data, curve, t);
  return 2;
}

namespace {

// Line `line` turned onto the curve's tangent at the site and moved to the offset `x` from it.
int turn_line_onto_site(ZRV2_geometry* line, ZRV2_geometry* curve, ZRV2_dimension_data* data, double x,
                        const ZRV2_curve_site& site, ZRV2_transform_2d& out) {
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(line);
  const V l = zrv2_resolve::line_point_of(line);
  const V w = zrv2_resolve::line_direction_of(line);
  V tan;
  if (site.corner != nullptr) {
    ZRV2_curve_ends ends(site.corner, curve);
    int nearer = 0;
    if (ends.tangents_straddle(w, zrv2_curves::kEps, &nearer) != 0)
      tan = dot(w, site.mean_tangent) > -tl.linear ? w : neg(w);
    else tan = site.side_tangent(curve, nearer);
  } else {
    tan = site.derivative;
  }
  if (!(norm(tan) >= zrv2_curves::kEps)) return 0;
  tan = unit_or_x(tan);
  // Only an explicit alignment fixes the sense; a help point carries no orientation of its own that
  // could stand for one, so without it the line keeps the sense nearer its own.
  const bool reverse = explicit_alignment(data) ? !aligned(data) : dot(tan, w) < 0.0;
  if (reverse) tan = neg(tan);
  ZRV2_transform_2d turn;
  turn.set_rotation_about(l, cross(tan, w), dot(tan, w), tl.linear);
  const V shift = mul(cross(sub(site.point, l), tan) + x, perp(tan));
  turn.compose_into(out, tl.angular, tl.relative);
  out.translate(shift);
  write_parameter(data, curve, site.t);
  return 2;
}

}  // namespace

// Line A turned onto the curve's tangent at the help point and moved to its distance (set entry).
int R::place_line_against_curve(ZRV2_transform_2d& out) {
  if (!usable(this)) return 0;
  ZRV2_geometry* curve = geometry_b;
  const double x = half_space(data) == ZRV_HALF_SPACE_LEFT ? value : -value;
  ZRV2_curve_site site;
  if (site.locate(curve, data, geometry_a, in_compute_phase(curve) ? 1 : 0) == 0) return 0;
  return turn_line_onto_site(geometry_a, curve, data, x, site, out);
}

int zrv2_line_onto_tangent_at(ZRV2_geometry* line, ZRV2_geometry* curve, ZRV2_dimension_data* data, double parameter,
                              ZRV2_transform_2d& out) {
  if (line == nullptr || curve == nullptr || !std::isfinite(parameter)) return 0;
  ZRV2_curve_site site;
  site.at_parameter(curve, data, parameter);
  return turn_line_onto_site(line, curve, data, 0.0, site, out);
}

// ---- a curve moved against a point, a line or a curve ----

// Curve A moved without turning so that its offset point meets the point B.
int R::place_curve_against_point(ZRV2_transform_2d& out) {
  if (!usable(this)) return 0;
  ZRV2_geometry* curve = geometry_a;
  ZRV2_curve_site site;
  if (site.locate(curve, data, geometry_b, 0) == 0) return 0;
  const V p = zrv2_resolve::reference_point_of(geometry_b);
  V n;
  if (site.corner != nullptr) {
    n = corner_normal(site, curve, p, 0);
  } else {
    if (!(norm(site.derivative) >= zrv2_curves::kEps)) return 0;
    n = perp(unit_or_x(site.derivative));
  }
  const double c = (half_space(data) == ZRV_HALF_SPACE_RIGHT ? -1.0 : 1.0) * value;
  out.translate(sub(p, add(site.point, mul(c, n))));
  write_parameter(data, curve, site.t);
  return 2;
}

int R::place_curve_line_distance(ZRV2_transform_2d& out) { return place_curve_against_line(out, 1); }

// Curve A turned about its help point until its tangent runs along the line B (refused in the strict
// entry unless no turn is needed), then moved perpendicularly to its distance.
int R::place_curve_against_line(ZRV2_transform_2d& out, int strict) {
  if (!usable(this)) return 0;
  ZRV2_geometry* curve = geometry_a;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(curve);
  ZRV2_curve_site site;
  if (site.locate(curve, data, geometry_b, 0) == 0) return 0;
  const V w = zrv2_resolve::line_direction_of(geometry_b);
  ZRV2_transform_2d motion;
  if (site.corner == nullptr) {
    if (!(norm(site.derivative) >= zrv2_curves::kEps)) return 0;
    V tan = unit_or_x(site.derivative);
    const bool reverse = explicit_alignment(data) ? !aligned(data) : dot(tan, w) < 0.0;
    if (reverse) tan = neg(tan);
    ZRV2_transform_2d turn;
    turn.set_rotation_about(site.point, cross(w, tan), dot(tan, w), tl.linear);
    if (strict != 0 && !turn.is_identity(tl.relative, std::fmax(tl.size, tl.relative))) return 0;
    turn.compose_into(motion, tl.angular, tl.relative);
  }
  const double k = half_space(data) == ZRV_HALF_SPACE_RIGHT ? 1.0 : -1.0;
  const V through = add(zrv2_resolve::line_point_of(geometry_b), mul(k * value, perp(w)));
  motion.translate(mul(-cross(sub(site.point, through), w), perp(w)));
  motion.compose_into(out, tl.angular, tl.relative);
  write_parameter(data, curve, site.t);
  return 2;
}

int R::place_curve_curve_distance(ZRV2_transform_2d& out) { return place_curve_against_curve(out, 1); }

// Curve A turned about its help point until its normal is B's (refused in the strict entry unless no
// turn is needed), then moved so that its help point lies at the distance from B's along the normal.
int R::place_curve_against_curve(ZRV2_transform_2d& out, int strict) {
  if (!usable(this)) return 0;
  ZRV2_geometry* ca = geometry_a;
  ZRV2_geometry* cb = geometry_b;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(ca);
  double ta = 0.0, tb = 0.0;
  ZRV2_discontinuity* corner_a = nullptr;
  ZRV2_discontinuity* corner_b = nullptr;
  if (side_state(data, ca) == 2 || side_state(data, cb) == 2) {
    if (data == nullptr || zrv2_help_parameters_between_curves(ta, tb, ca, cb, data, nullptr) == 0) return 0;
    corner_a = corner_at(ca, data, ta);
    corner_b = corner_at(cb, data, tb);
  } else if (stored_parameter(ta, ca, data) == 0 || stored_parameter(tb, cb, data) == 0) {
    return 0;
  }
  ZRV2_curve_site sa, sb;
  sa.t = ta;
  sb.t = tb;
  sa.corner = corner_a;
  sb.corner = corner_b;
  evaluate(ca, ta, side_state(data, ca), sa.point, sa.derivative);
  evaluate(cb, tb, side_state(data, cb), sb.point, sb.derivative);
  fill_corner(sa, ca);
  fill_corner(sb, cb);
  const V da = sa.corner != nullptr ? sa.mean_tangent : sa.derivative;
  const V db = sb.corner != nullptr ? sb.mean_tangent : sb.derivative;
  if (!(norm(da) >= zrv2_curves::kEps) || !(norm(db) >= zrv2_curves::kEps)) return 0;
  V na = perp(unit_or_x(da));
  V nb = perp(unit_or_x(db));
  const bool reversed = explicit_alignment(data) ? !aligned(data) : dot(nb, na) < -tl.angular;
  if (reversed) nb = neg(nb);
  const bool at_corner = sa.corner != nullptr || sb.corner != nullptr;
  ZRV2_transform_2d motion;
  if (!at_corner) {
    ZRV2_transform_2d turn;
    turn.set_rotation_about(sa.point, cross(nb, na), dot(na, nb), tl.linear);
    if (strict != 0 && !turn.is_identity(tl.relative, std::fmax(tl.size, tl.relative))) return 0;
    turn.compose_into(motion, tl.angular, tl.relative);
    na = nb;  // the turn carries A's normal onto B's
  }
  double f = half_space(data) == ZRV_HALF_SPACE_RIGHT ? -1.0 : 1.0;
  if (non_negative_distance == 0 && !reversed) f = -f;
  V p = na;
  if (sb.corner != nullptr || sa.corner != nullptr) {
    if (sa.corner != nullptr && sb.corner == nullptr) p = dot(nb, na) < 0.0 ? neg(nb) : nb;
    const V between = sub(sb.point, sa.point);
    if (norm(between) > tl.linear) {
      const V u = unit_or_x(between);
      p = dot(u, p) < 0.0 ? neg(u) : u;
    }
  }
  motion.translate(add(sub(sb.point, sa.point), mul(f * value, p)));
  motion.compose_into(out, tl.angular, tl.relative);
  write_parameter(data, ca, ta);
  write_parameter(data, cb, tb);
  return 2;
}

// ---- angles and identity ----

// An ellipse turns about its own centre; other curves about the default point of the angle entry.
int R::rotate_curve_to_angle(ZRV2_transform_2d& out) {
  if (!usable(this)) return 0;
  if (geometry_a->kind() == ELLIPSE) {
    const V centre = zrv2_resolve::reference_point_of(geometry_a);
    return rotate_to_angle(out, &centre);
  }
  return rotate_to_angle(out, nullptr);
}

// A is turned to B's reference direction and moved onto B's reference point (A itself moves; the same
// motion is composed into out); 2 when the two curves then coincide, else 0.
int R::make_curve_identical(ZRV2_transform_2d& out) {
  if (geometry_a == nullptr || geometry_b == nullptr) return 0;
  const zrv2_resolve::tolerances tl = zrv2_resolve::tolerances_of(geometry_a);
  ZRV2_transform_2d turn;
  geometry_a->rotate_to_direction_of(geometry_b, 1, turn);
  geometry_a->apply_transform(turn, 0);
  const V shift = sub(zrv2_resolve::reference_point_of(geometry_b), zrv2_resolve::reference_point_of(geometry_a));
  geometry_a->translate(shift, 0);
  ZRV2_transform_2d motion;
  turn.compose_into(motion, tl.angular, tl.relative);
  motion.translate(shift);
  motion.compose_into(out, tl.angular, tl.relative);
  return zrv2_curves_coincide(geometry_a, geometry_b) != 0 ? 2 : 0;
}
