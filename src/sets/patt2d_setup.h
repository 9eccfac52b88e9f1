#pragma once
// Set-up of the two-dimensional patterns of a system before over-definition pruning: relations the
// patterns imply are added, constraints they make redundant are pruned, instance distances become
// pattern values, and what the patterns place by construction is pre-resolved.

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_idimension_system;
class ZRV2_node;
template <class T>
class ZRV2_stack;

// Resolve flag of a pre-resolved g_node.
inline constexpr unsigned kPatt2dPreResolvedFlag = 0x8000u;

// Runs the set-up on the system (see ZRV2_idimension_system::set_up_patt2d).
void zrv2_patt2d_setup(ZRV2_idimension_system* system);

// RESOLVED, moved to the resolved list, the next resolve-order number and flag 0x8000.
void zrv2_pre_resolve_g_node(ZRV2_g_node* g);
// RESOLVED unless PRUNED, REDUNDANT or BETWEEN_FIXED; moved to the resolved kit-made or application
// list when it lies in the kit-made or application list.
void zrv2_pre_resolve_d_node(ZRV2_d_node* d);
// A free, unsupported point, line, circle, ellipse or fixed-radius circle outside sets and without
// active value r_nodes.
bool zrv2_patt2d_can_pre_resolve(ZRV2_g_node* g);
// Whether the end link (at x, other end y) holds y rigidly off x for the tree check.
bool zrv2_patt2d_rigid_tree_link(ZRV2_h_node* link, ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_flag& mark_q);
// The tree of geometry hanging rigidly off the links on `links`; on success the output stacks hold
// each tree node after the nodes below it (its constraint, the node, then its link). False on a
// cycle or an unacceptable node or link.
bool zrv2_patt2d_collect_rigid_tree(ZRV2_stack<ZRV2_h_node>& links, ZRV2_flag& tree_mark, ZRV2_flag& mark_q,
                                    ZRV2_stack<ZRV2_g_node>& nodes, ZRV2_stack<ZRV2_d_node>& constraints,
                                    ZRV2_stack<ZRV2_h_node>& tree_links);
