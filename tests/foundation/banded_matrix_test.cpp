/*
 * Exercises the plain and the cyclic banded solver on hand-worked systems, random bands and
 * refused input. A test fills entries through element, calls factorise, then calls solve, which
 * replaces the right-hand side b by the x with A x = -b; that sign is why the expected values are
 * negative. Random systems are also recorded in a dense Reference, so the result can be checked
 * against the original entries after factorisation. The two solvers differ in what they keep: the
 * plain one loses its factors on clear, while the cyclic one keeps its matrix through factorise
 * and its factors through clear.
 */
#include "foundation/linalg/banded_matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using Tarnis::zrv2::matrix::v1::matrix;
using Tarnis::zrv2::matrix::v1::vector;
using Tarnis::zrv2::matrix::v1::ZRV2_matrix_banded;
using Tarnis::zrv2::matrix::v1::ZRV2_matrix_cyclic_banded;
using Tarnis::zrv2::matrix::v1::ZRV2_matrix_non_cyclic_banded;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

vector make_vector(const std::vector<double>& values) { return vector(values.data(), static_cast<int>(values.size())); }

// Dense copy of a band system, kept by the test to check A x = -b after the band is factorised.
struct Reference {
  int n;
  std::vector<double> a;  // by rows
  double& at(int i, int j) { return a[static_cast<size_t>(i * n + j)]; }
  // max |A x + b| relative to 1 + max |x| (the entries of A and b are at most 1 in size)
  double residual(const vector& x, const vector& b) {
    // The b passed here must be the right-hand side as it was before solve, which overwrites its
    // argument. Each row sum starts at b[i], so it ends near zero when A x = -b holds: for the row
    // (4 1 0) with b = 5 and x = -1 it is 5 - 4 - 1 = 0.
    double worst = 0.0;
    double x_size = 0.0;
    for (int j = 0; j < n; ++j) x_size = std::max(x_size, std::fabs(x[j]));
    for (int i = 0; i < n; ++i) {
      double s = b[i];
      for (int j = 0; j < n; ++j) s += at(i, j) * x[j];
      worst = std::max(worst, std::fabs(s));
    }
    // The added 1 keeps the division defined for x = 0, and dividing by the size of x stops a
    // badly scaled random system with a large solution from failing on ordinary rounding.
    return worst / (1.0 + x_size);
  }
};

// Fills the band (cyclic: wrapping) with random values in [-1, 1], plus diagonal_boost on the
// diagonal, and records the dense matrix.
Reference fill_random(ZRV2_matrix_banded& band, bool cyclic, std::mt19937& rng, double diagonal_boost = 0.0) {
  // Call this before factorise: the dense copy has to hold the entries of A, not its factors.
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  const int n = band.size();
  Reference ref{n, std::vector<double>(static_cast<size_t>(n * n), 0.0)};
  for (int i = 0; i < n; ++i)
    for (int j = i - band.lower_bandwidth(); j <= i + band.upper_bandwidth(); ++j) {
      if (!cyclic && (j < 0 || j >= n)) continue;
      // In C++ the remainder of a negative number is not positive, so n is added before the second
      // remainder. With n = 7, j = -1 gives -1, then 6, then column 6; j = 7 gives column 0.
      const int col = ((j % n) + n) % n;
      double* slot = band.element(i, col);
      EXPECT_NE(slot, nullptr) << i << " " << j;
      *slot = value(rng) + (col == i ? diagonal_boost : 0.0);
      ref.at(i, col) = *slot;
    }
  return ref;
}

// Each right-hand side entry equals its row sum (4 + 1, 1 + 4 + 1, 1 + 4), so every unknown must
// come out as -1.
TEST(BandedMatrixTest, TridiagonalWorkedValue) {
  ZRV2_matrix_non_cyclic_banded band(1, 1, 3);
  const double rows[3][3] = {{4, 1, 0}, {1, 4, 1}, {0, 1, 4}};
  for (int i = 0; i < 3; ++i)
    for (int j = std::max(0, i - 1); j <= std::min(2, i + 1); ++j) *band.element(i, j) = rows[i][j];
  ASSERT_TRUE(band.factorise(0.0));
  vector b = make_vector({5, 6, 5});
  ASSERT_TRUE(band.solve(b, 0.0));
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(b[i], -1.0, 1e-14) << i;
}

// The shapes include the edge cases: no lower band, no upper band, a pure diagonal, and {4, 2, 3},
// whose lower bandwidth exceeds the matrix. No diagonal boost is passed, so nothing makes the
// diagonal dominant and the solver has to rely on row exchanges. The fixed seed makes a failure
// repeatable with the same standard library.
TEST(BandedMatrixTest, RandomBandsSolveWithPivotingForSeveralRightHandSides) {
  struct Shape {
    int m1, m2, n;
  };
  const Shape shapes[] = {{1, 1, 3}, {2, 1, 9}, {0, 2, 7}, {3, 0, 8}, {2, 3, 25}, {0, 0, 4}, {4, 2, 3}, {1, 5, 11}};
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (const Shape& s : shapes) {
    ZRV2_matrix_non_cyclic_banded band(s.m1, s.m2, s.n);
    Reference ref = fill_random(band, false, rng);
    ASSERT_TRUE(band.factorise(0.0)) << s.m1 << " " << s.m2 << " " << s.n;
    // Three right-hand sides go through one factorisation, so a solve that altered the factors
    // would show up from the second round on.
    for (int rhs = 0; rhs < 3; ++rhs) {
      vector b(s.n);
      for (int i = 0; i < s.n; ++i) b[i] = value(rng);
      vector x(b);
      ASSERT_TRUE(band.solve(x, 0.0));
      EXPECT_LT(ref.residual(x, b), 1e-12) << s.m1 << " " << s.m2 << " " << s.n;
    }
  }
}

TEST(BandedMatrixTest, PivotIsTheFirstLargestInTheColumn) {
  // Equal magnitudes: the first row stays; a strictly larger one below is taken.
  ZRV2_matrix_non_cyclic_banded tie(1, 1, 2);
  *tie.element(0, 0) = 1;
  *tie.element(0, 1) = 2;
  *tie.element(1, 0) = -1;
  *tie.element(1, 1) = 3;
  ASSERT_TRUE(tie.factorise(0.0));
  EXPECT_EQ(tie.pivot_row(0), 0);
  vector b = make_vector({3, 2});
  ASSERT_TRUE(tie.solve(b, 0.0));
  // b now holds x, so each line evaluates one row of A x and compares it with the negated
  // right-hand side. The exact solution is x = (-1, -1): -1 - 2 = -3 and 1 - 3 = -2.
  EXPECT_NEAR(b[0] + 2 * b[1], -3.0, 1e-14);
  EXPECT_NEAR(-b[0] + 3 * b[1], -2.0, 1e-14);
}

TEST(BandedMatrixTest, ZeroDiagonalNeedsRowExchange) {
  // (0 1 0; 2 0 1; 0 3 1): the first pivot comes from row 1.
  ZRV2_matrix_non_cyclic_banded band(1, 1, 3);
  *band.element(0, 1) = 1;
  *band.element(1, 0) = 2;
  *band.element(1, 2) = 1;
  *band.element(2, 1) = 3;
  *band.element(2, 2) = 1;
  // Positions (0, 0) and (1, 1) are never written; the test depends on a new band starting at
  // zero. Row 0 then gives x1 = -1, row 2 gives x2 = -3 + 3 = 0, and row 1 gives x0 = -1.
  ASSERT_TRUE(band.factorise(0.0));
  EXPECT_EQ(band.pivot_row(0), 1);
  vector b = make_vector({1, 2, 3});
  ASSERT_TRUE(band.solve(b, 0.0));
  EXPECT_NEAR(b[0], -1.0, 1e-14);
  EXPECT_NEAR(b[1], -1.0, 1e-14);
  EXPECT_NEAR(b[2], 0.0, 1e-14);
}

TEST(BandedMatrixTest, CopiesTheBandOfADenseMatrix) {
  matrix a(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) a(i, j) = (i == j) ? 5.0 : 1.0 + i + 2 * j;  // off-band values are ignored
  ZRV2_matrix_non_cyclic_banded band(1, 0, a);
  ASSERT_EQ(band.size(), 4);
  EXPECT_EQ(*band.element(2, 1), a(2, 1));
  EXPECT_EQ(*band.element(3, 3), 5.0);
  EXPECT_EQ(band.element(1, 2), nullptr);  // outside the band
  ASSERT_TRUE(band.factorise(0.0));
  vector b = make_vector({5, 5, 5, 5});
  ASSERT_TRUE(band.solve(b, 0.0));
  // Lower bidiagonal: 5 x0 = -5, a(i, i-1) x(i-1) + 5 x(i) = -5.
  double prev = -1.0;
  EXPECT_NEAR(b[0], prev, 1e-14);
  for (int i = 1; i < 4; ++i) {
    // Forward substitution on the dense matrix, which still holds its entries after the band is
    // factorised. The subdiagonal is 2, 5, 8, so the values run -1, -0.6, -0.4, -0.36.
    prev = (-5.0 - a(i, i - 1) * prev) / 5.0;
    EXPECT_NEAR(b[i], prev, 1e-13) << i;
  }
}

TEST(BandedMatrixTest, ZeroFirstColumnMarksPivotAndFails) {
  ZRV2_matrix_non_cyclic_banded band(1, 1, 3);
  *band.element(0, 1) = 1;
  *band.element(1, 2) = 1;
  *band.element(2, 2) = 1;
  // Column 0 can only be reached from rows 0 and 1 and both entries are zero, so no pivot exists.
  // The call reports failure but still leaves 1e-20 in the pivot position.
  EXPECT_FALSE(band.factorise(0.0));
  EXPECT_FALSE(band.factorised());
  // After compaction band position (0, 0) is the slot of column -m1 of row 0.
  EXPECT_EQ(*band.element(0, -1), 1e-20);
  // A refused solve must leave the right-hand side as it was, which the check on b[0] confirms.
  vector b = make_vector({1, 1, 1});
  EXPECT_FALSE(band.solve(b, 0.0));
  EXPECT_EQ(b[0], 1.0);
}

TEST(BandedMatrixTest, ClearDropsTheFactors) {
  ZRV2_matrix_non_cyclic_banded band(0, 0, 2);
  *band.element(0, 0) = 2;
  *band.element(1, 1) = 4;
  ASSERT_TRUE(band.factorise(0.0));
  band.clear();
  EXPECT_EQ(*band.element(1, 1), 0.0);
  // The refused solve has to leave b at (2, 4), because the same vector is solved again below with
  // a unit diagonal. That solve only changes signs, so exact comparison is possible.
  vector b = make_vector({2, 4});
  EXPECT_FALSE(band.solve(b, 0.0));
  *band.element(0, 0) = 1;
  *band.element(1, 1) = 1;
  ASSERT_TRUE(band.factorise(0.0));
  ASSERT_TRUE(band.solve(b, 0.0));
  EXPECT_EQ(b[0], -2.0);
  EXPECT_EQ(b[1], -4.0);
}

TEST(BandedMatrixTest, BadShapesAndArgumentsAreRefused) {
  struct Shape {
    int m1, m2, n;
  };
  // The fourth shape needs a band of 2000001 entries in each of 1000000 rows, far more than a
  // 32-bit count can hold. In the last one, the band width m1 + m2 + 1 already overflows an int. A
  // refused shape must leave an object of size 0 whose other calls can still be made and fail.
  const Shape bad[] = {{-1, 1, 3},
                       {1, -1, 3},
                       {1, 1, 0},
                       {1, 1, -5},
                       {1000000, 1000000, 1000000},
                       {std::numeric_limits<int32_t>::max(), 1, 2}};
  for (const Shape& s : bad) {
    ZRV2_matrix_non_cyclic_banded plain(s.m1, s.m2, s.n);
    ZRV2_matrix_cyclic_banded cyclic(s.m1, s.m2, s.n);
    for (ZRV2_matrix_banded* m :
         {static_cast<ZRV2_matrix_banded*>(&plain), static_cast<ZRV2_matrix_banded*>(&cyclic)}) {
      EXPECT_EQ(m->size(), 0);
      EXPECT_EQ(m->element(0, 0), nullptr);
      EXPECT_FALSE(m->factorise(0.0));
      vector b(1);
      EXPECT_FALSE(m->solve(b, 0.0));
      m->clear();
    }
  }

  for (bool cyclic : {false, true}) {
    std::unique_ptr<ZRV2_matrix_banded> m;
    if (cyclic) m = std::make_unique<ZRV2_matrix_cyclic_banded>(1, 1, 4);
    else m = std::make_unique<ZRV2_matrix_non_cyclic_banded>(1, 1, 4);
    // Indices outside the matrix or the band.
    EXPECT_EQ(m->element(-1, 0), nullptr);
    EXPECT_EQ(m->element(4, 0), nullptr);
    // With n = 4 and one diagonal on each side, row 0 reaches columns 0 and 1, plus 3 when
    // wrapping, and row 3 reaches 2 and 3, plus 0. Columns 2 and 1 are therefore outside the band
    // for both classes.
    EXPECT_EQ(m->element(0, 2), nullptr);
    EXPECT_EQ(m->element(3, 1), nullptr);
    EXPECT_EQ(m->element(0, std::numeric_limits<int32_t>::max()), nullptr);
    // The distance from row 2 to this column does not fit in 32 bits, so the lookup must refuse it
    // without depending on a wrapped difference.
    EXPECT_EQ(m->element(2, std::numeric_limits<int32_t>::min()), nullptr);
    for (int i = 0; i < 4; ++i) *m->element(i, i) = 2.0;
    vector b = make_vector({1, 1, 1, 1});
    EXPECT_FALSE(m->solve(b, 0.0)) << "solve before factorise";
    // A NaN in the band refuses the factorisation.
    *m->element(1, 2) = kNaN;
    EXPECT_FALSE(m->factorise(0.0));
    *m->element(1, 2) = 0.0;
    // Only the NaN entry was put back, so this passes only if the refused factorisation left the
    // diagonal of 2 in place.
    ASSERT_TRUE(m->factorise(0.0));
    vector short_b = make_vector({1, 1, 1});
    EXPECT_FALSE(m->solve(short_b, 0.0));
    vector nan_b = make_vector({1, kNaN, 1, 1});
    EXPECT_FALSE(m->solve(nan_b, 0.0));
    // The NaN sits in entry 1, yet entry 0 must be unchanged after the refusal. The factors must
    // survive the refusals too, because the next solve uses them and expects -1 / 2.
    EXPECT_EQ(nan_b[0], 1.0);
    ASSERT_TRUE(m->solve(b, 0.0));
    EXPECT_EQ(b[3], -0.5);
  }
}

TEST(CyclicBandedMatrixTest, WrappedTridiagonalWorkedValue) {
  ZRV2_matrix_cyclic_banded band(1, 1, 5);
  for (int i = 0; i < 5; ++i) {
    *band.element(i, i) = 4;
    *band.element(i, (i + 1) % 5) = 1;
    *band.element(i, (i + 4) % 5) = 1;
  }
  // The corners share the band storage of the ends of the diagonals.
  EXPECT_EQ(band.element(0, 4), band.element(0, -1));
  // Row 0 reaches column 4 as column -1, and row 4 reaches column 0 as column 5. Both spellings
  // must give the same address, or the matrix would hold two values for one entry.
  EXPECT_EQ(band.element(4, 0), band.element(4, 5));
  ASSERT_TRUE(band.factorise(0.0));
  EXPECT_EQ(band.upper_corner_width(), 1);
  EXPECT_EQ(band.lower_corner_width(), 1);
  EXPECT_EQ(band.corner_width(), 2);
  EXPECT_FALSE(band.uses_dense_fallback());
  vector b = make_vector({6, 6, 6, 6, 6});
  ASSERT_TRUE(band.solve(b, 0.0));
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(b[i], -1.0, 1e-14) << i;
}

TEST(CyclicBandedMatrixTest, RandomWrappedBandsSatisfyTheSystem) {
  struct Shape {
    int m1, m2, n;
  };
  const Shape shapes[] = {{1, 1, 6}, {2, 1, 7}, {0, 2, 6}, {2, 2, 5}, {1, 0, 4}, {3, 2, 12}, {1, 3, 30}};
  std::mt19937 rng(77);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (const Shape& s : shapes) {
    // Diagonally dominant, as spline systems are: the corner correction is then well conditioned.
    ZRV2_matrix_cyclic_banded band(s.m1, s.m2, s.n);
    Reference ref = fill_random(band, true, rng, s.m1 + s.m2 + 1.0);
    ASSERT_TRUE(band.factorise(0.0)) << s.m1 << " " << s.m2 << " " << s.n;
    // Each corner is as wide as the band part that wraps, capped by the columns left over. {3, 2,
    // 12} gives 2 + 3 = 5; {2, 2, 5} is the limit where the band fills the whole matrix, giving 2
    // + 2 = 4.
    EXPECT_EQ(band.corner_width(), std::min(s.m2, s.n - s.m1 - 1) + std::min(s.m1, s.n - s.m2 - 1));
    for (int rhs = 0; rhs < 2; ++rhs) {
      vector b(s.n);
      for (int i = 0; i < s.n; ++i) b[i] = value(rng);
      vector x(b);
      ASSERT_TRUE(band.solve(x, 0.0));
      EXPECT_LT(ref.residual(x, b), 1e-12) << s.m1 << " " << s.m2 << " " << s.n;
    }
  }
}

TEST(CyclicBandedMatrixTest, DiagonalBandHasNoCorners) {
  ZRV2_matrix_cyclic_banded band(0, 0, 3);
  for (int i = 0; i < 3; ++i) *band.element(i, i) = i + 1.0;
  ASSERT_TRUE(band.factorise(0.0));
  EXPECT_EQ(band.corner_width(), 0);
  vector b = make_vector({1, 4, 9});
  ASSERT_TRUE(band.solve(b, 0.0));
  EXPECT_NEAR(b[0], -1.0, 1e-15);
  EXPECT_NEAR(b[1], -2.0, 1e-15);
  EXPECT_NEAR(b[2], -3.0, 1e-15);
}

// A cyclic shift has a singular inner band (its first column is empty) but is itself regular: the
// dense fallback must read the whole wrapped band, up to and including the outermost upper diagonal.
TEST(CyclicBandedMatrixTest, SingularInnerBandFallsBackToDenseLu) {
  struct Case {
    int m1, m2, n, shift;
  };
  // The shift equals m2 in each case, so all the ones lie on the outermost upper diagonal. In the
  // first case row 3 puts its one in column 0, which is a corner entry, and column 0 of the inner
  // band stays empty.
  const Case cases[] = {{1, 1, 4, 1}, {0, 2, 5, 2}, {1, 2, 6, 2}};
  for (const Case& c : cases) {
    ZRV2_matrix_cyclic_banded band(c.m1, c.m2, c.n);
    for (int i = 0; i < c.n; ++i) *band.element(i, (i + c.shift) % c.n) = 1.0;
    ASSERT_TRUE(band.factorise(0.0)) << c.n;
    EXPECT_TRUE(band.uses_dense_fallback());
    vector b(c.n);
    for (int i = 0; i < c.n; ++i) b[i] = i + 1.0;
    ASSERT_TRUE(band.solve(b, 0.0));
    // x[(i + shift) mod n] = -(i + 1).
    for (int i = 0; i < c.n; ++i) EXPECT_NEAR(b[(i + c.shift) % c.n], -(i + 1.0), 1e-14) << c.n << " " << i;
  }
}

TEST(CyclicBandedMatrixTest, SingularWrappedMatrixFails) {
  ZRV2_matrix_cyclic_banded band(1, 1, 4);  // all zero
  EXPECT_FALSE(band.factorise(0.0));
  vector b = make_vector({1, 1, 1, 1});
  EXPECT_FALSE(band.solve(b, 0.0));
  // Rows (1 1 0 ... ) wrapping: every row sums to 2 with alternating pattern -> singular capacitance.
  ZRV2_matrix_cyclic_banded ring(1, 1, 4);
  // Each row adds two neighbouring unknowns, so x = (1, -1, 1, -1) gives zero. This works because
  // 4 is even; a ring of odd length would be regular.
  for (int i = 0; i < 4; ++i) {
    *ring.element(i, i) = 1.0;
    *ring.element(i, (i + 1) % 4) = 1.0;
  }
  EXPECT_FALSE(ring.factorise(0.0));
  EXPECT_FALSE(ring.solve(b, 0.0));
}

TEST(CyclicBandedMatrixTest, KeepsAForRefactorisationAndFactorsUntilThen) {
  ZRV2_matrix_cyclic_banded band(1, 1, 5);
  for (int i = 0; i < 5; ++i) {
    *band.element(i, i) = 4;
    *band.element(i, i + 1) = 1;  // column 5 wraps to 0
    *band.element(i, i - 1) = 1;  // column -1 wraps to 4
  }
  ASSERT_TRUE(band.factorise(0.0));
  EXPECT_EQ(*band.element(2, 2), 4.0);  // A is still there
  ASSERT_TRUE(band.factorise(0.0));     // and factorises again to the same result
  band.clear();
  EXPECT_EQ(*band.element(0, 4), 0.0);
  vector b = make_vector({6, 6, 6, 6, 6});
  ASSERT_TRUE(band.solve(b, 0.0));  // the old factorisation is still in use
  EXPECT_NEAR(b[2], -1.0, 1e-14);
  // Clear has zeroed the lower diagonal and it is not refilled, so each row now sums to 3 + 1 = 4.
  // Solving with 4 gives -1 only if the new factors have replaced the old ones.
  for (int i = 0; i < 5; ++i) {
    *band.element(i, i) = 3;
    *band.element(i, i + 1) = 1;
  }
  ASSERT_TRUE(band.factorise(0.0));
  vector c = make_vector({4, 4, 4, 4, 4});
  ASSERT_TRUE(band.solve(c, 0.0));
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(c[i], -1.0, 1e-14) << i;
}

}  // namespace
