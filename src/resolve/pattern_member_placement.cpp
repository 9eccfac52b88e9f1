// Pattern members placed as the image of another member: circular, linear and two-dimensional
// patterns, the direct k-step motions and the sampled image tests. A step that changes what a later
// step reads is tried on a work copy first, so the later step measures the moved position.
#include "resolve/pattern_placement.h"

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "resolve/pattern_internal.h"
#include "resolve/placement_access.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_placement;

// ---- shared pattern reads ----

int zrv2_pattern::multiplier(ZRV2_dimension_data* data, ZRV2_geometry* from, ZRV2_geometry* to) {
  if (data == nullptr || from == nullptr || to == nullptr) return 0;
  // The one-dimensional placements below pass (B, A), so the count leads from the reference member
  // to the member being placed, and they take 0 as nothing to place.
  return data->pattern_multiplier_between(from, to, from->context);
}

double zrv2_pattern::step_angle(ZRV2_geometry* c, int k) { return k * c->pattern_value(1) * c->pattern_sense(); }

ZRV2_vector_2d zrv2_pattern::centre(ZRV2_geometry* c) {
  V z;
  c->pattern_centre(z, 1);
  return z;
}

ZRV2_vector_2d zrv2_pattern::direction(ZRV2_geometry* c) {
  V d;
  c->pattern_direction(d, 1);
  // Scaled to length 1 because callers multiply it by k times the step length; any other length
  // would stretch the step.
  return unit(d);
}

int zrv2_pattern::half_space(const ZRV2_dimension_data* data) {
  return data != nullptr ? data->alignment_attribute(2) : 0;
}

double zrv2_pattern::normalise_angle(ZRV2_geometry* c, double angle, int k) {
  ZRV2_geometry* const u = c->underlying_geometry();
  return (u != nullptr ? u : c)->normalise_pattern_angle(angle, k);
}

void zrv2_pattern::rotate_to_angle_about(ZRV2_resolve_record& s, const ZRV2_vector_2d& centre, ZRV2_transform_2d& t) {
  if (s.geometry_a == nullptr || s.geometry_b == nullptr) return;
  // With a_first 0 the angle is measured from B to A, so it is negated to run from A to B. The
  // wrap then brings it into one positive turn: a value of pi/2 becomes -pi/2 and then 3 pi/2.
  double alpha = s.a_first == 0 ? -s.value : s.value;
  alpha = std::fmod(alpha, kTwoPi);
  if (alpha < 0.0) alpha += kTwoPi;
  const V da = ref_direction(s.geometry_a);
  const V db = ref_direction(s.geometry_b);
  // For unit directions f and g are the sine and cosine of beta, so the rotation below receives
  // sin(alpha - beta) and cos(alpha - beta); the transform takes the sine of an anticlockwise turn
  // negated. With A along (1, 0), B along (0, 1) and alpha 0 these are -1 and 0, a quarter turn
  // anticlockwise that brings A onto B.
  const double f = V::cross(da, db);
  const double g = V::dot(da, db);
  const Tolerances tol = tolerances_of(s.geometry_a);
  // Turns A by beta - alpha, beta the anticlockwise angle from A's direction to B's.
  t.rotate_about(centre, g * std::sin(alpha) - f * std::cos(alpha), g * std::cos(alpha) + f * std::sin(alpha),
                 tol.linear, tol.angular, tol.relative);
}

void zrv2_pattern::turn_parallel_about_reference(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_transform_2d& t) {
  // Turning about a's own reference point leaves that point fixed, so a translation measured on
  // the unturned geometry's reference point can still be added afterwards.
  turn_onto(t, ref_point(a), ref_direction(a), ref_direction(b), tolerances_of(a));
}

void zrv2_pattern::line_onto_with_sense(ZRV2_geometry* line, ZRV2_geometry* target, ZRV2_transform_2d& t) {
  line->rotate_to_direction_of(target, 1, t);
  V p = line_point_of(line);
  // The point is carried through t first, so the translation closes only the gap left after the
  // rotation. The move is perpendicular to the target and does not slide the line along it.
  t.apply_exact(p);
  t.translate(minus(foot(p, line_point_of(target), line_direction_of(target)), p));
}

// ---- images and direct motions ----

ZRV2_vector_2d zrv2_circular_image_point(const ZRV2_vector_2d& point, ZRV2_geometry* c, int k) {
  if (c == nullptr || k == 0) return point;
  return rotate_point(point, zrv2_pattern::centre(c), zrv2_pattern::step_angle(c, k));
}

ZRV2_vector_2d zrv2_linear_image_point(const ZRV2_vector_2d& point, ZRV2_geometry* c, int k) {
  // The sign of k gives the side: with step 5 along (1, 0) and k = -2, the point (3, 4) goes to
  // (-7, 4).
  if (c == nullptr || k == 0) return point;
  return plus(point, times(k * c->pattern_value(1), zrv2_pattern::direction(c)));
}

void ZRV2_geometry::rotate_by_pattern_steps(ZRV2_geometry* c, int k) {
  if (c == nullptr) return;
  const double theta = zrv2_pattern::step_angle(c, k);
  ZRV2_transform_2d r;
  // The sine is negated because the transform's positive sine turns clockwise, while a positive
  // theta is anticlockwise.
  r.set_rotation_about(zrv2_pattern::centre(c), std::sin(-theta), std::cos(theta), tolerances_of(this).linear);
  apply_transform(r, 0);
}

void ZRV2_geometry::translate_by_pattern_steps(ZRV2_geometry* c, int k) {
  if (c == nullptr) return;
  translate(times(k * c->pattern_value(1), zrv2_pattern::direction(c)), 0);
}

namespace {

// Whether the k-step image of curve g meets other at the four sampled parameters of g.
int matches_image(ZRV2_geometry* g, ZRV2_geometry* other, ZRV2_geometry* c, int k, bool circular) {
  // Both curves are read at the same parameters, taken from g's limits, so a match needs the same
  // parametrisation and not just the same shape. Limits 0 and 6 give samples at 0, 2, 4 and 6.
  // With k = 0 the image functions return the point itself and the two curves are compared
  // directly.
  if (other == nullptr || c == nullptr) return 0;
  double upper = 0.0;
  double lower = 0.0;
  curve_limits(g, upper, lower);
  const double linear = tolerances_of(g).linear;
  for (int i = 0; i <= 3; ++i) {
    const double t = lower + (upper - lower) * i / 3.0;
    const V p = curve_point(g, t);
    const V image = circular ? zrv2_circular_image_point(p, c, k) : zrv2_linear_image_point(p, c, k);
    // Written as a negated less-than so that a NaN distance also counts as a mismatch.
    if (!(V::distance(image, curve_point(other, t)) < linear)) return 0;
  }
  return 1;
}

}  // namespace

int ZRV2_geometry::matches_circular_image(ZRV2_geometry* other, ZRV2_geometry* c, int k) {
  return matches_image(this, other, c, k, true);
}

int ZRV2_geometry::matches_linear_image(ZRV2_geometry* other, ZRV2_geometry* c, int k) {
  return matches_image(this, other, c, k, false);
}

// ---- circular pattern members ----

int zrv2_rotate_to_pattern_angle(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_dimension_data* data,
                                 ZRV2_transform_2d& t) {
  // Settles only the direction of a, turning it about its own reference point; the position is
  // left to translate_to_pattern_position. Returns 1 when a turn was added to t and 0 when t is
  // left alone.
  if (a == nullptr || b == nullptr || c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, b, a);
  if (k == 0) return 0;
  double value = zrv2_pattern::step_angle(c, k);
  // Half-space word 2 means the member points against its plain image. With a step of 60 degrees,
  // sense 1 and k = 2, the turn from B is 120 degrees, or 300 with this word.
  if (zrv2_pattern::half_space(data) == 2) value += kPi;
  // An angle record (A, B) with a_first 0: A's direction becomes B's turned anticlockwise by value.
  ZRV2_resolve_record s(a, b, data, 0, value, nullptr);
  zrv2_pattern::rotate_to_angle_about(s, ref_point(a), t);
  return 1;
}

// Adds only a translation to t and reads this geometry's direction as it stands, so a line must
// already be turned when it gets here.
int ZRV2_geometry::translate_to_pattern_position(ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_dimension_data* data,
                                                 ZRV2_transform_2d& t) {
  if (b == nullptr || c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, b, this);
  if (k == 0) return 0;
  const V x = zrv2_circular_image_point(ref_point(b), c, k);
  // A line is moved at right angles to itself until it passes through the image point: for the x
  // axis and an image at (3, 4) the foot is (3, 0) and the move is (0, 4). Other kinds bring their
  // reference point onto the image.
  const V target = kind() == LINE ? foot(x, line_point_of(this), line_direction_of(this)) : ref_point(this);
  t.translate(minus(x, target));
  return 1;
}

int ZRV2_resolve_record::place_as_circular_image(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr) return 0;
  ZRV2_transform_2d u;
  if (zrv2_rotate_to_pattern_angle(geometry_a, geometry_b, geometry_c, data, u) == 0) return 0;
  // The translation is measured on the turned member: a line's foot depends on its direction.
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(u, 0);
  if (copy.translate_to_pattern_position(geometry_b, geometry_c, data, u) == 0) return 0;
  // The motion is gathered in u and joined to t only here, so a failure in either step leaves t as
  // it was.
  compose(u, t, tolerances_of(geometry_a));
  return 2;
}

int ZRV2_resolve_record::translate_to_circular_position(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr) return 0;
  // The helper answers 1 for success, while the record methods use 2 for a complete placement.
  return geometry_a->translate_to_pattern_position(geometry_b, geometry_c, data, t) != 0 ? 2 : 0;
}

int ZRV2_resolve_record::place_curve_as_circular_image(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, geometry_b, geometry_a);
  if (k == 0) return 0;
  ZRV2_transform_2d u;
  if (zrv2_rotate_to_pattern_angle(geometry_a, geometry_b, geometry_c, data, u) == 0) return 0;
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(u, 0);
  // The shift is kept apart from u because the copy has already been turned by u; applying a joint
  // motion to it would turn it twice.
  ZRV2_transform_2d shift;
  if (copy.translate_to_pattern_position(geometry_b, geometry_c, data, shift) == 0) return 0;
  copy.apply_transform(shift, 0);
  compose(shift, u, tolerances_of(geometry_a));
  compose(u, t, tolerances_of(geometry_a));
  // The copy now stands in its final place, so going back k steps must land on B. A mismatch at a
  // sample returns 0 although t already holds the motion, so callers must go by the result.
  return copy.matches_circular_image(geometry_b, geometry_c, -k) != 0 ? 2 : 0;
}

int ZRV2_resolve_record::place_line_as_circular_image(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, geometry_b, geometry_a);
  if (k == 0) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  ZRV2_transform_2d r;
  const int word = zrv2_pattern::half_space(data);
  // A half turn about a point of B leaves the line where it is and only reverses its direction. It
  // must come before the pattern rotation, which carries B away from that point. With B along (1,
  // 0) and a pattern turn of 90 degrees, the target points along (0, 1), or along (0, -1) for
  // words 2 and 4.
  if (word == 2 || word == 4)
    r.rotate_about(line_point_of(geometry_b), 0.0, -1.0, tol.linear, tol.angular, tol.relative);
  const double theta = zrv2_pattern::step_angle(geometry_c, k);
  r.rotate_about(zrv2_pattern::centre(geometry_c), std::sin(-theta), std::cos(theta), tol.linear, tol.angular,
                 tol.relative);
  ZRV2_copy_geometry target(*geometry_b);
  target.apply_transform(r, 0);
  // The image of B is built as a work copy and A is then laid on it, so direction and offset both
  // come from one target.
  zrv2_pattern::line_onto_with_sense(geometry_a, &target, t);
  return 2;
}

int ZRV2_resolve_record::place_by_pattern_then_record(ZRV2_resolve_record& r2, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || r2.geometry_a == nullptr) return 0;
  ZRV2_transform_2d u;
  if (zrv2_rotate_to_pattern_angle(geometry_a, geometry_b, geometry_c, data, u) == 0) return 0;
  // The turn comes from this record and the translation from r2, so r2's member is turned on a
  // copy before its foot or reference point is read.
  ZRV2_copy_geometry copy(*r2.geometry_a);
  copy.apply_transform(u, 0);
  compose(u, t, tolerances_of(geometry_a));
  return copy.translate_to_pattern_position(r2.geometry_b, r2.geometry_c, r2.data, t) != 0 ? 2 : 0;
}

// ---- linear pattern members ----

int ZRV2_resolve_record::translate_to_linear_image(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, geometry_b, geometry_a);
  if (k == 0) return 0;
  // Measured from A's current reference point, whatever t already holds; an earlier turn in t must
  // therefore be about that same point.
  t.translate(minus(zrv2_linear_image_point(ref_point(geometry_b), geometry_c, k), ref_point(geometry_a)));
  return 2;
}

int ZRV2_resolve_record::translate_point_to_linear_image(ZRV2_transform_2d& t) { return translate_to_linear_image(t); }

int ZRV2_resolve_record::place_line_as_linear_image(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, geometry_b, geometry_a);
  if (k == 0) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  V d;
  geometry_c->reference_direction(d, 1);
  d = unit(d);
  const V offset = times(k * geometry_c->pattern_value(1), d);
  const V p = ref_point(geometry_a);
  // A line's reference point may lie anywhere along it, so the step is measured along the pattern
  // direction through p instead of between reference points. With B at x = 1, A vertical through p
  // = (4, 7), direction (1, 0), step 5 and k = 2, the crossing (1, 7) moves to (11, 7) and A
  // shifts by (7, 0).
  ZRV2_line auxiliary(p, d, geometry_a->solve_state, geometry_a->context);
  V w;
  int result = 2;
  if (auxiliary.intersect_reference_lines(geometry_b, &w)) {
    w = plus(w, offset);
  } else {
    // Without a crossing, a B parallel to the pattern direction is its own image under any number
    // of steps, so the offset is dropped and A goes onto B itself. If B is not parallel within
    // tolerance either, the result is 1 instead of 2.
    w = foot(p, line_point_of(geometry_b), line_direction_of(geometry_b));
    result = auxiliary.is_parallel_to(geometry_b, tol.size) ? 2 : 1;
  }
  t.translate(minus(foot(p, w, line_direction_of(geometry_a)), p));
  return result;
}

int ZRV2_resolve_record::place_curve_as_linear_image(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, geometry_b, geometry_a);
  if (k == 0) return 0;
  ZRV2_transform_2d u;
  zrv2_pattern::turn_parallel_about_reference(geometry_a, geometry_b, u);
  // The answer can be ignored because the same null and zero-step checks have already passed
  // above.
  translate_to_linear_image(u);
  compose(u, t, tolerances_of(geometry_a));
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(u, 0);
  return copy.matches_linear_image(geometry_b, geometry_c, -k) != 0 ? 2 : 0;
}

int ZRV2_resolve_record::align_then_translate_to_linear_image(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  // Checked before the turn so that a pair with no step between them leaves t unchanged.
  if (zrv2_pattern::multiplier(data, geometry_b, geometry_a) == 0) return 0;
  zrv2_pattern::turn_parallel_about_reference(geometry_a, geometry_b, t);
  return translate_to_linear_image(t);
}

int ZRV2_resolve_record::align_then_place_line_as_linear_image(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  if (zrv2_pattern::multiplier(data, geometry_b, geometry_a) == 0) return 0;
  ZRV2_transform_2d u;
  zrv2_pattern::turn_parallel_about_reference(geometry_a, geometry_b, u);
  // The line placement reads the turned line's direction.
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(u, 0);
  ZRV2_resolve_record turned(&copy, geometry_b, data, a_first, value, geometry_c);
  // The translation is added to u after the turn and is measured on the turned copy. A result of 1
  // is accepted here and reported as 2.
  const int result = turned.place_line_as_linear_image(u);
  if (result == 0) return 0;
  compose(u, t, tolerances_of(geometry_a));
  return 2;
}

int ZRV2_geometry::place_as_linear_image(ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_dimension_data* data,
                                         ZRV2_transform_2d& t) {
  ZRV2_resolve_record r(this, b, data, 1, 0.0, c);
  // The answers differ by kind: a line passes on 0, 1 or 2, while other kinds give 1 for success,
  // so only zero against nonzero means the same for both.
  if (kind() == LINE) return r.place_line_as_linear_image(t);
  return r.translate_to_linear_image(t) == 2 ? 1 : 0;
}

int ZRV2_resolve_record::place_by_angle_then_pattern(ZRV2_resolve_record& s, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  if (zrv2_pattern::multiplier(data, geometry_b, geometry_a) == 0) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  ZRV2_transform_2d u;
  // The direction comes from the angle record s and only the position from the pattern, so the
  // half-space word is not consulted here.
  zrv2_pattern::rotate_to_angle_about(s, ref_point(geometry_a), u);
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(u, 0);
  compose(u, t, tol);
  if (geometry_c->kind() == LINEAR_PATTERN) {
    ZRV2_resolve_record moved(&copy, geometry_b, data, a_first, value, geometry_c);
    const int result = copy.kind() == LINE ? moved.place_line_as_linear_image(t) : moved.translate_to_linear_image(t);
    // Unlike align_then_place_line_as_linear_image, a line result of 1 counts as a failure.
    return result == 2 ? 2 : 0;
  }
  return copy.translate_to_pattern_position(geometry_b, geometry_c, data, t) != 0 ? 2 : 0;
}

// ---- two-dimensional pattern members ----

namespace {

// B's reference point moved by the pattern offset of the pair (B, A).
V patt2d_target(ZRV2_resolve_record& r) {
  // Needs the three geometries to be present, which callers check with patt2d_ready. The
  // multipliers stay 0 without data, and the target is then B's own reference point. With steps 10
  // and 4 along x and y and multipliers 2 and -1, the offset is (20, -4).
  int m1 = 0;
  int m2 = 0;
  if (r.data != nullptr) r.data->pattern_2d_multipliers(r.geometry_b, r.geometry_a, &m1, &m2, r.geometry_a->context);
  V d1;
  V d2;
  double s1 = 0.0;
  double s2 = 0.0;
  r.geometry_c->patt2d_directions(d1, d2, 1);
  r.geometry_c->patt2d_values(s1, s2, 1);
  return plus(ref_point(r.geometry_b), plus(times(m1 * s1, d1), times(m2 * s2, d2)));
}

bool patt2d_ready(const ZRV2_resolve_record& r) {
  return r.geometry_a != nullptr && r.geometry_b != nullptr && r.geometry_c != nullptr;
}

}  // namespace

int ZRV2_resolve_record::place_patt2d_point(ZRV2_transform_2d& t) {
  if (!patt2d_ready(*this)) return 0;
  t.translate(minus(patt2d_target(*this), ref_point(geometry_a)));
  return 2;
}

int ZRV2_resolve_record::place_patt2d_circle(ZRV2_transform_2d& t) {
  if (!patt2d_ready(*this)) return 0;
  t.translate(minus(patt2d_target(*this), ref_point(geometry_a)));
  // The member also takes B's size: radius 5 on B and 3 on A gives a change of +2.
  t.add_radius_change(geometry_b->circle_radius(1) - geometry_a->circle_radius(1), tolerances_of(geometry_a).relative);
  return 2;
}

int ZRV2_resolve_record::place_patt2d_ellipse(ZRV2_transform_2d& t) {
  if (!patt2d_ready(*this)) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  // The turn keeps A's reference point fixed, so the translation below can be measured on the
  // unturned ellipse.
  zrv2_pattern::turn_parallel_about_reference(geometry_a, geometry_b, t);
  t.translate(minus(patt2d_target(*this), ref_point(geometry_a)));
  t.add_radius_change(geometry_b->ellipse_major_radius(1) - geometry_a->ellipse_major_radius(1), tol.relative);
  t.add_radius2_change(geometry_b->ellipse_minor_radius(1) - geometry_a->ellipse_minor_radius(1), tol.relative);
  return 2;
}

int ZRV2_resolve_record::place_patt2d_line(ZRV2_transform_2d& t) {
  if (!patt2d_ready(*this)) return 0;
  zrv2_pattern::turn_parallel_about_reference(geometry_a, geometry_b, t);
  const V p = ref_point(geometry_a);
  // A itself has not been moved yet, so B's direction stands in for the direction A will have
  // after the turn; p is the turning centre and stays valid.
  t.translate(minus(foot(p, patt2d_target(*this), ref_direction(geometry_b)), p));
  return 2;
}

int ZRV2_resolve_record::place_line_member_by_distance_and_rotation(ZRV2_resolve_record& r2, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_c == nullptr || geometry_c->kind() != CIRCULAR_PATTERN ||
      geometry_a->kind() != LINE) {
    return 0;
  }
  ZRV2_transform_2d u;
  if (zrv2_rotate_to_pattern_angle(geometry_a, geometry_b, geometry_c, data, u) == 0) return 0;
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(u, 0);
  compose(u, t, tolerances_of(geometry_a));
  // The second record places the turned copy; its A is pointed back before returning.
  ZRV2_geometry* const own = r2.geometry_a;
  // The record must see the turned line to measure its remaining move. The copy is local to this
  // call, so the pointer must not stay in r2 after the return.
  r2.geometry_a = &copy;
  // Pairing the copy with itself at angle 0 asks the second placement to keep the direction the
  // pattern turn has just given.
  ZRV2_resolve_record keep_angle(&copy, &copy, nullptr, 1, 0.0, nullptr);
  const int result = r2.rigid_transform_by_class(&keep_angle, t);
  r2.geometry_a = own;
  return result;
}
