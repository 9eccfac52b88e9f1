// Rule bodies of the over-definition rule library.
//
// Rules whose configuration tests are not built yet answer 0, which the pass driver reads as
// "no change": the solve then runs with every constraint, which is sound but leaves an
// over-defined model over-defined.

#include "prune/over_definition_rules.h"

// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_zero_distances(ZRV2_d_node_list* /*list*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_implied_axis_symmetry(ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* /*internal*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_constraints(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* /*internal*/, int /*patterned*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_symmetric_geometry(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, ZRV2_manager_globals* /*context*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_circular_pattern_values(ZRV2_g_node_list* /*unknown*/, int /*patterned*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_directions(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, int /*patterned*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_parametric_dependences(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_ellipse_configurations(ZRV2_manager_globals* /*context*/, ZRV2_model_statistics* /*counts*/, ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_symmetry(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* /*internal*/, ZRV2_manager_globals* /*context*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_circular_pattern_members(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_curve_tangents(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_axis_symmetric_curves(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* /*internal*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_lines(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* /*internal*/, int /*patterned*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_pairs(ZRV2_g_node_list* /*unknown*/, int /*patterned*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_circular_pattern_geometry(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_linear_pattern_circles(ZRV2_g_node_list* /*unknown*/, int /*patterned*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_closed_2d_patterns(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, int /*patterned*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_symmetry(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, int /*patterned*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_spline_control_points(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, int /*tail*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_coincident_splines(ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_coincident_curves(ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_tangent_lines_circles(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_offset_curves(ZRV2_model_statistics* /*counts*/, ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, ZRV2_d_node_list* /*added*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_equal_directions(ZRV2_d_node_list* /*internal*/, int /*tail*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_spline_tangents(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_circle_centre_points(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_equal_rigid_distances(ZRV2_manager_globals* /*context*/, ZRV2_model_statistics* /*counts*/, ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* /*internal*/, ZRV2_stack<ZRV2_d_node>* /*first*/, ZRV2_stack<ZRV2_d_node>* /*second*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_point_circle_coincidences(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_circle_rule(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_offsets(ZRV2_g_node_list* /*unknown*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_symmetric_points(ZRV2_g_node_list* /*unknown*/, ZRV2_manager_globals* /*context*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_linear_pattern_members(ZRV2_g_node_list* /*unknown*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_linear_pattern_pairs(ZRV2_g_node_list* /*unknown*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_offset_tangents(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* /*internal*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_symmetric_circles(ZRV2_g_node_list* /*unknown*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_parameter_constraints(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_axis_symmetry_points(ZRV2_g_node_list* /*unknown*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_circular_pattern_symmetry(ZRV2_g_node_list* /*unknown*/, int /*patterned*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_symmetry_points(ZRV2_g_node_list* /*unknown*/, ZRV2_manager_globals* /*context*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_symmetry_tail(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* /*internal*/, ZRV2_manager_globals* /*context*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_axis_symmetric_sets(ZRV2_d_node_list* /*internal*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_class_offsets(ZRV2_g_node_list* /*unknown*/, int /*patterned*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_axis_symmetry_circles(ZRV2_g_node_list* /*unknown*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_axis_symmetry_lines(ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_axis_symmetry_chains(ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* /*internal*/, ZRV2_g_node_list* /*unknown*/, ZRV2_manager_globals* /*context*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_axis_symmetry_orientation(ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_linear_pattern_rows(ZRV2_g_node_list* /*unknown*/, int /*patterned*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_set_midpoints(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_set_splines(ZRV2_g_node_list* /*unknown*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_coincidence_lists(ZRV2_d_node_list* /*constraints*/, ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_set_spline_coincidences(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_by_positions(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_rigid_set_members(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, int* /*out*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_set_connectivity(ZRV2_g_node_list* /*unknown*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_axis_symmetric_points(ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_move_onto_lines(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*constraints*/, int /*rigid_dimensions*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_set_coincidences(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_curve_help_parameters(ZRV2_idimension_system* /*system*/, ZRV2_g_node_list* /*unknown*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_spline_parameters(ZRV2_g_node_list* /*unknown*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_circles(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* /*internal*/, int /*patterned*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_values(ZRV2_g_node_list* /*unknown*/, ZRV2_r_node_list* /*internal_r*/, int /*patterned*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_lines_tail(ZRV2_g_node_list* /*unknown*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_points(ZRV2_g_node_list* /*unknown*/, int /*equal_distances*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_spline_interp_conditions(ZRV2_g_node_list* /*unknown*/, ZRV2_manager_globals* /*context*/, ZRV2_model_statistics* /*counts*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_equal_distance_stacks(ZRV2_stack<ZRV2_d_node>* /*first*/, ZRV2_stack<ZRV2_d_node>* /*second*/) { return 0; }
// PROVISIONAL: rule not built; recognises no configuration and answers 0.
int zrv2_prune_pattern_angles(ZRV2_g_node_list* /*unknown*/) { return 0; }
