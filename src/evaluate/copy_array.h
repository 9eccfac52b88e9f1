#pragma once
// The partition copies of a shared geometry node: a growable array of node pointers kept by the
// representative (the node the copies stand for). Made on the first copy with room for 10 entries;
// a full array doubles. Order is registration order; the array never owns the copies.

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
  // Removes and returns the first entry, moving the others down one place; null when empty.
  ZRV2_g_node* pop_first();
  // Removes the first occurrence of the node, keeping the order of the rest; false when absent.
  bool remove(ZRV2_g_node* node);
  std::int32_t count() const { return count_; }
  std::int32_t capacity() const { return capacity_; }

 private:
  std::int32_t count_ = 0;
  std::int32_t capacity_ = 0;
  ZRV2_g_node** items_ = nullptr;  // owned storage of `capacity_` pointers
};

// The name the evaluation driver uses for the same array.
using ZRV2_copy_array = zrv2_node_array;

// The representative's copies (0 and null without an array).
std::int32_t zrv2_partition_copy_count(const ZRV2_g_node* representative);
ZRV2_g_node* zrv2_partition_copy_at(const ZRV2_g_node* representative, std::int32_t index);
// Registers a copy with its representative, making the array on the first copy.
void zrv2_register_partition_copy(ZRV2_g_node* representative, ZRV2_g_node* copy);
// The representative goes: its copies stop standing for it and the array is freed.
void zrv2_forget_partition_copies(ZRV2_g_node* representative);
// Takes a copy off its representative's array (the array stays, possibly empty); false when absent.
bool zrv2_unregister_partition_copy(ZRV2_g_node* representative, ZRV2_g_node* copy);
