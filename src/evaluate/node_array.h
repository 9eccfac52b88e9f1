#pragma once
// A growable array of geometry-node pointers: the per-partition copies of a node shared by several
// partitions live in one. Starts with room for 10 entries and doubles when full; keeps insertion
// order; owns only its storage, never the nodes.

#include <cstddef>
#include <memory>

class ZRV2_g_node;

class zrv2_node_array {
 public:
  static constexpr int kInitialCapacity = 10;

  zrv2_node_array() = default;
  zrv2_node_array(const zrv2_node_array&) = delete;
  zrv2_node_array& operator=(const zrv2_node_array&) = delete;

  // Appends the node (null too: the array does not judge its entries).
  void push(ZRV2_g_node* node);
  // The entry at `index`; null outside 0..count - 1.
  ZRV2_g_node* at(int index) const;
  // Removes the entry at `index`, later entries moving down one place; null outside the range.
  ZRV2_g_node* remove_at(int index);
  int count() const { return count_; }
  int capacity() const { return capacity_; }

 private:
  std::unique_ptr<ZRV2_g_node*[]> items_;
  int count_ = 0;
  int capacity_ = 0;
};
