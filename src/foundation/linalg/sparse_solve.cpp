// General solve of large systems (at least 128 rows and columns): square systems by dense LU,
// the others for their minimum-norm solution through the sparse normal equations of the rows,
// G = A A^T factorised by sparse Cholesky, x = A^T y. Above the cut-off the application's maths
// routines take over as in the dense solve.

#include <cmath>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/linear_system.h"
#include "foundation/linalg/maths_callbacks.h"
#include "foundation/linalg/sparse_cholesky.h"
#include "foundation/linalg/sparse_col.h"

namespace Tarnis::zrv2::matrix::v1 {

bool matrix::solve_general_sparse(const vector& b, vector& x, int cutoff,
                                  const ZRV_maths_frustum_function_table* table, bool* used) const {
  if (used != nullptr) *used = false;
  int m = rows_, n = cols_;
  if (m <= 0 || n <= 0 || b.size() < m || !all_finite()) return false;
  for (int i = 0; i < m; ++i)
    if (!std::isfinite(b[i])) return false;

  if (use_maths_callbacks(table, cutoff)) {
    if (used != nullptr) *used = true;
    if (m == n) return hand_over_dgesv(table->dgesv, *this, b, x);
    if (m < n) return hand_over_dgels(table->dgels, *this, b, x);
    return false;
  }

  if (m == n) {
    matrix by_rows = transposed();  // column-major transpose = A stored by rows
    vector rhs(b.data(), n);
    if (x.size() < n) x.resize(n);
    linear_system_nxn system(n);
    system.bind(by_rows.data(), rhs.data(), x.data());
    return system.solve();
  }

  sparse_col<double> s(*this);
  sparse_col<double> t;
  s.transpose_into(t);
  sparse_col<double> g;
  s.upper_product(t, g);
  vector y = negated(vector(b.data(), m));
  bool singular = false;
  if (cholesky_solve(g, y, false, &singular)) {
    vector result = t.times_vector(y);
    if (x.size() < n) x.resize(n);
    for (int i = 0; i < n; ++i) x[i] = result[i];
    return true;
  }
  if (singular) return false;

  // A negative pivot: solve the expanded normal equations densely (G y = -b).
  matrix dense;
  g.to_dense_symmetric(dense);
  vector rhs(b.data(), m);
  vector z(m);
  linear_system_nxn system(m);
  system.bind(dense.data(), rhs.data(), z.data());
  if (!system.solve()) return false;
  vector result = t.times_vector(z);
  if (x.size() < n) x.resize(n);
  for (int i = 0; i < n; ++i) x[i] = result[i];
  return true;
}

}  // namespace Tarnis::zrv2::matrix::v1
