#pragma once
// Per-curve step of the dependent parametric curve rule: the points the curve depends on that its
// ends pass through get a PRUNED internal COINCIDENT with it. 1 when one was made, else 0.

class ZRV2_d_node_list;
class ZRV2_g_node;

int zrv2_prune_parametric_end_points(ZRV2_g_node* curve, ZRV2_d_node_list* internal);
