// Per-geometry redundancy passes whose configuration tests are not built yet. Each answers 0 (nothing
// marked), so the constraints they would release stay in the solve.

#include "prune/redundancy_neighbour_passes.h"

// PROVISIONAL: the pass over perpendicular lines at the point is not built; it marks nothing.
int zrv2_point_perpendicular_equalities(ZRV2_g_node* /*point*/) { return 0; }
// PROVISIONAL: the pass over group merges over the equality members of the node is not built; it marks nothing.
int zrv2_point_equal_group_merges_pass(ZRV2_g_node* /*node*/) { return 0; }
// PROVISIONAL: the pass over tangents and perpendicular lines is not built; it marks nothing.
int zrv2_circle_tangent_perpendicular_equalities(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over tangents and point pairs on the circle is not built; it marks nothing.
int zrv2_circle_tangent_point_pairs(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over meeting points of tangents is not built; it marks nothing.
int zrv2_circle_tangent_meeting_equalities(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over pairs of points on the circle is not built; it marks nothing.
int zrv2_circle_point_pair_groups(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over the centre and points on the curve is not built; it marks nothing.
int zrv2_circle_centre_point_equalities(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over the centre and lines through points on the circle is not built; it marks nothing.
int zrv2_circle_centre_line_equalities(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over the centre and chords is not built; it marks nothing.
int zrv2_circle_centre_chord_equalities(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over tangents and chords is not built; it marks nothing.
int zrv2_circle_tangent_chord_equalities(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over points on the circle and lines through them is not built; it marks nothing.
int zrv2_circle_point_line_groups(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over points on the line with parallel lines is not built; it marks nothing.
int zrv2_line_parallel_equalities(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over pairs of points on the line is not built; it marks nothing.
int zrv2_line_point_pair_equalities(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over circles tangent at points of the line is not built; it marks nothing.
int zrv2_line_tangent_circle_equalities(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over points on the line is not built; it marks nothing.
int zrv2_line_coincident_point_equalities(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over symmetries of points on the line is not built; it marks nothing.
int zrv2_line_symmetry_equalities(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over points on the line with perpendicular lines is not built; it marks nothing.
int zrv2_line_perpendicular_point_equalities(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over the equality members of the line is not built; it marks nothing.
int zrv2_line_equality_walk(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over perpendicular lines is not built; it marks nothing.
int zrv2_line_perpendicular_equalities(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over parallel lines is not built; it marks nothing.
int zrv2_line_parallel_pair_equalities(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over pairs of the line's equality classes is not built; it marks nothing.
int zrv2_line_equality_class_pairs(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over distances of the line is not built; it marks nothing.
int zrv2_line_distance_equalities(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over the members of one equality group is not built; it marks nothing.
int zrv2_equal_group_node_pass(ZRV2_g_node* /*group*/) { return 0; }
// PROVISIONAL: the pass over members of the same group is not built; it marks nothing.
int zrv2_member_same_group_pass(ZRV2_d_node* /*member*/) { return 0; }
// PROVISIONAL: the pass over members through parallel lines (marks the members it treats) is not built; it marks nothing.
int zrv2_member_parallel_pass(ZRV2_d_node* /*member*/, ZRV2_flag& /*treated*/) { return 0; }
// PROVISIONAL: the pass over the first pre-pass over the equality groups is not built; it marks nothing.
int zrv2_equal_group_pre_pass_sets(ZRV2_stack<ZRV2_g_node>& /*groups*/, ZRV2_stack<ZRV2_g_node>& /*visited*/, ZRV2_flag& /*mark*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: the pass over the second pre-pass over the equality groups is not built; it marks nothing.
int zrv2_equal_group_pre_pass_locations(ZRV2_stack<ZRV2_g_node>& /*groups*/, ZRV2_stack<ZRV2_g_node>& /*visited*/, ZRV2_flag& /*mark*/) { return 0; }
// PROVISIONAL: the pass over the third pre-pass over the equality groups is not built; it marks nothing.
int zrv2_equal_group_pre_pass_chains(ZRV2_stack<ZRV2_g_node>& /*groups*/, ZRV2_stack<ZRV2_g_node>& /*visited*/, ZRV2_flag& /*mark*/, ZRV2_manager_globals* /*context*/) { return 0; }
// PROVISIONAL: the pass over the collection of records of members between points of the line is not built; it marks nothing.
int zrv2_line_collect_equal_records(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/, ZRV2_stack<ZRV2_d_heap>& /*records*/) { return 0; }
// PROVISIONAL: the pass over the pruning among collected records is not built; it marks nothing.
int zrv2_prune_collected_equal_records(ZRV2_stack<ZRV2_d_heap>& /*records*/) { return 0; }
