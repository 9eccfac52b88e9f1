// General solve of large systems (at least 128 rows and columns), A x = -b. A sparse square system
// is factorised by sparse LU with a fill-reducing column order, its solution refined once against
// the residual; should the backward error stay above what the dense LU would leave, the dense
// solve takes over. A square system with too many entries for the sparse factor to pay goes to the
// dense LU directly. Systems with fewer rows than columns get their minimum-norm solution through
// the sparse normal equations of the rows, G = A A^T in a fill-reducing row order, factorised by
// sparse Cholesky, x = A^T y; a negative pivot of G (lost to rounding) hands G to the sparse LU.
// Above the cut-off the application's maths routines take over as in the dense solve.

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/linear_system.h"
#include "foundation/linalg/maths_callbacks.h"
#include "foundation/linalg/sparse_cholesky.h"
#include "foundation/linalg/sparse_col.h"
#include "foundation/linalg/sparse_lu.h"
#include "foundation/linalg/sparse_solve.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {

// A square system with more than this share of non-zero entries is factorised densely: the sparse
// factor's bookkeeping would cost more than it saves.
constexpr double kSparseDensityLimit = 0.1;
// Accepted backward error of the sparse solve, |A x + b| / (|A| |x| + |b|) in the maximum norm;
// the dense LU with pivoting stays far below it on any system it does not call singular.
constexpr double kAcceptedBackwardError = 1.0e-11;

bool dense_square_solve(const matrix& a, const vector& b, vector& x) {
  const int n = a.cols();
  matrix by_rows = a.transposed();  // column-major transpose = A stored by rows
  vector rhs(b.data(), n);
  if (x.size() < n) x.resize(n);
  linear_system_nxn system(n);
  system.bind(by_rows.data(), rhs.data(), x.data());
  return system.solve();
}

// Largest row sum of |A|.
double max_row_sum(const sparse_col<double>& a) {
  std::vector<double> sums(a.rows(), 0.0);
  for (int p = 0; p < a.nnz(); ++p) sums[a.row_indices()[p]] += std::fabs(a.values()[p]);
  return sums.empty() ? 0.0 : *std::max_element(sums.begin(), sums.end());
}

// r = A x + b over the leading rows.
vector residual(const sparse_col<double>& a, const vector& x, const vector& b) {
  vector r = a.times_vector(x);
  for (int i = 0; i < a.rows(); ++i) r[i] += b[i];
  return r;
}

double backward_error(const vector& r, double norm_a, const vector& x, const vector& b, int n) {
  double nx = 0.0, nb = 0.0, nr = 0.0;
  for (int i = 0; i < n; ++i) {
    nx = std::max(nx, std::fabs(x[i]));
    nb = std::max(nb, std::fabs(b[i]));
    nr = std::max(nr, std::fabs(r[i]));
  }
  const double scale = norm_a * nx + nb;
  if (!std::isfinite(nr)) return HUGE_VAL;
  return scale > 0.0 ? nr / scale : nr;
}

// Sparse LU solve of A x = -b with one refinement step. 1 solved, 0 singular, -1 not accurate.
int sparse_square_solve(const sparse_col<double>& s, const vector& b, vector& x, sparse_column_order_cache* orders) {
  const int n = s.cols();
  sparse_lu lu;
  if (!lu.factorise(s, orders)) return 0;
  vector minus_b(n);
  for (int i = 0; i < n; ++i) minus_b[i] = -b[i];
  vector solution(n);
  if (!lu.solve(minus_b, solution)) return 0;
  const double norm_a = max_row_sum(s);
  vector r = residual(s, solution, b);
  vector correction(n);
  if (lu.solve(r, correction))
    for (int i = 0; i < n; ++i) solution[i] -= correction[i];
  r = residual(s, solution, b);
  if (backward_error(r, norm_a, solution, b, n) > kAcceptedBackwardError) return -1;
  if (x.size() < n) x.resize(n);
  for (int i = 0; i < n; ++i) {
    if (!std::isfinite(solution[i])) return -1;
    x[i] = solution[i];
  }
  return 1;
}

// The full symmetric matrix of a stored upper triangle (rows ascending in every column).
sparse_col<double> symmetric_from_upper(const sparse_col<double>& upper) {
  const int n = upper.cols();
  std::vector<int> count(n + 1, 0);
  for (int j = 0; j < n; ++j)
    for (int p = upper.col_starts()[j]; p < upper.col_starts()[j + 1]; ++p) {
      const int i = upper.row_indices()[p];
      ++count[j + 1];
      if (i != j) ++count[i + 1];
    }
  for (int j = 0; j < n; ++j) count[j + 1] += count[j];
  sparse_col<double> full;
  full.resize(n, n, count[n]);
  std::vector<int> next(count.begin(), count.end() - 1);
  // Column c receives its own upper column first (rows up to c, ascending), then the mirror of
  // entry (c, r) of every later column r, in the order of r: rows stay ascending.
  for (int j = 0; j < n; ++j) full.col_starts()[j] = count[j];
  full.col_starts()[n] = count[n];
  for (int j = 0; j < n; ++j) {
    for (int p = upper.col_starts()[j]; p < upper.col_starts()[j + 1]; ++p) {
      const int i = upper.row_indices()[p];
      const double v = upper.values()[p];
      full.row_indices()[next[j]] = i;
      full.values()[next[j]++] = v;
      if (i != j) {
        full.row_indices()[next[i]] = j;
        full.values()[next[i]++] = v;
      }
    }
  }
  return full;
}

}  // namespace

bool matrix::solve_general_sparse(const vector& b, vector& x, int cutoff, const ZRV_maths_frustum_function_table* table,
                                  bool* used) const {
  if (used != nullptr) *used = false;
  const int m = rows_, n = cols_;
  if (m <= 0 || n <= 0 || b.size() < m) return false;
  for (int i = 0; i < m; ++i)
    if (!std::isfinite(b[i])) return false;

  if (use_maths_callbacks(table, cutoff)) {
    if (!all_finite()) return false;
    if (used != nullptr) *used = true;
    // The callbacks get a copy of A: the caller's matrix is const and is read again after a failure.
    if (m == n) return hand_over_dgesv(table->dgesv, *this, b, x);
    if (m < n) return hand_over_dgels(table->dgels, *this, b, x);
    return false;
  }

  // Every value that is not finite is also not 0, so the sparse copy holds it: the test runs over
  // the stored entries instead of a further pass over all rows x cols values.
  const sparse_col<double> s(*this);
  return solve_sparse_system(s, b, x, this);
}

bool solve_sparse_system(const sparse_col<double>& s, const vector& b, vector& x, const matrix* dense,
                         sparse_column_order_cache* orders) {
  const int m = s.rows(), n = s.cols();
  if (m <= 0 || n <= 0 || b.size() < m) return false;
  for (int i = 0; i < m; ++i)
    if (!std::isfinite(b[i])) return false;
  for (int p = 0; p < s.nnz(); ++p)
    if (!std::isfinite(s.values()[p])) return false;
  // The dense fall-back: the caller's matrix, or one formed from the sparse one only when needed.
  auto dense_solve = [&]() {
    if (dense != nullptr) return dense_square_solve(*dense, b, x);
    matrix a(n, n);
    for (int j = 0; j < n; ++j)
      for (int p = s.col_starts()[j]; p < s.col_starts()[j + 1]; ++p) a(s.row_indices()[p], j) = s.values()[p];
    return dense_square_solve(a, b, x);
  };
  if (m == n) {
    // Sparse LU before the dense one: a dense factor of hundreds of mostly empty rows costs n^3; the
    // dense LU stays the answer whenever the sparse one is singular or inaccurate.
    if (s.nnz() > kSparseDensityLimit * static_cast<double>(n) * n) return dense_solve();
    const int solved = sparse_square_solve(s, b, x, orders);
    if (solved >= 0) return solved == 1;
    return dense_solve();
  }
  if (m > n) return false;

  // Rows in a fill-reducing order for G: the columns of A^T ordered for the pattern of A A^T.
  sparse_col<double> t;
  s.transpose_into(t);
  std::vector<int> fresh_order;
  if (orders == nullptr) fresh_order = minimum_degree_column_order(t);
  const std::vector<int>& order = orders != nullptr ? orders->order_for(t) : fresh_order;
  sparse_col<double> t_ordered;
  t_ordered.resize(n, m, t.nnz());
  {
    int q = 0;
    for (int k = 0; k < m; ++k) {
      const int i = order[k];
      t_ordered.col_starts()[k] = q;
      for (int p = t.col_starts()[i]; p < t.col_starts()[i + 1]; ++p, ++q) {
        t_ordered.row_indices()[q] = t.row_indices()[p];
        t_ordered.values()[q] = t.values()[p];
      }
    }
    t_ordered.col_starts()[m] = q;
  }
  sparse_col<double> s_ordered;
  t_ordered.transpose_into(s_ordered);
  sparse_col<double> g;
  s_ordered.upper_product(t_ordered, g);
  vector y(m);
  for (int k = 0; k < m; ++k) y[k] = -b[order[k]];
  bool singular = false;
  if (!cholesky_solve(g, y, false, &singular)) {
    if (singular) return false;
    // A negative pivot: G is positive semi-definite in exact arithmetic, so rounding has made it
    // indefinite; LU with pivoting still solves it when it is not singular. Sparse LU rather than a
    // dense expansion of G, which would cost rows^2 memory for a pattern that is mostly empty.
    sparse_lu lu;
    vector rhs(m);
    for (int k = 0; k < m; ++k) rhs[k] = -b[order[k]];
    if (!lu.factorise(symmetric_from_upper(g)) || !lu.solve(rhs, y)) return false;
  }
  vector result = t_ordered.times_vector(y);
  if (x.size() < n) x.resize(n);
  for (int i = 0; i < n; ++i) x[i] = result[i];
  return true;
}

}  // namespace Tarnis::zrv2::matrix::v1
