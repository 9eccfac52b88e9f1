/*
 * Solves symmetric systems in two stages: the pattern of A fixes the elimination tree and the size
 * of every column of L, then the numbers are filled in one row of L at a time. The parent links
 * serve both the counting and the search for the columns that take part in a row. A failed numeric
 * step sets a flag and returns with L partly written, so the flags must be read before the
 * triangular solves. Column scans stop at the diagonal, which relies on ascending row indices.
 */
#include "foundation/linalg/sparse_cholesky.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "foundation/linalg/storage.h"
#include "foundation/values/numeric_constants.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {

constexpr double relative_pivot_tolerance = zrv2_numeric::kRelativeTolerance;
constexpr double absolute_pivot_tolerance = 4.93038065763132e-24;  // the pivot floor of absolute mode

const sparse_col<double>& empty_matrix() {
  static const sparse_col<double> empty;
  return empty;
}

// Work stack of node indices: 128 slots inside the object, a heap block beyond that which
// doubles when full.
class index_stack {
 public:
  static constexpr int inline_slots = 128;

  index_stack() = default;
  ~index_stack() {
    if (data_ != inline_) delete[] data_;
  }
  // data_ may point at the object's own inline_ array, so a member-wise copy would point into the
  // other object.
  index_stack(const index_stack&) = delete;
  index_stack& operator=(const index_stack&) = delete;

  // Room for n entries at once.
  void reserve(int n) {
    if (n > capacity_) grow(n);
  }
  void push(int v) {
    if (size_ == capacity_) grow(static_cast<std::int64_t>(capacity_) * 2);
    data_[size_++] = v;
  }
  int pop() { return data_[--size_]; }
  bool empty() const { return size_ == 0; }

 private:
  // The capacity arrives as 64 bits, so doubling cannot overflow before the limit is tested.
  void grow(std::int64_t capacity) {
    if (capacity > max_block_elements) throw std::bad_alloc();
    int* block = allocate_ints(capacity);
    if (size_ > 0) std::memcpy(block, data_, sizeof(int) * size_);
    if (data_ != inline_) delete[] data_;
    data_ = block;
    capacity_ = static_cast<int>(capacity);
  }

  int inline_[inline_slots];
  int* data_ = inline_;
  int size_ = 0;
  int capacity_ = inline_slots;
};

// Root of the set of x, compressing the path on the way back.
int find_root(std::vector<int>& set, int x) {
  int root = x;
  while (set[root] != root) root = set[root];
  while (set[x] != root) {
    int next = set[x];
    set[x] = root;
    x = next;
  }
  return root;
}

}  // namespace

sparse_elim_tree::sparse_elim_tree(const sparse_col<double>& a)
    : n_(a.cols()), parent_(n_, -1), post_(n_, 0), first_(n_, -1), counts_(n_, 0) {
  const int n = n_;
  const int* ap = a.col_starts();
  const int* ai = a.row_indices();

  // Parent by path compression through the ancestor array.
  std::vector<int> ancestor(n, -1);
  for (int k = 1; k < n; ++k)
    for (int p = ap[k]; p < ap[k + 1]; ++p) {
      int i = ai[p];
      if (i >= k) break;
      // Climbs from i, pointing each visited node straight at k to shorten later climbs. With
      // entries (0,1) and (0,2), column 1 makes 1 the parent of 0; column 2 then visits 0 and 1
      // and makes 2 the parent of 1, although A has no entry (1,2).
      while (i != -1 && i < k) {
        int next = ancestor[i];
        ancestor[i] = k;
        if (next == -1) parent_[i] = k;
        i = next;
      }
    }

  // Postorder: children in ascending order, depth-first from every root in ascending order.
  std::vector<int> head(n, -1), next(n, -1);
  // Inserting at the head in descending order leaves the child lists ascending.
  for (int j = n - 1; j >= 0; --j) {
    int p = parent_[j];
    if (p == -1) continue;
    next[j] = head[p];
    head[p] = j;
  }
  index_stack stack;
  int k = 0;
  for (int root = 0; root < n; ++root) {
    if (parent_[root] != -1) continue;
    stack.push(root);
    while (!stack.empty()) {
      int p = stack.pop();
      int child = head[p];
      if (child == -1) {
        post_[k++] = p;
      } else {
        // Unlinks the child and puts p back below it, so p is numbered only after its last child.
        head[p] = next[child];
        stack.push(p);
        stack.push(child);
      }
    }
  }

  // First descendants; leaves start their count at 1.
  for (k = 0; k < n; ++k) {
    int j = post_[k];
    counts_[j] = first_[j] == -1 ? 1 : 0;
    // Stores postorder ranks, not node numbers, and stops at the first labelled ancestor, so each
    // node is labelled once.
    for (; j != -1 && first_[j] == -1; j = parent_[j]) first_[j] = k;
  }

  // Column counts by the row-subtree skeleton: the row structure of A is its transpose.
  sparse_col<double> at;
  a.transpose_into(at);
  const int* tp = at.col_starts();
  const int* ti = at.row_indices();
  std::vector<int> max_first(n, -1), prev_leaf(n, -1), set(n);
  for (int i = 0; i < n; ++i) set[i] = i;
  for (k = 0; k < n; ++k) {
    int j = post_[k];
    // A child's column passes its rows on to the parent except its own diagonal, hence one less
    // per child.
    if (parent_[j] != -1) --counts_[parent_[j]];
    if (j < at.cols()) {
      for (int p = tp[j]; p < tp[j + 1]; ++p) {
        int i = ti[p];
        // Only a leaf of row i's subtree adds to the count; j is one when its first descendant
        // ranks after those of all earlier leaves.
        if (i <= j || i >= n || first_[j] <= max_first[i]) continue;
        max_first[i] = first_[j];
        ++counts_[j];
        int previous = prev_leaf[i];
        // The paths from the previous leaf and from j meet at this root, and the shared part above
        // it must count once.
        if (previous != -1) --counts_[find_root(set, previous)];
        prev_leaf[i] = j;
      }
    }
    if (parent_[j] != -1) set[j] = parent_[j];
  }
  // Parents have higher indices than their children, so each count is final before it is passed
  // up. For a full diagonal with (0,1) and (0,2) the differences 3, -1, -1 become the counts 3, 2,
  // 1.
  for (int j = 0; j < n; ++j)
    if (parent_[j] != -1) counts_[parent_[j]] += counts_[j];
}

sparse_elim_tree::~sparse_elim_tree() = default;

sparse_cholesky_factor::sparse_cholesky_factor(const sparse_col<double>* a, bool relative)
    : tolerance_(relative ? relative_pivot_tolerance : absolute_pivot_tolerance),
      relative_(relative),
      a_(a),
      tree_(a != nullptr ? *a : empty_matrix()) {
  // L stays 0 x 0 here. The tree is built before this test, which is why a null pointer is swapped
  // for an empty matrix above.
  if (a == nullptr || a->rows() != a->cols()) {
    singular_ = true;
    return;
  }
  factorise();
}

sparse_cholesky_factor::~sparse_cholesky_factor() = default;

void sparse_cholesky_factor::factorise() {
  const int n = a_->cols();
  const int* ap = a_->col_starts();
  const int* ai = a_->row_indices();
  const double* ax = a_->values();

  std::vector<double> column_max;
  if (relative_) {
    column_max.assign(n, 0.0);
    for (int j = 0; j < n; ++j) {
      for (int p = ap[j]; p < ap[j + 1]; ++p) {
        double v = std::fabs(ax[p]);
        if (v > column_max[j]) column_max[j] = v;
      }
      if (column_max[j] < tolerance_) {
        singular_ = true;
        return;
      }
    }
  }

  // L sized exactly from the column counts.
  const int* counts = tree_.column_counts();
  std::int64_t total = 0;
  for (int j = 0; j < n; ++j) total += counts[j];
  if (total > max_block_elements) throw std::bad_alloc();
  resize(n, n, static_cast<int>(total));
  int pos = 0;
  for (int j = 0; j < n; ++j) {
    start_[j] = pos;
    pos += counts[j];
  }
  start_[n] = pos;
  // Rows are appended in the order of k, so each column gets its diagonal first and then ascending
  // rows.
  std::vector<int> next_free(start_.begin(), start_.end() - 1);

  const int* parent = tree_.parent();
  std::vector<double> x(n, 0.0);
  std::vector<std::uint32_t> marks((n + 31) / 32, 0u);
  auto marked = [&](int i) { return (marks[i >> 5] >> (i & 31)) & 1u; };
  auto set_mark = [&](int i) { marks[i >> 5] |= 1u << (i & 31); };
  auto clear_mark = [&](int i) { marks[i >> 5] &= ~(1u << (i & 31)); };
  index_stack walk, reach;
  if (n > index_stack::inline_slots) {
    walk.reserve(n);
    reach.reserve(n);
  }

  for (int k = 0; k < n; ++k) {
    // Scatter column k of the upper triangle and collect the reach of row k in topological order.
    for (int p = ap[k]; p < ap[k + 1]; ++p) {
      int i = ai[p];
      if (i > k) break;
      x[i] = ax[p];
      // Stops at a marked node, whose ancestors are already collected. The two stacks put later
      // paths first and each path bottom up: if entry 0 walks 0, 4 and entry 1 walks 1, 2 before
      // meeting 4, the pops give 1, 2, 0, 4, so every column precedes its ancestors.
      for (; i != -1 && i < k && !marked(i); i = parent[i]) {
        walk.push(i);
        set_mark(i);
      }
      while (!walk.empty()) reach.push(walk.pop());
    }
    double d = x[k];
    x[k] = 0.0;
    double sum = 0.0;
    while (!reach.empty()) {
      int j = reach.pop();
      clear_mark(j);
      double ljj = value_[start_[j]];
      double lkj = x[j] / ljj;
      x[j] = 0.0;
      if (relative_) sum += 1.0 / (ljj * ljj);
      // Column j holds only rows below k so far; removing their share now makes x[j] final for the
      // columns popped later.
      for (int p = start_[j] + 1; p < next_free[j]; ++p) x[row_[p]] -= lkj * value_[p];
      if (next_free[j] >= start_[j + 1]) {  // structure does not match the counts
        singular_ = true;
        return;
      }
      row_[next_free[j]] = k;
      value_[next_free[j]++] = lkj;
      d -= lkj * lkj;
    }
    double u = tolerance_;
    if (relative_) {
      // Small earlier pivots raise the threshold, but it never drops below tolerance times column
      // maximum: sum = 4 and a maximum of 10 give 20 times the tolerance.
      if (sum > 1.0) u *= std::sqrt(sum);
      u *= column_max[k];
    }
    // Tested before the sign, so a slightly negative d from rounding counts as singular, not as
    // indefinite.
    if (std::fabs(d) < u) {
      singular_ = true;
      return;
    }
    if (d < 0.0) {
      not_positive_definite_ = true;
      return;
    }
    if (next_free[k] >= start_[k + 1]) {
      singular_ = true;
      return;
    }
    row_[next_free[k]] = k;
    value_[next_free[k]++] = std::sqrt(d);
  }
}

sparse_cholesky_decom::sparse_cholesky_decom(const sparse_col<double>* a, bool relative)
    : a_(a), factor_(a, relative) {}

sparse_cholesky_decom::~sparse_cholesky_decom() = default;

bool cholesky_solve(const sparse_col<double>& a, vector& y, bool relative, bool* singular) {
  if (singular != nullptr) *singular = false;
  sparse_cholesky_factor factor(&a, relative);
  if (factor.not_positive_definite()) return false;
  if (factor.singular()) {
    if (singular != nullptr) *singular = true;
    return false;
  }
  // Tested after the factorisation, so a short y returns false with *singular still false and y
  // unchanged.
  if (y.size() < a.cols()) return false;
  // Solves L z = y, then L^T x = z. For A = [4 2; 2 5], L = [2 0; 1 2] and y = (8, 12) this gives
  // z = (4, 4) and x = (1, 2).
  factor.lower_solve(y);
  factor.lower_transposed_solve(y);
  return true;
}

}  // namespace Tarnis::zrv2::matrix::v1
