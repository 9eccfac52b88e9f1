#pragma once
// The walk behind ZRV2_g_node::collect_component and its overrides (numerical nodes, equal-distance
// chains): the unsettled component reached from a node, depth first in the order of a call per node,
// its levels on the heap (a component is as long as the host makes a chain).

template <class T>
class ZRV2_stack;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;

// From `root` (reached from `from`; `start` 1 for the walk's first node, which is walked even when
// settled): marks and records every node reached in `visited`, pushes the settled nodes that end the
// walk (and the settled groups of the equal-distance members crossed) on `boundary`, and every link
// crossed on `links` when given. 1 when the component is bounded by settled geometry; 0 when an
// equal-distance group crossed is not settled, or the mark holds no bit at a plain node.
int zrv2_collect_component_walk(ZRV2_g_node* root, ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_g_node* from,
                                ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& visited, int start,
                                ZRV2_stack<ZRV2_h_node>* links);
