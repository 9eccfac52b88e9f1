/*
 * Checks the small linear solvers and the dense LU code against worked values and residuals. Both
 * share one sign convention: they find x with a * x = -b, so expected results are the negatives of
 * the usual solution. A small solver is first bound to raw pointers for matrix, right-hand side
 * and result; solve then writes through them and returns false for a singular or unusable system.
 * The dense LU code has to decompose before it can solve, and it overwrites the vector it is
 * given.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "foundation/linalg/dense_lu.h"
#include "foundation/linalg/linear_system.h"

namespace m = Tarnis::zrv2::matrix::v1;

namespace {

// Solves a row-major system with a freshly made system of the matching size.
bool solve_rows(const std::vector<double>& a, const std::vector<double>& b, std::vector<double>& x) {
  int n = static_cast<int>(b.size());
  std::unique_ptr<m::linear_system> s(m::make_linear_system(n));
  // Size x before bind takes its address: a later resize could move the storage and leave the
  // solver with a stale pointer.
  x.assign(n, 0.0);
  s->bind(a.data(), b.data(), x.data());
  return s->solve();
}

}  // namespace

TEST(LinearSystemTest, WorkedValuesAndSingularityTests) {
  struct Case {
    const char* name;
    std::vector<double> a, b, x;  // empty x: singular
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In the permuted case the rows read 2*x1 = -2, 4*x2 = -8 and x0 = -3, hence {-3, -1, -2}. The
  // tiny scaled identity has independent rows, yet counts as singular for its size alone.
  const Case cases[] = {
      {"1x1", {4.0}, {2.0}, {-0.5}},
      {"1x1 absolute test", {1e-15}, {1.0}, {}},
      {"2x2 identity", {1, 0, 0, 1}, {3, 5}, {-3, -5}},
      {"2x2 nearly dependent", {1, 2, 2, 4.000000000000001}, {1, 1}, {}},
      {"2x2 tiny scaled identity", {1e-15, 0, 0, 1e-15}, {1, 1}, {}},
      {"3x3 permuted", {0, 2, 0, 0, 0, 4, 1, 0, 0}, {2, 8, 3}, {-3, -1, -2}},
      {"nxn zero row", {1, 2, 0, 0, 0, 0, 4, 0, 1}, {1, 1, 1}, {}},
      {"nxn row 1e-16 smaller", {1, 2, 0, 1e-16, 0, 0, 4, 0, 1}, {1, 1, 1}, {}},
      {"nxn dependent rows", {1, 2, 3, 2, 4, 6, 1, 0, 1}, {1, 1, 1}, {}},
      {"1x1 NaN", {nan}, {1.0}, {}},
      {"2x2 NaN rhs", {1, 0, 0, 1}, {nan, 1}, {}},
      {"nxn NaN entry", {1, 0, 0, 0, nan, 0, 0, 0, 1}, {1, 1, 1}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> x;
    bool ok = solve_rows(c.a, c.b, x);
    ASSERT_EQ(ok, !c.x.empty());
    for (std::size_t i = 0; i < c.x.size(); ++i) EXPECT_NEAR(x[i], c.x[i], 1e-14);
  }
}

TEST(LinearSystemTest, RandomSystemsSatisfyNegatedRightHandSide) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n : {3, 5, 10, 11, 25}) {
    SCOPED_TRACE(n);
    std::vector<double> a(n * n), b(n), x;
    for (double& v : a) v = u(rng);
    // Each diagonal entry ends up at least n - 1, which the other entries of its row cannot exceed
    // in sum: for n = 3, at least 2 against at most 2.
    for (int i = 0; i < n; ++i) a[i + i * n] += n;  // well conditioned
    for (double& v : b) v = u(rng);
    ASSERT_TRUE(solve_rows(a, b, x));
    for (int i = 0; i < n; ++i) {
      double r = b[i];
      for (int j = 0; j < n; ++j) r += a[j + i * n] * x[j];
      EXPECT_NEAR(r, 0.0, 1e-12);
    }
  }
}

TEST(LinearSystemTest, StoredDecompositionIsReusedAndArraysSized) {
  m::linear_system_nxn ten(10), eleven(11);
  EXPECT_TRUE(ten.arrays_inline());
  EXPECT_FALSE(eleven.arrays_inline());

  double a[9] = {2, 0, 0, 0, 4, 0, 0, 0, 8};
  double b[3] = {2, 4, 8}, x[3];
  m::linear_system_nxn s(3);
  s.bind(a, b, x);
  ASSERT_TRUE(s.solve());
  EXPECT_DOUBLE_EQ(x[2], -1.0);
  // Change the matrix but keep the decomposition: the old factors still apply.
  a[8] = 1.0;
  // Fresh factors would give -8 / 1 = -8 here, so a result of -1 proves that the stored ones were
  // used.
  s.set_factorise(false);
  ASSERT_TRUE(s.solve());
  EXPECT_DOUBLE_EQ(x[2], -1.0);
  s.set_factorise(true);
  ASSERT_TRUE(s.solve());
  EXPECT_DOUBLE_EQ(x[2], -8.0);

  // Unbound or empty systems fail instead of dereferencing null.
  m::linear_system_2x2 unbound;
  EXPECT_FALSE(unbound.solve());
  m::linear_system_nxn empty(0);
  // Real pointers are bound, so the zero size alone has to make solve fail.
  empty.bind(a, b, x);
  EXPECT_FALSE(empty.solve());
}

TEST(LinearSystemTest, TwoByTwoStoresDeterminantAndThreeByThreeUsesCramer) {
  double a[4] = {2, 1, 1, 3}, b[2] = {1, 2}, x[2];
  m::linear_system_2x2 s;
  s.bind(a, b, x);
  ASSERT_TRUE(s.solve());
  EXPECT_DOUBLE_EQ(s.determinant(), 5.0);
  EXPECT_NEAR(2 * x[0] + x[1], -1.0, 1e-15);
  // The determinant becomes 2 * 0.5 - 1 * 1 = 0. No new bind is needed, as the solver reads a
  // through the pointer it holds.
  a[3] = 0.5;
  EXPECT_FALSE(s.solve());
  EXPECT_EQ(s.determinant(), 0.0);

  double c[9] = {2, 1, 0, 1, 3, 1, 0, 1, 4}, d[3] = {1, 2, 3}, y[3];
  m::linear_system_3x3 t;
  t.bind(c, d, y);
  ASSERT_TRUE(t.solve());
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(c[3 * i] * y[0] + c[3 * i + 1] * y[1] + c[3 * i + 2] * y[2], -d[i], 1e-14);
}

TEST(DenseLuTest, DecomposeSolveAndInvert) {
  m::matrix a(3, 3);
  a(0, 1) = 2.0;
  a(1, 2) = 4.0;
  a(2, 0) = 1.0;
  a(2, 2) = 1.0;
  m::dense_lu lu(a);
  ASSERT_TRUE(lu.decompose());
  m::vector b(3);
  b[0] = 2.0;
  b[1] = 8.0;
  b[2] = 3.0;
  // solve works in place, so x starts as a copy and b stays available for the check.
  m::vector x(b);
  lu.solve(x);
  m::vector r = m::multiply_vector(a, x);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(r[i], -b[i], 1e-14);

  m::matrix d(2, 2);
  d(0, 0) = 2.0;
  d(1, 1) = 4.0;
  m::matrix inv;
  ASSERT_TRUE(m::invert(d, inv, true));
  EXPECT_DOUBLE_EQ(inv(0, 0), 0.5);
  EXPECT_DOUBLE_EQ(inv(1, 1), 0.25);
  EXPECT_EQ(inv(0, 1), 0.0);

  m::matrix tiny(2, 2);
  tiny(0, 0) = 1.0;
  tiny(1, 1) = 1e-31;
  // The second pivot is not zero, but 1e-31 is small enough to be refused.
  EXPECT_FALSE(m::dense_lu(tiny).decompose());
  EXPECT_FALSE(m::invert(tiny, inv, false));
  EXPECT_FALSE(m::invert(m::matrix(2, 3), inv, false));

  // Solving before a successful decomposition leaves b alone.
  m::dense_lu fresh(d);
  m::vector untouched(2);
  untouched[0] = 1.0;
  fresh.solve(untouched);
  EXPECT_EQ(untouched[0], 1.0);
}
