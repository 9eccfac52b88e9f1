// Per-geometry redundancy passes whose configuration tests are not built yet. Each answers 0 (nothing
// marked), so the constraints they would release stay in the solve.

#include "prune/redundancy_neighbour_passes.h"

// PROVISIONAL: the pass over points on the line with parallel lines is not built; it marks nothing.
int zrv2_prune_parallelogram_sides(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over symmetries of points on the line is not built; it marks nothing.
int zrv2_prune_equal_path_pairs(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over points on the line with perpendicular lines is not built; it marks nothing.
int zrv2_prune_right_triangle_hypotenuses(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over pairs of the line's equality classes is not built; it marks nothing.
int zrv2_prune_distances_to_points_on_parallels(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over distances of the line is not built; it marks nothing.
int zrv2_prune_tangent_diameter_distances(ZRV2_g_node* /*line*/) { return 0; }
