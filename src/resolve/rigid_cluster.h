#pragma once
// Rigid-cluster collection: the nodes one relation ties so tightly that they act as one geometry.

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_flag;
template <class T>
class ZRV2_stack;

// Collects the cluster of `start` in `relation` onto `stack`, marking with `mark` (the caller
// clears). With `counting` the equations to the rest (running count `equations`, by value through
// the recursion) must not exceed the freedoms (running total in *total when given). *identified is
// set when a link identified the relation. 1 on success, 0 when the cluster cannot stand as one.
int zrv2_collect_rigid_cluster(ZRV2_g_node* start, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark, int relation,
                               int counting, int* identified, int equations, int* total, ZRV2_h_node* via);
// zrv2_collect_rigid_cluster with a local identified flag; 1 only when it succeeded and a link
// identified the relation.
int zrv2_rigid_cluster_identified(ZRV2_g_node* start, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark, int relation,
                                  int counting, int equations, int* total);
// True when the cluster of the offset node `offset` in the curve relation (4) can give no
// representative, whatever else it holds: the offset is unresolved and its root is no offset, of a
// public kind, fixed or frozen. A collection from an unresolved offset either fails (no
// representative) or takes the offset and, after it, its root; the representative search ends with
// none at a fixed public member. False when it cannot tell.
bool zrv2_offset_cluster_held_by_fixed_root(ZRV2_g_node* offset);
// True when a member of the cluster of `representative` in `relation` still holds an open link to
// a kit-made geometry node outside the cluster (a chord line drawn through a member, say). Such a
// node is no governing partner of the cluster's resolved set, and the set moves only its members:
// the node must be resolved first, so that it is placed after the set has moved the member it hangs
// on. Midpoint stars and the internal node kinds (numbers, vectors, stars) do not count.
bool zrv2_cluster_awaits_kit_nodes(ZRV2_g_node* representative, int relation);
