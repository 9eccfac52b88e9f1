#pragma once
// ZRV2_work_list: a last-in-first-out work list of plain values whose first N entries live inside
// the object, for the walks that keep their levels on a work stack instead of the call stack: the
// short walks that most nodes start allocate nothing, a long one moves to one heap block that
// doubles as it grows. References to entries hold until the next push_back (as with std::vector).

#include <algorithm>
#include <cstddef>
#include <new>
#include <type_traits>
#include <vector>

template <class T, std::size_t N>
class ZRV2_work_list {
  static_assert(std::is_trivially_copyable_v<T>, "work lists hold plain values");
  static_assert(N > 0, "a work list keeps at least one entry inside");

 public:
  ZRV2_work_list() = default;
  ZRV2_work_list(const ZRV2_work_list&) = delete;
  ZRV2_work_list& operator=(const ZRV2_work_list&) = delete;

  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }
  T& back() { return data_[count_ - 1]; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }
  // Nothing on an empty list.
  void pop_back() {
    if (count_ > 0) --count_;
  }
  void clear() { count_ = 0; }
  void push_back(const T& value) {
    if (count_ == capacity_) grow();
    ::new (static_cast<void*>(data_ + count_)) T(value);
    ++count_;
  }

 private:
  void grow() {
    std::vector<T> bigger(capacity_ * 2);
    std::copy(data_, data_ + count_, bigger.begin());
    heap_.swap(bigger);
    data_ = heap_.data();
    capacity_ = heap_.size();
  }

  // Raw room for N entries: an entry type with member initialisers is not built N times over.
  alignas(T) std::byte inline_[sizeof(T) * N];
  std::vector<T> heap_;                      // the entries once there are more than N
  T* data_ = reinterpret_cast<T*>(inline_);  // the inline room until the first growth, then heap_'s block
  std::size_t count_ = 0;
  std::size_t capacity_ = N;
};
