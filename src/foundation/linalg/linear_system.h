#pragma once
// Small dense linear systems: closed forms for 1x1, 2x2 and 3x3 and LU with scaled partial pivoting
// for any size, all with a relative singularity test against 2.220446049250313e-15. Every solve
// writes the solution of A x = -b. The system reads a row-major n x n matrix and the right-hand side
// through pointers it does not own; the caller binds them before solving.

#include "foundation/linalg/noncopyable.h"

namespace Tarnis::zrv2::matrix::v1 {

class linear_system : private utility::v1::noncopyable {
 public:
  explicit linear_system(int n) : n_(n) {}
  virtual ~linear_system();

  // Writes out and returns true, or returns false when singular, unbound or when the solution is
  // not finite (out is then unspecified).
  virtual bool solve() = 0;

  // Sets matrix (row-major, a(i, j) = matrix[j + i * n]), right-hand side and output; sets factorise.
  void bind(const double* matrix, const double* rhs, double* out);
  void set_matrix(const double* matrix) { matrix_ = matrix; }
  void set_rhs(const double* rhs) { rhs_ = rhs; }
  void set_out(double* out) { out_ = out; }
  // While set, each solve decomposes again; while clear the stored decomposition is reused.
  void set_factorise(bool factorise) { factorise_ = factorise; }

  int size() const { return n_; }
  bool factorise() const { return factorise_; }
  const double* matrix_data() const { return matrix_; }
  const double* rhs() const { return rhs_; }
  double* out() const { return out_; }

 protected:
  bool bound() const { return n_ > 0 && matrix_ && rhs_ && out_; }
  bool out_finite() const;

  int n_;
  const double* matrix_ = nullptr;
  const double* rhs_ = nullptr;
  double* out_ = nullptr;
  bool factorise_ = true;
};

class linear_system_1x1 : public linear_system {
 public:
  linear_system_1x1() : linear_system(1) {}
  bool solve() override;
};

class linear_system_2x2 : public linear_system {
 public:
  linear_system_2x2() : linear_system(2) {}
  bool solve() override;
  // 0 after a singular decomposition.
  double determinant() const { return det_; }

 private:
  double det_ = 0.0;
};

// Cramer's rule with the 2x2 test; not made by make_linear_system.
class linear_system_3x3 : public linear_system {
 public:
  linear_system_3x3() : linear_system(3) {}
  bool solve() override;
  double determinant() const { return det_; }

 private:
  double det_ = 0.0;
};

class linear_system_nxn : public linear_system {
 public:
  static constexpr int inline_size = 10;

  // Up to 10 the work arrays live inside the object; beyond they are allocated here.
  explicit linear_system_nxn(int n);
  ~linear_system_nxn() override;
  bool solve() override;

  bool singular() const { return singular_; }
  bool arrays_inline() const { return lu_ == lu_inline_; }
  const double* lu_data() const { return lu_; }
  const int* pivot_rows() const { return pivots_; }
  const double* row_scales() const { return scales_; }

 private:
  bool singular_ = false;
  bool decomposed_ = false;
  double* lu_;
  int* pivots_;
  double* scales_;
  double lu_inline_[inline_size * inline_size];
  int pivots_inline_[inline_size];
  double scales_inline_[inline_size];
};

// A new 1x1 system for n = 1, 2x2 for n = 2, n x n otherwise; the caller deletes it.
linear_system* make_linear_system(int n);

// Pieces of the n x n decomposition on raw row-major arrays.
// Negligible against a scale: s < eps or |x| <= eps * s.
bool lu_value_negligible(double x, double s);
bool lu_pivot_negligible(double pivot_magnitude, double row_scale);
// s(i) = largest absolute value of row i; false when singular at this step.
bool lu_row_scales(const double* a, int n, double* scales);
// Pivot row for column k, or -1 when none can be chosen.
int lu_choose_pivot(const double* a, int n, const double* scales, int k);
void lu_swap_rows(double* a, int n, double* scales, int q, int k);
// Decomposes a in place (unit lower multipliers below the diagonal); false when singular.
bool lu_factorise(double* a, int n, int* pivots, double* scales);
// out holds b on entry; applies the row exchanges and the unit lower factor.
void lu_forward_substitution(const double* lu, int n, const int* pivots, double* out);
// Solves U x = -y in place.
void lu_back_substitution(const double* lu, int n, double* out);

}  // namespace Tarnis::zrv2::matrix::v1
