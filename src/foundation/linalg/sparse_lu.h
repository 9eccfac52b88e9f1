#pragma once
// Sparse LU factorisation P A Q = L U of a square compressed-column matrix, for the large sparse
// systems of the general solve: a fill-reducing column order Q (minimum degree on the pattern of
// A^T A), then a left-looking factorisation that solves each column against the factor built so far
// (the reach found by a depth-first walk with an explicit stack) and picks its pivot by scaled partial
// pivoting, the row scales and the singularity test being those of the dense LU. L has a unit
// diagonal. A factor is owned by its sparse_lu object and refers to nothing outside it.

#include <vector>

#include "foundation/linalg/dense_vector.h"
#include "foundation/linalg/sparse_col.h"

namespace Tarnis::zrv2::matrix::v1 {

// Minimum-degree order of the columns of a for the pattern of A^T A (rows with more than
// max(16, 10 sqrt(cols)) entries are left out of the pattern, as they would make it dense).
// order[k] is the column eliminated k-th; ties go to the lower column, so a matrix whose natural
// order is already best (a chain) keeps it.
std::vector<int> minimum_degree_column_order(const sparse_col<double>& a);

// The minimum-degree column order of the last pattern asked for, kept for the next matrix of the
// same pattern: the Newton steps of one solve factorise Jacobians whose pattern seldom changes, and
// the order depends on the pattern alone, so a kept order is exactly what a fresh computation would
// give. A change of shape or of any stored position (an entry that became exactly zero, a row
// activated or dropped) computes and keeps a new one. Owned by whoever keeps the matrices coming.
class sparse_column_order_cache {
 public:
  // minimum_degree_column_order(a), from the kept order when a's pattern is the kept one.
  const std::vector<int>& order_for(const sparse_col<double>& a);
  // True when the last order_for answered from the kept order.
  bool reused() const { return reused_; }
  void clear();

 private:
  bool holds_pattern_of(const sparse_col<double>& a) const;

  bool valid_ = false;
  bool reused_ = false;
  int rows_ = 0;
  int cols_ = 0;
  std::vector<int> starts_;  // the kept pattern: column starts and row indices
  std::vector<int> indices_;
  std::vector<int> order_;
};

class sparse_lu {
 public:
  sparse_lu() = default;

  // Factorises the n x n matrix a. False (and nothing usable kept) for a non-square or empty a, a
  // value that is not finite, or a pivot negligible against its row's scale (singular). The column
  // order comes from `orders` when given (kept there for the next matrix of the same pattern).
  bool factorise(const sparse_col<double>& a, sparse_column_order_cache* orders = nullptr);
  // x = A^-1 b for the factorised A (x grown to n values); false without a factor or for a short b.
  bool solve(const vector& b, vector& x) const;

  bool factorised() const { return factorised_; }
  int size() const { return n_; }
  // Entries of L (its unit diagonal included) and of U.
  int fill() const { return static_cast<int>(l_row_.size() + u_row_.size()); }

 private:
  // Rows of column k of the factor so far that the solve of a column with pattern rows reaches,
  // in topological order, into stack_[top..n); returns top.
  int reach(const sparse_col<double>& a, int column);

  int n_ = 0;
  bool factorised_ = false;
  std::vector<int> order_;    // Q: order_[k] = column of A eliminated k-th
  std::vector<int> pinv_;     // P: pinv_[row of A] = pivot step of that row
  std::vector<int> l_start_;  // L by columns (pivot steps); rows are pivot steps after factorise
  std::vector<int> l_row_;
  std::vector<double> l_value_;
  std::vector<int> u_start_;  // U by columns; rows are pivot steps, the diagonal last
  std::vector<int> u_row_;
  std::vector<double> u_value_;
  // Work of the factorisation, sized once per factorise.
  std::vector<double> work_;
  std::vector<int> stack_;
  std::vector<int> mark_;
  std::vector<int> scan_;
  std::vector<double> row_scale_;
};

}  // namespace Tarnis::zrv2::matrix::v1
