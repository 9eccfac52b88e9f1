// Rank analysis, truncated least squares and the small eigen-kernels of the singular steps.

#include "numeric/svd.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "interface/maths_handover.h"
#include "interface/manager_globals.h"
#include "numeric/matrix_row.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {

// The cut sits one percent below the last kept singular value, so the tests s < cut keep that
// value itself: a kept 2.0 gives a cut of 1.98.
constexpr double kCutFactor = 0.99;
constexpr double kPseudoHardFactor = 500.0;
constexpr double kSmallMatrixFactor = 100.0;
constexpr int kSmallDimension = 5;
constexpr double kAbsoluteHardCut = 1e10;  // the hard cut of mode 1: absolute, not scaled by the largest value

// Thresholds of one cut walk: hard gaps place the cut, soft gaps (when positive) only record an
// offset above it.
struct cut_thresholds {
  double hard;
  double soft;
};

struct cut_result {
  int d;    // index of the last kept value in the sorted array
  int gap;  // offset (<= 0) of the soft gap above d
};

// The cut walk over `sorted` (descending), from the smallest value upwards; see the header.
cut_result cut_walk(const vector& sorted, int start, cut_thresholds t, double tau) {
  // start survives only when no test fires; with a positive tau the first pass, where prev is
  // still 0, moves d to the last index. With tau 1e-9 the values 4, 0.5, 1e-12 put d at 2, then at
  // 1 because 1e-12 is negligible, and the ratio 4 / 0.5 = 8 leaves it there under a hard
  // threshold of 500.
  cut_result r{start, 0};
  double prev = 0.0;
  for (int i = sorted.size() - 1; i >= 0; --i) {
    const double si = sorted[i];
    if (tau > prev) {
      r.d = i;
    } else if (si / prev > t.hard && prev < 1.0) {
      r.d = i;
      r.gap = 0;
    } else if (t.soft > 0.0 && si / prev > t.soft && prev < 1.0) {
      r.gap = i - r.d;
    }
    // The gap tests need prev below 1 and the values only grow, so nothing above could pass them.
    if (prev > 1.0) break;
    prev = si;
  }
  return r;
}

// Works on a copy because s has to stay in the order of the columns of u and v.
vector sorted_descending(const vector& s) {
  vector sorted(s);
  sorted.sort_descending();
  return sorted;
}

// A copy of `a` with rows x cols, zeros where `a` has no values.
matrix padded(const matrix& a, int rows, int cols) {
  matrix out(rows, cols);
  const int r = std::min(rows, a.rows());
  const int c = std::min(cols, a.cols());
  for (int j = 0; j < c; ++j)
    for (int i = 0; i < r; ++i) out(i, j) = a(i, j);
  return out;
}

}  // namespace

int rank_analysis(const matrix& a, ZRV2_manager_globals* kit, int* marks, double* ratio, int* gap, int strict,
                  int use_gap, int mode) {
  const int n = std::max(a.rows(), a.cols());
  if (marks != nullptr)
    for (int i = 0; i < n; ++i) marks[i] = 0;
  if (ratio != nullptr) *ratio = 0.0;
  if (gap != nullptr) *gap = 0;
  if (kit == nullptr || n <= 0) return 0;
  const matrix square = padded(a, n, n);
  const double largest = square.max_abs();
  if (!(largest >= kit->relative_tolerance)) return 0;  // also refuses NaN

  vector s;
  matrix u, v;
  if (!ZRV_form_nr_svd(square, s, marks != nullptr ? &u : nullptr, &v, kit)) return 0;
  const double tau = kit->angular_resolution;
  const vector sorted = sorted_descending(s);
  if (sorted.size() == 0 || tau > sorted[0]) return 0;

  // Mode 0 scales just the hard threshold by the largest entry: with entries up to 2, three
  // columns give 10000 and 50, eight columns 1000 and 5, and strict gives 100000 and 500 for
  // either.
  cut_thresholds t{0.0, 0.0};
  if (mode == 0 && strict == 0)
    t = a.cols() < kSmallDimension ? cut_thresholds{5000.0 * largest, 50.0} : cut_thresholds{500.0 * largest, 5.0};
  else if (mode == 0) t = {50000.0 * largest, 500.0};
  else if (mode == 1) t = {kAbsoluteHardCut, 100000.0};
  const cut_result r = cut_walk(sorted, a.cols() - 1, t, tau);

  if (gap != nullptr) *gap = r.gap;
  if (ratio != nullptr) *ratio = sorted[r.d] / sorted[0];
  // The soft offset raises the cut but not the rank: d = 4 and gap = -2 take the cut from
  // sorted[2], yet the rank stays 5.
  const double cut = kCutFactor * sorted[use_gap != 0 ? r.d + r.gap : r.d];
  const int rank = r.d + 1;

  if (marks != nullptr) {
    const int columns = std::min(s.size(), u.cols());
    // A row with a component above tau in a left singular vector whose value lies under the cut
    // takes part in a near-zero combination of the rows, hence the 0. s is read unsorted here
    // since s[k] belongs to column k of u.
    for (int j = 0; j < n; ++j) {
      marks[j] = 1;
      if (rank == n || j >= u.rows()) continue;
      for (int k = 0; k < columns; ++k) {
        if (s[k] < cut && std::fabs(u(j, k)) > tau) {
          marks[j] = 0;
          break;
        }
      }
    }
  }
  return rank;
}

int solve_pseudo_inverse(const matrix& a, const vector& b, vector& x, ZRV2_manager_globals* kit) {
  if (kit == nullptr || a.rows() <= 0 || a.cols() <= 0) return 0;
  const int cols = a.cols();
  const matrix work = padded(a, std::max(a.rows(), cols), cols);
  const double largest = work.max_abs();
  if (!(largest >= kit->relative_tolerance)) return 0;

  vector s;
  matrix u, v;
  if (!ZRV_form_nr_svd(work, s, &u, &v, kit)) return 0;
  const double tau = kit->angular_resolution;
  const vector sorted = sorted_descending(s);
  if (sorted.size() == 0 || tau > sorted[0]) return 0;

  double hard = kPseudoHardFactor * largest;
  if (a.rows() < kSmallDimension) hard *= kSmallMatrixFactor;
  const cut_result r = cut_walk(sorted, a.rows() - 1, {hard, 0.0}, tau);
  const double cut = kCutFactor * sorted[r.d];

  // x = -V diag(1/s) U^T b over the kept values.
  const int values = std::min({s.size(), u.cols(), v.cols()});
  // Dropped directions are skipped in the loop, so their entries of t have to start at zero.
  vector t(values);
  for (int j = 0; j < values; ++j) {
    // The zero test matters when the cut itself is 0, since no value is then below it and the
    // division would be by zero.
    if (s[j] < cut || s[j] == 0.0) continue;
    double sum = 0.0;
    const int count = std::min(u.rows(), b.size());
    for (int i = 0; i < count; ++i) sum += u(i, j) * b[i];
    t[j] = sum / s[j];
  }
  x.resize(cols);
  for (int i = 0; i < cols; ++i) {
    double sum = 0.0;
    for (int j = 0; j < values; ++j) sum += v(i, j) * t[j];
    // The minus sign makes A x approximate -b: A = [2] and b = [6] give x = -3.
    x[i] = -sum;
    if (!std::isfinite(x[i])) return 0;  // a non-finite right-hand side
  }
  return 1;
}

int svd_with_cut(const matrix& a, int* rank, double* cut, matrix& u, matrix& v, vector& s, vector& sorted,
                 ZRV2_manager_globals* kit) {
  if (kit == nullptr || a.rows() < a.cols() || a.cols() <= 0) return 0;
  const double largest = a.max_abs();
  if (!(largest >= kit->relative_tolerance)) return 0;
  s.resize(0);
  if (!ZRV_form_nr_svd(a, s, &u, &v, kit)) return 0;
  const double tau = kit->angular_resolution;
  sorted = sorted_descending(s);
  if (sorted.size() == 0 || tau > sorted[0]) return 0;
  double hard = kPseudoHardFactor * largest;
  // The count includes rows added by ordered_svd: a 3 x 6 block arrives with 6 rows and gets the
  // factor 500, where solve_pseudo_inverse would use 50000.
  if (a.rows() < kSmallDimension) hard *= kSmallMatrixFactor;
  const cut_result r = cut_walk(sorted, a.rows() - 1, {hard, 0.0}, tau);
  if (rank != nullptr) *rank = r.d + 1;
  if (cut != nullptr) *cut = kCutFactor * sorted[r.d];
  return 1;
}

int ordered_svd(const matrix& a, int m, int n, int* rank, double* cut, matrix& u, matrix& v, vector& s,
                ZRV2_manager_globals* kit) {
  if (m <= 0 || n <= 0 || m > a.rows() || n > a.cols()) return 0;
  matrix block(std::max(m, n), n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) block(i, j) = a(i, j);
  vector sorted;
  matrix uu, vv;
  vector ss;
  if (svd_with_cut(block, rank, cut, uu, vv, ss, sorted, kit) == 0) return 0;

  const int count = std::min({ss.size(), uu.cols(), vv.cols()});
  std::vector<int> order(static_cast<std::size_t>(count));
  // ss is ordered rather than sorted, because the positions must name columns of uu and vv.
  zrv2_ascending_order(ss.data(), order.data(), count);
  s.resize(count);
  u.reshape(uu.rows(), count);
  v.reshape(vv.rows(), count);
  for (int j = 0; j < count; ++j) {
    const int from = order[static_cast<std::size_t>(j)];
    s[j] = ss[from];
    for (int i = 0; i < uu.rows(); ++i) u(i, j) = uu(i, from);
    for (int i = 0; i < vv.rows(); ++i) v(i, j) = vv(i, from);
  }
  return 1;
}

}  // namespace Tarnis::zrv2::matrix::v1

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {

constexpr int kMaxJacobiSweeps = 50;

}  // namespace

// The running diagonal lives in values, and only the part of a above its diagonal is rotated; the
// lower triangle is not read, so symmetry is assumed. A 2 x 2 matrix with 2 on the diagonal and 1
// beside it gives t = 1 and the eigenvalues 1 and 3.
int zrv2_jacobi_eigen(mx::matrix& a, int k, mx::vector& values, mx::matrix& vectors) {
  if (k <= 0 || a.rows() < k || a.cols() < k) return -1;
  vectors.reshape(k, k);
  vectors.set_identity();
  values.resize(k);
  // b holds the diagonal as it stood at the start of the sweep and z the sum of its changes;
  // rebuilding values from them after each sweep limits the rounding error of many small updates.
  std::vector<double> b(static_cast<std::size_t>(k)), z(static_cast<std::size_t>(k), 0.0);
  for (int p = 0; p < k; ++p) b[static_cast<std::size_t>(p)] = values[p] = a(p, p);
  int rotations = 0;
  for (int sweep = 1; sweep <= kMaxJacobiSweeps; ++sweep) {
    double off = 0.0;
    for (int p = 0; p < k - 1; ++p)
      for (int q = p + 1; q < k; ++q) off += std::fabs(a(p, q));
    if (off == 0.0) return rotations;
    if (!std::isfinite(off)) return -1;
    // The first three sweeps leave small elements for later: k = 3 and off = 4.5 give 0.2 x 4.5 /
    // 9 = 0.1.
    const double threshold = sweep < 4 ? 0.2 * off / (static_cast<double>(k) * k) : 0.0;
    for (int p = 0; p < k - 1; ++p) {
      for (int q = p + 1; q < k; ++q) {
        const double g = 100.0 * std::fabs(a(p, q));
        // An element is dropped without a rotation once even a hundred times its size changes
        // neither eigenvalue in double precision.
        if (sweep > 4 && std::fabs(values[p]) + g == std::fabs(values[p]) &&
            std::fabs(values[q]) + g == std::fabs(values[q])) {
          a(p, q) = 0.0;
          continue;
        }
        if (!(std::fabs(a(p, q)) > threshold)) continue;
        const double h = values[q] - values[p];
        double t;
        // When h dwarfs the element, a / h equals the tangent to working precision and theta is
        // not squared, which could overflow.
        if (std::fabs(h) + g == std::fabs(h)) {
          t = a(p, q) / h;
        } else {
          const double theta = h / (2.0 * a(p, q));
          t = 1.0 / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
          if (theta < 0.0) t = -t;
        }
        const double c = 1.0 / std::sqrt(1.0 + t * t);
        const double s = t * c;
        // s * tau equals 1 - c, so rotate yields c * x - s * y and s * x + c * y as corrections to
        // the old values, which loses less to rounding.
        const double tau = s / (1.0 + c);
        const double hh = t * a(p, q);
        z[static_cast<std::size_t>(p)] -= hh;
        z[static_cast<std::size_t>(q)] += hh;
        values[p] -= hh;
        values[q] += hh;
        a(p, q) = 0.0;
        auto rotate = [&](double& x, double& y) {
          const double gx = x, hy = y;
          x = gx - s * (hy + gx * tau);
          y = hy + s * (gx - hy * tau);
        };
        // Three ranges keep both indices above the diagonal: j before p, between p and q, and
        // after q.
        for (int j = 0; j < p; ++j) rotate(a(j, p), a(j, q));
        for (int j = p + 1; j < q; ++j) rotate(a(p, j), a(j, q));
        for (int j = q + 1; j < k; ++j) rotate(a(p, j), a(q, j));
        for (int j = 0; j < k; ++j) rotate(vectors(j, p), vectors(j, q));
        ++rotations;
      }
    }
    for (int p = 0; p < k; ++p) {
      const std::size_t i = static_cast<std::size_t>(p);
      b[i] += z[i];
      values[p] = b[i];
      z[i] = 0.0;
    }
  }
  return -1;
}

void zrv2_sort_eigen_by_magnitude(mx::vector& values, mx::matrix& vectors, int k) {
  k = std::min({k, values.size(), vectors.cols()});
  for (int i = 0; i < k - 1; ++i) {
    int best = i;
    for (int j = i + 1; j < k; ++j)
      if (std::fabs(values[j]) >= std::fabs(values[best])) best = j;
    if (best == i) continue;
    std::swap(values[i], values[best]);
    for (int r = 0; r < vectors.rows(); ++r) std::swap(vectors(r, i), vectors(r, best));
  }
}

// values stay in place and only the positions move: 2, 1, 1 gives the index 2, 1, 0.
void zrv2_ascending_order(const double* values, int* index, int count) {
  if (values == nullptr || index == nullptr) return;
  for (int i = 0; i < count; ++i) index[i] = i;
  for (int i = 0; i < count - 1; ++i) {
    int best = i;
    for (int j = i + 1; j < count; ++j)
      if (values[index[j]] <= values[index[best]]) best = j;
    zrv2_swap_ints(index, i, best);
  }
}

int zrv2_swap_ints(int* values, int i, int j) {
  if (values == nullptr) return 0;
  std::swap(values[i], values[j]);
  return values[i];
}

// A type not listed does not block, so a new row type that must rule out singular steps needs its
// own case here.
int zrv2_row_blocks_singular_steps(ZRV2_matrix_row* row) {
  if (row == nullptr) return 0;
  switch (row->row_type()) {
    case kRowParametric:
    case kRowSingTangPara:
    case kRowSingularParametric:
    case kRowSetTangent:
    case kRowEndTangent:
    case kRowFixedPlTangent:
    case kRowScalableSetTangent:
    case kRowEqualDirection:
    case kRowEqualCurvature:
    case kRowEqualFirstDerivative:
    case kRowEqualSecondDerivative:
    case kRowDraggedPpOnL:
    case kRowZeroPpDist:
    case kRowCurveLength:
    case kRowHxbLoopDimension:
    case kRowErt:
      return 1;
    default:
      return 0;
  }
}

int zrv2_rows_allow_singular_steps(ZRV2_matrix_row* first) {
  if (first == nullptr) return 1;
  ZRV2_node* n = first;
  // Testing after the step ends the walk both for a ring that returns to first and for a list
  // ending in null. The cast is unchecked, so the list may hold matrix rows only.
  do {
    if (zrv2_row_blocks_singular_steps(static_cast<ZRV2_matrix_row*>(n)) != 0) return 0;
    n = n->next;
  } while (n != nullptr && n != first);
  return 1;
}
