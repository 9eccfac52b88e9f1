#pragma once
// Dense column-major matrix of doubles, and the plain heap blocks that carry matrix data to solvers
// and to the application's maths routines. Element (i, j) of a matrix is data[i + j * rows]; up to
// 25 values live inside the object. The matrix also hosts the general solves and the singular value
// decomposition, which hand large problems to the application's maths table (zrv/zrv_maths.h).

#include <cstdint>

#include "foundation/linalg/dense_vector.h"
#include "zrv/zrv_maths.h"

namespace Tarnis::zrv2::matrix::v1 {

class matrix {
 public:
  static constexpr int inline_capacity = 25;

  matrix();
  // rows x cols zeros; a negative dimension throws std::bad_alloc.
  matrix(int rows, int cols);
  matrix(const matrix& other);
  virtual ~matrix();
  // Deep copy: takes the other's shape and values.
  matrix& operator=(const matrix& other);

  // New shape; nothing when unchanged. Values are neither kept nor cleared.
  void reshape(int rows, int cols);
  void set_zero();
  void set_identity();
  // Copies other's values when it has exactly this shape; otherwise nothing.
  void assign_same_shape(const matrix& other);
  // Leading block of a larger source, or the source into the leading block of a zeroed matrix.
  void copy_block(const matrix& source);
  void add(const matrix& other);
  void subtract(const matrix& other);
  // Adds (subtracts) block at (row, col); nothing when it does not fit or has no columns.
  void add_block(const matrix& block, int row, int col);
  void subtract_block(const matrix& block, int row, int col);
  void scale_by(double factor);
  void divide_by(double divisor);
  // Row i times v[i]; only when v has rows values.
  void scale_rows(const vector& v);
  // True when every value of the row is at most 2.220446049250313e-15 in magnitude.
  bool row_is_negligible(int row) const;
  double max_abs() const;
  // out = M v (out grown to rows values when short; missing v values count as 0).
  void multiply_into(const vector& v, vector& out) const;
  // out[j] = sum over i of M(i, j) v[i] (out grown to cols values when short).
  void transposed_multiply_into(const vector& v, vector& out) const;
  matrix transposed() const;

  // --- General solves and decomposition (solution of A x = -b throughout) ---

  // True when the cut-off (100 when negative) is below min(rows, cols) and the table is complete.
  bool use_maths_callbacks(const ZRV_maths_frustum_function_table* table, int cutoff) const;
  // Dense solve of this A: x receives the solution of A x = -b (minimum-norm for rows < cols).
  // False when singular, on bad input (empty shape, short b, non-finite values) or when a maths
  // routine reports failure. used (optional) tells whether the maths routines took over.
  bool solve_general_dense(const vector& b, vector& x, bool* used, const ZRV_maths_frustum_function_table* table,
                           int cutoff) const;
  // Sparse solve of this A (meant for at least 128 rows and columns); same contract.
  bool solve_general_sparse(const vector& b, vector& x, int cutoff, const ZRV_maths_frustum_function_table* table,
                            bool* used) const;
  // A = U diag(w) V^T. Own path: cols values in w, U rows x cols; maths path: min(rows, cols)
  // values, U rows x rows. V is cols x cols. Null U or V is not computed; values are not sorted.
  bool svd(vector& w, matrix* u, matrix* v, bool* used, const ZRV_maths_frustum_function_table* table,
           int cutoff) const;
  // On U: x = -V diag(1/w) U^T b; zero singular values contribute nothing.
  void svd_solve(const vector& w, const matrix& v, const vector& b, vector& x) const;

  // Names used by the solver interface for the same operations.
  bool uses_maths_callbacks(const ZRV_maths_frustum_function_table* table, int cutoff) const {
    return use_maths_callbacks(table, cutoff);
  }
  bool solve_dense(const vector& b, vector& x, bool* used, const ZRV_maths_frustum_function_table* table,
                   int cutoff) const {
    return solve_general_dense(b, x, used, table, cutoff);
  }
  bool solve_sparse(const vector& b, vector& x, int cutoff, const ZRV_maths_frustum_function_table* table,
                    bool* used) const {
    return solve_general_sparse(b, x, cutoff, table, used);
  }

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool is_inline() const { return data_ == inline_; }
  double* data() { return data_; }
  const double* data() const { return data_; }
  double& operator()(int i, int j) { return data_[i + static_cast<std::int64_t>(j) * rows_]; }
  double operator()(int i, int j) const { return data_[i + static_cast<std::int64_t>(j) * rows_]; }
  // True when no value is NaN or infinite.
  bool all_finite() const;

 private:
  void take_storage(std::int64_t count);
  void release();
  std::int64_t count() const { return static_cast<std::int64_t>(rows_) * cols_; }

  int rows_ = 0;
  int cols_ = 0;
  double* data_ = nullptr;
  double inline_[inline_capacity] = {};
};

matrix multiply(const matrix& a, const matrix& b);
vector multiply_vector(const matrix& a, const vector& v);
matrix scaled(double factor, const matrix& a);
// A copy of a with b added (subtracted) when the shapes agree; a's values otherwise.
matrix sum(const matrix& a, const matrix& b);
matrix difference(const matrix& a, const matrix& b);

// Column-major rows x cols block on the heap, owned; handed to the maths routines.
struct heap_matrix {
  int rows = 0;
  int cols = 0;
  double* data = nullptr;

  explicit heap_matrix(const matrix& m);
  heap_matrix(int rows, int cols);
  ~heap_matrix();
  heap_matrix(const heap_matrix&) = delete;
  heap_matrix& operator=(const heap_matrix&) = delete;

  // Releases the values and allocates rows x cols zeros.
  void resize_zero(int rows, int cols);
  void export_to(matrix& target) const;
  // target(j, i) = this(i, j); meant for square blocks.
  void export_transposed_to(matrix& target) const;
  double* at(int i, int j) { return data + i + static_cast<std::int64_t>(j) * rows; }
};

// The same block stored by rows: element (i, j) is data[j + i * cols].
struct row_major_matrix {
  int rows = 0;
  int cols = 0;
  double* data = nullptr;

  explicit row_major_matrix(const matrix& m);
  ~row_major_matrix();
  row_major_matrix(const row_major_matrix&) = delete;
  row_major_matrix& operator=(const row_major_matrix&) = delete;

  void export_to(matrix& target) const;
  double* at(int i, int j) { return data + j + static_cast<std::int64_t>(i) * cols; }
};

}  // namespace Tarnis::zrv2::matrix::v1
