#pragma once
// Owner queries: one dispatch routine per application callback that decides whether the question or
// report about a geometry, dimension, equation or variable goes to the application (through the
// journalled callback wrapper) or to the profile provider installed in the context record, and adapts
// arguments and answers so that callers see one convention. Callers never reach a wrapper or a
// provider operation directly for these questions.
//
// Routing rules (named on each routine):
//  1 caller's choice: a profile flag from the caller picks the provider (flag set) or the wrapper;
//  2 provider first: asked when every geometry has a profile handle; an undecided answer falls back
//    to the wrapper when every geometry has an application handle, else the default answer;
//  3 regenerated profile curves: provider when the curve is profile-owned and regenerated;
//  4 the dimension's owner: the dimension's profile bit (0x20) picks the provider;
//  5 offset pairs: provider when both are profile-owned and it has offset data for them;
//  6 end extensions: provider when the caller's flag is set and it has the extension;
//  7 application only.
//
// Bad input never crashes: a null context, a null geometry, a missing handle on the chosen side or a
// profile route without an installed provider asks nobody; outputs keep what the caller put in them,
// reports send nothing, and answers are the neutral value named on the routine.
// No state of their own; no allocation.

class ZRV2_manager_globals;
class ZRV2_geometry;
class ZRV2_geometry_freedom;
class ZRV2_dimension_data;
class ZRV2_equation;
class ZRV2_g_node;
class ZRV2_hxb_provider;
class ZRV2_task_list;
class ZRV2_transform_2d;

// ---- Status versions (option word 7) -------------------------------------------------------------

// Option value 12 or 13.
bool zrv2_is_status_400_or_410(int option);
// Option value 12.
bool zrv2_is_status_400(int option);
// In place: 1, 2 and 9 become 10. Returns the old value minus 1.
int zrv2_map_status_not_changed(int& status);
// In place: 6, 7 and 8 become 5. Return the old value minus 6.
int zrv2_map_status_not_consistent(int& status);
int zrv2_map_status_not_consistent_2(int& status);
// 12 -> 400, 13 -> 410, anything else -> 420.
int zrv2_status_version_number(int option);
// A G_* status as reported under the option: under 400, 6-8 become G_NOT_CONSISTENT (5).
int zrv2_map_g_status(int status, int option);
// A D_* status as reported under the option: under 400, 6-8 become D_NOT_CONSISTENT (5); then under
// 400 and 410, 1, 2 and 9 become D_NOT_CHANGED (10).
int zrv2_map_d_status(int status, int option);
// The context's status option word; ZRV_OP_STATUS_420 without a context or option table.
int zrv2_status_option(const ZRV2_manager_globals* context);

// The installed provider, or null (also for a null context).
ZRV2_hxb_provider* zrv2_provider(const ZRV2_manager_globals* context);

// ---- Rule 1: positions and values; the caller picks the handle and the flag ----------------------

void zrv2_dispatch_point_point(double* point, void* handle, int profile, ZRV2_manager_globals* context);
void zrv2_dispatch_line_point(double* point, void* handle, int profile, ZRV2_manager_globals* context);
void zrv2_dispatch_line_direction(double* direction, void* handle, int profile, ZRV2_manager_globals* context);
void zrv2_dispatch_circle_center(double* point, void* handle, int profile, ZRV2_manager_globals* context);
void zrv2_dispatch_scale_direction(double* direction, void* handle, int profile, ZRV2_manager_globals* context);
// 0.0 when nobody is asked.
double zrv2_dispatch_circle_radius(void* handle, int profile, ZRV2_manager_globals* context);
// -1 when nobody is asked.
int zrv2_dispatch_g_identify(void* handle, int profile, ZRV2_manager_globals* context);
int zrv2_dispatch_dimension_type(void* dimension, int profile, ZRV2_manager_globals* context);
// The value. Provider route: the provider's status is written to *success as (status == 0) when
// success is given. Callback route: *success is left untouched. 0.0 when nobody is asked.
double zrv2_dispatch_dimension_value(void* dimension, int profile, ZRV2_manager_globals* context,
                                     int* success = nullptr);
void zrv2_dispatch_circle_inverted(void* handle, int profile, ZRV2_manager_globals* context);

// ---- Rule 1: result reports of the output step; the value is read from the geometry -------------
// profile 0 sends to the application with the application handle, 1 to the provider with the
// profile handle. Context and solve state are the geometry's.

// The geometry's current transform.
void zrv2_dispatch_transform(ZRV2_geometry* geometry, int profile);
// A transform computed by the caller, sent with the geometry's handle and context (the output step
// reads the current transform once and reports it, or the current value of a relative transform).
void zrv2_dispatch_transform_value(ZRV2_geometry* geometry, int profile, const ZRV2_transform_2d& transform);
// zrv2_current_scale_factor of the geometry.
void zrv2_dispatch_scale_transform(ZRV2_geometry* geometry, int profile);
// The transformed circle radius, ellipse major radius, ellipse minor radius.
void zrv2_dispatch_set_radius(ZRV2_geometry* geometry, int profile);
void zrv2_dispatch_set_major_radius(ZRV2_geometry* geometry, int profile);
void zrv2_dispatch_set_minor_radius(ZRV2_geometry* geometry, int profile);
// G_* statuses mapped by the status option of the geometry's context.
void zrv2_dispatch_g_status(int old_status, int new_status, ZRV2_geometry* geometry, int profile);
void zrv2_dispatch_new_underdefined_status(int old_flags, int new_flags, ZRV2_geometry* geometry, int profile);
// G_* statuses of a variable, mapped by the status option of its context.
void zrv2_dispatch_v_status(int old_status, int new_status, ZRV2_geometry_freedom* variable, int profile);
// D_* statuses mapped by the given status option value.
void zrv2_dispatch_d_status(int old_status, int new_status, int status_option, void* dimension, int profile,
                            ZRV2_manager_globals* context);

// ---- Rule 2: tri-state questions ----------------------------------------------------------------

// Provider 0 / 1 are final; default ZRV_ALLOW_CIRCLE_INVERSION_DEFAULT (2).
int zrv2_dispatch_circle_allow_inversion(ZRV2_geometry* geometry);
// Provider 0 / 1 are final; default ZRV_ALLOW_ZERO_RADIUS_DEFAULT (2).
int zrv2_dispatch_circle_allow_zero_radius(ZRV2_geometry* geometry);
// Provider 1 / 2 are final (it gives no bias value; *bias is then left alone); default
// ZRV_TRANSFORM_BIAS_NONE (0).
int zrv2_dispatch_g_transform_bias(ZRV2_geometry* geometry, double* bias);
// Provider 0 answers ZRV_ZD_LINES (1), 1 answers ZRV_ZD_POINTS (2); default ZRV_ZD_DEFAULT (0). The
// provider is asked only when all four have profile handles, the callback only when all four have
// application handles. The context is the first geometry's.
int zrv2_dispatch_resolve_zero_diamond(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3, ZRV2_geometry* g4,
                                       int proposal);
// Whether the provider decides (used by the model dump).
bool zrv2_provider_decides_circle_inversion(ZRV2_geometry* geometry);
bool zrv2_provider_decides_zero_radius(ZRV2_geometry* geometry);
bool zrv2_provider_decides_transform_bias(ZRV2_geometry* geometry);

// ---- Rule 3: regenerated profile curves ---------------------------------------------------------

// True when bounded; false when nobody is asked.
bool zrv2_dispatch_parametric_limits(double* lower, double* upper, ZRV2_geometry* curve);
double zrv2_dispatch_parametric_period(ZRV2_geometry* curve);
int zrv2_dispatch_parametric_n_discons(ZRV2_geometry* curve);
void zrv2_dispatch_parametric_discon_data(double* u, double* point, double* first, double* second, ZRV2_geometry* curve,
                                          int index, int side);
void zrv2_dispatch_parametric_evaluator(double* point, double* first, double* second, ZRV2_geometry* curve, double u);
void zrv2_dispatch_parametric_direction(double* direction, ZRV2_geometry* curve);
// Provider: with true unless the context's dependant-update flag is set.
void zrv2_dispatch_parametric_regenerate(ZRV2_geometry* curve);
// Application only: 0 without asking when the provider would be chosen.
int zrv2_dispatch_parametric_undo_regenerate(ZRV2_geometry* curve);
// Provider only: false without asking when the callback would be chosen.
bool zrv2_dispatch_profile_curve_query(double first, double second, ZRV2_geometry* curve);

// ---- Rule 6: end extensions (profile flag from the caller) --------------------------------------

int zrv2_dispatch_parametric_extension_data(int* type, int* start_type, int* end_type, ZRV2_geometry* curve, int end,
                                            unsigned char profile);
void zrv2_dispatch_parametric_extension_parameters(double* first, double* second, ZRV2_geometry* curve, int end,
                                                   unsigned char profile);
void zrv2_dispatch_parametric_extension_evaluator(double* point, double* first, double* second, ZRV2_geometry* curve,
                                                  double u, int end, unsigned char profile);

// ---- Rule 5: offset pairs -----------------------------------------------------------------------

// Offset and base profile-owned (the base through its underlying geometry) and the provider has data.
bool zrv2_provider_has_offset_data(ZRV2_geometry* offset, ZRV2_geometry* base);
double zrv2_dispatch_offset_distance(ZRV2_geometry* offset, ZRV2_geometry* base);
// ZRV_OFFSET_* side; 0 when nobody is asked.
int zrv2_dispatch_offset_orientation(ZRV2_geometry* offset, ZRV2_geometry* base);
// profile clear: the callback; set: the provider when both are profile-owned, else nothing.
void zrv2_dispatch_update_offset_data(ZRV2_geometry* offset, ZRV2_geometry* base, int side, double distance, int flags,
                                      int profile);

// ---- Rule 4: dimension queries on the dimension's owner -----------------------------------------
// The owner is the dimension data's owner handle; `profile` is its bit 0x20. Geometry A is the
// geometry in question, B the second one; the context is A's unless one is passed. Curve parameters
// are mapped between the profile parameterisation of A and the solver's whichever side answered.

struct ZRV2_dimension_owner {
  void* handle = nullptr;  // application pointer, or the profile component's handle
  bool profile = false;    // the dimension belongs to the profile component
};
// The owner of a dimension data record; {null, false} for null.
ZRV2_dimension_owner zrv2_dimension_owner_of(const ZRV2_dimension_data* data);

// Mapping of a curve parameter to / from the profile parameterisation of the curve: only with a
// provider and a profile handle on the curve, else unchanged.
double zrv2_parameter_to_profile(ZRV2_geometry* curve, double parameter);
double zrv2_parameter_from_profile(ZRV2_geometry* curve, double parameter);

// True when a help point is given (false when nobody is asked).
bool zrv2_dispatch_dimension_point_2(double* point, ZRV2_dimension_owner owner, ZRV2_geometry* a);
void zrv2_dispatch_dimension_point_update(const double* point, ZRV2_dimension_owner owner, ZRV2_geometry* a);
bool zrv2_dispatch_equal_distance_dimension_point_2(double* point, ZRV2_dimension_owner owner, ZRV2_geometry* a,
                                                    ZRV2_geometry* b);
void zrv2_dispatch_equal_distance_dimension_point_update(const double* point, ZRV2_dimension_owner owner,
                                                         ZRV2_geometry* a, ZRV2_geometry* b);
// The parameter, mapped from the profile parameterisation of A (0.0 when nobody is asked).
double zrv2_dispatch_dimension_parameter(ZRV2_dimension_owner owner, ZRV2_geometry* a);
void zrv2_dispatch_dimension_parameter_update(double parameter, ZRV2_dimension_owner owner, ZRV2_geometry* a);
// The owner's answer; *parameter is then mapped from the profile parameterisation of A. 0 when
// nobody is asked.
int zrv2_dispatch_equal_distance_dimension_parameter_2(ZRV2_dimension_owner owner, ZRV2_geometry* a, ZRV2_geometry* b,
                                                       double* parameter);
void zrv2_dispatch_equal_distance_dimension_parameter_update(double parameter, ZRV2_dimension_owner owner,
                                                             ZRV2_geometry* a, ZRV2_geometry* b);
// ZRV_ELLIPSE_PARAMETER_* answer; ZRV_ELLIPSE_PARAMETER_VECTOR (1) when nobody is asked.
int zrv2_dispatch_ellipse_dimension_parameter(ZRV2_dimension_owner owner, ZRV2_geometry* a, double* value);
// Application only. Profile dimensions ask nobody; both values of the pair are then mapped from the
// profile parameterisation of `curve` (may be null: no mapping).
void zrv2_dispatch_dimension_parameters(ZRV2_dimension_owner owner, double* pair, ZRV2_geometry* curve,
                                        ZRV2_manager_globals* context);
// Both values are mapped to the profile parameterisation in place first; profile dimensions report
// nothing.
void zrv2_dispatch_dimension_parameters_update(ZRV2_dimension_owner owner, double* pair, ZRV2_geometry* curve,
                                               ZRV2_manager_globals* context);
// Mapped by the context's status option.
void zrv2_dispatch_d_status_2(int old_status, int new_status, ZRV2_dimension_owner owner,
                              ZRV2_manager_globals* context);
// Profile dimensions answer ZRV_DIMENSION_NON_RIGID (0).
int zrv2_dispatch_dimension_rigid(ZRV2_dimension_owner owner, ZRV2_manager_globals* context);
// Profile dimensions report nothing.
void zrv2_dispatch_d_satisfied_status(int status, ZRV2_dimension_owner owner, ZRV2_manager_globals* context);
void zrv2_dispatch_r_satisfied_status(int status, ZRV2_dimension_owner owner, ZRV2_manager_globals* context);
// ZRV_ALIGNMENT_* of a constraint of the given internal kind, filtered: PERPENDICULAR turns ALIGN (2)
// into NOT_SPECIFIED (0); every other kind turns CLOCKWISE (4) and ANTICLOCKWISE (5) into 0.
int zrv2_dispatch_dimension_alignment(ZRV2_dimension_owner owner, int kind, ZRV2_manager_globals* context);
// ZRV_TAN_ALIGNMENT_* unchanged; ZRV_TAN_ALIGNMENT_FREE (3) when nobody is asked.
int zrv2_dispatch_tangent_alignment(ZRV2_dimension_owner owner, ZRV2_manager_globals* context);
// Half spaces of the two ends (outputs may be null). Profile dimensions get both outputs set to
// ZRV_HALF_SPACE_NOT_SPECIFIED. Otherwise dimension_half_space (equal_distance_half_space for an
// EQUAL_DISTANCE kind) is asked with the application handles of the ends and the first end's
// context, only when the owner and both handles are present; else the outputs stay as they were.
void zrv2_dispatch_dimension_half_space(ZRV2_dimension_owner owner, int kind, ZRV2_geometry* end1, ZRV2_geometry* end2,
                                        int* side1, int* side2);

// Rule 1 variants: the caller gives the dimension handle, the geometry handle(s) and the flag; the
// position or value is thrown away.
bool zrv2_dispatch_dimension_point(void* dimension, void* geometry, int profile, ZRV2_manager_globals* context);
bool zrv2_dispatch_equal_distance_dimension_point(void* dimension, void* g1, void* g2, int profile,
                                                  ZRV2_manager_globals* context);
int zrv2_dispatch_equal_distance_dimension_parameter(void* dimension, void* g1, void* g2, int profile,
                                                     ZRV2_manager_globals* context);
// True when the answer is ZRV_ELLIPSE_PARAMETER_PARAMETER (0).
bool zrv2_dispatch_ellipse_dimension_parameter_2(void* dimension, void* geometry, int profile,
                                                 ZRV2_manager_globals* context);

// ---- Rule 7: application only -------------------------------------------------------------------

// An internal geometry answers ZRV_SCALING_CENTRE_ORIGIN (0) without asking.
int zrv2_dispatch_scaling_centre(ZRV2_geometry* geometry, ZRV2_g_node** centre);
// A variable without an application handle answers 0.
int zrv2_dispatch_v_transform_bias(ZRV2_geometry_freedom* variable, double* bias);
// profile set: ZRV_RELATIVE_TRANSFORM_IDENTITY (1) without asking.
int zrv2_dispatch_relative_transform_transform(ZRV2_transform_2d& transform, void* handle, int profile,
                                               ZRV2_manager_globals* context);
// profile set: nothing asked, the matrix keeps what the caller put there.
void zrv2_dispatch_copy_transform(void* copy, void* original, double* matrix, int profile,
                                  ZRV2_manager_globals* context);
void zrv2_dispatch_update_copy_transform(void* copy, void* copied, const ZRV2_transform_2d& transform,
                                         ZRV2_manager_globals* context);
// profile set: ZRV_LINEAR_EQUATION (0) without asking.
int zrv2_dispatch_equation_type(void* equation, int profile, ZRV2_manager_globals* context);

// An equation as the owner queries see it: its application handle and flag byte (value 4: not
// reported to the application).
struct ZRV2_equation_owner {
  void* handle = nullptr;
  unsigned char flags = 0;
};
ZRV2_equation_owner zrv2_equation_owner_of(const ZRV2_equation* equation);
bool zrv2_equation_not_reported(ZRV2_equation_owner equation);
bool zrv2_equation_not_reported(const ZRV2_equation* equation);
// Unreported equations (and equations without a handle) answer ZRV_EQUATION_FAIL (1) without asking.
int zrv2_dispatch_equation_residual(ZRV2_equation_owner equation, double* residual, ZRV2_manager_globals* context);
// D_* statuses mapped by the context's status option; unreported equations report nothing.
void zrv2_dispatch_e_status(int old_status, int new_status, ZRV2_equation_owner equation,
                            ZRV2_manager_globals* context);
void zrv2_dispatch_e_satisfied_status(int status, ZRV2_equation_owner equation, ZRV2_manager_globals* context);
// G_* statuses mapped by the given option value; always reported.
void zrv2_dispatch_p_status(int old_status, int new_status, int status_option, void* parameter,
                            ZRV2_manager_globals* context);
// Forwarded; ZRV_PN_DEFAULT (2) and ZRV_F_* 0 without a context.
int zrv2_dispatch_p_node_discon_side(void* parameter, ZRV2_manager_globals* context);
int zrv2_dispatch_run_multiple_tasks(ZRV2_manager_globals* context, int n, ZRV2_task_list* tasks);
