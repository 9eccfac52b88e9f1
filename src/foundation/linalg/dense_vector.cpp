/*
 * Storage and arithmetic of the vector. Constructors choose between the inline array and an owned
 * heap block; afterwards resize is the one place that changes storage, and assignment goes through
 * it. Element-wise operations work in place over the shorter of the two sizes, and the free
 * functions copy their first operand and apply the member operation to the copy. A heap block is
 * recognised by data_ being different from inline_, so that comparison decides both growth and
 * release.
 */
#include "foundation/linalg/dense_vector.h"

#include <cmath>
#include <cstring>

#include "foundation/linalg/scalar_utils.h"
#include "foundation/linalg/storage.h"

namespace Tarnis::zrv2::matrix::v1 {

void vector::take_storage(int n) {
  if (n <= 0) {
    data_ = nullptr;
  } else if (n <= inline_capacity) {
    data_ = inline_;
  } else {
    data_ = allocate_doubles(n);
    capacity_ = n;
  }
}

vector::vector() = default;

vector::vector(int n) {
  if (n < 0) n = 0;
  take_storage(n);
  size_ = n;
}

vector::vector(const vector& other) {
  // Points at the inline array first, so a copy of an empty vector has storage even when its
  // source has a null pointer.
  data_ = inline_;
  if (other.size_ > inline_capacity) take_storage(other.size_);
  size_ = other.size_;
  if (size_ > 0) std::memcpy(data_, other.data_, sizeof(double) * size_);
}

vector::vector(const vector& other, int min_size) {
  int n = other.size_ > min_size ? other.size_ : min_size;
  data_ = inline_;
  if (n > inline_capacity) take_storage(n);
  size_ = n;
  if (other.size_ > 0) std::memcpy(data_, other.data_, sizeof(double) * other.size_);
  for (int i = other.size_; i < n; ++i) data_[i] = 0.0;
}

vector::vector(const double* values, int n) {
  if (n < 0) n = 0;
  data_ = inline_;
  if (n > inline_capacity) take_storage(n);
  size_ = n;
  for (int i = 0; i < n; ++i) data_[i] = values ? values[i] : 0.0;
}

vector::~vector() {
  // A null data_ also gets here, and delete[] on null does nothing.
  if (data_ != inline_) delete[] data_;
}

vector& vector::operator=(const vector& other) {
  if (this == &other) return *this;
  if (size_ != other.size_) resize(other.size_);
  if (size_ > 0) std::memcpy(data_, other.data_, sizeof(double) * size_);
  return *this;
}

// Shrinking, or a negative n, changes only size_; the storage stays for later growth.
void vector::resize(int n) {
  if (n < 0) {
    size_ = 0;
    return;
  }
  if (n <= size_) {
    size_ = n;
    return;
  }
  if (data_ == inline_) {
    if (n > inline_capacity) {
      double* block = allocate_doubles(n);
      // The inline values move to a block of exactly n slots; there is no old block to delete.
      std::memcpy(block, data_, sizeof(double) * size_);
      data_ = block;
      capacity_ = n;
    }
  } else if (n > capacity_) {
    // Capacity doubles until it holds n: 12 slots asked for 30 become 24, then 48. A null vector
    // has capacity 0, which doubling cannot raise, so it gets a heap block of exactly n slots,
    // even for a small n.
    std::int64_t cap = capacity_;
    while (cap > 0 && cap < n) cap *= 2;
    if (cap == 0) cap = n;
    // Past the block limit the doubled figure is dropped and the exact size requested.
    if (cap > max_block_elements) cap = n;
    double* block = allocate_doubles(cap);
    if (size_ > 0) std::memcpy(block, data_, sizeof(double) * size_);
    delete[] data_;
    data_ = block;
    capacity_ = static_cast<int>(cap);
  }
  // Also clears values left over from an earlier shrink: going from 5 to 2 and back to 5 gives
  // zeros in slots 2 to 4.
  for (int i = size_; i < n; ++i) data_[i] = 0.0;
  size_ = n;
}

void vector::assign(const double* values, int n) {
  resize(n);
  for (int i = 0; i < size_; ++i) data_[i] = values ? values[i] : 0.0;
}

void vector::fill(double value) {
  for (int i = 0; i < size_; ++i) data_[i] = value;
}

void vector::set_zero() {
  if (data_ == nullptr) return;
  fill(0.0);
}

void vector::scale_by(double factor) {
  for (int i = 0; i < size_; ++i) data_[i] *= factor;
}

void vector::divide_by(double divisor) {
  for (int i = 0; i < size_; ++i) data_[i] /= divisor;
}

void vector::add(const vector& w) {
  int n = size_ < w.size_ ? size_ : w.size_;
  for (int i = 0; i < n; ++i) data_[i] += w.data_[i];
}

void vector::subtract(const vector& w) {
  int n = size_ < w.size_ ? size_ : w.size_;
  for (int i = 0; i < n; ++i) data_[i] -= w.data_[i];
}

void vector::multiply_elements(const vector& w) {
  int n = size_ < w.size_ ? size_ : w.size_;
  for (int i = 0; i < n; ++i) data_[i] *= w.data_[i];
}

void vector::add_at(const vector& w, int offset) {
  if (w.size_ <= 0 || offset < 0) return;
  // The sum is formed in 64 bits so that a large offset cannot wrap and pass the test.
  if (static_cast<std::int64_t>(offset) + w.size_ > size_) return;
  for (int i = 0; i < w.size_; ++i) data_[offset + i] += w.data_[i];
}

void vector::sort_ascending() {
  if (size_ > 1) ::heap_sort(data_, static_cast<unsigned>(size_));
}

void vector::sort_descending() {
  sort_ascending();
  // Reverses the ascending order by swapping from both ends; with an odd size the middle value
  // stays put.
  for (int i = 0, j = size_ - 1; i < j; ++i, --j) {
    double t = data_[i];
    data_[i] = data_[j];
    data_[j] = t;
  }
}

double vector::norm_squared() const {
  double s = 0.0;
  for (int i = 0; i < size_; ++i) s += data_[i] * data_[i];
  return s;
}

double vector::max_abs() const {
  double m = 0.0;
  for (int i = 0; i < size_; ++i) {
    double a = std::fabs(data_[i]);
    // A NaN fails this comparison and is skipped, so the result does not reveal one.
    if (a > m) m = a;
  }
  return m;
}

double vector::sum_elements(bool absolute) const {
  double s = 0.0;
  for (int i = 0; i < size_; ++i) s += absolute ? std::fabs(data_[i]) : data_[i];
  return s;
}

// An empty vector divides 0.0 by 0 and gives NaN.
double vector::mean(bool absolute) const { return sum_elements(absolute) / size_; }

vector scaled(double factor, const vector& v) {
  vector r(v);
  r.scale_by(factor);
  return r;
}

vector negated(const vector& v) { return scaled(-1.0, v); }

vector sum(const vector& a, const vector& b) {
  vector r(a);
  r.add(b);
  return r;
}

vector difference(const vector& a, const vector& b) {
  vector r(a);
  r.subtract(b);
  return r;
}

vector concatenated(const vector& a, const vector& b) {
  vector r(a.size() + b.size());
  for (int i = 0; i < a.size(); ++i) r[i] = a[i];
  for (int i = 0; i < b.size(); ++i) r[a.size() + i] = b[i];
  return r;
}

double dot(const vector& a, const vector& b) {
  int n = a.size() < b.size() ? a.size() : b.size();
  double s = 0.0;
  for (int i = 0; i < n; ++i) s += a[i] * b[i];
  return s;
}

}  // namespace Tarnis::zrv2::matrix::v1
