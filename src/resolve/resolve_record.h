#pragma once
// ZRV2_resolve_record: the small value record handed to every closed-form resolver, one per dimension
// that takes part in a placement; callers hold it in their own frame. Geometry A is moved (usually a
// copy geometry standing for the node being placed), geometry B is the reference the dimension runs to.
// Resolvers add their motion to an output transform and never move a geometry directly.

#include <cstdint>

class ZRV2_geometry;
class ZRV2_dimension_data;
class ZRV2_transform_2d;

class ZRV2_resolve_record {
 public:
  // Main form: value 0, A first. Half-space usable unless the data is a DISTANCE or DIRECTED_DISTANCE
  // whose current value is below minus the linear resolution.
  ZRV2_resolve_record(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b, ZRV2_dimension_data* data);
  // Second form, with the same half-space rule.
  ZRV2_resolve_record(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b, ZRV2_dimension_data* data,
                      int a_first, double value, ZRV2_geometry* geometry_c);

  // ---- record core and dispatch (dispatch) ----
  // ---- end record core and dispatch (dispatch) ----

  // ---- solution codes and two-record placements (codes) ----
  // ---- end solution codes and two-record placements (codes) ----

  // ---- pattern and mirror placements (pattern) ----
  // Pattern resolvers read geometry_c as the pattern (or the second member where stated); results 2
  // placed, 1 placed at a degenerate configuration, 0 not placed; motions go into t.
  // Member A placed as the image of member B (resolve/pattern_member_placement.cpp).
  int place_as_circular_image(ZRV2_transform_2d& t);
  int translate_to_circular_position(ZRV2_transform_2d& t);
  int place_curve_as_circular_image(ZRV2_transform_2d& t);
  int translate_to_linear_image(ZRV2_transform_2d& t);
  int place_line_as_linear_image(ZRV2_transform_2d& t);
  int place_curve_as_linear_image(ZRV2_transform_2d& t);
  int align_then_translate_to_linear_image(ZRV2_transform_2d& t);
  int align_then_place_line_as_linear_image(ZRV2_transform_2d& t);
  // Angle record s turns A first, then A goes to its pattern position.
  int place_by_angle_then_pattern(ZRV2_resolve_record& s, ZRV2_transform_2d& t);
  int place_line_member_by_distance_and_rotation(ZRV2_resolve_record& r2, ZRV2_transform_2d& t);
  int place_by_pattern_then_record(ZRV2_resolve_record& r2, ZRV2_transform_2d& t);
  int place_line_as_circular_image(ZRV2_transform_2d& t);
  int translate_point_to_linear_image(ZRV2_transform_2d& t);
  // Members of a two-dimensional pattern (A member, B base member, C the PATT2D); all answer 2.
  int place_patt2d_point(ZRV2_transform_2d& t);
  int place_patt2d_circle(ZRV2_transform_2d& t);
  int place_patt2d_ellipse(ZRV2_transform_2d& t);
  int place_patt2d_line(ZRV2_transform_2d& t);
  // The pattern A placed from its members B and C (resolve/pattern_placement.cpp).
  int place_circular_centre_from_record(ZRV2_transform_2d& t);
  int place_circular_from_points(ZRV2_transform_2d& t);
  int place_circular_from_lines(ZRV2_transform_2d& t);
  int place_circular_from_curves(ZRV2_transform_2d& t);
  int place_circular_centre_on_axis(ZRV2_transform_2d& t);
  int place_circular_by_offset_and_members(ZRV2_resolve_record& s, ZRV2_transform_2d& t);
  int place_linear_by_angle_and_members(ZRV2_resolve_record& s, ZRV2_transform_2d& t);
  int place_circular_by_axis_and_record(ZRV2_resolve_record& r2, int code, ZRV2_transform_2d& t);
  int place_linear_by_line_records(ZRV2_resolve_record& r2, ZRV2_transform_2d& t);
  int place_linear_from_members(ZRV2_transform_2d& t);
  int place_linear_from_line_records(ZRV2_resolve_record& r2, ZRV2_transform_2d& t);
  int place_linear_from_points(ZRV2_transform_2d& t);
  int place_circular_by_line_records(ZRV2_resolve_record& r2, ZRV2_transform_2d& t, int keep_step);
  int place_circular_by_axes(ZRV2_resolve_record& r2, ZRV2_transform_2d& t, int keep_step);
  // Step value of pattern C from members A and B: 1 measured into out, 0 when k is 0 or degenerate
  // (resolve/pattern_steps.cpp).
  int measure_circular_step(double& out, int flag);
  int measure_linear_step(double& out);
  // Measure and store the step in the pattern's own data, then reset its current transform.
  int apply_circular_step();
  int apply_linear_step();
  int circular_step_value(double& out);
  int linear_step_value(double& out);
  // Configuration codes stored in the data's alignment attributes (resolve/pattern_steps.cpp).
  int deduce_circular_line_alignment();
  int deduce_circular_line_alignment_checked();
  int deduce_circular_side();
  int set_aligned_code();
  int set_aligned_code_checked();
  int code_circular_line_member(ZRV2_resolve_record& r2);
  int code_circular_line_pair(ZRV2_resolve_record& r2);
  int check_circular_line_pair(ZRV2_resolve_record& r2);
  int code_linear_line_pair(ZRV2_resolve_record& r2);
  int check_linear_line_pair(ZRV2_resolve_record& r2);
  int check_circular_pattern_line();
  // SYMMETRY spoke steps: A placed as the mirror of B in axis (resolve/mirror_placement.cpp).
  int mirror_point_about(ZRV2_geometry* axis, ZRV2_transform_2d& t);
  int mirror_line_about(ZRV2_geometry* axis, ZRV2_transform_2d& t);
  int mirror_ellipse_about(ZRV2_geometry* axis, ZRV2_transform_2d& t);
  int mirror_curve_about(ZRV2_geometry* axis, ZRV2_transform_2d& t);
  // AXIS_SYMMETRY spoke steps: this record (axis, first geometry), s (axis, second geometry)
  // (resolve/axis_placement.cpp).
  int rotate_axis_to_lines(ZRV2_resolve_record& s, ZRV2_transform_2d& t);
  int place_axis_between_lines(ZRV2_resolve_record& s, ZRV2_transform_2d& t);
  int place_axis_between_points(ZRV2_resolve_record& s, ZRV2_transform_2d& t);
  int place_axis_between_curves(ZRV2_resolve_record& s, ZRV2_transform_2d& t);
  // ---- end pattern and mirror placements (pattern) ----

  // ---- sized circles and configuration tests (config) ----
  // ---- end sized circles and configuration tests (config) ----

  // ---- symmetric pairs and supports (support) ----
  // ---- end symmetric pairs and supports (support) ----

  // ---- resolution levels (level) ----
  // ---- end resolution levels (level) ----

  // ---- compute-phase placement (compute) ----
  // ---- end compute-phase placement (compute) ----

  // ---- resolution state machine (state) ----
  // ---- end resolution state machine (state) ----

  // Fields, in order.
  double value = 0.0;
  std::int32_t reserved_1 = 0;
  std::int32_t reserved_2 = 0;
  std::int32_t half_space_usable = 1;
  ZRV2_geometry* geometry_a = nullptr;
  ZRV2_geometry* geometry_b = nullptr;
  ZRV2_dimension_data* data = nullptr;
  std::int32_t a_first = 1;
  std::uint32_t help_point_flags = 0;
  ZRV2_geometry* geometry_c = nullptr;
};
