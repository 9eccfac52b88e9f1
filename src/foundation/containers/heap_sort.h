#pragma once
// Heap sorts of the foundation layer: ascending, in place, not stable. The record and pointer
// sorts take a comparison that answers negative for "before"; equal records may change order.
// The key sorts move a companion int array alongside the keys.

#include <cstddef>
#include <cstdint>

using zrv2_compare_fn = int (*)(const void* a, const void* b);

// Sorts count records of size bytes each by the comparison. One temporary record is allocated.
void zrv2_heap_sort(void* records, int count, int size, zrv2_compare_fn compare);
void zrv2_sort_doubles(double* values, int count);

// Sort the keys ascending, moving items[i] with keys[i].
void zrv2_sort_by_int_keys(int* items, int* keys, int count);
void zrv2_sort_by_double_keys(int* items, double* keys, int count);
void zrv2_sort_by_word_keys(int* items, std::uint64_t* keys, int count);
void zrv2_sort_by_pointer_keys(int* items, void** keys, int count, zrv2_compare_fn compare);

// Rearrange items by the ascending order of their keys (keys[i] belongs to items[i]); the keys
// stay unchanged (a copy is sorted: inline for up to 10 keys, else on the heap).
void zrv2_order_by_int_keys(int* items, const int* keys, int count);
void zrv2_order_by_double_keys(int* items, const double* keys, int count);
void zrv2_order_by_word_keys(int* items, const std::uint64_t* keys, int count);
void zrv2_order_by_pointer_keys(int* items, void* const* keys, int count, zrv2_compare_fn compare);

// Sorts an array of pointers by a comparison function or comparison object (called with the two
// pointers, negative for "before").
void zrv2_sort_pointers(void** items, int count, zrv2_compare_fn compare);
// Without a comparison nothing happens.
inline void zrv2_sort_pointers(void**, int, std::nullptr_t) {}

namespace zrv2_detail {

// Record heap scheme on pointers: the right child is taken when cmp(left, right) < 0; a child
// moves up while cmp(child, sifted) >= 0.
template <class Compare>
void sift_pointers(void** items, int hole, int count, Compare& compare) {
  void* saved = items[hole];
  for (int child = 2 * hole + 1; child < count; child = 2 * hole + 1) {
    if (child + 1 < count && compare(items[child], items[child + 1]) < 0) ++child;
    if (compare(items[child], saved) < 0) break;
    items[hole] = items[child];
    hole = child;
  }
  items[hole] = saved;
}

}  // namespace zrv2_detail

template <class Compare>
void zrv2_sort_pointers(void** items, int count, Compare compare) {
  if (items == nullptr || count < 2) return;
  for (int i = count / 2 - 1; i >= 0; --i) zrv2_detail::sift_pointers(items, i, count, compare);
  for (int last = count - 1; last > 0; --last) {
    void* t = items[0];
    items[0] = items[last];
    items[last] = t;
    zrv2_detail::sift_pointers(items, 0, last, compare);
  }
}
