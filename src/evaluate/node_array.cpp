/*
 * Stores node pointers in one heap block whose first count_ entries are in use. Removal shifts
 * later entries down, while a punched hole leaves indexes unchanged until drop_holes compacts the
 * block. Reading a hole gives null, just as an index out of range does.
 */
#include "evaluate/node_array.h"

#include <cstdint>
#include <new>

zrv2_node_array::zrv2_node_array() : capacity_(initial_capacity), items_(new ZRV2_g_node*[initial_capacity]) {}

zrv2_node_array::~zrv2_node_array() { delete[] items_; }

void zrv2_node_array::append(ZRV2_g_node* node) {
  if (node == nullptr) return;
  if (count_ == capacity_) {
    // Above this bound the doubling below would overflow a signed 32-bit integer.
    if (capacity_ > INT32_MAX / 2) throw std::bad_alloc();
    const std::int32_t grown = capacity_ > 0 ? capacity_ * 2 : initial_capacity;
    ZRV2_g_node** block = new ZRV2_g_node*[grown];
    for (std::int32_t i = 0; i < count_; ++i) block[i] = items_[i];
    delete[] items_;
    items_ = block;
    capacity_ = grown;
  }
  items_[count_++] = node;
}

ZRV2_g_node* zrv2_node_array::at(std::int32_t index) const {
  return index >= 0 && index < count_ ? items_[index] : nullptr;
}

ZRV2_g_node* zrv2_node_array::remove_at(std::int32_t index) {
  if (index < 0 || index >= count_) return nullptr;
  ZRV2_g_node* const removed = items_[index];
  for (std::int32_t j = index + 1; j < count_; ++j) items_[j - 1] = items_[j];
  --count_;
  return removed;
}

// A null argument matches the first hole, if there is one, and removes it.
bool zrv2_node_array::remove(ZRV2_g_node* node) {
  for (std::int32_t i = 0; i < count_; ++i)
    if (items_[i] == node) {
      remove_at(i);
      return true;
    }
  return false;
}

void zrv2_node_array::punch_hole(std::int32_t index) {
  if (index >= 0 && index < count_) items_[index] = nullptr;
}

void zrv2_node_array::drop_holes() {
  // kept never passes i, so compacting in place overwrites no unread entry: a, null, b becomes a,
  // b with count 2.
  std::int32_t kept = 0;
  for (std::int32_t i = 0; i < count_; ++i)
    if (items_[i] != nullptr) items_[kept++] = items_[i];
  count_ = kept;
}
