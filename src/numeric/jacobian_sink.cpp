/*
 * Stores Jacobian entries in a dense matrix or in sparse row lists, and turns the filled lists
 * into compressed columns or a dense block. A solve calls prepare for a zeroed sink, lets the rows
 * write through it, then reads the result with compress or to_dense. The lists keep their entries
 * between fills of the same shape, so they can hold zeros that compress has to filter out.
 */
#include "numeric/jacobian_sink.h"

#include <algorithm>

namespace mx = Tarnis::zrv2::matrix::v1;

void zrv2_jacobian_sink::add(int i, int k, double value) const {
  if (!inside(i, k)) return;
  if (dense_ != nullptr) (*dense_)(i, k) += value;
  else if (sparse_ != nullptr) sparse_->add(i, k, value);
}

void zrv2_jacobian_sink::set(int i, int k, double value) const {
  if (!inside(i, k)) return;
  if (dense_ != nullptr) {
    (*dense_)(i, k) = value;
  } else if (sparse_ != nullptr) {
    // Goes through the read-only lookup first, because asking the lists for the entry would create
    // it.
    if (value == 0.0 && at(i, k) == 0.0) return;  // nothing to overwrite: no entry made
    sparse_->entry(i, k)->value = value;
  }
}

double zrv2_jacobian_sink::at(int i, int k) const {
  if (!inside(i, k)) return 0.0;
  if (dense_ != nullptr) return (*dense_)(i, k);
  if (sparse_ == nullptr) return 0.0;
  // Relies on each row being sorted by ascending column: the scan gives up at the first column
  // past k.
  for (const mx::sparse_row_entry* e = sparse_->row_head(i); e != nullptr && e->column <= k; e = e->next)
    if (e->column == k) return e->value;
  return 0.0;
}

void zrv2_jacobian_sink::clear() const {
  if (dense_ != nullptr) dense_->set_zero();
  else if (sparse_ != nullptr) sparse_->clear_values();
}

zrv2_jacobian_sink zrv2_sparse_jacobian::prepare(int rows, int cols) {
  if (rows < 0) rows = 0;
  if (cols < 0) cols = 0;
  // A new shape replaces the lists, so sinks handed out earlier must not be used after this.
  if (lists == nullptr || lists->row_count() != rows || lists->column_count() != cols)
    lists = std::make_unique<mx::sparse_row_lists>(rows, cols);
  else lists->clear_values();
  incomplete = 0;
  return zrv2_jacobian_sink(*lists, &incomplete);
}

// Counting sort by column in two passes over the lists. The result refers to the member columns,
// so the next call overwrites it.
const mx::sparse_col<double>& zrv2_sparse_jacobian::compress(int rows, int cols) {
  if (lists == nullptr) {
    columns.resize(0, 0, 0);
    return columns;
  }
  rows = std::max(0, std::min(rows, lists->row_count()));
  cols = std::max(0, std::min(cols, lists->column_count()));
  counts.assign(static_cast<std::size_t>(cols) + 1, 0);
  int nnz = 0;
  for (int i = 0; i < rows; ++i)
    for (const mx::sparse_row_entry* e = lists->row_head(i); e != nullptr && e->column < cols; e = e->next)
      if (e->value != 0.0) {
        // Counted one slot up, so that the running sum turns the counts into column starts.
        // Columns with 2, 0 and 1 entries give 0, 2, 0, 1 and then 0, 2, 2, 3.
        ++counts[static_cast<std::size_t>(e->column) + 1];
        ++nnz;
      }
  columns.resize(rows, cols, nnz);
  for (int j = 0; j < cols; ++j) counts[static_cast<std::size_t>(j) + 1] += counts[static_cast<std::size_t>(j)];
  // The starts must be copied out before the second pass, which advances counts as write
  // positions.
  for (int j = 0; j <= cols; ++j) columns.col_starts()[j] = counts[static_cast<std::size_t>(j)];
  // Rows are visited in ascending order, so every column receives its rows ascending.
  for (int i = 0; i < rows; ++i)
    for (const mx::sparse_row_entry* e = lists->row_head(i); e != nullptr && e->column < cols; e = e->next)
      if (e->value != 0.0) {
        const int p = counts[static_cast<std::size_t>(e->column)]++;
        columns.row_indices()[p] = i;
        columns.values()[p] = e->value;
      }
  return columns;
}

void zrv2_sparse_jacobian::to_dense(int rows, int cols, mx::matrix& out) const {
  rows = lists != nullptr ? std::max(0, std::min(rows, lists->row_count())) : 0;
  cols = lists != nullptr ? std::max(0, std::min(cols, lists->column_count())) : 0;
  out.reshape(rows, cols);
  out.set_zero();
  for (int i = 0; i < rows; ++i)
    for (const mx::sparse_row_entry* e = lists->row_head(i); e != nullptr && e->column < cols; e = e->next)
      out(i, e->column) = e->value;
}
