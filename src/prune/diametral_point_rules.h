#pragma once
// Rules on one circle X and points reached from it along lines through X's centre. With a constraint
// list (linking mode) a rule adds the internal constraint the figure implies and counts what it added;
// without one (pruning mode) it releases PRUNED the constraint the figure makes redundant.

class ZRV2_d_node_list;
class ZRV2_g_node;

// E and v at twice the radius from the centre B along lines through B: the circle through v
// concentric with X passes through E.
int zrv2_prune_double_radius_points(ZRV2_g_node* circle, ZRV2_d_node_list* list);
int zrv2_prune_double_radius_points_pruning(ZRV2_g_node* circle);
// P and Q touched by two parallel tangents are diametral: lines through them parallel to a line
// through the centre lie at equal distances from it.
int zrv2_prune_diametral_tangent_points(ZRV2_g_node* circle, ZRV2_d_node_list* list);
int zrv2_prune_diametral_tangent_points_pruning(ZRV2_g_node* circle);
