// The per-geometry passes of the redundancy and point-circle dispatchers that run the point figure
// rules: one forwarder per pass, in the order and under the names the dispatchers call them.

#include "prune/equal_distance_neighbour_rules.h"
#include "prune/point_figure_rules.h"
#include "prune/redundancy_neighbour_passes.h"

namespace {
int as_count(std::uint32_t n) { return n > 0x7fffffffu ? 0x7fffffff : static_cast<int>(n); }
}  // namespace

int zrv2_point_mirror_equalities(ZRV2_g_node* point) { return as_count(zrv2_prune_double_symmetry_distance(point)); }
int zrv2_point_symmetric_line_equalities(ZRV2_g_node* point) {
  return as_count(zrv2_prune_mirrored_axis_distance(point));
}
int zrv2_point_line_pair_equalities(ZRV2_g_node* point) {
  return as_count(zrv2_prune_translated_equal_distances(point));
}
int zrv2_point_tangent_line_equalities(ZRV2_g_node* point) {
  return as_count(zrv2_prune_corner_tangent_distances(point));
}
int zrv2_point_distance_line_equalities(ZRV2_g_node* point) { return as_count(zrv2_prune_equal_step_chain(point)); }
int zrv2_point_circle_symmetry_equalities(ZRV2_g_node* point) {
  return as_count(zrv2_prune_symmetric_chord_incidence(point));
}
int zrv2_point_tangent_symmetry_equalities(ZRV2_g_node* point) {
  return as_count(zrv2_prune_symmetric_tangent_sides(point));
}
int zrv2_point_coincident_line_equalities(ZRV2_g_node* point) { return as_count(zrv2_prune_square_distances(point)); }
int zrv2_point_tangent_distance_equalities(ZRV2_g_node* point) {
  return as_count(zrv2_prune_inscribed_chain_distance(point));
}
int zrv2_point_perpendicular_line_equalities(ZRV2_g_node* point) {
  return as_count(zrv2_prune_congruent_right_chains(point));
}
int zrv2_point_parallel_line_equalities(ZRV2_g_node* point) {
  return as_count(zrv2_prune_diagonal_frame_distance(point));
}
int zrv2_point_centre_line_equalities(ZRV2_g_node* point) {
  return as_count(zrv2_prune_tangent_point_incidence(point));
}
int zrv2_point_midpoint_star_equalities(ZRV2_g_node* point) { return as_count(zrv2_prune_bisector_incidence(point)); }
int zrv2_point_tangent_circle_equalities(ZRV2_g_node* point) {
  return as_count(zrv2_prune_circle_ring_distance(point));
}
int zrv2_point_equality_walk(ZRV2_g_node* point) { return as_count(zrv2_prune_equal_ladders(point)); }
int zrv2_point_equal_group_walk(ZRV2_g_node* point, ZRV2_flag& treated) {
  return as_count(zrv2_prune_repeated_rectangles(point, treated));
}
int zrv2_circle_symmetric_tangent_lines(ZRV2_g_node* circle) {
  return as_count(zrv2_prune_symmetric_tangent_chain(circle));
}
// With a list the hexagon rule merges the groups a hexagon makes equal (the loop); without one it
// releases the members already equal through one group (the tail).
int zrv2_point_group_merge_rule(ZRV2_g_node* point, ZRV2_d_node_list* internal) {
  return as_count(zrv2_parallel_hexagon_equalities(point, internal));
}
