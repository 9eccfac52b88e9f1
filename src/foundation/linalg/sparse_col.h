#pragma once
// Compressed-column sparse matrix: the entries of column j are at positions start[j] to
// start[j + 1] - 1, with ascending row indices wherever this code builds a matrix (the algorithms
// rely on that order). An empty 0 x 0 matrix has one column start. Instantiated for double.

#include <vector>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"

namespace Tarnis::zrv2::matrix::v1 {

template <typename T>
class sparse_col {
 public:
  sparse_col();
  // Every value of a that is not exactly 0 (a NaN is kept), column by column, rows ascending.
  explicit sparse_col(const matrix& a);
  virtual ~sparse_col();
  sparse_col(const sparse_col&) = default;
  sparse_col& operator=(const sparse_col&) = default;

  // Sets the shape and the entry count; arrays are reallocated only when a size changes.
  void resize(int rows, int cols, int nnz);

  // out = transpose, rows ascending within every column.
  void transpose_into(sparse_col& out) const;
  // M v (rows values); missing values of a short v count as 0.
  vector times_vector(const vector& v) const;
  // With t the transpose of this M: g = upper triangle (diagonal included) of M t, rows ascending.
  void upper_product(const sparse_col& t, sparse_col& g) const;
  // n x n (n = cols) symmetric matrix from the stored upper triangle; zero for a non-square source.
  void to_dense_symmetric(matrix& out) const;
  // On a lower-triangular factor L whose columns start with their diagonal: y = L^-1 y, and
  // y = L^-T y, in place. Nothing when y is shorter than cols.
  void lower_solve(vector& y) const;
  void lower_transposed_solve(vector& y) const;

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  int nnz() const { return nnz_; }
  const int* col_starts() const { return start_.data(); }
  const int* row_indices() const { return row_.data(); }
  const T* values() const { return value_.data(); }
  int* col_starts() { return start_.data(); }
  int* row_indices() { return row_.data(); }
  T* values() { return value_.data(); }

 protected:
  int rows_ = 0;
  int cols_ = 0;
  int nnz_ = 0;
  std::vector<int> start_;              // cols + 1 column starts
  std::vector<int> row_;                // nnz row indices
  std::vector<T> value_;                // nnz values
  mutable std::vector<int> workspace_;  // counts reused by the transpose
};

extern template class sparse_col<double>;

}  // namespace Tarnis::zrv2::matrix::v1
