#pragma once
// Services of the over-definition rules on rigid clusters and star spokes.

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_d_node;
template <class T>
class ZRV2_stack;

// Pushes the non-angular constraints joining the rigid cluster of partner_1 to that of partner_2;
// true when both clusters contain a fixed public node.
int zrv2_constraints_between_clusters(ZRV2_g_node* own_1, ZRV2_g_node* own_2, ZRV2_g_node* partner_1,
                                      ZRV2_g_node* partner_2, ZRV2_stack<ZRV2_d_node>& out);
// Pairs four links into two star spoke pairs; true when they pair (pairs[0..1] and pairs[2..3]).
int zrv2_match_star_spokes(ZRV2_h_node* const links[4], ZRV2_h_node* pairs[4]);
