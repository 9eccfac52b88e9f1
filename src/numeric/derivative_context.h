#pragma once
// The numerical solver's per-geometry record: the freedoms of one geometry with their units, the
// partial derivatives of the current equation by freedom index and a step limit per freedom. The
// geometry moves read it too: the increments a step carries are applied about the reference point
// (`centre`) with rotations counted in units of the rotation scale (`length_scale`). One owner (the
// subdiagram's geometry record); the geometry is not owned.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_dimension_data;
class ZRV2_geometry_scalability;
class ZRV2_row_help_parameter;
struct ZRV2_curve_point;

// Number of freedom entries of a context (the largest freedom count of a geometry kind).
inline constexpr int kDerivativeContextFreedoms = 6;

struct ZRV2_derivative_context {
  ZRV2_derivative_context() = default;
  // The geometry-move form: geometry, reference point and rotation scale; every other field at rest.
  ZRV2_derivative_context(ZRV2_geometry* geometry_, ZRV2_vector_2d centre_, double length_scale_)
      : geometry(geometry_), centre(centre_), length_scale(length_scale_) {}
  // The solver form: every scale 1.0, both flags clear; a SCALABLE_SET reads its scale factor in
  // phase 1; then reset with the two resolutions.
  ZRV2_derivative_context(ZRV2_geometry* geometry_, double linear_resolution, double angular_resolution);

  // Derivatives 0, step limits the resolution ratio (the rotational freedom and a scalable set's
  // scale pi/8 x rotation scale; a shrunken uni-scalable set's scale ratio / its factor), parameter
  // derivative 0, parameter step limit the ratio, centre_only clear.
  void reset(double linear_resolution, double angular_resolution);
  // Turn this member context's derivatives into derivatives by the freedoms of the set that
  // carries the member, written into the set's context (reset first). Nothing for a context without
  // a geometry or a member kind the rule does not cover.
  void chain_to_rigid_set(ZRV2_derivative_context& set) const;
  void chain_to_scalable_set(ZRV2_derivative_context& set) const;
  // The set stretches along its unit reference direction; the scale entry is in stretch-scale units.
  void chain_to_uni_scalable_set(ZRV2_derivative_context& set) const;
  // Derivatives of the squared distance between the two geometries' reference points: both
  // contexts are reset, this one's entries 0 and 1 become 2 (P - Q), the other's -2 (P - Q).
  void objective_derivatives(ZRV2_derivative_context& other);
  // Freedom analysis only: reference point from the geometry (not for SCALABLE_SET and SET), rotation
  // scale the solve state's angle scale, size scale the solve's size, parameter scale 1 / (2 pi) for
  // CIRCLE and ELLIPSE.
  void prepare_for_analysis();
  // For an offset curve (followed back through copies): the unit normal perp(t / |t|) of the base
  // curve's tangent t at the parameter (turned by a copy's rotation) in `out`, and the offset
  // freedom's entry in `index` (5 on an ellipse, line or circle base, after their frame entries;
  // else 3). 0 for other geometries or a tangent shorter than the relative tolerance.
  int offset_parameter_derivative(double parameter, int& index, ZRV2_vector_2d& out) const;
  // The derivatives of the curve point and of its unit tangent with respect to the major and minor
  // radius at the parameter; 0 for geometries without radii.
  int ellipse_radius_derivatives(double parameter, ZRV2_vector_2d& point_major, ZRV2_vector_2d& point_minor,
                                 ZRV2_vector_2d& tangent_major, ZRV2_vector_2d& tangent_minor) const;
  // Derivatives of equation `equation` of a dimension from this context's geometry (end A) to the
  // other's (end B), written into both contexts (reset first with A's resolutions); may set the
  // rotational step limits to a full turn and the centre_only flags. `sense` is the constraint's
  // effective alignment code; `lines_share_rotation` is 1 unless two lines share one rotation column.
  void dimension_derivatives(ZRV2_derivative_context& other, ZRV2_dimension_data* data, int sense, int equation,
                             int lines_share_rotation);
  // Equation `equation` of an equal-relative-transform star row in state `star_state`: this is A's
  // context, `b` B's and `x` the RELATIVE_TRANSFORM geometry's; all three reset with A's
  // resolutions. Angular codes are multiplied by the angle scale of A's solve state.
  void relative_transform_derivatives(ZRV2_derivative_context& b, ZRV2_derivative_context& x, int star_state,
                                      int equation);
  // A TANGENT carrying flag 0x40 between two circles or a line and a circle (this = the first
  // geometry's context); writes only the entries of the geometries' freedoms, without a reset.
  void side_free_tangency_derivatives(ZRV2_derivative_context& other, ZRV2_dimension_data* data);
  // The end-tangency angle of this (end) curve against the other geometry, with the end curve's
  // point `end` and, for a curve, the other curve's point `other_point`. Both contexts are reset;
  // the parameter derivatives go to parameter_derivative. Scalabilities may be null (mode 0).
  void end_tangent_angle_derivatives(ZRV2_derivative_context& other, const ZRV2_curve_point& end,
                                     const ZRV2_curve_point& other_point, const ZRV2_geometry_scalability* end_scaling,
                                     const ZRV2_geometry_scalability* other_scaling);
  // The same with the selectors of the curve rows: against a curve, v != 0 writes nothing, v == 0 with
  // u == 0 or w != 0 writes the foot form (q - p) . T unscaled.
  void end_tangent_angle_derivatives_selected(ZRV2_derivative_context& other, const ZRV2_curve_point& end,
                                              const ZRV2_curve_point& other_point,
                                              const ZRV2_geometry_scalability* end_scaling,
                                              const ZRV2_geometry_scalability* other_scaling, int u, int v, int w);
  // Freedom analysis: equation `equation` of a two-dimensional pattern instance; this is the base
  // geometry's context, `pattern` the pattern geometry's (freedoms: 0, 1 rotations of the two step
  // directions, 2, 3 the two step values).
  void patt2d_derivatives(ZRV2_derivative_context& instance, ZRV2_derivative_context& pattern,
                          ZRV2_dimension_data* data, int equation);

  // ---- parametric kernels (numeric/parametric_kernels.cpp) ----
  // Both contexts reset, then the first derivatives of zrv2_parametric_measure by the freedoms of
  // both geometries and by both help parameters (with their step limits); this is geometry 0's
  // context. `alignment` is the constraint's alignment code (explicit with bit 0x40); scalabilities
  // may be null (mode 0). Returns the measured value.
  double parametric_derivatives(ZRV2_derivative_context& other, const ZRV2_curve_point& e0, const ZRV2_curve_point& e1,
                                const ZRV2_row_help_parameter* r0, const ZRV2_row_help_parameter* r1, int alignment,
                                ZRV2_dimension_data* data, const ZRV2_geometry_scalability* s0,
                                const ZRV2_geometry_scalability* s1);
  // A LINE and a curve (either order): only the two rotational entries, -(d . T) x angle scale /
  // each context's rotation scale; no help-parameter entry.
  void straight_tangency_derivatives(ZRV2_derivative_context& other, const ZRV2_curve_point& e0,
                                     const ZRV2_curve_point& e1);
  // Derivatives of zrv2_end_tangency_measure with the curve's context first (the sides are swapped
  // when geometry 0 is not a curve); data with flag 0x40 go to the end-tangent angle kernel.
  void end_tangent_derivatives(ZRV2_derivative_context& other, const ZRV2_curve_point& e0, const ZRV2_curve_point& e1,
                               const ZRV2_row_help_parameter* r0, const ZRV2_row_help_parameter* r1,
                               const ZRV2_geometry_scalability* s0, const ZRV2_geometry_scalability* s1,
                               ZRV2_dimension_data* data);
  // Help-parameter derivative of zrv2_touch_residual: (Q - p) . dT - p' . T, Q the point context's
  // reference point; nothing else is written.
  void touch_derivative(const ZRV2_derivative_context& point, const ZRV2_curve_point& e);
  // Initial help parameters of a parametric row: per end of reference kind 3 the dimension's help
  // parameter against the other geometry (turned by pi against a LINE when that lies nearer and the
  // dimension has no help point there); other ends 0. t1 only when `t1` is given.
  void initial_help_parameters(ZRV2_derivative_context& other, ZRV2_dimension_data* data, double& t0, double* t1) const;
  // Entries 0 and 1 of this context, entries 0-5 and the help-parameter derivative of `other`, times k.
  void apply_sign(ZRV2_derivative_context& other, int k);
  // The reference kind of the geometry; 19 without one.
  int reference_kind() const;

  // ---- second derivatives of parametric rows (numeric/parametric_row_hessians.cpp) ----
  // Unweighted 7 x 7 blocks (zero on entry) of the parametric measure between this context's geometry
  // (end 0) and the other's (end 1): freedoms by index, a help parameter that is not held after its
  // curve's freedoms (zrv2_help_parameter_index).
  void parametric_second_derivatives(ZRV2_derivative_context& other, const ZRV2_curve_point& e0,
                                     const ZRV2_curve_point& e1, const ZRV2_row_help_parameter* r0,
                                     const ZRV2_row_help_parameter* r1, ZRV2_dimension_data* data, double (*h00)[7],
                                     double (*h11)[7], double (*h01)[7]) const;
  // The same for the normal condition of this context's curve X against the other geometry Y;
  // `parallel` selects the tangent-parallel form against a curve whose parameter is not held.
  void normal_condition_second_derivatives(ZRV2_derivative_context& other, const ZRV2_curve_point& ex,
                                           const ZRV2_curve_point& ey, const ZRV2_row_help_parameter* rx,
                                           const ZRV2_row_help_parameter* ry, double (*hxx)[7], double (*hyy)[7],
                                           double (*hxy)[7], int parallel) const;
  // ---- point-pair and set-tangent kernels (numeric/point_pair_rows.cpp, numeric/set_tangent_rows.cpp) ----
  // This is the first point's context: the three contexts are reset, then the first derivatives of
  // the signed along-line distance of the two points (zrv2_pp_on_l_measure with the dimension's half
  // space) by both points' positions and the line's rotation.
  void pp_on_l_derivatives(ZRV2_derivative_context& second, ZRV2_derivative_context& line, ZRV2_dimension_data* data);
  // Unweighted blocks of the same measure (zero on entry): first point-line, second point-line and
  // line-line; the point-point blocks vanish identically.
  void pp_on_l_second_derivatives(ZRV2_derivative_context& second, ZRV2_derivative_context& line,
                                  ZRV2_dimension_data* data, double (*al)[7], double (*bl)[7], double (*ll)[7]);
  // This is the circle's context (reset first): the centre derivatives of
  // zrv2_scalable_set_tangent_residual; the line and the touch point are not varied.
  void scalable_set_tangent_derivatives(ZRV2_geometry* line, ZRV2_geometry* touch_point, ZRV2_dimension_data* data);
  // This is the first end curve's context: both contexts are reset, then the rotational entries of
  // the tangent's angle residual at the tangent's help parameters on the two curves.
  void diag_set_tangent_derivatives(ZRV2_derivative_context& second, ZRV2_dimension_data* data);

  // ---- singular tangent kernels (numeric/singular_tangent_rows.cpp) ----
  // This is the point's context: the three contexts are reset, then the derivatives of
  // zrv2_sing_tang_para_residual by the point, the first geometry (a curve evaluated at `e`, whose
  // parameter derivative goes to the first context's parameter_derivative) and the second geometry.
  void sing_tang_para_derivatives(ZRV2_derivative_context& first, ZRV2_derivative_context& second,
                                  const ZRV2_curve_point& e);
  // This is the point's context: component `component` (0 x, 1 y) of zrv2_singular_parametric_residual
  // by the point and by both curves' freedoms and parameters; the three contexts are reset.
  void singular_parametric_derivatives(ZRV2_derivative_context& first, ZRV2_derivative_context& second,
                                       const ZRV2_curve_point& e1, const ZRV2_curve_point& e2,
                                       ZRV2_dimension_data* tangent_data, int component);

  // ---- second derivatives (numeric/dimension_row_hessians.cpp) ----
  // Unweighted 7 x 7 blocks of a dimension equation between this context's geometry (a) and the
  // other's (b); the blocks must be zero on entry. Both contexts are reset except their cached first
  // derivatives. Only distances and tangencies between point-like geometries and lines have any.
  void dimension_second_derivatives(ZRV2_derivative_context& other, ZRV2_dimension_data* data, int sense, int equation,
                                    double (*haa)[7], double (*hbb)[7], double (*hab)[7]);
  // A set member's diagonal block (this = the member's context) turned into its set's block (`out`
  // zero on entry), by the set's kind; the member's cached first derivatives enter the rotation terms.
  void hessian_to_set(const ZRV2_derivative_context& set, const double (*member)[7], double (*out)[7]) const;
  void hessian_to_scalable_set(const ZRV2_derivative_context& set, const double (*member)[7], double (*out)[7]) const;
  void hessian_to_uni_scalable_set(const ZRV2_derivative_context& set, const double (*member)[7],
                                   double (*out)[7]) const;
  // Derivatives of this member's freedoms (rows) by its set's freedoms (columns) into `j` (zero on
  // entry; `columns` of them in use).
  void set_member_jacobian(const ZRV2_derivative_context& set, double (*j)[7]) const;
  void scalable_set_member_jacobian(const ZRV2_derivative_context& set, double (*j)[7]) const;
  void uni_scalable_set_member_jacobian(const ZRV2_derivative_context& set, double (*j)[7], int columns) const;

  ZRV2_geometry* geometry = nullptr;
  ZRV2_vector_2d centre;         // reference point: the point the rotational freedom turns about
  double length_scale = 1.0;     // rotation scale: the length that one radian of rotation counts as
  double second_scale = 1.0;     // stretch scale: the scale of a uni-scalable set's stretch freedom
  double scale_factor = 1.0;     // accumulated scale factor of a scalable set during the solve
  double parameter_scale = 1.0;  // length scale of a help-parameter step
  double value_scale = 1.0;      // scale of a variable's value step
  double size_scale = 1.0;       // the solve's size
  int line_sense_reversed = 0;   // the offset entry of a line is negated by the kernels
  int centre_only = 0;           // the current equation uses only the centre of an ellipse or curve
  double derivatives[kDerivativeContextFreedoms] = {0, 0, 0, 0, 0, 0};
  double step_limits[kDerivativeContextFreedoms] = {0, 0, 0, 0, 0, 0};
  double parameter_derivative = 0.0;
  double parameter_step_limit = 0.0;
  double set_scale_factor = 1.0;  // a scalable set's scale factor when the context was built
  double curvature_scale = 0.0;   // equal-curvature groups: divides their value step (0 elsewhere)
};

// The rotation and help-parameter scales of a record's context: 1 (a fresh context's) without one.
inline double zrv2_rotation_scale(const ZRV2_derivative_context* context) {
  return context != nullptr ? context->length_scale : 1.0;
}
inline double zrv2_parameter_scale(const ZRV2_derivative_context* context) {
  return context != nullptr ? context->parameter_scale : 1.0;
}

// The kind of the context's geometry; NOT_GEOMETRY (19) without one (or without a context).
int zrv2_context_geometry_kind(const ZRV2_derivative_context* context);
// The rotational freedom of a geometry kind: 1 for LINE and LINEAR_PATTERN; 2 for ELLIPSE, curves,
// sets, OFFSET_PARAMETRIC and OFFSET_ELLIPSE; -1 otherwise.
int zrv2_rotation_freedom_index(int kind);
// atan2(y, x) in [0, 2 pi); 0 when both |y| and |x| are below the tolerance.
double zrv2_angle_of(double y, double x, double tolerance);

// FIXED_RADIUS_CIRCLE counts as CIRCLE; every other kind is kept.
int zrv2_circle_kind(int kind);
// PARAMETRIC, SPLINE, CONIC and OFFSET_PARAMETRIC.
bool zrv2_is_parametric_kind(int kind);
// Place of a freedom in the eight-entry vector of two geometries: point-like kinds keep indices 0-2,
// line-like ones take 3 and 4, ellipses and curves keep x and y and put rotation, major and minor
// radius at 5, 6 and 7; -1 for other reference kinds or indices.
int zrv2_combined_freedom_index(int freedom, const ZRV2_geometry* geometry);
// 2 pi for ELLIPSE and OFFSET_ELLIPSE; for PARAMETRIC, SPLINE, CONIC and OFFSET_PARAMETRIC the length of
// the limits of a bounded curve, else its period; 1 otherwise (and without a geometry).
double zrv2_parameter_span(const ZRV2_derivative_context* context);
// |P - Q|^2 of the two geometries' reference points; 0 when one is missing.
double zrv2_reference_distance_squared(ZRV2_geometry* geometry, ZRV2_geometry* other);

// ---- geometry motion between solve phases ----
// The reference point of a POINT, LINE, CIRCLE, ELLIPSE or FIXED_RADIUS_CIRCLE read in phase 6 (the
// phase is restored); (0, 0) for other kinds.
ZRV2_vector_2d zrv2_reference_point_in_phase_6(ZRV2_geometry* geometry);
// The transform that carries a point from where phase 1 put the geometry to where phase 2 put it.
class ZRV2_transform_2d;
ZRV2_transform_2d& zrv2_geometry_motion(ZRV2_geometry* geometry, ZRV2_transform_2d& out);
// The displacement that motion gives the point; for a LINE only its component along the line's unit
// normal (read in phase 6).
ZRV2_vector_2d zrv2_moved_point(ZRV2_geometry* geometry, const ZRV2_vector_2d& point);
