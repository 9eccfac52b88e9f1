// Per-geometry redundancy passes whose configuration tests are not built yet. Each answers 0 (nothing
// marked), so the constraints they would release stay in the solve.

#include "prune/redundancy_neighbour_passes.h"

// PROVISIONAL: the pass over perpendicular lines at the point is not built; it marks nothing.
int zrv2_prune_distance_to_perpendicular_line(ZRV2_g_node* /*point*/) { return 0; }
// PROVISIONAL: the pass over group merges over the equality members of the node is not built; it marks nothing.
int zrv2_prune_duplicate_equal_members(ZRV2_g_node* /*node*/) { return 0; }
// PROVISIONAL: the pass over tangents and perpendicular lines is not built; it marks nothing.
int zrv2_prune_circle_parallel_tangent_segments(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over tangents and point pairs on the circle is not built; it marks nothing.
int zrv2_prune_circle_equal_tangent_lengths(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over meeting points of tangents is not built; it marks nothing.
int zrv2_prune_perpendicular_tangent_squares(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over pairs of points on the circle is not built; it marks nothing.
int zrv2_prune_inscribed_quadrilateral_points(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over the centre and points on the curve is not built; it marks nothing.
int zrv2_prune_crossed_diameter_chords(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over the centre and lines through points on the circle is not built; it marks nothing.
int zrv2_prune_diameter_parallel_chords(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over the centre and chords is not built; it marks nothing.
int zrv2_prune_diameter_mirror_chords(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over tangents and chords is not built; it marks nothing.
int zrv2_prune_tangent_mirror_chords(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over points on the circle and lines through them is not built; it marks nothing.
int zrv2_prune_inscribed_rectangle_corners(ZRV2_g_node* /*circle*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over pairs of points on the line is not built; it marks nothing.
int zrv2_prune_twin_circle_tangent_points(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over circles tangent at points of the line is not built; it marks nothing.
int zrv2_prune_equal_chord_circle_points(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over points on the line is not built; it marks nothing.
int zrv2_prune_parallelogram_equal_distances(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over the equality members of the line is not built; it marks nothing.
int zrv2_prune_symmetric_equal_members(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over perpendicular lines is not built; it marks nothing.
int zrv2_prune_perpendicular_distance_between_parallels(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over parallel lines is not built; it marks nothing.
int zrv2_prune_parallel_point_distances(ZRV2_g_node* /*line*/) { return 0; }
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
// PROVISIONAL: the pass over the collection of records of members between points of the line is not built; it marks nothing.
int zrv2_collect_diameter_chords(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/, ZRV2_stack<ZRV2_d_heap>& /*records*/) { return 0; }
// PROVISIONAL: the pass over the pruning among collected records is not built; it marks nothing.
int zrv2_prune_implied_diameter_centres(ZRV2_stack<ZRV2_d_heap>& /*records*/) { return 0; }
