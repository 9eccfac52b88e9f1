#pragma once
// The equal-distance rule family of the over-definition pass: one dispatcher runs 22 walkers over
// the lists of a dimension system; each walker applies one sub-rule to the nodes it visits. The
// sub-rules read configurations held together by the members of equality groups of distances and
// add the constraint the configuration implies (IDENTICAL, COINCIDENT, PARALLEL, PERPENDICULAR,
// TANGENT, SYMMETRIC, MIDPOINT or a further group member), merge groups whose common values must
// agree, or mark an implied constraint PRUNED. Every added constraint goes into the internal list
// the dispatcher was given. Each function answers nonzero when it changed something.

#include <vector>

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_d_node_list;
class ZRV2_h_node;
class ZRV2_manager_globals;

// ---- dispatcher and walkers ----
int zrv2_prune_quadrilateral_parallels(ZRV2_d_node_list* internal, ZRV2_manager_globals* context);
int zrv2_prune_zero_distance_groups(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
int zrv2_prune_point_foot_perpendiculars(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
int zrv2_prune_strip_crossing_perpendiculars(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
int zrv2_prune_equal_group_merges(ZRV2_g_node_list* unknown);
int zrv2_prune_rhombus_parallels(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
int zrv2_prune_concentric_tangent_distances(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
int zrv2_prune_collinear_equal_distances(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
int zrv2_prune_circle_radius_rules(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
int zrv2_prune_chord_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
int zrv2_prune_tangent_radius_members(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// Does nothing when `circles` (CIRCLE geometries of the counts record) is 0.
int zrv2_prune_circle_equal_distance_rules(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int circles);
int zrv2_prune_strip_identical_lines(ZRV2_d_node_list* internal);
int zrv2_prune_equidistant_point_parallels(ZRV2_d_node_list* internal);
int zrv2_prune_symmetric_point_pairs(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int equal_distances,
                                     ZRV2_manager_globals* context);
int zrv2_prune_degenerate_right_isosceles(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int equal_distances,
                                          ZRV2_manager_globals* context);
int zrv2_prune_circle_coincidence_rules(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                        ZRV2_manager_globals* context);
int zrv2_prune_fixed_pair_midpoints(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int equal_distances,
                                    ZRV2_manager_globals* context);
int zrv2_prune_point_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_manager_globals* context);
int zrv2_prune_symmetric_line_pairs(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                    ZRV2_manager_globals* context);
int zrv2_prune_parallel_pair_identities(ZRV2_d_node_list* internal);

// Per-node entry points beside the walkers.
bool zrv2_circle_rule_positive(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
int zrv2_circle_set_rule_call(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
// The point-pair rule of the equal-distance groups on every member of the list whose first end link
// is active.
int zrv2_prune_equal_distance_markers(ZRV2_d_node_list* list);
int zrv2_point_foot_perpendiculars_at(ZRV2_g_node* p, ZRV2_d_node_list* internal);
int zrv2_strip_crossing_perpendiculars_at(ZRV2_g_node* m, ZRV2_d_node_list* internal);
int zrv2_parallel_pair_identities_at(ZRV2_d_node* member, ZRV2_d_node_list* internal);

// ---- whole groups ----
int zrv2_collapse_zero_distance_group(ZRV2_g_node* group, ZRV2_d_node_list* internal);
int zrv2_merge_groups_of_equal_distances(ZRV2_g_node* group);
int zrv2_rhombus_parallels_in_group(ZRV2_g_node* group, ZRV2_d_node_list* internal);
int zrv2_concentric_tangent_distances_at(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
int zrv2_tangent_radius_members_in_group(ZRV2_g_node* group, ZRV2_d_node_list* internal);
// The collecting steps of the group merge: each pushes the group node of every equal-distance member
// it finds whose group number differs from `number`, the group being processed.
struct zrv2_group_collector {
  int number;                        // the group being processed
  std::vector<ZRV2_g_node*> groups;  // group nodes found, in the order found

  void take(ZRV2_d_node* member);
  void take_between(ZRV2_g_node* x, ZRV2_g_node* y);
};
// The first line through A known parallel to the line B (written to *l), with the group of the member
// between it and B; 0 when none.
int zrv2_find_parallel_through_point(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node*& l, zrv2_group_collector& c);
// The groups of the members from the points on L to B, then from the points on B to L.
void zrv2_collect_groups_from_points_to_line(ZRV2_g_node* l, ZRV2_g_node* b, zrv2_group_collector& c);
// The groups of the members across the strip: between points of L and B on a line perpendicular to L.
void zrv2_collect_groups_across_strip(ZRV2_g_node* l, ZRV2_g_node* b, zrv2_group_collector& c);
// Parallel lines M through A and N through B perpendicular to AB (written out), with the group of the
// member between them; 0 when none.
int zrv2_collect_groups_of_perpendicular_strip(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node*& m, ZRV2_g_node*& n,
                                               zrv2_group_collector& c);
// The groups whose members are as long as AB: across the strip of AB and through parallelograms.
void zrv2_collect_groups_equal_to_point_pair(ZRV2_g_node* a, ZRV2_g_node* b, zrv2_group_collector& c);
// The member step of the merge for one pair: two points; a line and a further non-point geometry;
// a point P and a geometry B (through the parallel to B through P).
void zrv2_collect_groups_equal_to_pair(ZRV2_g_node* a, ZRV2_g_node* b, zrv2_group_collector& c);
void zrv2_collect_groups_of_strip(ZRV2_g_node* l, ZRV2_g_node* b, zrv2_group_collector& c);
void zrv2_collect_groups_of_point_line(ZRV2_g_node* p, ZRV2_g_node* b, zrv2_group_collector& c);
int zrv2_add_tangent_radius_member(ZRV2_g_node* m, ZRV2_g_node* n, ZRV2_g_node* group, ZRV2_d_node_list* internal);
// A new equal-distance member between g1 and g2 in the group, in `list`, prepared for evaluation.
ZRV2_d_node* zrv2_new_equal_distance_member(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* group,
                                            ZRV2_d_node_list* list);

// ---- equal distances from one point ----
int zrv2_collinear_equal_distances_at(ZRV2_g_node* p, ZRV2_d_node_list* internal);
int zrv2_symmetric_point_pairs_at(ZRV2_g_node* p, ZRV2_d_node_list* internal);
int zrv2_degenerate_right_isosceles_at(ZRV2_g_node* p, ZRV2_d_node_list* internal);
int zrv2_fixed_pair_midpoints_at(ZRV2_g_node* p, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal);
int zrv2_add_midpoint_if_free(ZRV2_g_node* p, ZRV2_g_node* q1, ZRV2_g_node* q2, ZRV2_g_node_list* unknown,
                              ZRV2_d_node_list* internal);
int zrv2_equal_distance_coincidences_at(ZRV2_g_node* p, ZRV2_d_node_list* internal);
// The projections of Y and Z onto W lie on one side of X's projection (beyond X's linear resolution).
bool zrv2_same_side_along_line(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* z, ZRV2_g_node* w);

// ---- equal distances between lines and point pairs ----
int zrv2_quadrilateral_parallels_in_group(ZRV2_g_node* group, ZRV2_d_node_list* internal);
// 0 nothing to add; 1 isosceles trapezoid (nothing); 2 x must be parallel to y; 3 L1 must be
// parallel to L2; 4 all sides already parallel in pairs.
int zrv2_classify_equal_quadrilateral(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d, ZRV2_g_node* l1,
                                      ZRV2_g_node* l2, ZRV2_g_node* x, ZRV2_g_node* y);
int zrv2_strip_identical_lines_at(ZRV2_h_node* end, ZRV2_d_node_list* internal);
int zrv2_equidistant_point_parallels_at(ZRV2_h_node* end, ZRV2_d_node_list* internal);
int zrv2_symmetric_line_pairs_at(ZRV2_g_node* line, ZRV2_d_node_list* internal);
ZRV2_g_node* zrv2_fixed_anchor_of_line(ZRV2_g_node* line);

// ---- equal distances on and around circles ----
int zrv2_chord_coincidences_at(ZRV2_g_node* curve, ZRV2_d_node_list* internal);
int zrv2_symmetric_points_on_circle(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
int zrv2_tangent_lines_at_radius(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
int zrv2_tangent_circles_at_radius(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
int zrv2_mirrored_circle_configuration(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
int zrv2_mirrored_point_pairs(ZRV2_g_node* axis, ZRV2_g_node* b, ZRV2_g_node* g, ZRV2_g_node* r,
                              ZRV2_d_node_list* internal);
int zrv2_axis_points_on_circle(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
