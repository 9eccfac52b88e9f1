// Rigid clusters: collecting the nodes one relation ties together, choosing the node that stands
// for them, and resolving them as one set.

#include "resolve/rigid_cluster.h"

#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/constraint_census.h"

int ZRV2_d_node::identifies_in_relation(int relation) { return implies_relation_loose(relation); }
int ZRV2_d_node::counts_for_relation(int relation) { return applies_to_relation(relation); }

int ZRV2_g_node::cluster_method(ZRV2_g_node**, ZRV2_stack<ZRV2_h_node>*, ZRV2_constraint_census*) {
  support_relation = 5;
  return 0;  // PROVISIONAL: not built yet
}
int ZRV2_g_node::cluster_start_allowed(int, ZRV2_g_node**) { return 0; }  // PROVISIONAL: not built yet
ZRV2_g_node* ZRV2_g_node::find_cluster_representative(int, ZRV2_stack<ZRV2_h_node>*, int*) {
  return nullptr;  // PROVISIONAL: not built yet
}
void ZRV2_g_node::collect_cluster_boundary_links(ZRV2_stack<ZRV2_h_node>&, int) {}  // PROVISIONAL: not built yet
int ZRV2_g_node::resolve_as_resolved_set(ZRV2_node_list*, ZRV2_node_list*, ZRV2_stack<ZRV2_h_node>&) {
  return 0;  // PROVISIONAL: not built yet
}

int zrv2_collect_rigid_cluster(ZRV2_g_node*, ZRV2_stack<ZRV2_g_node>&, ZRV2_flag&, int, int, int*, int, int*,
                               ZRV2_h_node*) {
  return 0;  // PROVISIONAL: not built yet
}
int zrv2_rigid_cluster_identified(ZRV2_g_node*, ZRV2_stack<ZRV2_g_node>&, ZRV2_flag&, int, int, int, int*) {
  return 0;  // PROVISIONAL: not built yet
}
