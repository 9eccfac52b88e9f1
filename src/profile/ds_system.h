#pragma once
// Holder of the profile component's duplicate node graph of one model: the one duplicate dimension
// system that every copy set (ZRV2_ds_builder) of the manager shares. Made by the manager at its
// construction and deleted with it. The duplicate system lives while at least one builder holds it
// (acquire / release); the last release deletes it and restarts the equivalence-class ids at 1.

#include <vector>

class ZRV2_manager;
class ZRV2_idimension_system;
class ZRV2_ds_builder;
class ZRV2_g_node;
class ZRV2_transform_2d;

class ZRV2_ds_system {
 public:
  explicit ZRV2_ds_system(ZRV2_manager* manager_) : manager(manager_) {}
  ~ZRV2_ds_system();
  ZRV2_ds_system(const ZRV2_ds_system&) = delete;
  ZRV2_ds_system& operator=(const ZRV2_ds_system&) = delete;

  // Count plus one; creates the duplicate system and the transform record when missing.
  void acquire();
  // Count minus one; at zero deletes the duplicate system and the transform record and resets the
  // id counter. A release without an acquisition does nothing.
  void release();
  // The next equivalence-class id (the counter plus one, which the counter then keeps).
  int next_class_id() { return ++next_id; }

  // The builder active on `system` (the owner system of an activated copy set, or the duplicate
  // system itself); null when none.
  ZRV2_ds_builder* active_builder(const ZRV2_idimension_system* system) const;
  // Installs (or, with null, removes) the active builder of `system`.
  void set_active_builder(ZRV2_idimension_system* system, ZRV2_ds_builder* builder);

  // The copy set kept with a node (made by zrv2_make_ds_builder); null when none.
  ZRV2_ds_builder* kept_builder(const ZRV2_g_node* node) const;
  // Keeps `builder` (owned from here) with the node; an earlier one is cleared and deleted.
  void keep_builder(ZRV2_g_node* node, ZRV2_ds_builder* builder);
  // Clears and deletes the copy set kept with the node, if any.
  void drop_builder(const ZRV2_g_node* node);

  ZRV2_manager* manager;                     // not owned
  ZRV2_idimension_system* system = nullptr;  // owned; the duplicate dimension system
  int next_id = 0;                           // last equivalence-class id handed out
  int reference_count = 0;                   // acquisitions not yet released
  ZRV2_transform_2d* transform = nullptr;    // owned, identity while held; see ZRV2_ds_builder::deactivate

 private:
  struct active_entry {
    ZRV2_idimension_system* system;
    ZRV2_ds_builder* builder;
  };
  struct kept_entry {
    const ZRV2_g_node* node;
    ZRV2_ds_builder* builder;  // owned
  };
  std::vector<active_entry> active_;  // at most one entry per system
  std::vector<kept_entry> kept_;      // at most one entry per node
};
