// Placements in which a star spoke takes part: the pattern node from two instances, and the pairs of
// a spoke with one more record. They choose among the member routines of the resolve record by the
// pattern, the kinds and the star's parts; the geometry lives in those routines.

#include "sets/star_pair_placement.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/point_line_circle.h"
#include "resolve/placement_access.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_kinds::is_curve_kind;
using zrv2_kinds::is_point_or_circle_kind;

bool ready(const ZRV2_resolve_record& r) {
  return r.geometry_a != nullptr && r.geometry_b != nullptr && r.geometry_c != nullptr;
}

// A linear pattern from its members: lines (and ellipses turned with the star) by their lines,
// point-like members by their positions.
int linear_member(ZRV2_resolve_record& r, int kind, bool positional, bool directional, ZRV2_transform_2d& out) {
  if (kind == LINE) return r.place_linear_from_members(out);
  if (kind == ELLIPSE && !positional) return directional ? r.place_linear_from_members(out) : 0;
  if (kind == ELLIPSE || is_point_or_circle_kind(kind)) return r.place_linear_from_points(out);
  return 0;
}

// A circular pattern whose step is still free: centre and step from the members.
int circular_member(ZRV2_resolve_record& r, int kind, bool positional, bool directional, ZRV2_transform_2d& out) {
  if (kind == LINE) return r.place_circular_from_lines(out);
  if (kind == ELLIPSE && !positional) return directional ? r.place_circular_from_lines(out) : 0;
  if (kind == ELLIPSE || is_point_or_circle_kind(kind)) return r.place_circular_from_points(out);
  if (is_curve_kind(kind)) return r.place_circular_from_curves(out);
  return 0;
}

// A circular pattern whose step is known: only the centre moves. Lines without the directional part
// hold it on the axis between them; point-like members (and ellipses and curves without the
// directional part) by their positions.
int circular_known_member(ZRV2_resolve_record& r, int kind, bool directional, ZRV2_transform_2d& out) {
  if (kind == LINE) return directional ? 0 : r.place_circular_centre_on_axis(out);
  if (is_point_or_circle_kind(kind)) return r.place_circular_centre_from_record(out);
  if ((kind == ELLIPSE || is_curve_kind(kind)) && !directional) return r.place_circular_centre_from_record(out);
  return 0;
}

}  // namespace

int zrv2_place_pattern_node(ZRV2_resolve_record& r, int star_bits, int value_known, ZRV2_transform_2d& out) {
  if (!ready(r)) return 0;
  const int member = r.geometry_b->kind();
  const bool positional = (star_bits & kStarPositional) != 0;
  const bool directional = (star_bits & kStarDirectional) != 0;
  switch (r.geometry_a->kind()) {
    case LINEAR_PATTERN:
      return linear_member(r, member, positional, directional, out);
    case CIRCULAR_PATTERN:
      return value_known != 0 ? circular_known_member(r, member, directional, out)
                              : circular_member(r, member, positional, directional, out);
    default:
      return 0;
  }
}

int zrv2_place_pattern_node_distance(ZRV2_resolve_record& node, ZRV2_resolve_record& distance, int solution,
                                     ZRV2_transform_2d& out) {
  if (!ready(node) || node.geometry_a->kind() != CIRCULAR_PATTERN) return 0;
  return node.place_circular_by_axis_and_record(distance, solution, out);
}

int zrv2_place_pattern_node_angle(ZRV2_resolve_record& node, ZRV2_resolve_record& angle, ZRV2_transform_2d& out) {
  if (!ready(node) || node.geometry_a->kind() != LINEAR_PATTERN) return 0;
  return node.place_linear_by_angle_and_members(angle, out);
}

int zrv2_place_pattern_node_concentric(ZRV2_resolve_record& node, ZRV2_resolve_record& concentric,
                                       ZRV2_transform_2d& out) {
  if (!ready(node) || node.geometry_a->kind() != CIRCULAR_PATTERN) return 0;
  return node.place_circular_by_offset_and_members(concentric, out);
}

int zrv2_place_pattern_node_two(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, int value_known,
                                ZRV2_transform_2d& out) {
  if (!ready(r1) || !ready(r2)) return 0;
  if (r1.geometry_a->kind() == LINEAR_PATTERN) return r1.place_linear_by_line_records(r2, out);
  if (r1.geometry_a->kind() == CIRCULAR_PATTERN) return r1.place_circular_by_line_records(r2, out, value_known);
  return 0;
}

int zrv2_place_angle_pattern(ZRV2_resolve_record& pattern, ZRV2_resolve_record& angle, ZRV2_transform_2d& out) {
  if (!ready(pattern) || angle.geometry_b == nullptr) return 0;
  return pattern.place_by_angle_then_pattern(angle, out);
}

int zrv2_place_distance_pattern(ZRV2_resolve_record& pattern, ZRV2_resolve_record& distance, ZRV2_transform_2d& out) {
  // Only a line's direction comes from a circular pattern spoke alone; the distance then places it.
  if (!ready(pattern) || distance.geometry_a == nullptr || distance.geometry_b == nullptr) return 0;
  return pattern.place_line_member_by_distance_and_rotation(distance, out);
}

int zrv2_place_pattern_pattern(ZRV2_resolve_record& direction, ZRV2_resolve_record& position, ZRV2_transform_2d& out) {
  if (!ready(direction) || !ready(position)) return 0;
  return direction.place_by_pattern_then_record(position, out);
}

int zrv2_place_distance_relative_end(ZRV2_resolve_record& spoke, ZRV2_resolve_record& distance,
                                     ZRV2_transform_2d& out) {
  if (!ready(spoke) || spoke.geometry_c->kind() != RELATIVE_TRANSFORM || distance.geometry_b == nullptr) return 0;
  return spoke.place_relative_then_rigid(&distance, out, spoke.a_first);
}

int zrv2_place_angle_relative_end(ZRV2_resolve_record& spoke, ZRV2_resolve_record& angle, ZRV2_transform_2d& out) {
  if (!ready(spoke) || angle.geometry_b == nullptr) return 0;
  return spoke.place_rotated_by_relative_transform(&angle, out);
}

int zrv2_place_distance_axis(ZRV2_resolve_record& axis, ZRV2_resolve_record& distance, ZRV2_transform_2d& out) {
  if (!ready(axis) || distance.geometry_b == nullptr) return 0;
  return axis.place_bisector_then_distance(&distance, out);
}

int zrv2_place_angle_concentric(ZRV2_resolve_record& axis, ZRV2_resolve_record& angle, ZRV2_transform_2d& out) {
  if (!ready(axis) || angle.geometry_b == nullptr) return 0;
  return axis.place_rotated_axis_through_pair(&angle, out);
}

// ---- mirror spokes with a second record ----

namespace {

using zrv2_placement::compose;
using zrv2_placement::ref_direction;
using zrv2_placement::ref_point;
using zrv2_placement::tolerances_of;
using zrv2_placement::Tolerances;
using V = ZRV2_vector_2d;

bool has_axis(const ZRV2_resolve_record& r) { return ready(r) && r.geometry_c->kind() == LINE; }
bool second_ready(const ZRV2_resolve_record& r) { return r.geometry_a != nullptr && r.geometry_b != nullptr; }
bool point_like(ZRV2_geometry* g) { return g->reference_kind() == 0; }
int half_space_word(const ZRV2_dimension_data* data) { return data != nullptr ? data->alignment_attribute(2) : 0; }

// The slide s along the unit direction u that puts the point p at the record's distance from its
// reference (a point or a line); false when no slide meets it. Of two slides the solution word picks
// (odd words the larger), word 0 the shorter.
bool slide_to_distance(const ZRV2_resolve_record& r, const V& p, const V& u, int solution, const Tolerances& tol,
                       double& s) {
  const double h = std::fabs(r.value);
  ZRV2_geometry* const b = r.geometry_b;
  if (point_like(b)) {
    // |p + s u - q| = h: s^2 + 2 s (u.w) + |w|^2 - h^2 = 0 with w = p - q.
    const V w = zrv2_placement::minus(p, ref_point(b));
    const double half = V::dot(u, w);
    const double disc = half * half - (V::dot(w, w) - h * h);
    if (disc < -tol.linear * tol.linear) return false;
    const double root = std::sqrt(disc > 0.0 ? disc : 0.0);
    const double larger = -half + root;
    const double smaller = -half - root;
    if (solution > 0) s = ((solution - 1) & 1) != 0 ? larger : smaller;
    else s = std::fabs(larger) < std::fabs(smaller) ? larger : smaller;
    return true;
  }
  if (b->kind() != LINE) return false;
  // The point keeps the side of the line it is on (the value's sign when it lies on the line).
  const V n = zrv2_placement::normal(zrv2_placement::line_direction_of(b));
  const double across = V::dot(n, u);
  if (std::fabs(across) < tol.angular) return false;
  const double now = V::dot(n, zrv2_placement::minus(p, zrv2_placement::line_point_of(b)));
  const double side = std::fabs(now) > tol.linear ? (now < 0.0 ? -1.0 : 1.0) : (r.value < 0.0 ? -1.0 : 1.0);
  s = (side * h - now) / across;
  return true;
}

// The turn about `centre` that carries the point at `p` to the record's distance from its
// reference (a point or a line); false when the circle the point turns on misses it. Of two turns
// the solution word picks (odd words the anticlockwise one), word 0 the smaller. A point at the
// centre does not turn: the distance must then hold already.
bool turn_about_to_distance(const ZRV2_resolve_record& r, const V& centre, const V& p, int solution,
                            const Tolerances& tol, double& turn) {
  using zrv2_placement::minus;
  const double h = std::fabs(r.value);
  ZRV2_geometry* const b = r.geometry_b;
  const V arm = minus(p, centre);
  const double rho = std::hypot(arm.x, arm.y);
  turn = 0.0;
  if (rho < tol.linear) {
    const double now =
        point_like(b) ? std::hypot(p.x - ref_point(b).x, p.y - ref_point(b).y) : zrv2_distance_point_to_line(p, b);
    return std::fabs(now - h) <= tol.linear;
  }
  // The two places c1, c2 on the circle (centre, rho) at the distance.
  V c1, c2;
  if (point_like(b)) {
    const V q = ref_point(b);
    const V w = minus(q, centre);
    const double d = std::hypot(w.x, w.y);
    if (d < tol.linear || d > rho + h + tol.linear || d < std::fabs(rho - h) - tol.linear) return false;
    const V u(w.x / d, w.y / d);
    const double along = (rho * rho - h * h + d * d) / (2.0 * d);
    const double across2 = rho * rho - along * along;
    const double across = across2 > 0.0 ? std::sqrt(across2) : 0.0;
    c1 = V(centre.x + along * u.x - across * u.y, centre.y + along * u.y + across * u.x);
    c2 = V(centre.x + along * u.x + across * u.y, centre.y + along * u.y - across * u.x);
  } else {
    // The point keeps its side of the line (the value's sign when it lies on it).
    const V dir = zrv2_placement::line_direction_of(b);
    const V n = zrv2_placement::normal(dir);
    const V l = zrv2_placement::line_point_of(b);
    const double now = V::dot(n, minus(p, l));
    const double side = std::fabs(now) > tol.linear ? (now < 0.0 ? -1.0 : 1.0) : (r.value < 0.0 ? -1.0 : 1.0);
    const double off = V::dot(n, minus(centre, l)) - side * h;  // the centre's offset from the wanted line
    if (std::fabs(off) > rho + tol.linear) return false;
    const double half2 = rho * rho - off * off;
    const double half = half2 > 0.0 ? std::sqrt(half2) : 0.0;
    const V foot(centre.x - off * n.x, centre.y - off * n.y);
    c1 = V(foot.x + half * dir.x, foot.y + half * dir.y);
    c2 = V(foot.x - half * dir.x, foot.y - half * dir.y);
  }
  const auto angle_to = [&](const V& c) {
    const V to = minus(c, centre);
    return std::atan2(V::cross(arm, to), V::dot(arm, to));
  };
  const double t1 = angle_to(c1);
  const double t2 = angle_to(c2);
  if (solution > 0) {
    const double anticlockwise = t1 >= t2 ? t1 : t2;
    const double clockwise = t1 >= t2 ? t2 : t1;
    turn = ((solution - 1) & 1) != 0 ? anticlockwise : clockwise;
  } else {
    turn = std::fabs(t1) <= std::fabs(t2) ? t1 : t2;
  }
  return true;
}

}  // namespace

int zrv2_place_distance_mirror(ZRV2_resolve_record& mirror, ZRV2_resolve_record& other, int solution,
                               ZRV2_transform_2d& out) {
  if (!has_axis(mirror) || !second_ready(other)) return 0;
  if (point_like(mirror.geometry_a)) return mirror.place_mirrored(&other, solution, out);
  // The mirror image of B in A's kind gives the direction; the distance's rigid placement turns the
  // body onto it and then meets the distance.
  ZRV2_copy_geometry image(*mirror.geometry_a);
  ZRV2_transform_2d to_image;
  image.transform_to_mirror_of(mirror.geometry_b, mirror.geometry_c, half_space_word(mirror.data), to_image);
  image.apply_transform(to_image, 0);
  ZRV2_resolve_record along_image(mirror.geometry_a, &image, nullptr, 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  const int result = other.rigid_transform_by_class(&along_image, t);
  if (result != 0) compose(t, out, tolerances_of(mirror.geometry_a));
  return result;
}

int zrv2_place_distance_mirror_star(ZRV2_resolve_record& mirror, ZRV2_resolve_record& other, int solution,
                                    ZRV2_transform_2d& out) {
  if (!has_axis(mirror) || !second_ready(other)) return 0;
  ZRV2_geometry* const a = mirror.geometry_a;
  const Tolerances tol = tolerances_of(a);
  if (point_like(a)) {
    // A onto the mirror image of B; the body turns about it to meet the distance.
    V image;
    zrv2_mirror_point_about_line(image, ref_point(mirror.geometry_b), mirror.geometry_c);
    const V carry_by = zrv2_placement::minus(image, ref_point(a));
    ZRV2_geometry* const held = other.geometry_a;
    if (held->kind() == POINT && (point_like(other.geometry_b) || other.geometry_b->kind() == LINE)) {
      ZRV2_transform_2d carry;
      carry.translate(carry_by);
      double turn = 0.0;
      if (!turn_about_to_distance(other, image, zrv2_placement::plus(ref_point(held), carry_by), solution, tol, turn))
        return 0;
      compose(carry, out, tol);
      ZRV2_transform_2d about;
      const V arm = zrv2_placement::minus(zrv2_placement::plus(ref_point(held), carry_by), image);
      const V to = zrv2_placement::rotate_point(arm, V(0.0, 0.0), turn);
      zrv2_placement::turn_onto(about, image, zrv2_placement::unit(arm), zrv2_placement::unit(to), tol);
      compose(about, out, tol);
      return 2;
    }
    ZRV2_point target(image, a->solve_state, a->context);
    ZRV2_resolve_record onto(a, &target, nullptr, 1, 0.0, nullptr);
    ZRV2_transform_2d t;
    const int result = onto.place_by_two_records(&other, solution, t, 0, 0, nullptr);
    if (result != 0) compose(t, out, tol);
    return result;
  }
  // A directed A becomes the mirror image of B; what is left of the body's freedom is the slide
  // along the image.
  ZRV2_transform_2d to_image;
  a->transform_to_mirror_of(mirror.geometry_b, mirror.geometry_c, half_space_word(mirror.data), to_image);
  ZRV2_copy_geometry placed(*a);
  placed.apply_transform(to_image, 0);
  ZRV2_copy_geometry held(*other.geometry_a);
  held.apply_transform(to_image, 0);
  const V u = ref_direction(&placed);
  ZRV2_transform_2d slide;
  if (held.kind() == POINT) {
    double s = 0.0;
    if (!slide_to_distance(other, ref_point(&held), u, solution, tol, s)) return 0;
    slide.translate(V(s * u.x, s * u.y));
  } else if (held.kind() == LINE && point_like(other.geometry_b)) {
    // A line slides along itself: the distance from a point to it must already hold.
    const double d = zrv2_distance_point_to_line(ref_point(other.geometry_b), &held);
    if (std::fabs(d - std::fabs(other.value)) > tol.linear) return 0;
  } else {
    return 0;
  }
  compose(to_image, out, tol);
  compose(slide, out, tol);
  return 2;
}

int zrv2_place_mirror_mirror_point(ZRV2_resolve_record& first, ZRV2_resolve_record& second, int solution,
                                   ZRV2_transform_2d& out) {
  if (!has_axis(first) || !has_axis(second) || !point_like(first.geometry_a) || !point_like(second.geometry_a))
    return 0;
  return first.place_both_symmetric_points(&second, solution, out);
}

int zrv2_place_mirror_mirror(ZRV2_resolve_record& direction, ZRV2_resolve_record& position, ZRV2_transform_2d& out) {
  if (!has_axis(direction) || !has_axis(position) || point_like(direction.geometry_a)) return 0;
  const Tolerances tol = tolerances_of(direction.geometry_a);
  ZRV2_transform_2d turn;
  direction.geometry_a->rotate_symmetric_to(direction.geometry_b, direction.geometry_c,
                                            half_space_word(direction.data), turn);
  ZRV2_copy_geometry carried(*position.geometry_a);
  carried.apply_transform(turn, 0);
  ZRV2_transform_2d shift;
  carried.move_to_mirror_position_of(position.geometry_b, position.geometry_c, shift);
  compose(turn, out, tol);
  compose(shift, out, tol);
  return 2;
}
