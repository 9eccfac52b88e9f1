/*
 * Sorts records, plain keys and keys with companion items by building a max-heap and repeatedly
 * exchanging its root with the last heap element. Public functions choose the element type and
 * comparison, then share the sifting helpers. The sort_by functions leave the keys sorted, while
 * the order_by functions sort a private copy and change only the items.
 */
#include "foundation/containers/heap_sort.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

unsigned char* record_at(void* base, int i, int size) {
  // Widening i before the multiplication keeps large offsets out of int range trouble: record
  // 50000 of 50000 bytes starts at 2500000000.
  return static_cast<unsigned char*>(base) + static_cast<std::ptrdiff_t>(i) * size;
}

// Saves the record at the hole, moves larger or equal children up, and writes the saved record
// where the descent ends. For 1, 5, 3 with hole 0, the 5 moves up and the 1 lands in slot 1,
// giving 5, 1, 3. The saved buffer must hold size bytes and lie outside the records.
void sift_record(void* base, int hole, int count, int size, zrv2_compare_fn compare, unsigned char* saved) {
  std::memcpy(saved, record_at(base, hole, size), static_cast<std::size_t>(size));
  for (int child = 2 * hole + 1; child < count; child = 2 * hole + 1) {
    if (child + 1 < count && compare(record_at(base, child, size), record_at(base, child + 1, size)) < 0) ++child;
    if (compare(record_at(base, child, size), saved) < 0) break;
    std::memcpy(record_at(base, hole, size), record_at(base, child, size), static_cast<std::size_t>(size));
    hole = child;
  }
  std::memcpy(record_at(base, hole, size), saved, static_cast<std::size_t>(size));
}

// Key heap scheme: the right child only when its key is strictly greater; a child moves up only
// when its key is strictly greater than the sifted key. Less is the key order.
template <class Key, class Less>
void sift_keys(Key* keys, int* items, int hole, int count, Less& less) {
  Key saved_key = keys[hole];
  int saved_item = items != nullptr ? items[hole] : 0;
  for (int child = 2 * hole + 1; child < count; child = 2 * hole + 1) {
    if (child + 1 < count && less(keys[child], keys[child + 1])) ++child;
    // An equal child stops the descent here, whereas sift_record moves it up, so the two schemes
    // may leave equal elements in different orders.
    if (!less(saved_key, keys[child])) break;
    keys[hole] = keys[child];
    if (items != nullptr) items[hole] = items[child];
    hole = child;
  }
  keys[hole] = saved_key;
  if (items != nullptr) items[hole] = saved_item;
}

template <class Key, class Less>
void heap_sort_keys(Key* keys, int* items, int count, Less less) {
  if (keys == nullptr || count < 2) return;
  // Starts at the last element that has a child: for count 7 that is index 2, with children 5 and
  // 6. Going down to 0 means both subtrees are heaps before their parent is sifted.
  for (int i = count / 2 - 1; i >= 0; --i) sift_keys(keys, items, i, count, less);
  // Everything from last onward is in final order after the exchange, so the sift covers only the
  // first last elements. Keys 2, 9, 4 become the heap 9, 2, 4, then 4, 2, 9, then 2, 4, 9.
  for (int last = count - 1; last > 0; --last) {
    Key k = keys[0];
    keys[0] = keys[last];
    keys[last] = k;
    if (items != nullptr) {
      int t = items[0];
      items[0] = items[last];
      items[last] = t;
    }
    sift_keys(keys, items, 0, last, less);
  }
}

struct plain_less {
  template <class Key>
  bool operator()(const Key& a, const Key& b) const {
    // Double keys must not include NaN, which compares false both ways and so breaks the ordering
    // the heap relies on.
    return a < b;
  }
};

struct compare_less {
  zrv2_compare_fn compare;
  // The comparison receives the key pointers themselves, not the addresses of the slots holding
  // them.
  bool operator()(void* a, void* b) const { return compare(a, b) < 0; }
};

// Sorts a copy of the keys with the items alongside: inline for up to 10 keys.
template <class Key, class Less>
void order_by_keys(int* items, const Key* keys, int count, Less less) {
  // Items 7, 8, 9 with keys 3, 1, 2 come out as 8, 9, 7.
  if (items == nullptr || keys == nullptr || count < 2) return;
  Key inline_copy[10];
  std::vector<Key> heap_copy;
  Key* copy = inline_copy;
  if (count > 10) {
    heap_copy.assign(keys, keys + count);
    copy = heap_copy.data();
  } else {
    for (int i = 0; i < count; ++i) inline_copy[i] = keys[i];
  }
  heap_sort_keys(copy, items, count, less);
}

}  // namespace

void zrv2_heap_sort(void* records, int count, int size, zrv2_compare_fn compare) {
  if (records == nullptr || count < 2 || size <= 0 || compare == nullptr) return;
  // Records are moved as raw bytes, so their type must allow memcpy. The same buffer serves the
  // exchange and the sift, which is possible because each exchange is complete before sift_record
  // overwrites it.
  std::unique_ptr<unsigned char[]> saved(new unsigned char[static_cast<std::size_t>(size)]);
  for (int i = count / 2 - 1; i >= 0; --i) sift_record(records, i, count, size, compare, saved.get());
  for (int last = count - 1; last > 0; --last) {
    // Exchange record 0 with the last of the heap through the temporary.
    std::memcpy(saved.get(), record_at(records, 0, size), static_cast<std::size_t>(size));
    std::memcpy(record_at(records, 0, size), record_at(records, last, size), static_cast<std::size_t>(size));
    std::memcpy(record_at(records, last, size), saved.get(), static_cast<std::size_t>(size));
    sift_record(records, 0, last, size, compare, saved.get());
  }
}

void zrv2_sort_doubles(double* values, int count) { heap_sort_keys(values, nullptr, count, plain_less{}); }

void zrv2_sort_by_int_keys(int* items, int* keys, int count) { heap_sort_keys(keys, items, count, plain_less{}); }

void zrv2_sort_by_double_keys(int* items, double* keys, int count) { heap_sort_keys(keys, items, count, plain_less{}); }

void zrv2_sort_by_word_keys(int* items, std::uint64_t* keys, int count) {
  heap_sort_keys(keys, items, count, plain_less{});
}

void zrv2_sort_by_pointer_keys(int* items, void** keys, int count, zrv2_compare_fn compare) {
  if (compare == nullptr) return;
  heap_sort_keys(keys, items, count, compare_less{compare});
}

void zrv2_order_by_int_keys(int* items, const int* keys, int count) { order_by_keys(items, keys, count, plain_less{}); }

void zrv2_order_by_double_keys(int* items, const double* keys, int count) {
  order_by_keys(items, keys, count, plain_less{});
}

void zrv2_order_by_word_keys(int* items, const std::uint64_t* keys, int count) {
  order_by_keys(items, keys, count, plain_less{});
}

void zrv2_order_by_pointer_keys(int* items, void* const* keys, int count, zrv2_compare_fn compare) {
  if (compare == nullptr) return;
  order_by_keys(items, keys, count, compare_less{compare});
}

void zrv2_sort_pointers(void** items, int count, zrv2_compare_fn compare) {
  if (compare == nullptr) return;
  // The explicit template argument selects the template from the header; a plain call would prefer
  // this non-template overload and recurse without end.
  zrv2_sort_pointers<zrv2_compare_fn>(items, count, compare);
}
