// Singular values within a band: against the dense decomposition on random sparse matrices of
// every shape (square, tall, wide, with dependent rows and empty columns, of mixed scale), the band
// order keeping chains narrow, the tridiagonal QL sweeps on a known spectrum, and refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "foundation/linalg/band_singular_values.h"
#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/sparse_col.h"

namespace m = Tarnis::zrv2::matrix::v1;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A random sparse rows x cols matrix with about `per_row` entries a row placed near a wandering
// diagonal (so the band order has something to find) plus a few far ones, rows shuffled.
m::matrix random_sparse(int rows, int cols, int per_row, int far_entries, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> any_row(0, rows - 1), any_col(0, cols - 1), near(-3, 3);
  m::matrix a(rows, cols);
  for (int i = 0; i < rows; ++i) {
    const int centre = static_cast<int>(static_cast<long>(i) * cols / rows);
    for (int k = 0; k < per_row; ++k) a(i, std::clamp(centre + near(rng), 0, cols - 1)) = 3.0 * u(rng);
  }
  for (int k = 0; k < far_entries; ++k) a(any_row(rng), any_col(rng)) = u(rng);
  std::vector<int> perm(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) perm[static_cast<std::size_t>(i)] = i;
  std::shuffle(perm.begin(), perm.end(), rng);
  m::matrix out(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) out(perm[static_cast<std::size_t>(i)], j) = a(i, j);
  return out;
}

// Dense singular values of a padded to a max(rows, cols) square, descending.
std::vector<double> dense_values(const m::matrix& a) {
  const int n = std::max(a.rows(), a.cols());
  m::matrix square(n, n);
  for (int i = 0; i < a.rows(); ++i)
    for (int j = 0; j < a.cols(); ++j) square(i, j) = a(i, j);
  m::vector w;
  EXPECT_TRUE(square.svd(w, nullptr, nullptr, nullptr, nullptr, 0));
  std::vector<double> s(w.data(), w.data() + w.size());
  std::sort(s.begin(), s.end(), std::greater<double>());
  return s;
}

std::vector<double> band_values(const m::matrix& a, int max_band = std::numeric_limits<int>::max()) {
  m::vector s;
  EXPECT_TRUE(m::band_singular_values(m::sparse_col<double>(a), max_band, s));
  return {s.data(), s.data() + s.size()};
}

void expect_same_values(const std::vector<double>& dense, const std::vector<double>& band, double scale) {
  ASSERT_EQ(dense.size(), band.size());
  for (std::size_t i = 0; i < dense.size(); ++i)
    EXPECT_NEAR(band[i], dense[i], 1e-12 * scale) << "value " << i << " of " << dense.size();
}

TEST(BandSingularValues, MatchTheDenseDecompositionOnRandomSparseMatrices) {
  struct Case {
    int rows, cols, per_row, far;
    unsigned seed;
  };
  const Case cases[] = {
      {1, 1, 1, 0, 1},   {2, 3, 2, 0, 2},      {12, 12, 3, 0, 3},  {40, 40, 3, 4, 4},  {60, 35, 2, 3, 5},
      {35, 60, 4, 3, 6}, {150, 150, 3, 10, 7}, {90, 120, 3, 0, 8}, {130, 80, 2, 5, 9}, {25, 25, 25, 0, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rows << " x " << c.cols << " seed " << c.seed);
    const m::matrix a = random_sparse(c.rows, c.cols, c.per_row, c.far, c.seed);
    const std::vector<double> dense = dense_values(a);
    expect_same_values(dense, band_values(a), dense.front());
  }
}

TEST(BandSingularValues, DependentRowsAndEmptyColumnsGiveTheDenseZeros) {
  m::matrix a = random_sparse(80, 80, 3, 2, 21);
  for (int j = 0; j < 80; ++j) {
    a(10, j) = a(3, j) - 2.0 * a(50, j);  // a dependent row
    a(j, 33) = 0.0;                       // an empty column
  }
  for (int i = 0; i < 80; ++i) a(i, 7) = a(i, 8);  // a nearly parallel column pair
  a(5, 7) += 1e-6;
  const std::vector<double> dense = dense_values(a);
  const std::vector<double> band = band_values(a);
  expect_same_values(dense, band, dense.front());
  // The dependent row and the empty column leave two values at the rounding level at least.
  EXPECT_LT(band[79], 1e-13 * band[0]);
  EXPECT_LT(band[78], 1e-13 * band[0]);
}

TEST(BandSingularValues, MixedScalesKeepAbsoluteAccuracy) {
  m::matrix a = random_sparse(70, 70, 3, 3, 31);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> e(-4.0, 4.0);
  for (int i = 0; i < 70; ++i) {
    const double s = std::pow(10.0, e(rng));
    for (int j = 0; j < 70; ++j) a(i, j) *= s;
  }
  const std::vector<double> dense = dense_values(a);
  expect_same_values(dense, band_values(a), dense.front());
}

TEST(BandSingularValues, TinyMatricesKeepTheirValues) {
  // Squares of these entries underflow: a rotation between a zero and a tiny value must still
  // have unit length.
  const m::matrix a = random_sparse(60, 60, 3, 2, 41);
  m::matrix tiny(60, 60);
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 60; ++j) tiny(i, j) = 1e-170 * a(i, j);
  const std::vector<double> dense = dense_values(a);
  const std::vector<double> band = band_values(tiny);
  ASSERT_EQ(band.size(), dense.size());
  for (std::size_t i = 0; i < dense.size(); ++i) EXPECT_NEAR(band[i] * 1e170, dense[i], 1e-12 * dense.front());
}

TEST(BandSingularValues, ChainOrderStaysNarrowAndWideBandsAreRefused) {
  // A shuffled bidiagonal chain: the band order recovers a half-width of at most 2 in the
  // augmented form, whatever the shuffle.
  const int n = 400;
  m::matrix chain(n, n);
  for (int i = 0; i < n; ++i) {
    chain(i, i) = 1.0 + 0.001 * i;
    if (i + 1 < n) chain(i, i + 1) = -1.0;
  }
  std::mt19937 rng(3);
  std::vector<int> rows(n), cols(n);
  for (int i = 0; i < n; ++i) rows[static_cast<std::size_t>(i)] = cols[static_cast<std::size_t>(i)] = i;
  std::shuffle(rows.begin(), rows.end(), rng);
  std::shuffle(cols.begin(), cols.end(), rng);
  m::matrix shuffled(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      shuffled(rows[static_cast<std::size_t>(i)], cols[static_cast<std::size_t>(j)]) = chain(i, j);
  const m::sparse_col<double> s(shuffled);
  EXPECT_LE(m::augmented_bandwidth(s, m::augmented_band_order(s)), 2);
  const std::vector<double> dense = dense_values(shuffled);
  expect_same_values(dense, band_values(shuffled, 2), dense.front());

  m::vector out(3);
  EXPECT_FALSE(m::band_singular_values(m::sparse_col<double>(random_sparse(50, 50, 6, 200, 1)), 4, out));
  EXPECT_EQ(out.size(), 0);
}

TEST(BandSingularValues, RefusesEmptyAndNonFiniteMatrices) {
  m::vector s;
  EXPECT_FALSE(m::band_singular_values(m::sparse_col<double>(m::matrix(0, 3)), 10, s));
  m::matrix bad(3, 3);
  bad(1, 2) = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(m::band_singular_values(m::sparse_col<double>(bad), 10, s));
  bad(1, 2) = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(m::band_singular_values(m::sparse_col<double>(bad), 10, s));
  // A matrix without entries has only zero singular values.
  ASSERT_TRUE(m::band_singular_values(m::sparse_col<double>(m::matrix(2, 5)), 10, s));
  ASSERT_EQ(s.size(), 5);
  EXPECT_EQ(s.max_abs(), 0.0);
}

TEST(TridiagonalEigenvalues, SecondDifferenceSpectrum) {
  // tridiag(-1, 2, -1) of size n: 2 - 2 cos(k pi / (n + 1)).
  const int n = 200;
  std::vector<double> d(n, 2.0), e(n, -1.0);
  ASSERT_TRUE(m::tridiagonal_eigenvalues(d, e));
  std::sort(d.begin(), d.end());
  for (int k = 1; k <= n; ++k)
    EXPECT_NEAR(d[static_cast<std::size_t>(k - 1)], 2.0 - 2.0 * std::cos(k * kPi / (n + 1)), 1e-13);
  // Zero diagonal with split blocks: the eigenvalues are +-e for each isolated pair.
  std::vector<double> d2{0.0, 0.0, 0.0, 0.0}, e2{3.0, 0.0, 0.5};
  ASSERT_TRUE(m::tridiagonal_eigenvalues(d2, e2));
  std::sort(d2.begin(), d2.end());
  EXPECT_NEAR(d2[0], -3.0, 1e-15);
  EXPECT_NEAR(d2[1], -0.5, 1e-15);
  EXPECT_NEAR(d2[2], 0.5, 1e-15);
  EXPECT_NEAR(d2[3], 3.0, 1e-15);
}

}  // namespace
