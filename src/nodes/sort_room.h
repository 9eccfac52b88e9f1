#pragma once
// Room for the entries of one list sort. A short list's entries live inline and only as many are
// built as the list holds: the entries carry ordering keys, and building every inline slot's key at
// each call (most link lists hold a handful of links) cost more than their comparisons.

#include <cstddef>
#include <new>
#include <vector>

template <class Entry, int kInline>
class ZRV2_sort_room {
 public:
  explicit ZRV2_sort_room(int n) {
    if (n > kInline) {
      allocated_.resize(static_cast<std::size_t>(n));
      data_ = allocated_.data();
      return;
    }
    Entry* const first = reinterpret_cast<Entry*>(bytes_);
    for (int i = 0; i < n; ++i) new (first + i) Entry();
    built_ = n;
    data_ = std::launder(first);
  }
  ~ZRV2_sort_room() {
    for (int i = 0; i < built_; ++i) data_[i].~Entry();
  }
  ZRV2_sort_room(const ZRV2_sort_room&) = delete;
  ZRV2_sort_room& operator=(const ZRV2_sort_room&) = delete;

  Entry* data() { return data_; }

 private:
  alignas(Entry) unsigned char bytes_[kInline * sizeof(Entry)];
  std::vector<Entry> allocated_;  // a long list's entries
  Entry* data_ = nullptr;
  int built_ = 0;  // inline entries built
};
