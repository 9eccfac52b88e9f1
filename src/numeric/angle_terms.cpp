/*
 * Computes residuals and first derivatives for three groups of equations: a relative transform
 * that carries one geometry onto another, tangency among circles and lines, and the end tangent of
 * a curve against another geometry. A residual and its derivative method must choose the same case
 * and sign, so a change to one needs the same change in the other. For a line, derivative entry 0
 * is a shift along its left normal and entry 1 a counterclockwise turn. For the other geometries
 * entries 0 and 1 are x and y, and entry 2 is a clockwise turn or, in the tangency terms, a
 * radius.
 */
#include "numeric/angle_terms.h"

#include <cmath>

#include "foundation/newton/bound.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_residuals.h"
#include "numeric/dimension_terms.h"
#include "numeric/scale_rows.h"
#include "resolve/positive_angle.h"
#include "zrv/zrv_enums.h"

using namespace dimension_terms;

namespace {

using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;
// Moving the seam by 0.01 keeps angles near a half turn on one side: -3.14 is read as 3.143, next
// to 3.14, instead of lying a full turn away.
constexpr double kEndWindowHigh = 3.151592653589793;   // pi + 0.01
constexpr double kEndWindowLow = -3.1315926535897933;  // -pi + 0.01
// Bit of the dimension data's flags. When set, circle tangency uses the difference of the radii, a
// line expects the circle on its other side, and end angles leave out the half turn.
constexpr std::uint32_t kInternal = 0x10u;

double angle_scale_of(ZRV2_geometry* g) { return zrv2_angle_scale(g != nullptr ? g->solve_state : nullptr); }

using zrv2_kinds::is_circle_kind;

bool is_curve(int kind) { return zrv2_is_dimension_curve_kind(kind); }

double direction_angle(const V& v) { return std::atan2(v.y, v.x); }

// R v of a rotation pair (cr, sr).
V rotated(double cr, double sr, const V& v) { return V(cr * v.x + sr * v.y, cr * v.y - sr * v.x); }

// Turns are unknowns measured as angle times length scale, so a derivative per radian is divided
// by this value: 5 per radian becomes 0.5 at scale 10. A zero scale counts as 1 to keep the
// division defined.
double rotation_scale(const ZRV2_derivative_context& c) { return c.length_scale != 0.0 ? c.length_scale : 1.0; }

// One full turn in the same scaled unit, about 62.8 for a length scale of 10.
void full_turn_limit(ZRV2_derivative_context& c, int index) { c.step_limits[index] = c.length_scale * kTwoPi; }

// Kernels pass one geometry for all their contexts, so that the contexts of an equation work with
// the same resolutions.
void reset_with(ZRV2_geometry* g, ZRV2_derivative_context& c) {
  const double lin = zrv2_linear_resolution(g != nullptr ? g->context : nullptr);
  const double ang = zrv2_angular_resolution(g != nullptr ? g->context : nullptr);
  c.reset(lin, ang);
}

// sp, e and the unit tangent of a curve point record.
struct tangent_frame {
  double sp = 1.0, e = 1.0;
  V T;
};
// Replaces a vanishing speed by 1 so that later divisions stay finite. The speed and its square
// are tested separately: with eps 1e-6 and a speed of 1e-4, sp stays 1e-4 but e becomes 1.
tangent_frame frame_of(const ZRV2_curve_point& p, double eps) {
  tangent_frame f;
  const double l = length(p.d1);
  f.sp = l > eps ? l : 1.0;
  f.e = f.sp * f.sp > eps ? f.sp * f.sp : 1.0;
  f.T = scaled(p.d1, 1.0 / f.sp);
  return f;
}

int scaling_mode(const ZRV2_geometry_scalability* s) { return s != nullptr ? s->mode : 0; }

}  // namespace

// At most one turn is added or removed, which is enough for the difference of two angles that each
// lie within about a half turn of zero. For example 3.2 becomes about -3.083.
double zrv2_normalise_end_angle(double angle) {
  if (angle > kEndWindowHigh) return angle - kTwoPi;
  if (angle < kEndWindowLow) return angle + kTwoPi;
  return angle;
}

// Expects an angle from -pi to pi. An input of pi gives 2 pi, which is brought back to 0.
double zrv2_turn_half(double angle) {
  const double turned = angle + kPi;
  return turned > kEndWindowHigh ? turned - kTwoPi : turned;
}

// Uses the plain seam at pi, and both ends stay as they are; 3 pi / 2 becomes -pi / 2.
double zrv2_normalise_relative_angle(double angle) {
  if (angle > kPi) return angle - kTwoPi;
  if (angle < -kPi) return angle + kTwoPi;
  return angle;
}

// ---- equal relative transforms ----

int zrv2_relative_transform_code(ZRV2_geometry* a, int s, int i) {
  // The result names the equation: 0 and 1 match the x and y of a point, 2 puts a point on a line,
  // 3 and 4 match directions. For reference kind 1 and s = 3, equation 0 is the point on the line
  // and equation 1 the direction. A combination without an equation gives -1, which leads to a
  // zero residual and zero derivatives.
  if (a == nullptr) return -1;
  const int r = a->reference_kind();
  if (r == 0 || r == 2) return s == 3 ? (i == 0 ? 0 : 1) : -1;
  if (r == 1) {
    if (s == 1) return 2;
    if (s == 2) return 3;
    if (s == 3) return i == 0 ? 2 : 3;
    return -1;
  }
  if (r >= 3 && r <= 6) {
    if (s == 1) return i == 0 ? 0 : 1;
    if (s == 2) return 4;
    if (s == 3) return i == 0 ? 0 : (i == 1 ? 1 : 4);
  }
  return -1;
}

bool zrv2_relative_transform_equation_is_angular(ZRV2_geometry* a, int s, int i) {
  const int code = zrv2_relative_transform_code(a, s, i);
  return code == 3 || code == 4;
}

double zrv2_relative_transform_residual(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x, ZRV2_dimension_data* data,
                                        int s, int i) {
  if (a == nullptr || b == nullptr || x == nullptr) return 0.0;
  const int code = zrv2_relative_transform_code(a, s, i);
  ZRV2_transform_2d t;
  x->current_relative_transform(t, 1);
  const double cr = t.c, sr = t.s;
  const V w(t.tx, t.ty);
  const V PA = reference_point(a);
  const V PB = reference_point(b);
  switch (code) {
    case 0:
      // With cr = 1, sr = 0, PA = (1, 2), a shift of (3, 0) and PB = (5, 2), the x residual is 5 -
      // 4 = 1.
      return PB.x - (cr * PA.x + sr * PA.y + w.x);
    case 1:
      return PB.y - (cr * PA.y - sr * PA.x + w.y);
    case 2: {
      const V image = rotated(cr, sr, PA);
      // Offset of the moved point of a from the line of b, taken across the direction of b; a
      // shift along that line leaves it unchanged.
      return cross(minus(V(image.x + w.x, image.y + w.y), PB), reference_direction(b));
    }
    case 3:
    case 4: {
      V eA = reference_direction(a);
      // Reversing the direction adds a constant half turn, so the derivatives do not depend on the
      // alignment.
      if (data != nullptr && data->alignment_attribute(2) == ZRV_HALF_SPACE_RIGHT) eA = scaled(eA, -1.0);
      const V f = rotated(cr, sr, eA);
      const V eB = reference_direction(b);
      // The angle runs from the turned direction of a to that of b. With f = (1, 0) and eB = (0,
      // -1) it comes out as -pi / 2, so small errors on either side of zero stay small.
      const double angle = zrv2_normalise_relative_angle(zrv2_positive_angle(cross(f, eB), dot(f, eB)));
      return angle * angle_scale_of(a);
    }
    default:
      return 0.0;
  }
}

void ZRV2_derivative_context::relative_transform_derivatives(ZRV2_derivative_context& bc, ZRV2_derivative_context& xc,
                                                             int s, int i) {
  ZRV2_geometry* A = geometry;
  ZRV2_geometry* B = bc.geometry;
  ZRV2_geometry* X = xc.geometry;
  if (A == nullptr || B == nullptr || X == nullptr) return;
  reset_with(A, *this);
  reset_with(A, bc);
  reset_with(A, xc);
  const int code = zrv2_relative_transform_code(A, s, i);
  ZRV2_transform_2d t;
  X->current_relative_transform(t, 1);
  const double cr = t.c, sr = t.s;
  const V w(t.tx, t.ty);
  const V PA = reference_point(A);
  double* a = derivatives;
  double* b = bc.derivatives;
  double* x = xc.derivatives;
  const double rsA = rotation_scale(*this), rsB = rotation_scale(bc), rsX = rotation_scale(xc);
  const V rot(cr, sr);
  switch (code) {
    case 0:
      a[0] = -cr;
      a[1] = -sr;
      b[0] = 1.0;
      x[0] = -1.0;
      // The pair (cr, sr) turns vectors clockwise, while this unknown counts counterclockwise,
      // hence the minus sign. The shift w is held fixed during the turn.
      x[2] = -cross(PA, rot) / rsX;
      break;
    case 1:
      a[0] = sr;
      a[1] = -cr;
      b[1] = 1.0;
      x[1] = -1.0;
      x[2] = -dot(PA, rot) / rsX;
      break;
    case 2: {
      const V eA = reference_direction(A);
      const V eB = reference_direction(B);
      // This is the image of the right normal of A. Entry 0 moves A along its left normal, so the
      // vector is negated in the next line.
      const V v(cross(rot, eA), -dot(rot, eA));
      a[0] = cross(scaled(v, -1.0), eB);
      // Only the reference point of A enters this residual, so turning A about its centre
      // contributes through the movement of that point alone.
      const V q = perp(minus(PA, centre));
      a[1] = cross(scaled(rotated(cr, sr, q), -1.0), eB) / rsA;
      b[0] = 1.0;
      const V image = rotated(cr, sr, PA);
      // Turning B moves its reference point and its direction together; both effects add up to the
      // distance along eB from the centre of B to the moved point.
      b[1] = dot(minus(V(image.x + w.x, image.y + w.y), bc.centre), eB) / rsB;
      x[0] = eB.y;
      x[1] = -eB.x;
      x[2] = cross(scaled(perp(image), -1.0), eB) / rsX;
      full_turn_limit(*this, 1);
      full_turn_limit(bc, 1);
      full_turn_limit(xc, 2);
      break;
    }
    case 3:
      // The residual is the direction of B minus the turned direction of A, so counterclockwise
      // turns of A and X lower it and one of B raises it.
      a[1] = -1.0 / rsA;
      b[1] = 1.0 / rsB;
      x[2] = -1.0 / rsX;
      full_turn_limit(*this, 1);
      full_turn_limit(bc, 1);
      full_turn_limit(xc, 2);
      break;
    case 4:
      // For these kinds entry 2 turns clockwise, which reverses the signs of A and B compared with
      // code 3. X still turns counterclockwise and keeps its sign.
      a[2] = 1.0 / rsA;
      b[2] = -1.0 / rsB;
      x[2] = -1.0 / rsX;
      full_turn_limit(*this, 2);
      full_turn_limit(bc, 2);
      full_turn_limit(xc, 2);
      break;
    default:
      break;
  }
  // The residuals of codes 3 and 4 carry this factor, so their derivatives must carry it too. The
  // step limits are left in turn units.
  if (code == 3 || code == 4) {
    const double scale = angle_scale_of(A);
    for (int j = 0; j < kDerivativeContextFreedoms; ++j) {
      a[j] *= scale;
      b[j] *= scale;
      x[j] *= scale;
    }
  }
}

// ---- side-free tangency ----

double zrv2_side_free_tangency_residual(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data) {
  if (a == nullptr || b == nullptr || data == nullptr) return 0.0;
  const bool internal = (data->flags() & kInternal) != 0;
  const int ka = a->kind(), kb = b->kind();
  if (is_circle_kind(ka) && is_circle_kind(kb)) {
    const double d = length(minus(reference_point(a), reference_point(b)));
    const double ra = radius_of(a), rb = radius_of(b);
    // With radii 5 and 2 the residual is zero at a centre distance of 3 when internal and 7
    // otherwise.
    return internal ? d - std::fabs(ra - rb) : d - (ra + rb);
  }
  ZRV2_geometry* line =
      ka == kGKindLine && is_circle_kind(kb) ? a : (kb == kGKindLine && is_circle_kind(ka) ? b : nullptr);
  if (line == nullptr) return 0.0;
  ZRV2_geometry* circle = line == a ? b : a;
  V d, L;
  line->line_direction(d, 1);
  line->line_point(L, 1);
  const double c = cross(minus(reference_point(circle), L), d);
  const double r = radius_of(circle);
  // The sign of c tells the side. For a line through the origin along +x and a circle of radius 3,
  // the plain form vanishes with the centre at (0, -3) and the internal form at (0, 3).
  return internal ? -(c + r) : c - r;
}

// Neither context is reset here and only the entries of the matching case are written, so other
// entries keep whatever the caller left in them.
void ZRV2_derivative_context::side_free_tangency_derivatives(ZRV2_derivative_context& other,
                                                             ZRV2_dimension_data* data) {
  ZRV2_geometry* ga = geometry;
  ZRV2_geometry* gb = other.geometry;
  if (ga == nullptr || gb == nullptr || data == nullptr) return;
  const bool internal = (data->flags() & kInternal) != 0;
  const int ka = ga->kind(), kb = gb->kind();
  if (is_circle_kind(ka) && is_circle_kind(kb)) {
    const V u = unit_or_same(minus(reference_point(ga), reference_point(gb)), relative_tolerance(ga));
    derivatives[0] = u.x;
    derivatives[1] = u.y;
    other.derivatives[0] = -u.x;
    other.derivatives[1] = -u.y;
    const double ra = radius_of(ga), rb = radius_of(gb);
    if (internal) {
      // The larger radius enters the internal residual with a minus sign and the smaller with a
      // plus, which follows from the absolute difference.
      derivatives[2] = ra > rb ? -1.0 : 1.0;
      other.derivatives[2] = ra < rb ? -1.0 : 1.0;
    } else {
      derivatives[2] = -1.0;
      other.derivatives[2] = -1.0;
    }
    return;
  }
  ZRV2_derivative_context* line = nullptr;
  ZRV2_derivative_context* circle = nullptr;
  if (ka == kGKindLine && is_circle_kind(kb)) {
    line = this;
    circle = &other;
  } else if (kb == kGKindLine && is_circle_kind(ka)) {
    line = &other;
    circle = this;
  } else {
    return;
  }
  // The internal line residual is -(c + r), so the position and turn terms change sign while the
  // radius term stays -1 in both forms.
  const double g = internal ? -1.0 : 1.0;
  V d;
  line->geometry->line_direction(d, 1);
  const V K = reference_point(circle->geometry);
  const V n = perp(d);
  circle->derivatives[0] = g * n.x;
  circle->derivatives[1] = g * n.y;
  circle->derivatives[2] = -1.0;
  line->derivatives[0] = g;
  // A turn of the line about its centre moves it, at the circle, by the distance of K from that
  // centre measured along the line.
  line->derivatives[1] = g * dot(minus(K, line->centre), d) / rotation_scale(*line);
}

// ---- end-tangency angles ----

double zrv2_curve_foot_value(const ZRV2_curve_point& p, const ZRV2_curve_point& q) {
  // Signed distance from p to q along the tangent at p, zero when q lies on the normal there. With
  // p = (0, 0), d1 = (2, 0) and q = (3, 4) it is 6 / 2 = 3.
  return dot(minus(q.point, p.point), p.d1) / length(p.d1);
}

double zrv2_denominator_or_one(double tolerance, double value) { return value > tolerance ? value : 1.0; }

// The vectors out[0] and out[1] are the changes of the unit direction for the x and y of p1; p2
// gives the negated pair. For p1 - p2 = (2, 0), moving p1 along x changes nothing and moving it
// along y gives (0, 0.5). Points closer than the tolerance are not normalised and use length 1.
void zrv2_unit_direction_derivatives(const V& p1, const V& p2, double tolerance, V out[4]) {
  V u = minus(p1, p2);
  double l = length(u);
  if (l > tolerance) u = scaled(u, 1.0 / l);
  else l = 1.0;
  out[0] = V((1.0 - u.x * u.x) / l, -u.y * u.x / l);
  out[1] = V(-u.x * u.y / l, (1.0 - u.y * u.y) / l);
  out[2] = scaled(out[0], -1.0);
  out[3] = scaled(out[1], -1.0);
}

namespace {

// The unscaled angle of the end tangent against the other geometry; false for other kinds.
bool end_angle(ZRV2_geometry* other, const ZRV2_curve_point& end, const ZRV2_curve_point& other_point,
               ZRV2_dimension_data* data, double& angle) {
  // Without dimension data the half turn is applied, as for data whose internal bit is clear.
  const bool turn = data == nullptr || (data->flags() & kInternal) == 0;
  const int kind = other->kind();
  double reference = 0.0;
  double measured = direction_angle(end.d1);
  if (kind == kGKindLine) {
    V d;
    other->line_direction(d, 1);
    reference = direction_angle(d);
  } else if (is_circle_kind(kind)) {
    // The tangent direction at the end point that has the circle's centre on its left: a centre at
    // (0, 2) and an end at (0, 0) give +x.
    reference = direction_angle(perp(minus(reference_point(other), end.point)));
  } else if (is_curve(kind)) {
    // For two curves the roles change: the end tangent becomes the reference and the other curve's
    // tangent is measured. The kernel's signs are reversed for the same reason.
    reference = direction_angle(end.d1);
    measured = direction_angle(other_point.d1);
  } else {
    return false;
  }
  // Opposed tangents then give zero: an end tangent along +x and a line along -x have reference
  // pi, turned to 0, and the angle is 0.
  if (turn) reference = zrv2_turn_half(reference);
  angle = zrv2_normalise_end_angle(measured - reference);
  return true;
}

}  // namespace

double zrv2_end_tangent_angle(ZRV2_geometry* other, const ZRV2_curve_point& end, const ZRV2_curve_point& other_point,
                              ZRV2_dimension_data* data) {
  if (other == nullptr) return 0.0;
  double angle = 0.0;
  if (!end_angle(other, end, other_point, data, angle)) return 0.0;
  return angle * angle_scale_of(other);
}

double zrv2_end_tangent_angle_selected(ZRV2_geometry* other, const ZRV2_curve_point& end,
                                       const ZRV2_curve_point& other_point, ZRV2_dimension_data* data, int u, int v,
                                       int w) {
  if (other == nullptr) return 0.0;
  if (is_curve(other->kind())) {
    // For a curve, v switches the equation off, u = 0 or a non-zero w selects the foot value, and
    // what remains is the angle. Other kinds ignore all three. The selected derivative method
    // repeats this choice and must stay in step with it.
    if (v != 0) return 0.0;
    if (u == 0 || w != 0) return zrv2_curve_foot_value(end, other_point);
  }
  return zrv2_end_tangent_angle(other, end, other_point, data);
}

namespace {

// The value none leaves the derivatives at zero for the selection whose residual is always 0.
enum class end_form { angle, foot, none };

void end_tangent_kernel(ZRV2_derivative_context& ac, ZRV2_derivative_context& bc, const ZRV2_curve_point& P,
                        const ZRV2_curve_point& Q, const ZRV2_geometry_scalability* sa,
                        const ZRV2_geometry_scalability* sb, end_form form, int w) {
  ZRV2_geometry* end = ac.geometry;
  ZRV2_geometry* other = bc.geometry;
  if (end == nullptr || other == nullptr) return;
  reset_with(end, ac);
  reset_with(end, bc);
  const double eps = relative_tolerance(end);
  double* a = ac.derivatives;
  double* b = bc.derivatives;
  const tangent_frame fp = frame_of(P, eps);
  const V T = fp.T;
  const int kind = other->kind();
  V Ea, Eb, Fa, Fb;
  const bool end_radii = ac.ellipse_radius_derivatives(P.parameter, Ea, Eb, Fa, Fb) != 0;
  int offset_index = 0;
  V N;
  const bool end_offset = ac.offset_parameter_derivative(P.parameter, offset_index, N) != 0;
  double ha = 0.0, hb = 0.0;
  const bool other_curve = is_curve(kind);

  if (kind == kGKindLine && form != end_form::none) {
    a[2] = -1.0;
    b[1] = -1.0;
    // Rate at which the tangent direction turns along the curve. For a circle of radius 2 with its
    // angle as parameter it is 4 / 4 = 1.
    ha = cross(P.d1, P.d2) / fp.e;
    if (end_radii) {
      a[3] = cross(T, Fa);
      a[4] = cross(T, Fb);
    }
  } else if (is_circle_kind(kind) && form != end_form::none) {
    const V K = reference_point(other);
    const V m = minus(K, P.point);
    double g = dot(m, m);
    // An end point that lies on the circle's centre has no radial direction; the divisor 1 keeps
    // the entries finite.
    if (!(g > eps)) g = 1.0;
    const V Qa = ac.centre;
    b[0] = m.y / g;
    b[1] = -m.x / g;
    a[0] = -b[0];
    a[1] = -b[1];
    // Joins two effects of turning the end curve: its tangent turns, and its end point moves,
    // which changes the direction towards K.
    a[2] = dot(minus(Qa, K), m) / g;
    if (scaling_mode(sa) == 1) a[3] = cross(minus(K, Qa), minus(P.point, Qa)) / g;
    // The first term turns the tangent as the parameter advances; the second accounts for the end
    // point moving relative to the centre.
    ha = cross(P.d1, P.d2) / fp.e - cross(P.d1, m) / g;
    if (end_radii) {
      a[3] = cross(m, Ea) / g + cross(T, Fa);
      a[4] = cross(m, Eb) / g + cross(T, Fb);
    }
    if (end_offset) a[offset_index] = cross(m, N) / g;
  } else if (other_curve && form == end_form::angle) {
    const tangent_frame fq = frame_of(Q, eps);
    a[2] = 1.0;
    b[2] = -1.0;
    ha = -cross(P.d1, P.d2) / fp.e;
    hb = cross(Q.d1, Q.d2) / fq.e;
    if (end_radii) {
      a[3] = cross(scaled(T, -1.0), Fa);
      a[4] = cross(scaled(T, -1.0), Fb);
    }
    V Ga, Gb, Ha, Hb;
    if (bc.ellipse_radius_derivatives(Q.parameter, Ga, Gb, Ha, Hb) != 0) {
      b[3] = cross(fq.T, Ha);
      b[4] = cross(fq.T, Hb);
    }
  } else if (other_curve && form == end_form::foot) {
    const V q = Q.point, p = P.point;
    const V Qa = ac.centre, Qb = bc.centre;
    // Derivative of the unit tangent by the parameter: the part of d2 along T changes only the
    // speed and is taken out.
    const V dT = scaled(minus(P.d2, scaled(T, dot(T, P.d2))), 1.0 / fp.sp);
    const V n = perp(T);
    a[0] = -T.x;
    a[1] = -T.y;
    b[0] = T.x;
    b[1] = T.y;
    // The lever runs from the centre to q, not to p, because the turn swings the tangent as well
    // as the end point.
    a[2] = dot(minus(q, Qa), n);
    b[2] = dot(minus(Qb, q), n);
    if (scaling_mode(sa) == 1) a[3] = dot(minus(Qa, p), T);
    if (scaling_mode(sb) == 1) b[3] = dot(minus(q, Qb), n);
    ha = dot(minus(q, p), dT) - dot(P.d1, T);
    // With w set, the other curve's parameter contributes no derivative to this equation.
    if (w == 0) hb = dot(Q.d1, T);
    if (end_radii) {
      a[3] = dot(minus(q, p), Fa) - dot(Ea, T);
      a[4] = dot(minus(q, p), Fb) - dot(Eb, T);
    }
    V Ga, Gb, Ha, Hb;
    if (bc.ellipse_radius_derivatives(Q.parameter, Ga, Gb, Ha, Hb) != 0) {
      b[3] = dot(Ga, T);
      b[4] = dot(Gb, T);
    }
    if (end_offset) a[offset_index] = -dot(N, T);
    int other_index = 0;
    V NQ;
    if (bc.offset_parameter_derivative(Q.parameter, other_index, NQ) != 0) b[other_index] = dot(NQ, T);
  }

  // Rotation entries in units of the rotation scales.
  const double rsa = rotation_scale(ac), rsb = rotation_scale(bc);
  a[2] /= rsa;
  if (scaling_mode(sa) == 1) a[3] /= rsa;
  if (other_curve) {
    b[2] /= rsb;
    if (scaling_mode(sb) == 1) b[3] /= rsb;
  } else if (kind == kGKindLine) {
    b[1] /= rsb;
  }
  // The foot value is a length and its residual is not scaled, so only the angle form gets the
  // factor, on the parameter derivatives as well as the entries.
  if (form == end_form::angle) {
    const double scale = angle_scale_of(end);
    ha *= scale;
    hb *= scale;
    for (int j = 0; j < kDerivativeContextFreedoms; ++j) {
      a[j] *= scale;
      b[j] *= scale;
    }
  }
  ac.parameter_derivative = ha;
  bc.parameter_derivative = hb;
}

}  // namespace

void ZRV2_derivative_context::end_tangent_angle_derivatives(ZRV2_derivative_context& other, const ZRV2_curve_point& end,
                                                            const ZRV2_curve_point& other_point,
                                                            const ZRV2_geometry_scalability* end_scaling,
                                                            const ZRV2_geometry_scalability* other_scaling) {
  end_tangent_kernel(*this, other, end, other_point, end_scaling, other_scaling, end_form::angle, 0);
}

void ZRV2_derivative_context::end_tangent_angle_derivatives_selected(
    ZRV2_derivative_context& other, const ZRV2_curve_point& end, const ZRV2_curve_point& other_point,
    const ZRV2_geometry_scalability* end_scaling, const ZRV2_geometry_scalability* other_scaling, int u, int v, int w) {
  end_form form = end_form::angle;
  if (is_curve(zrv2_context_geometry_kind(&other))) {
    if (v != 0) form = end_form::none;
    else if (u == 0 || w != 0) form = end_form::foot;
  }
  end_tangent_kernel(*this, other, end, other_point, end_scaling, other_scaling, form, w);
}
