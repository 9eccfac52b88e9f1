#pragma once
// The Jacobian of a subdiagram as one Newton iteration or rank decision needs it: a large group
// (128 equations or variables and more, its decompositions not handed to the application's maths
// routines) is formed sparsely and solved and ranked from its compressed columns, so no n x n block
// is formed; a small group, or one with a row that writes only densely, is formed densely as before.
// The dense matrix of a sparse Jacobian is made only when a fall-back asks for it. Kept across the
// iterations of one solve, it keeps the fill-reducing order of its sparse solves for the next
// Jacobian of the same pattern.

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"
#include "foundation/linalg/sparse_lu.h"
#include "numeric/jacobian_sink.h"

class ZRV2_subdiagram;
class ZRV2_manager_globals;

class zrv2_formed_jacobian {
 public:
  // Groups of at least this size are formed sparsely.
  static constexpr int kSparseSize = 128;

  // True when an n x n Jacobian of this context is formed sparsely.
  static bool uses_sparse(const ZRV2_manager_globals* kit, int n);

  // The matrix_size x matrix_size Jacobian of s and its column scales (limits).
  void form(ZRV2_subdiagram& s, Tarnis::zrv2::matrix::v1::vector& limits);
  // The same at a size of its own (at least the matrix size: a caller that numbers more equations).
  void form(ZRV2_subdiagram& s, int size, Tarnis::zrv2::matrix::v1::vector& limits);
  bool is_sparse() const { return sparse_mode_; }
  int size() const { return size_; }
  // The whole Jacobian densely (made from the sparse one on the first call after a sparse form).
  const Tarnis::zrv2::matrix::v1::matrix& dense();
  // The leading equations x variables block densely (the whole Jacobian when it is that size).
  const Tarnis::zrv2::matrix::v1::matrix& leading_block(int equations, int variables);
  // x of the leading equations x variables block: J x = -b.
  bool solve(int equations, int variables, const Tarnis::zrv2::matrix::v1::vector& b,
             Tarnis::zrv2::matrix::v1::vector& x, ZRV2_manager_globals* kit);
  // The rank decision of the whole Jacobian (zrv2_jacobian_rank_analysis's contract).
  int rank_analysis(ZRV2_manager_globals* kit, int* marks, double* ratio, int* gap, int strict, int use_gap, int mode);

 private:
  Tarnis::zrv2::matrix::v1::matrix dense_;
  Tarnis::zrv2::matrix::v1::matrix block_;
  zrv2_sparse_jacobian sparse_;
  Tarnis::zrv2::matrix::v1::sparse_column_order_cache orders_;
  int size_ = 0;
  bool sparse_mode_ = false;
  bool dense_current_ = false;
};
