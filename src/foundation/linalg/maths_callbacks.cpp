/*
 * Passes dense solves and singular value decompositions to LAPACK-style routines supplied by the
 * application. Each hand-over checks the sizes, copies its input, calls the routine through
 * pointers to its arguments, and copies results out once info is 0. dgels and dgesdd are called
 * twice, first to ask for the workspace size and then to do the work. A false return leaves the
 * outputs as they were.
 */
#include "foundation/linalg/maths_callbacks.h"

#include <climits>
#include <cmath>
#include <memory>

#include "foundation/linalg/storage.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {

// Workspace size from the query answer: the value rounded to the nearest integer, at least 1;
// -1 for an answer that is not a usable size.
int workspace_size(double answer) {
  // The negated test also refuses NaN, and the upper bound keeps the conversion to int in range.
  if (!(answer >= 0.0) || answer + 0.5 >= static_cast<double>(INT_MAX)) return -1;
  int size = static_cast<int>(answer + 0.5);
  return size < 1 ? 1 : size;
}

}  // namespace

bool maths_table_complete(const ZRV_maths_frustum_function_table* table) {
  return table != nullptr && table->dgels != nullptr && table->dgesdd != nullptr && table->dgesv != nullptr;
}

void maths_functions(const ZRV_maths_frustum_function_table* table, ZRV_dgels_function* dgels,
                     ZRV_dgesdd_function* dgesdd, ZRV_dgesv_function* dgesv) {
  if (table == nullptr) return;
  if (dgels != nullptr) *dgels = table->dgels;
  if (dgesdd != nullptr) *dgesdd = table->dgesdd;
  if (dgesv != nullptr) *dgesv = table->dgesv;
}

bool hand_over_dgesv(ZRV_dgesv_function dgesv, const matrix& a, const vector& b, vector& x) {
  int n = a.rows();
  if (dgesv == nullptr || n <= 0 || a.cols() != n || b.size() < n) return false;
  heap_matrix copy(a);
  std::unique_ptr<int[]> ipiv(allocate_ints(n));
  vector rhs(b);
  // b may be longer than n; the surplus is dropped. The sign is then flipped because dgesv solves
  // A x = b, not A x = -b.
  rhs.resize(n);
  rhs.scale_by(-1.0);
  int nrhs = 1, lda = n, ldb = n, info = 0;
  dgesv(&n, &nrhs, copy.data, &lda, ipiv.get(), rhs.data(), &ldb, &info);
  if (info != 0) return false;
  x.resize(n);
  for (int i = 0; i < n; ++i) x[i] = rhs[i];
  return true;
}

bool hand_over_dgels(ZRV_dgels_function dgels, const matrix& a, const vector& b, vector& x) {
  int m = a.rows(), n = a.cols();
  if (dgels == nullptr || m <= 0 || n <= m || b.size() < m) return false;
  heap_matrix copy(a);
  // The routine overwrites the right-hand side with the solution, so the buffer needs n entries
  // although only the first m carry input.
  vector rhs(n);
  for (int i = 0; i < m; ++i) rhs[i] = -b[i];
  char trans = 'N';
  int nrhs = 1, lda = m, ldb = n, info = 0, lwork = -1;
  double query = 0.0;
  // With lwork = -1 the routine only reports its preferred workspace size, in query.
  dgels(&trans, &m, &n, &nrhs, copy.data, &lda, rhs.data(), &ldb, &query, &lwork, &info);
  if (info != 0) return false;
  lwork = workspace_size(query);
  if (lwork < 0) return false;
  std::unique_ptr<double[]> work(allocate_doubles(lwork));
  info = 0;
  dgels(&trans, &m, &n, &nrhs, copy.data, &lda, rhs.data(), &ldb, work.get(), &lwork, &info);
  if (info != 0) return false;
  x.resize(n);
  for (int i = 0; i < n; ++i) x[i] = rhs[i];
  return true;
}

bool hand_over_dgesdd(ZRV_dgesdd_function dgesdd, const matrix& a, vector& w, matrix* u, matrix* v) {
  int m = a.rows(), n = a.cols();
  if (dgesdd == nullptr || m <= 0 || n <= 0) return false;
  int k = m < n ? m : n;
  heap_matrix copy(a);
  bool vectors = u != nullptr || v != nullptr;
  // 'A' asks for the full U and VT, 'N' for singular values alone. Wanting either matrix computes
  // both, so both blocks are then allocated.
  char jobz = vectors ? 'A' : 'N';
  heap_matrix u_block(vectors ? m : 0, vectors ? m : 0);
  heap_matrix vt_block(vectors ? n : 0, vectors ? n : 0);
  vector s(k);
  // dgesdd requires 8 * min(m, n) integers; the product is formed in 64 bits so it cannot overflow
  // int.
  std::unique_ptr<int[]> iwork(allocate_ints(8 * static_cast<std::int64_t>(k)));
  int lda = m, ldu = m, ldvt = n, info = 0, lwork = -1;
  double query = 0.0;
  dgesdd(&jobz, &m, &n, copy.data, &lda, s.data(), u_block.data, &ldu, vt_block.data, &ldvt, &query, &lwork,
         iwork.get(), &info);
  if (info != 0) return false;
  lwork = workspace_size(query);
  if (lwork < 0) return false;
  std::unique_ptr<double[]> work(allocate_doubles(lwork));
  info = 0;
  dgesdd(&jobz, &m, &n, copy.data, &lda, s.data(), u_block.data, &ldu, vt_block.data, &ldvt, work.get(), &lwork,
         iwork.get(), &info);
  if (info != 0) return false;
  // A longer w is not shortened: with k = 3 and five entries, the last two keep their old values.
  if (w.size() < k) w.resize(k);
  for (int i = 0; i < k; ++i) w[i] = s[i];
  if (u != nullptr) u_block.export_to(*u);
  if (v != nullptr) vt_block.export_transposed_to(*v);
  return true;
}

}  // namespace Tarnis::zrv2::matrix::v1
