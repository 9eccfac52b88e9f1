#pragma once
// ZRV2_ptr_array: growable array of untyped pointers for node and object lists. It owns its block
// of slots, never the objects pointed to. Growth doubles: a request for n more slots on a short
// array allocates 2 x (count + n). Slots past the count hold no meaning; every slot below the
// count is either a stored pointer or null.

#include <cstdint>

#include "foundation/containers/heap_sort.h"

class ZRV2_ptr_array {
 public:
  // Comparison of two items: negative when a goes before b.
  using compare_fn = int (*)(const void* a, const void* b);

  explicit ZRV2_ptr_array(int capacity = 0);
  ZRV2_ptr_array(const ZRV2_ptr_array& other);
  ZRV2_ptr_array& operator=(const ZRV2_ptr_array& other) {
    assign(other);
    return *this;
  }
  ~ZRV2_ptr_array();

  // Takes over the other's count and items; storage is replaced by a block of the other's
  // capacity only when this capacity is below the other's count.
  void assign(const ZRV2_ptr_array& other);
  void push_back(void* item);
  // Makes room for n more items (2 x (count + n) when short).
  void reserve(int n);
  // Item i; null for an index outside 0 .. count - 1.
  void* at(int i) const { return (i >= 0 && i < count_) ? items_[i] : nullptr; }
  // Address of slot i; null for an index outside 0 .. capacity - 1.
  void** slot_at(int i) { return (i >= 0 && i < capacity_) ? items_ + i : nullptr; }
  int size() const { return count_; }
  int capacity() const { return capacity_; }
  void clear() { count_ = 0; }
  // Overwrites item i, or grows to i + 1 items with the slots between the old count and i null.
  // A negative index does nothing.
  void set_at(int i, void* item);
  // Growing: new items null; shrinking: count only. A negative n does nothing.
  void resize(int n);
  bool contains(const void* item) const { return index_of(item) >= 0; }
  // First index of the item, or -1.
  int index_of(const void* item) const;
  // Later items move down one place, the freed last slot is set to null. Out-of-range i does nothing.
  void remove_at(int i);
  // Removes the first occurrence; false when absent.
  bool remove(const void* item);
  // Heap sort of the items, ascending by the comparison (not stable).
  void sort(compare_fn compare);
  template <class Compare>
  void sort(Compare compare);

  void** data() { return items_; }

 private:
  int capacity_ = 0;
  int count_ = 0;
  void** items_ = nullptr;  // owned block of capacity_ slots
};

template <class Compare>
void ZRV2_ptr_array::sort(Compare compare) {
  zrv2_sort_pointers(items_, count_, compare);
}
