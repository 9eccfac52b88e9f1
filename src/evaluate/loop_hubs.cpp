// The dimension system's loop-hub passes over its geometry lists.

#include "evaluate/dimension_system.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "profile/hxb_loop_hub_tables.h"

namespace {

// Runs op on the loop hubs of four of the system's lists. A failing hub does not end the walk: the
// hubs after it still get op, and the result is false if one failed, true when there are none.
template <class Op>
bool each_loop_hub(ZRV2_idimension_system* s, Op op) {
  ZRV2_g_node_list* const lists[] = {&s->unknown_list, &s->level_1_list, &s->resolved_list, &s->unresolved_list};
  bool all = true;
  for (ZRV2_g_node_list* list : lists)
    list->for_each_flat([&](ZRV2_g_node* g) {
      if (g->is_hxb_loop_hub() && !op(g)) all = false;
    });
  return all;
}

}  // namespace

bool ZRV2_idimension_system::rebuild_loop_hubs() { return each_loop_hub(this, zrv2_rebuild_loop_hub_edge_tables); }

bool ZRV2_idimension_system::clear_loop_hubs() { return each_loop_hub(this, zrv2_clear_loop_hub_edge_tables); }
