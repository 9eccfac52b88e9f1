#pragma once
// Sparse Cholesky factorisation A = L L^T of a symmetric matrix given by its upper triangle:
// symbolic analysis by the elimination tree (postorder and exact column counts, so L never grows),
// then an up-looking numeric factorisation that finds each row's reach through the tree.
// A factor is built and used within one call; the matrix A is not owned.

#include <vector>

#include "foundation/linalg/dense_vector.h"
#include "foundation/linalg/sparse_col.h"

namespace Tarnis::zrv2::matrix::v1 {

// Elimination tree of the upper triangle of a symmetric n x n matrix (n = cols).
class sparse_elim_tree {
 public:
  explicit sparse_elim_tree(const sparse_col<double>& a);
  virtual ~sparse_elim_tree();

  int size() const { return n_; }
  const int* parent() const { return parent_.data(); }   // -1 for a root
  const int* postorder() const { return post_.data(); }  // k-th node in postorder
  const int* first_descendant() const { return first_.data(); }
  const int* column_counts() const { return counts_.data(); }  // entries of each column of L

 private:
  int n_;
  std::vector<int> parent_;
  std::vector<int> post_;
  std::vector<int> first_;
  std::vector<int> counts_;
};

// The factor L (this sparse_col; the first entry of every column is its diagonal) with its flags.
// Absolute mode stops at a pivot below 4.93038065763132e-24; relative mode scales
// 2.220446049250313e-15 by the column's size. At most one of the two flags is set.
class sparse_cholesky_factor : public sparse_col<double> {
 public:
  sparse_cholesky_factor(const sparse_col<double>* a, bool relative);
  ~sparse_cholesky_factor() override;

  double tolerance() const { return tolerance_; }
  bool relative_mode() const { return relative_; }
  bool not_positive_definite() const { return not_positive_definite_; }
  // Also set for a missing or non-square A.
  bool singular() const { return singular_; }
  bool ok() const { return !singular_ && !not_positive_definite_; }
  const sparse_elim_tree& tree() const { return tree_; }

 private:
  void factorise();

  double tolerance_;
  bool relative_;
  bool not_positive_definite_ = false;
  bool singular_ = false;
  const sparse_col<double>* a_;
  sparse_elim_tree tree_;
};

// A matrix and its factor.
class sparse_cholesky_decom {
 public:
  sparse_cholesky_decom(const sparse_col<double>* a, bool relative);
  virtual ~sparse_cholesky_decom();

  const sparse_col<double>* matrix_ptr() const { return a_; }
  const sparse_cholesky_factor& factor() const { return factor_; }

 private:
  const sparse_col<double>* a_;
  sparse_cholesky_factor factor_;
};

// Factorises a (upper triangle) and replaces y by A^-1 y. False when A is not positive definite,
// singular (then *singular is set), or y is shorter than A.
bool cholesky_solve(const sparse_col<double>& a, vector& y, bool relative, bool* singular);

}  // namespace Tarnis::zrv2::matrix::v1
