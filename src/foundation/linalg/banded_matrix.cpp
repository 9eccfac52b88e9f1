/*
 * Solves A x = -b for band matrices, plain or wrapping round at the corners. A caller fills the
 * band through element, factorises, then solves for as many right-hand sides as needed. The plain
 * band is overwritten by its own factors and must be refilled before another factorisation. The
 * cyclic band factorises a copy instead, treats the wrapped entries as a low-rank change to it,
 * and turns to dense LU when that copy meets a zero pivot.
 */
#include "foundation/linalg/banded_matrix.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "foundation/linalg/dense_lu.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {

// Stored at the pivot position when the non-cyclic factorisation meets a zero pivot.
constexpr double kZeroPivotMark = 1e-20;

bool shape_accepted(int32_t m1, int32_t m2, int32_t n) {
  if (m1 < 0 || m2 < 0 || n < 1) return false;
  // Widened to 64 bits so that the check itself cannot overflow: the extreme case, (2^32 - 1) *
  // (2^31 - 1), is still below 2^63.
  const int64_t width = static_cast<int64_t>(m1) + m2 + 1;
  return width * n <= std::numeric_limits<int32_t>::max();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Common band storage

ZRV2_matrix_banded::ZRV2_matrix_banded(int32_t m1, int32_t m2, int32_t n) {
  if (!shape_accepted(m1, m2, n)) return;  // empty matrix: every operation refuses
  m1_ = m1;
  m2_ = m2;
  n_ = n;
  const size_t w = static_cast<size_t>(width());
  block_.assign(w * static_cast<size_t>(n), 0.0);
  rows_.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) rows_[i] = block_.data() + w * static_cast<size_t>(i);
}

ZRV2_matrix_banded::~ZRV2_matrix_banded() = default;

double* ZRV2_matrix_banded::band_slot(int32_t i, int32_t c) {
  if (i < 0 || i >= n_ || c < 0 || c >= width()) return nullptr;
  return rows_[i] + c;
}

bool ZRV2_matrix_banded::band_finite() const {
  for (double v : block_)
    if (!std::isfinite(v)) return false;
  return true;
}

bool ZRV2_matrix_banded::rhs_usable(const vector& b) const {
  if (n_ < 1 || b.size() != n_) return false;
  for (int32_t i = 0; i < n_; ++i)
    if (!std::isfinite(b[i])) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Non-cyclic band: band LU with partial pivoting

ZRV2_matrix_non_cyclic_banded::ZRV2_matrix_non_cyclic_banded(int32_t m1, int32_t m2, int32_t n)
    : ZRV2_matrix_banded(m1, m2, n), multipliers_(n_, m1_), pivots_(static_cast<size_t>(n_), 0) {}

ZRV2_matrix_non_cyclic_banded::ZRV2_matrix_non_cyclic_banded(int32_t m1, int32_t m2, const matrix& a)
    : ZRV2_matrix_non_cyclic_banded(m1, m2, a.rows()) {
  const int32_t cols = std::min(n_, a.cols());
  for (int32_t i = 0; i < n_; ++i) {
    const int32_t first = std::max(0, i - m1_);
    // Summed in 64 bits because m2 may be near the int32_t limit. Where a has too few columns,
    // last falls below first and the row stays zero.
    const int32_t last = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(i) + m2_, cols - 1));
    for (int32_t j = first; j <= last; ++j) row(i)[j - i + m1_] = a(i, j);
  }
}

ZRV2_matrix_non_cyclic_banded::~ZRV2_matrix_non_cyclic_banded() = default;

double* ZRV2_matrix_non_cyclic_banded::element(int32_t i, int32_t j) {
  const int64_t c = static_cast<int64_t>(j) - i + m1_;
  if (c < 0 || c > std::numeric_limits<int32_t>::max()) return nullptr;
  return band_slot(i, static_cast<int32_t>(c));
}

bool ZRV2_matrix_non_cyclic_banded::factorise(double /*tolerance*/) {
  factorised_ = false;
  if (n_ < 1 || !band_finite()) return false;
  const int32_t w = width();
  // Compact the first rows to the left: band column 0 becomes matrix column 0.
  const int32_t compact = std::min(m1_, n_);
  for (int32_t i = 0; i < compact; ++i) {
    double* a = row(i);
    // Row i has m1 - i slots left of column 0, which are dropped here. With m1 = 2 and m2 = 1, row
    // 0 goes from [x, x, d, u] to [d, u, 0, 0]; without the clearing, the tail would keep second
    // copies of moved values.
    const int32_t shift = m1_ - i;
    for (int32_t c = 0; c + shift < w; ++c) a[c] = a[c + shift];
    for (int32_t c = std::max(0, w - shift); c < w; ++c) a[c] = 0.0;
  }
  int32_t l = std::min(m1_, n_);
  for (int32_t k = 0; k < n_; ++k) {
    // l is one past the last row that can be non-zero in column k. With m1 = 2 it is 3 at k = 0,
    // so rows 1 and 2 are eliminated; it stops growing at n.
    if (l < n_) ++l;
    int32_t pivot = k;
    double largest = std::fabs(row(k)[0]);
    for (int32_t i = k + 1; i < l; ++i)
      if (std::fabs(row(i)[0]) > largest) {  // the first of equal values wins
        largest = std::fabs(row(i)[0]);
        pivot = i;
      }
    pivots_[k] = pivot;
    if (largest == 0.0) {
      row(k)[0] = kZeroPivotMark;
      return false;
    }
    if (pivot != k) std::swap_ranges(row(k), row(k) + w, row(pivot));
    const double* top = row(k);
    for (int32_t i = k + 1; i < l; ++i) {
      double* a = row(i);
      const double d = a[0] / top[0];
      multipliers_(k, i - k - 1) = d;
      // Eliminating and shifting left together brings column k + 1 into slot 0, where the next
      // step looks for its pivot. Row k is now a finished row of U, which row swaps can widen to
      // the full m1 + m2 + 1 values.
      for (int32_t j = 1; j < w; ++j) a[j - 1] = a[j] - d * top[j];
      a[w - 1] = 0.0;
    }
  }
  factorised_ = true;
  return true;
}

bool ZRV2_matrix_non_cyclic_banded::solve(vector& b, double /*tolerance*/) {
  if (!factorised_ || !rhs_usable(b)) return false;
  const int32_t w = width();
  for (int32_t i = 0; i < n_; ++i) b[i] = -b[i];
  int32_t l = std::min(m1_, n_);
  // Swaps and eliminations must alternate as they did in factorise. Multipliers are stored by a
  // row's position at step k and later swaps do not move them, so permuting b up front would pair
  // them with the wrong values.
  for (int32_t k = 0; k < n_; ++k) {
    const int32_t pivot = pivots_[k];
    if (pivot != k) std::swap(b[k], b[pivot]);
    if (l < n_) ++l;
    for (int32_t i = k + 1; i < l; ++i) b[i] -= multipliers_(k, i - k - 1) * b[k];
  }
  // Counts the slots of row i that lie inside the matrix: 1 for the last row, 2 for the one above,
  // up to w. Slots past column n - 1 are left out this way.
  int32_t reach = 1;
  for (int32_t i = n_ - 1; i >= 0; --i) {
    const double* a = row(i);
    double value = b[i];
    for (int32_t p = 1; p < reach; ++p) value -= a[p] * b[i + p];
    b[i] = value / a[0];
    if (reach < w) ++reach;
  }
  return true;
}

void ZRV2_matrix_non_cyclic_banded::clear() {
  for (int32_t i = 0; i < n_; ++i) std::fill(row(i), row(i) + width(), 0.0);
  factorised_ = false;
}

// ---------------------------------------------------------------------------------------------
// Cyclic band: inner band plus corner correction, dense fallback

ZRV2_matrix_cyclic_banded::ZRV2_matrix_cyclic_banded(int32_t m1, int32_t m2, int32_t n)
    : ZRV2_matrix_banded(m1, m2, n) {}

ZRV2_matrix_cyclic_banded::~ZRV2_matrix_cyclic_banded() = default;

double* ZRV2_matrix_cyclic_banded::element(int32_t i, int32_t j) {
  int64_t c = static_cast<int64_t>(j) - i + m1_;
  // With n = 10 and m1 = m2 = 2, (0, 9) gives c = 11 and wraps to slot 1, (9, 0) gives -7 and
  // wraps to slot 3, and (0, 5) ends at -3 and is refused.
  if (c < 0) c += n_;
  else if (c > m1_ + m2_) c -= n_;
  if (c < 0 || c > m1_ + m2_) return nullptr;
  return band_slot(i, static_cast<int32_t>(c));
}

void ZRV2_matrix_cyclic_banded::release_factorisation() {
  inner_.reset();
  map_.reset();
  work_.reset();
  z_.reset();
  h_inverse_.reset();
  work2_.reset();
  dense_.reset();
  r_ = l_ = u_ = 0;
  factorised_ = false;
}

bool ZRV2_matrix_cyclic_banded::factorise(double tolerance) {
  release_factorisation();
  if (n_ < 1 || !band_finite()) return false;

  // The inner band is a copy because factorising overwrites it, while the dense fallback still
  // needs the values of A.
  inner_ = std::make_unique<ZRV2_matrix_non_cyclic_banded>(m1_, m2_, n_);
  for (int32_t i = 0; i < n_; ++i) {
    const int32_t first = std::max(0, i - m1_);
    const int32_t last = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(i) + m2_, n_ - 1));
    for (int32_t j = first; j <= last; ++j) *inner_->element(i, j) = row(i)[j - i + m1_];
  }
  if (!inner_->factorise(tolerance)) return factorise_dense();

  // Corner widths; a band as wide as the matrix has no corners left.
  u_ = std::max(0, std::min(m2_, n_ - m1_ - 1));
  l_ = std::max(0, std::min(m1_, n_ - m2_ - 1));
  r_ = u_ + l_;
  if (r_ < 1) {
    factorised_ = true;
    return true;
  }

  map_ = std::make_unique<std::vector<int32_t>>(static_cast<size_t>(r_));
  // Lists the first u and the last l columns: for n = 10 and m1 = m2 = 2 the map is 0, 1, 8, 9.
  for (int32_t c = 0; c < u_; ++c) (*map_)[c] = c;
  for (int32_t c = 0; c < l_; ++c) (*map_)[u_ + c] = n_ - l_ + c;
  work_ = std::make_unique<vector>(r_);
  work2_ = std::make_unique<vector>(r_);
  z_ = std::make_unique<matrix>(n_, r_);
  h_inverse_ = std::make_unique<matrix>(r_, r_);

  // Z = B^-1 U, one corner column at a time (the inner solve negates its right-hand side).
  vector column(n_);
  for (int32_t c = 0; c < r_; ++c) {
    column.set_zero();
    if (c < u_) {
      // For n = 10 and m1 = m2 = 2, column 0 takes rows 8 and 9 but column 1 only row 9: (8, 1) is
      // outside the band, where element answers null.
      for (int32_t j = n_ - u_ + c; j < n_; ++j) column[j] = -*element(j, c);
    } else {
      const int32_t cp = c - u_;
      for (int32_t i = 0; i <= cp; ++i) column[i] = -*element(i, n_ - l_ + cp);
    }
    inner_->solve(column, tolerance);
    for (int32_t i = 0; i < n_; ++i) (*z_)(i, c) = column[i];
  }

  // Capacitance H = I + E^T Z, with E^T picking the corner columns.
  matrix h(r_, r_);
  for (int32_t m = 0; m < r_; ++m)
    for (int32_t o = 0; o < r_; ++o) h(m, o) = (*z_)((*map_)[m], o) + (m == o ? 1.0 : 0.0);
  factorised_ = invert(h, *h_inverse_, false);
  return factorised_;
}

bool ZRV2_matrix_cyclic_banded::factorise_dense() {
  inner_.reset();
  matrix d(n_, n_);
  for (int32_t i = 0; i < n_; ++i)
    for (int32_t j = i - m1_; j <= i + m2_; ++j) {
      int32_t col = j % n_;
      if (col < 0) col += n_;
      d(i, col) = row(i)[j - i + m1_];
    }
  dense_ = std::make_unique<dense_lu>(d);
  factorised_ = dense_->decompose();
  return factorised_;
}

bool ZRV2_matrix_cyclic_banded::solve(vector& b, double tolerance) {
  if (!factorised_ || !rhs_usable(b)) return false;
  if (dense_) {
    dense_->solve(b);
    return true;
  }
  inner_->solve(b, tolerance);  // y = B^-1 (-b)
  if (r_ < 1) return true;
  vector& t = *work_;
  vector& s = *work2_;
  // With A = B + U E^T, x = y - Z H^-1 E^T y. The minus sign goes into t, so the loop below adds.
  // t has to be gathered before b is overwritten.
  for (int32_t c = 0; c < r_; ++c) t[c] = -b[(*map_)[c]];
  h_inverse_->multiply_into(t, s);
  for (int32_t i = 0; i < n_; ++i) {
    double sum = b[i];
    for (int32_t c = 0; c < r_; ++c) sum += (*z_)(i, c) * s[c];
    b[i] = sum;
  }
  return true;
}

// The factors are stored apart from the band, so solve goes on answering for the old matrix until
// factorise runs again.
void ZRV2_matrix_cyclic_banded::clear() {
  for (int32_t i = 0; i < n_; ++i) std::fill(row(i), row(i) + width(), 0.0);
}

}  // namespace Tarnis::zrv2::matrix::v1
