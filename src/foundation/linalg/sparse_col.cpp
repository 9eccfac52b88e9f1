/*
 * Builds compressed columns from dense data, transposes and multiplies them, and solves with a
 * triangular factor. Methods that create a matrix first count the entries per column, turn the
 * counts into column starts and then fill the slots, so storage is sized once. The transpose also
 * does the sorting: it emits ascending rows whatever the order of its input, and the product uses
 * it twice for that. The product and the solves read the arrays directly and depend on the row
 * order or on a leading diagonal.
 */
#include "foundation/linalg/sparse_col.h"

#include <algorithm>
#include <cstdint>
#include <new>

#include "foundation/linalg/storage.h"

namespace Tarnis::zrv2::matrix::v1 {

template <typename T>
sparse_col<T>::sparse_col() : start_(1, 0) {}

template <typename T>
sparse_col<T>::~sparse_col() = default;

template <typename T>
void sparse_col<T>::resize(int rows, int cols, int nnz) {
  // cols must stay below the limit because start_ needs one element more.
  if (rows < 0 || cols < 0 || nnz < 0 || cols >= max_block_elements) throw std::bad_alloc();
  rows_ = rows;
  cols_ = cols;
  nnz_ = nnz;
  // Old contents survive when the size is unchanged, so callers have to write the starts
  // themselves.
  if (static_cast<int>(start_.size()) != cols + 1) start_.assign(cols + 1, 0);
  if (static_cast<int>(row_.size()) != nnz) row_.resize(nnz);
  if (static_cast<int>(value_.size()) != nnz) value_.resize(nnz);
}

template <typename T>
sparse_col<T>::sparse_col(const matrix& a) : start_(1, 0) {
  std::int64_t count = 0;
  std::int64_t total = static_cast<std::int64_t>(a.rows()) * a.cols();
  for (std::int64_t k = 0; k < total; ++k)
    if (a.data()[k] != 0.0) ++count;
  resize(a.rows(), a.cols(), static_cast<int>(count));
  int p = 0;
  for (int j = 0; j < cols_; ++j) {
    start_[j] = p;
    for (int i = 0; i < rows_; ++i) {
      double v = a(i, j);
      if (v != 0.0) {
        row_[p] = i;
        value_[p] = v;
        ++p;
      }
    }
  }
  start_[cols_] = p;
}

// A counting sort by row. It writes the shared workspace_ although const, so one matrix must not
// be transposed by two threads at once, and out must be a different object.
template <typename T>
void sparse_col<T>::transpose_into(sparse_col& out) const {
  out.resize(cols_, rows_, nnz_);
  workspace_.assign(rows_ + 1, 0);
  for (int p = 0; p < nnz_; ++p) ++workspace_[row_[p]];
  int sum = 0;
  for (int i = 0; i < rows_; ++i) {
    out.start_[i] = sum;
    int c = workspace_[i];
    // The count is replaced by the next free slot of that row: counts 2, 0, 1 become 0, 2, 2.
    workspace_[i] = sum;
    sum += c;
  }
  out.start_[rows_] = sum;
  for (int j = 0; j < cols_; ++j)
    for (int p = start_[j]; p < start_[j + 1]; ++p) {
      // Source columns are visited in ascending order, so the rows of out ascend even if this
      // matrix is unsorted.
      int q = workspace_[row_[p]]++;
      out.row_[q] = j;
      out.value_[q] = value_[p];
    }
}

template <typename T>
vector sparse_col<T>::times_vector(const vector& v) const {
  vector r(rows_);
  int n = v.size() < cols_ ? v.size() : cols_;
  for (int j = 0; j < n; ++j) {
    double vj = v[j];
    for (int p = start_[j]; p < start_[j + 1]; ++p) r[row_[p]] += value_[p] * vj;
  }
  return r;
}

template <typename T>
void sparse_col<T>::upper_product(const sparse_col& t, sparse_col& g) const {
  const int n = rows_;
  if (t.cols_ != n || t.rows_ != cols_) {
    g.resize(n, n, 0);
    return;
  }
  std::vector<int> marker(n, 0);
  std::vector<int> counts(n, 0);
  std::int64_t total = 0;
  // Column j of the product combines the columns k of this matrix for which t has an entry (k, j).
  // This pass only counts distinct rows up to j; the stamp j + 1 saves clearing the marker between
  // columns.
  for (int j = 0; j < n; ++j) {
    for (int p = t.start_[j]; p < t.start_[j + 1]; ++p) {
      int k = t.row_[p];
      for (int q = start_[k]; q < start_[k + 1]; ++q) {
        int i = row_[q];
        // Correct only while the rows of column k ascend.
        if (i > j) break;
        if (marker[i] != j + 1) {
          marker[i] = j + 1;
          ++counts[j];
        }
      }
    }
    total += counts[j];
  }
  if (total > max_block_elements) throw std::bad_alloc();
  sparse_col unsorted;
  unsorted.resize(n, n, static_cast<int>(total));
  int pos = 0;
  for (int j = 0; j < n; ++j) {
    unsorted.start_[j] = pos;
    pos += counts[j];
  }
  unsorted.start_[n] = pos;

  std::vector<T> x(n, T());
  // Stamps left by the counting pass would make rows look already present, and they would never be
  // listed.
  std::fill(marker.begin(), marker.end(), 0);
  for (int j = 0; j < n; ++j) {
    int first = unsorted.start_[j], next = first;
    for (int p = t.start_[j]; p < t.start_[j + 1]; ++p) {
      int k = t.row_[p];
      T tkj = t.value_[p];
      for (int q = start_[k]; q < start_[k + 1]; ++q) {
        int i = row_[q];
        if (i > j) break;
        if (marker[i] != j + 1) {
          marker[i] = j + 1;
          unsorted.row_[next++] = i;
          x[i] = T();
        }
        x[i] += tkj * value_[q];
      }
    }
    // Rows stand in the order they were first touched, for example 2 before 0, until the
    // transposes below sort them.
    for (int p = first; p < next; ++p) unsorted.value_[p] = x[unsorted.row_[p]];
  }
  // Two transposes sort the rows of every column.
  sparse_col sorted_transpose;
  unsorted.transpose_into(sorted_transpose);
  sorted_transpose.transpose_into(g);
}

template <typename T>
void sparse_col<T>::to_dense_symmetric(matrix& out) const {
  const int n = cols_;
  out.reshape(n, n);
  out.set_zero();
  // Tested after the zeroing, so a non-square source still yields a defined result.
  if (rows_ != cols_) return;
  for (int j = 0; j < n; ++j)
    for (int p = start_[j]; p < start_[j + 1]; ++p) {
      int i = row_[p];
      if (i < j) {
        out(i, j) = value_[p];
        out(j, i) = value_[p];
      } else if (i == j) {
        out(j, j) = value_[p];
      }
    }
}

template <typename T>
void sparse_col<T>::lower_solve(vector& y) const {
  if (y.size() < cols_) return;
  // y[i] is final after its division, because the columns before i have already subtracted their
  // share.
  for (int i = 0; i < cols_; ++i) {
    int p = start_[i];
    if (p >= start_[i + 1]) continue;
    y[i] /= value_[p];
    for (++p; p < start_[i + 1]; ++p) y[row_[p]] -= value_[p] * y[i];
  }
}

template <typename T>
void sparse_col<T>::lower_transposed_solve(vector& y) const {
  if (y.size() < cols_) return;
  // Runs backwards since y[i] needs the finished values of the rows below it; column i of L serves
  // as row i of L^T.
  for (int i = cols_ - 1; i >= 0; --i) {
    int p0 = start_[i];
    if (p0 >= start_[i + 1]) continue;
    for (int p = p0 + 1; p < start_[i + 1]; ++p) y[i] -= value_[p] * y[row_[p]];
    y[i] /= value_[p0];
  }
}

// Pairs with the extern declaration in the header: the bodies live here, so another element type
// needs its own line.
template class sparse_col<double>;

}  // namespace Tarnis::zrv2::matrix::v1
