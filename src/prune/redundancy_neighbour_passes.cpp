// Per-geometry redundancy passes whose configuration tests are not built yet. Each answers 0 (nothing
// marked), so the constraints they would release stay in the solve.

#include "prune/redundancy_neighbour_passes.h"

// PROVISIONAL: the pass over group merges over the equality members of the node is not built; it marks nothing.
int zrv2_prune_duplicate_equal_members(ZRV2_g_node* /*node*/) { return 0; }
// PROVISIONAL: the pass over points on the line with parallel lines is not built; it marks nothing.
int zrv2_prune_parallelogram_sides(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over symmetries of points on the line is not built; it marks nothing.
int zrv2_prune_equal_path_pairs(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over points on the line with perpendicular lines is not built; it marks nothing.
int zrv2_prune_right_triangle_hypotenuses(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over the equality members of the line is not built; it marks nothing.
int zrv2_prune_symmetric_equal_members(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over pairs of the line's equality classes is not built; it marks nothing.
int zrv2_prune_distances_to_points_on_parallels(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over distances of the line is not built; it marks nothing.
int zrv2_prune_tangent_diameter_distances(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over the members of one equality group is not built; it marks nothing.
int zrv2_prune_circle_spanned_members(ZRV2_g_node* /*group*/, ZRV2_flag& /*released*/) { return 0; }
// PROVISIONAL: the pass over members of the same group is not built; it marks nothing.
int zrv2_prune_collinear_segment_sums(ZRV2_d_node* /*member*/) { return 0; }
// PROVISIONAL: the pass over members through parallel lines (marks the members it treats) is not built; it marks nothing.
int zrv2_prune_parallel_segment_ladders(ZRV2_d_node* /*member*/, ZRV2_flag& /*treated*/) { return 0; }
// PROVISIONAL: the pass over the first pre-pass over the equality groups is not built; it marks nothing.
int zrv2_prune_offset_chain_relations(ZRV2_stack<ZRV2_g_node>& /*groups*/, ZRV2_stack<ZRV2_g_node>& /*visited*/, ZRV2_flag& /*mark*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: the pass over the second pre-pass over the equality groups is not built; it marks nothing.
int zrv2_prune_centre_radius_relations(ZRV2_stack<ZRV2_g_node>& /*groups*/, ZRV2_stack<ZRV2_g_node>& /*visited*/, ZRV2_flag& /*mark*/) { return 0; }
// PROVISIONAL: the pass over the third pre-pass over the equality groups is not built; it marks nothing.
int zrv2_prune_equal_radii_across_components(ZRV2_stack<ZRV2_g_node>& /*groups*/, ZRV2_stack<ZRV2_g_node>& /*visited*/, ZRV2_flag& /*mark*/, ZRV2_manager_globals* /*context*/) { return 0; }
