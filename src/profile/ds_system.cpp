#include "profile/ds_system.h"

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"

ZRV2_ds_system::~ZRV2_ds_system() {
  // Builders release before the manager goes; whatever is left is freed here.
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
