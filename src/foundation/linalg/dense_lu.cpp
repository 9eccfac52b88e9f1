/*
 * Factorises a square matrix into L and U within one copy, column by column, and uses the factors
 * to solve systems and build an inverse. Call decompose once per object before solve: it
 * overwrites the copy, so a second call would start from the factors instead of the matrix.
 */
#include "foundation/linalg/dense_lu.h"

#include <cmath>

#include "foundation/linalg/storage.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {
constexpr double tiny_pivot = 1e-30;  // a pivot (or a row's largest entry) below this is zero: singular
constexpr double inverse_check_tolerance = 4.712160915387242e-8;  // largest entry error of A x inverse - I
}  // namespace

dense_lu::dense_lu(const matrix& a) : lu_(a), pivots_(allocate_ints(a.rows())) {}

dense_lu::~dense_lu() { delete[] pivots_; }

bool dense_lu::decompose() {
  int n = lu_.rows();
  if (n <= 0 || lu_.cols() != n) return false;
  vector weight(n);
  for (int i = 0; i < n; ++i) {
    double big = 0.0;
    for (int j = 0; j < n; ++j) {
      double v = std::fabs(lu_(i, j));
      if (v > big) big = v;
    }
    if (big < tiny_pivot) return false;
    weight[i] = 1.0 / big;
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < j; ++i) {
      double s = lu_(i, j);
      for (int p = 0; p < i; ++p) s -= lu_(i, p) * lu_(p, j);
      lu_(i, j) = s;
    }
    double best = 0.0;
    int imax = j;
    for (int i = j; i < n; ++i) {
      double s = lu_(i, j);
      for (int p = 0; p < j; ++p) s -= lu_(i, p) * lu_(p, j);
      lu_(i, j) = s;
      // Pivots are compared relative to their row's largest original entry. For rows (1, 1000) and
      // (1, 1) the scaled values are 0.001 and 1, so the second row becomes the pivot although the
      // raw entries are equal.
      double t = weight[i] * std::fabs(s);
      if (t >= best) {  // ties: the later row wins
        best = t;
        imax = i;
      }
    }
    if (imax != j) {
      for (int k = 0; k < n; ++k) {
        double t = lu_(imax, k);
        lu_(imax, k) = lu_(j, k);
        lu_(j, k) = t;
      }
      weight[imax] = weight[j];
    }
    pivots_[j] = imax;
    double pivot = lu_(j, j);
    if (!(std::fabs(pivot) >= tiny_pivot)) return false;  // tiny or NaN
    if (j < n - 1) {
      double f = 1.0 / pivot;
      for (int i = j + 1; i < n; ++i) lu_(i, j) *= f;
    }
  }
  decomposed_ = true;
  return true;
}

void dense_lu::solve(vector& b) const {
  int n = lu_.rows();
  if (!decomposed_ || b.size() < n) return;
  for (int i = 0; i < n; ++i) b[i] = -b[i];
  // Leading zeros contribute nothing to the forward substitution, so the inner loop starts at the
  // first non-zero. This saves work for the unit columns that invert passes in.
  int first = -1;  // first non-zero of b met so far
  for (int i = 0; i < n; ++i) {
    int ip = pivots_[i];
    double s = b[ip];
    b[ip] = b[i];
    if (first >= 0) {
      for (int j = first; j < i; ++j) s -= lu_(i, j) * b[j];
    } else if (s != 0.0) {
      first = i;
    }
    b[i] = s;
  }
  for (int i = n - 1; i >= 0; --i) {
    double s = b[i];
    for (int j = i + 1; j < n; ++j) s -= lu_(i, j) * b[j];
    b[i] = s / lu_(i, i);
  }
}

bool invert(const matrix& a, matrix& x, bool check) {
  int n = a.rows();
  if (n <= 0 || a.cols() != n) return false;
  dense_lu lu(a);
  if (!lu.decompose()) return false;
  matrix result(n, n);
  vector column(n);
  for (int j = 0; j < n; ++j) {
    column.set_zero();
    // solve works on -b, so -1 here yields column j of the inverse with the right sign.
    column[j] = -1.0;
    lu.solve(column);
    for (int i = 0; i < n; ++i) result(i, j) = column[i];
  }
  // x is written before the check, so it holds the computed inverse even when the check fails. The
  // check still reads a, so with check set x must be a different matrix.
  x = result;
  if (check) {
    matrix product = multiply(a, result);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        double expected = i == j ? 1.0 : 0.0;
        if (!(std::fabs(product(i, j) - expected) <= inverse_check_tolerance)) return false;
      }
  }
  return true;
}

}  // namespace Tarnis::zrv2::matrix::v1
