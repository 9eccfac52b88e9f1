#include "evaluate/copy_array.h"

#include <new>

#include "nodes/geometry_node.h"

zrv2_node_array::zrv2_node_array() : capacity_(initial_capacity), items_(new ZRV2_g_node*[initial_capacity]) {}

zrv2_node_array::~zrv2_node_array() { delete[] items_; }

void zrv2_node_array::append(ZRV2_g_node* node) {
  if (node == nullptr) return;
  if (count_ == capacity_) {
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

ZRV2_g_node* zrv2_node_array::pop_first() {
  if (count_ == 0) return nullptr;
  ZRV2_g_node* first = items_[0];
  for (std::int32_t i = 1; i < count_; ++i) items_[i - 1] = items_[i];
  --count_;
  return first;
}

bool zrv2_node_array::remove(ZRV2_g_node* node) {
  for (std::int32_t i = 0; i < count_; ++i) {
    if (items_[i] != node) continue;
    for (std::int32_t j = i + 1; j < count_; ++j) items_[j - 1] = items_[j];
    --count_;
    return true;
  }
  return false;
}

std::int32_t zrv2_partition_copy_count(const ZRV2_g_node* representative) {
  return representative != nullptr && representative->partition_copies != nullptr
             ? representative->partition_copies->count()
             : 0;
}

ZRV2_g_node* zrv2_partition_copy_at(const ZRV2_g_node* representative, std::int32_t index) {
  return representative != nullptr && representative->partition_copies != nullptr
             ? representative->partition_copies->at(index)
             : nullptr;
}

void zrv2_register_partition_copy(ZRV2_g_node* representative, ZRV2_g_node* copy) {
  if (representative == nullptr || copy == nullptr) return;
  if (representative->partition_copies == nullptr) representative->partition_copies = new zrv2_node_array;
  representative->partition_copies->append(copy);
}

bool zrv2_unregister_partition_copy(ZRV2_g_node* representative, ZRV2_g_node* copy) {
  if (representative == nullptr || representative->partition_copies == nullptr) return false;
  return representative->partition_copies->remove(copy);
}
