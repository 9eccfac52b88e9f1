#pragma once
// Work storage of the graph walks (their open levels, the nodes still to visit): a vector whose first
// N entries live inside the object, so the short walks that most calls make cost no allocation; the
// first push past N moves every entry to a heap vector, which then holds them all until clear().
// Like std::vector, a push may move the entries, so references into it do not survive a push.
// Entries are plain values (trivially destructible); the object is neither copied nor moved.

#include <cstddef>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

template <class T, std::size_t N = 16>
class ZRV2_inline_vector {
  static_assert(std::is_trivially_destructible_v<T>, "inline vectors hold plain values");
  static_assert(N > 0, "an inline vector keeps at least one entry inside");

 public:
  ZRV2_inline_vector() = default;
  ZRV2_inline_vector(const ZRV2_inline_vector&) = delete;
  ZRV2_inline_vector& operator=(const ZRV2_inline_vector&) = delete;

  void push_back(const T& value) {
    if (!on_heap_ && size_ == N) {
      heap_.reserve(2 * N);
      heap_.assign(inline_data(), inline_data() + N);
      on_heap_ = true;
    }
    if (on_heap_) heap_.push_back(value);
    else ::new (static_cast<void*>(inline_data() + size_)) T(value);
    ++size_;
  }
  template <class... Args>
  void emplace_back(Args&&... args) {
    push_back(T{std::forward<Args>(args)...});
  }
  void pop_back() {
    if (on_heap_) heap_.pop_back();
    --size_;
  }
  void clear() {
    heap_.clear();
    on_heap_ = false;
    size_ = 0;
  }

  T* data() { return on_heap_ ? heap_.data() : inline_data(); }
  const T* data() const { return on_heap_ ? heap_.data() : inline_data(); }
  T& back() { return data()[size_ - 1]; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T* begin() { return data(); }
  T* end() { return data() + size_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size_; }
  std::reverse_iterator<T*> rbegin() { return std::reverse_iterator<T*>(end()); }
  std::reverse_iterator<T*> rend() { return std::reverse_iterator<T*>(begin()); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  T* inline_data() { return std::launder(reinterpret_cast<T*>(storage_)); }
  const T* inline_data() const { return std::launder(reinterpret_cast<const T*>(storage_)); }

  alignas(T) unsigned char storage_[N * sizeof(T)];
  std::vector<T> heap_;  // every entry once more than N were pushed
  std::size_t size_ = 0;
  bool on_heap_ = false;
};
