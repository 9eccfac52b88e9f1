#include "foundation/linalg/sparse_lu.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <utility>

#include "foundation/linalg/linear_system.h"

namespace Tarnis::zrv2::matrix::v1 {

std::vector<int> minimum_degree_column_order(const sparse_col<double>& a) {
  const int n = a.cols(), m = a.rows();
  std::vector<int> order;
  if (n <= 0) return order;
  order.reserve(n);
  const int* start = a.col_starts();
  const int* row = a.row_indices();

  // Columns of every row (the transposed pattern), rows ascending by construction.
  std::vector<int> row_count(m + 1, 0);
  for (int p = 0; p < start[n]; ++p) ++row_count[row[p] + 1];
  for (int i = 0; i < m; ++i) row_count[i + 1] += row_count[i];
  std::vector<int> row_columns(start[n]);
  {
    std::vector<int> next(row_count.begin(), row_count.end() - 1);
    for (int j = 0; j < n; ++j)
      for (int p = start[j]; p < start[j + 1]; ++p) row_columns[next[row[p]]++] = j;
  }

  // Graph of A^T A: two columns are joined when a row holds both. A very dense row would join
  // nearly everything and is left out.
  const int dense_row = std::max(16, static_cast<int>(10.0 * std::sqrt(static_cast<double>(n))));
  std::vector<std::vector<int>> adjacent(n);
  for (int i = 0; i < m; ++i) {
    const int first = row_count[i], last = row_count[i + 1];
    if (last - first > dense_row) continue;
    for (int p = first; p < last; ++p)
      for (int q = first; q < last; ++q)
        if (p != q) adjacent[row_columns[p]].push_back(row_columns[q]);
  }
  std::set<std::pair<int, int>> queue;  // (degree, column)
  for (int j = 0; j < n; ++j) {
    std::vector<int>& list = adjacent[j];
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    queue.emplace(static_cast<int>(list.size()), j);
  }

  // Eliminating a column joins its neighbours into a clique; it leaves every list it was in. A
  // neighbour's queue entry is taken out and put back with its new degree as the same tree node, and
  // its list swaps buffers with the merge scratch: one elimination allocates only when a list grows
  // past every buffer seen so far, not once per neighbour.
  std::vector<int> merged;
  std::vector<int> neighbours;
  while (!queue.empty()) {
    const int v = queue.begin()->second;
    queue.erase(queue.begin());
    order.push_back(v);
    neighbours.swap(adjacent[v]);
    std::vector<int>().swap(adjacent[v]);
    for (int u : neighbours) {
      std::vector<int>& list = adjacent[u];
      auto entry = queue.extract({static_cast<int>(list.size()), u});
      merged.clear();
      std::set_union(list.begin(), list.end(), neighbours.begin(), neighbours.end(), std::back_inserter(merged));
      merged.erase(std::remove_if(merged.begin(), merged.end(), [u, v](int w) { return w == u || w == v; }),
                   merged.end());
      list.swap(merged);
      if (entry.empty()) {
        queue.emplace(static_cast<int>(list.size()), u);
      } else {
        entry.value().first = static_cast<int>(list.size());
        queue.insert(std::move(entry));
      }
    }
  }
  return order;
}

bool sparse_column_order_cache::holds_pattern_of(const sparse_col<double>& a) const {
  if (!valid_ || a.rows() != rows_ || a.cols() != cols_) return false;
  const int n = a.cols();
  const int* start = a.col_starts();
  if (!std::equal(start, start + n + 1, starts_.begin())) return false;
  const int* row = a.row_indices();
  return std::equal(row, row + start[n], indices_.begin());
}

const std::vector<int>& sparse_column_order_cache::order_for(const sparse_col<double>& a) {
  reused_ = holds_pattern_of(a);
  if (reused_) return order_;
  valid_ = false;
  order_ = minimum_degree_column_order(a);
  rows_ = a.rows();
  cols_ = a.cols();
  starts_.assign(a.col_starts(), a.col_starts() + cols_ + 1);
  indices_.assign(a.row_indices(), a.row_indices() + a.col_starts()[cols_]);
  valid_ = true;
  return order_;
}

void sparse_column_order_cache::clear() {
  valid_ = false;
  reused_ = false;
  starts_.clear();
  indices_.clear();
  order_.clear();
}

int sparse_lu::reach(const sparse_col<double>& a, int column) {
  // Depth-first over the graph of L: a pivoted row leads to the rows of its L column. The walk's
  // own stack sits in stack_[0..head] and the finished rows fill stack_[top..n) from the end; no
  // row is pushed twice (marks), so the two never meet.
  const int stamp = column + 1;
  int top = n_;
  const int* start = a.col_starts();
  const int* row = a.row_indices();
  for (int p = start[column]; p < start[column + 1]; ++p) {
    if (mark_[row[p]] == stamp) continue;
    int head = 0;
    stack_[0] = row[p];
    while (head >= 0) {
      const int j = stack_[head];
      const int step = pinv_[j];
      if (mark_[j] != stamp) {
        mark_[j] = stamp;
        scan_[head] = step < 0 ? 0 : l_start_[step];
      }
      const int end = step < 0 ? 0 : l_start_[step + 1];
      bool done = true;
      for (int q = scan_[head]; q < end; ++q) {
        const int i = l_row_[q];
        if (mark_[i] == stamp) continue;
        scan_[head] = q + 1;
        stack_[++head] = i;
        done = false;
        break;
      }
      if (done) {
        --head;
        stack_[--top] = j;
      }
    }
  }
  return top;
}

bool sparse_lu::factorise(const sparse_col<double>& a, sparse_column_order_cache* orders) {
  factorised_ = false;
  n_ = a.cols();
  if (n_ <= 0 || a.rows() != n_) return false;
  const int n = n_;
  const int* start = a.col_starts();
  const int* row = a.row_indices();
  const double* value = a.values();

  // Row scales and the singularity test of the dense LU.
  row_scale_.assign(n, 0.0);
  for (int p = 0; p < start[n]; ++p) {
    if (!std::isfinite(value[p])) return false;
    row_scale_[row[p]] = std::max(row_scale_[row[p]], std::fabs(value[p]));
  }
  const double largest = *std::max_element(row_scale_.begin(), row_scale_.end());
  for (double s : row_scale_)
    if (lu_value_negligible(s, largest)) return false;

  if (orders != nullptr) order_ = orders->order_for(a);
  else order_ = minimum_degree_column_order(a);
  pinv_.assign(n, -1);
  work_.assign(n, 0.0);
  stack_.assign(n, 0);
  scan_.assign(n, 0);
  mark_.assign(n, 0);
  l_start_.assign(1, 0);
  u_start_.assign(1, 0);
  l_row_.clear();
  l_value_.clear();
  u_row_.clear();
  u_value_.clear();
  l_row_.reserve(4 * static_cast<std::size_t>(start[n]) + n);
  l_value_.reserve(l_row_.capacity());
  u_row_.reserve(4 * static_cast<std::size_t>(start[n]) + n);
  u_value_.reserve(u_row_.capacity());

  for (int k = 0; k < n; ++k) {
    const int column = order_[k];
    const int top = reach(a, column);
    // Solve L x = A(:, column) over the reached rows, in topological order.
    for (int p = top; p < n; ++p) work_[stack_[p]] = 0.0;
    for (int p = start[column]; p < start[column + 1]; ++p) work_[row[p]] = value[p];
    for (int p = top; p < n; ++p) {
      const int j = stack_[p];
      const int step = pinv_[j];
      if (step < 0) continue;
      const double xj = work_[j];
      for (int q = l_start_[step] + 1; q < l_start_[step + 1]; ++q) work_[l_row_[q]] -= l_value_[q] * xj;
    }
    // Pivoted rows give U's column; the best scaled candidate among the others is the pivot.
    int pivot = -1;
    double best = -1.0;
    for (int p = top; p < n; ++p) {
      const int i = stack_[p];
      if (pinv_[i] >= 0) {
        u_row_.push_back(pinv_[i]);
        u_value_.push_back(work_[i]);
      } else {
        const double scaled = std::fabs(work_[i]) / row_scale_[i];
        if (scaled > best) {
          best = scaled;
          pivot = i;
        }
      }
    }
    if (pivot < 0 || lu_pivot_negligible(std::fabs(work_[pivot]), row_scale_[pivot]) || !std::isfinite(work_[pivot]))
      return false;
    const double diagonal = work_[pivot];
    u_row_.push_back(k);
    u_value_.push_back(diagonal);
    u_start_.push_back(static_cast<int>(u_row_.size()));
    pinv_[pivot] = k;
    l_row_.push_back(pivot);
    l_value_.push_back(1.0);
    for (int p = top; p < n; ++p) {
      const int i = stack_[p];
      if (pinv_[i] < 0 && work_[i] != 0.0) {
        l_row_.push_back(i);
        l_value_.push_back(work_[i] / diagonal);
      }
      work_[i] = 0.0;
    }
    l_start_.push_back(static_cast<int>(l_row_.size()));
  }
  for (int& r : l_row_) r = pinv_[r];
  factorised_ = true;
  return true;
}

bool sparse_lu::solve(const vector& b, vector& x) const {
  if (!factorised_ || b.size() < n_) return false;
  const int n = n_;
  std::vector<double> y(n);
  for (int i = 0; i < n; ++i) y[pinv_[i]] = b[i];
  for (int j = 0; j < n; ++j) {
    const double yj = y[j];
    if (yj == 0.0) continue;
    for (int q = l_start_[j] + 1; q < l_start_[j + 1]; ++q) y[l_row_[q]] -= l_value_[q] * yj;
  }
  for (int j = n - 1; j >= 0; --j) {
    const int diagonal = u_start_[j + 1] - 1;
    y[j] /= u_value_[diagonal];
    const double yj = y[j];
    if (yj == 0.0) continue;
    for (int q = u_start_[j]; q < diagonal; ++q) y[u_row_[q]] -= u_value_[q] * yj;
  }
  if (x.size() < n) x.resize(n);
  for (int k = 0; k < n; ++k) x[order_[k]] = y[k];
  return true;
}

}  // namespace Tarnis::zrv2::matrix::v1
