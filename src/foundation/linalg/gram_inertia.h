#pragma once
// Eigenvalue counts of the Gram matrix of a large sparse matrix A, for rank decisions whose cost
// grows linearly with the size of a banded A. G is the smaller of A^T A (over the columns that hold
// an entry) and A A^T (over the rows that hold one); its eigenvalues are the squares of the
// min(rows', cols') singular values of A without its empty rows and columns. G is stored in a band
// after a reverse Cuthill-McKee order of its graph, and the number of its eigenvalues below a shift
// is the number of negative pivots of an LDL^T factorisation of G - shift I (Sylvester's law of
// inertia), O(k b^2) for a size k and half-bandwidth b. The counts resolve eigenvalues to about the
// rounding unit times the largest: singular values well below sqrt(rounding unit) times the largest
// are beyond them, so callers keep a floor (resolution_floor()) under what they decide.
// The object owns its band and its work band; nothing refers back to A after construction.

#include <vector>

#include "foundation/linalg/sparse_col.h"

namespace Tarnis::zrv2::matrix::v1 {

class gram_inertia {
 public:
  // Builds G of a. ok() is false when a has a value that is not finite, no entries, or G's band
  // half-width in its order exceeds max_band.
  gram_inertia(const sparse_col<double>& a, int max_band);

  bool ok() const { return ok_; }
  int size() const { return k_; }
  int bandwidth() const { return b_; }
  double largest_diagonal() const { return diagonal_max_; }
  double smallest_diagonal() const { return diagonal_min_; }
  // An upper bound on the largest eigenvalue (the largest absolute row sum).
  double row_sum_bound() const { return row_sum_max_; }
  // The shift below which counts are not to be trusted: a small multiple of the rounding unit times
  // the size of G.
  double resolution_floor() const;

  // Number of eigenvalues of G below shift, or -1 when a pivot of G - shift I is negligible (the
  // shift sits on an eigenvalue of a leading block: the caller moves it a little and asks again).
  int count_below(double shift);
  // count_below at shift, or at shift moved up off the band of negligible pivots when it meets one;
  // *used receives the shift that was counted. -1 when none of the steps gives a count.
  int count_near(double shift, double* used);

  // The eigenvalue with the given index (0 = smallest) to the relative precision asked, bracketed by
  // lo (count_below(lo) <= index) and hi (count_below(hi) > index), both positive. Negative when the
  // bracket does not hold or counts fail.
  double locate(int index, double lo, double hi, double relative);

  // The singular value of a (the matrix G was built from) whose square is nearest to lambda (a
  // located eigenvalue): inverse iteration on G - lambda I gives its vector v, and the value is
  // |A v| (or |A^T v|) for a unit v, which carries A's own accuracy rather than G's. Negative when
  // the iteration cannot run.
  double singular_value_near(const sparse_col<double>& a, double lambda);

 private:
  // Factorises G - shift I into work_ (row i: the pivot, then the multiplied entries of L^T);
  // false on a pivot not above negligible_share of G's scale.
  bool factorise(double shift, double negligible_share, int* negative);

  bool ok_ = false;
  bool over_columns_ = false;  // G = A^T A (else A A^T)
  std::vector<int> origin_;    // origin_[position] = the column (or row) of A at that position
  int k_ = 0;                  // size of G
  int b_ = 0;                  // half-bandwidth of G in its order
  double diagonal_max_ = 0.0;
  double diagonal_min_ = 0.0;
  double row_sum_max_ = 0.0;
  std::vector<double> band_;  // upper band by rows: (i, i + p) at i * (b_ + 1) + p
  std::vector<double> work_;  // the band being factorised
};

}  // namespace Tarnis::zrv2::matrix::v1
