// Eigenvalue counts of a sparse matrix's Gram matrix: against the dense decomposition on random
// sparse matrices of every shape (tall, wide, with empty rows and columns, dependent rows), located
// values and the values read back from the matrix itself, and refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <vector>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/gram_inertia.h"
#include "foundation/linalg/sparse_col.h"

namespace m = Tarnis::zrv2::matrix::v1;

namespace {

constexpr int kWideOpen = std::numeric_limits<int>::max();

// A random sparse rows x cols matrix, per_row entries a row near a wandering diagonal, rows shuffled,
// with a strong diagonal so that its values sit well apart from zero.
m::matrix random_sparse(int rows, int cols, int per_row, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> near(-3, 3);
  std::vector<int> perm(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) perm[static_cast<std::size_t>(i)] = i;
  std::shuffle(perm.begin(), perm.end(), rng);
  m::matrix a(rows, cols);
  for (int i = 0; i < rows; ++i) {
    const int centre = std::min(cols - 1, static_cast<int>(static_cast<long>(i) * cols / rows));
    const int r = perm[static_cast<std::size_t>(i)];
    a(r, centre) = 4.0 + u(rng);
    for (int k = 1; k < per_row; ++k) a(r, std::clamp(centre + near(rng), 0, cols - 1)) += u(rng);
  }
  return a;
}

// Nonzero singular values of a (above a rounding-level cut), ascending.
std::vector<double> dense_nonzero_values(const m::matrix& a) {
  const int n = std::max(a.rows(), a.cols());
  m::matrix square(n, n);
  for (int i = 0; i < a.rows(); ++i)
    for (int j = 0; j < a.cols(); ++j) square(i, j) = a(i, j);
  m::vector w;
  EXPECT_TRUE(square.svd(w, nullptr, nullptr, nullptr, nullptr, 0));
  std::vector<double> s;
  for (int i = 0; i < w.size(); ++i)
    if (w[i] > 1e-9) s.push_back(w[i]);
  std::sort(s.begin(), s.end());
  return s;
}

struct Shape {
  const char* name;
  m::matrix a;
};

std::vector<Shape> shapes() {
  std::vector<Shape> out;
  out.push_back({"square", random_sparse(90, 90, 3, 1)});
  out.push_back({"tall", random_sparse(110, 80, 3, 2)});
  out.push_back({"wide", random_sparse(70, 100, 4, 3)});
  m::matrix holes = random_sparse(80, 80, 3, 4);
  for (int j = 0; j < 80; ++j) holes(17, j) = 0.0;
  for (int i = 0; i < 80; ++i) holes(i, 50) = 0.0;
  out.push_back({"empty row and column", holes});
  return out;
}

TEST(GramInertia, CountsBetweenTheDenseValuesMatchTheirPlace) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    const std::vector<double> s = dense_nonzero_values(shape.a);
    m::gram_inertia g(m::sparse_col<double>(shape.a), kWideOpen);
    ASSERT_TRUE(g.ok());
    ASSERT_EQ(g.size(), static_cast<int>(s.size())) << "one eigenvalue per nonzero singular value";
    EXPECT_LT(g.bandwidth(), 20) << "the order gathers the pattern into a narrow band";
    // Below, between and above the squared values.
    EXPECT_EQ(g.count_below(0.5 * s.front() * s.front()), 0);
    for (std::size_t i = 0; i + 1 < s.size(); i += 7) {
      const double between = 0.5 * (s[i] * s[i] + s[i + 1] * s[i + 1]);
      EXPECT_EQ(g.count_below(between), static_cast<int>(i) + 1) << "between values " << i << " and " << i + 1;
    }
    EXPECT_EQ(g.count_below(2.0 * s.back() * s.back()), g.size());
  }
}

TEST(GramInertia, LocatedValuesAndValuesReadFromTheMatrixMatchTheDenseOnes) {
  for (const Shape& shape : shapes()) {
    SCOPED_TRACE(shape.name);
    const std::vector<double> s = dense_nonzero_values(shape.a);
    const m::sparse_col<double> a(shape.a);
    m::gram_inertia g(a, kWideOpen);
    ASSERT_TRUE(g.ok());
    const int k = g.size();
    for (int index : {0, 1, k / 2, k - 1}) {
      SCOPED_TRACE(index);
      const double v = s[static_cast<std::size_t>(index)];
      const double lambda = g.locate(index, 1e-6, g.row_sum_bound() * 1.01, 1e-13);
      EXPECT_NEAR(std::sqrt(lambda), v, 1e-10 * v);
      EXPECT_NEAR(g.singular_value_near(a, lambda), v, 1e-12 * s.back());
    }
    // A bracket that does not hold the index is refused.
    EXPECT_LT(g.locate(0, 2.0 * s[1] * s[1], g.row_sum_bound() * 1.01, 1e-10), 0.0);
    EXPECT_LT(g.locate(k, 1e-6, g.row_sum_bound() * 1.01, 1e-10), 0.0);
  }
}

TEST(GramInertia, DependentColumnsCountAsZeroEigenvalues) {
  m::matrix a = random_sparse(70, 60, 3, 5);
  for (int i = 0; i < 70; ++i) {
    a(i, 40) = a(i, 7) - 2.0 * a(i, 31);
    a(i, 12) = 0.5 * a(i, 33);
  }
  m::gram_inertia g(m::sparse_col<double>(a), kWideOpen);
  ASSERT_TRUE(g.ok());
  ASSERT_EQ(g.size(), 60) << "every column holds an entry";
  EXPECT_EQ(g.count_near(1e-6 * g.largest_diagonal(), nullptr), 2);
  EXPECT_EQ(static_cast<int>(dense_nonzero_values(a).size()), 58);
}

TEST(GramInertia, ShiftOnAnEigenvalueIsMovedOff) {
  // A diagonal matrix: its Gram matrix has the eigenvalue 4 exactly on its diagonal.
  m::matrix a(3, 3);
  a(0, 0) = 1.0;
  a(1, 1) = 2.0;
  a(2, 2) = 3.0;
  m::gram_inertia g(m::sparse_col<double>(a), kWideOpen);
  ASSERT_TRUE(g.ok());
  EXPECT_EQ(g.count_below(4.0), -1);
  double used = 0.0;
  EXPECT_EQ(g.count_near(4.0, &used), 2);
  EXPECT_GT(used, 4.0);
  EXPECT_LT(used, 4.0 + 1e-6);
}

TEST(GramInertia, RefusesWhatItCannotCount) {
  m::matrix bad = random_sparse(20, 20, 3, 6);
  bad(3, 3) = std::nan("");
  EXPECT_FALSE(m::gram_inertia(m::sparse_col<double>(bad), kWideOpen).ok());
  EXPECT_FALSE(m::gram_inertia(m::sparse_col<double>(m::matrix(5, 5)), kWideOpen).ok());
  EXPECT_FALSE(m::gram_inertia(m::sparse_col<double>(), kWideOpen).ok());
  m::matrix full(12, 12);
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 12; ++j) full(i, j) = 1.0 + i + 0.5 * j * j;
  EXPECT_FALSE(m::gram_inertia(m::sparse_col<double>(full), 3).ok()) << "band wider than allowed";
  m::gram_inertia refused(m::sparse_col<double>(bad), kWideOpen);
  EXPECT_EQ(refused.count_below(1.0), -1);
  EXPECT_LT(refused.locate(0, 1.0, 2.0, 1e-3), 0.0);
  EXPECT_LT(refused.singular_value_near(m::sparse_col<double>(bad), 1.0), 0.0);
}

}  // namespace
