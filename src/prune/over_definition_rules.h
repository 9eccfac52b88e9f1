#pragma once
// Entry points of the over-definition rule library. Each rule looks for one family of configurations
// in which constraints are implied by others and takes them out of the solve: it releases them with
// PRUNED or REDUNDANT, or adds simpler internal constraints to the kit-made list it is given. The
// pass driver (ZRV2_idimension_system::prune_overconstrained) runs them in a fixed order.
//
// Contract shared by every rule: the answer is nonzero when the rule changed the graph (released a
// constraint, added one, merged classes) and 0 otherwise; a rule whose gate count in the counts
// record (or the count passed in) is 0 does nothing and answers 0. A null list argument means the
// list is absent (the tail forms of several rules). Comments name the effect of each rule.

#include <cstdint>

#include "manager/stack.h"

namespace zrv2_prune {
// The largest pattern step count the rules take as a whole number; larger (or non-finite) values of a
// PATTERN spoke are left out.
inline constexpr double kLargestStepCount = 1.0e9;
}  // namespace zrv2_prune

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node_list;
class ZRV2_r_node_list;
class ZRV2_idimension_system;
class ZRV2_line_direction_holder;
class ZRV2_manager_globals;
class ZRV2_model_statistics;
class ZRV2_direction_class_data;
class zrv2_equal_parameter_pass;
class zrv2_set_passive_pass;

// REDUNDANT normals.
int zrv2_prune_redundant_normals(ZRV2_g_node_list* unknown, int normal_count);
// PRUNED normals at circles.
int zrv2_prune_circle_normals(ZRV2_g_node_list* unknown, ZRV2_model_statistics* counts);
// REDUNDANT normal helper geometry.
int zrv2_prune_normal_helpers(ZRV2_idimension_system* system);
// PRUNED zero distances.
int zrv2_prune_zero_distances(ZRV2_d_node_list* list, ZRV2_d_node_list* internal);
// REDUNDANT and PRUNED constraints within one class.
int zrv2_prune_same_class_constraints(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal);
// PRUNED and REDUNDANT duplicates.
int zrv2_prune_duplicate_constraints(ZRV2_g_node_list* unknown);
// COINCIDENT added at midpoint stars.
int zrv2_prune_midpoint_stars(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal, ZRV2_model_statistics* counts);
// internal constraints between direction classes.
int zrv2_prune_direction_class_constraints(ZRV2_idimension_system* system, ZRV2_direction_class_data* classes);
// IDENTICAL added for equal distances.
int zrv2_prune_equal_distances(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_model_statistics* counts);
// PRUNED pattern instances.
int zrv2_prune_pattern_instances(ZRV2_g_node_list* unknown);
// line-direction passes.
int zrv2_prune_line_direction_passes(ZRV2_line_direction_holder* holder, ZRV2_g_node_list* unknown);
// IDENTICAL added at circle coincidences.
int zrv2_prune_circle_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                   ZRV2_manager_globals* context);
// DISTANCE added for fixed points on lines.
int zrv2_prune_fixed_points_on_lines(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                     ZRV2_manager_globals* context);
// REDUNDANT axis symmetry.
int zrv2_prune_implied_axis_symmetry(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                                     ZRV2_model_statistics* counts);
// PRUNED concentric circles.
int zrv2_prune_concentric_circles(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_model_statistics* counts);
// IDENTICAL added at ellipses.
int zrv2_prune_ellipses(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_model_statistics* counts);
// PRUNED and REDUNDANT pattern constraints.
int zrv2_prune_pattern_constraints(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                                   int patterned);
// IDENTICAL added for concentric points.
int zrv2_prune_point_concentricity(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// implied CONCENTRIC (null list: marks them PRUNED).
int zrv2_prune_circular_pattern_centres(ZRV2_model_statistics* counts, ZRV2_g_node_list* unknown,
                                        ZRV2_d_node_list* internal);
// PRUNED and REDUNDANT symmetric geometry.
int zrv2_prune_symmetric_geometry(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_manager_globals* context,
                                  ZRV2_model_statistics* counts);
// PRUNED circular pattern values.
int zrv2_prune_circular_pattern_values(ZRV2_g_node_list* unknown, int patterned);
// REDUNDANT pattern identicals.
int zrv2_prune_pattern_identicals(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int pattern_count);
// PARALLEL and PERPENDICULAR added in patterns.
int zrv2_prune_pattern_directions(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int patterned);
// COINCIDENT added at midpoints.
int zrv2_prune_midpoint_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints,
                                     ZRV2_d_node_list* internal, ZRV2_model_statistics* counts);
// PRUNED parametric dependences.
int zrv2_prune_parametric_dependences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// PARALLEL or PERPENDICULAR added for point-aligned lines.
int zrv2_prune_point_aligned_lines(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// REDUNDANT and PRUNED line perpendiculars.
int zrv2_prune_line_perpendiculars(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                                   ZRV2_d_node_list* prepared);
// PRUNED circle tangents.
int zrv2_prune_circle_tangents(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                               ZRV2_manager_globals* context, ZRV2_model_statistics* counts);
// PRUNED ellipse configurations.
int zrv2_prune_ellipse_configurations(ZRV2_manager_globals* context, ZRV2_model_statistics* counts,
                                      ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// PRUNED equal parameters via class merge.
int zrv2_prune_equal_parameters(zrv2_equal_parameter_pass* pass, ZRV2_manager_globals* context,
                                ZRV2_model_statistics* counts);
// PRUNED midpoint configurations.
int zrv2_prune_midpoint_configurations(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints,
                                       ZRV2_d_node_list* internal, ZRV2_model_statistics* counts);
// PRUNED and REDUNDANT symmetry.
int zrv2_prune_symmetry(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                        ZRV2_manager_globals* context, ZRV2_model_statistics* counts);
// PRUNED star spokes of patterns.
int zrv2_prune_pattern_rules(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                             ZRV2_manager_globals* context, int pattern_count, int circles, int ellipses);
// CONCENTRIC added for circular pattern members.
int zrv2_prune_circular_pattern_members(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// PARALLEL added at curve tangents.
int zrv2_prune_curve_tangents(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_manager_globals* context);
// PRUNED implied angles.
int zrv2_prune_implied_angles(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// PRUNED axis-symmetric curves.
int zrv2_prune_axis_symmetric_curves(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints,
                                     ZRV2_d_node_list* internal, ZRV2_model_statistics* counts);
// pattern lines.
int zrv2_prune_pattern_lines(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                             int patterned);
// pattern pairs.
int zrv2_prune_pattern_pairs(ZRV2_g_node_list* unknown, int patterned);
// PRUNED point-line-circle configurations.
int zrv2_prune_point_line_circle(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// midpoint pass.
int zrv2_prune_midpoint_noop(ZRV2_g_node_list* unknown);
// COINCIDENT and PERPENDICULAR added at star spokes.
int zrv2_prune_midpoint_star_spokes(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal);
// PRUNED star spokes of circular patterns.
int zrv2_prune_circular_pattern_geometry(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// linear pattern circles.
int zrv2_prune_linear_pattern_circles(ZRV2_g_node_list* unknown, int patterned);
// closed two-dimensional patterns.
int zrv2_prune_closed_2d_patterns(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int patterned,
                                  ZRV2_manager_globals* context);
// pattern symmetry.
int zrv2_prune_pattern_symmetry(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int patterned);
// PRUNED typed constraints.
int zrv2_prune_typed_constraint_rules(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int equal_distances);
// PRUNED tangent chains.
int zrv2_prune_tangent_chains(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int equal_radii,
                              ZRV2_manager_globals* context);
// PRUNED spline control points.
int zrv2_prune_spline_control_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int tail);
// IDENTICAL added for coincident splines.
int zrv2_prune_coincident_splines(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal);
// IDENTICAL added for coincident curves.
int zrv2_prune_coincident_curves(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal);
// DISTANCE and IDENTICAL added at tangent lines and circles.
int zrv2_prune_tangent_lines_circles(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                     ZRV2_manager_globals* context);
// PRUNED and REDUNDANT offset curves.
int zrv2_prune_offset_curves(ZRV2_model_statistics* counts, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                             ZRV2_d_node_list* added);
// PRUNED equal directions.
int zrv2_prune_equal_directions(ZRV2_d_node_list* internal, int tail);
// PRUNED edge connections.
int zrv2_prune_edge_connections(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context, ZRV2_d_node_list* internal);
// spline tangents.
int zrv2_prune_spline_tangents(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// IDENTICAL added at circle centre points.
int zrv2_prune_circle_centre_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                    ZRV2_manager_globals* context);
// equal-distance nodes of rigid distances.
int zrv2_prune_equal_rigid_distances(ZRV2_manager_globals* context, ZRV2_model_statistics* counts,
                                     ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints,
                                     ZRV2_d_node_list* internal, ZRV2_stack<ZRV2_d_node>* first,
                                     ZRV2_stack<ZRV2_d_node>* second);
// PRUNED point-circle coincidences.
int zrv2_prune_point_circle_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                         ZRV2_manager_globals* context);
// PRUNED circle configurations.
int zrv2_prune_circle_rule(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_manager_globals* context);
// internal constraint of relative transforms.
int zrv2_prune_relative_transforms(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// pattern offsets.
int zrv2_prune_pattern_offsets(ZRV2_g_node_list* unknown);
// PRUNED conics.
int zrv2_prune_conics(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// PRUNED point-circle rules.
int zrv2_prune_point_circle_rules(ZRV2_g_node_list* unknown, int equal_distances, ZRV2_manager_globals* context);
// PRUNED symmetric points.
int zrv2_prune_symmetric_points(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                ZRV2_model_statistics* counts);
// PRUNED linear pattern members.
int zrv2_prune_linear_pattern_members(ZRV2_g_node_list* unknown);
// PRUNED star spokes of linear pattern pairs.
int zrv2_prune_linear_pattern_pairs(ZRV2_g_node_list* unknown);
// point-line supports.
int zrv2_prune_point_line_supports(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                   ZRV2_model_statistics* counts);
// directed updates.
int zrv2_prune_directed_updates(ZRV2_d_node_list* internal);
// arc lengths.
int zrv2_prune_arc_lengths(ZRV2_d_node_list* constraints);
// star intersections.
int zrv2_prune_star_intersections(ZRV2_g_node_list* unknown);
// PRUNED offset tangents.
int zrv2_prune_offset_tangents(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                               ZRV2_model_statistics* counts);
// circle-line supports.
int zrv2_prune_circle_line_supports(ZRV2_g_node_list* unknown);
// PRUNED symmetric circles.
int zrv2_prune_symmetric_circles(ZRV2_g_node_list* unknown, ZRV2_model_statistics* counts);
// PRUNED parameter constraints.
int zrv2_prune_parameter_constraints(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// PRUNED circle and ellipse rules.
int zrv2_prune_circle_ellipse_rules(ZRV2_g_node_list* unknown, ZRV2_model_statistics* counts);
// PRUNED redundancies.
int zrv2_prune_redundancy_passes(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int equal_distances);
// PRUNED circle tangency sums.
int zrv2_prune_circle_tangency_sums(ZRV2_g_node_list* unknown, int equal_radii);
// PRUNED curve tangencies.
int zrv2_prune_curve_tangencies(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                ZRV2_model_statistics* counts);
// PRUNED tangent pairs.
int zrv2_prune_tangent_pairs(ZRV2_g_node_list* unknown, ZRV2_model_statistics* counts);
// PRUNED point-line-circle passes.
int zrv2_prune_point_line_circle_passes(ZRV2_g_node_list* unknown);
// PRUNED axis symmetry points.
int zrv2_prune_axis_symmetry_points(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);
// PRUNED circular pattern symmetry.
int zrv2_prune_circular_pattern_symmetry(ZRV2_g_node_list* unknown, int patterned, ZRV2_manager_globals* context);
// PRUNED pattern symmetry points.
int zrv2_prune_pattern_symmetry_points(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                       ZRV2_model_statistics* counts);
// PRUNED symmetry.
int zrv2_prune_symmetry_tail(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                             ZRV2_manager_globals* context, ZRV2_model_statistics* counts);
// PRUNED star spokes of axis-symmetric sets.
int zrv2_prune_axis_symmetric_sets(ZRV2_d_node_list* internal, ZRV2_model_statistics* counts);
// Tail pattern pipeline: `pattern_count` is equal_relative_transforms + patterned of the counts record.
void zrv2_prune_pattern_tail(ZRV2_g_node_list* unknown, ZRV2_d_node_list* prepared, ZRV2_d_node_list* constraints,
                             ZRV2_d_node_list* internal, int pattern_count, int patterned,
                             ZRV2_manager_globals* context);
// PRUNED axis symmetry.
int zrv2_prune_axis_symmetry_heap(ZRV2_d_node_list* prepared, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                                  ZRV2_manager_globals* context, ZRV2_model_statistics* counts);
// PRUNED star spokes of pattern class offsets.
int zrv2_prune_pattern_class_offsets(ZRV2_g_node_list* unknown, int patterned);
// PRUNED axis symmetry circles.
int zrv2_prune_axis_symmetry_circles(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);
// PRUNED axis symmetry lines.
int zrv2_prune_axis_symmetry_lines(ZRV2_d_node_list* internal);
// PRUNED axis symmetry chains.
int zrv2_prune_axis_symmetry_chains(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                                    ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                    ZRV2_model_statistics* counts);
// axis symmetry orientation.
int zrv2_prune_axis_symmetry_orientation(ZRV2_d_node_list* internal);
// relative transform pairs.
int zrv2_prune_relative_transform_pairs(ZRV2_g_node_list* unknown);
// PRUNED star spokes of pattern transforms.
int zrv2_prune_pattern_transforms(ZRV2_d_node_list* internal, int pattern_count, ZRV2_manager_globals* context);
// PRUNED star spokes of linear pattern rows.
int zrv2_prune_linear_pattern_rows(ZRV2_g_node_list* unknown, int patterned);
// PRUNED coincident lines.
int zrv2_prune_coincident_lines(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);
// PRUNED set midpoints.
int zrv2_prune_set_midpoints(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// PRUNED set splines.
int zrv2_prune_set_splines(ZRV2_g_node_list* unknown, ZRV2_model_statistics* counts);
// PRUNED coincidences.
int zrv2_prune_coincidence_lists(ZRV2_d_node_list* constraints, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                 ZRV2_manager_globals* context);
// PRUNED set spline coincidences.
int zrv2_prune_set_spline_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// IDENTICAL added in scalable sets.
int zrv2_prune_scalable_set_identicals(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// PRUNED by positions.
int zrv2_prune_by_positions(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal);
// PRUNED rigid set members.
int zrv2_prune_rigid_set_members(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int* out);
// PRUNED set connectivity.
int zrv2_prune_set_connectivity(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);
// PRUNED axis-symmetric points.
int zrv2_prune_axis_symmetric_points(ZRV2_d_node_list* internal);
// PRUNED coincidences of moves onto lines.
int zrv2_prune_move_onto_lines(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, int rigid_dimensions,
                               ZRV2_manager_globals* context);
// PRUNED set coincidences.
int zrv2_prune_set_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// PRUNED circle-point passes.
int zrv2_prune_circle_point_passes(ZRV2_g_node_list* unknown);
// PRUNED equal parameters.
int zrv2_prune_equal_parameter_finish(zrv2_equal_parameter_pass* pass);
// PRUNED offset equal parameters.
int zrv2_prune_offset_equal_parameters(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                       ZRV2_model_statistics* counts, std::int32_t* help_parameter_counter);
// curve help parameters.
int zrv2_prune_curve_help_parameters(ZRV2_idimension_system* system, ZRV2_g_node_list* unknown);
// PRUNED equal parameter groups.
int zrv2_prune_equal_parameter_groups(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                      ZRV2_model_statistics* counts, std::int32_t* help_parameter_counter);
// PRUNED spline parameters.
int zrv2_prune_spline_parameters(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context);
// PRUNED equal derivatives.
int zrv2_prune_equal_derivatives(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_model_statistics* counts);
// PRUNED pattern circles.
int zrv2_prune_pattern_circles(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int patterned);
// PRUNED pattern values.
int zrv2_prune_pattern_values(ZRV2_g_node_list* unknown, ZRV2_r_node_list* internal_r, int patterned);
// Pattern relations between circles whose centre points the pattern already relates alike: PRUNED.
int zrv2_prune_pattern_circle_centres(ZRV2_g_node_list* unknown);
// PRUNED pattern radii.
int zrv2_prune_pattern_radii(int circles, int ellipses, ZRV2_g_node_list* unknown, int flag);
// PRUNED pattern points.
int zrv2_prune_pattern_points(ZRV2_g_node_list* unknown, int equal_distances);
// Set nodes release their member constraints of status BETWEEN_SET_MEMBERS; 1 when any did.
int zrv2_prune_set_member_constraints(ZRV2_g_node_list* unknown);
// per-geometry passes.
int zrv2_prune_per_geometry_passes(ZRV2_g_node_list* unknown);
// PRUNED spline interpolation conditions.
int zrv2_prune_spline_interp_conditions(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                        ZRV2_model_statistics* counts);
// PRUNED curve equal parameters.
int zrv2_prune_curve_equal_parameters(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                      ZRV2_model_statistics* counts);
// PRUNED star spokes of midpoint distances.
int zrv2_prune_midpoint_distances(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                  ZRV2_model_statistics* counts);
// PRUNED symmetric patterns.
int zrv2_prune_symmetric_patterns(ZRV2_g_node_list* unknown, int patterned, int symmetrics,
                                  ZRV2_manager_globals* context);
// passive set members.
int zrv2_prune_passive_set_members(zrv2_set_passive_pass* pass);
// PRUNED equal distances of the stacks.
int zrv2_prune_equal_distance_stacks(ZRV2_stack<ZRV2_d_node>* first, ZRV2_stack<ZRV2_d_node>* second);
// pattern angles.
int zrv2_prune_pattern_angles(ZRV2_g_node_list* unknown);
// set identity numbers; the class counts are updated in place.
int zrv2_prune_set_ids(ZRV2_g_node_list* unknown, int next_identity, std::int32_t* first_count,
                       std::int32_t* second_count, std::int32_t* third_count, int mode);
