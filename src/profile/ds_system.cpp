/*
 * Counts the holders of one duplicate dimension system and its transform, creating both when
 * missing and deleting both when the count reaches zero. Two small tables, searched linearly, sit
 * beside them: one maps a system to a borrowed active builder, the other owns the builder kept
 * with a node. The destructor deletes system and transform whatever the count says.
 */
#include "profile/ds_system.h"

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "profile/ds_builder.h"

ZRV2_ds_system::~ZRV2_ds_system() {
  // Kept copy sets normally go with their nodes; any left are cleared (releasing) first.
  while (!kept_.empty()) drop_builder(kept_.back().node);
  delete system;
  system = nullptr;
  delete transform;
  transform = nullptr;
}

void ZRV2_ds_system::acquire() {
  ++reference_count;
  if (system == nullptr) system = new ZRV2_idimension_system(manager);
  if (transform == nullptr) transform = new ZRV2_transform_2d();
}

void ZRV2_ds_system::release() {
  if (reference_count <= 0) return;
  if (--reference_count > 0) return;
  // The active table is keyed by address, so this entry must go before the delete; otherwise a
  // later system at the same address would find the old builder.
  set_active_builder(system, nullptr);
  delete system;
  system = nullptr;
  delete transform;
  transform = nullptr;
  next_id = 0;
}

ZRV2_ds_builder* ZRV2_ds_system::active_builder(const ZRV2_idimension_system* s) const {
  for (const active_entry& e : active_)
    if (e.system == s) return e.builder;
  return nullptr;
}

void ZRV2_ds_system::set_active_builder(ZRV2_idimension_system* s, ZRV2_ds_builder* builder) {
  for (auto it = active_.begin(); it != active_.end(); ++it) {
    if (it->system != s) continue;
    if (builder == nullptr) {
      active_.erase(it);
    } else {
      it->builder = builder;
    }
    return;
  }
  if (builder != nullptr && s != nullptr) active_.push_back({s, builder});
}

ZRV2_ds_builder* ZRV2_ds_system::kept_builder(const ZRV2_g_node* node) const {
  for (const kept_entry& e : kept_)
    if (e.node == node) return e.builder;
  return nullptr;
}

void ZRV2_ds_system::keep_builder(ZRV2_g_node* node, ZRV2_ds_builder* builder) {
  drop_builder(node);
  if (node != nullptr && builder != nullptr) kept_.push_back({node, builder});
}

void ZRV2_ds_system::drop_builder(const ZRV2_g_node* node) {
  for (auto it = kept_.begin(); it != kept_.end(); ++it) {
    if (it->node != node) continue;
    ZRV2_ds_builder* const builder = it->builder;
    // Erased before clear(), so kept_builder no longer finds the set while it is being cleared.
    kept_.erase(it);
    builder->clear();
    delete builder;
    return;
  }
}
