#include "evaluate/node_array.h"

#include <algorithm>

void zrv2_node_array::push(ZRV2_g_node* node) {
  if (count_ == capacity_) {
    const int grown = capacity_ == 0 ? kInitialCapacity : 2 * capacity_;
    std::unique_ptr<ZRV2_g_node*[]> items(new ZRV2_g_node*[static_cast<std::size_t>(grown)]);
    std::copy(items_.get(), items_.get() + count_, items.get());
    items_ = std::move(items);
    capacity_ = grown;
  }
  items_[static_cast<std::size_t>(count_++)] = node;
}

ZRV2_g_node* zrv2_node_array::at(int index) const {
  return index >= 0 && index < count_ ? items_[static_cast<std::size_t>(index)] : nullptr;
}

ZRV2_g_node* zrv2_node_array::remove_at(int index) {
  if (index < 0 || index >= count_) return nullptr;
  ZRV2_g_node* const removed = items_[static_cast<std::size_t>(index)];
  std::copy(items_.get() + index + 1, items_.get() + count_, items_.get() + index);
  --count_;
  return removed;
}
