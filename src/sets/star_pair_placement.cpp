// Placements in which a star spoke takes part: the pattern node from two instances, and the pairs of
// a spoke with one more record. They choose among the member routines of the resolve record by the
// pattern, the kinds and the star's parts; the geometry lives in those routines.

#include "sets/star_pair_placement.h"

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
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
