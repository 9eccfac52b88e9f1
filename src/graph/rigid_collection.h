#pragma once
// Graph-analysis services over geometry nodes used by the node model: the rigid (identity) cluster
// of a node, a node with its attached nodes, and the two ends of a dependence constraint.

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_h_node;
class ZRV2_auto_reset_flag;
template <class T>
class ZRV2_stack;

// Pushes g and every g_node reached from it through identity links, marking each with `mark` (so a
// node is pushed once). Which links: every link with `all_links`; else with `include_inactive` every
// link not inactive at both ends; else the active links. `application_only` skips identity
// constraints that are not on their system's main list; `linked_nodes` also walks each node's
// linked nodes. The links taken are pushed on `links` when given. Nothing without a mark bit.
void zrv2_collect_rigidly_connected(ZRV2_g_node* g, ZRV2_auto_reset_flag& mark, ZRV2_stack<ZRV2_g_node>& stack,
                                    ZRV2_stack<ZRV2_h_node>* links, int include_inactive, int all_links,
                                    int application_only, int linked_nodes);

// Pushes the attached nodes of g recursively (in index order), then g itself: attached nodes stand
// before the node that holds them. A node already on the current chain is not entered again.
void zrv2_collect_with_attached(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack);

// The dependent (first) and the depended-on (second) geometry of a DEPENDENCE, SIMPLE_DEPENDENCE,
// CP_DEPENDENCE or RESOLVING_DEPENDENCE constraint; null for other kinds and for null.
ZRV2_g_node* zrv2_dependence_first_end(const ZRV2_d_node* d);
ZRV2_g_node* zrv2_dependence_second_end(const ZRV2_d_node* d);
