#pragma once
// A growable array of geometry-node pointers that never owns the nodes it names. Starts with room
// for 10 entries and doubles when full; entries keep the order of addition.

#include <cstdint>

class ZRV2_g_node;

class zrv2_node_array {
 public:
  static constexpr std::int32_t kInitialCapacity = 10;

  zrv2_node_array() = default;
  ~zrv2_node_array() { delete[] entries; }
  zrv2_node_array(const zrv2_node_array&) = delete;
  zrv2_node_array& operator=(const zrv2_node_array&) = delete;

  // Appends the node (null included); the first addition makes room for 10 entries.
  void add(ZRV2_g_node* node);
  // The entry at `index`; null outside 0..count - 1.
  ZRV2_g_node* at(int index) const;
  // Removes the entry at `index`, later entries moving down; nothing outside the range.
  void remove_at(int index);
  int size() const { return count; }

  ZRV2_g_node** entries = nullptr;  // owned
  std::int32_t count = 0;
  std::int32_t capacity = 0;
};
