// Whether a loop hub may move a node of its loop.

#include "resolve/loop_movable.h"

#include "nodes/end_link_walk.h"
#include "zrv/zrv_enums.h"

bool zrv2_is_loop_movable(ZRV2_g_node* node) {
  using namespace zrv2_walk;
  if (node == nullptr) return false;
  ZRV2_stack<ZRV2_g_node> hubs;
  node->collect_loop_hubs(hubs, 0);
  // A node on no hub answers false, and so does one on several, because the far nodes below are
  // compared with a single hub.
  if (hubs.count() != 1) return false;
  ZRV2_g_node* const hub = hubs.at(0);
  if (node->effective_fixity() != kFixityFree || node->containing_set(0) != nullptr) return false;
  if (node->r_links != nullptr && node->r_links->total_count > 0) return false;
  bool ties_out = false;
  for_active_links(node->end_links, [&](ZRV2_h_node* link) {
    if (ties_out) return;
    ZRV2_d_node* const d = constraint_of(link);
    // Loop spokes are passed over before any far hubs are gathered, so they cannot tie the node
    // out.
    if (d == nullptr || d->is_loop_spoke() != 0) return;
    ZRV2_g_node* const far = far_node(link);
    if (far == nullptr || far == node) return;
    // The far node must hang on the same hub.
    ZRV2_stack<ZRV2_g_node> far_hubs;
    far->collect_loop_hubs(far_hubs, 0);
    // One shared hub is enough, even where the far node hangs on others as well.
    bool same = false;
    for (std::size_t i = 0; i < far_hubs.count(); ++i) same = same || far_hubs.at(i) == hub;
    if (!same) ties_out = true;
  });
  return !ties_out;
}
