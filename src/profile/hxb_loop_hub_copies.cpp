// The loop hub's use of duplicate-graph builders.

#include "profile/hxb_loop_hub_copies.h"

#include "manager/stack.h"

// PROVISIONAL: the duplicate node graph builder (ZRV2_ds_builder) is not built; no builder is made,
// so the hub works on the original nodes, and the operations below have nothing to act on.
ZRV2_ds_builder* zrv2_hub_make_builder(ZRV2_hxb_loop_hub_g_node*) { return nullptr; }

bool zrv2_hub_build_for_edges(ZRV2_ds_builder* builder, ZRV2_stack<ZRV2_g_node>&, ZRV2_stack<ZRV2_g_node>&) {
  // PROVISIONAL: no builder exists to build (see zrv2_hub_make_builder).
  return builder != nullptr;
}

ZRV2_g_node* zrv2_hub_find_copy(ZRV2_ds_builder*, ZRV2_g_node* node) {
  // PROVISIONAL: copy lookup of the duplicate node graph is not built; the node stands for itself.
  return node;
}

bool zrv2_hub_activate(ZRV2_ds_builder* builder) {
  // PROVISIONAL: activation of the duplicate node graph is not built.
  return builder == nullptr;
}

bool zrv2_hub_write_back(ZRV2_ds_builder* builder) {
  // PROVISIONAL: write-back of the duplicate node graph is not built.
  return builder == nullptr;
}

void zrv2_hub_deactivate(ZRV2_ds_builder*, int) {
  // PROVISIONAL: deactivation of the duplicate node graph is not built.
}

void zrv2_hub_free_builder(ZRV2_ds_builder*) {
  // PROVISIONAL: no builder is ever made (see zrv2_hub_make_builder), so none is freed here.
}
