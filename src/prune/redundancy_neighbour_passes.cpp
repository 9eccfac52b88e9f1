// Per-geometry redundancy passes whose configuration tests are not built yet. Each answers 0 (nothing
// marked), so the constraints they would release stay in the solve.

#include "prune/redundancy_neighbour_passes.h"

// PROVISIONAL: the pass over perpendicular lines at the point is not built; it marks nothing.
int zrv2_prune_distance_to_perpendicular_line(ZRV2_g_node* /*point*/) { return 0; }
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
// PROVISIONAL: the pass over points on the line with parallel lines is not built; it marks nothing.
int zrv2_prune_parallelogram_sides(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over pairs of points on the line is not built; it marks nothing.
int zrv2_prune_twin_circle_tangent_points(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over circles tangent at points of the line is not built; it marks nothing.
int zrv2_prune_equal_chord_circle_points(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over points on the line is not built; it marks nothing.
int zrv2_prune_parallelogram_equal_distances(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over symmetries of points on the line is not built; it marks nothing.
int zrv2_prune_equal_path_pairs(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over points on the line with perpendicular lines is not built; it marks nothing.
int zrv2_prune_right_triangle_hypotenuses(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/) { return 0; }
// PROVISIONAL: the pass over perpendicular lines is not built; it marks nothing.
int zrv2_prune_perpendicular_distance_between_parallels(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over parallel lines is not built; it marks nothing.
int zrv2_prune_parallel_point_distances(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over pairs of the line's equality classes is not built; it marks nothing.
int zrv2_prune_distances_to_points_on_parallels(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over distances of the line is not built; it marks nothing.
int zrv2_prune_tangent_diameter_distances(ZRV2_g_node* /*line*/) { return 0; }
// PROVISIONAL: the pass over the collection of records of members between points of the line is not built; it marks nothing.
int zrv2_collect_diameter_chords(ZRV2_g_node* /*line*/, ZRV2_stack<ZRV2_h_node>& /*links*/, ZRV2_stack<ZRV2_d_heap>& /*records*/) { return 0; }
// PROVISIONAL: the pass over the pruning among collected records is not built; it marks nothing.
int zrv2_prune_implied_diameter_centres(ZRV2_stack<ZRV2_d_heap>& /*records*/) { return 0; }
