#pragma once
// A short list of plain values for the per-node scratch of the passes (the links of one node, the
// points on one line): the first 16 values live inside the object, so the common short list costs
// no allocation; more go to a heap vector that then holds them all. Order is the order pushed.

#include <cstddef>
#include <type_traits>
#include <vector>

template <class T>
class ZRV2_short_list {
  static_assert(std::is_trivially_copyable_v<T>, "short lists hold plain values");

 public:
  static constexpr std::size_t inline_capacity = 16;

  void push_back(const T& value) {
    if (count_ < inline_capacity) {
      inline_[count_] = value;
    } else {
      if (heap_.empty()) heap_.assign(inline_, inline_ + inline_capacity);
      heap_.push_back(value);
    }
    ++count_;
  }
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const T* begin() const { return count_ <= inline_capacity ? inline_ : heap_.data(); }
  const T* end() const { return begin() + count_; }
  // Writable views, for reordering the values in place.
  T* begin() { return count_ <= inline_capacity ? inline_ : heap_.data(); }
  T* end() { return begin() + count_; }
  const T& operator[](std::size_t i) const { return begin()[i]; }

 private:
  T inline_[inline_capacity] = {};
  std::vector<T> heap_;  // every value once there are more than inline_capacity
  std::size_t count_ = 0;
};
