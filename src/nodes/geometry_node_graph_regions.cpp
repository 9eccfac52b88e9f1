// Change regions and inconsistency marking: the base bodies of the geometry node (the work is done
// by graph/change_regions.cpp).

#include "graph/change_regions.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

// The code a node carries after set_not_consistent_status; 8 when an override set none.
int carried_code(const ZRV2_g_node* g) {
  return g->status >= NOT_CONSISTENT_DIMENSIONS && g->status <= NOT_CONSISTENT_UNKNOWN ? g->status
                                                                                       : NOT_CONSISTENT_UNKNOWN;
}

}  // namespace

void ZRV2_g_node::set_not_consistent_status() { zrv2_set_not_consistent_status(this, UNKNOWN); }

int ZRV2_g_node::not_consistent_code() { return zrv2_refined_not_consistent_code(this); }

// The nodes already on `stack` are further starts of the same region (callers push the second end
// of a constraint there); the stack is left as it was.
int ZRV2_g_node::collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) {
  zrv2_collect_not_changed_regions(this, 0, stack, 0, nullptr);
  return 1;
}

// Without a region mark every node reached is reset.
void ZRV2_g_node::reset_transforms() { zrv2_reset_region_transforms(this, nullptr); }

void ZRV2_g_node::mark_not_consistent_region() { zrv2_mark_not_consistent_region(this, carried_code(this)); }

void ZRV2_g_node::mark_not_consistent() {
  // The code is spread only from a node that had been resolved: an UNRESOLVED node failed before
  // any placement, so its constraints keep their statuses.
  const bool was_unresolved = status == UNRESOLVED;
  set_not_consistent_status();
  // The region mark: the not-changed search leaves it on every node it reached, the reset clears it
  // from those it resets, and the guard clears what is left.
  ZRV2_auto_reset_flag region(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(region)) return;
  zrv2_collect_not_changed_region(this, 0, nullptr, 0, &region);
  if (!was_unresolved) mark_not_consistent_region();
  zrv2_reset_region_transforms(this, &region);
}
