/*
 * Forms a subdiagram's Jacobian as sparse columns or as a dense matrix, then solves and ranks it
 * in that form. form() makes the choice and sets the size, so it comes before the other calls.
 * dense() converts a sparse Jacobian once per form and feeds both the block copy and the rank
 * fall-back.
 */
#include "numeric/formed_jacobian.h"

#include <algorithm>

#include "foundation/linalg/maths_callbacks.h"
#include "foundation/linalg/sparse_rank.h"
#include "foundation/linalg/sparse_solve.h"
#include "interface/manager_globals.h"
#include "interface/maths_handover.h"
#include "numeric/subdiagram.h"
#include "numeric/svd.h"

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {
// The band rank decision is tried for bands up to this share of the size (see subdiagram_svd.cpp).
constexpr int kBandShare = 4;
}  // namespace

// With a complete maths table and a cutoff of 100, n = 200 goes dense; with a cutoff of 200 it
// stays sparse.
bool zrv2_formed_jacobian::uses_sparse(const ZRV2_manager_globals* kit, int n) {
  if (kit == nullptr || n < kSparseSize) return false;
  // The application's routines take dense matrices.
  return !(mx::maths_table_complete(kit->maths) && mx::effective_maths_cutoff(kit->lapack_cutoff) < n);
}

void zrv2_formed_jacobian::form(ZRV2_subdiagram& s, mx::vector& limits) { form(s, s.matrix_size, limits); }

void zrv2_formed_jacobian::form(ZRV2_subdiagram& s, int size, mx::vector& limits) {
  size_ = std::max({0, s.matrix_size, size});
  if (uses_sparse(s.context, size_)) {
    s.form_jacobian(sparse_.prepare(size_, size_), limits);
    // If the sparse form is incomplete, the code below forms the whole Jacobian again densely,
    // writing limits a second time.
    if (sparse_.complete()) {
      sparse_mode_ = true;
      dense_current_ = false;
      return;
    }
  }
  sparse_mode_ = false;
  dense_.reshape(size_, size_);
  s.form_jacobian(dense_, limits);
  dense_current_ = true;
}

const mx::matrix& zrv2_formed_jacobian::dense() {
  if (!dense_current_) {
    sparse_.to_dense(size_, size_, dense_);
    dense_current_ = true;
  }
  return dense_;
}

bool zrv2_formed_jacobian::solve(int equations, int variables, const mx::vector& b, mx::vector& x,
                                 ZRV2_manager_globals* kit) {
  if (equations <= 0 || variables <= 0 || equations > size_ || variables > size_) return false;
  // The cached column orders outlive this call, so a later solve can reuse them.
  if (sparse_mode_) return mx::solve_sparse_system(sparse_.compress(equations, variables), b, x, nullptr, &orders_);
  return ZRV_solve_general_linear(leading_block(equations, variables), b, x, kit);
}

const mx::matrix& zrv2_formed_jacobian::leading_block(int equations, int variables) {
  const mx::matrix& j = dense();
  equations = std::clamp(equations, 0, size_);
  variables = std::clamp(variables, 0, size_);
  // The result refers to a member, and block_ is overwritten by the next smaller request.
  if (equations == size_ && variables == size_) return j;
  block_.reshape(equations, variables);
  for (int c = 0; c < variables; ++c)
    for (int r = 0; r < equations; ++r) block_(r, c) = j(r, c);
  return block_;
}

int zrv2_formed_jacobian::rank_analysis(ZRV2_manager_globals* kit, int* marks, double* ratio, int* gap, int strict,
                                        int use_gap, int mode) {
  if (sparse_mode_ && kit != nullptr) {
    const int rank =
        mx::sparse_rank_analysis(sparse_.compress(size_, size_), {kit->relative_tolerance, kit->angular_resolution},
                                 size_ / kBandShare, marks, ratio, gap, strict, use_gap, mode);
    // A negative rank means the sparse analysis reached no decision, so the dense one decides.
    if (rank >= 0) return rank;
    return mx::rank_analysis(dense(), kit, marks, ratio, gap, strict, use_gap, mode);
  }
  return zrv2_jacobian_rank_analysis(dense(), kit, marks, ratio, gap, strict, use_gap, mode);
}
