#pragma once
// Checks of the over-definition pruning that the star and support methods ask of a group of
// constraint links before accepting a configuration.

#include "prune/link_tests.h"

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_h_node;
template <class T>
class ZRV2_stack;

// True when the links hold two points of different equivalence classes COINCIDENT with lines of one
// direction class whose fixed direction lies within 0.2 (absolute cross product of unit directions)
// of the fixed direction of `axis`.
bool zrv2_symmetry_parallel_degenerate(ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* axis);
// Pushes the non-angular constraints joining the rigid cluster of partner_1 to that of partner_2;
// clusters run through rigid-link (0x100) constraints and stop at fixed public nodes, the owners
// excluded; a free circle partner counts only within its equivalence class. True when both
// clusters contain a fixed public node.
bool zrv2_constraints_between_clusters(ZRV2_g_node* own_1, ZRV2_g_node* own_2, ZRV2_g_node* partner_1,
                                       ZRV2_g_node* partner_2, ZRV2_stack<ZRV2_d_node>& out);
