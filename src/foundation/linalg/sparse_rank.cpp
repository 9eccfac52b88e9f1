#include "foundation/linalg/sparse_rank.h"

#include <algorithm>
#include <cmath>

#include "foundation/linalg/band_singular_values.h"
#include "foundation/linalg/dense_vector.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {

constexpr double kCutFactor = 0.99;
constexpr int kSmallDimension = 5;

}  // namespace

int sparse_rank_analysis(const sparse_col<double>& a, rank_tolerances tolerances, int max_band, int* marks,
                         double* ratio, int* gap, int strict, int use_gap, int mode) {
  const int n = std::max(a.rows(), a.cols());
  if (marks != nullptr)
    for (int i = 0; i < n; ++i) marks[i] = 0;
  if (ratio != nullptr) *ratio = 0.0;
  if (gap != nullptr) *gap = 0;
  if (n <= 0) return 0;
  double largest = 0.0;
  for (int p = 0; p < a.nnz(); ++p) {
    const double v = std::fabs(a.values()[p]);
    if (!(v <= largest)) largest = v;  // a NaN stays
  }
  if (std::isnan(largest)) return -1;  // the dense analysis answers a matrix that is not finite
  if (!(largest >= tolerances.relative)) return 0;

  vector sorted;
  if (!band_singular_values(a, max_band, sorted)) return -1;
  const double tau = tolerances.angular;
  if (sorted.size() == 0 || tau > sorted[0]) return 0;

  // Thresholds: hard gaps place the cut, soft gaps only record an offset above it.
  double hard = 0.0, soft = 0.0;
  if (mode == 0 && strict == 0) {
    hard = (a.cols() < kSmallDimension ? 5000.0 : 500.0) * largest;
    soft = a.cols() < kSmallDimension ? 50.0 : 5.0;
  } else if (mode == 0) {
    hard = 50000.0 * largest;
    soft = 500.0;
  } else if (mode == 1) {
    hard = 1e10;
    soft = 100000.0;
  }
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
