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
  // Bits of the data's flag word as the closed-form placements read them (also the record's
  // help-point flags for the explicit-sign bit).
  static constexpr std::uint32_t kNegativeSide = 0x10u;
  static constexpr std::uint32_t kExplicitSigns = 0x40u;
  static constexpr std::uint32_t kFixedSignValue = 0x80u;
  static constexpr std::uint32_t kSignFixed = 0x100u;
  static constexpr std::uint32_t kReversedExplicitSign = 0x2000u;  // the translating line placements

  // The construction forms. Each fills every field; in each, non_negative_distance is 0 exactly when
  // the data is a DISTANCE or DIRECTED_DISTANCE whose current value lies below minus the linear
  // resolution of A's context.
  // Basic: value 0, no counts, A first, no alignment, no third geometry.
  ZRV2_resolve_record(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b, ZRV2_dimension_data* data);
  // Valued: the first-end flag, the value and the third geometry given.
  ZRV2_resolve_record(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b, ZRV2_dimension_data* data, int a_first,
                      double value, ZRV2_geometry* geometry_c);
  // With a third geometry: value 0.
  ZRV2_resolve_record(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b, ZRV2_dimension_data* data, int a_first,
                      ZRV2_geometry* geometry_c);
  // Paired: the help-parameter counts of the constraints at A and at B given; the alignment is the
  // data's current half space (0 without data).
  ZRV2_resolve_record(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b, ZRV2_dimension_data* data, int a_first,
                      std::int32_t count_a, std::int32_t count_b, double value, ZRV2_geometry* geometry_c);
  // Aligned: the first-end flag, the alignment and the value given, no third geometry. A named form,
  // since its arguments would read as the valued form's when the last one is a literal 0.
  static ZRV2_resolve_record aligned_form(ZRV2_geometry* geometry_a, ZRV2_geometry* geometry_b,
                                          ZRV2_dimension_data* data, int a_first, std::uint32_t alignment,
                                          double value);
  // The same question from the other side: A and B exchanged, the first-end flag inverted, no third
  // geometry; everything else copied.
  static ZRV2_resolve_record swapped(const ZRV2_resolve_record& record);

  // ---- record core and dispatch (dispatch) ----
  // Dispatchers by reference class (0 point-like, 1 line, 3 frame-like; any other class has no case).
  // Placements answer 2 placed, 1 placed where the alternatives coincide, 0 none; the motion is added
  // to the output transform, which callers discard on 0. geometry_a is pointed back before return.
  // This distance-type record with an angle record: rotation first, then the distance.
  int rigid_transform_by_class(ZRV2_resolve_record* angle, ZRV2_transform_2d& out);
  // Two records sharing the moved body; translate_only picks the translating family.
  int place_by_two_records(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& out, int translate_only,
                           int radius_given, double* radius);
  static int place_by_two_records_rigid(ZRV2_resolve_record* first, ZRV2_resolve_record* second, int code,
                                        ZRV2_transform_2d& out, int radius_given, double* radius);
  static int place_by_two_records_translating(ZRV2_resolve_record* first, ZRV2_resolve_record* second, int code,
                                              ZRV2_transform_2d& out);
  // This angle record turns the body (no centre), then the translating placement of the two records.
  int place_by_angle_and_two_records(ZRV2_resolve_record* first, ZRV2_resolve_record* second, int code,
                                     ZRV2_transform_2d& out);
  // Which alternative the current positions realise: 1-8, 0 none to tell apart, -1 no case. The
  // code-valid flag (may be null) is cleared for configurations with frame-like geometry.
  int solution_code(ZRV2_resolve_record* second, int translate_only, std::int32_t* code_valid);
  static int solution_code_rigid(ZRV2_resolve_record* first, ZRV2_resolve_record* second, std::int32_t* code_valid);
  static int solution_code_translating(ZRV2_resolve_record* first, ZRV2_resolve_record* second,
                                       std::int32_t* code_valid);
  static int solution_code_translating_of(ZRV2_resolve_record* first, ZRV2_resolve_record* second);
  // 0; clears the flag when A, B or the second record's B is frame-like.
  int clear_code_valid_for_frames(ZRV2_resolve_record* second, std::int32_t* code_valid);
  // 1 measured into the result, 0 for a pair without a case (result untouched).
  int measure_by_class(class ZRV2_measure_result& result);
  // This distance record holds and the second record's A comes nearest its B: 2 or 0.
  int translate_with_nearest(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& out);

  // Record accessors.
  bool a_is_circle() const;  // CIRCLE or FIXED_RADIUS_CIRCLE
  bool b_is_circle() const;
  int negative_side() const;  // bit 0x10 of the data's flags; 1 without data
  int sign_fixed() const;     // bit 0x100 of the data's flags
  int is_a_first() const { return a_first; }
  struct ZRV2_vector_2d& a_circle_center(ZRV2_vector_2d& out) const;
  ZRV2_vector_2d& b_circle_center(ZRV2_vector_2d& out) const;
  ZRV2_vector_2d& a_line_point(ZRV2_vector_2d& out) const;
  int b_reference_kind() const;
  // Current positions of the dimension's help points on A and on B.
  ZRV2_vector_2d& a_help_point_position(ZRV2_vector_2d& out) const;
  ZRV2_vector_2d& b_help_point_position(ZRV2_vector_2d& out) const;
  // Checked help parameters on A (B as partner) and on B (A as partner); 1 when found.
  int a_help_parameter(double& out) const;
  int b_help_parameter(double& out) const;
  // Places help points of the dimension on A and B with the record's help-point flags.
  bool place_help_points(class ZRV2_help_point* on_a, ZRV2_help_point* on_b) const;
  // +value for half space LEFT, -value otherwise (also without data).
  double half_space_sign() const;
  // With explicit signs |value|, negated when the negative-side bit is set; else half_space_sign.
  double signed_target() const;
  // B's reference point to A's.
  ZRV2_vector_2d& offset_b_to_a(ZRV2_vector_2d& out) const;

  // One-record placements (point-like and lines); 2 unless stated.
  int place_point_point_distance(ZRV2_transform_2d& out);
  int place_point_line_distance(ZRV2_transform_2d& out);
  int place_line_point_distance(ZRV2_transform_2d& out);
  int translate_line_to_point_distance(ZRV2_transform_2d& out);
  // 0 when the lines are not parallel within the angular resolution.
  int place_line_line_distance(ZRV2_transform_2d& out);
  // This line-point distance record, then the angle record turned about B's reference point.
  int place_line_distance_then_angle(ZRV2_resolve_record* angle, ZRV2_transform_2d& out);
  // This angle record: the rotation that turns A so that B's direction is A's turned by the value.
  int rotate_to_angle(ZRV2_transform_2d& out, const ZRV2_vector_2d* centre);
  // A's reference point onto B's reference point plus the offset.
  int translate_to_offset_of_b(const ZRV2_vector_2d& offset, ZRV2_transform_2d& out);
  // Sides recorded in the dimension data from the current positions.
  int set_point_line_side();     // 0
  int set_line_point_side();     // 0
  int set_line_line_side();      // 1
  int set_circle_circle_side();  // 0
  // Measurements into the result (value).
  int measure_point_point(ZRV2_measure_result& result);
  int measure_point_line(ZRV2_measure_result& result);
  int measure_line_point(ZRV2_measure_result& result);
  int measure_line_line(ZRV2_measure_result& result);  // 0 for lines that are not parallel
  // Anticlockwise angle from A's to B's reference direction in [0, 2 pi).
  int measure_angle(double& out);

  // Curve placement problems (frame-like geometry): placements 2, 1 or 0; codes, 0 or -1.
  int translate_point_to_curve(ZRV2_transform_2d& out);
  int translate_line_to_curve(ZRV2_transform_2d& out);
  int place_curve_against_point(ZRV2_transform_2d& out);
  int place_curve_line_distance(ZRV2_transform_2d& out);
  int place_curve_curve_distance(ZRV2_transform_2d& out);
  int turn_and_translate_line_to_curve(ZRV2_resolve_record* distance, int code, ZRV2_transform_2d& out);
  // Rigid curve placements (resolve/curve_rigid_placements.cpp), 2 or 0. The set entries turn the
  // moved geometry; with `strict` a curve that would have to turn is refused (0, nothing composed).
  // The curve_*_distance entries above are the strict forms.
  int place_line_against_curve(ZRV2_transform_2d& out);
  int place_curve_against_line(ZRV2_transform_2d& out, int strict);
  int place_curve_against_curve(ZRV2_transform_2d& out, int strict);
  // This angle record with a curve: an ellipse turns about its centre.
  int rotate_curve_to_angle(ZRV2_transform_2d& out);
  // Moves A (turned to B's reference direction, then onto B's reference point; the motion is also
  // composed into out): 2 when the curves then coincide, else 0.
  int make_curve_identical(ZRV2_transform_2d& out);
  // A circle (every record's A) at distances from the points of r1 and r2 and from the curve of r3
  // (resolve/circle_points_curve.cpp): translates x to the new centre and adds the radius change;
  // 2 (or the corner solution's result) placed, 0 not (x unchanged). r3's help parameter is written.
  static int place_circle_by_points_and_curve(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                                              ZRV2_transform_2d& x);
  int place_curve_point_point(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& out);
  int place_point_point_ellipse(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& out);
  int place_point_point_curve(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& out);
  int place_line_point_curve(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& out);
  int place_point_line_curve(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& out);
  int place_point_curve_curve(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& out);
  int place_line_curve_curve(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& out);
  // This record's A placed on its curve B with the offset that `second` keeps: the point B2 + (A - A2)
  // is projected onto the curve and A goes to the signed distance from the foot (the value, negated
  // unless the half space is LEFT; from a corner the distance runs towards that point). 2 or 0.
  int place_on_curve_by_offset_record(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& out);
  int code_curve_point_point(ZRV2_resolve_record* second);
  int code_point_point_ellipse(ZRV2_resolve_record* second);
  int code_point_point_curve(ZRV2_resolve_record* second);
  int code_line_point_curve(ZRV2_resolve_record* second);
  int code_point_curve_curve(ZRV2_resolve_record* second);
  int code_none(ZRV2_resolve_record* second);
  int measure_curve_point(ZRV2_measure_result& result);
  int measure_curve_line(ZRV2_measure_result& result);
  int measure_point_curve(ZRV2_measure_result& result);
  int measure_line_curve(ZRV2_measure_result& result);
  int measure_curve_curve(ZRV2_measure_result& result);
  // ---- end record core and dispatch (dispatch) ----

  // ---- solution codes and two-record placements (codes) ----
  // Two records (this = R1, `second` = R2) move one body: A1 and A2 are the same geometry or move
  // together. Placements add their motion to `t` and answer 2 placed, 1 placed at a degenerate
  // configuration, 0 no solution; `code` (1-based) picks the alternative. Codes answer the code of
  // the current configuration.
  int translate_point_by_two_point_distances(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t,
                                             int radius_given, double radius);
  int place_point_by_two_point_distances(ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t, int radius_given,
                                         double radius);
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
  int code_point_point_point(ZRV2_resolve_record* second);            // 1-8
  int code_point_point_line(ZRV2_resolve_record* second);             // 1-4; may set negative-side bits
  int code_line_point_point(ZRV2_resolve_record* second);             // 1 or 2
  int code_point_line_line(ZRV2_resolve_record* second);              // 1 or 2
  int code_point_line_line_translating(ZRV2_resolve_record* second);  // 0

  // Code leaves of curve placement problems used by the solution codes (code or -1).
  int code_one_point_curve();  // point-like A, frame-like B
  int code_one_line_curve();   // line A, frame-like B
  int code_one_curve_point();  // frame-like A, point-like B
  int code_one_curve_line();   // frame-like A, line B
  int code_one_curve_curve();  // frame-like A, frame-like B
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
  int classify_symmetric_point(ZRV2_resolve_record* other, int* code_valid);
  int classify_symmetric_line(ZRV2_resolve_record* other, int* code_valid);
  // Symmetric-pair and relative-transform steps (resolve/symmetric_steps.cpp): 2 placed, 1 placed
  // within the coarse tolerance only, 0 not possible; motion composed into x only on success.
  // This record (A, mirror partner B, axis C) with a second record of A.
  int place_mirrored(ZRV2_resolve_record* other, int code, ZRV2_transform_2d& x);
  // A identical to the other record's A: A placed as the mirror image of B.
  int place_identical_mirrored(ZRV2_resolve_record* other, ZRV2_transform_2d& x);
  // A (a line) turned onto the bisector of B and C; the meeting point is written when asked.
  int place_on_bisector(ZRV2_transform_2d& x, struct ZRV2_vector_2d* meeting);
  int place_bisector_then_distance(ZRV2_resolve_record* other, ZRV2_transform_2d& x);
  // A a line at this record's value along or across the line C; the other record's A through it.
  int place_axis_at_distance(ZRV2_resolve_record* other, int code, ZRV2_transform_2d& x);
  // Point-like A in this and the other symmetric record.
  int place_both_symmetric_points(ZRV2_resolve_record* other, int code, ZRV2_transform_2d& x);
  // This record (A a directed geometry, B its mirror partner, C the axis) with the angle record of
  // A: A turned by the angle record, then carried onto the mirror position of B (a line through the
  // mirror of B's reference point, an ellipse's centre onto it). 0 for A without a direction.
  int place_angle_mirror(ZRV2_resolve_record* angle, ZRV2_transform_2d& x);
  // A onto the image of B under the relative transform C (its inverse with `inverse`).
  int place_by_relative_transform(ZRV2_transform_2d& x, int inverse);
  // A turned to the direction of that image, then placed by the other record (rigid, by class).
  int place_relative_then_rigid(ZRV2_resolve_record* other, ZRV2_transform_2d& x, int inverse);
  // Alignment recorder: 1 when A (B with use_b) is not point-like, else 0; stored unless frozen.
  int record_alignment_of(int use_b);
  // A made identical to the circle B: moved onto B's centre and given B's radius, on A's current
  // transform. 2; 0 unless A and B are circles.
  int make_circle_identical();
  // Steps after the angle record has turned A (a line): A at this record's value along or across
  // the line C; A through the pair B, C; A onto the image of B under the relative transform C.
  int place_rotated_axis_at_distance(ZRV2_resolve_record* angle, ZRV2_transform_2d& x);
  int place_rotated_axis_through_pair(ZRV2_resolve_record* angle, ZRV2_transform_2d& x);
  int place_rotated_by_relative_transform(ZRV2_resolve_record* angle, ZRV2_transform_2d& x);
  // The placed help point's parameter of the dimension on A (on B): 1 with the value, else 0.
  int stored_help_parameter_a(double& out) const;
  int stored_help_parameter_b(double& out) const;
  int stored_help_parameter_on(ZRV2_geometry* g, double& out) const;
  // The dimension's side state on A (on B): 2 unset (also without data), else 0 or 1.
  int side_state_a() const;
  int side_state_b() const;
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
  // A circle A of free size at distances from three references (circle_three_records.cpp): this
  // record, r2 and r3 share A; `code` is the solution code its classifier recorded. Placements add
  // to t and answer 2 placed, 1 placed in a degenerate or unstable case, 0 none (t untouched).
  // Three point-like B.
  int place_circle_ppp(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code, ZRV2_transform_2d& t);
  // This record's and r2's B point-like, r3's B a line.
  int place_circle_ppl(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code, ZRV2_transform_2d& t);
  // This record's B point-like, r2's and r3's lines.
  int place_circle_pll(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code, ZRV2_transform_2d& t);
  // Three lines: one circle, no code.
  int place_circle_lll(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, ZRV2_transform_2d& t);
  // This record's and r2's B points on the circle, r3 a record that holds the circle's centre at its
  // value from a point.
  int place_circle_pp_centre(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code, ZRV2_transform_2d& t);
  // This record's and r2's B lines the circle keeps its distances from, r3 a record that holds the
  // circle's centre at its value from a point.
  int place_circle_ll_centre(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int code, ZRV2_transform_2d& t);
  // This record's and r2's B lines as in place_circle_lll, r3 a record that holds the circle's centre
  // at its signed value from its line: one circle, no code.
  int place_circle_projected_centre(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, ZRV2_transform_2d& t);
  // Signed distance of circle A from B with the record's flags and a_first.
  double signed_distance() const;

  // Contact configuration tests (contact_configuration.cpp, contact_pairs.cpp): 1 yes, 0 no; this
  // record is R0 and the arguments R1 ... in order. They never move geometry nor change a record.
  int shares_contact_direction_45(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2);
  int contacts_opposite_about_centre(const ZRV2_resolve_record& r1);
  int contact_directions_agree(const ZRV2_resolve_record& r1);
  int contacts_opposed(const ZRV2_resolve_record& r1);
  int contact_pairs_agree(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2, const ZRV2_resolve_record& r3);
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
  int circle_contact_sides(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2, const ZRV2_resolve_record& r3);
  int radius_vectors_agree(const ZRV2_resolve_record& r1);

  // Same-contact tests on curves (same_contact.cpp): 1 when this record and r2 touch at one place.
  int tangent_contacts_coincide_on_b(const ZRV2_resolve_record& r2);
  int distance_contacts_coincide(const ZRV2_resolve_record& r2);
  int tangent_contacts_coincide_on_a(const ZRV2_resolve_record& r2);
  int tangent_contacts_coincide(const ZRV2_resolve_record& r2);
  // Two tangencies of one curve (geometry A of both) with lines: 1 when their contact parameters,
  // taken from placed help points or located between curve and line, give one point of the curve
  // and the curve has no discontinuity there.
  int same_curve_contact(const ZRV2_resolve_record& r2);

  // Symmetric configuration tests (symmetric_configuration.cpp): this record and its mirror image
  // r_m about the axis x; 1 consistent, 0 not.
  int same_inside_relation(const ZRV2_resolve_record& r_m);
  int mirrored_line_sides(const ZRV2_resolve_record& r_m, ZRV2_geometry* x);
  int axis_offsets_agree(const ZRV2_resolve_record& r_m, ZRV2_geometry* x);
  int reversed_line_sides(const ZRV2_resolve_record& r_m, ZRV2_geometry* x);
  // Two mirror pairs (this, r1) and (r2, r3).
  int mirrored_foot_sides(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2, const ZRV2_resolve_record& r3,
                          ZRV2_geometry* x);
  int mirrored_line_circle_order(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                 const ZRV2_resolve_record& r3, ZRV2_geometry* x);
  int mirrored_angle_orientation(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                 const ZRV2_resolve_record& r3, ZRV2_geometry* x);
  int symmetric_pairs_consistent(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                 const ZRV2_resolve_record& r3, ZRV2_geometry* x, int flag, ZRV2_dimension_data* data);
  // Three mirror pairs (this, r1), (r2, r3), (r4, r5).
  int symmetric_triple_consistent(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                  const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4,
                                  const ZRV2_resolve_record& r5, ZRV2_geometry* x, int flag_a, int flag_b, int flag_c);
  int chord_sides_agree(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2, const ZRV2_resolve_record& r3);
  int contact_distance_order_agrees(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2);
  int contacts_same_side_of_b_line(const ZRV2_resolve_record& r1);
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

  // ---- ellipse sizes (resolve/ellipse_size_placement.cpp) ----
  // Size placements of an ellipse A whose centre (and possibly direction) is already held: this
  // distance record (value d0, reference B, dimension data D) is met by scaling A uniformly about its
  // centre, or, when B is a line along an axis, by changing the radius of the axis whose vertex is
  // nearest D's help parameter. They add to (or, for one axis radius, assign) the radius changes of
  // `out` and set D's help parameter on A; they never move a geometry. Results: 2 placed, 1 placed only
  // within the linear resolution, 0 not possible (then `out` and the help parameter are as they were).
  // The uniform value is +d0 on D's right half space, else -d0; the axis value is the opposite.
  // Uniform scale against a line, closed form at the help parameter (ellipses with end extensions go
  // to the extended variant).
  int scale_ellipse_to_line(ZRV2_transform_2d& out);
  // Uniform scale against a point-like B: angle and scale solved together (Newton), the scale kept in
  // [angular resolution, 1 / angular resolution]; ellipses with end extensions go to the extended one.
  int scale_ellipse_to_point(ZRV2_transform_2d& out);
  // The same over the ellipse's extended parameter range.
  int scale_extended_ellipse_to_line(ZRV2_transform_2d& out);
  int scale_extended_ellipse_to_point(ZRV2_transform_2d& out);
  // One radius against a line: the vertex nearest the help parameter is put on the line offset by the
  // axis value; 2 within the size tolerance, 1 within the linear resolution.
  int resize_ellipse_axis_to_line(ZRV2_transform_2d& out);
  // One radius against a point-like B, which must lie on the chosen axis beside the chosen vertex.
  int resize_ellipse_axis_to_point(ZRV2_transform_2d& out);
  // Entries of the resolved sets, this record K (a CONCENTRIC whose A is the ellipse) with r the
  // distance record and g an ANGLE record on the ellipse: the ellipse is (turned by g about its centre,
  // then) translated onto K's B, and r is met on a copy that carries that motion, by a uniform scale
  // or by one axis radius (a line B only in the plain axis entry). Motion and radius changes go into
  // `out`; the size resolver's answer, 0 for other reference kinds.
  int place_concentric_ellipse_by_distance(ZRV2_resolve_record& r, ZRV2_transform_2d& out);
  int place_rotated_concentric_ellipse_by_distance(ZRV2_resolve_record& r, ZRV2_resolve_record& g,
                                                   ZRV2_transform_2d& out);
  int place_concentric_ellipse_axis_by_distance(ZRV2_resolve_record& r, ZRV2_transform_2d& out);
  int place_rotated_concentric_ellipse_axis_by_distance(ZRV2_resolve_record& r, ZRV2_resolve_record& g,
                                                        ZRV2_transform_2d& out);
  // A made identical to the ellipse B: turned to B's direction (D's half space picks the sense), moved
  // onto B's centre and given B's radii, on A's current transform. 2; 0 unless A and B are ellipses.
  int make_ellipse_identical();
  // Stores the quadrant (1-4) of A's direction relative to B's as D's alignment; answers 0.
  int record_direction_quadrant();
  // ---- end ellipse sizes ----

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

  // Fields, in order. Every pointer is borrowed from the caller for the call. The dimension data, the
  // first-end flag and the alignment keep the short names (data, a_first, help_point_flags) that the
  // resolvers use throughout.
  double value = 0.0;                       // the value the placement must meet; 0 when none is given
  std::int32_t help_parameter_count_a = 0;  // of the constraint at A (paired form only)
  std::int32_t help_parameter_count_b = 0;  // of the constraint at B (paired form only)
  std::int32_t non_negative_distance = 1;   // 0 for a distance whose current value is negative
  ZRV2_geometry* geometry_a = nullptr;      // placed or measured (often a trial copy)
  ZRV2_geometry* geometry_b = nullptr;      // the reference that stays
  ZRV2_dimension_data* data = nullptr;      // may be null
  std::int32_t a_first = 1;                 // 1 when A stands at the dimension's first end
  std::uint32_t help_point_flags = 0;       // the pair's alignment flags as the resolvers decode them
  ZRV2_geometry* geometry_c = nullptr;      // third geometry (pattern, axis, partner); may be null
};
