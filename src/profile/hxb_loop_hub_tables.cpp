#include "profile/hxb_loop_hub_tables.h"

#include "profile/hxb_loop_hub.h"

bool zrv2_rebuild_loop_hub_edge_tables(ZRV2_g_node* hub) {
  // A node of the hub kind without a loop has no tables to build.
  ZRV2_hxb_loop_hub_g_node* const loop_hub = zrv2_as_loop_hub(hub);
  return loop_hub != nullptr ? loop_hub->rebuild_edges() : true;
}

bool zrv2_clear_loop_hub_edge_tables(ZRV2_g_node* hub) {
  if (ZRV2_hxb_loop_hub_g_node* const loop_hub = zrv2_as_loop_hub(hub)) loop_hub->clear_edges();
  return true;
}
