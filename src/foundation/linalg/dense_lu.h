#pragma once
// LU decomposition of a square matrix by Crout's method with implicit row scaling and an absolute
// singularity threshold of 1e-30, and the inverse built on it. Solves give the solution of A x = -b.

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"
#include "foundation/linalg/noncopyable.h"

namespace Tarnis::zrv2::matrix::v1 {

class dense_lu : private utility::v1::noncopyable {
 public:
  // Copies a; the decomposition overwrites the copy.
  explicit dense_lu(const matrix& a);
  ~dense_lu();

  // True and the decomposed flag set on success; false when singular or not square.
  bool decompose();
  // Replaces b (n values) by the solution of A x = -b; nothing before a successful decomposition
  // or when b is shorter than n.
  void solve(vector& b) const;

  bool decomposed() const { return decomposed_; }
  const matrix& factors() const { return lu_; }
  const int* pivot_rows() const { return pivots_; }

 private:
  matrix lu_;
  int* pivots_;
  bool decomposed_ = false;
};

// X = A^-1 (n x n). With check set, A X must match the identity within 4.712160915387242e-8.
// False when A is singular, not square, or the check fails.
bool invert(const matrix& a, matrix& x, bool check);

}  // namespace Tarnis::zrv2::matrix::v1
