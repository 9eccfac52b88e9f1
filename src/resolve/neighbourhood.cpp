// The neighbourhood of a geometry node: the node and every node rigidly identified with it (identity
// constraints not inactive at both ends, and the linked nodes), which the resolution treats as one
// geometry. Shared-partner searches compare two such neighbourhoods.

#include "resolve/neighbourhood.h"

#include "foundation/containers/flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"

namespace {

void collect(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark) {
  // An explicit work stack: identity chains can be long.
  ZRV2_stack<ZRV2_g_node> work;
  work.push(g);
  while (ZRV2_g_node* const n = work.pop()) {
    if (mark.is_marked(n)) continue;
    mark.mark(n);
    stack.push(n);
    zrv2_walk::for_all_links(n->end_links, [&](ZRV2_h_node* link) {
      if (!zrv2_walk::is_identity(zrv2_walk::constraint_of(link)) || zrv2_walk::both_links_inactive(link)) return;
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (far != nullptr && !mark.is_marked(far)) work.push(far);
    });
    if (n->linked_nodes != nullptr)
      for (ZRV2_g_node** linked = n->linked_nodes; *linked != nullptr; ++linked)
        if (!mark.is_marked(*linked)) work.push(*linked);
  }
}

}  // namespace

int zrv2_collect_neighbourhood(ZRV2_g_node* node, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark, int /*mode*/) {
  if (node == nullptr || mark.bit() == 0) return 0;
  collect(node, stack, mark);
  return 1;
}
