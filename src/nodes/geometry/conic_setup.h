#pragma once
// Set-up of the conics of a system before an evaluation: rho variables and equations, control point
// nodes with their DEPENDENCE and end coincidences, and the rigid and scalable sets that wrap conics
// that cannot change shape. Everything made lives in the system's lists.

class ZRV2_g_node;
class ZRV2_g_node_filter;
class ZRV2_h_node;
class ZRV2_idimension_system;
class ZRV2_node_list;
class ZRV2_conic_g_node;
template <class T>
class ZRV2_stack;

// Prepares the conic nodes of the system; nothing when the counts record has no conic.
void zrv2_conic_setup(ZRV2_idimension_system* system);

// Prepares every conic of `list` (top level), and the conics in the member lists of sets (kinds 7-9)
// with the top-level flag off.
void zrv2_prepare_conics_in_list(ZRV2_node_list* list, ZRV2_node_list* member_list, ZRV2_node_list* constraint_list,
                                 int top_level);
// Wraps the top-level conics of `list` that cannot change shape into rigid sets and the SCALABLE ones
// into scalable sets.
void zrv2_group_rigid_conics(ZRV2_node_list* list, ZRV2_node_list* constraint_list);
// One set per conic of the stack (SET 9, or SCALABLE_SET 7 with `scalable`) in the member list.
void zrv2_make_conic_sets(ZRV2_stack<ZRV2_conic_g_node>& conics, ZRV2_node_list* member_list,
                          ZRV2_node_list* constraint_list, int scalable);
// False when an equation already ties the rho variable to the other one (+1/-1, constant 0) or, with
// no other variable, fixes it at `value` (one term -1); true otherwise.
bool zrv2_rho_equation_missing(ZRV2_g_node* rho_variable, ZRV2_g_node* other_rho_variable, double value);
// The node itself when it is a RIGID (SCALABLE) conic; else the first such conic reached depth-first
// over identity-flagged constraints other than `arriving`, skipping nodes the filter rejects; or null.
ZRV2_g_node* zrv2_find_rigid_conic_by_identity(ZRV2_g_node* node, ZRV2_h_node* arriving, ZRV2_g_node_filter* filter);
ZRV2_g_node* zrv2_find_scalable_conic_by_identity(ZRV2_g_node* node, ZRV2_h_node* arriving, ZRV2_g_node_filter* filter);
