#pragma once
// Band matrices of the spline interpolation. The non-cyclic band is factorised in place by band LU
// with partial pivoting (rows compacted to the left); the cyclic band, whose band wraps round the
// corners, keeps A and solves through an inner non-cyclic band with a low-rank (capacitance)
// correction of the corners, or by dense LU when the inner band is singular. Like every solve of the
// numeric layer, solve gives the solution of A x = -b. Each matrix owns all of its storage.
//
// Storage: n rows of m1 + m2 + 1 band values; element (i, j) lives in row i at band column
// j - i + m1 (band column m1 is the diagonal). A shape with m1 < 0, m2 < 0, n < 1, or more than
// 2^31 - 1 band values is refused: the matrix is then empty (size 0), element answers null and
// factorise false.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"

namespace Tarnis::zrv2::matrix::v1 {

class dense_lu;

class ZRV2_matrix_banded {
 public:
  virtual ~ZRV2_matrix_banded();
  ZRV2_matrix_banded(const ZRV2_matrix_banded&) = delete;
  ZRV2_matrix_banded& operator=(const ZRV2_matrix_banded&) = delete;

  // Address of element (i, j) for reading and writing; null when (i, j) has no place in the band.
  virtual double* element(int32_t i, int32_t j) = 0;
  // Factorises (the tolerance is only passed on); true on success.
  virtual bool factorise(double tolerance) = 0;
  // b := x with A x = -b, using the last successful factorisation. False, with b untouched, when
  // there is none, when b does not hold n values or when b holds a NaN or an infinity.
  virtual bool solve(vector& b, double tolerance) = 0;
  // Every stored band value := 0.
  virtual void clear() = 0;

  int32_t lower_bandwidth() const { return m1_; }
  int32_t upper_bandwidth() const { return m2_; }
  int32_t size() const { return n_; }

 protected:
  // Accepts the shape (see the header comment) and allocates zeroed band storage.
  ZRV2_matrix_banded(int32_t m1, int32_t m2, int32_t n);

  int32_t width() const { return m1_ + m2_ + 1; }
  double* row(int32_t i) { return rows_[i]; }
  const double* row(int32_t i) const { return rows_[i]; }
  // Stored value at band column c of row i, with c checked against the band and i against n.
  double* band_slot(int32_t i, int32_t c);
  bool band_finite() const;
  bool rhs_usable(const vector& b) const;

  int32_t m1_ = 0;  // number of sub-diagonals
  int32_t m2_ = 0;  // number of super-diagonals
  int32_t n_ = 0;   // size

 private:
  std::vector<double> block_;  // n x (m1 + m2 + 1) band values
  std::vector<double*> rows_;  // row pointers into block_
};

class ZRV2_matrix_non_cyclic_banded : public ZRV2_matrix_banded {
 public:
  // Zeroed band storage, multipliers and pivots.
  ZRV2_matrix_non_cyclic_banded(int32_t m1, int32_t m2, int32_t n);
  // n = A.rows; the band entries (i, j) of A with 0 <= j < min(n, A.cols) are copied.
  ZRV2_matrix_non_cyclic_banded(int32_t m1, int32_t m2, const matrix& a);
  ~ZRV2_matrix_non_cyclic_banded() override;

  // Any band column of row i (also positions left of column 0 or right of column n - 1).
  double* element(int32_t i, int32_t j) override;
  // In place; afterwards the band holds U and the multipliers L. A zero pivot stores 1e-20 at the
  // pivot position and answers false; a NaN or infinite band value answers false before any change.
  bool factorise(double tolerance) override;
  bool solve(vector& b, double tolerance) override;
  // Zeroes the band; the factors are gone, so solve answers false until the next factorisation.
  void clear() override;

  bool factorised() const { return factorised_; }
  // Pivot row chosen at elimination step k (valid after a factorisation).
  int32_t pivot_row(int32_t k) const { return pivots_[k]; }

 private:
  matrix multipliers_;           // n x m1: multiplier (k, i - k - 1) of row i at step k
  std::vector<int32_t> pivots_;  // pivot row of each elimination step
  bool factorised_ = false;      // the band holds valid factors
};

class ZRV2_matrix_cyclic_banded : public ZRV2_matrix_banded {
 public:
  // Zeroed band storage, no factorisation data.
  ZRV2_matrix_cyclic_banded(int32_t m1, int32_t m2, int32_t n);
  ~ZRV2_matrix_cyclic_banded() override;

  // Wraps: with c = j - i + m1, c + n is used when c < 0 and c - n when c > m1 + m2.
  double* element(int32_t i, int32_t j) override;
  // Releases the previous factorisation data, then factorises the inner band and builds the corner
  // correction, or falls back to dense LU when the inner band is singular. A keeps its place in the
  // band storage, so the matrix can be refilled and factorised again.
  bool factorise(double tolerance) override;
  bool solve(vector& b, double tolerance) override;
  // Zeroes the band; the factorisation data stay until the next factorisation.
  void clear() override;

  int32_t corner_width() const { return r_; }
  int32_t lower_corner_width() const { return l_; }
  int32_t upper_corner_width() const { return u_; }
  bool uses_dense_fallback() const { return dense_ != nullptr; }
  bool factorised() const { return factorised_; }

 private:
  void release_factorisation();
  bool factorise_dense();

  int32_t r_ = 0;                                         // corner columns: u + l
  int32_t l_ = 0;                                         // lower corner width (last columns reached by the first rows)
  int32_t u_ = 0;                                         // upper corner width (first columns reached by the last rows)
  std::unique_ptr<ZRV2_matrix_non_cyclic_banded> inner_;  // band without the corners, factorised
  std::unique_ptr<std::vector<int32_t>> map_;             // column of each corner column
  std::unique_ptr<vector> work_;                          // r values: -y at the corner columns
  std::unique_ptr<matrix> z_;                             // n x r: inner inverse times the corners
  std::unique_ptr<matrix> h_inverse_;                     // r x r inverse capacitance
  std::unique_ptr<vector> work2_;                         // r values: H^-1 times work_
  std::unique_ptr<dense_lu> dense_;                       // dense fallback
  bool factorised_ = false;
};

}  // namespace Tarnis::zrv2::matrix::v1
