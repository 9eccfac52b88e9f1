#pragma once
// The numerical rank decision of the solver's rank test for a large sparse matrix, made from its
// singular values computed within a band (band_singular_values.h) instead of by a dense n x n
// decomposition. The decision is the cut walk of the dense test (numeric/svd.h): the sorted values
// are walked upwards from the smallest; a value below the angular tolerance, or a large ratio to the
// value below it among values below 1, places the cut. Same thresholds, same outputs.

#include "foundation/linalg/sparse_col.h"

namespace Tarnis::zrv2::matrix::v1 {

// Tolerances of one rank decision, from the kit context.
struct rank_tolerances {
  double relative = 0.0;  // a matrix whose largest entry is below this is negligible
  double angular = 0.0;   // singular values below this are negligible
};

// The same decision made from eigenvalue counts of a's Gram matrix (gram_inertia.h), at a cost
// linear in the size of a banded a, when every nonzero singular value lies clearly above the
// angular tolerance: rank, ratio and gap as the dense analysis gives them. -1 when the counts cannot
// decide (dependent rows, values near the tolerance, a band above max_band, many gaps, a matrix not
// finite or negligible); outputs are then left alone. Marks are not made here.
int counted_rank_analysis(const sparse_col<double>& a, rank_tolerances tolerances, int max_band, double* ratio,
                          int* gap, int strict, int mode);

// The rank of a padded with zeros to a max(rows, cols) square, with the marks, ratio and gap
// outputs, thresholds and modes of the dense rank analysis. Answers -1 when it cannot decide here:
// the band of a is wider than max_band, the values do not settle, or marks are asked for a matrix
// that has lost rank (they need the left singular vectors of the discarded values). The caller
// then runs the dense analysis, which sets every output afresh. The counted decision is tried
// first; the band's singular values are computed only when it cannot decide.
int sparse_rank_analysis(const sparse_col<double>& a, rank_tolerances tolerances, int max_band, int* marks,
                         double* ratio, int* gap, int strict, int use_gap, int mode);

}  // namespace Tarnis::zrv2::matrix::v1
