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
  // Sized circles (sized_circle.cpp). Placements add to t and answer 2 placed, 1 touching, 0 none.
  // A circle A with free radius tangent to or at distances from the line references of this record
  // and r2.
  int place_circle_between_lines(ZRV2_resolve_record* r2, ZRV2_transform_2d& t);
  // A circle A at a distance from this record's point-like B and r2's line B.
  int place_circle_point_line(ZRV2_resolve_record* r2, int solution, int reversed, ZRV2_transform_2d& t);
  // A circle A at distances from this record's and r2's point-like B geometries.
  int place_circle_two_points(ZRV2_resolve_record* r2, int solution, int reversed, ZRV2_transform_2d& t);
  // How well this record (to a point-like B) and r2 (to a line) condition a sized circle.
  double pair_weight_point_line(ZRV2_resolve_record* r2);
  // Classification codes for the two-link solution codes: circle with a line (1-8), two circles.
  int classify_circle_line(ZRV2_resolve_record* r2);
  int classify_circle_pair(ZRV2_resolve_record* r2);
  // Signed distance of circle A from B with the record's flags and a_first.
  double signed_distance() const;

  // Contact configuration tests (contact_configuration.cpp, contact_pairs.cpp): 1 yes, 0 no; this
  // record is R0 and the arguments R1 ... in order. They never move geometry nor change a record.
  int shares_contact_direction_45(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2);
  int contacts_opposite_about_centre(const ZRV2_resolve_record& r1);
  int contact_directions_agree(const ZRV2_resolve_record& r1);
  int contacts_opposed(const ZRV2_resolve_record& r1);
  int contact_pairs_agree(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                          const ZRV2_resolve_record& r3);
  int contact_parity_consistent(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4);
  int contact_pairs_disagree(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                             const ZRV2_resolve_record& r3);
  int contacts_same_side_of_centres(const ZRV2_resolve_record& r1);
  int contact_pairs_mirror_sides(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                 const ZRV2_resolve_record& r3);
  int contacts_opposite_sides_of_centres(const ZRV2_resolve_record& r1);
  int contact_directions_not_opposed();
  int centres_same_side_of_contacts(const ZRV2_resolve_record& r1);
  int contacts_same_side_strict(const ZRV2_resolve_record& r1);
  int tangent_sides_consistent(const ZRV2_resolve_record& r1);
  int three_pair_spacing_fits(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                              const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4,
                              const ZRV2_resolve_record& r5);
  int contact_midpoints_same_side(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                  const ZRV2_resolve_record& r3);
  // Code 0, 1 or 2.
  int circle_contact_sides(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                           const ZRV2_resolve_record& r3);
  int radius_vectors_agree(const ZRV2_resolve_record& r1);

  // Same-contact tests on curves (same_contact.cpp): 1 when this record and r2 touch at one place.
  int tangent_contacts_coincide_on_b(const ZRV2_resolve_record& r2);
  int distance_contacts_coincide(const ZRV2_resolve_record& r2);
  int tangent_contacts_coincide_on_a(const ZRV2_resolve_record& r2);
  int tangent_contacts_coincide(const ZRV2_resolve_record& r2);

  // Symmetric configuration tests (symmetric_configuration.cpp): this record and its mirror image
  // r_m about the axis x; 1 consistent, 0 not.
  int same_inside_relation(const ZRV2_resolve_record& r_m);
  int mirrored_line_sides(const ZRV2_resolve_record& r_m, ZRV2_geometry* x);
  int axis_offsets_agree(const ZRV2_resolve_record& r_m, ZRV2_geometry* x);
  int reversed_line_sides(const ZRV2_resolve_record& r_m, ZRV2_geometry* x);
  // Two mirror pairs (this, r1) and (r2, r3).
  int mirrored_foot_sides(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                          const ZRV2_resolve_record& r3, ZRV2_geometry* x);
  int mirrored_line_circle_order(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                 const ZRV2_resolve_record& r3, ZRV2_geometry* x);
  int mirrored_angle_orientation(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                 const ZRV2_resolve_record& r3, ZRV2_geometry* x);
  int symmetric_pairs_consistent(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                 const ZRV2_resolve_record& r3, ZRV2_geometry* x, int flag,
                                 ZRV2_dimension_data* data);
  // Three mirror pairs (this, r1), (r2, r3), (r4, r5).
  int symmetric_triple_consistent(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                  const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4,
                                  const ZRV2_resolve_record& r5, ZRV2_geometry* x, int flag_a, int flag_b,
                                  int flag_c);
  int chord_sides_agree(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                        const ZRV2_resolve_record& r3);
  int contact_distance_order_agrees(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2);
  int contacts_same_side_of_b_line(const ZRV2_resolve_record& r1);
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
