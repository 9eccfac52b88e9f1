/*
 * Finds eigenvalues of the Gram matrix G of a sparse matrix A, and from them singular values of A,
 * by counting. The constructor forms G over the smaller used side of A, reorders it to a narrow
 * band and stores its upper half; ok_ is set only when all of that succeeds. Counting factorises G
 * minus a shift and counts negative pivots, locate bisects on those counts, and
 * singular_value_near refines a located eigenvalue by inverse iteration. Each factorisation
 * overwrites the shared work_, while band_ stays intact. Failure is answered with -1.
 */
#include "foundation/linalg/gram_inertia.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "foundation/linalg/storage.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {

// A pivot below this share of G's scale is negligible: the count moves its shift instead of
// dividing by it, which bounds the growth of the factor.
constexpr double kNegligiblePivot = 1e-13;
// Relative steps of a shift moved off a negligible pivot, and how many are tried.
constexpr double kShiftStep = 1e-9;
// Counts the first attempt too, so a shift is moved at most three times.
constexpr int kShiftTries = 4;
// Counts resolve eigenvalues down to this many rounding units times G's largest diagonal, per row.
constexpr double kResolutionUnits = 64.0;
constexpr int kMaxPeripheralSearches = 4;
constexpr int kMaxBisections = 200;
// Inverse iterations with a shift at a located eigenvalue: each gains the ratio of its distance to
// the shift against the next eigenvalue's, so a few reach the rounding unit.
constexpr int kInverseIterations = 4;
constexpr double kInverseShift = 1e-10;

// Graph of G in compressed rows (both triangles), vertices 0 .. k-1.
struct graph {
  // Neighbours of v are next[start[v]] up to, not including, next[start[v + 1]]; start therefore
  // has k + 1 entries.
  std::vector<int> start;
  std::vector<int> next;
  int degree(int v) const { return start[v + 1] - start[v]; }
};

// Breadth-first levels from s over the vertices of its part; answers the depth and leaves in `last`
// the least-degree vertex of the deepest level.
int levels_from(const graph& g, int s, std::vector<int>& stamp, int mark, std::vector<int>& queue, int* last) {
  queue.clear();
  queue.push_back(s);
  // Each search needs a mark not used before in stamp; that saves clearing the array between
  // searches. Afterwards queue holds exactly the vertices of s's part.
  stamp[s] = mark;
  std::size_t begin = 0;
  int depth = 0;
  while (begin < queue.size()) {
    // The end is fixed before the scan, so vertices appended during it belong to the next level.
    const std::size_t end = queue.size();
    ++depth;
    int best = queue[begin];
    for (std::size_t q = begin; q < end; ++q) {
      const int v = queue[q];
      if (g.degree(v) < g.degree(best) || (g.degree(v) == g.degree(best) && v < best)) best = v;
      for (int p = g.start[v]; p < g.start[v + 1]; ++p) {
        const int w = g.next[p];
        if (stamp[w] != mark) {
          stamp[w] = mark;
          queue.push_back(w);
        }
      }
    }
    *last = best;
    begin = end;
  }
  return depth;
}

// Reverse Cuthill-McKee order of g: position[v] is v's place.
std::vector<int> band_positions(const graph& g, int k) {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(k));
  std::vector<int> stamp(static_cast<std::size_t>(k), -1), queue, neighbours;
  std::vector<char> placed(static_cast<std::size_t>(k), 0);
  int mark = 0;
  // Each unplaced seed opens a separate connected part. Parts take consecutive ranges of places
  // and share no edges, so they do not widen the band.
  for (int seed = 0; seed < k; ++seed) {
    if (placed[seed] != 0) continue;
    int last = seed;
    levels_from(g, seed, stamp, mark++, queue, &last);
    int start = seed;
    for (int v : queue)
      if (g.degree(v) < g.degree(start) || (g.degree(v) == g.degree(start) && v < start)) start = v;
    int depth = levels_from(g, start, stamp, mark++, queue, &last);
    // Moves the start to the far end of the part while that makes the levels deeper. More levels
    // usually mean narrower ones, and so a smaller band.
    for (int search = 0; search < kMaxPeripheralSearches; ++search) {
      int candidate_last = last;
      const int candidate = last;
      const int candidate_depth = levels_from(g, candidate, stamp, mark++, queue, &candidate_last);
      if (candidate_depth <= depth) break;
      start = candidate;
      depth = candidate_depth;
      last = candidate_last;
    }
    std::size_t head = order.size();
    order.push_back(start);
    placed[start] = 1;
    // order doubles as the queue. It is read by index because the insertion below may reallocate
    // it.
    while (head < order.size()) {
      const int v = order[head++];
      neighbours.clear();
      for (int p = g.start[v]; p < g.start[v + 1]; ++p)
        if (placed[g.next[p]] == 0) {
          // Marked when queued rather than when visited, or a vertex with two placed neighbours
          // would be entered twice.
          placed[g.next[p]] = 1;
          neighbours.push_back(g.next[p]);
        }
      std::sort(neighbours.begin(), neighbours.end(),
                [&](int x, int y) { return g.degree(x) != g.degree(y) ? g.degree(x) < g.degree(y) : x < y; });
      order.insert(order.end(), neighbours.begin(), neighbours.end());
    }
  }
  std::vector<int> position(static_cast<std::size_t>(k));
  // Reverses the order: with k = 3 and order 2, 0, 1, vertex 2 gets place 2, vertex 0 place 1 and
  // vertex 1 place 0.
  for (int i = 0; i < k; ++i) position[order[static_cast<std::size_t>(i)]] = k - 1 - i;
  return position;
}

}  // namespace

gram_inertia::gram_inertia(const sparse_col<double>& a, int max_band) {
  const int m = a.rows(), n = a.cols();
  if (m <= 0 || n <= 0 || a.nnz() == 0 || max_band < 0) return;
  std::vector<char> row_used(static_cast<std::size_t>(m), 0), col_used(static_cast<std::size_t>(n), 0);
  for (int j = 0; j < n; ++j)
    for (int p = a.col_starts()[j]; p < a.col_starts()[j + 1]; ++p) {
      const double v = a.values()[p];
      if (!std::isfinite(v)) return;
      // A stored zero does not make its row or column used.
      if (v != 0.0) {
        row_used[a.row_indices()[p]] = 1;
        col_used[j] = 1;
      }
    }
  const int rows_used = static_cast<int>(std::count(row_used.begin(), row_used.end(), 1));
  const int cols_used = static_cast<int>(std::count(col_used.begin(), col_used.end(), 1));
  // G over the smaller side: A^T A when the columns are fewer, else A A^T.
  const bool over_columns = cols_used <= rows_used;
  over_columns_ = over_columns;
  sparse_col<double> t, g;
  a.transpose_into(t);
  if (over_columns) t.upper_product(a, g);
  else a.upper_product(t, g);
  const std::vector<char>& used = over_columns ? col_used : row_used;
  const int full = g.cols();
  // Compact numbers for the used indices, -1 for the rest. An unused one would add a zero row to
  // G, and its zero diagonal would fail the final test.
  std::vector<int> local(static_cast<std::size_t>(full), -1);
  k_ = 0;
  for (int i = 0; i < full; ++i)
    if (used[static_cast<std::size_t>(i)] != 0) local[static_cast<std::size_t>(i)] = k_++;
  if (k_ == 0) return;

  graph adjacency;
  adjacency.start.assign(static_cast<std::size_t>(k_) + 1, 0);
  for (int j = 0; j < full; ++j)
    for (int p = g.col_starts()[j]; p < g.col_starts()[j + 1]; ++p) {
      const int i = g.row_indices()[p];
      if (i == j || local[i] < 0 || local[j] < 0 || g.values()[p] == 0.0) continue;
      // Counts are kept one slot ahead so that the running sum turns them into starts: degrees 1,
      // 2, 1 become 0, 1, 3, 4.
      ++adjacency.start[local[i] + 1];
      ++adjacency.start[local[j] + 1];
    }
  for (int v = 0; v < k_; ++v) adjacency.start[v + 1] += adjacency.start[v];
  adjacency.next.resize(static_cast<std::size_t>(adjacency.start[k_]));
  std::vector<int> fill(adjacency.start.begin(), adjacency.start.end() - 1);
  for (int j = 0; j < full; ++j)
    for (int p = g.col_starts()[j]; p < g.col_starts()[j + 1]; ++p) {
      const int i = g.row_indices()[p];
      // This test must match the one in the counting pass, or entries would spill into another
      // vertex's slots.
      if (i == j || local[i] < 0 || local[j] < 0 || g.values()[p] == 0.0) continue;
      adjacency.next[fill[local[i]]++] = local[j];
      adjacency.next[fill[local[j]]++] = local[i];
    }
  const std::vector<int> position = band_positions(adjacency, k_);
  // Maps a place in the band back to the column or row of A, needed to apply A to a band vector.
  origin_.assign(static_cast<std::size_t>(k_), 0);
  for (int i = 0; i < full; ++i)
    if (local[static_cast<std::size_t>(i)] >= 0) origin_[static_cast<std::size_t>(position[local[i]])] = i;
  b_ = 0;
  for (int v = 0; v < k_; ++v)
    for (int p = adjacency.start[v]; p < adjacency.start[v + 1]; ++p)
      b_ = std::max(b_, std::abs(position[v] - position[adjacency.next[p]]));
  if (b_ > max_band) return;
  const std::size_t stride = static_cast<std::size_t>(b_) + 1;
  // Compared as doubles so that the product cannot overflow.
  if (static_cast<double>(k_) * static_cast<double>(stride) > static_cast<double>(max_block_elements)) return;
  band_.assign(static_cast<std::size_t>(k_) * stride, 0.0);
  std::vector<double> row_sum(static_cast<std::size_t>(k_), 0.0);
  for (int j = 0; j < full; ++j)
    for (int p = g.col_starts()[j]; p < g.col_starts()[j + 1]; ++p) {
      const int i = g.row_indices()[p];
      if (local[i] < 0 || local[j] < 0) continue;
      int r = position[local[i]], c = position[local[j]];
      // Reordering can put an upper entry below the diagonal; G is symmetric, so the swap brings
      // it back. With b_ = 2 the stride is 3, and element (4, 6) lands at 4 * 3 + 2 = 14.
      if (r > c) std::swap(r, c);
      const double v = g.values()[p];
      band_[static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(c - r)] = v;
      // Absolute row sums; the largest one bounds every eigenvalue of G from above. An
      // off-diagonal value counts for both of its rows.
      row_sum[r] += std::fabs(v);
      if (r != c) row_sum[c] += std::fabs(v);
    }
  diagonal_max_ = 0.0;
  diagonal_min_ = band_[0];
  for (int i = 0; i < k_; ++i) {
    const double d = band_[static_cast<std::size_t>(i) * stride];
    diagonal_max_ = std::max(diagonal_max_, d);
    diagonal_min_ = std::min(diagonal_min_, d);
    row_sum_max_ = std::max(row_sum_max_, row_sum[i]);
  }
  work_.resize(band_.size());
  // A diagonal of G is a sum of squares, yet it can still be 0 for a used column: a lone 1e-200
  // underflows when squared.
  ok_ = diagonal_min_ > 0.0;
}

double gram_inertia::resolution_floor() const {
  // With b_ = 3 and a largest diagonal of 1 this is 256 rounding units, about 5.7e-14.
  return kResolutionUnits * DBL_EPSILON * static_cast<double>(b_ + 1) * diagonal_max_;
}

bool gram_inertia::factorise(double shift, double negligible_share, int* negative) {
  const int b = b_;
  const std::size_t stride = static_cast<std::size_t>(b) + 1;
  std::copy(band_.begin(), band_.end(), work_.begin());
  for (int i = 0; i < k_; ++i) work_[static_cast<std::size_t>(i) * stride] -= shift;
  const double negligible = negligible_share * (diagonal_max_ + std::fabs(shift));
  *negative = 0;
  for (int i = 0; i < k_; ++i) {
    double* const row = &work_[static_cast<std::size_t>(i) * stride];
    const double d = row[0];
    // Written as a negation so that a NaN pivot fails too. With a share of 0 only a zero or NaN
    // pivot stops it.
    if (!(std::fabs(d) > negligible)) return false;
    if (d < 0.0) ++*negative;
    const int reach = std::min(b, k_ - 1 - i);
    // Row i + p loses (l_p d) l_q for q >= p, l_p = row[p] / d.
    for (int p = 1; p <= reach; ++p) {
      const double f = row[p] / d;
      if (f == 0.0) continue;
      double* const target = &work_[static_cast<std::size_t>(i + p) * stride];
      // row itself stays unscaled, holding d times L's column, which is why the solves divide by
      // row[0].
      for (int q = p; q <= reach; ++q) target[q - p] -= f * row[q];
    }
  }
  return true;
}

int gram_inertia::count_below(double shift) {
  if (!ok_ || !std::isfinite(shift)) return -1;
  int negative = 0;
  return factorise(shift, kNegligiblePivot, &negative) ? negative : -1;
}

// a must be the matrix given to the constructor, since origin_ indexes its columns or rows.
double gram_inertia::singular_value_near(const sparse_col<double>& a, double lambda) {
  if (!ok_ || !(lambda > 0.0)) return -1.0;
  // Just below lambda: the iteration converges at once to lambda's vector, and only an exact zero
  // pivot stops the factorisation (a tiny one is what makes the iteration converge).
  double shift = lambda * (1.0 - kInverseShift);
  int negative = 0;
  int attempt = 0;
  while (!factorise(shift, 0.0, &negative)) {
    if (++attempt >= kShiftTries) return -1.0;
    shift -= shift * kShiftStep;
  }
  const std::size_t stride = static_cast<std::size_t>(b_) + 1;
  std::vector<double> v(static_cast<std::size_t>(k_));
  // Uneven entries from 1 to 13/7. A constant start would be orthogonal to a vector such as (1,
  // -1) and could miss it.
  for (int i = 0; i < k_; ++i) v[i] = 1.0 + static_cast<double>(i % 7) / 7.0;
  for (int iteration = 0; iteration < kInverseIterations; ++iteration) {
    // v = (L D L^T)^-1 v.
    for (int i = 0; i < k_; ++i) {
      const double* const row = &work_[static_cast<std::size_t>(i) * stride];
      const int reach = std::min(b_, k_ - 1 - i);
      const double vi = v[i];
      // Forward solve by columns: row[p] / row[0] is L(i + p, i). The division by D and the
      // backward solve with L^T follow, in that order.
      if (vi != 0.0)
        for (int p = 1; p <= reach; ++p) v[i + p] -= row[p] / row[0] * vi;
    }
    for (int i = 0; i < k_; ++i) v[i] /= work_[static_cast<std::size_t>(i) * stride];
    for (int i = k_ - 1; i >= 0; --i) {
      const double* const row = &work_[static_cast<std::size_t>(i) * stride];
      const int reach = std::min(b_, k_ - 1 - i);
      double sum = v[i];
      for (int p = 1; p <= reach; ++p) sum -= row[p] / row[0] * v[i + p];
      v[i] = sum;
    }
    double norm = 0.0;
    for (double x : v) norm = std::max(norm, std::fabs(x));
    if (!(norm > 0.0) || !std::isfinite(norm)) return -1.0;
    // Rescaling to a largest entry of 1 keeps the growth near the eigenvalue from building up over
    // the iterations.
    for (double& x : v) x /= norm;
  }
  // |A v| / |v| with v placed back on A's columns (or rows).
  double vv = 0.0;
  for (double x : v) vv += x * x;
  // Unused columns or rows stay 0. Using A itself rather than G keeps the rounding made in forming
  // G out of the final quotient.
  std::vector<double> full(static_cast<std::size_t>(over_columns_ ? a.cols() : a.rows()), 0.0);
  for (int i = 0; i < k_; ++i) full[static_cast<std::size_t>(origin_[i])] = v[i];
  std::vector<double> image(static_cast<std::size_t>(over_columns_ ? a.rows() : a.cols()), 0.0);
  for (int j = 0; j < a.cols(); ++j)
    for (int p = a.col_starts()[j]; p < a.col_starts()[j + 1]; ++p) {
      const int i = a.row_indices()[p];
      if (over_columns_) image[static_cast<std::size_t>(i)] += a.values()[p] * full[static_cast<std::size_t>(j)];
      else image[static_cast<std::size_t>(j)] += a.values()[p] * full[static_cast<std::size_t>(i)];
    }
  double ii = 0.0;
  for (double x : image) ii += x * x;
  return std::sqrt(ii / vv);
}

// Counts at the shift or slightly above it. used receives the shift the count really belongs to,
// and callers must go on with that one; it is not written on failure.
int gram_inertia::count_near(double shift, double* used) {
  double s = shift, step = 0.0;
  for (int attempt = 0; attempt < kShiftTries; ++attempt) {
    const int c = count_below(s);
    if (c >= 0) {
      if (used != nullptr) *used = s;
      return c;
    }
    // Off the negligible band around the shift, wider each time.
    step = std::max(step * 4.0,
                    std::max(std::fabs(s) * kShiftStep, 2.0 * kNegligiblePivot * (diagonal_max_ + std::fabs(s))));
    // Steps start from the original shift: for shift 1 and a largest diagonal of 1 the tries are
    // 1, then about 1 + 1e-9, 1 + 4e-9 and 1 + 1.6e-8.
    s = shift + step;
  }
  return -1;
}

// index counts from 0 in ascending order. The bracket keeps count(lo) <= index < count(hi), so the
// wanted eigenvalue stays inside; a bracket that does not start that way gives -1.
double gram_inertia::locate(int index, double lo, double hi, double relative) {
  if (!ok_ || index < 0 || index >= k_ || !(lo > 0.0) || !(hi > lo)) return -1.0;
  double at = lo;
  const int low_count = count_near(lo, &at);
  if (low_count < 0 || low_count > index) return -1.0;
  lo = at;
  const int high_count = count_near(hi, &at);
  // Also catches a failed count, as -1 is below every valid index.
  if (high_count <= index) return -1.0;
  hi = at;
  for (int step = 0; step < kMaxBisections && hi - lo > relative * hi; ++step) {
    // A wide bracket is halved in its exponent: 1e-8 and 1 give 1e-4. Separate roots keep lo * hi
    // from overflowing or underflowing.
    const double mid = hi / lo > 4.0 ? std::sqrt(lo) * std::sqrt(hi) : 0.5 * (lo + hi);
    const int c = count_near(mid, &at);
    if (c < 0) return -1.0;
    if (at >= hi) break;  // the moved shift left the bracket: it is as narrow as counts can make it
    // For eigenvalues 1 and 3, index 1 and bracket 0.5 to 4, the first middle 1.414 counts one, so
    // lo rises to it; the next is 2.707.
    if (c > index) hi = at;
    else lo = at;
  }
  return 0.5 * (lo + hi);
}

}  // namespace Tarnis::zrv2::matrix::v1
