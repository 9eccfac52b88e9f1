/*
 * Keeps plane points in one owned block, with count_ the number in use and capacity_ the number
 * that fit. A write goes through at_grow, which past the end calls resize, which in turn calls
 * reserve. When reserve or assign replaces the block, pointers obtained earlier no longer point
 * into the array.
 */
#include "foundation/containers/point_array.h"

#include <cstdint>
#include <new>

namespace {

ZRV2_vector_2d* allocate_points(long long n) {
  if (n <= 0) return nullptr;
  if (n > INT32_MAX) throw std::bad_alloc();
  return new ZRV2_vector_2d[static_cast<std::size_t>(n)];
}

}  // namespace

ZRV2_point_array::ZRV2_point_array(int capacity) {
  if (capacity > 0) {
    items_ = allocate_points(capacity);
    capacity_ = capacity;
  }
}

ZRV2_point_array::ZRV2_point_array(const ZRV2_point_array& other)
    : capacity_(other.capacity_), count_(other.count_), items_(allocate_points(other.capacity_)) {
  for (int i = 0; i < count_; ++i) items_[i] = other.items_[i];
}

ZRV2_point_array::~ZRV2_point_array() { delete[] items_; }

void ZRV2_point_array::assign(const ZRV2_point_array& other) {
  if (&other == this) return;
  if (capacity_ < other.count_) {
    // Allocated before the old block is deleted, so an allocation that throws leaves the array as
    // it was.
    ZRV2_vector_2d* block = allocate_points(other.capacity_);
    delete[] items_;
    items_ = block;
    capacity_ = other.capacity_;
  }
  count_ = other.count_;
  for (int i = 0; i < count_; ++i) items_[i] = other.items_[i];
}

void ZRV2_point_array::reserve(int n) {
  // Summed in 64 bits so it cannot overflow. With 3 points in a block of 3, a request for 1 more
  // gives needed = 4 and a new block of 8.
  const long long needed = static_cast<long long>(count_) + n;
  if (n <= 0 || capacity_ >= needed) return;
  ZRV2_vector_2d* block = allocate_points(2 * needed);
  for (int i = 0; i < count_; ++i) block[i] = items_[i];
  delete[] items_;
  items_ = block;
  capacity_ = static_cast<int>(2 * needed);
}

ZRV2_vector_2d* ZRV2_point_array::at_grow(int i) {
  if (i < 0) return nullptr;
  if (i >= count_) resize(i + 1);
  return items_ + i;
}

void ZRV2_point_array::set_at(int i, const ZRV2_vector_2d& point) {
  // Copy first: the point may lie in this array's block, which growth replaces.
  const ZRV2_vector_2d value = point;
  ZRV2_vector_2d* slot = at_grow(i);
  if (slot != nullptr) *slot = value;
}

void ZRV2_point_array::resize(int n) {
  if (n < 0) return;
  if (n > count_) {
    reserve(n - count_);
    // Needed even when the block has room, because shrinking leaves old points behind the count.
    for (int k = count_; k < n; ++k) items_[k] = ZRV2_vector_2d(0.0, 0.0);
  }
  count_ = n;
}

void ZRV2_point_array::remove_at(int i) {
  if (i < 0 || i >= count_) return;
  for (int k = i; k + 1 < count_; ++k) items_[k] = items_[k + 1];
  --count_;
}
