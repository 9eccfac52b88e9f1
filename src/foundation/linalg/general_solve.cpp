// Dense general solve of A x = -b: square systems by the small LU engines, systems with fewer rows
// than columns by their row normal equations (minimum-norm solution), large ones handed to the
// application's maths routines when the table is complete and the size is above the cut-off.

#include <cmath>
#include <cstdint>
#include <memory>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/linear_system.h"
#include "foundation/linalg/maths_callbacks.h"
#include "foundation/linalg/sparse_row_lists.h"
#include "foundation/linalg/storage.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {

bool leading_finite(const vector& v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Solves the row-major n x n system a y = -rhs into out with the engine of its size.
bool solve_small(const double* a, int n, const double* rhs, double* out) {
  if (n == 1) {
    linear_system_1x1 s;
    s.bind(a, rhs, out);
    return s.solve();
  }
  if (n == 2) {
    linear_system_2x2 s;
    s.bind(a, rhs, out);
    return s.solve();
  }
  linear_system_nxn s(n);
  s.bind(a, rhs, out);
  return s.solve();
}

// A matrix copied by rows (element (i, j) at data[j + i * cols]) for the small engines, which work on
// it in place. The block of a usual group stays in the frame; a larger one is allocated.
class row_major_copy {
 public:
  explicit row_major_copy(const matrix& m) {
    const std::int64_t n = checked_block_count(m.rows(), m.cols());
    if (n > kInlineValues) {
      heap_.reset(allocate_doubles(n));
      data_ = heap_.get();
    }
    const int rows = m.rows(), cols = m.cols();
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) data_[j + static_cast<std::int64_t>(i) * cols] = m(i, j);
  }
  row_major_copy(const row_major_copy&) = delete;
  row_major_copy& operator=(const row_major_copy&) = delete;
  double* data() { return data_; }

 private:
  static constexpr std::int64_t kInlineValues = 144;  // up to a 12 x 12 block
  double inline_[kInlineValues];
  std::unique_ptr<double[]> heap_;
  double* data_ = inline_;
};

}  // namespace

bool matrix::use_maths_callbacks(const ZRV_maths_frustum_function_table* table, int cutoff) const {
  int smaller = rows_ < cols_ ? rows_ : cols_;
  return effective_maths_cutoff(cutoff) < smaller && maths_table_complete(table);
}

bool matrix::solve_general_dense(const vector& b, vector& x, bool* used, const ZRV_maths_frustum_function_table* table,
                                 int cutoff) const {
  if (used != nullptr) *used = false;
  int m = rows_, n = cols_;
  if (m <= 0 || n <= 0 || b.size() < m) return false;
  if (!all_finite() || !leading_finite(b, m)) return false;

  if (use_maths_callbacks(table, cutoff)) {
    if (used != nullptr) *used = true;
    if (m == n) return hand_over_dgesv(table->dgesv, *this, b, x);
    if (m < n) return hand_over_dgels(table->dgels, *this, b, x);
    return false;
  }

  row_major_copy p(*this);
  vector rhs(b.data(), m);
  if (m == n) {
    if (x.size() < n) x.resize(n);
    return solve_small(p.data(), n, rhs.data(), x.data());
  }

  // G y = -b with G = A A^T, then x = A^T y.
  std::unique_ptr<double[]> g(allocate_doubles(checked_block_count(m, m)));
  row_gram(p.data(), m, n, g.get());
  vector y(m);
  if (!solve_small(g.get(), m, rhs.data(), y.data())) return false;
  if (x.size() < n) x.resize(n);
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int k = 0; k < m; ++k) s += (*this)(k, i) * y[k];
    x[i] = s;
  }
  return true;
}

}  // namespace Tarnis::zrv2::matrix::v1
