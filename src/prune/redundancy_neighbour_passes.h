/*
 * Gives the dispatchers a flat set of free functions with one contract: a starting node or a set
 * of groups goes in, and the number of constraints marked comes out, so a caller can add the
 * answers up. The argument list shows what must be gathered beforehand: some passes need just
 * their node, others a stack of links, concentric circles or groups, or a flag. The header holds
 * no state, so what passes share travels through the graph itself and through these reference
 * arguments. An answer of 0 means that the constraints looked at stay in the solve.
 */
#pragma once
// Per-geometry redundancy passes of the equal-distance family that the per-geometry dispatchers run:
// each looks at one point, line, circle, group or member for equality-member constraints that the
// other constraints imply, marks those PRUNED and answers how many it marked.

#include "manager/stack.h"

// Forward declarations are enough because these types appear below only behind pointers and
// references or as stack template arguments; a source file that reaches into a node must include
// its full header.
class ZRV2_d_heap;
class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_manager_globals;

// Releases change the graph that later passes read, so order matters. When two constraints each
// follow from the other, releasing the first leaves the second as the only carrier of the fact; a
// released constraint must therefore not count as evidence for a further release.
int zrv2_point_symmetric_distance_equalities(ZRV2_g_node* point);
int zrv2_prune_distance_to_perpendicular_line(ZRV2_g_node* point);
int zrv2_point_mirror_equalities(ZRV2_g_node* point);
int zrv2_point_symmetric_line_equalities(ZRV2_g_node* point);
int zrv2_point_line_pair_equalities(ZRV2_g_node* point);
int zrv2_point_tangent_line_equalities(ZRV2_g_node* point);
int zrv2_point_distance_line_equalities(ZRV2_g_node* point);
int zrv2_point_circle_symmetry_equalities(ZRV2_g_node* point);
int zrv2_point_tangent_symmetry_equalities(ZRV2_g_node* point);
int zrv2_point_coincident_line_equalities(ZRV2_g_node* point);
int zrv2_point_tangent_distance_equalities(ZRV2_g_node* point);
int zrv2_point_perpendicular_line_equalities(ZRV2_g_node* point);
int zrv2_point_parallel_line_equalities(ZRV2_g_node* point);
int zrv2_point_centre_line_equalities(ZRV2_g_node* point);
int zrv2_point_midpoint_star_equalities(ZRV2_g_node* point);
int zrv2_point_tangent_circle_equalities(ZRV2_g_node* point);
int zrv2_point_equality_walk(ZRV2_g_node* point);
// The caller owns the flag and passes it by non-const reference, so it must outlive all the calls
// that are meant to share it.
int zrv2_point_equal_group_walk(ZRV2_g_node* point, ZRV2_flag& treated);
int zrv2_prune_duplicate_equal_members(ZRV2_g_node* node);
// Points, lines, circles and groups all arrive as ZRV2_g_node*, so the compiler accepts a line
// handed to a circle pass; the caller has to choose the pass by the node's kind.
int zrv2_circle_tangent_line_equalities(ZRV2_g_node* circle);
int zrv2_circle_centre_tangent_equalities(ZRV2_g_node* circle);
int zrv2_circle_symmetric_tangent_equalities(ZRV2_g_node* circle);
int zrv2_circle_centre_coincident_equalities(ZRV2_g_node* circle);
int zrv2_circle_concentric_path_equalities(ZRV2_g_node* circle);
int zrv2_circle_coincident_line_equalities(ZRV2_g_node* circle);
int zrv2_circle_tangent_circle_equalities(ZRV2_g_node* circle);
int zrv2_circle_centre_tangent_partners(ZRV2_g_node* circle);
int zrv2_circle_tangent_distance_equalities(ZRV2_g_node* circle);
int zrv2_circle_point_perpendicular_distances(ZRV2_g_node* circle);
int zrv2_circle_point_parallel_equalities(ZRV2_g_node* circle);
int zrv2_circle_equal_radius_distances(ZRV2_g_node* circle);
int zrv2_circle_centre_tangent_pairs(ZRV2_g_node* circle);
int zrv2_circle_fixed_direction_equalities(ZRV2_g_node* circle);
int zrv2_circle_centre_distance_pairs(ZRV2_g_node* circle);
int zrv2_circle_centre_perpendicular_equalities(ZRV2_g_node* circle);
int zrv2_circle_tangent_centre_line_equalities(ZRV2_g_node* circle);
int zrv2_circle_symmetric_tangent_lines(ZRV2_g_node* circle);
// The stack holds pointers to links, gathered before the call. A release made after the gathering
// does not remove an entry, so a link that was active when pushed may no longer be so when it is
// read.
int zrv2_circle_point_distance_equalities(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_circle_point_tangent_equalities(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_circle_parallel_tangent_segments(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_circle_equal_tangent_lengths(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_perpendicular_tangent_squares(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_circle_tangent_distance_pairs(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_circle_centre_distance_equalities(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_circle_point_tangent_distances(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_circle_tangent_line_pairs(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_inscribed_quadrilateral_points(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_crossed_diameter_chords(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_diameter_parallel_chords(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_diameter_mirror_chords(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_tangent_mirror_chords(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_circle_chord_distance_equalities(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_inscribed_rectangle_corners(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links);
// Here the stack carries geometry nodes instead of links, so swapping the two sorts of stack fails
// to compile.
int zrv2_circle_concentric_tangent_equalities(ZRV2_g_node* circle, ZRV2_stack<ZRV2_g_node>& concentric);
int zrv2_circle_concentric_tangent_groups(ZRV2_g_node* circle, ZRV2_stack<ZRV2_g_node>& concentric);
// The list comes by pointer, unlike the stacks, which are references and cannot be null.
int zrv2_circle_equal_offset_rule(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
int zrv2_prune_parallelogram_sides(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_twin_circle_tangent_points(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_equal_chord_circle_points(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_parallelogram_equal_distances(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_equal_path_pairs(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_right_triangle_hypotenuses(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_line_distance_pair_equalities(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_line_point_triple_equalities(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links);
int zrv2_prune_symmetric_equal_members(ZRV2_g_node* line);
int zrv2_prune_perpendicular_distance_between_parallels(ZRV2_g_node* line);
int zrv2_prune_parallel_point_distances(ZRV2_g_node* line);
int zrv2_prune_distances_to_points_on_parallels(ZRV2_g_node* line);
int zrv2_prune_tangent_diameter_distances(ZRV2_g_node* line);
// A group is passed as its graph node, the type get_equal_group_owner answers; its members are
// reached through as_equal_size. Releasing a member moves its link to the back of the member list,
// so a walk that releases needs the members gathered first.
int zrv2_prune_circle_spanned_members(ZRV2_g_node* group, ZRV2_flag& released);
int zrv2_prune_collinear_segment_sums(ZRV2_d_node* member);
int zrv2_member_coincident_distance_pass(ZRV2_d_node* member);
int zrv2_member_fixed_pass(ZRV2_d_node* member);
int zrv2_member_parallel_equalities(ZRV2_d_node* member);
int zrv2_member_symmetric_equalities(ZRV2_d_node* member);
int zrv2_member_active_pass(ZRV2_d_node* member);
int zrv2_prune_parallel_segment_ladders(ZRV2_d_node* member, ZRV2_flag& treated);
// Starts from one link, hence from one end of a constraint: the link's owner is the near geometry,
// and the constraint and far geometry are reached through it.
int zrv2_member_end_parameter_pass(ZRV2_h_node* end);
int zrv2_member_end_tangent_pass(ZRV2_h_node* end);
// The context is a separate argument, so it is available even when the groups stack is empty and
// there is no node to read it from.
int zrv2_prune_offset_chain_relations(ZRV2_stack<ZRV2_g_node>& groups, ZRV2_stack<ZRV2_d_node>& released,
                                      ZRV2_flag& frame, ZRV2_manager_globals* context);
int zrv2_prune_centre_radius_relations(ZRV2_stack<ZRV2_g_node>& groups, ZRV2_stack<ZRV2_d_node>& released,
                                       ZRV2_flag& frame);
int zrv2_prune_equal_radii_across_components(ZRV2_stack<ZRV2_g_node>& groups, ZRV2_stack<ZRV2_d_node>& released,
                                             ZRV2_flag& frame, ZRV2_manager_globals* context);
