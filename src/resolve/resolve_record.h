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
  // Two records (this = R1, `second` = R2) move one body: A1 and A2 are the same geometry or move
  // together. Placements add their motion to `t` and answer 2 placed, 1 placed at a degenerate
  // configuration, 0 no solution; `code` (1-based) picks the alternative. Codes answer the code of
  // the current configuration.
  int translate_point_by_two_point_distances(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t,
                                             int radius_given, double radius);
  int place_point_by_two_point_distances(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t,
                                         int radius_given, double radius);
  int translate_point_by_point_and_line_distances(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t);
  int place_point_by_point_and_line_distances(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t);
  int place_line_by_two_point_distances(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t);
  int translate_lines_by_two_point_distances(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t);
  int place_point_by_two_line_distances(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t);
  int translate_point_by_two_line_distances(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t);
  int translate_lines_by_two_line_distances(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t);
  // Translation meeting this record that brings the second record's A nearest its B; 2.
  int translate_point_distance_nearest(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t);
  int translate_line_distance_nearest(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t);
  int code_point_point_point(ZRV2_resolve_record* second);        // 1-8
  int code_point_point_line(ZRV2_resolve_record* second);         // 1-4; may set negative-side bits
  int code_line_point_point(ZRV2_resolve_record* second);         // 1 or 2
  int code_point_line_line(ZRV2_resolve_record* second);          // 1 or 2
  int code_point_line_line_translating(ZRV2_resolve_record* second);  // 0

  // Code leaves of curve placement problems used by the solution codes (code or -1).
  int code_one_point_curve();   // point-like A, frame-like B
  int code_one_line_curve();    // line A, frame-like B
  int code_one_curve_point();   // frame-like A, point-like B
  int code_one_curve_line();    // frame-like A, line B
  int code_one_curve_curve();   // frame-like A, frame-like B
  // Equal relative transform end codes by the partner's class, and centre codes by the first end's.
  int code_ert_end_point();
  int code_ert_end_line();
  int code_ert_end_ellipse();
  int code_ert_end_curve();
  int code_ert_centre_point(ZRV2_resolve_record* second);
  int code_ert_centre_line(ZRV2_resolve_record* second);
  int code_ert_centre_ellipse(ZRV2_resolve_record* second);
  int code_ert_centre_curve(ZRV2_resolve_record* second);
  // Symmetry record (this) with a distance record.
  int solution_code_symmetry_point(ZRV2_resolve_record* other, int* code_valid);
  int solution_code_axis_symmetry_line(ZRV2_resolve_record* other, int* code_valid);
  // ---- end solution codes and two-record placements (codes) ----

  // ---- pattern and mirror placements (pattern) ----
  // ---- end pattern and mirror placements (pattern) ----

  // ---- sized circles and configuration tests (config) ----
  // ---- end sized circles and configuration tests (config) ----

  // ---- symmetric pairs and supports (support) ----
  // ---- end symmetric pairs and supports (support) ----

  // ---- resolution levels (level) ----
  // ---- end resolution levels (level) ----

  // ---- compute-phase placement (compute) ----
  // Curve placement problems (resolve/curve_placement_problems.cpp): each fills `out` with the motion
  // of geometry A and answers 0 when there is none.
  // A PARAMETRIC, SPLINE or CONIC A by the record.
  int place_curve_by_record(ZRV2_transform_2d& out);
  // A point-like A by a dimension of three equations.
  int place_point_three_equations(ZRV2_transform_2d& out);
  // An ELLIPSE A by a dimension of five equations.
  int place_ellipse_five_equations(ZRV2_transform_2d& out);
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
