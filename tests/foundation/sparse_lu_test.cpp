// The sparse LU and the square sparse solve: solutions against the dense LU on random sparse
// systems that need pivoting, singular systems reported as the dense LU reports them, the column
// order keeping fill down, and bad input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/sparse_col.h"
#include "foundation/linalg/sparse_lu.h"
#include "foundation/linalg/sparse_solve.h"

namespace m = Tarnis::zrv2::matrix::v1;

namespace {

// A random sparse n x n matrix of full rank whose rows are shuffled, so the diagonal is mostly zero
// and the factorisation has to pivot; entries per column about `per_column`, values of mixed scale.
m::matrix shuffled_sparse(int n, int per_column, unsigned seed, double scale_spread) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0), pick(0.0, 1.0);
  std::uniform_int_distribution<int> row(0, n - 1);
  m::matrix a(n, n);
  for (int j = 0; j < n; ++j) {
    a(j, j) = 2.0 + pick(rng);
    for (int k = 1; k < per_column; ++k) a(row(rng), j) += u(rng);
  }
  std::vector<int> perm(n);
  std::iota(perm.begin(), perm.end(), 0);
  std::shuffle(perm.begin(), perm.end(), rng);
  m::matrix out(n, n);
  for (int i = 0; i < n; ++i) {
    const double s = std::pow(10.0, scale_spread * u(rng));  // rows of mixed magnitude
    for (int j = 0; j < n; ++j) out(perm[i], j) = s * a(i, j);
  }
  return out;
}

m::vector random_vector(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  m::vector v(n);
  for (int i = 0; i < n; ++i) v[i] = u(rng);
  return v;
}

// max |A x + b| / (max row sum |A| * max |x| + max |b|).
double backward_error(const m::matrix& a, const m::vector& x, const m::vector& b) {
  double na = 0.0, nx = 0.0, nb = 0.0, nr = 0.0;
  for (int i = 0; i < a.rows(); ++i) {
    double sum = 0.0, r = b[i];
    for (int j = 0; j < a.cols(); ++j) {
      sum += std::fabs(a(i, j));
      r += a(i, j) * x[j];
    }
    na = std::max(na, sum);
    nb = std::max(nb, std::fabs(b[i]));
    nr = std::max(nr, std::fabs(r));
  }
  for (int j = 0; j < a.cols(); ++j) nx = std::max(nx, std::fabs(x[j]));
  return nr / (na * nx + nb);
}

// Dense own-path solve of A x = -b (the cut-off keeps the maths routines out).
bool dense_solve(const m::matrix& a, const m::vector& b, m::vector& x) {
  return a.solve_general_dense(b, x, nullptr, nullptr, 1 << 30);
}

}  // namespace

// The square sparse solve agrees with the dense LU to its accuracy on systems that need pivoting,
// small and large, with rows of equal and of widely mixed magnitude.
TEST(SparseLuTest, SolvesLikeTheDenseLu) {
  struct Case {
    int n, per_column;
    double scale_spread;  // rows scaled by up to 10^spread either way
  };
  const Case cases[] = {{1, 1, 0.0}, {7, 3, 0.0}, {60, 4, 2.0}, {128, 3, 0.0}, {300, 5, 3.0}, {600, 4, 1.0}};
  unsigned seed = 40;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "n " << c.n << ", per column " << c.per_column);
    const m::matrix a = shuffled_sparse(c.n, c.per_column, seed++, c.scale_spread);
    const m::vector b = random_vector(c.n, seed++);

    m::sparse_lu lu;
    ASSERT_TRUE(lu.factorise(m::sparse_col<double>(a)));
    m::vector x;
    ASSERT_TRUE(lu.solve(b, x));
    ASSERT_EQ(x.size(), c.n);
    m::vector minus_b(b);
    minus_b.scale_by(-1.0);
    EXPECT_LT(backward_error(a, x, minus_b), 1e-14);

    m::vector through_solve, dense;
    ASSERT_TRUE(a.solve_general_sparse(b, through_solve, -1, nullptr, nullptr));
    ASSERT_TRUE(dense_solve(a, b, dense));
    double largest = 0.0;
    for (int i = 0; i < c.n; ++i) largest = std::max(largest, std::fabs(dense[i]));
    for (int i = 0; i < c.n; ++i) {
      EXPECT_NEAR(through_solve[i], dense[i], 1e-10 * largest) << i;
      EXPECT_NEAR(x[i], -dense[i], 1e-10 * largest) << i;
    }
  }
}

// Singular systems are refused, as the dense LU refuses them: an empty column, two equal rows, a row
// that is the sum of two others (numerically singular only), a zero row.
TEST(SparseLuTest, SingularSystemsAreRefused) {
  const int n = 150;
  const m::matrix base = shuffled_sparse(n, 3, 7, 0.0);
  struct Case {
    const char* what;
    void (*spoil)(m::matrix&);
  };
  const Case cases[] = {
      {"empty column",
       [](m::matrix& a) {
         for (int i = 0; i < a.rows(); ++i) a(i, 17) = 0.0;
       }},
      {"equal rows",
       [](m::matrix& a) {
         for (int j = 0; j < a.cols(); ++j) a(90, j) = a(3, j);
       }},
      {"row sum of two others",
       [](m::matrix& a) {
         for (int j = 0; j < a.cols(); ++j) a(100, j) = a(4, j) - 0.5 * a(61, j);
       }},
      {"zero row",
       [](m::matrix& a) {
         for (int j = 0; j < a.cols(); ++j) a(12, j) = 0.0;
       }},
  };
  const m::vector b = random_vector(n, 8);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m::matrix a(base);
    c.spoil(a);
    m::sparse_lu lu;
    EXPECT_FALSE(lu.factorise(m::sparse_col<double>(a)));
    m::vector x;
    EXPECT_FALSE(lu.solve(b, x));
    EXPECT_FALSE(a.solve_general_sparse(b, x, -1, nullptr, nullptr));
    EXPECT_FALSE(dense_solve(a, b, x));
  }
}

// An arrow matrix (a full first row and column, a diagonal) fills completely when the hub column goes
// first; the column order takes it at the end, so the factor stays linear in n.
TEST(SparseLuTest, ColumnOrderKeepsArrowFillLinear) {
  const int n = 400;
  m::matrix a(n, n);
  for (int i = 0; i < n; ++i) {
    a(i, i) = 4.0 + 0.001 * i;
    a(0, i) = a(i, 0) = 1.0;
  }
  a(0, 0) = 2.0 * n;
  const m::sparse_col<double> s(a);

  const std::vector<int> order = m::minimum_degree_column_order(s);
  ASSERT_EQ(static_cast<int>(order.size()), n);
  std::vector<int> sorted(order);
  std::sort(sorted.begin(), sorted.end());
  for (int k = 0; k < n; ++k) ASSERT_EQ(sorted[k], k);
  // The hub goes when at most one other column is left (the two then tie).
  EXPECT_GE(std::find(order.begin(), order.end(), 0) - order.begin(), n - 2);

  m::sparse_lu lu;
  ASSERT_TRUE(lu.factorise(s));
  EXPECT_LE(lu.fill(), 4 * n);
  const m::vector b = random_vector(n, 3);
  m::vector x, dense;
  ASSERT_TRUE(lu.solve(b, x));
  ASSERT_TRUE(dense_solve(a, b, dense));
  for (int i = 0; i < n; ++i) EXPECT_NEAR(x[i], -dense[i], 1e-12);
}

// A tridiagonal (chain-like) matrix keeps its natural order and fills nothing beyond its band.
TEST(SparseLuTest, BandedMatrixFillsNothing) {
  const int n = 500;
  m::matrix a(n, n);
  for (int i = 0; i < n; ++i) {
    a(i, i) = 3.0;
    if (i > 0) a(i, i - 1) = -1.0;
    if (i + 1 < n) a(i, i + 1) = -1.2;
  }
  const m::sparse_col<double> s(a);
  m::sparse_lu lu;
  ASSERT_TRUE(lu.factorise(s));
  EXPECT_LE(lu.fill(), s.nnz() + n);
}

TEST(SparseLuTest, BadInputIsRefused) {
  m::sparse_lu lu;
  m::vector b = random_vector(4, 1), x;
  EXPECT_FALSE(lu.solve(b, x));  // nothing factorised
  EXPECT_FALSE(lu.factorise(m::sparse_col<double>()));
  EXPECT_FALSE(lu.factorise(m::sparse_col<double>(m::matrix(3, 4))));  // not square
  m::matrix a(4, 4);
  a.set_identity();
  a(2, 1) = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(lu.factorise(m::sparse_col<double>(a)));
  a(2, 1) = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(lu.factorise(m::sparse_col<double>(a)));
  a(2, 1) = 0.5;
  ASSERT_TRUE(lu.factorise(m::sparse_col<double>(a)));
  m::vector short_b(3);
  EXPECT_FALSE(lu.solve(short_b, x));
  ASSERT_TRUE(lu.solve(b, x));
  EXPECT_DOUBLE_EQ(x[1], b[1]);
  EXPECT_DOUBLE_EQ(x[2], b[2] - 0.5 * b[1]);
}

// Fewer rows than columns: the minimum-norm solution through the ordered normal equations equals
// the dense one, for a pattern whose rows share columns far apart (fill depends on the row order).
TEST(SparseSolveTest, OrderedNormalEquationsGiveTheMinimumNormSolution) {
  const int rows = 200, cols = 420;
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  m::matrix a(rows, cols);
  for (int i = 0; i < rows; ++i) {
    a(i, 2 * i) = 2.0 + u(rng);
    a(i, 2 * i + 1) = u(rng);
    a(i, (7 * i + 3) % cols) += u(rng);
    a(i, cols - 1 - (i % 20)) += 0.5 * u(rng);
  }
  const m::vector b = random_vector(rows, 6);
  m::vector sparse_x, dense_x;
  ASSERT_TRUE(a.solve_general_sparse(b, sparse_x, -1, nullptr, nullptr));
  ASSERT_TRUE(dense_solve(a, b, dense_x));
  for (int i = 0; i < cols; ++i) EXPECT_NEAR(sparse_x[i], dense_x[i], 1e-11) << i;
}

// A kept column order answers for a matrix of the same pattern whatever its values, and only then:
// a changed shape, an entry dropped (a value that became exactly zero) or added, a row moved to
// another column each compute the order again, and every answer is the order a fresh computation
// gives.
TEST(SparseOrderCacheTest, KeptOrderServesTheSamePatternOnly) {
  const int n = 60;
  const m::matrix base = shuffled_sparse(n, 3, 21, 0.0);
  struct Case {
    const char* what;
    bool same_pattern;
    void (*change)(m::matrix&);
  };
  const Case cases[] = {
      {"new values, same pattern", true,
       [](m::matrix& a) {
         for (int j = 0; j < a.cols(); ++j)
           for (int i = 0; i < a.rows(); ++i)
             if (a(i, j) != 0.0) a(i, j) *= 1.0 + 0.01 * ((i + j) % 7);
       }},
      {"an entry became zero", false,
       [](m::matrix& a) {
         for (int i = 0; i < a.rows(); ++i)
           if (i != 40 && a(i, 40) != 0.0) {
             a(i, 40) = 0.0;
             return;
           }
       }},
      {"an entry added", false, [](m::matrix& a) { a(5, a.cols() - 3) += 0.25; }},
      {"an entry moved to another row", false,
       [](m::matrix& a) {
         for (int i = 0; i < a.rows(); ++i)
           if (a(i, 9) != 0.0 && a((i + 1) % a.rows(), 9) == 0.0) {
             std::swap(a(i, 9), a((i + 1) % a.rows(), 9));
             return;
           }
       }},
      {"a bordered larger matrix", false,
       [](m::matrix& a) {
         m::matrix bigger(a.rows() + 1, a.cols() + 1);
         for (int j = 0; j < a.cols(); ++j)
           for (int i = 0; i < a.rows(); ++i) bigger(i, j) = a(i, j);
         bigger(a.rows(), a.cols()) = 1.0;
         a = bigger;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m::sparse_column_order_cache cache;
    const m::sparse_col<double> first(base);
    EXPECT_EQ(cache.order_for(first), m::minimum_degree_column_order(first));
    EXPECT_FALSE(cache.reused());
    EXPECT_EQ(cache.order_for(first), m::minimum_degree_column_order(first));
    EXPECT_TRUE(cache.reused());

    m::matrix changed(base);
    c.change(changed);
    const m::sparse_col<double> second(changed);
    const std::vector<int> fresh = m::minimum_degree_column_order(second);
    EXPECT_EQ(cache.order_for(second), fresh);
    EXPECT_EQ(cache.reused(), c.same_pattern);
    // The new pattern is the kept one now; the old one is computed again.
    EXPECT_EQ(cache.order_for(second), fresh);
    EXPECT_TRUE(cache.reused());
    EXPECT_EQ(cache.order_for(first), m::minimum_degree_column_order(first));
    EXPECT_EQ(cache.reused(), c.same_pattern);
  }
  m::sparse_column_order_cache cache;
  EXPECT_TRUE(cache.order_for(m::sparse_col<double>()).empty());
  cache.clear();
  EXPECT_FALSE(cache.reused());
}

// Solves that share one cache over a run of systems (square and wide, their patterns changing
// between some of the steps as a Newton loop's Jacobians do when an entry vanishes or a row is
// activated) give bit for bit the solutions of solves without a cache; a singular system between
// them is still refused.
TEST(SparseOrderCacheTest, SolvesThroughTheCacheEqualFreshSolves) {
  const int n = 70;
  std::vector<m::matrix> steps;
  m::matrix a = shuffled_sparse(n, 3, 31, 1.0);
  a(17, 50) = 0.0;
  steps.push_back(a);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i)
      if (a(i, j) != 0.0) a(i, j) *= 1.0 + 0.001 * (i % 5);
  steps.push_back(a);  // same pattern, new values
  a(17, 50) = 1.5;
  steps.push_back(a);  // pattern changed
  steps.push_back(a);  // and kept
  m::matrix singular(a);
  for (int j = 0; j < n; ++j) singular(60, j) = singular(2, j);
  steps.push_back(singular);
  steps.push_back(a);
  m::matrix wide(n - 20, n);  // fewer equations than unknowns: the normal equations' row order
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n - 20; ++i) wide(i, j) = a(i, j);
  for (int i = 0; i < n - 20; ++i) wide(i, (3 * i + 7) % n) += 0.5;
  steps.push_back(wide);
  steps.push_back(wide);
  steps.push_back(a);

  // Steps whose order must come from the cache: those repeating the previous pattern.
  const bool kept[] = {false, true, false, true, false, false, false, true, false};
  ASSERT_EQ(std::size(kept), steps.size());
  m::sparse_column_order_cache cache;
  for (std::size_t k = 0; k < steps.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "step " << k);
    const m::sparse_col<double> s(steps[k]);
    const m::vector b = random_vector(s.rows(), 50 + static_cast<unsigned>(k));
    m::vector cached, fresh;
    const bool solved_cached = m::solve_sparse_system(s, b, cached, nullptr, &cache);
    const bool solved_fresh = m::solve_sparse_system(s, b, fresh);
    ASSERT_EQ(solved_cached, solved_fresh);
    EXPECT_EQ(solved_fresh, k != 4);
    if (k != 4 && k != 5) {
      EXPECT_EQ(cache.reused(), kept[k]);
    }
    if (!solved_fresh) continue;
    ASSERT_EQ(cached.size(), fresh.size());
    for (int i = 0; i < fresh.size(); ++i) ASSERT_EQ(cached[i], fresh[i]) << i;
  }
}
