// The per-geometry passes of the point-circle and redundancy dispatchers that run the figure rules
// of concentric offsets, tangent members, inscribed figures, equal-member figures and symmetric
// ladders: one forwarder per pass, under the names and with the inputs the dispatchers give them.
// The dispatchers fix the gates (the number of the circle's COINCIDENT links, an open member).

#include "prune/circle_tangent_member_rules.h"
#include "prune/concentric_offset_rules.h"
#include "prune/equal_member_figure_rules.h"
#include "prune/inscribed_figure_rules.h"
#include "prune/redundancy_neighbour_passes.h"
#include "prune/symmetric_ladder_rule.h"

// ---- the first point and circle bodies of the point-circle pass ----

int zrv2_point_symmetric_distance_equalities(ZRV2_g_node* point) { return zrv2_prune_symmetric_ladder_member(point); }
int zrv2_circle_tangent_line_equalities(ZRV2_g_node* circle) { return zrv2_prune_parallel_tangent_diameters(circle); }

// ---- circle passes of the redundancy pass: the concentric circles (one or more COINCIDENT links) ----

int zrv2_circle_concentric_tangent_equalities(ZRV2_g_node* circle, ZRV2_stack<ZRV2_g_node>& concentric) {
  return zrv2_prune_parallel_tangent_segments(circle, concentric);
}
int zrv2_circle_concentric_tangent_groups(ZRV2_g_node* circle, ZRV2_stack<ZRV2_g_node>& concentric) {
  return zrv2_prune_offset_tangent_segments(circle, concentric);
}
int zrv2_circle_point_distance_equalities(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  return zrv2_prune_tangent_normal_offsets(circle, links);
}

// ---- two or more COINCIDENT links ----

int zrv2_circle_tangent_distance_pairs(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  return zrv2_prune_perpendicular_tangent_member(circle, links);
}
int zrv2_circle_centre_distance_equalities(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  return zrv2_prune_radial_segments(circle, links);
}
int zrv2_circle_point_perpendicular_distances(ZRV2_g_node* circle) { return zrv2_prune_equal_offset_lines(circle); }
int zrv2_circle_point_tangent_distances(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  return zrv2_prune_diameter_circle_member(circle, links);
}

// ---- five or more COINCIDENT links ----

int zrv2_circle_chord_distance_equalities(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  return zrv2_prune_inscribed_pentagram(circle, links);
}

// ---- every circle ----

int zrv2_circle_equal_radius_distances(ZRV2_g_node* circle) { return zrv2_prune_equal_concentric_offsets(circle); }
int zrv2_circle_centre_tangent_pairs(ZRV2_g_node* circle) { return zrv2_prune_centre_radius_member(circle); }
int zrv2_circle_fixed_direction_equalities(ZRV2_g_node* circle) { return zrv2_prune_fixed_tangent_pair_member(circle); }
int zrv2_circle_centre_distance_pairs(ZRV2_g_node* circle) { return zrv2_prune_centre_on_circle_radius(circle); }
int zrv2_circle_centre_perpendicular_equalities(ZRV2_g_node* circle) { return zrv2_prune_inscribed_triangle(circle); }

// ---- the open equal-distance members of the internal list ----

int zrv2_member_coincident_distance_pass(ZRV2_d_node* member) { return zrv2_prune_regular_hexagon_side(member); }
int zrv2_member_fixed_pass(ZRV2_d_node* member) { return zrv2_prune_fixed_concentric_offsets(member); }
int zrv2_member_end_parameter_pass(ZRV2_h_node* end) { return zrv2_prune_offset_curve_line_distance(end); }
