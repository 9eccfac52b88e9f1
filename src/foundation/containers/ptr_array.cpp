/*
 * Manages the slot block behind the pointer array: copying, growth, gap filling, search and
 * removal. push_back, set_at and resize ask reserve for room, which leaves the count alone, and
 * then fill the slots they add. New blocks come uninitialised, so any code that raises the count
 * must write every slot it takes in.
 */
#include "foundation/containers/ptr_array.h"

#include <cstdint>
#include <new>

namespace {

void** allocate_slots(std::int64_t n) {
  if (n <= 0) return nullptr;
  // Capacities are stored as int, so a larger request fails here, before reserve narrows its
  // 64-bit result.
  if (n > INT32_MAX) throw std::bad_alloc();
  return new void*[static_cast<std::size_t>(n)];
}

}  // namespace

ZRV2_ptr_array::ZRV2_ptr_array(int capacity) {
  if (capacity > 0) {
    items_ = allocate_slots(capacity);
    capacity_ = capacity;
  }
}

ZRV2_ptr_array::ZRV2_ptr_array(const ZRV2_ptr_array& other)
    : capacity_(other.capacity_), count_(other.count_), items_(allocate_slots(other.capacity_)) {
  for (int i = 0; i < count_; ++i) items_[i] = other.items_[i];
}

ZRV2_ptr_array::~ZRV2_ptr_array() { delete[] items_; }

void ZRV2_ptr_array::assign(const ZRV2_ptr_array& other) {
  if (&other == this) return;
  count_ = other.count_;
  if (capacity_ < count_) {
    delete[] items_;
    items_ = nullptr;
    capacity_ = 0;
    // Old items are not carried over, since the loop below overwrites every slot up to the new
    // count.
    items_ = allocate_slots(other.capacity_);
    capacity_ = other.capacity_;
  }
  for (int i = 0; i < count_; ++i) items_[i] = other.items_[i];
}

void ZRV2_ptr_array::push_back(void* item) {
  reserve(1);
  items_[count_++] = item;
}

void ZRV2_ptr_array::reserve(int n) {
  const std::int64_t needed = static_cast<std::int64_t>(count_) + n;
  if (n <= 0 || capacity_ >= needed) return;
  // Pushing onto an empty array gives capacity 2, then 6 at the third item and 14 at the seventh.
  const std::int64_t new_capacity = 2 * needed;
  void** block = allocate_slots(new_capacity);
  for (int i = 0; i < count_; ++i) block[i] = items_[i];
  delete[] items_;
  items_ = block;
  capacity_ = static_cast<int>(new_capacity);
}

void ZRV2_ptr_array::set_at(int i, void* item) {
  if (i < 0) return;
  if (i < count_) {
    items_[i] = item;
    return;
  }
  reserve(i - count_ + 1);
  // The slots passed over become null: left as they were, a fresh block would hand out garbage.
  for (int k = count_; k < i; ++k) items_[k] = nullptr;
  items_[i] = item;
  count_ = i + 1;
}

void ZRV2_ptr_array::resize(int n) {
  if (n < 0) return;
  if (n > count_) {
    reserve(n - count_);
    // Shrinking leaves the dropped pointers in their slots, so growing again must null them.
    for (int k = count_; k < n; ++k) items_[k] = nullptr;
  }
  count_ = n;
}

int ZRV2_ptr_array::index_of(const void* item) const {
  for (int i = 0; i < count_; ++i)
    if (items_[i] == item) return i;
  return -1;
}

void ZRV2_ptr_array::remove_at(int i) {
  if (i < 0 || i >= count_) return;
  for (int k = i; k + 1 < count_; ++k) items_[k] = items_[k + 1];
  items_[count_ - 1] = nullptr;
  --count_;
}

bool ZRV2_ptr_array::remove(const void* item) {
  const int i = index_of(item);
  if (i < 0) return false;
  remove_at(i);
  return true;
}

void ZRV2_ptr_array::sort(compare_fn compare) { zrv2_sort_pointers(items_, count_, compare); }
