// Rank analysis, truncated least squares, ordered decomposition and the eigen-kernels of the
// singular steps, checked against matrices built from known singular values and reconstructions.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "interface/manager_globals.h"
#include "numeric/matrix_row.h"
#include "numeric/row_list.h"
#include "numeric/svd.h"

namespace {

namespace mx = Tarnis::zrv2::matrix::v1;

constexpr double kLinear = 1e-8;
constexpr double kAngular = 1e-11;

// Deterministic values in [-1, 1).
struct Lcg {
  std::uint64_t state;
  double next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 52) - 1.0;
  }
};

// An n x n orthogonal matrix by Gram-Schmidt on seeded columns.
mx::matrix orthogonal(int n, std::uint64_t seed) {
  Lcg g{seed};
  mx::matrix q(n, n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) q(i, j) = g.next();
    for (int k = 0; k < j; ++k) {
      double d = 0.0;
      for (int i = 0; i < n; ++i) d += q(i, j) * q(i, k);
      for (int i = 0; i < n; ++i) q(i, j) -= d * q(i, k);
    }
    double norm = 0.0;
    for (int i = 0; i < n; ++i) norm += q(i, j) * q(i, j);
    norm = std::sqrt(norm);
    for (int i = 0; i < n; ++i) q(i, j) /= norm;
  }
  return q;
}

// U diag(sigma) V^T with seeded orthogonal U and V.
mx::matrix with_singular_values(const std::vector<double>& sigma, std::uint64_t seed) {
  const int n = static_cast<int>(sigma.size());
  const mx::matrix u = orthogonal(n, seed), v = orthogonal(n, seed * 7 + 3);
  mx::matrix a(n, n);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      double s = 0.0;
      for (int k = 0; k < n; ++k) s += u(i, k) * sigma[static_cast<std::size_t>(k)] * v(j, k);
      a(i, j) = s;
    }
  return a;
}

mx::matrix from_rows(const std::vector<std::vector<double>>& rows) {
  const int r = static_cast<int>(rows.size());
  const int c = static_cast<int>(rows[0].size());
  mx::matrix a(r, c);
  for (int i = 0; i < r; ++i)
    for (int j = 0; j < c; ++j) a(i, j) = rows[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
  return a;
}

class SvdKernelTest : public ::testing::Test {
 protected:
  ZRV2_manager_globals kit{nullptr, kLinear, kAngular};
};

TEST_F(SvdKernelTest, RankFollowsTheCutWalk) {
  struct Case {
    std::vector<double> sigma;
    int strict;
    int mode;
    int rank;
  };
  const Case cases[] = {
      {{10.0, 1e-3, 1e-12}, 0, 0, 2},     // negligible smallest value
      {{2.0, 1.5, 0.5}, 0, 0, 3},         // no gap below 1
      {{1.0, 1.0, 1.0, 1.0}, 0, 0, 4},    // well conditioned
      {{3.0, 0.5, 1e-6, 1e-7}, 0, 0, 2},  // hard gap (0.5 / 1e-6) among values below 1
      {{3.0, 0.5, 1e-6, 1e-7}, 0, 1, 4},  // mode 1: the ratio 5e5 is only a soft gap
      {{1.0, 1e-3, 1e-9}, 1, 0, 2},       // strict: the ratio 1e6 is still a hard gap
      {{1.0, 1e-3, 1e-6}, 1, 0, 3},       // strict: the ratio 1e3 is not
      {{5.0, 2.0, 1.0, 1e-13, 0.0}, 0, 0, 3},
  };
  for (const Case& c : cases) {
    const mx::matrix a = with_singular_values(c.sigma, 11);
    EXPECT_EQ(mx::rank_analysis(a, &kit, nullptr, nullptr, nullptr, c.strict, 0, c.mode), c.rank)
        << c.sigma.size() << " values, strict " << c.strict << ", mode " << c.mode;
  }
}

TEST_F(SvdKernelTest, RankOfNegligibleOrNonFiniteMatrixIsZero) {
  mx::matrix zero(3, 3);
  zero.set_zero();
  int marks[3] = {7, 7, 7};
  double ratio = -1.0;
  int gap = -1;
  EXPECT_EQ(mx::rank_analysis(zero, &kit, marks, &ratio, &gap, 0, 0, 0), 0);
  EXPECT_EQ(marks[0] + marks[1] + marks[2], 0);
  EXPECT_EQ(ratio, 0.0);
  EXPECT_EQ(gap, 0);
  mx::matrix bad = with_singular_values({1.0, 2.0}, 5);
  bad(0, 1) = std::nan("");
  EXPECT_EQ(mx::rank_analysis(bad, &kit, nullptr, nullptr, nullptr, 0, 0, 0), 0);
  EXPECT_EQ(mx::rank_analysis(with_singular_values({1.0, 2.0}, 5), nullptr, nullptr, nullptr, nullptr, 0, 0, 0), 0);
}

TEST_F(SvdKernelTest, MarksSingleOutTheDependentRows) {
  // Row 2 is row 0 plus row 1; row 3 stands alone.
  const mx::matrix a = from_rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 0, 1}});
  int marks[4] = {};
  double ratio = 0.0;
  EXPECT_EQ(mx::rank_analysis(a, &kit, marks, &ratio, nullptr, 0, 0, 0), 3);
  EXPECT_EQ(marks[0], 0);
  EXPECT_EQ(marks[1], 0);
  EXPECT_EQ(marks[2], 0);
  EXPECT_EQ(marks[3], 1);
  EXPECT_GT(ratio, 0.0);
  EXPECT_LE(ratio, 1.0);

  // A rectangular matrix (more rows than columns) is padded to square; full column rank leaves a
  // left null direction over the rows.
  const mx::matrix tall = from_rows({{1, 0}, {0, 1}, {1, 1}});
  int tall_marks[3] = {};
  EXPECT_EQ(mx::rank_analysis(tall, &kit, tall_marks, nullptr, nullptr, 0, 0, 0), 2);
  EXPECT_EQ(tall_marks[0] + tall_marks[1] + tall_marks[2], 0);
}

TEST_F(SvdKernelTest, SoftGapIsReportedAndMovesTheCutOnlyWithUseGap) {
  // Values below 1 with a ratio of 100 (above the soft threshold 50 of a small matrix, below the
  // hard one) between 0.5 and 5e-3; the smallest is zero. Diagonal, so each direction is one row.
  mx::matrix a(4, 4);
  a.set_zero();
  a(0, 0) = 4.0;
  a(1, 1) = 0.5;
  a(2, 2) = 5e-3;
  int gap = 0;
  int marks[4] = {};
  EXPECT_EQ(mx::rank_analysis(a, &kit, marks, nullptr, &gap, 0, 0, 0), 3);
  EXPECT_EQ(gap, -1);
  EXPECT_EQ(marks[0] * 1000 + marks[1] * 100 + marks[2] * 10 + marks[3], 1110);
  // With use gap the cut moves to 0.99 x 0.5: the 5e-3 row loses its mark, the rank stays.
  EXPECT_EQ(mx::rank_analysis(a, &kit, marks, nullptr, &gap, 0, 1, 0), 3);
  EXPECT_EQ(marks[0] * 1000 + marks[1] * 100 + marks[2] * 10 + marks[3], 1100);
}

// Reference truncated pseudo-inverse solution: A x = -b in the least-squares, minimum-norm sense.
void expect_least_squares(const mx::matrix& a, const mx::vector& b, const mx::vector& x) {
  // Normal equations A^T (A x + b) = 0 and x orthogonal to the null space (checked by callers).
  for (int j = 0; j < a.cols(); ++j) {
    double g = 0.0;
    for (int i = 0; i < a.rows(); ++i) {
      double r = b[i];
      for (int k = 0; k < a.cols(); ++k) r += a(i, k) * x[k];
      g += a(i, j) * r;
    }
    EXPECT_NEAR(g, 0.0, 1e-9) << "column " << j;
  }
}

TEST_F(SvdKernelTest, PseudoInverseSolvesLeastSquaresWithMinimumNorm) {
  struct Case {
    std::vector<std::vector<double>> a;
    std::vector<double> b;
    std::vector<double> x;  // expected, empty when only the normal equations are checked
  };
  const Case cases[] = {
      {{{2, 0}, {0, 4}}, {2, 8}, {-1, -2}},           // regular
      {{{1, 1}, {1, 1}}, {2, 2}, {-1, -1}},           // rank 1: minimum norm
      {{{1, 0}, {0, 1}, {1, 1}}, {1, 1, 0}, {}},      // over-determined
      {{{1, 2, 3}}, {14}, {-1, -2, -3}},              // one row: minimum norm
      {{{1, 0, 0}, {0, 1, 0}}, {3, 4}, {-3, -4, 0}},  // fewer rows than columns
      {{{1, 0}, {0, 1e-13}}, {1, 1}, {-1, 0}},        // negligible direction dropped
  };
  for (const Case& c : cases) {
    const mx::matrix a = from_rows(c.a);
    mx::vector b(c.b.data(), static_cast<int>(c.b.size()));
    mx::vector x;
    ASSERT_EQ(mx::solve_pseudo_inverse(a, b, x, &kit), 1);
    ASSERT_EQ(x.size(), a.cols());
    if (c.x.empty()) {
      expect_least_squares(a, b, x);
    } else {
      for (int i = 0; i < a.cols(); ++i) EXPECT_NEAR(x[i], c.x[static_cast<std::size_t>(i)], 1e-9);
    }
  }
}

TEST_F(SvdKernelTest, PseudoInverseRefusesNegligibleMatrices) {
  mx::matrix zero(2, 2);
  zero.set_zero();
  mx::vector b(2), x;
  EXPECT_EQ(mx::solve_pseudo_inverse(zero, b, x, &kit), 0);
  mx::matrix tiny(2, 2);
  tiny.set_zero();
  tiny(0, 0) = 1e-14;  // above the relative tolerance, below the angular resolution
  EXPECT_EQ(mx::solve_pseudo_inverse(tiny, b, x, &kit), 0);
  EXPECT_EQ(mx::solve_pseudo_inverse(from_rows({{1}}), b, x, nullptr), 0);
  mx::vector nan_b(1);
  nan_b[0] = std::nan("");
  EXPECT_EQ(mx::solve_pseudo_inverse(from_rows({{1}}), nan_b, x, &kit), 0);
}

TEST_F(SvdKernelTest, CutDecompositionRefusesWideMatrices) {
  mx::matrix u, v;
  mx::vector s, sorted;
  int rank = -1;
  double cut = -1.0;
  EXPECT_EQ(mx::svd_with_cut(from_rows({{1, 2, 3}}), &rank, &cut, u, v, s, sorted, &kit), 0);
  ASSERT_EQ(mx::svd_with_cut(with_singular_values({3.0, 1.0, 1e-14}, 9), &rank, &cut, u, v, s, sorted, &kit), 1);
  EXPECT_EQ(rank, 2);
  EXPECT_NEAR(cut, 0.99, 1e-9);
  EXPECT_NEAR(sorted[0], 3.0, 1e-12);
}

TEST_F(SvdKernelTest, OrderedDecompositionIsAscendingAndReconstructs) {
  // 2 equations in 3 variables: padded with one zero row; the leading block only counts.
  mx::matrix a(4, 4);
  a.set_zero();
  a(0, 0) = 1.0;
  a(0, 1) = 2.0;
  a(1, 1) = 1.0;
  a(1, 2) = -1.0;
  a(3, 3) = 50.0;  // outside the leading block
  mx::matrix u, v;
  mx::vector s;
  int rank = 0;
  double cut = 0.0;
  ASSERT_EQ(mx::ordered_svd(a, 2, 3, &rank, &cut, u, v, s, &kit), 1);
  EXPECT_EQ(rank, 2);
  ASSERT_EQ(s.size(), 3);
  EXPECT_LE(s[0], s[1]);
  EXPECT_LE(s[1], s[2]);
  EXPECT_NEAR(s[0], 0.0, 1e-12);
  // U diag(s) V^T gives back the block; column 0 of V is a null direction.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) {
      double r = 0.0;
      for (int k = 0; k < 3; ++k) r += u(i, k) * s[k] * v(j, k);
      EXPECT_NEAR(r, a(i, j), 1e-12);
    }
  for (int i = 0; i < 2; ++i) {
    double r = 0.0;
    for (int j = 0; j < 3; ++j) r += a(i, j) * v(j, 0);
    EXPECT_NEAR(r, 0.0, 1e-12);
  }
  EXPECT_EQ(mx::ordered_svd(a, 5, 3, &rank, &cut, u, v, s, &kit), 0);  // block beyond the matrix
}

TEST_F(SvdKernelTest, JacobiEigenDiagonalisesAndSortsByMagnitude) {
  const mx::matrix q = orthogonal(4, 21);
  const double lambda[4] = {0.5, -3.0, 2.0, 1e-3};
  mx::matrix a(4, 4);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      double s = 0.0;
      for (int k = 0; k < 4; ++k) s += q(i, k) * lambda[k] * q(j, k);
      a(i, j) = s;
    }
  // Exact symmetry, as the kernel reads only the upper triangle.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < i; ++j) a(i, j) = a(j, i);
  mx::matrix work(a);
  mx::vector values;
  mx::matrix vectors;
  ASSERT_GE(zrv2_jacobi_eigen(work, 4, values, vectors), 0);
  zrv2_sort_eigen_by_magnitude(values, vectors, 4);
  const double expected[4] = {-3.0, 2.0, 0.5, 1e-3};
  for (int k = 0; k < 4; ++k) {
    EXPECT_NEAR(values[k], expected[k], 1e-12);
    for (int i = 0; i < 4; ++i) {
      double av = 0.0;
      for (int j = 0; j < 4; ++j) av += a(i, j) * vectors(j, k);
      EXPECT_NEAR(av, values[k] * vectors(i, k), 1e-12);
    }
  }
  mx::matrix diagonal(2, 2);
  diagonal.set_identity();
  EXPECT_EQ(zrv2_jacobi_eigen(diagonal, 2, values, vectors), 0);   // nothing to rotate
  EXPECT_EQ(zrv2_jacobi_eigen(diagonal, 3, values, vectors), -1);  // k larger than the matrix
}

TEST_F(SvdKernelTest, OrderHelpers) {
  const double values[5] = {3.0, 1.0, 2.0, 1.0, -4.0};
  int index[5] = {};
  zrv2_ascending_order(values, index, 5);
  EXPECT_EQ(index[0], 4);
  EXPECT_EQ(values[index[1]], 1.0);
  EXPECT_EQ(values[index[2]], 1.0);
  EXPECT_EQ(index[3], 2);
  EXPECT_EQ(index[4], 0);
  int ints[3] = {5, 6, 7};
  EXPECT_EQ(zrv2_swap_ints(ints, 0, 2), 7);
  EXPECT_EQ(ints[2], 5);
}

// A row of a chosen type id.
class TypedRow : public ZRV2_matrix_row {
 public:
  TypedRow(int type, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_matrix_row(nullptr, 0, list, pool, 1), type_(type) {}
  int row_type() override { return type_; }

 private:
  int type_;
};

TEST(SingularStepRows, BlockingTypesRefuseTheSingularSteps) {
  std::uint32_t pool = 0;
  EXPECT_EQ(zrv2_rows_allow_singular_steps(nullptr), 1);  // an empty list
  const int blocking[] = {10, 12, 13, 14, 16, 17, 19, 38, 39, 40, 41, 42, 44, 46, 47, 49};
  for (int type = 0; type <= 49; ++type) {
    ZRV2_row_list list;
    new TypedRow(kRowEquation, &list, &pool);
    new TypedRow(type, &list, &pool);
    new TypedRow(kRowDimension, &list, &pool);
    bool blocks = false;
    for (int b : blocking) blocks = blocks || b == type;
    EXPECT_EQ(zrv2_rows_allow_singular_steps(static_cast<ZRV2_matrix_row*>(list.head)), blocks ? 0 : 1) << type;
    list.erase_all();
  }
}

}  // namespace
