#include "foundation/linalg/band_singular_values.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace Tarnis::zrv2::matrix::v1 {

namespace {

constexpr int kQlSweepsPerValue = 30;
// Magnitudes between which the squares of a pair neither overflow nor underflow.
constexpr double kSquareSafeHigh = 1e150;
constexpr double kSquareSafeLow = 1e-150;

// sqrt(x^2 + y^2) without the library's care for extreme exponents unless they occur: the
// rotations of the reduction and the sweeps spend most of their time here.
inline double rotation_length(double x, double y) {
  const double ax = std::fabs(x), ay = std::fabs(y);
  const double big = std::max(ax, ay), small = std::min(ax, ay);
  if (small == 0.0) return big;
  if (big < kSquareSafeHigh && small > kSquareSafeLow) return std::sqrt(ax * ax + ay * ay);
  return std::hypot(x, y);
}

constexpr int kMaxPeripheralSearches = 8;

// The bipartite graph of a: rows 0 .. rows-1, columns rows .. rows+cols-1.
class augmented_graph {
 public:
  explicit augmented_graph(const sparse_col<double>& a) : a_(a), m_(a.rows()) { a.transpose_into(t_); }

  int size() const { return a_.rows() + a_.cols(); }
  int degree(int v) const {
    const int* s = v < m_ ? t_.col_starts() : a_.col_starts();
    const int c = v < m_ ? v : v - m_;
    return s[c + 1] - s[c];
  }
  template <class F>
  void for_neighbours(int v, F&& f) const {
    if (v < m_) {
      const int* s = t_.col_starts();
      for (int p = s[v]; p < s[v + 1]; ++p) f(m_ + t_.row_indices()[p]);
    } else {
      const int* s = a_.col_starts();
      for (int p = s[v - m_]; p < s[v - m_ + 1]; ++p) f(a_.row_indices()[p]);
    }
  }

 private:
  const sparse_col<double>& a_;
  sparse_col<double> t_;  // rows of a as columns
  int m_;
};

// Breadth-first levels from start over the vertices not yet placed; fills `last` with the deepest
// level and answers the number of levels. `seen` holds the stamp of the walk that reached a vertex.
int level_walk(const augmented_graph& g, int start, const std::vector<char>& placed, std::vector<int>& seen, int stamp,
               std::vector<int>& queue, std::vector<int>& last) {
  queue.clear();
  queue.push_back(start);
  seen[start] = stamp;
  std::size_t level_begin = 0;
  int levels = 0;
  while (level_begin < queue.size()) {
    const std::size_t level_end = queue.size();
    ++levels;
    last.assign(queue.begin() + static_cast<std::ptrdiff_t>(level_begin),
                queue.begin() + static_cast<std::ptrdiff_t>(level_end));
    for (std::size_t q = level_begin; q < level_end; ++q)
      g.for_neighbours(queue[q], [&](int w) {
        if (placed[w] == 0 && seen[w] != stamp) {
          seen[w] = stamp;
          queue.push_back(w);
        }
      });
    level_begin = level_end;
  }
  return levels;
}

// Least-degree vertex of a list, the lower vertex on ties.
int least_degree(const augmented_graph& g, const std::vector<int>& vertices) {
  int best = vertices.front();
  for (int v : vertices)
    if (g.degree(v) < g.degree(best) || (g.degree(v) == g.degree(best) && v < best)) best = v;
  return best;
}

// Lower triangle of a symmetric band of half-width w, column by column: (i, j) with
// 0 <= i - j <= w lives at j (w + 1) + i - j.
class symmetric_band {
 public:
  symmetric_band(int n, int w) : n_(n), w_(w), value_(static_cast<std::size_t>(n) * (w + 1), 0.0) {}

  double& at(int i, int j) {
    if (i < j) std::swap(i, j);
    return value_[static_cast<std::size_t>(j) * (w_ + 1) + (i - j)];
  }

  // B := G B G^T for the rotation G of rows r and r + 1 (c, s): row r becomes c row_r + s row_r+1,
  // row r + 1 becomes -s row_r + c row_r+1. Only entries within `reach` of the two rows are
  // touched; the reduction keeps every other entry of those rows zero.
  void rotate(int r, double c, double s, int reach) {
    const std::size_t stride = static_cast<std::size_t>(w_) + 1;
    // Columns left of the pair: (r, k) and (r + 1, k) sit next to each other in column k.
    for (int k = std::max(0, r + 1 - reach); k < r; ++k) {
      double* const x = &value_[static_cast<std::size_t>(k) * stride + static_cast<std::size_t>(r - k)];
      const double nx = c * x[0] + s * x[1];
      const double ny = c * x[1] - s * x[0];
      x[0] = nx;
      x[1] = ny;
    }
    // Rows below the pair: (k, r) runs down column r, (k, r + 1) down column r + 1.
    const int hi = std::min(n_ - 1, r + reach);
    if (r + 2 <= hi) {
      double* const x = &value_[static_cast<std::size_t>(r) * stride + 2];
      double* const y = &value_[static_cast<std::size_t>(r + 1) * stride + 1];
      for (int t = 0; t <= hi - r - 2; ++t) {
        const double nx = c * x[t] + s * y[t];
        const double ny = c * y[t] - s * x[t];
        x[t] = nx;
        y[t] = ny;
      }
    }
    double& a = at(r, r);
    double& b = at(r + 1, r);
    double& d = at(r + 1, r + 1);
    const double cc = c * c, ss = s * s, cs = c * s;
    const double na = cc * a + 2.0 * cs * b + ss * d;
    const double nd = ss * a - 2.0 * cs * b + cc * d;
    const double nb = (cc - ss) * b + cs * (d - a);
    a = na;
    b = nb;
    d = nd;
  }

  // Narrows the band from half-width `from` to 1: for each width k, every entry (j + k, j) is
  // annihilated against (j + k - 1, j), and the entry the rotation creates at distance k + 1 further
  // down is chased off the end of the matrix.
  void tridiagonalise(int from) {
    for (int k = from; k >= 2; --k) {
      const int reach = k + 1;
      for (int j = 0; j + k < n_; ++j) {
        int r = j + k - 1;
        int col = j;
        while (r + 1 < n_) {
          const double y = at(r + 1, col);
          if (y == 0.0) break;
          const double x = at(r, col);
          const double h = rotation_length(x, y);
          rotate(r, x / h, y / h, reach);
          at(r, col) = h;
          at(r + 1, col) = 0.0;
          col = r;
          r += k;
        }
      }
    }
  }

 private:
  int n_;
  int w_;
  std::vector<double> value_;
};

}  // namespace

std::vector<int> augmented_band_order(const sparse_col<double>& a) {
  const augmented_graph g(a);
  const int total = g.size();
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(total));
  std::vector<char> placed(static_cast<std::size_t>(total), 0);
  std::vector<int> seen(static_cast<std::size_t>(total), -1);
  std::vector<int> queue, last, fresh;
  int stamp = 0;
  for (int seed = 0; seed < total; ++seed) {
    if (placed[seed] != 0) continue;
    // The part of the seed, then a pseudo-peripheral start: the least-degree vertex of the deepest
    // level, as long as the depth grows.
    level_walk(g, seed, placed, seen, stamp++, queue, last);
    int start = least_degree(g, queue);
    int depth = level_walk(g, start, placed, seen, stamp++, queue, last);
    for (int search = 0; search < kMaxPeripheralSearches; ++search) {
      const int candidate = least_degree(g, last);
      std::vector<int> candidate_last;
      const int candidate_depth = level_walk(g, candidate, placed, seen, stamp++, queue, candidate_last);
      if (candidate_depth <= depth) break;
      start = candidate;
      depth = candidate_depth;
      last.swap(candidate_last);
    }
    // Cuthill-McKee from the start: neighbours in order of degree, then vertex.
    std::size_t head = order.size();
    order.push_back(start);
    placed[start] = 1;
    while (head < order.size()) {
      const int v = order[head++];
      fresh.clear();
      g.for_neighbours(v, [&](int w) {
        if (placed[w] == 0) {
          placed[w] = 1;
          fresh.push_back(w);
        }
      });
      std::sort(fresh.begin(), fresh.end(),
                [&g](int x, int y) { return g.degree(x) != g.degree(y) ? g.degree(x) < g.degree(y) : x < y; });
      order.insert(order.end(), fresh.begin(), fresh.end());
    }
  }
  std::reverse(order.begin(), order.end());
  return order;
}

int augmented_bandwidth(const sparse_col<double>& a, const std::vector<int>& order) {
  const int m = a.rows();
  std::vector<int> position(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) position[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
  int band = 0;
  for (int j = 0; j < a.cols(); ++j)
    for (int p = a.col_starts()[j]; p < a.col_starts()[j + 1]; ++p)
      band = std::max(band, std::abs(position[static_cast<std::size_t>(a.row_indices()[p])] -
                                     position[static_cast<std::size_t>(m + j)]));
  return band;
}

bool tridiagonal_eigenvalues(std::vector<double>& d, std::vector<double>& e) {
  const int n = static_cast<int>(d.size());
  if (n == 0) return true;
  e.resize(static_cast<std::size_t>(n));
  e[static_cast<std::size_t>(n - 1)] = 0.0;
  // An off-diagonal value is negligible against its neighbours on the diagonal or, where those
  // vanish themselves, against the whole matrix: the eigenvalues carry an absolute error of that
  // size anyway.
  double norm = 0.0;
  for (int i = 0; i < n; ++i)
    norm = std::max(norm, std::fabs(d[i]) + std::fabs(e[i]) + (i > 0 ? std::fabs(e[i - 1]) : 0.0));
  const double negligible = DBL_EPSILON * norm;
  // Sweeps for the whole matrix; two or three per eigenvalue are the rule.
  const long budget = static_cast<long>(kQlSweepsPerValue) * n;
  long sweeps = 0;
  for (int l = 0; l < n; ++l) {
    for (;;) {
      int m = l;
      for (; m < n - 1; ++m)
        if (std::fabs(e[m]) <= std::max(DBL_EPSILON * (std::fabs(d[m]) + std::fabs(d[m + 1])), negligible)) break;
      if (m == l) break;
      if (++sweeps > budget) return false;
      // Implicit shift from the leading 2 x 2 block, then the QL sweep from m up to l.
      double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
      double r = rotation_length(g, 1.0);
      g = d[m] - d[l] + e[l] / (g + std::copysign(r, g));
      double s = 1.0, c = 1.0, p = 0.0;
      bool split = false;
      for (int i = m - 1; i >= l; --i) {
        const double f = s * e[i];
        const double b = c * e[i];
        r = rotation_length(f, g);
        e[i + 1] = r;
        if (r == 0.0) {  // the block splits: recover and look again
          d[i + 1] -= p;
          e[m] = 0.0;
          split = true;
          break;
        }
        s = f / r;
        c = g / r;
        g = d[i + 1] - p;
        r = (d[i] - g) * s + 2.0 * c * b;
        p = s * r;
        d[i + 1] = g + p;
        g = c * r - b;
      }
      if (split) continue;
      d[l] -= p;
      e[l] = g;
      e[m] = 0.0;
    }
  }
  return true;
}

bool band_singular_values(const sparse_col<double>& a, int max_band, vector& s) {
  s.resize(0);
  const int m = a.rows(), n = a.cols();
  if (m <= 0 || n <= 0) return false;
  const int nnz = a.col_starts()[n];
  for (int p = 0; p < nnz; ++p)
    if (!std::isfinite(a.values()[p])) return false;
  const int size = std::max(m, n);
  const int total = m + n;
  const std::vector<int> order = augmented_band_order(a);
  const int band = augmented_bandwidth(a, order);
  if (band > max_band) return false;

  std::vector<int> position(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) position[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
  // One spare diagonal holds the bulge of the reduction.
  symmetric_band b(total, band + 1);
  for (int j = 0; j < n; ++j)
    for (int p = a.col_starts()[j]; p < a.col_starts()[j + 1]; ++p)
      b.at(position[static_cast<std::size_t>(a.row_indices()[p])], position[static_cast<std::size_t>(m + j)]) =
          a.values()[p];
  b.tridiagonalise(band);

  std::vector<double> d(static_cast<std::size_t>(total)), e(static_cast<std::size_t>(total), 0.0);
  for (int i = 0; i < total; ++i) {
    d[static_cast<std::size_t>(i)] = b.at(i, i);
    if (i + 1 < total) e[static_cast<std::size_t>(i)] = b.at(i + 1, i);
  }
  if (!tridiagonal_eigenvalues(d, e)) return false;
  // The largest `size` eigenvalues are the singular values followed by the zeros of the padding;
  // those near zero may carry either sign.
  std::sort(d.begin(), d.end(), std::greater<double>());
  s.resize(size);
  for (int i = 0; i < size; ++i) s[i] = std::fabs(d[static_cast<std::size_t>(i)]);
  s.sort_descending();
  return true;
}

}  // namespace Tarnis::zrv2::matrix::v1
