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
