#pragma once
// Exact-size arrays of plain values for spline and curve data (elements of 4, 8, 16 or 24 bytes),
// a two-dimensional form, the weighted point of rational control points, and the knot array of
// the spline data record. They grow to exactly the size needed and copy elements byte-wise.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

// A weighted point (x, y, w): a rational control point; also the plain three-double record.
struct ZRV2_weighted_point {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  void set(double x_value, double y_value, double w_value) {
    x = x_value;
    y = y_value;
    w = w_value;
  }
};

namespace zrv2_detail {

template <class T>
T* allocate_values(long long n) {
  if (n <= 0) return nullptr;
  if (static_cast<unsigned long long>(n) > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
  return new T[static_cast<std::size_t>(n)]();
}

template <class T>
void copy_values(T* to, const T* from, long long n) {
  if (n > 0) std::memcpy(static_cast<void*>(to), from, sizeof(T) * static_cast<std::size_t>(n));
}

}  // namespace zrv2_detail

template <class T>
class ZRV2_value_array {
  static_assert(std::is_trivially_copyable_v<T>, "value arrays hold plain values");

 public:
  ZRV2_value_array() = default;
  ZRV2_value_array(const ZRV2_value_array& other) { assign(other); }
  ZRV2_value_array& operator=(const ZRV2_value_array& other) {
    assign(other);
    return *this;
  }
  ~ZRV2_value_array() { delete[] data_; }

  // Takes over the other's count and elements; a block of exactly the other's count replaces a
  // shorter one (its old contents dropped).
  void assign(const ZRV2_value_array& other) {
    if (&other == this) return;
    if (other.count_ != count_ && capacity_ < other.count_) {
      T* block = zrv2_detail::allocate_values<T>(other.count_);
      delete[] data_;
      data_ = block;
      capacity_ = other.count_;
    }
    count_ = other.count_;
    zrv2_detail::copy_values(data_, other.data_, count_);
  }
  // A new block of exactly n elements; with keep the first min(capacity, n) elements are carried
  // over. The count never exceeds the new capacity.
  void reserve(int n, bool keep) {
    if (n < 0) n = 0;
    T* block = zrv2_detail::allocate_values<T>(n);
    if (keep) zrv2_detail::copy_values(block, data_, std::min(capacity_, n));
    delete[] data_;
    data_ = block;
    capacity_ = n;
    count_ = std::min(count_, n);
  }
  // Appends n elements from data (growing to exactly the new count when short).
  void append(const T* data, int n) {
    if (data == nullptr || n <= 0) return;
    const long long total = static_cast<long long>(count_) + n;
    if (total > INT32_MAX) throw std::bad_alloc();
    if (capacity_ < total) {
      T* block = zrv2_detail::allocate_values<T>(total);
      zrv2_detail::copy_values(block, data_, count_);
      // data may lie in the old block; copy it before that block goes.
      zrv2_detail::copy_values(block + count_, data, n);
      delete[] data_;
      data_ = block;
      capacity_ = static_cast<int>(total);
    } else {
      std::memmove(static_cast<void*>(data_ + count_), data, sizeof(T) * static_cast<std::size_t>(n));
    }
    count_ = static_cast<int>(total);
  }
  void append(const ZRV2_value_array& other) { append(other.data_, other.count_); }
  // Address of element i; null outside the block.
  T* element(int i) { return (i >= 0 && i < capacity_) ? data_ + i : nullptr; }
  const T* element(int i) const { return (i >= 0 && i < capacity_) ? data_ + i : nullptr; }
  // Frees the block; data null, count and capacity 0.
  void release() {
    delete[] data_;
    data_ = nullptr;
    count_ = capacity_ = 0;
  }
  // Weighted points: unless the flag is set, every weight := 1.0.
  void set_unit_weights(bool keep_weights) {
    if (keep_weights) return;
    for (int i = 0; i < count_; ++i) data_[i].w = 1.0;
  }
  // Weighted points: true when some weight differs from 1.0.
  bool is_rational() const {
    for (int i = 0; i < count_; ++i)
      if (data_[i].w != 1.0) return true;
    return false;
  }

  T* data() { return data_; }
  const T* data() const { return data_; }
  int count() const { return count_; }
  int capacity() const { return capacity_; }

 private:
  T* data_ = nullptr;  // owned block of capacity_ elements, or null
  int count_ = 0;
  int capacity_ = 0;
};

// rows x cols elements, row-major: element (i, j) at data + i x cols + j.
template <class T>
class ZRV2_value_grid {
  static_assert(std::is_trivially_copyable_v<T>, "value grids hold plain values");

 public:
  ZRV2_value_grid() = default;
  ZRV2_value_grid(int rows, int cols) { resize(rows, cols); }
  ZRV2_value_grid(const ZRV2_value_grid& other) { assign(other); }
  ZRV2_value_grid& operator=(const ZRV2_value_grid& other) {
    assign(other);
    return *this;
  }
  ~ZRV2_value_grid() { delete[] data_; }

  // Takes over the other's shape (a block of rows x cols when the capacity is short) and elements.
  void assign(const ZRV2_value_grid& other) {
    if (&other == this) return;
    resize(other.rows_, other.cols_);
    zrv2_detail::copy_values(data_, other.data_, static_cast<long long>(rows_) * cols_);
  }
  // New shape; a block of rows x cols zeroed elements when the capacity is short.
  void resize(int rows, int cols) {
    if (rows < 0 || cols < 0) rows = cols = 0;
    rows_ = rows;
    cols_ = cols;
    const long long n = static_cast<long long>(rows) * cols;
    if (n > capacity_) {
      if (n > INT32_MAX) throw std::bad_alloc();
      delete[] data_;
      data_ = nullptr;
      capacity_ = 0;
      data_ = zrv2_detail::allocate_values<T>(n);
      capacity_ = static_cast<int>(n);
    }
  }
  // Address of element (i, j); null outside the grid.
  T* element(int i, int j) {
    return (i >= 0 && i < rows_ && j >= 0 && j < cols_) ? data_ + static_cast<std::size_t>(i) * cols_ + j : nullptr;
  }
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int capacity() const { return capacity_; }

 private:
  T* data_ = nullptr;  // owned block of capacity_ elements
  int rows_ = 0;
  int cols_ = 0;
  int capacity_ = 0;
};

// The knot array of the spline data record: owned doubles plus two markers (-1 when empty).
struct ZRV2_knot_array {
  ZRV2_knot_array() = default;
  ZRV2_knot_array(const ZRV2_knot_array&) = delete;
  ZRV2_knot_array& operator=(const ZRV2_knot_array&) = delete;
  ~ZRV2_knot_array() { delete[] data; }

  double* data = nullptr;
  int count = 0;
  int capacity = 0;
  int degree = -1;  // the degree-like marker given to zrv2_knots_init
  int marker = -1;
};

// Empties the knot array: block freed, data null, count and capacity 0, both markers -1.
void zrv2_knots_reset(ZRV2_knot_array* knots);
// Refills the knot array with n doubles (zero) and the degree-like marker.
void zrv2_knots_init(ZRV2_knot_array* knots, int degree, int n);
