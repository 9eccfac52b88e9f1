#include "evaluate/node_array.h"

#include <algorithm>

void zrv2_node_array::add(ZRV2_g_node* node) {
  if (count >= capacity) {
    const std::int32_t grown = capacity == 0 ? kInitialCapacity : 2 * capacity;
    auto* block = new ZRV2_g_node*[grown];
    std::copy(entries, entries + count, block);
    delete[] entries;
    entries = block;
    capacity = grown;
  }
  entries[count++] = node;
}

ZRV2_g_node* zrv2_node_array::at(int index) const { return index >= 0 && index < count ? entries[index] : nullptr; }

void zrv2_node_array::remove_at(int index) {
  if (index < 0 || index >= count) return;
  std::copy(entries + index + 1, entries + count, entries + index);
  --count;
}
