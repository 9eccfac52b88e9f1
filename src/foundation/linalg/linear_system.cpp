/*
 * Solves A x = -b by direct formulas or LU and keeps the decomposition between solves. bind stores
 * the caller's pointers and asks for a new decomposition; solve then decomposes, remembers a
 * singular result so that reuse fails too, and writes out. In the n x n case lu_factorise fills
 * lu_, pivots_ and scales_, and lu_forward_substitution must run before lu_back_substitution,
 * which brings in the minus sign. Success is reported only after out_finite has checked the
 * result.
 */
#include "foundation/linalg/linear_system.h"

#include <cmath>
#include <cstdint>

#include "foundation/linalg/storage.h"
#include "foundation/values/numeric_constants.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {
constexpr double eps = zrv2_numeric::kRelativeTolerance;

// |x| with a NaN counting as 0.
double abs_or_zero(double x) {
  double a = std::fabs(x);
  return a == a ? a : 0.0;
}
}  // namespace

linear_system::~linear_system() = default;

// Only pointers are kept, so the arrays must outlive the solves. Setting the flag keeps a new
// matrix from being solved with the old determinant or LU; set_matrix leaves the flag alone.
void linear_system::bind(const double* matrix, const double* rhs, double* out) {
  matrix_ = matrix;
  rhs_ = rhs;
  out_ = out;
  factorise_ = true;
}

bool linear_system::out_finite() const {
  for (int i = 0; i < n_; ++i)
    if (!std::isfinite(out_[i])) return false;
  return true;
}

bool linear_system_1x1::solve() {
  if (!bound()) return false;
  double a = matrix_[0];
  // A NaN gets past this comparison; out_finite then rejects the quotient.
  if (std::fabs(a) < eps) return false;
  out_[0] = -(rhs_[0] / a);
  return out_finite();
}

bool linear_system_2x2::solve() {
  if (!bound()) return false;
  const double* a = matrix_;
  if (factorise_) {
    double det = a[3] * a[0] - a[1] * a[2];
    double m = 0.0;
    for (int i = 0; i < 4; ++i) {
      double v = abs_or_zero(a[i]);
      if (v > m) m = v;
    }
    // For rows (1, 2) and (2, 4) the determinant is 0, so det_ is cleared and later solves that
    // reuse it fail as well.
    if (m < eps || std::fabs(det) <= eps * m) {
      det_ = 0.0;
      return false;
    }
    det_ = det;
  }
  if (det_ == 0.0) return false;
  const double* b = rhs_;
  // The entries are read from matrix_ even when det_ is reused, so the matrix must stay unchanged
  // while the flag is clear. Rows (2, 1) and (1, 3) with b = (3, 5) give det_ = 5 and out = (-0.8,
  // -1.4).
  out_[0] = -((b[0] * a[3] - b[1] * a[1]) / det_);
  out_[1] = -((b[1] * a[0] - b[0] * a[2]) / det_);
  return out_finite();
}

bool linear_system_3x3::solve() {
  if (!bound()) return false;
  const double* a = matrix_;
  // Cofactors of the first row and the rest of the adjugate.
  double c00 = a[4] * a[8] - a[5] * a[7];
  double c01 = a[5] * a[6] - a[3] * a[8];
  double c02 = a[3] * a[7] - a[4] * a[6];
  if (factorise_) {
    double det = a[0] * c00 + a[1] * c01 + a[2] * c02;
    double m = 0.0;
    for (int i = 0; i < 9; ++i) {
      double v = abs_or_zero(a[i]);
      if (v > m) m = v;
    }
    if (m < eps || std::fabs(det) <= eps * m) {
      det_ = 0.0;
      return false;
    }
    det_ = det;
  }
  if (det_ == 0.0) return false;
  // Transposed cofactors, so that row i times b, scaled by f, is out[i].
  double adj[9] = {c00, a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
                   c01, a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
                   c02, a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]};
  double f = -1.0 / det_;
  const double* b = rhs_;
  for (int i = 0; i < 3; ++i) out_[i] = (adj[3 * i] * b[0] + adj[3 * i + 1] * b[1] + adj[3 * i + 2] * b[2]) * f;
  return out_finite();
}

linear_system_nxn::linear_system_nxn(int n) : linear_system(n) {
  if (n <= inline_size) {
    lu_ = lu_inline_;
    pivots_ = pivots_inline_;
    scales_ = scales_inline_;
  } else {
    lu_ = allocate_doubles(checked_block_count(n, n));
    try {
      pivots_ = allocate_ints(n);
      scales_ = allocate_doubles(n);
    } catch (...) {
      delete[] lu_;
      delete[] pivots_;
      throw;
    }
  }
}

linear_system_nxn::~linear_system_nxn() {
  // The constructor places the three arrays together, inline or on the heap, so lu_ decides for
  // all of them.
  if (lu_ != lu_inline_) {
    delete[] lu_;
    delete[] pivots_;
    delete[] scales_;
  }
}

bool linear_system_nxn::solve() {
  if (!bound()) return false;
  // decomposed_ forces the first decomposition even if the flag was cleared before it. The matrix
  // is copied because lu_factorise overwrites its input.
  if (factorise_ || !decomposed_) {
    std::int64_t count = static_cast<std::int64_t>(n_) * n_;
    for (std::int64_t k = 0; k < count; ++k) lu_[k] = matrix_[k];
    singular_ = !lu_factorise(lu_, n_, pivots_, scales_);
    decomposed_ = true;
  }
  if (singular_) return false;
  for (int i = 0; i < n_; ++i) out_[i] = rhs_[i];
  lu_forward_substitution(lu_, n_, pivots_, out_);
  lu_back_substitution(lu_, n_, out_);
  return out_finite();
}

linear_system* make_linear_system(int n) {
  if (n == 1) return new linear_system_1x1();
  if (n == 2) return new linear_system_2x2();
  // For n <= 0 an object is still made, but its solve returns false because bound() needs a
  // positive size.
  return new linear_system_nxn(n);
}

bool lu_value_negligible(double x, double s) { return s < eps || std::fabs(x) <= eps * s; }

bool lu_pivot_negligible(double pivot_magnitude, double row_scale) {
  return lu_value_negligible(pivot_magnitude, row_scale);
}

bool lu_row_scales(const double* a, int n, double* scales) {
  double largest = 0.0;
  for (int i = 0; i < n; ++i) {
    const double* row = a + static_cast<std::int64_t>(i) * n;
    double s = 0.0;
    for (int j = 0; j < n; ++j) {
      double v = std::fabs(row[j]);
      if (v > s) s = v;
    }
    scales[i] = s;
    if (s > largest) largest = s;
  }
  if (largest < eps) return false;
  // Row scales of 1 and 1e-16 count as singular. This also keeps a zero scale out of the division
  // in lu_choose_pivot.
  for (int i = 0; i < n; ++i)
    if (scales[i] <= largest * eps) return false;
  return true;
}

int lu_choose_pivot(const double* a, int n, const double* scales, int k) {
  // The running best is the unscaled magnitude of the row chosen so far, compared with the
  // scaled magnitude of each candidate.
  int q = -1;
  // Starting below zero lets a column of zeros still yield a row, which lu_pivot_negligible then
  // refuses.
  double m = -1.0;
  for (int r = k; r < n; ++r) {
    double v = std::fabs(a[k + static_cast<std::int64_t>(r) * n]);
    if (v / scales[r] > m) {
      q = r;
      m = v;
    }
  }
  return q;
}

void lu_swap_rows(double* a, int n, double* scales, int q, int k) {
  if (q == k) return;
  double* rq = a + static_cast<std::int64_t>(q) * n;
  double* rk = a + static_cast<std::int64_t>(k) * n;
  // The whole row moves, multipliers included, because forward substitution reads them at the
  // row's final position.
  for (int j = 0; j < n; ++j) {
    double t = rq[j];
    rq[j] = rk[j];
    rk[j] = t;
  }
  double t = scales[q];
  scales[q] = scales[k];
  scales[k] = t;
}

bool lu_factorise(double* a, int n, int* pivots, double* scales) {
  if (n <= 0) return false;
  if (!lu_row_scales(a, n, scales)) return false;
  for (int k = 0; k < n - 1; ++k) {
    int q = lu_choose_pivot(a, n, scales, k);
    if (q < 0) return false;
    if (lu_pivot_negligible(std::fabs(a[k + static_cast<std::int64_t>(q) * n]), scales[q])) return false;
    lu_swap_rows(a, n, scales, q, k);
    pivots[k] = q;
    double* rk = a + static_cast<std::int64_t>(k) * n;
    for (int r = k + 1; r < n; ++r) {
      double* rr = a + static_cast<std::int64_t>(r) * n;
      double l = rr[k] / rk[k];
      // The multiplier takes the place of the eliminated entry: rows (2, 1) and (1, 3) become (2,
      // 1) and (0.5, 2.5).
      rr[k] = l;
      for (int j = k + 1; j < n; ++j) rr[j] -= l * rk[j];
    }
  }
  // The last column needs no exchange, but forward substitution reads this entry too.
  pivots[n - 1] = n - 1;
  double last = a[(n - 1) + static_cast<std::int64_t>(n - 1) * n];
  if (lu_pivot_negligible(std::fabs(last), scales[n - 1])) return false;
  // A NaN pivot is no pivot.
  return last == last;
}

void lu_forward_substitution(const double* lu, int n, const int* pivots, double* out) {
  for (int i = 0; i < n; ++i) {
    int p = pivots[i];
    // Exchanging step by step works because p >= i and the entries from i on still hold plain
    // values of b.
    if (p != i) {
      double t = out[i];
      out[i] = out[p];
      out[p] = t;
    }
    const double* row = lu + static_cast<std::int64_t>(i) * n;
    double s = 0.0;
    for (int j = 0; j < i; ++j) s += row[j] * out[j];
    out[i] -= s;
  }
}

void lu_back_substitution(const double* lu, int n, double* out) {
  for (int i = n - 1; i >= 0; --i) {
    const double* row = lu + static_cast<std::int64_t>(i) * n;
    double s = 0.0;
    for (int j = i + 1; j < n; ++j) s += row[j] * out[j];
    // Entries after i are already solved. For the rows above, y = (3, 3.5) gives out[1] = -3.5 /
    // 2.5 = -1.4, then out[0] = (-3 + 1.4) / 2 = -0.8.
    out[i] = (-out[i] - s) / row[i];
  }
}

}  // namespace Tarnis::zrv2::matrix::v1
