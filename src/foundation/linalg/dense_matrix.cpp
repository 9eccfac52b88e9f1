/*
 * Provides a dense matrix of doubles with its arithmetic, products and block copies, plus two
 * simpler containers that exchange contents with it. Small matrices live in a buffer inside the
 * object and larger ones on the heap, so data_ may point into the object itself and must not be
 * shared between objects. Where shapes do not match, an operation either does nothing or works on
 * the common part, without telling the caller.
 */
#include "foundation/linalg/dense_matrix.h"

#include <cmath>
#include <cstring>
#include <new>

#include "foundation/linalg/storage.h"
#include "foundation/values/numeric_constants.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {
constexpr double relative_tolerance = zrv2_numeric::kRelativeTolerance;
}

// Replaces data_ without freeing it, so a matrix that already owns storage must go through release
// first.
void matrix::take_storage(std::int64_t n) {
  if (n <= inline_capacity) {
    data_ = inline_;
    for (int i = 0; i < inline_capacity; ++i) inline_[i] = 0.0;
  } else {
    data_ = allocate_doubles(n);
  }
}

void matrix::release() {
  if (data_ != inline_) delete[] data_;
  data_ = nullptr;
}

matrix::matrix() = default;

matrix::matrix(int rows, int cols) {
  std::int64_t n = checked_block_count(rows, cols);
  take_storage(n);
  rows_ = rows;
  cols_ = cols;
}

matrix::matrix(const matrix& other) {
  if (other.data_ == nullptr) return;
  // The pointer cannot simply be copied: it may point at the other object's inline buffer.
  take_storage(other.count());
  rows_ = other.rows_;
  cols_ = other.cols_;
  if (count() > 0) std::memcpy(data_, other.data_, sizeof(double) * count());
}

matrix::~matrix() { release(); }

matrix& matrix::operator=(const matrix& other) {
  if (this == &other) return *this;
  reshape(other.rows_, other.cols_);
  if (count() > 0) std::memcpy(data_, other.data_, sizeof(double) * count());
  return *this;
}

void matrix::reshape(int rows, int cols) {
  if (rows == rows_ && cols == cols_ && data_ != nullptr) return;
  // The order matters if something throws. The size is checked while the old contents are intact,
  // and the shape is set to 0 x 0 before allocating, so a failed allocation leaves an empty matrix
  // that can still be destroyed. A new shape loses the old values.
  std::int64_t n = checked_block_count(rows, cols);
  release();
  rows_ = 0;
  cols_ = 0;
  take_storage(n);
  rows_ = rows;
  cols_ = cols;
}

void matrix::set_zero() {
  std::int64_t n = count();
  for (std::int64_t i = 0; i < n; ++i) data_[i] = 0.0;
}

void matrix::set_identity() {
  set_zero();
  int n = rows_ < cols_ ? rows_ : cols_;
  for (int i = 0; i < n; ++i) (*this)(i, i) = 1.0;
}

void matrix::assign_same_shape(const matrix& other) {
  if (this == &other || other.rows_ != rows_ || other.cols_ != cols_) return;
  if (count() > 0) std::memcpy(data_, other.data_, sizeof(double) * count());
}

// Copies the top-left part when b is at least as large in both directions, and pads with zeros
// when it is at most as large. A mixed case, such as a 2 x 4 block for a 3 x 3 matrix, changes
// nothing.
void matrix::copy_block(const matrix& b) {
  if (this == &b) return;
  if (b.rows_ >= rows_ && b.cols_ >= cols_) {
    for (int j = 0; j < cols_; ++j)
      for (int i = 0; i < rows_; ++i) (*this)(i, j) = b(i, j);
  } else if (b.rows_ <= rows_ && b.cols_ <= cols_) {
    set_zero();
    for (int j = 0; j < b.cols_; ++j)
      for (int i = 0; i < b.rows_; ++i) (*this)(i, j) = b(i, j);
  }
}

void matrix::add(const matrix& other) {
  if (other.rows_ != rows_ || other.cols_ != cols_) return;
  std::int64_t n = count();
  for (std::int64_t i = 0; i < n; ++i) data_[i] += other.data_[i];
}

void matrix::subtract(const matrix& other) {
  if (other.rows_ != rows_ || other.cols_ != cols_) return;
  std::int64_t n = count();
  for (std::int64_t i = 0; i < n; ++i) data_[i] -= other.data_[i];
}

void matrix::add_block(const matrix& b, int row, int col) {
  if (row < 0 || col < 0 || b.cols_ <= 0) return;
  // The block is added whole or not at all: 2 rows placed at row 3 of a 4-row matrix need 5 and
  // are refused. The 64-bit sum keeps a large offset from overflowing past the test.
  if (static_cast<std::int64_t>(row) + b.rows_ > rows_) return;
  if (static_cast<std::int64_t>(col) + b.cols_ > cols_) return;
  for (int j = 0; j < b.cols_; ++j)
    for (int i = 0; i < b.rows_; ++i) (*this)(row + i, col + j) += b(i, j);
}

void matrix::subtract_block(const matrix& b, int row, int col) {
  if (row < 0 || col < 0 || b.cols_ <= 0) return;
  if (static_cast<std::int64_t>(row) + b.rows_ > rows_) return;
  if (static_cast<std::int64_t>(col) + b.cols_ > cols_) return;
  for (int j = 0; j < b.cols_; ++j)
    for (int i = 0; i < b.rows_; ++i) (*this)(row + i, col + j) -= b(i, j);
}

void matrix::scale_by(double factor) {
  std::int64_t n = count();
  for (std::int64_t i = 0; i < n; ++i) data_[i] *= factor;
}

void matrix::divide_by(double divisor) {
  std::int64_t n = count();
  for (std::int64_t i = 0; i < n; ++i) data_[i] /= divisor;
}

void matrix::scale_rows(const vector& v) {
  if (v.size() != rows_) return;
  for (int j = 0; j < cols_; ++j)
    for (int i = 0; i < rows_; ++i) (*this)(i, j) *= v[i];
}

bool matrix::row_is_negligible(int row) const {
  if (cols_ <= 0) return true;
  if (row < 0 || row >= rows_) return false;
  // The tolerance is applied to the entries as an absolute bound. The negated comparison makes a
  // NaN count as not negligible.
  for (int j = 0; j < cols_; ++j)
    if (!(std::fabs((*this)(row, j)) <= relative_tolerance)) return false;
  return true;
}

double matrix::max_abs() const {
  double m = 0.0;
  std::int64_t n = count();
  for (std::int64_t i = 0; i < n; ++i) {
    double a = std::fabs(data_[i]);
    // A NaN fails this comparison and is skipped, so the result does not reveal one; all_finite
    // does.
    if (a > m) m = a;
  }
  return m;
}

bool matrix::all_finite() const {
  std::int64_t n = count();
  for (std::int64_t i = 0; i < n; ++i)
    if (!std::isfinite(data_[i])) return false;
  return true;
}

void matrix::multiply_into(const vector& v, vector& out) const {
  if (out.size() < rows_) out.resize(rows_);
  // out is cleared before v is read, so the two must be different vectors. A v shorter than cols_
  // acts as if padded with zeros, and entries of out beyond rows_ are not touched.
  for (int i = 0; i < rows_; ++i) out[i] = 0.0;
  int n = v.size() < cols_ ? v.size() : cols_;
  for (int i = 0; i < rows_; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += (*this)(i, j) * v[j];
    out[i] = s;
  }
}

void matrix::transposed_multiply_into(const vector& v, vector& out) const {
  if (out.size() < cols_) out.resize(cols_);
  int n = v.size() < rows_ ? v.size() : rows_;
  for (int j = 0; j < cols_; ++j) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += (*this)(i, j) * v[i];
    // Written while later columns still need v, so here too out and v must be different vectors.
    out[j] = s;
  }
}

matrix matrix::transposed() const {
  matrix t(cols_, rows_);
  for (int j = 0; j < cols_; ++j)
    for (int i = 0; i < rows_; ++i) t(j, i) = (*this)(i, j);
  return t;
}

matrix multiply(const matrix& a, const matrix& b) {
  matrix r(a.rows(), b.cols());
  // With differing inner sizes only the common part is multiplied: a 2 x 3 times a 2 x 2 matrix
  // ignores the third column of a.
  int inner = a.cols() < b.rows() ? a.cols() : b.rows();
  for (int j = 0; j < b.cols(); ++j)
    for (int i = 0; i < a.rows(); ++i) {
      double s = 0.0;
      for (int k = 0; k < inner; ++k) s += a(i, k) * b(k, j);
      r(i, j) = s;
    }
  return r;
}

vector multiply_vector(const matrix& a, const vector& v) {
  vector r(a.rows());
  a.multiply_into(v, r);
  return r;
}

matrix scaled(double factor, const matrix& a) {
  matrix r(a);
  r.scale_by(factor);
  return r;
}

matrix sum(const matrix& a, const matrix& b) {
  matrix r(a);
  // add ignores a different shape, in which case the result is a plain copy of a.
  r.add(b);
  return r;
}

matrix difference(const matrix& a, const matrix& b) {
  matrix r(a);
  r.subtract(b);
  return r;
}

heap_matrix::heap_matrix(const matrix& m) : rows(m.rows()), cols(m.cols()) {
  std::int64_t n = checked_block_count(rows, cols);
  data = allocate_doubles(n);
  if (n > 0) std::memcpy(data, m.data(), sizeof(double) * n);
}

// resize_zero deletes data first, so the member must already be null when this body runs.
heap_matrix::heap_matrix(int r, int c) { resize_zero(r, c); }

heap_matrix::~heap_matrix() { delete[] data; }

void heap_matrix::resize_zero(int r, int c) {
  std::int64_t n = checked_block_count(r, c);
  delete[] data;
  // Cleared before allocating so that the destructor cannot free the old block a second time if
  // the allocation throws.
  data = nullptr;
  rows = 0;
  cols = 0;
  data = allocate_doubles(n);
  rows = r;
  cols = c;
}

void heap_matrix::export_to(matrix& target) const {
  target.reshape(rows, cols);
  std::int64_t n = static_cast<std::int64_t>(rows) * cols;
  // A straight copy, valid because the block keeps the element order of the matrix it exchanges
  // data with.
  if (n > 0) std::memcpy(target.data(), data, sizeof(double) * n);
}

void heap_matrix::export_transposed_to(matrix& target) const {
  // A non-square block gets its true transpose shape instead of overrunning the target.
  target.reshape(cols, rows);
  // The block is read column by column: with 2 rows, entry (1, 2) is at 1 + 2 * 2 = 5.
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) target(j, i) = data[i + static_cast<std::int64_t>(j) * rows];
}

row_major_matrix::row_major_matrix(const matrix& m) : rows(m.rows()), cols(m.cols()) {
  data = allocate_doubles(checked_block_count(rows, cols));
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) *at(i, j) = m(i, j);
}

row_major_matrix::~row_major_matrix() { delete[] data; }

void row_major_matrix::export_to(matrix& target) const {
  target.reshape(rows, cols);
  // Here rows are contiguous: with 3 columns, entry (1, 0) is at index 3. The differing order is
  // why entries are copied one by one and not as a block.
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) target(i, j) = data[j + static_cast<std::int64_t>(i) * cols];
}

}  // namespace Tarnis::zrv2::matrix::v1
