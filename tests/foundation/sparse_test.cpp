/*
 * Tests compressed-column matrices, the sparse Cholesky factorisation built on them, and the
 * general sparse solve on top. Seeded random matrices make each run repeatable, and results are
 * checked against plain dense arithmetic. Symmetric input is passed as its upper triangle only,
 * through `upper`. The general solve finds x with A x = -b, while cholesky_solve replaces y by the
 * solution of A x = y, so the signs of the residual checks differ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/sparse_cholesky.h"
#include "foundation/linalg/sparse_col.h"
#include "lapack_loader.h"

namespace m = Tarnis::zrv2::matrix::v1;

namespace {

// Upper triangle of a dense symmetric matrix as a compressed-column matrix.
m::sparse_col<double> upper(const m::matrix& a) {
  // Works on a copy, so the caller keeps the full symmetric matrix for its dense comparisons. The
  // zeros written below the diagonal are then dropped by the compression.
  m::matrix u(a);
  for (int j = 0; j < a.cols(); ++j)
    for (int i = j + 1; i < a.rows(); ++i) u(i, j) = 0.0;
  return m::sparse_col<double>(u);
}

// A random sparse symmetric positive definite n x n matrix (diagonally dominant).
m::matrix random_spd(int n, double density, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0), pick(0.0, 1.0);
  m::matrix a(n, n);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < j; ++i)
      if (pick(rng) < density) a(i, j) = a(j, i) = u(rng);
  for (int i = 0; i < n; ++i) {
    // The diagonal is still zero while its row is summed, so it ends up exceeding the sum of the
    // other magnitudes by 1 (up to rounding). That strict dominance guarantees positive
    // definiteness.
    double s = 1.0;
    for (int j = 0; j < n; ++j) s += std::fabs(a(i, j));
    a(i, i) = s;
  }
  return a;
}

// A random sparse rows x cols matrix with a dominant diagonal block (independent rows).
m::matrix random_sparse(int rows, int cols, double density, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0), pick(0.0, 1.0);
  m::matrix a(rows, cols);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i)
      if (pick(rng) < density) a(i, j) = u(rng);
  int k = rows < cols ? rows : cols;
  // Adds to whatever the random fill left there, so a diagonal entry lies between 2 and 4 and is
  // never dropped as zero.
  for (int i = 0; i < k; ++i) a(i, i) += 3.0;
  return a;
}

m::vector random_vector(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  m::vector v(n);
  for (int i = 0; i < n; ++i) v[i] = u(rng);
  return v;
}

}  // namespace

TEST(SparseColTest, CompressionTransposeAndProducts) {
  m::matrix a(3, 4);
  a(0, 0) = 1.0;
  a(2, 0) = 2.0;
  // A filter such as fabs(v) > 0 would lose this entry, because comparisons with NaN are false;
  // keeping it lets later steps notice bad input.
  a(1, 2) = std::numeric_limits<double>::quiet_NaN();
  a(0, 3) = 3.0;
  a(2, 3) = -1.0;
  m::sparse_col<double> s(a);
  EXPECT_EQ(s.nnz(), 5);  // zeros dropped, the NaN kept
  // Column 1 is empty, so its start and the next one are both 2. The starts run 0, 2, 2, 3, 5,
  // which puts the NaN of column 2 at values()[2].
  EXPECT_EQ(s.col_starts()[1], 2);
  EXPECT_EQ(s.col_starts()[2], 2);
  EXPECT_TRUE(std::isnan(s.values()[2]));

  m::sparse_col<double> t;
  s.transpose_into(t);
  ASSERT_EQ(t.rows(), 4);
  ASSERT_EQ(t.cols(), 3);
  // Row 2 of a becomes column 2 of t: rows 0 and 3 in ascending order.
  EXPECT_EQ(t.col_starts()[3] - t.col_starts()[2], 2);
  EXPECT_EQ(t.row_indices()[t.col_starts()[2]], 0);
  EXPECT_EQ(t.row_indices()[t.col_starts()[2] + 1], 3);

  // Upper triangle of A A^T against the dense product, on a NaN-free matrix.
  m::matrix b = random_sparse(9, 14, 0.3, 3);
  m::sparse_col<double> sb(b), tb, g;
  sb.transpose_into(tb);
  // The product needs both the matrix and its transpose, so the transpose has to be built first.
  // Only the upper triangle is stored; to_dense_symmetric mirrors it before the comparison.
  sb.upper_product(tb, g);
  m::matrix dense;
  g.to_dense_symmetric(dense);
  m::matrix expected = m::multiply(b, b.transposed());
  for (int j = 0; j < 9; ++j) {
    for (int p = g.col_starts()[j] + 1; p < g.col_starts()[j + 1]; ++p)
      EXPECT_LT(g.row_indices()[p - 1], g.row_indices()[p]);  // rows ascend
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(dense(i, j), expected(i, j), 1e-14);
  }

  m::vector x = random_vector(14, 4);
  m::vector sx = sb.times_vector(x), dx = m::multiply_vector(b, x);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(sx[i], dx[i], 1e-14);

  m::matrix out;
  // The call does not fail on a 3 x 4 source; it still resizes the output, to 4 x 4.
  s.to_dense_symmetric(out);  // non-square source: zero matrix of size cols
  EXPECT_EQ(out.rows(), 4);
  EXPECT_EQ(out.max_abs(), 0.0);
}

TEST(SparseCholeskyTest, EliminationTreeOfSmallPatterns) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> upper_entries;  // off-diagonal (i, j), i < j
    std::vector<int> parent, postorder, counts;
  };
  // A parent is the row of the first non-zero below the diagonal in that column of the factor, and
  // -1 marks a root. Counts include the diagonal. In "fill-in", eliminating column 0 links 1 and
  // 2, so column 1 gets an entry absent from A: its parent is 2 and its count 2. In "two trees"
  // the postorder finishes 0, 2 before it starts 1, 3.
  const Case cases[] = {
      {"arrow", {{0, 3}, {1, 3}, {2, 3}}, {3, 3, 3, -1}, {0, 1, 2, 3}, {2, 2, 2, 1}},
      {"fill-in", {{0, 1}, {0, 2}}, {1, 2, -1}, {0, 1, 2}, {3, 2, 1}},
      {"diagonal", {}, {-1, -1, -1}, {0, 1, 2}, {1, 1, 1}},
      {"two trees", {{0, 2}, {1, 3}}, {2, 3, -1, -1}, {0, 2, 1, 3}, {2, 2, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int n = static_cast<int>(c.parent.size());
    m::matrix a(n, n);
    for (int i = 0; i < n; ++i) a(i, i) = 4.0;
    // Both halves are set and `upper` removes the lower one again; the values matter only in being
    // non-zero, as the tree depends on the pattern.
    for (auto [i, j] : c.upper_entries) a(i, j) = a(j, i) = 1.0;
    m::sparse_elim_tree tree(upper(a));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(tree.parent()[i], c.parent[i]) << i;
      EXPECT_EQ(tree.postorder()[i], c.postorder[i]) << i;
      EXPECT_EQ(tree.column_counts()[i], c.counts[i]) << i;
    }
  }
}

TEST(SparseCholeskyTest, FactorOfRandomMatrixIsExactAndReproducesA) {
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    const int n = 60;
    m::matrix a = random_spd(n, 0.06, seed);
    m::sparse_col<double> au = upper(a);
    m::sparse_cholesky_factor l(&au, false);
    ASSERT_TRUE(l.ok());

    // Column counts equal the non-zeros of a dense factor (no cancellation with random values).
    m::matrix dense(a);
    // A plain dense Cholesky, column by column in place: column j first subtracts the
    // contributions of all finished columns k < j, so the columns must be taken in ascending
    // order.
    for (int j = 0; j < n; ++j) {
      for (int k = 0; k < j; ++k)
        for (int i = j; i < n; ++i) dense(i, j) -= dense(i, k) * dense(j, k);
      // The root is saved before the division, because the loop starts at the diagonal and
      // overwrites it, turning d * d into d.
      double d = std::sqrt(dense(j, j));
      for (int i = j; i < n; ++i) dense(i, j) /= d;
      int nonzero = 0;
      // Positions outside the pattern stay exactly zero, so the tiny threshold separates structure
      // from value.
      for (int i = j; i < n; ++i) nonzero += std::fabs(dense(i, j)) > 1e-300;
      EXPECT_EQ(l.tree().column_counts()[j], nonzero) << j;
      EXPECT_EQ(l.row_indices()[l.col_starts()[j]], j);  // diagonal first
    }

    // L L^T = A.
    m::matrix lower(n, n);
    for (int j = 0; j < n; ++j)
      for (int p = l.col_starts()[j]; p < l.col_starts()[j + 1]; ++p) lower(l.row_indices()[p], j) = l.values()[p];
    // The product is compared with `a` directly, without any permutation, so the factor must keep
    // the natural column order.
    m::matrix llt = m::multiply(lower, lower.transposed());
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) EXPECT_NEAR(llt(i, j), a(i, j), 1e-12);

    // cholesky_solve gives A^-1 y.
    m::vector y = random_vector(n, seed + 10), z(y);
    ASSERT_TRUE(m::cholesky_solve(au, z, true, nullptr));
    m::vector back = m::multiply_vector(a, z);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(back[i], y[i], 1e-12);
  }
}

TEST(SparseCholeskyTest, PivotTolerancesAndFlags) {
  m::matrix d(3, 3);
  d(0, 0) = 4.0;
  d(1, 1) = 9.0;
  d(2, 2) = 16.0;
  m::sparse_col<double> du = upper(d);
  m::sparse_cholesky_factor diag(&du, false);
  ASSERT_TRUE(diag.ok());
  EXPECT_EQ(diag.nnz(), 3);
  EXPECT_EQ(diag.values()[1], 3.0);

  struct Case {
    double a00, a01, a11;
    bool relative, singular, not_pd;
  };
  // 2^-50 is about 8.9e-16. With a00 = a01 = 1 the second pivot is near_one - 1 * 1, exactly that
  // amount, which lets the same matrix separate the absolute test from the relative one.
  const double near_one = 1.0 + std::ldexp(1.0, -50);
  // Each row gives the matrix, the kind of test and the two flags. A negative pivot is reported as
  // not positive definite and not as singular, so the flags stay distinct.
  const Case cases[] = {
      {1e-24, 0, 1, false, true, false},  // below 4.93038065763132e-24
      {1e-23, 0, 1, false, false, false},    {-4.0, 0, 1, false, false, true},
      {1, 1, near_one, false, false, false},  // pivot 8.9e-16 passes the absolute test
      {1, 1, near_one, true, true, false},    // but not the relative one
      {1e-16, 0, 1, true, true, false},       // column below the relative tolerance
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a00 << " " << c.a11 << " relative " << c.relative);
    m::matrix g(2, 2);
    g(0, 0) = c.a00;
    g(0, 1) = g(1, 0) = c.a01;
    g(1, 1) = c.a11;
    m::sparse_col<double> gu = upper(g);
    m::sparse_cholesky_decom decom(&gu, c.relative);
    EXPECT_EQ(decom.factor().singular(), c.singular);
    EXPECT_EQ(decom.factor().not_positive_definite(), c.not_pd);
    m::vector y(2);
    y[0] = 1.0;
    // Starts with the opposite of the expected value, so the check passes only if the call writes
    // the flag, on success as well as on failure.
    bool singular = !c.singular;
    EXPECT_EQ(m::cholesky_solve(gu, y, c.relative, &singular), !c.singular && !c.not_pd);
    EXPECT_EQ(singular, c.singular);
  }

  // Bad input: non-square matrix, short right-hand side.
  m::sparse_col<double> wide(m::matrix(2, 3));
  m::vector y(3);
  // Starts false, so the refusal of a non-square matrix must itself report singular.
  bool singular = false;
  EXPECT_FALSE(m::cholesky_solve(wide, y, false, &singular));
  EXPECT_TRUE(singular);
  m::vector short_y(2);
  EXPECT_FALSE(m::cholesky_solve(du, short_y, false, nullptr));
}

TEST(SparseSolveTest, MatchesDenseMinimumNormAndSquareSolve) {
  m::matrix a = random_sparse(128, 300, 0.02, 8);
  m::vector b = random_vector(128, 9), sparse_x(300), dense_x(300);
  // Set to true beforehand: without a function table the solve takes its own path and must clear
  // the flag.
  bool used = true;
  ASSERT_TRUE(a.solve_general_sparse(b, sparse_x, -1, nullptr, &used));
  EXPECT_FALSE(used);
  ASSERT_TRUE(a.solve_general_dense(b, dense_x, nullptr, nullptr, -1));
  for (int i = 0; i < 300; ++i) EXPECT_NEAR(sparse_x[i], dense_x[i], 1e-12);

  m::matrix sq = random_sparse(130, 130, 0.03, 10);
  m::vector bs = random_vector(130, 11), xs;
  ASSERT_TRUE(sq.solve_general_sparse(bs, xs, -1, nullptr, nullptr));
  m::vector r = m::multiply_vector(sq, xs);
  // The solution satisfies A x = -b, so adding b to A x leaves only the rounding error.
  r.add(bs);
  EXPECT_LT(r.max_abs(), 1e-12);

  // More rows than columns: the row normal matrix is rank-deficient.
  m::matrix tall = random_sparse(140, 128, 0.05, 12);
  m::vector bt = random_vector(140, 13), xt(128);
  EXPECT_FALSE(tall.solve_general_sparse(bt, xt, -1, nullptr, nullptr));

  // Done after the solves above because it spoils b for good; `a` itself still solves, so the
  // refusal comes from the right-hand side alone.
  b[5] = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(a.solve_general_sparse(b, sparse_x, -1, nullptr, nullptr));
  EXPECT_FALSE(m::matrix().solve_general_sparse(b, sparse_x, -1, nullptr, nullptr));
}

TEST(SparseSolveTest, NonFiniteEntriesAreRefusedOnEveryPath) {
  // Square and sparse (sparse LU), square and dense enough for the dense LU, and wide (normal
  // equations): a NaN or an infinity anywhere in A fails the solve instead of reaching a factor.
  struct Case {
    const char* name;
    int rows, cols;
    double density;
  };
  const Case cases[] = {{"sparse square", 130, 130, 0.03}, {"dense square", 130, 130, 0.5}, {"wide", 128, 200, 0.03}};
  for (const Case& c : cases) {
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
      SCOPED_TRACE(::testing::Message() << c.name << " " << bad);
      m::matrix a = random_sparse(c.rows, c.cols, c.density, 21);
      m::vector b = random_vector(c.rows, 22), x;
      // The unspoiled system has to solve first, so that the failure below can only come from the
      // bad entry.
      ASSERT_TRUE(a.solve_general_sparse(b, x, -1, nullptr, nullptr));
      // The entry sits in the last row and off the diagonal, so the solve cannot rely on looking
      // at the diagonal or the first rows only.
      a(c.rows - 1, c.cols / 2) = bad;
      EXPECT_FALSE(a.solve_general_sparse(b, x, -1, nullptr, nullptr));
    }
  }
}

TEST(SparseSolveTest, LargeSystemsGoToLapack) {
  REQUIRE_LAPACK();
  ZRV_maths_frustum_function_table table = lapack_test::table();
  struct Case {
    int rows, cols;
    bool ok;
    int dgesv_calls, dgels_calls;
  };
  // Square systems go to dgesv and wide ones to dgels. The tall system is refused without a call
  // to either, yet `used` is still reported as true.
  const Case cases[] = {{200, 200, true, 1, 0}, {150, 300, true, 0, 2}, {300, 150, false, 0, 0}};
  unsigned seed = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols);
    m::matrix a = random_sparse(c.rows, c.cols, 0.02, seed++);
    m::matrix keep(a);
    m::vector b = random_vector(c.rows, seed++), x, own(c.cols);
    // The counters are shared between cases, so they are cleared before each solve to count that
    // solve alone.
    lapack_test::counts() = {};
    bool used = false;
    EXPECT_EQ(a.solve_general_sparse(b, x, -1, &table, &used), c.ok);
    EXPECT_TRUE(used);
    EXPECT_EQ(lapack_test::counts().dgesv, c.dgesv_calls);
    EXPECT_EQ(lapack_test::counts().dgels, c.dgels_calls);
    // dgesv and dgels overwrite the matrix they are given, so the solve has to hand them a copy.
    for (int j = 0; j < c.cols; ++j)
      for (int i = 0; i < c.rows; ++i) ASSERT_EQ(a(i, j), keep(i, j));  // never overwritten
    // A refused case has no solution to compare.
    if (!c.ok) continue;
    // The cut-off 1000 lies above all these sizes, so the solve stays on its own path although the
    // table is passed; its result then serves as an independent check of x.
    ASSERT_TRUE(a.solve_general_sparse(b, own, 1000, &table, &used));
    EXPECT_FALSE(used);
    for (int i = 0; i < c.cols; ++i) EXPECT_NEAR(x[i], own[i], 1e-11);
  }
}
