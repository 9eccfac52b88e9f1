// Singular value decomposition by Householder bidiagonalisation and implicit-shift QR sweeps
// (Golub-Reinsch), and the least-squares back-substitution built on it. Large problems go to the
// application's dgesdd when the maths table is complete and the size is above the cut-off.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/maths_callbacks.h"
#include "foundation/linalg/storage.h"
#include "foundation/values/numeric_constants.h"

namespace Tarnis::zrv2::matrix::v1 {

namespace {

constexpr double eps = zrv2_numeric::kRelativeTolerance;
constexpr double tiny_scale = 1e-30;  // a column or row below this scale gets no reflection
constexpr int max_passes = 30;

double scaled_hypot(double p, double q) {
  double a = std::fabs(p), b = std::fabs(q);
  double hi = a > b ? a : b, lo = a > b ? b : a;
  if (hi == 0.0) return 0.0;
  double r = lo / hi;
  return hi * std::sqrt(1.0 + r * r);
}

double copy_sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Column-major view of an m-row block.
struct block {
  double* data;
  std::int64_t ld;
  double& operator()(int i, int j) const { return data[i + j * ld]; }
  double* column(int j) const { return data + j * ld; }
};

// Sum of x[k] y[k] for k in [from, to).
double column_dot(const double* x, const double* y, int from, int to) {
  double s = 0.0;
  for (int k = from; k < to; ++k) s += x[k] * y[k];
  return s;
}

// y[k] += t x[k] for k in [from, to).
void column_axpy(double t, const double* x, double* y, int from, int to) {
  for (int k = from; k < to; ++k) y[k] += t * x[k];
}

// Row j: t = sum over k in [l, n) of a(j, k) a(i, k); then a(j, k) += t e[k].
void reflect_row(const block& a, int j, int i, int l, int n, const double* e) {
  double t = 0.0;
  for (int k = l; k < n; ++k) t += a(j, k) * a(i, k);
  for (int k = l; k < n; ++k) a(j, k) += t * e[k];
}

// reflect_row for the eight rows j0 .. j0 + 7 at once; each sum runs in index order.
void reflect_rows8(const block& a, int j0, int i, int l, int n, const double* e) {
  double t[8] = {};
  for (int k = l; k < n; ++k) {
    const double aik = a(i, k);
    const double* col = a.column(k) + j0;
    for (int r = 0; r < 8; ++r) t[r] += col[r] * aik;
  }
  for (int k = l; k < n; ++k) {
    const double ek = e[k];
    double* col = a.column(k) + j0;
    for (int r = 0; r < 8; ++r) col[r] += t[r] * ek;
  }
}

// Right-hand accumulation of column j of v: t = sum over k in [l, n) of a(i, k) v(k, j);
// v(k, j) += t v(k, i).
void reflect_accumulate(const block& a, const block& v, int i, int j, int l, int n) {
  double t = 0.0;
  const double* vj = v.column(j);
  for (int k = l; k < n; ++k) t += a(i, k) * vj[k];
  column_axpy(t, v.column(i), v.column(j), l, n);
}

// Columns p and q of an m-row block: (x, y) becomes (x c + y s, y c - x s).
void rotate_columns(const block& b, int rows, int p, int q, double c, double s) {
  double* x = b.column(p);
  double* y = b.column(q);
  for (int r = 0; r < rows; ++r) {
    double xr = x[r], yr = y[r];
    x[r] = xr * c + yr * s;
    y[r] = yr * c - xr * s;
  }
}

// The own decomposition on a (m x n, overwritten by U when wanted). False when a value did not
// converge within 30 passes.
bool golub_reinsch(const block& a, int m, int n, double* w, double* e, const block* v, bool want_u) {
  double g = 0.0, scale = 0.0, anorm = 0.0;
  int l = 0;
  for (int i = 0; i < n; ++i) {
    l = i + 1;
    e[i] = scale * g;
    g = 0.0;
    scale = 0.0;
    if (i < m) {
      for (int k = i; k < m; ++k) scale += std::fabs(a(k, i));
      if (std::fabs(scale) > tiny_scale) {
        double s = 0.0;
        for (int k = i; k < m; ++k) {
          a(k, i) /= scale;
          s += a(k, i) * a(k, i);
        }
        double f = a(i, i);
        g = -copy_sign(std::sqrt(s), f);
        double h = f * g - s;
        a(i, i) = f - g;
        for (int j = l; j < n; ++j) {
          double t = column_dot(a.column(i), a.column(j), i, m) / h;
          column_axpy(t, a.column(i), a.column(j), i, m);
        }
        for (int k = i; k < m; ++k) a(k, i) *= scale;
      } else {
        g = 0.0;
      }
    }
    w[i] = scale * g;
    g = 0.0;
    scale = 0.0;
    if (i < m && i != n - 1) {
      for (int k = l; k < n; ++k) scale += std::fabs(a(i, k));
      if (std::fabs(scale) > tiny_scale) {
        double s = 0.0;
        for (int k = l; k < n; ++k) {
          a(i, k) /= scale;
          s += a(i, k) * a(i, k);
        }
        double f = a(i, l);
        g = -copy_sign(std::sqrt(s), f);
        double h = f * g - s;
        a(i, l) = f - g;
        for (int k = l; k < n; ++k) e[k] = a(i, k) / h;
        int j = l;
        for (; j + 8 <= m; j += 8) reflect_rows8(a, j, i, l, n, e);
        for (; j < m; ++j) reflect_row(a, j, i, l, n, e);
        for (int k = l; k < n; ++k) a(i, k) *= scale;
      } else {
        g = 0.0;
      }
    }
    double size = std::fabs(w[i]) + std::fabs(e[i]);
    if (size > anorm) anorm = size;
  }

  if (v != nullptr) {
    const block& vv = *v;
    for (int i = n - 1; i >= 0; --i) {
      if (i < n - 1) {
        if (g != 0.0 && i < m) {
          for (int j = l; j < n; ++j) vv(j, i) = (a(i, j) / a(i, l)) / g;
          for (int j = l; j < n; ++j) reflect_accumulate(a, vv, i, j, l, n);
        }
        for (int j = l; j < n; ++j) vv(i, j) = vv(j, i) = 0.0;
      }
      vv(i, i) = 1.0;
      g = e[i];
      l = i;
    }
  }

  if (want_u) {
    for (int i = (m < n ? m : n) - 1; i >= 0; --i) {
      l = i + 1;
      g = w[i];
      for (int j = l; j < n; ++j) a(i, j) = 0.0;
      if (g != 0.0) {
        g = 1.0 / g;
        for (int j = l; j < n; ++j) {
          double t = (column_dot(a.column(i), a.column(j), l, m) / a(i, i)) * g;
          column_axpy(t, a.column(i), a.column(j), i, m);
        }
        for (int j = i; j < m; ++j) a(j, i) *= g;
      } else {
        for (int j = i; j < m; ++j) a(j, i) = 0.0;
      }
      a(i, i) += 1.0;
    }
  }

  auto negligible = [anorm](double t) { return anorm == 0.0 || std::fabs(t) / anorm < eps; };
  for (int k = n - 1; k >= 0; --k) {
    for (int pass = 1; pass <= max_passes; ++pass) {
      bool cancel = true;
      int nm = 0;
      for (l = k; l >= 0; --l) {
        nm = l - 1;
        if (l == 0 || negligible(e[l])) {
          cancel = false;
          break;
        }
        if (negligible(w[nm])) break;
      }
      if (cancel) {
        double c = 0.0, s = 1.0;
        for (int i = l; i <= k; ++i) {
          double f = s * e[i];
          e[i] = c * e[i];
          if (negligible(f)) break;
          g = w[i];
          double h = scaled_hypot(f, g);
          w[i] = h;
          h = 1.0 / h;
          c = g * h;
          s = -f * h;
          if (want_u) rotate_columns(a, m, nm, i, c, s);
        }
      }
      double z = w[k];
      if (l == k) {
        if (z < 0.0) {
          w[k] = -z;
          if (v != nullptr)
            for (int j = 0; j < n; ++j) (*v)(j, k) = -(*v)(j, k);
        }
        break;
      }
      if (pass == max_passes) return false;
      double x = w[l];
      nm = k - 1;
      double y = w[nm];
      g = e[nm];
      double h = e[k];
      double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
      g = scaled_hypot(f, 1.0);
      f = ((x - z) * (x + z) + h * ((y / (f + copy_sign(g, f))) - h)) / x;
      double c = 1.0, s = 1.0;
      for (int j = l; j <= nm; ++j) {
        int i = j + 1;
        g = e[i];
        y = w[i];
        h = s * g;
        g = c * g;
        z = scaled_hypot(f, h);
        e[j] = z;
        c = f / z;
        s = h / z;
        f = x * c + g * s;
        g = g * c - x * s;
        h = y * s;
        y *= c;
        if (v != nullptr) rotate_columns(*v, n, j, i, c, s);
        z = scaled_hypot(f, h);
        w[j] = z;
        if (z != 0.0) {
          z = 1.0 / z;
          c = f * z;
          s = h * z;
        }
        f = c * g + s * y;
        x = c * y - s * g;
        if (want_u) rotate_columns(a, m, j, i, c, s);
      }
      e[l] = 0.0;
      e[k] = f;
      w[k] = x;
    }
  }
  return true;
}

// A column-major block for the decomposition to work on, zeros or a copy of a matrix. A block of a
// usual group, up to 12 x 12, stays in the frame; a larger one is allocated.
class work_block {
 public:
  work_block(int rows, int cols) : rows_(rows), cols_(cols), count_(checked_block_count(rows, cols)) {
    if (count_ > kInlineValues) {
      heap_.reset(allocate_doubles(count_));
      data_ = heap_.get();
    } else if (count_ > 0) {
      std::fill(inline_, inline_ + count_, 0.0);
      data_ = inline_;
    }
  }
  explicit work_block(const matrix& m) : work_block(m.rows(), m.cols()) {
    if (count_ > 0) std::memcpy(data_, m.data(), sizeof(double) * static_cast<std::size_t>(count_));
  }
  work_block(const work_block&) = delete;
  work_block& operator=(const work_block&) = delete;

  double* data() { return data_; }
  void export_to(matrix& target) const {
    target.reshape(rows_, cols_);
    if (count_ > 0) std::memcpy(target.data(), data_, sizeof(double) * static_cast<std::size_t>(count_));
  }

 private:
  static constexpr std::int64_t kInlineValues = 144;
  int rows_;
  int cols_;
  std::int64_t count_;
  double inline_[kInlineValues];
  std::unique_ptr<double[]> heap_;
  double* data_ = nullptr;
};

}  // namespace

bool matrix::svd(vector& w, matrix* u, matrix* v, bool* used, const ZRV_maths_frustum_function_table* table,
                 int cutoff) const {
  if (used != nullptr) *used = false;
  int m = rows_, n = cols_;
  if (m <= 0 || n <= 0 || !all_finite()) return false;
  if (use_maths_callbacks(table, cutoff)) {
    if (used != nullptr) *used = true;
    return hand_over_dgesdd(table->dgesdd, *this, w, u, v);
  }

  work_block a(*this);
  vector values(n), super(n);
  work_block right(v != nullptr ? n : 0, v != nullptr ? n : 0);
  block a_block{a.data(), m};
  block v_block{right.data(), n};
  if (!golub_reinsch(a_block, m, n, values.data(), super.data(), v != nullptr ? &v_block : nullptr, u != nullptr))
    return false;
  if (w.size() < n) w.resize(n);
  for (int i = 0; i < n; ++i) w[i] = values[i];
  if (u != nullptr) a.export_to(*u);
  if (v != nullptr) right.export_to(*v);
  return true;
}

void matrix::svd_solve(const vector& w, const matrix& v, const vector& b, vector& x) const {
  // This matrix is U. Only the first cols columns (of V) count; after the maths hand-over U may
  // have more or fewer columns than that.
  int n = v.cols();
  if (n <= 0 || v.rows() != n || b.size() < rows_) return;
  int used_columns = cols_ < n ? cols_ : n;
  if (w.size() < used_columns) used_columns = w.size();
  vector t(n);
  for (int j = 0; j < used_columns; ++j) {
    double s = 0.0;
    for (int i = 0; i < rows_; ++i) s += (*this)(i, j) * b[i];
    t[j] = w[j] != 0.0 ? -(s / w[j]) : 0.0;
  }
  if (x.size() < n) x.resize(n);
  for (int i = 0; i < n; ++i) {
    double s = 0.0;
    for (int j = 0; j < n; ++j) s += v(i, j) * t[j];
    x[i] = s;
  }
}

}  // namespace Tarnis::zrv2::matrix::v1
