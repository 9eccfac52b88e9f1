#pragma once
// A growable array of geometry-node pointers; the partition copies of a shared geometry node live in
// one kept by the representative. Starts with room for 10 entries and doubles when full; keeps the
// order of addition; owns only its storage, never the nodes.

#include <cstdint>

class ZRV2_g_node;

class zrv2_node_array {
 public:
  static constexpr std::int32_t initial_capacity = 10;

  zrv2_node_array();
  ~zrv2_node_array();
  zrv2_node_array(const zrv2_node_array&) = delete;
  zrv2_node_array& operator=(const zrv2_node_array&) = delete;

  // Appends a node (null is ignored), doubling the storage when it is full.
  void append(ZRV2_g_node* node);
  // Entry i; null outside 0 .. count - 1.
  ZRV2_g_node* at(std::int32_t index) const;
  // Removes and returns entry i, later entries moving down one place; null outside the range.
  ZRV2_g_node* remove_at(std::int32_t index);
  // Removes and returns the first entry; null when empty.
  ZRV2_g_node* pop_first() { return remove_at(0); }
  // Removes the first occurrence of the node, keeping the order of the rest; false when absent.
  bool remove(ZRV2_g_node* node);
  // Empties the array, keeping its storage.
  void clear() { count_ = 0; }
  // Leaves a hole (null) at entry i, the count and the other entries as they are; outside the
  // range nothing happens. drop_holes closes the holes later, keeping the order of the rest.
  void punch_hole(std::int32_t index);
  void drop_holes();
  std::int32_t count() const { return count_; }
  std::int32_t capacity() const { return capacity_; }

 private:
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
  ZRV2_g_node** items_ = nullptr;  // owned storage of `capacity_` pointers
};
