#pragma once
// ZRV2_inline_vector: the work list of a walk that is nearly always short. The first N values live
// inside the object, so a walk that stays within them never allocates; beyond them the storage
// doubles onto the heap. Values are plain (trivially destructible), added and taken at the back only.
// Growing moves the values, so a reference into the list is good only until the next push_back.
// One owner; not copyable.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

template <class T, std::size_t N = 16>
class ZRV2_inline_vector {
  static_assert(std::is_trivially_destructible_v<T> && std::is_nothrow_copy_constructible_v<T>,
                "inline vectors hold plain values");
  static_assert(N > 0, "an inline vector keeps at least one value inside");

 public:
  ZRV2_inline_vector() noexcept = default;
  ~ZRV2_inline_vector() { free_heap(); }
  ZRV2_inline_vector(const ZRV2_inline_vector&) = delete;
  ZRV2_inline_vector& operator=(const ZRV2_inline_vector&) = delete;

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // True while the values are in the inline slots.
  bool is_inline() const { return data_ == inline_data(); }

  void push_back(const T& value) {
    if (count_ == capacity_) grow();
    ::new (static_cast<void*>(data_ + count_)) T(value);
    ++count_;
  }
  template <class... Args>
  void emplace_back(Args&&... args) {
    push_back(T{std::forward<Args>(args)...});
  }
  // Removes the last value; nothing on an empty list.
  void pop_back() {
    if (count_ > 0) --count_;
  }
  // The last value; the list must not be empty.
  T& back() { return data_[count_ - 1]; }
  const T& back() const { return data_[count_ - 1]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + count_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + count_; }
  std::reverse_iterator<T*> rbegin() { return std::reverse_iterator<T*>(end()); }
  std::reverse_iterator<T*> rend() { return std::reverse_iterator<T*>(begin()); }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  // Empties the list, keeping whatever storage it has.
  void clear() { count_ = 0; }

 private:
  T* inline_data() { return reinterpret_cast<T*>(inline_); }
  const T* inline_data() const { return reinterpret_cast<const T*>(inline_); }

  void grow() {
    if (capacity_ > SIZE_MAX / (2 * sizeof(T))) throw std::bad_alloc();
    const std::size_t n = capacity_ * 2;
    T* const block = static_cast<T*>(::operator new(n * sizeof(T)));
    for (std::size_t i = 0; i < count_; ++i) ::new (static_cast<void*>(block + i)) T(data_[i]);
    free_heap();
    data_ = block;
    capacity_ = n;
  }
  void free_heap() {
    if (data_ != inline_data()) ::operator delete(static_cast<void*>(data_));
  }

  alignas(T) unsigned char inline_[N * sizeof(T)];
  T* data_ = inline_data();  // inline_ or an owned heap block of capacity_ values
  std::size_t count_ = 0;
  std::size_t capacity_ = N;
};
