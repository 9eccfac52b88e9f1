/*
 * Exercises a dense solver whose x satisfies A x + b = 0, so the right-hand side enters negated,
 * both on its own path and when the work goes to a table of LAPACK-style routines. The last
 * argument of a solve is a size cut-off: -1 takes the default and 0 hands over even the smallest
 * system, provided the table is complete. The used flag reports which path was chosen, not whether
 * it succeeded. The fakes share the counter fake_calls, which must be zeroed before a test reads
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/maths_callbacks.h"
#include "lapack_loader.h"

namespace m = Tarnis::zrv2::matrix::v1;

namespace {

m::matrix random_system(int rows, int cols, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  m::matrix a(rows, cols);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) a(i, j) = u(rng);
  // Only the leading square block has a diagonal: a 2 x 5 system gets two raised entries, each
  // moved from [-1, 1) to [3, 5).
  int k = rows < cols ? rows : cols;
  for (int i = 0; i < k; ++i) a(i, i) += 4.0;  // well conditioned
  return a;
}

m::vector random_vector(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  m::vector v(n);
  for (int i = 0; i < n; ++i) v[i] = u(rng);
  return v;
}

// Largest |A x + b|.
double residual(const m::matrix& a, const m::vector& x, const m::vector& b) {
  // b is added rather than subtracted because the solver returns x with A x = -b, so an exact
  // answer leaves zero.
  m::vector r = m::multiply_vector(a, x);
  r.add(b);
  return r.max_abs();
}

// Fake routines for paths that need no real library.
int fake_calls = 0;
// A positive info is how dgesv reports a zero pivot, here the third; a and b are left as they
// came.
void failing_dgesv(int*, int*, double*, int*, int*, double*, int*, int* info) {
  ++fake_calls;
  *info = 3;
}
// Plays a successful solve that destroys its matrix, much as the real routine leaves its factors
// there. It writes n * n consecutive values, so it suits a matrix stored without gaps between
// columns.
void scribbling_dgesv(int* n, int*, double* a, int*, int*, double* b, int*, int* info) {
  ++fake_calls;
  for (int i = 0; i < *n * *n; ++i) a[i] = -99.0;
  for (int i = 0; i < *n; ++i) b[i] = 1.0;
  *info = 0;
}
// An lwork of -1 is LAPACK's workspace query. Only that query fails here, while the solve itself
// would report success, so the failure shows only if info is checked after the query too.
void failing_query_dgels(char*, int*, int*, int*, double*, int*, double*, int*, double* work, int* lwork, int* info) {
  ++fake_calls;
  if (*lwork == -1) work[0] = 1.0;
  *info = *lwork == -1 ? -10 : 0;
}
void unused_dgesdd(char*, int*, int*, double*, int*, double*, double*, int*, double*, int*, double*, int*, int*,
                   int* info) {
  ++fake_calls;
  *info = 1;
}

}  // namespace

TEST(GeneralDenseSolveTest, WorkedValues) {
  m::matrix row(1, 2);
  row(0, 0) = 3.0;
  row(0, 1) = 4.0;
  m::vector b(1), x(2);
  b[0] = 5.0;
  bool used = true;
  ASSERT_TRUE(row.solve_general_dense(b, x, &used, nullptr, -1));
  EXPECT_FALSE(used);
  // The minimum-norm answer is -A^T (A A^T)^-1 b: A A^T is 9 + 16 = 25, 5 / 25 is 0.2, and -0.2
  // times (3, 4) gives (-0.6, -0.8).
  EXPECT_NEAR(x[0], -0.6, 1e-15);
  EXPECT_NEAR(x[1], -0.8, 1e-15);

  m::matrix id(2, 2);
  id.set_identity();
  m::vector b2(2), x2;  // x too short: grown
  b2[0] = 3.0;
  b2[1] = 5.0;
  ASSERT_TRUE(id.solve_general_dense(b2, x2, nullptr, nullptr, -1));
  EXPECT_EQ(x2[0], -3.0);
  EXPECT_EQ(x2[1], -5.0);

  // Three rows, two columns: the 3 x 3 row normal matrix is singular.
  m::matrix tall = random_system(3, 2, 5);
  m::vector b3 = random_vector(3, 6), x3(2);
  EXPECT_FALSE(tall.solve_general_dense(b3, x3, nullptr, nullptr, -1));
}

TEST(GeneralDenseSolveTest, RandomSystemsSolveNegatedRightHandSide) {
  const int shapes[][2] = {{1, 1}, {2, 2}, {3, 3}, {12, 12}, {2, 5}, {7, 30}, {40, 60}};
  unsigned seed = 100;
  for (const auto& s : shapes) {
    SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
    m::matrix a = random_system(s[0], s[1], seed++);
    m::vector b = random_vector(s[0], seed++), x(s[1]);
    ASSERT_TRUE(a.solve_general_dense(b, x, nullptr, nullptr, -1));
    EXPECT_LT(residual(a, x, b), 1e-12);
    if (s[0] < s[1]) {
      // Minimum norm: x lies in the row space, x = A^T y.
      m::matrix at = a.transposed();
      m::vector y(s[0]);
      m::vector check(s[1]);
      // y satisfies A A^T y = -b, so A^T y already carries the minus sign and must equal x without
      // another negation.
      ASSERT_TRUE(m::multiply(a, at).solve_general_dense(b, y, nullptr, nullptr, -1));
      a.transposed_multiply_into(y, check);
      for (int i = 0; i < s[1]; ++i) EXPECT_NEAR(check[i], x[i], 1e-12);
    }
  }
}

TEST(GeneralDenseSolveTest, BadInputFails) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  m::vector x(2), b(2);
  EXPECT_FALSE(m::matrix().solve_general_dense(b, x, nullptr, nullptr, -1));
  m::matrix a(2, 2);
  a.set_identity();
  EXPECT_FALSE(a.solve_general_dense(m::vector(1), x, nullptr, nullptr, -1));  // short b
  b[1] = nan;
  EXPECT_FALSE(a.solve_general_dense(b, x, nullptr, nullptr, -1));
  // b is made finite again so that the infinite matrix entry is the sole reason for the next
  // refusal.
  b[1] = 0.0;
  a(0, 1) = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(a.solve_general_dense(b, x, nullptr, nullptr, -1));
}

TEST(MathsHandOverTest, TableCompletenessAndLookup) {
  ZRV_maths_frustum_function_table table{};
  EXPECT_FALSE(m::maths_table_complete(nullptr));
  EXPECT_FALSE(m::maths_table_complete(&table));
  table.dgesv = &failing_dgesv;
  table.dgesdd = &unused_dgesdd;
  EXPECT_FALSE(m::maths_table_complete(&table));
  table.dgels = &failing_query_dgels;
  // The fourth member is still null, so completeness depends on the three routines alone.
  EXPECT_TRUE(m::maths_table_complete(&table));

  ZRV_dgesv_function dgesv = nullptr;
  ZRV_dgels_function dgels = nullptr;
  // A null output pointer skips that routine, here dgesdd.
  m::maths_functions(&table, &dgels, nullptr, &dgesv);
  EXPECT_EQ(dgesv, &failing_dgesv);
  EXPECT_EQ(dgels, &failing_query_dgels);
  m::maths_functions(nullptr, &dgels, nullptr, &dgesv);  // nothing for a missing table
  EXPECT_EQ(dgesv, &failing_dgesv);
}

TEST(MathsHandOverTest, IncompleteTableKeepsOwnPath) {
  ZRV_maths_frustum_function_table table{&failing_query_dgels, &unused_dgesdd, nullptr, nullptr};
  // 120 rows lie above the default cut-off, so only the null dgesv entry keeps this solve on its
  // own path.
  m::matrix a = random_system(120, 120, 9);
  m::vector b = random_vector(120, 10), x(120);
  bool used = true;
  fake_calls = 0;
  ASSERT_TRUE(a.solve_general_dense(b, x, &used, &table, -1));
  EXPECT_FALSE(used);
  EXPECT_EQ(fake_calls, 0);
  EXPECT_LT(residual(a, x, b), 1e-11);
}

TEST(MathsHandOverTest, RoutineFailuresAndPrivateCopies) {
  ZRV_maths_frustum_function_table table{&failing_query_dgels, &unused_dgesdd, &failing_dgesv, nullptr};
  m::vector x(3);
  x[0] = 42.0;
  bool used = false;

  m::matrix square = random_system(3, 3, 1);
  m::vector b = random_vector(3, 2);
  EXPECT_FALSE(square.solve_general_dense(b, x, &used, &table, 0));
  // A failed routine is reported as a failure; there is no second attempt on the own path, which
  // could solve this matrix.
  EXPECT_TRUE(used);
  EXPECT_EQ(x[0], 42.0);  // untouched on failure

  m::matrix wide = random_system(2, 3, 3);
  EXPECT_FALSE(wide.solve_general_dense(random_vector(2, 4), x, &used, &table, 0));
  EXPECT_EQ(x[0], 42.0);

  fake_calls = 0;
  m::matrix tall = random_system(3, 2, 5);
  EXPECT_FALSE(tall.solve_general_dense(b, x, &used, &table, 0));  // more rows: fails at once
  // The flag is set although no routine ran: the hand-over was decided before the shape was
  // rejected.
  EXPECT_TRUE(used);
  EXPECT_EQ(fake_calls, 0);

  m::vector w(2);
  EXPECT_FALSE(tall.svd(w, nullptr, nullptr, &used, &table, 0));
  EXPECT_TRUE(used);

  // The routine may overwrite what it is given, never the caller's matrix.
  table.dgesv = &scribbling_dgesv;
  m::matrix keep(square);
  ASSERT_TRUE(square.solve_general_dense(b, x, &used, &table, 0));
  // The fake's 1.0 arrives with its sign unchanged, so the negation has to be applied to b before
  // the call and not to the result.
  EXPECT_EQ(x[2], 1.0);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(square(i, j), keep(i, j));
}

TEST(MathsHandOverTest, LapackAgreesWithOwnSolves) {
  REQUIRE_LAPACK();
  ZRV_maths_frustum_function_table table = lapack_test::table();
  const int shapes[][2] = {{1, 1}, {6, 6}, {25, 25}, {1, 2}, {10, 17}, {30, 80}};
  unsigned seed = 200;
  for (const auto& s : shapes) {
    SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
    m::matrix a = random_system(s[0], s[1], seed++);
    m::vector b = random_vector(s[0], seed++), own(s[1]), theirs;
    bool used = true;
    ASSERT_TRUE(a.solve_general_dense(b, own, &used, &table, -1));
    EXPECT_FALSE(used);
    ASSERT_TRUE(a.solve_general_dense(b, theirs, &used, &table, 0));
    EXPECT_TRUE(used);
    ASSERT_EQ(theirs.size(), s[1]);
    for (int i = 0; i < s[1]; ++i) EXPECT_NEAR(own[i], theirs[i], 1e-12);
  }
}

TEST(MathsHandOverTest, CutOffDecidesExactly) {
  REQUIRE_LAPACK();
  ZRV_maths_frustum_function_table table = lapack_test::table();
  struct Case {
    int rows, cols, cutoff;
    bool handed_over;
  };
  // The row count decides, and it must exceed the cut-off: by default 100 x 150 stays and 101 x
  // 150 goes, while 50 rows go at 49 and stay at 50.
  const Case cases[] = {
      {100, 100, -1, false}, {101, 101, -1, true}, {100, 150, -1, false},
      {101, 150, -1, true},  {50, 50, 49, true},   {50, 50, 50, false},
  };
  unsigned seed = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols << " cut-off " << c.cutoff);
    m::matrix a = random_system(c.rows, c.cols, seed++);
    m::vector b = random_vector(c.rows, seed++), x(c.cols);
    lapack_test::counts() = {};
    // Starts as the opposite of the expected value, so the check passes only if the solve writes
    // the flag.
    bool used = !c.handed_over;
    EXPECT_EQ(a.use_maths_callbacks(&table, c.cutoff), c.handed_over);
    ASSERT_TRUE(a.solve_general_dense(b, x, &used, &table, c.cutoff));
    EXPECT_EQ(used, c.handed_over);
    int calls = lapack_test::counts().dgesv + lapack_test::counts().dgels;
    // A square system takes one dgesv call; a wide one takes two dgels calls, the workspace query
    // and then the solve.
    EXPECT_EQ(calls, c.handed_over ? (c.rows == c.cols ? 1 : 2) : 0);
    EXPECT_LT(residual(a, x, b), 1e-10);
  }
}
