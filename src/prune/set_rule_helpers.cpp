#include "prune/set_rule_helpers.h"

#include "graph/rigid_collection.h"
#include "manager/auto_flag.h"
#include "nodes/typed_node_lists.h"
#include "prune/position_set_rules.h"

namespace zrv2_set_rules {

void collect_active_links(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& out) {
  ZRV2_h_node_list* const list = node != nullptr ? node->end_links : nullptr;
  if (list == nullptr) return;
  ZRV2_node* link = list->head;
  for (std::int32_t i = 0; link != nullptr && i < list->active_count; ++i) {
    out.push(static_cast<ZRV2_h_node*>(link));
    link = link->next;
    if (link == list->head) break;
  }
}

// The constraints that hold the node rigidly to its cluster: the identity links the rigid-connection
// walk crosses from it (active links only, each node once).
void collect_rigid_constraints(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& out) {
  if (node == nullptr) return;
  ZRV2_auto_reset_flag mark(node);
  ZRV2_stack<ZRV2_g_node> nodes;
  zrv2_collect_rigidly_connected(node, mark, nodes, &out, 0, 0, 0, 0);
}

// PROVISIONAL: waits for the scalable set occurrence subdiagram of the numerical solver; no constraint is kept and the set stays unplaced.
int solve_scalable_set_occurrence(ZRV2_g_node* /*set*/, int /*fixed_from_lines*/, ZRV2_stack<ZRV2_d_node>& /*used*/,
                                  ZRV2_set_placement_lists& /*lists*/, ZRV2_known_record* /*record*/) {
  return 0;
}

}  // namespace zrv2_set_rules
