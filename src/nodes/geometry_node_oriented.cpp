// The nested numerical resolution of one geometry node and the orientation check of an oriented
// node's constraints.

#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "numeric/local_subdiagram.h"

namespace {
// No constraint holds a cluster together: the node is the only member.
int no_cluster(ZRV2_d_node*) { return 0; }
}  // namespace

// The node alone is solved numerically as a local subdiagram against everything its constraints
// reach, which stays where it is; the subdiagram moves the node's geometry in place. 1 when solved.
int ZRV2_g_node::resolve_by_subdiagram() {
  if (context == nullptr) return 0;
  ZRV2_local_subdiagram local(this, &no_cluster, context, global_data);
  local.collect_nodes();
  local.remove_inactive_nodes(0);
  if (local.primary_count() == 0) return 0;
  local.compute_size();
  const int code = local.compute(0, 0, 0, 1);
  return code == 2 || code == 3 ? 1 : 0;  // 2 and 3: solved
}

// A node oriented by its resolution (orientation neither 0 nor -1 after a reset) checks each pair of
// active constraints that run to one far geometry: the pair only fixes the configuration when both
// keep the sense their data asks of the current positions. Answers the number of such pairs in which
// one does not; 0 for a node without an orientation.
int ZRV2_g_node::check_constraint_orientation() {
  if (orientation == 0 || orientation == -1 || end_links == nullptr || end_links->head == nullptr) return 0;
  int conflicts = 0;
  ZRV2_node* const head = end_links->head;
  ZRV2_node* a = head;
  for (int i = 0; i < end_links->active_count; ++i, a = a->next) {
    auto* const link_a = static_cast<ZRV2_h_node*>(a);
    ZRV2_d_node* const da = zrv2_walk::constraint_of(link_a);
    ZRV2_g_node* const far_a = zrv2_walk::far_node(link_a);
    if (da == nullptr || far_a == nullptr) continue;
    ZRV2_node* b = a->next;
    for (int j = i + 1; j < end_links->active_count; ++j, b = b->next) {
      auto* const link_b = static_cast<ZRV2_h_node*>(b);
      ZRV2_d_node* const db = zrv2_walk::constraint_of(link_b);
      if (db == nullptr || db == da || zrv2_walk::far_node(link_b) != far_a) continue;
      if (!da->alignment_holds() || !db->alignment_holds()) ++conflicts;
    }
    if (a->next == head) break;
  }
  return conflicts;
}
