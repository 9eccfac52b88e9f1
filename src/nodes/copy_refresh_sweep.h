#pragma once
// A refresh of every system in turn (the model check reloads each system's geometry from its owner
// and measures it before going on to the next). A shared line reloaded through the copy of one
// system would hand its position to the copies of every other system each time, once per system:
// within the sweep it hands it to the asking copy only, and the others get the line's position
// when the sweep ends, each copy ending as it would have. Every reload still reads the owner as
// before; only the copying is put off. Sweeps nest (a check started from a callback within
// another): the innermost one defers, and each hands out its own when it ends.

#include <cstddef>
#include <unordered_map>
#include <vector>

class ZRV2_g_node;
class ZRV2_geometry;

class ZRV2_copy_refresh_sweep {
 public:
  ZRV2_copy_refresh_sweep();
  ~ZRV2_copy_refresh_sweep();
  ZRV2_copy_refresh_sweep(const ZRV2_copy_refresh_sweep&) = delete;
  ZRV2_copy_refresh_sweep& operator=(const ZRV2_copy_refresh_sweep&) = delete;

  // Hands the deferred positions to the copies; the sweep stays open (a later reload defers again).
  void finish();

  // The open sweep, or null.
  static ZRV2_copy_refresh_sweep* active();

  // While it lives, the copy is the one asking its representative to reload.
  class asking {
   public:
    explicit asking(ZRV2_g_node* copy);
    ~asking();
    asking(const asking&) = delete;
    asking& operator=(const asking&) = delete;

   private:
    ZRV2_copy_refresh_sweep* sweep_;
    ZRV2_g_node* outer_;
  };

  // For a representative that has just reloaded `geometry` from its owner: true when the sweep
  // takes over the copying (the asking copy gets the position now, the others when the sweep
  // ends); false when the representative is to copy to all its copies itself.
  bool defer_copies(ZRV2_g_node* representative, ZRV2_geometry& geometry);

  // A node being erased is dropped from the deferred ones.
  static void forget(const ZRV2_g_node* node);

 private:
  struct deferred {
    ZRV2_g_node* representative;
    const ZRV2_g_node* synced;  // the copy that holds the last reload already (null: none)
  };
  ZRV2_copy_refresh_sweep* outer_;  // the sweep open when this one began
  ZRV2_g_node* asking_ = nullptr;
  std::vector<deferred> deferred_;                             // in the order first deferred
  std::unordered_map<const ZRV2_g_node*, std::size_t> place_;  // of each representative in deferred_
};
