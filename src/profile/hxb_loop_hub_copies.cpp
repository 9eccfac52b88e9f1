// The loop hub's use of duplicate-graph builders.

#include "profile/hxb_loop_hub_copies.h"

#include "manager/stack.h"
#include "profile/ds_builder.h"
#include "profile/ds_system.h"
#include "profile/hxb_loop_hub.h"

namespace {

// Passes the hub's requests on to a ds builder, turning the hub's stacks into the pointer and
// count pairs that building takes. Each function that takes a builder accepts null: a copy lookup
// then answers the node itself, and the others answer false or do nothing. A copy evaluation runs
// between activate and deactivate, while the write-back call does its own activation and leaves
// the owner system without an active builder.
std::vector<ZRV2_g_node*> as_array(ZRV2_stack<ZRV2_g_node>& stack) {
  std::vector<ZRV2_g_node*> out;
  out.reserve(stack.count());
  for (std::size_t i = 0; i < stack.count(); ++i) out.push_back(stack.at(i));
  return out;
}

}  // namespace

ZRV2_ds_builder* zrv2_hub_make_builder(ZRV2_hxb_loop_hub_g_node* hub) { return new ZRV2_ds_builder(hub); }

bool zrv2_hub_build_for_edges(ZRV2_ds_builder* builder, ZRV2_stack<ZRV2_g_node>& copied,
                              ZRV2_stack<ZRV2_g_node>& solved) {
  if (builder == nullptr) return false;
  const std::vector<ZRV2_g_node*> first = as_array(copied);
  const std::vector<ZRV2_g_node*> second = as_array(solved);
  // The arrays are locals, so the pointers handed over are valid only until this function returns.
  return builder->build_for_edges(first.data(), static_cast<int>(first.size()), second.data(),
                                  static_cast<int>(second.size()));
}

ZRV2_ds_builder* zrv2_hub_own_builder(ZRV2_hxb_loop_hub_g_node* hub) { return zrv2_ds_builder_of(hub); }

ZRV2_g_node* zrv2_hub_find_copy(ZRV2_ds_builder* builder, ZRV2_g_node* node) {
  return builder != nullptr ? builder->find_copy(node) : node;
}

bool zrv2_hub_system_has_active_builder(ZRV2_ds_builder* builder) {
  // A builder that has no ds system counts as having no active builder.
  if (builder == nullptr || builder->ds_system == nullptr) return false;
  return builder->ds_system->active_builder(builder->owner_system()) != nullptr;
}

bool zrv2_hub_activate(ZRV2_ds_builder* builder) { return builder != nullptr && builder->activate(); }

void zrv2_hub_deactivate(ZRV2_ds_builder* builder, int keep_transform) {
  if (builder != nullptr) builder->deactivate(keep_transform);
}

bool zrv2_hub_activate_and_write_back(ZRV2_ds_builder* builder) {
  if (builder == nullptr) return false;
  const bool active = builder->activate();
  // Copies that could not be refreshed hold stale positions: nothing is written back from them.
  if (active) builder->write_back();
  // Runs after a failed activation too, so the owner system is not left marked with this builder.
  if (builder->ds_system != nullptr) builder->ds_system->set_active_builder(builder->owner_system(), nullptr);
  return active;
}

bool zrv2_hub_collect_connected(ZRV2_g_node* node, std::vector<ZRV2_g_node*>& out) {
  return zrv2_collect_connected(node, out);
}

void zrv2_hub_free_builder(ZRV2_ds_builder* builder) {
  if (builder == nullptr) return;
  // The builder is emptied while it is still whole, then deleted; the caller's pointer dangles
  // afterwards.
  builder->clear();
  delete builder;
}
