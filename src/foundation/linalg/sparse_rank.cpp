#include "foundation/linalg/sparse_rank.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "foundation/linalg/band_singular_values.h"
#include "foundation/linalg/dense_vector.h"
#include "foundation/linalg/gram_inertia.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {

constexpr double kCutFactor = 0.99;
constexpr int kSmallDimension = 5;
constexpr double kAbsoluteHardCut = 1e10;  // the hard cut of mode 1: absolute, not scaled by the largest value
// Singular-value ratio between neighbouring points of the counting grid: two neighbouring values
// in the same or in adjacent grid steps differ by less than its square, which every threshold of
// the walk must exceed with room for the small moves of a shift (kGridMargin). Neighbours further
// apart are located by bisection and judged by the walk's own tests.
constexpr double kGridStep = 2.0;
constexpr double kGridMargin = 1.1;
// Relative precision of located values.
constexpr double kValuePrecision = 1e-12;
// Counts are trusted from this factor above their resolution floor.
constexpr double kFloorMargin = 16.0;
constexpr int kMaxGridPoints = 400;
// Beyond this many separated neighbours the full spectrum is the cheaper way.
constexpr int kMaxSeparations = 12;

// The gap thresholds of the cut walk: hard gaps place the cut, soft gaps only record an offset.
void walk_thresholds(int cols, double largest, int strict, int mode, double* hard, double* soft) {
  *hard = 0.0;
  *soft = 0.0;
  if (mode == 0 && strict == 0) {
    *hard = (cols < kSmallDimension ? 5000.0 : 500.0) * largest;
    *soft = cols < kSmallDimension ? 50.0 : 5.0;
  } else if (mode == 0) {
    *hard = 50000.0 * largest;
    *soft = 500.0;
  } else if (mode == 1) {
    *hard = kAbsoluteHardCut;
    *soft = 100000.0;
  }
}

struct counted_decision {
  int rank = -1;  // -1: the counts cannot decide
  int gap = 0;    // the walk's soft-gap offset
  double ratio = 0.0;
};

// The cut walk decided from eigenvalue counts of the Gram matrix instead of the whole spectrum,
// for a matrix whose nonzero singular values all lie clearly above the angular tolerance (the
// zeros being its empty rows and columns). Counts on a geometric grid from the floor upwards show
// where neighbouring values may lie far apart: only there are the two values located (bisection on
// the counts) and put to the walk's gap tests, walking upwards as the dense walk does. Linear in
// the size for a bounded band. Undecided (rank -1) for dependent rows, a value near the tolerance,
// a band too wide, thresholds too close together, or many separated neighbours; the full spectrum
// then decides.
counted_decision counted_rank(const sparse_col<double>& a, double tau, double largest, int max_band, bool want_ratio,
                              int strict, int mode) {
  counted_decision out;
  double hard = 0.0, soft = 0.0;
  walk_thresholds(a.cols(), largest, strict, mode, &hard, &soft);
  if (!(std::min(hard, soft) > kGridStep * kGridStep * kGridMargin) || !(tau > 0.0)) return out;
  gram_inertia g(a, max_band);
  if (!g.ok()) return out;
  const int n = std::max(a.rows(), a.cols());
  const int zeros = n - g.size();
  // Sorted (descending) position of the nonzero value with ascending index t.
  auto descending = [&](int t) { return n - 1 - (zeros + t); };
  // Nothing below the floor: the tolerance, or where counts stop resolving.
  double at = 0.0;
  if (g.count_near(std::max(tau * tau, kFloorMargin * g.resolution_floor()), &at) != 0) return out;
  // Grid of shifts (squared singular values) and their counts.
  std::vector<double> shift{at};
  std::vector<int> count{0};
  for (int point = 0;; ++point) {
    if (point >= kMaxGridPoints) return out;
    const double below = shift.back();
    const int c = g.count_near(below * kGridStep * kGridStep, &at);
    if (c < count.back()) return out;
    shift.push_back(at);
    count.push_back(c);
    if (c == g.size() || (below >= 1.0 && c > count[count.size() - 2])) break;
  }
  // The located value with ascending index t, within grid step j (between shift[j-1] and shift[j]).
  auto value = [&](int t, std::size_t j) { return std::sqrt(g.locate(t, shift[j - 1], shift[j], kValuePrecision)); };
  int d = descending(0), separations = 0;
  double cut_value = -1.0;  // the eigenvalue of G at d, located when asked for
  for (std::size_t a_step = 1; a_step < shift.size(); ++a_step) {
    if (count[a_step] == count[a_step - 1]) continue;  // empty step
    // The next step that holds a value.
    std::size_t b_step = a_step + 1;
    while (b_step < shift.size() && count[b_step] == count[b_step - 1]) ++b_step;
    if (b_step >= shift.size()) break;      // the largest value
    if (b_step == a_step + 1) continue;     // neighbours within a squared step: no gap
    if (!(shift[a_step - 1] < 1.0)) break;  // the walk stops above 1
    if (++separations > kMaxSeparations) return out;
    const int t = count[a_step] - 1;  // the largest value of step a and the next one up
    const double lower = value(t, a_step), upper = value(t + 1, b_step);
    if (!(lower > 0.0) || !(upper > 0.0)) return out;
    if (!(lower < 1.0)) break;
    const double r = upper / lower;
    if (r > hard) {
      d = descending(t + 1);
      out.gap = 0;
      cut_value = upper * upper;
    } else if (soft > 0.0 && r > soft) {
      out.gap = descending(t + 1) - d;
    }
  }
  if (want_ratio) {
    if (cut_value < 0.0) {
      std::size_t first = 1;
      while (first < shift.size() && count[first] == 0) ++first;
      if (first >= shift.size()) return out;
      cut_value = g.locate(0, shift[first - 1], shift[first], kValuePrecision);
    }
    // The value itself from A: G's eigenvalues carry G's rounding, which a small value feels.
    cut_value = cut_value > 0.0 ? g.singular_value_near(a, cut_value) : -1.0;
    const double top = g.locate(g.size() - 1, g.largest_diagonal() * (1.0 - kGridMargin / 100.0),
                                g.row_sum_bound() * (1.0 + kValuePrecision), kValuePrecision);
    if (!(cut_value > 0.0) || !(top > 0.0)) return out;
    out.ratio = cut_value / std::sqrt(top);
  }
  out.rank = d + 1;
  return out;
}

// The largest absolute entry of a; NaN when a holds one.
double largest_entry(const sparse_col<double>& a) {
  double largest = 0.0;
  for (int p = 0; p < a.nnz(); ++p) {
    const double v = std::fabs(a.values()[p]);
    if (!(v <= largest)) largest = v;  // a NaN stays
  }
  return largest;
}

}  // namespace

int counted_rank_analysis(const sparse_col<double>& a, rank_tolerances tolerances, int max_band, double* ratio,
                          int* gap, int strict, int mode) {
  const double largest = largest_entry(a);
  if (!(largest >= tolerances.relative)) return -1;  // not finite, or the walk's own early answers
  const counted_decision counted =
      counted_rank(a, tolerances.angular, largest, max_band, ratio != nullptr, strict, mode);
  if (counted.rank < 0) return -1;
  if (ratio != nullptr) *ratio = counted.ratio;
  if (gap != nullptr) *gap = counted.gap;
  return counted.rank;
}

int sparse_rank_analysis(const sparse_col<double>& a, rank_tolerances tolerances, int max_band, int* marks,
                         double* ratio, int* gap, int strict, int use_gap, int mode) {
  const int n = std::max(a.rows(), a.cols());
  if (marks != nullptr)
    for (int i = 0; i < n; ++i) marks[i] = 0;
  if (ratio != nullptr) *ratio = 0.0;
  if (gap != nullptr) *gap = 0;
  if (n <= 0) return 0;
  const double largest = largest_entry(a);
  if (std::isnan(largest)) return -1;  // the dense analysis answers a matrix that is not finite
  if (!(largest >= tolerances.relative)) return 0;

  const counted_decision counted =
      counted_rank(a, tolerances.angular, largest, max_band, ratio != nullptr, strict, mode);
  if (counted.rank >= 0) {
    // Marks of discarded values need the left singular vectors: the dense analysis makes them.
    if (marks != nullptr && counted.rank != n) return -1;
    if (marks != nullptr)
      for (int i = 0; i < n; ++i) marks[i] = 1;
    if (ratio != nullptr) *ratio = counted.ratio;
    if (gap != nullptr) *gap = counted.gap;
    return counted.rank;
  }
  vector sorted;
  if (!band_singular_values(a, max_band, sorted)) return -1;
  const double tau = tolerances.angular;
  if (sorted.size() == 0 || tau > sorted[0]) return 0;

  // Thresholds: hard gaps place the cut, soft gaps only record an offset above it.
  double hard = 0.0, soft = 0.0;
  walk_thresholds(a.cols(), largest, strict, mode, &hard, &soft);
  int d = a.cols() - 1, g = 0;
  double prev = 0.0;
  for (int i = sorted.size() - 1; i >= 0; --i) {
    const double si = sorted[i];
    if (tau > prev) {
      d = i;
    } else if (si / prev > hard && prev < 1.0) {
      d = i;
      g = 0;
    } else if (soft > 0.0 && si / prev > soft && prev < 1.0) {
      g = i - d;
    }
    if (prev > 1.0) break;
    prev = si;
  }
  const int rank = d + 1;
  if (marks != nullptr && rank != n) {
    // A row is dependent when a discarded left singular vector reaches it; without the vectors only
    // the case with nothing discarded is decided here.
    const double cut = kCutFactor * sorted[use_gap != 0 ? d + g : d];
    if (sorted[sorted.size() - 1] < cut) return -1;
  }
  if (gap != nullptr) *gap = g;
  if (ratio != nullptr) *ratio = sorted[d] / sorted[0];
  if (marks != nullptr)
    for (int i = 0; i < n; ++i) marks[i] = 1;
  return rank;
}

}  // namespace Tarnis::zrv2::matrix::v1
