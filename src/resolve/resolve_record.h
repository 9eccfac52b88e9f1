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
  // Symmetric-pair placements on R1 (the dimension between a geometry and its mirror partner); R2 a
  // second dimension from one member to another geometry; R3 the symmetry record (B the axis).
  // The geometries are moved; each answers 2 placed or 0 (resolve/symmetric_pair.cpp).
  int place_pair_by_half_angle(ZRV2_resolve_record& r3, int solution);
  int place_pair_by_half_angle_and_distance(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int solution);
  int place_pair_by_half_distance(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int solution);
  int place_point_pair_by_half_distance(ZRV2_resolve_record& r3);
  int place_pair_by_half_value_and_record(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int solution);
  // Alignment deduction from the current positions (resolve/symmetric_alignment.cpp): the record is
  // (A placed, B its partner or symmetric geometry, the constraint's data).
  // SYMMETRY of a POINT or CIRCLE: nothing; 0.
  int keep_alignment();
  // SYMMETRY of a LINE / an ELLIPSE about axis X: alignment and half space 2 or 1; 0.
  int deduce_line_symmetry_alignment(ZRV2_geometry* axis);
  int deduce_ellipse_symmetry_alignment(ZRV2_geometry* axis);
  // SYMMETRY of a curve: alignment and half space 1; 0.
  int set_aligned();
  // AXIS_SYMMETRY: the data's axis relation from the axis (A) and B, or from B and s's B; 0.
  int deduce_axis_relation_line(ZRV2_resolve_record& s);
  int deduce_axis_relation_points(ZRV2_resolve_record& s);
  // Pair of lines about R's axis: 1 or 2.
  int bisector_alignment(ZRV2_resolve_record& r);
  // Line with a point: the bisector alignment, R1's side recorded; -1 when R1's B is not point-like.
  int pair_alignment_line_point(ZRV2_resolve_record& r1, ZRV2_resolve_record& r);
  // Pair of lines, one with a point: side code 1 or 2.
  int pair_alignment_by_bisector_side(ZRV2_resolve_record& r1, ZRV2_resolve_record& r);
  // Records the side of this A about R's axis; 0.
  int axis_side_of_point(ZRV2_resolve_record& r);
  // Pair of points with a further point: the solution code of a derived record and R1.
  int pair_alignment_points(ZRV2_resolve_record& r1, ZRV2_resolve_record& r);
  // Corrects a stale circle alignment in help_point_flags.
  void refresh_circle_alignment();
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
