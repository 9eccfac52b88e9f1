#pragma once
// Holder of the profile component's duplicate node graph of one model. Made by the manager at its
// construction and deleted with it; its end frees only itself.

class ZRV2_manager;

class ZRV2_ds_system {
 public:
  explicit ZRV2_ds_system(ZRV2_manager* manager_) : manager(manager_) {}
  ZRV2_ds_system(const ZRV2_ds_system&) = delete;
  ZRV2_ds_system& operator=(const ZRV2_ds_system&) = delete;

  ZRV2_manager* manager;  // not owned
};
