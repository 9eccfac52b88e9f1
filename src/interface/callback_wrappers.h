#pragma once
// One journalled wrapper per application callback. Each takes the callback's arguments followed by
// the context record, reads the slot from the context's current table at every call, reports an
// empty slot through ZRV_integration_debug_message ("unregistered frustum function", journal name),
// journals the call on the callback journal and returns the function's answer. A slot that is still
// empty after the report is not called: the wrapper answers 0 (or 0.0, or null) and leaves outputs
// untouched. Exceptions of application functions pass through after the journal depth is restored.

#include "zrv/zrv_callbacks.h"

class ZRV2_manager_globals;
class ZRV2_transform_2d;
using ZRV2_ctx = ZRV2_manager_globals;

// Reports a missing callback: kind ZRV_DEBUG_MESSAGE_UNREGISTERED_FRUSTUM_FUNCTION, texts
// "unregistered frustum function" and the callback's journal name.
void zrv2_report_unregistered_frustum(ZRV2_ctx* context, const char* journal_name);

// Geometry data (slots 0-17).
int ZRV_g_identify(void* g, ZRV2_ctx* c);
void ZRV_point_point(double* point, void* g, ZRV2_ctx* c);
void ZRV_line_point(double* point, void* g, ZRV2_ctx* c);
void ZRV_line_direction(double* direction, void* g, ZRV2_ctx* c);
void ZRV_circle_center(double* point, void* g, ZRV2_ctx* c);
double ZRV_circle_radius(void* g, ZRV2_ctx* c);
void ZRV_ellipse_center(double* point, void* g, ZRV2_ctx* c);
void ZRV_ellipse_direction(double* direction, void* g, ZRV2_ctx* c);
double ZRV_ellipse_major_radius(void* g, ZRV2_ctx* c);
double ZRV_ellipse_minor_radius(void* g, ZRV2_ctx* c);
int ZRV_circle_allow_zero_radius(void* g, ZRV2_ctx* c);
int ZRV_circle_allow_inversion(void* g, ZRV2_ctx* c);
int ZRV_g_transform_bias(void* g, double* weight, ZRV2_ctx* c);
int ZRV_v_transform_bias(void* v, double* weight, ZRV2_ctx* c);
// With the default in the slot the answer comes from the SCALING_CENTRE option word.
int ZRV_scaling_centre(void* g, ZRV2_g_node** centre, ZRV2_ctx* c);
// The application function receives (g, direction).
int ZRV_scale_direction(double* direction, void* g, ZRV2_ctx* c);
// Sets `transform` from the application's matrix for ZRV_RELATIVE_TRANSFORM_SPECIFIED only.
int ZRV_relative_transform_transform(ZRV2_transform_2d& transform, void* g, ZRV2_ctx* c);
void ZRV_copy_transform(void* copy, void* original, double* matrix, ZRV2_ctx* c);

// Dimension data (slots 18-36).
int ZRV_dimension_type(void* d, ZRV2_ctx* c);
double ZRV_dimension_value(void* d, ZRV2_ctx* c);
int ZRV_dimension_point(double* point, void* d, void* g, ZRV2_ctx* c);
void ZRV_dimension_point_update(const double* point, void* d, void* g, ZRV2_ctx* c);
int ZRV_equal_distance_dimension_point(double* point, void* d, void* g, void* g2, ZRV2_ctx* c);
void ZRV_equal_distance_dimension_point_update(const double* point, void* d, void* g, void* g2, ZRV2_ctx* c);
int ZRV_directed_distance(void* d, double* direction, ZRV2_g_node** line, ZRV2_ctx* c);
int ZRV_dd_alignment(void* d, ZRV2_ctx* c);
int ZRV_pattern_multiplier(void* d, void* g1, void* g2, ZRV2_ctx* c);
void ZRV_pattern_2d_multipliers(void* d, void* g1, void* g2, int* first, int* second, ZRV2_ctx* c);
int ZRV_resolve_zero_diamond(void* g1, void* g2, void* g3, void* g4, int proposal, ZRV2_ctx* c);
int ZRV_equal_derivative_alignment(void* d, ZRV2_ctx* c);
int ZRV_tangent_alignment(void* d, ZRV2_ctx* c);
int ZRV_dimension_alignment(void* d, ZRV2_ctx* c);
int ZRV_dimension_rigid(void* d, ZRV2_ctx* c);
void ZRV_dimension_half_space(void* d, void* g1, void* g2, int* side1, int* side2, ZRV2_ctx* c);
void ZRV_equal_distance_half_space(void* d, void* g1, void* g2, int* side1, int* side2, ZRV2_ctx* c);
int ZRV_winding_angle_start_value(double* angle, void* d, ZRV2_ctx* c);
void ZRV_winding_angle_new_value(double angle, void* d, ZRV2_ctx* c);

// Output (slots 37-51). ZRV_transform and ZRV_update_copy_transform build the matrix of the solved
// transform (rows (c, s, tx), (-s, c, ty), (0, 0, 1)).
void ZRV_transform(const ZRV2_transform_2d& transform, void* g, ZRV2_ctx* c);
void ZRV_scale_transform(double scale, void* g, ZRV2_ctx* c);
void ZRV_set_radius(double radius, void* g, ZRV2_ctx* c);
void ZRV_set_major_radius(double radius, void* g, ZRV2_ctx* c);
void ZRV_set_minor_radius(double radius, void* g, ZRV2_ctx* c);
void ZRV_g_status(int old_status, int new_status, void* g, ZRV2_ctx* c);
void ZRV_new_underdefined_status(int old_flags, int new_flags, void* g, ZRV2_ctx* c);
void ZRV_d_status(int old_status, int new_status, void* d, ZRV2_ctx* c);
void ZRV_circle_inverted(void* g, ZRV2_ctx* c);
void ZRV_pattern_value_update(void* g, double value, ZRV2_ctx* c);
void ZRV_pattern_2d_value_update(void* g, double first, double second, ZRV2_ctx* c);
void ZRV_update_copy_transform(void* copy, void* original, const ZRV2_transform_2d& transform, ZRV2_ctx* c);
void ZRV_d_satisfied_status(int status, void* d, ZRV2_ctx* c);
void ZRV_r_satisfied_status(int status, void* d, ZRV2_ctx* c);
void ZRV_e_satisfied_status(int status, void* e, ZRV2_ctx* c);

// Curves, help parameters, splines, conics, offsets (slots 52-79).
int ZRV_parametric_limits(double* maximum, double* minimum, void* g, ZRV2_ctx* c);
double ZRV_parametric_period(void* g, ZRV2_ctx* c);
void ZRV_parametric_direction(double* direction, void* g, ZRV2_ctx* c);
void ZRV_parametric_evaluator(double* point, double* first, double* second, void* g, double u, ZRV2_ctx* c);
int ZRV_parametric_n_discons(void* g, ZRV2_ctx* c);
void ZRV_parametric_discon_data(double* u, double* point, double* first, double* second, void* g, int index, int side,
                                ZRV2_ctx* c);
int ZRV_p_node_discon_side(void* p, ZRV2_ctx* c);
int ZRV_parametric_extension_data(int* type, int* start_type, int* end_type, void* g, int end, ZRV2_ctx* c);
void ZRV_parametric_extension_parameters(double* first, double* second, void* g, int end, ZRV2_ctx* c);
void ZRV_parametric_extension_evaluator(double* point, double* first, double* second, void* g, double u, int end,
                                        ZRV2_ctx* c);
void ZRV_parametric_regenerate(void* g, ZRV2_ctx* c);
// With the default in the slot each call also reports a warning through the debug message.
int ZRV_parametric_undo_regenerate(void* g, ZRV2_ctx* c);
double ZRV_dimension_parameter(void* d, void* g, ZRV2_ctx* c);
void ZRV_dimension_parameters(void* d, double* two, ZRV2_ctx* c);
int ZRV_equal_distance_dimension_parameter(void* d, void* g, void* g2, double* parameter, ZRV2_ctx* c);
void ZRV_dimension_parameter_update(double parameter, void* d, void* g, ZRV2_ctx* c);
void ZRV_dimension_parameters_update(void* d, const double* two, ZRV2_ctx* c);
void ZRV_equal_distance_dimension_parameter_update(double parameter, void* d, void* g, void* g2, ZRV2_ctx* c);
int ZRV_ellipse_dimension_parameter(void* d, void* g, double* parameter, ZRV2_ctx* c);
void ZRV_p_status(int old_status, int new_status, void* p, ZRV2_ctx* c);
void ZRV_spline_update(void* g, int mask, ZRV2_ctx* c);
void ZRV_spline_changed(void* g, ZRV2_ctx* c);
void ZRV_spline_status(void* g, ZRV2_ctx* c);
void ZRV_conic_update(void* g, int mask, ZRV2_ctx* c);
void ZRV_conic_changed(void* g, ZRV2_ctx* c);
int ZRV_offset_orientation(void* offset, void* base, ZRV2_ctx* c);
double ZRV_offset_distance(void* offset, void* base, ZRV2_ctx* c);
void ZRV_update_offset_data(void* offset, void* base, int side, double distance, int flags, ZRV2_ctx* c);

// Variables and equations (slots 80-93).
double ZRV_variable_start_value(void* v, ZRV2_ctx* c);
int ZRV_variable_dist_start_sign(void* v, ZRV2_ctx* c);
int ZRV_variable_angle_value(void* v, double* angle, ZRV2_ctx* c);
void ZRV_variable_new_value(double value, void* v, ZRV2_ctx* c);
int ZRV_equation_type(void* e, ZRV2_ctx* c);
double ZRV_equation_constant_value(void* e, ZRV2_ctx* c);
double ZRV_equation_coefficient_value(void* e, void* v, void* t, ZRV2_ctx* c);
int ZRV_equation_residual(void* e, double* residual, ZRV2_ctx* c);
int ZRV_equation_derivative_value(void* e, void* v, void* t, double* derivative, ZRV2_ctx* c);
int ZRV_equation_p_node_derivative_value(void* e, void* p, void* t, double* derivative, ZRV2_ctx* c);
int ZRV_inequality_minimum(double* minimum, void* e, ZRV2_ctx* c);
int ZRV_inequality_maximum(double* maximum, void* e, ZRV2_ctx* c);
void ZRV_v_status(int old_status, int new_status, void* v, ZRV2_ctx* c);
void ZRV_e_status(int old_status, int new_status, void* e, ZRV2_ctx* c);

// Automatic dimensioning, constraining and deduction (slots 94-105). The application receives copies
// of the help points (and of the direction) where noted.
double ZRV_autodim_weight(int type, double value, void* g1, void* g2, const double* hp1, const double* hp2,
                          double hpar1, double hpar2, ZRV2_ctx* c);
double ZRV_autodim_dir_weight(int kind, double value, void* g1, void* g2, const double* direction, void* line,
                              const double* hp1, const double* hp2, double hpar1, double hpar2, ZRV2_ctx* c);
void ZRV_automatic_dimension(int type, double value, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2,
                             const double* hp1, const double* hp2, double hpar1, double hpar2, ZRV2_ctx* c);
void ZRV_automatic_dir_dimension(int kind, double value, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2,
                                 const double* direction, ZRV2_g_node* G_line, void* g_line, const double* hp1,
                                 const double* hp2, double hpar1, double hpar2, ZRV2_ctx* c);
double ZRV_autocon_weight(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2, const double* hp1,
                          const double* hp2, double hpar1, double hpar2, ZRV2_ctx* c);
double ZRV_autocon_weight3(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1, void* g2, void* g3,
                           ZRV2_ctx* c);
void ZRV_automatic_class(int type, int n, ZRV2_g_node** nodes, void** geometries, ZRV2_ctx* c);
void ZRV_automatic_constraint(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, void* g1, void* g2, const double* hp1,
                              const double* hp2, double hpar1, double hpar2, ZRV2_ctx* c);
void ZRV_automatic_constraint3(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1, void* g2,
                               void* g3, ZRV2_ctx* c);
void ZRV_deduced_class(int type, int n, ZRV2_g_node** nodes, void** geometries, ZRV2_ctx* c);
void ZRV_deduced_constraint(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, void* g1, void* g2, void* g3,
                            const double* hp1, const double* hp2, double hpar1, double hpar2, ZRV2_ctx* c);
void ZRV_deduced_constraint4(int type, ZRV2_g_node* G1, ZRV2_g_node* G2, ZRV2_g_node* G3, ZRV2_g_node* G4, void* g1,
                             void* g2, void* g3, void* g4, ZRV2_ctx* c);

// System level (slots 106-111).
// Hands the call to ZRV_abort while slot 106 holds its default and slot 107 an application function.
int ZRV_abort_zrv(ZRV2_ctx* c);
int ZRV_abort(ZRV2_ctx* c);
void ZRV_erased_node(int kind, void* node, void* application_pointer, ZRV2_ctx* c);
int ZRV_run_multiple_tasks(ZRV2_ctx* c, int n, ZRV2_task_list* tasks);
// Supplies the handle itself; hands the call to ZRV_debug_message while slot 110 holds its default
// and slot 111 an application function.
void ZRV_integration_debug_message(int kind, const char* text1, const char* text2, ZRV2_ctx* c);
void ZRV_debug_message(int kind, const char* text1, const char* text2, ZRV2_ctx* c);
