#pragma once
// Small-buffer arrays: up to 10 elements live inside the object, more go to a heap block of
// exactly the count (no spare room is ever kept; shrinking never frees). Elements are plain values
// copied byte-wise, never constructed or destroyed one by one. Also the small matrix (36 doubles
// inline) and small double vector (6 inline) of the numerical rows, and a two-word array view.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

template <class T>
class ZRV2_small_array {
  static_assert(std::is_trivially_copyable_v<T>, "small arrays hold plain values");

 public:
  static constexpr int inline_capacity = 10;

  // n zero elements: none for n <= 0, inline for n <= 10, else a heap block of n.
  explicit ZRV2_small_array(int n = 0) { resize(n); }
  ZRV2_small_array(const ZRV2_small_array& other) : ZRV2_small_array(other.count_) {
    copy_bytes(data_, other.data_, count_);
  }
  ZRV2_small_array& operator=(const ZRV2_small_array& other) {
    if (&other != this) {
      resize(0);
      resize(other.count_);
      copy_bytes(data_, other.data_, count_);
    }
    return *this;
  }
  ~ZRV2_small_array() { free_heap(); }

  // n <= count: count := n only. n > count: the storage becomes the inline buffer (n <= 10) or a
  // new heap block of exactly n; old elements are carried over and elements count .. n - 1 zeroed.
  void resize(int n) {
    if (n < 0) n = 0;
    if (n <= count_) {
      count_ = n;
      return;
    }
    T* storage = n <= inline_capacity ? inline_ : new T[static_cast<std::size_t>(n)];
    if (storage != data_) {
      copy_bytes(storage, data_, count_);
      free_heap();
      data_ = storage;
    }
    std::memset(static_cast<void*>(data_ + count_), 0, sizeof(T) * static_cast<std::size_t>(n - count_));
    count_ = n;
  }
  // Every element set to zero.
  void set_zero() {
    if (count_ > 0) std::memset(static_cast<void*>(data_), 0, sizeof(T) * static_cast<std::size_t>(count_));
  }
  // Every element set to the value.
  void fill(const T& value) {
    for (int i = 0; i < count_; ++i) data_[i] = value;
  }
  // Copies the other's elements only when both counts are equal and positive.
  void copy_values(const ZRV2_small_array& other) {
    if (count_ == other.count_ && count_ > 0 && &other != this) copy_bytes(data_, other.data_, count_);
  }
  // Frees a heap block (never the inline buffer); data := null, count := 0.
  void release() {
    free_heap();
    data_ = nullptr;
    count_ = 0;
  }

  T* element(int i) { return (i >= 0 && i < count_) ? data_ + i : nullptr; }
  const T* element(int i) const { return (i >= 0 && i < count_) ? data_ + i : nullptr; }
  T& operator[](int i) { return data_[i]; }
  const T& operator[](int i) const { return data_[i]; }
  int count() const { return count_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  bool is_inline() const { return data_ == inline_; }

 private:
  static void copy_bytes(T* to, const T* from, int n) {
    if (n > 0) std::memcpy(static_cast<void*>(to), from, sizeof(T) * static_cast<std::size_t>(n));
  }
  void free_heap() {
    if (data_ != inline_ && data_ != nullptr) delete[] data_;
  }

  T inline_[inline_capacity];  // inline storage
  T* data_ = inline_;          // inline_ while it suffices, else an owned heap block of exactly count_
  int count_ = 0;
};

using ZRV2_small_int_array = ZRV2_small_array<std::int32_t>;
using ZRV2_small_double_array = ZRV2_small_array<double>;

template <class T>
void zrv2_small_array_release(ZRV2_small_array<T>* array) {
  if (array != nullptr) array->release();
}

// Dense rows x cols doubles, row-major: inline when rows x cols < 37, else a heap block. Not cleared.
class ZRV2_small_matrix {
 public:
  ZRV2_small_matrix(int rows, int cols)
      : rows_(rows > 0 && cols > 0 ? rows : 0), cols_(rows > 0 && cols > 0 ? cols : 0) {
    const std::size_t n = static_cast<std::size_t>(rows_) * static_cast<std::size_t>(cols_);
    data_ = n < 37 ? inline_ : new double[n];
  }
  ~ZRV2_small_matrix() {
    if (data_ != inline_) delete[] data_;
  }
  ZRV2_small_matrix(const ZRV2_small_matrix&) = delete;
  ZRV2_small_matrix& operator=(const ZRV2_small_matrix&) = delete;

  double& operator()(int i, int j) { return data_[static_cast<std::size_t>(i) * cols_ + j]; }
  double operator()(int i, int j) const { return data_[static_cast<std::size_t>(i) * cols_ + j]; }
  double* data() { return data_; }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool is_inline() const { return data_ == inline_; }

 private:
  double* data_;
  int rows_;
  int cols_;
  double inline_[36];
};

// count doubles: inline when count < 7, else a heap block. Not cleared.
class ZRV2_small_vector {
 public:
  explicit ZRV2_small_vector(int count) : count_(count > 0 ? count : 0) {
    data_ = count_ < 7 ? inline_ : new double[static_cast<std::size_t>(count_)];
  }
  ~ZRV2_small_vector() {
    if (data_ != inline_) delete[] data_;
  }
  ZRV2_small_vector(const ZRV2_small_vector&) = delete;
  ZRV2_small_vector& operator=(const ZRV2_small_vector&) = delete;

  double& operator[](int i) { return data_[i]; }
  double operator[](int i) const { return data_[i]; }
  double* data() { return data_; }
  int count() const { return count_; }
  bool is_inline() const { return data_ == inline_; }

 private:
  double* data_;
  int count_;
  double inline_[6];
};

// A pointer and a count, not owning.
template <class T>
struct ZRV2_array_view {
  T* data = nullptr;
  int count = 0;
  void init(T* d, int n) {
    data = d;
    count = n;
  }
};
