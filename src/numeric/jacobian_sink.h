#pragma once
// Where the rows write their Jacobian entries. A sink is a small handle (copies write to the same
// target) on either a dense matrix, or sparse row lists that hold only the columns each equation
// touches, so that a large group never forms an n x n block. Writes outside the sink's shape are
// dropped, as they always were for the dense matrix.
//
// A row class writes through zrv2_jacobian_sink by overriding ZRV2_matrix_row::write_jacobian. A
// row class that still overrides the older add_jacobian(zrv2_matrix&, ...) keeps working: it is
// called for dense sinks, and a sparse sink that meets it is marked incomplete, which sends the
// caller back to the dense Jacobian.

#include <memory>
#include <vector>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/sparse_col.h"
#include "foundation/linalg/sparse_row_lists.h"

class zrv2_jacobian_sink {
 public:
  using dense_matrix = Tarnis::zrv2::matrix::v1::matrix;
  using row_lists = Tarnis::zrv2::matrix::v1::sparse_row_lists;

  // Implicit on purpose: every writer that takes a matrix also takes the sink.
  zrv2_jacobian_sink(dense_matrix& dense) : dense_(&dense), rows_(dense.rows()), cols_(dense.cols()) {}
  // The lists' shape; `incomplete` (optional) is set to 1 when a writer cannot write sparsely.
  zrv2_jacobian_sink(row_lists& sparse, int* incomplete)
      : sparse_(&sparse), incomplete_(incomplete), rows_(sparse.row_count()), cols_(sparse.column_count()) {}

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool inside(int i, int k) const { return i >= 0 && k >= 0 && i < rows_ && k < cols_; }

  // J(i, k) += value inside the shape.
  void add(int i, int k, double value) const;
  // J(i, k) := value inside the shape.
  void set(int i, int k, double value) const;
  // J(i, k), 0 outside the shape or where nothing was written.
  double at(int i, int k) const;
  // Every value := 0 (the sparse structure stays for the next fill).
  void clear() const;

  dense_matrix* dense() const { return dense_; }
  row_lists* sparse() const { return sparse_; }
  void mark_incomplete() const {
    if (incomplete_ != nullptr) *incomplete_ = 1;
  }

  // The sink handed to the older writer by the base class's adapter: a writer that overrides
  // neither entry point then writes nothing instead of calling itself back.
  zrv2_jacobian_sink adapter_call() const {
    zrv2_jacobian_sink s(*this);
    s.adapter_ = true;
    return s;
  }
  bool is_adapter_call() const { return adapter_; }

 private:
  dense_matrix* dense_ = nullptr;
  row_lists* sparse_ = nullptr;
  int* incomplete_ = nullptr;
  int rows_ = 0;
  int cols_ = 0;
  bool adapter_ = false;
};

// Work of a sparsely formed Jacobian, kept across the iterations of one solve: the row lists the
// rows write into (rebuilt only when the shape changes) and the compressed columns of its leading
// block that the solves and the rank decision read.
struct zrv2_sparse_jacobian {
  // Lists of rows x cols with every value 0; *incomplete cleared.
  zrv2_jacobian_sink prepare(int rows, int cols);
  // The leading rows x cols block by columns, exact zeros left out (a NaN kept).
  const Tarnis::zrv2::matrix::v1::sparse_col<double>& compress(int rows, int cols);
  // The leading block as a dense matrix: for the fall-backs that need one.
  void to_dense(int rows, int cols, Tarnis::zrv2::matrix::v1::matrix& out) const;
  bool complete() const { return incomplete == 0; }

  std::unique_ptr<Tarnis::zrv2::matrix::v1::sparse_row_lists> lists;
  Tarnis::zrv2::matrix::v1::sparse_col<double> columns;
  std::vector<int> counts;
  int incomplete = 0;
};
