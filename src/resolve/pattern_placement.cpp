// A linear or circular pattern placed from two of its members: its centre or direction moves and
// its step value changes (recorded as the first radius change of the output transform) so that the
// second member becomes the k-step image of the first.
#include "resolve/pattern_placement.h"

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/point_line_circle.h"
#include "resolve/pattern_angles.h"
#include "resolve/pattern_internal.h"
#include "resolve/placement_access.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_placement;

namespace {

using zrv2_kinds::is_circle;

// Intersection of the line through p along d with the reference line of g.
bool meet(ZRV2_geometry* owner, const V& p, const V& d, ZRV2_geometry* g, V& out) {
  ZRV2_line line(p, d, owner->solve_state, owner->context);
  return line.intersect_reference_lines(g, &out);
}

}  // namespace

// Makes this line one of the two bisectors of g1 and g2. Its direction is the difference of their
// line directions, with g2's reversed first when half_space is 2, so that value picks the
// bisector. Directions (1, 0) and (0, 1) give (0.707, -0.707), and with half_space 2 they give
// (0.707, 0.707). If either member is null, the line stays as it was.
void ZRV2_line::set_symmetry_axis_of(int half_space, ZRV2_geometry* g1, ZRV2_geometry* g2) {
  if (g1 == nullptr || g2 == nullptr) return;
  V x;
  // Parallel lines have no crossing point, so the axis then runs through the midpoint of the two
  // reference points.
  if (!g1->intersect_reference_lines(g2, &x)) x = midpoint(ref_point(g1), ref_point(g2));
  const V q = line_direction_of(g1);
  V r = line_direction_of(g2);
  if (half_space == 2) r = times(-1.0, r);
  const V u((10.0 * q.x - 10.0 * r.x) / 2.0, (10.0 * q.y - 10.0 * r.y) / 2.0);
  const double length = V::length(u);
  // The difference vanishes when both directions agree after the optional reversal. It cannot be
  // normalised then, and g1's own direction already runs along the middle line.
  const V d = length < relative_tolerance() ? q : times(1.0 / length, u);
  set_line_direction_data(d);
  set_line_point_data(x);
}

// Moves the centre so that k steps at the present step value carry g1's reference point to g2's.
// The step is read but not changed, so a caller that wants a new step must set it on the pattern
// first. Small turns and small distances have their own branches because the triangle construction
// breaks down there.
int ZRV2_geometry::place_circular_centre(ZRV2_geometry* g1, ZRV2_geometry* g2, int k, ZRV2_transform_2d& t) {
  if (g1 == nullptr || g2 == nullptr) return 0;
  const Tolerances tol = tolerances_of(this);
  const V z = zrv2_pattern::centre(this);
  const V p1 = ref_point(g1);
  const V p2 = ref_point(g2);
  const double beta = zrv2_wrap_pm_pi(k * pattern_value(1));
  const V d = minus(p1, p2);
  const V m = midpoint(p1, p2);
  const double length = V::length(d);
  // For a half turn the centre is the midpoint itself. The general case cannot find it, since half
  // becomes 0 and the rays from p1 and p2 are parallel.
  if (std::fabs(beta - kPi) < tol.angular) {
    t.translate(minus(m, z));
    return 2;
  }
  if (std::fabs(beta) >= tol.angular && length >= tol.linear) {
    // Apex of the isosceles triangle over p1 p2 with apex angle beta.
    const double half = pattern_sense() * (kPi - beta) / 2.0;
    // Rays along d1 from p1 and along d2 from p2 meet at the new centre. For p1 = (1, 0), p2 = (0,
    // 1), beta = pi/2 and sense 1, half is pi/4, d1 is (1, 0), d2 is (0, -1) and c is -1, so q =
    // (1, 0) - (1, 0) = (0, 0).
    const V u = unit(d);
    V d1 = u;
    V d2 = u;
    d1.rotate_by_angle(half);
    d2.rotate_by_angle(-half);
    const double c = V::cross(d1, d2);
    // The size of c is that of the sine of beta, so nearly parallel rays are refused before the
    // division. The negated comparison refuses a NaN as well.
    if (!(std::fabs(c) > tol.angular)) return 0;
    const V q = plus(p1, times(V::cross(minus(p2, p1), d2) / c, d1));
    t.translate(minus(q, z));
    return 2;
  }
  if (std::fabs(beta) < tol.angular && length < tol.linear) {
    t.translate(minus(m, z));
    return 2;
  }
  // From here on just one of beta and length is below its tolerance. Two circles are accepted
  // either way, while other members need length to be the small one, since a zero turn cannot join
  // separate points.
  if (is_circle(g1) && is_circle(g2)) {
    t.translate(minus(p1, z));
    return 2;
  }
  if (length < tol.linear) {
    t.translate(minus(m, z));
    return 2;
  }
  return 0;
}

int ZRV2_geometry::place_circular_centre_if_point_like(ZRV2_geometry* g1, ZRV2_geometry* g2, int k,
                                                       ZRV2_transform_2d& t) {
  if (g1 == nullptr || k == 0) return 0;
  const int kind_1 = g1->kind();
  // The range tests rely on the order of the kind enumeration, so adding or reordering kinds
  // changes which ones pass. Only g1's kind is tested.
  if (kind_1 > FIXED_RADIUS_CIRCLE || kind_1 == LINE || (kind_1 >= SCALABLE_SET && kind_1 <= SET)) return 0;
  return place_circular_centre(g1, g2, k, t);
}

int ZRV2_resolve_record::place_circular_centre_from_record(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr) return 0;
  return geometry_a->place_circular_centre(geometry_b, geometry_c,
                                           zrv2_pattern::multiplier(data, geometry_b, geometry_c), t);
}

int zrv2_pattern_angle_between_points(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, const ZRV2_vector_2d& z,
                                      int k, ZRV2_geometry* c, double& out) {
  if (c == nullptr || k == 0) return 0;
  const Tolerances tol = tolerances_of(c);
  // A point on the centre has no defined polar angle and stays there under every step, so nothing
  // can be measured and out is left unwritten.
  if (V::distance(p1, z) < tol.linear || V::distance(p2, z) < tol.linear) return 0;
  const V w1 = minus(p1, z);
  const V w2 = minus(p2, z);
  const double angle =
      zrv2_angle_2pi_guarded(w2.y, w2.x, tol.relative) - zrv2_angle_2pi_guarded(w1.y, w1.x, tol.relative);
  out = zrv2_pattern::normalise_angle(c, angle, k);
  return 1;
}

int zrv2_pattern_angle_between_directions(ZRV2_geometry* g1, ZRV2_geometry* g2, int code, int k, ZRV2_geometry* c,
                                          double& out, int flag) {
  if (g1 == nullptr || g2 == nullptr || c == nullptr || k == 0) return 0;
  const Tolerances tol = tolerances_of(c);
  V u = ref_direction(g1);
  if (code != 1 && code != 3) u = times(-1.0, u);
  const V v = ref_direction(g2);
  const int steps = zrv2_abs_int(k);
  if (code >= 3 && g1->kind() == LINE && g2->kind() == LINE) {
    ZRV2_point centre(zrv2_pattern::centre(c), c->solve_state, c->context);
    if (g1->is_coincident_with(&centre, nullptr, tol.linear, tol.angular) &&
        g2->is_coincident_with(&centre, nullptr, tol.linear, tol.angular)) {
      // When sense and k have opposite signs the pattern runs the other way round. Swapping the
      // directions flips the sign of the cross product but not of the dot product, so the turn is
      // measured the way the pattern goes.
      const bool reverse = c->pattern_sense() * k < 0;
      const V& a = reverse ? v : u;
      const V& b = reverse ? u : v;
      out = zrv2_direction_angle_2(V::cross(a, b), V::dot(a, b)) / steps;
      return 1;
    }
  }
  const double angle = zrv2_angle_pm_pi(V::cross(u, v), V::dot(u, v), tol.relative);
  out = zrv2_pattern::normalise_angle(c, angle, k);
  // With flag set, a negative step is raised by one whole turn shared among the steps, which
  // leaves the k-step image where it was. For 4 steps and out = -pi/8, (-pi/2 + 2 pi) / 4 gives 3
  // pi/8.
  if (flag != 0 && out < -tol.linear) out = (steps * out + kTwoPi) / steps;
  return 1;
}

int ZRV2_resolve_record::place_circular_from_points(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, geometry_b, geometry_c);
  if (k == 0) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  const V p = ref_point(geometry_b);
  const V q = ref_point(geometry_c);
  const V z = zrv2_pattern::centre(geometry_a);
  const double current = geometry_a->pattern_value(1);
  const V d = minus(p, q);
  if (V::length(d) < tol.size) {
    // Coincident members: only a zero step carries one onto the other away from the centre.
    if (V::distance(z, p) > tol.size) t.rc1 = -current;
    return 2;
  }
  // The nearest centre equidistant from both members is the foot of z on their perpendicular
  // bisector. With p = (1, 0), q = (-1, 0) and z = (0.5, 3) the centre moves to (0, 3).
  const V f = foot(z, midpoint(p, q), normal(unit(d)));
  t.translate(minus(f, z));
  double step = 0.0;
  // The step is measured about the moved centre f, because p and q need not be equidistant from z.
  // The translation is already in t at this point, so t must be discarded after a result of 0.
  if (zrv2_pattern_angle_between_points(p, q, f, k, geometry_a, step) == 0) return 0;
  t.add_radius_change(step - current, tol.relative);
  return 2;
}

int ZRV2_resolve_record::place_circular_from_lines(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, geometry_b, geometry_c);
  if (k == 0) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  const int word = zrv2_pattern::half_space(data);
  const double current = geometry_a->pattern_value(1);
  if ((word == ZRV_HALF_SPACE_LEFT || word == ZRV_HALF_SPACE_RIGHT) &&
      geometry_b->is_identical_to(geometry_c, tol.linear, tol.angular)) {
    // Coincident members: k steps must make whole turns.
    double correction = 0.0;
    zrv2_nearest_step_correction(current, k, correction);
    t.rc1 = correction;
    return geometry_b->is_identical_to(geometry_c, tol.size, tol.relative) ? 2 : 1;
  }
  // The centre moves to the nearest point of the members' bisector, built as in
  // set_symmetry_axis_of except that code 4 also reverses C's direction. If either member is an
  // angular line, the centre stays and only the step changes.
  if (!geometry_b->is_angular_line() && !geometry_c->is_angular_line()) {
    V x;
    if (!geometry_b->intersect_reference_lines(geometry_c, &x))
      x = midpoint(ref_point(geometry_b), ref_point(geometry_c));
    const V e = ref_direction(geometry_b);
    V f = ref_direction(geometry_c);
    if (word == 2 || word == 4) f = times(-1.0, f);
    V w((10.0 * e.x - 10.0 * f.x) / 2.0, (10.0 * e.y - 10.0 * f.y) / 2.0);
    w = V::length(w) < tol.size ? e : unit(w);
    const V z = zrv2_pattern::centre(geometry_a);
    t.translate(minus(foot(z, x, w), z));
  }
  double g = 0.0;
  if (zrv2_pattern_angle_between_directions(geometry_b, geometry_c, word, k, geometry_a, g, 1) == 0) return 0;
  // The candidate nearest to the current step among g shifted by whole turns divided by k. The turn
  // count stays a double: a step a host stored far out (1e300) has no int count of turns.
  const double turn = kTwoPi / k;
  const double l = std::trunc((g - current) / turn);
  if (!std::isfinite(l)) return 0;
  // Truncation can miss the nearest turn by one on either side, so l - 1, l and l + 1 are tried.
  // With k = 4, g = 0.2 and current = 3.3, turn is 1.571 and l is -1; the candidates are 3.34,
  // 1.77 and 0.2, and 3.34 wins.
  double best = g - (l - 1) * turn;
  for (int i = 0; i <= 1; ++i) {
    const double candidate = g - (l + i) * turn;
    if (std::fabs(candidate - current) < std::fabs(best - current)) best = candidate;
  }
  t.add_radius_change(best - current, tol.relative);
  return 2;
}

int ZRV2_resolve_record::place_circular_from_curves(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, geometry_b, geometry_c);
  if (k == 0) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  double step = 0.0;
  if (zrv2_pattern_angle_between_directions(geometry_b, geometry_c, 1, k, geometry_a, step, 0) == 0) return 0;
  ZRV2_transform_2d change;
  change.add_radius_change(step - geometry_a->pattern_value(1), tol.relative);
  t.add_radius_change(change.rc1, tol.relative);
  // place_circular_centre reads the step from the object it is called on, so the new step goes
  // onto a copy first. The translation it finds is added to t beside the step change.
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(change, 0);
  return copy.place_circular_centre(geometry_b, geometry_c, k, t);
}

int ZRV2_resolve_record::place_circular_centre_on_axis(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const V z = zrv2_pattern::centre(geometry_a);
  ZRV2_line axis(z, V(1.0, 0.0), geometry_a->solve_state, geometry_a->context);
  axis.set_symmetry_axis_of(zrv2_pattern::half_space(data), geometry_b, geometry_c);
  // The centre at distance 0 from the axis.
  t.translate(minus(foot(z, line_point_of(&axis), line_direction_of(&axis)), z));
  return 2;
}

int ZRV2_resolve_record::place_circular_by_offset_and_members(ZRV2_resolve_record& s, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || s.geometry_a == nullptr || s.geometry_b == nullptr) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  ZRV2_transform_2d u;
  // Record s fixes the move: its A reference point is carried onto its B reference point. The step
  // is measured only afterwards, because the members' angle about the centre depends on where the
  // centre lies.
  u.translate(minus(ref_point(s.geometry_b), ref_point(s.geometry_a)));
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(u, 0);
  compose(u, t, tol);
  // measure_circular_step expects the members as A and B and the pattern as C, unlike the record
  // being placed, so a new record is built around the moved copy.
  ZRV2_resolve_record members(geometry_b, geometry_c, data, 1, 0.0, &copy);
  double step = 0.0;
  if (members.measure_circular_step(step, 1) == 0) return 0;
  t.add_radius_change(step - geometry_a->pattern_value(1), tol.relative);
  return 2;
}

int ZRV2_resolve_record::place_linear_by_angle_and_members(ZRV2_resolve_record& s, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || s.geometry_a == nullptr || s.geometry_b == nullptr) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  ZRV2_transform_2d u;
  // The rotation comes first because measure_linear_step projects the members' offset onto the
  // pattern direction, which this changes.
  zrv2_pattern::rotate_to_angle_about(s, ref_point(s.geometry_b), u);
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(u, 0);
  compose(u, t, tol);
  ZRV2_resolve_record members(geometry_b, geometry_c, data, 1, 0.0, &copy);
  double step = 0.0;
  if (members.measure_linear_step(step) == 0) return 0;
  t.add_radius_change(step - geometry_a->pattern_value(1), tol.relative);
  return 2;
}

int ZRV2_resolve_record::place_linear_by_line_records(ZRV2_resolve_record& r2, ZRV2_transform_2d& t) {
  if (geometry_b == nullptr || r2.geometry_b == nullptr) return 0;
  if (geometry_b->kind() != LINE || r2.geometry_b->kind() != LINE) return 0;
  return place_linear_from_line_records(r2, t);
}

int ZRV2_resolve_record::place_linear_from_members(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, geometry_b, geometry_c);
  if (k == 0) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  const double current = geometry_a->pattern_value(1);
  const V pb = ref_point(geometry_b);
  const V pc = ref_point(geometry_c);
  const V m = midpoint(pb, pc);
  V d = zrv2_pattern::direction(geometry_a);
  V y1;
  V y2;
  if (!(meet(geometry_a, m, d, geometry_b, y1) && meet(geometry_a, m, d, geometry_c, y2))) {
    if (geometry_b->is_identical_to(geometry_c, tol.size, tol.relative)) return 2;
    // Turn the pattern along the line from B's reference point to C's and try again.
    d = unit(minus(pc, pb));
    ZRV2_line along(pb, d, geometry_a->solve_state, geometry_a->context);
    ZRV2_transform_2d u;
    geometry_a->rotate_parallel_to(&along, u);
    compose(u, t, tol);
    if (!(meet(geometry_a, m, d, geometry_b, y1) && meet(geometry_a, m, d, geometry_c, y2))) return 0;
  }
  // The signed spacing of the crossings along d is shared among k steps: crossings at x = 2 and x
  // = 8 with d = (1, 0) and k = 3 give a step of 2.
  t.add_radius_change(V::dot(minus(y2, y1), d) / k - current, tol.relative);
  return 2;
}

int ZRV2_resolve_record::place_linear_from_line_records(ZRV2_resolve_record& r2, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr || r2.geometry_b == nullptr ||
      r2.geometry_c == nullptr) {
    return 0;
  }
  const Tolerances tol = tolerances_of(geometry_a);
  const V db = line_direction_of(geometry_b);
  const V dc = line_direction_of(geometry_c);
  const V db2 = line_direction_of(r2.geometry_b);
  const V dc2 = line_direction_of(r2.geometry_c);
  // Two pairs with the same direction would both fix the same component of the step and leave the
  // other one free.
  if (std::fabs(V::cross(db, db2)) < tol.angular) return 0;
  if (std::fabs(V::cross(dc, db)) > tol.angular || std::fabs(V::cross(dc2, db2)) > tol.angular) return 0;
  const int k1 = zrv2_pattern::multiplier(data, geometry_c, geometry_b);
  const int k2 = zrv2_pattern::multiplier(r2.data, r2.geometry_c, r2.geometry_b);
  if (k1 == 0 || k2 == 0) return 0;
  const V lb = line_point_of(geometry_b);
  const V lc = line_point_of(geometry_c);
  const V lb2 = line_point_of(r2.geometry_b);
  const V lc2 = line_point_of(r2.geometry_c);
  const double f = V::cross(times(k2, minus(lb, lc)), db);
  if (std::fabs(f) < tol.size) return 0;
  // Picks the direction whose components across the two pairs have the required ratio. With db =
  // (0, 1), lb - lc = (6, 0), k1 = 2, db2 = (1, 0), lb2 - lc2 = (0, 4) and k2 = 1, f is 6, p is
  // (0.6, 0.8) and the step is 6 / (0.6 * 2) = 5. Two steps then span 6 across the first pair and
  // one spans 4 across the second.
  V p = unit(minus(db2, times(V::cross(times(k1, minus(lb2, lc2)), db2) / f, db)));
  const V h = zrv2_pattern::direction(geometry_a);
  // Both p and -p solve the pairs, so the one nearer the present direction is taken. The step is
  // computed from the final p, so its sign follows the flip.
  if (V::dot(p, h) < 0.0) p = times(-1.0, p);
  turn_onto(t, lb, h, p, tol);
  const double step = V::cross(minus(lb, lc), db) / (V::cross(p, db) * k1);
  t.add_radius_change(step - geometry_a->pattern_value(1), tol.relative);
  return 2;
}

int ZRV2_resolve_record::place_linear_from_points(ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const int k = zrv2_pattern::multiplier(data, geometry_b, geometry_c);
  if (k == 0) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  const double current = geometry_a->pattern_value(1);
  V s = minus(ref_point(geometry_c), ref_point(geometry_b));
  const double l = V::length(s);
  // The sign g lets the new step keep the sign of the current one. With k = -2, current = 3 and l
  // = 10, g is -1, the direction points from C to B and the step is -10 / -2 = 5. A current step
  // of zero also gives g = -1.
  const double g = k * current > 0.0 ? 1.0 : -1.0;
  if (l > tol.size) {
    s = times(g / l, s);
    turn_onto(t, V(0.0, 0.0), zrv2_pattern::direction(geometry_a), s, tol);
  }
  // Assigned rather than added, so a radius change already in t is replaced.
  t.rc1 = g * l / k - current;
  return 2;
}

int ZRV2_resolve_record::place_circular_by_line_records(ZRV2_resolve_record& r2, ZRV2_transform_2d& t, int keep_step) {
  if (geometry_b == nullptr || r2.geometry_b == nullptr) return 0;
  if (geometry_b->kind() != LINE || r2.geometry_b->kind() != LINE) return 0;
  return place_circular_by_axes(r2, t, keep_step);
}

int ZRV2_resolve_record::place_circular_by_axes(ZRV2_resolve_record& r2, ZRV2_transform_2d& t, int keep_step) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr || r2.geometry_a == nullptr ||
      r2.geometry_b == nullptr || r2.geometry_c == nullptr) {
    return 0;
  }
  const Tolerances tol = tolerances_of(geometry_a);
  const V z = zrv2_pattern::centre(geometry_a);
  ZRV2_line axis_1(z, V(1.0, 0.0), geometry_a->solve_state, geometry_a->context);
  axis_1.set_symmetry_axis_of(zrv2_pattern::half_space(data), geometry_b, geometry_c);
  // Coincident members give the axis no offset of their own, so it runs through the present centre
  // and the record contributes only a direction.
  if (geometry_b->is_identical_to(geometry_c, tol.linear, tol.angular)) axis_1.set_line_point_data(z);
  const V a2 = ref_point(r2.geometry_a);
  ZRV2_line axis_2(a2, V(1.0, 0.0), geometry_a->solve_state, geometry_a->context);
  axis_2.set_symmetry_axis_of(zrv2_pattern::half_space(r2.data), r2.geometry_b, r2.geometry_c);
  if (r2.geometry_b->is_identical_to(r2.geometry_c, tol.linear, tol.angular)) axis_2.set_line_point_data(a2);
  // A point at the centre held at distance 0 from both axes goes to their intersection.
  V q;
  if (!axis_1.intersect_reference_lines(&axis_2, &q)) return 0;
  t.translate(minus(q, z));
  // The step comes from this record alone, while r2 contributes only its axis. A failure here
  // returns 0 with the translation already in t.
  if (keep_step == 0 && geometry_a->pattern_flag() == 0) {
    const int k = zrv2_pattern::multiplier(data, geometry_b, geometry_c);
    double step = 0.0;
    if (k == 0 || zrv2_pattern_angle_between_directions(geometry_b, geometry_c, zrv2_pattern::half_space(data), k,
                                                        geometry_a, step, 1) == 0) {
      return 0;
    }
    t.add_radius_change(step - geometry_a->pattern_value(1), tol.relative);
  }
  return 2;
}

int ZRV2_resolve_record::place_circular_by_axis_and_record(ZRV2_resolve_record& r2, int code, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || geometry_c == nullptr || r2.geometry_a == nullptr) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  ZRV2_line axis(ref_point(geometry_a), V(1.0, 0.0), geometry_a->solve_state, geometry_a->context);
  axis.set_symmetry_axis_of(zrv2_pattern::half_space(data), geometry_b, geometry_c);
  // Reduces the task to two records: r2's A is held on the bisector of the members while r2 itself
  // is met. The record refers to the local axis, so it must not outlive this call.
  ZRV2_resolve_record on_axis(r2.geometry_a, &axis, nullptr);
  ZRV2_transform_2d u;
  const int placed = ZRV2_resolve_record::place_by_two_records_rigid(&on_axis, &r2, code, u, 0, nullptr);
  if (placed == 0) return 0;
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(u, 0);
  compose(u, t, tol);
  ZRV2_resolve_record members(geometry_b, geometry_c, data, 1, 0.0, &copy);
  double step = 0.0;
  if (members.measure_circular_step(step, 1) == 0) return 0;
  t.add_radius_change(step - geometry_a->pattern_value(1), tol.relative);
  return placed;
}

int zrv2_resolve_nothing(ZRV2_resolve_record*, ZRV2_transform_2d&) { return 0; }
