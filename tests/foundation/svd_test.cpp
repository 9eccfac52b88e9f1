#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "foundation/linalg/dense_matrix.h"
#include "lapack_loader.h"

namespace m = Tarnis::zrv2::matrix::v1;

namespace {

m::matrix random_matrix(int rows, int cols, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  m::matrix a(rows, cols);
  for (int j = 0; j < cols; ++j)
    for (int i = 0; i < rows; ++i) a(i, j) = u(rng);
  return a;
}

// Largest |A - U diag(w) V^T| over the leading k singular triples.
double reconstruction_error(const m::matrix& a, const m::vector& w, const m::matrix& u, const m::matrix& v, int k) {
  double worst = 0.0;
  for (int i = 0; i < a.rows(); ++i)
    for (int j = 0; j < a.cols(); ++j) {
      double s = 0.0;
      for (int p = 0; p < k; ++p) s += u(i, p) * w[p] * v(j, p);
      worst = std::fmax(worst, std::fabs(s - a(i, j)));
    }
  return worst;
}

// Largest |Q^T Q - I| over the first k columns.
double orthogonality_error(const m::matrix& q, int k) {
  double worst = 0.0;
  for (int a = 0; a < k; ++a)
    for (int b = 0; b < k; ++b) {
      double s = 0.0;
      for (int i = 0; i < q.rows(); ++i) s += q(i, a) * q(i, b);
      worst = std::fmax(worst, std::fabs(s - (a == b ? 1.0 : 0.0)));
    }
  return worst;
}

}  // namespace

TEST(SvdTest, WorkedValues) {
  m::matrix d(2, 2);
  d(0, 0) = -2.0;
  d(1, 1) = 3.0;
  m::vector w(2);
  m::matrix u, v;
  bool used = true;
  ASSERT_TRUE(d.svd(w, &u, &v, &used, nullptr, -1));
  EXPECT_FALSE(used);
  EXPECT_DOUBLE_EQ(w[0], 2.0);
  EXPECT_DOUBLE_EQ(w[1], 3.0);
  EXPECT_DOUBLE_EQ(u(0, 0), -1.0);
  EXPECT_DOUBLE_EQ(u(1, 1), -1.0);
  EXPECT_DOUBLE_EQ(v(0, 0), 1.0);
  EXPECT_DOUBLE_EQ(v(1, 1), -1.0);
  EXPECT_EQ(u(0, 1), 0.0);
  EXPECT_EQ(v(1, 0), 0.0);

  m::matrix zero(2, 2);
  ASSERT_TRUE(zero.svd(w, &u, &v, nullptr, nullptr, -1));
  EXPECT_EQ(w[0], 0.0);
  EXPECT_EQ(w[1], 0.0);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      EXPECT_EQ(u(i, j), i == j ? 1.0 : 0.0);
      EXPECT_EQ(v(i, j), i == j ? 1.0 : 0.0);
    }
}

TEST(SvdTest, RandomShapesReconstruct) {
  // Tall, square, wide, and sizes that exercise the eight-row kernel and its remainder.
  const int shapes[][2] = {{1, 1}, {5, 3}, {4, 4}, {3, 7}, {17, 9}, {12, 12}, {9, 20}, {40, 33}};
  unsigned seed = 1;
  for (const auto& s : shapes) {
    SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
    m::matrix a = random_matrix(s[0], s[1], seed++);
    m::vector w(0);
    m::matrix u, v;
    ASSERT_TRUE(a.svd(w, &u, &v, nullptr, nullptr, -1));
    ASSERT_EQ(w.size(), s[1]);  // grown to cols values
    EXPECT_EQ(u.rows(), s[0]);
    EXPECT_EQ(u.cols(), s[1]);
    EXPECT_EQ(v.rows(), s[1]);
    EXPECT_LT(reconstruction_error(a, w, u, v, s[1]), 1e-12);
    EXPECT_LT(orthogonality_error(v, s[1]), 1e-12);
    int k = s[0] < s[1] ? s[0] : s[1];
    for (int i = 0; i < s[1]; ++i) EXPECT_GE(w[i], 0.0);
    if (s[0] >= s[1]) {
      EXPECT_LT(orthogonality_error(u, k), 1e-12);
    }
    // Values without vectors agree with the full decomposition.
    m::vector w_only(s[1]);
    ASSERT_TRUE(a.svd(w_only, nullptr, nullptr, nullptr, nullptr, -1));
    for (int i = 0; i < s[1]; ++i) EXPECT_NEAR(w_only[i], w[i], 1e-12);
  }
}

TEST(SvdTest, SolveIgnoresZeroedDirections) {
  m::matrix a = random_matrix(6, 4, 11);
  m::vector w(4);
  m::matrix u, v;
  ASSERT_TRUE(a.svd(w, &u, &v, nullptr, nullptr, -1));
  m::vector b(6);
  for (int i = 0; i < 6; ++i) b[i] = i - 2.5;

  // Full rank: the least-squares solution of A x = -b satisfies A^T (A x + b) = 0.
  m::vector x(4);
  u.svd_solve(w, v, b, x);
  m::vector r = m::multiply_vector(a, x);
  r.add(b);
  m::vector normal(4);
  a.transposed_multiply_into(r, normal);
  EXPECT_LT(normal.max_abs(), 1e-12);

  // Zeroing one value removes its direction: x has no component along that column of V.
  w[1] = 0.0;
  u.svd_solve(w, v, b, x);
  double along = 0.0;
  for (int i = 0; i < 4; ++i) along += v(i, 1) * x[i];
  EXPECT_NEAR(along, 0.0, 1e-14);

  // 2 x 2 worked case: w = (2, 0) keeps only the first direction.
  m::matrix id(2, 2);
  id.set_identity();
  m::vector w2(2), b2(2), x2(2);
  w2[0] = 2.0;
  b2[0] = 4.0;
  b2[1] = 7.0;
  id.svd_solve(w2, id, b2, x2);
  EXPECT_DOUBLE_EQ(x2[0], -2.0);
  EXPECT_EQ(x2[1], 0.0);
}

TEST(SvdTest, BadInputFails) {
  m::vector w;
  m::matrix u, v;
  EXPECT_FALSE(m::matrix().svd(w, &u, &v, nullptr, nullptr, -1));
  m::matrix a(2, 2);
  a(1, 0) = std::numeric_limits<double>::quiet_NaN();
  bool used = true;
  EXPECT_FALSE(a.svd(w, &u, &v, &used, nullptr, -1));
  EXPECT_FALSE(used);
  a(1, 0) = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(a.svd(w, &u, &v, nullptr, nullptr, -1));
}

TEST(SvdTest, AgreesWithLapack) {
  REQUIRE_LAPACK();
  ZRV_maths_frustum_function_table table = lapack_test::table();
  const int shapes[][2] = {{8, 5}, {6, 6}, {5, 9}, {30, 24}};
  unsigned seed = 40;
  for (const auto& s : shapes) {
    SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1]);
    m::matrix a = random_matrix(s[0], s[1], seed++);
    int k = s[0] < s[1] ? s[0] : s[1];
    m::vector own(s[1]), theirs(k);
    m::matrix u_own, v_own, u, v;
    bool used = false;
    ASSERT_TRUE(a.svd(own, &u_own, &v_own, &used, &table, -1));
    EXPECT_FALSE(used);
    ASSERT_TRUE(a.svd(theirs, &u, &v, &used, &table, 0));  // cut-off 0: every size is handed over
    EXPECT_TRUE(used);
    EXPECT_EQ(u.rows(), s[0]);
    EXPECT_EQ(u.cols(), s[0]);
    EXPECT_EQ(v.cols(), s[1]);
    EXPECT_LT(reconstruction_error(a, theirs, u, v, k), 1e-12);
    // Same values once sorted (the own ones are not sorted; extra ones of a wide matrix are 0).
    own.sort_descending();
    for (int i = 0; i < k; ++i) EXPECT_NEAR(own[i], theirs[i], 1e-12);
    for (int i = k; i < s[1]; ++i) EXPECT_NEAR(own[i], 0.0, 1e-12);
  }
}
