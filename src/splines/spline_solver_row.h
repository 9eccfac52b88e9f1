#pragma once
// ZRV2_spline_solver_row: one condition on a B-spline curve at one parameter, written as one or two
// equations in the coordinates of the control points of the parameter's knot span (point, first or
// second derivative, derivative direction or length, curvature). Knots and weights are fixed while a
// row lives; only the control points move. A row does not own its curve; it owns its block of
// coefficients and its basis table. Spans are always the left-continuous ones.

#include <cstdint>

#include "foundation/containers/small_array.h"
#include "foundation/linalg/banded_matrix.h"
#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"
#include "foundation/linalg/sparse_row_lists.h"
#include "foundation/values/vector_2d.h"

class ZRV2_bspline_curve;
class ZRV2_manager_globals;

// Sparse row builder of the interpolation solver: one list per row of (column, value) entries sorted
// by column; adding 0 does nothing; clearing zeroes the values and keeps the entries.
using zrv2_sparse_row_builder = Tarnis::zrv2::matrix::v1::sparse_row_lists;

class ZRV2_spline_solver_row {
 public:
  virtual ~ZRV2_spline_solver_row();
  ZRV2_spline_solver_row(const ZRV2_spline_solver_row&) = delete;
  ZRV2_spline_solver_row& operator=(const ZRV2_spline_solver_row&) = delete;

  // Writes the row's residuals at its first equation (and the next one for a vector row) from the
  // curve's current control points. The vector must hold at least first + count values.
  virtual void residual(Tarnis::zrv2::matrix::v1::vector& residuals, ZRV2_manager_globals* context) = 0;
  // Fills the block; the tolerance is used only by the length row's zero test.
  virtual void jacobian(double tolerance, ZRV2_manager_globals* context) = 0;
  // True when every equation's absolute residual is below the tolerance (equal fails).
  virtual bool is_satisfied(const Tarnis::zrv2::matrix::v1::vector& residuals, double tolerance) const;
  // True for the point and derivative rows, whose coefficients do not depend on the control points.
  virtual bool is_linear() const { return true; }

  // jacobian, then adds block[k][2 (i - first) + d] to entry (first equation + k, map[i] + d) for each
  // control point i of the span whose map entry is not -1. Entries are added, never stored, so a
  // control point met twice through the map contributes twice.
  void add_to_banded(Tarnis::zrv2::matrix::v1::ZRV2_matrix_banded& matrix, const ZRV2_small_int_array& map,
                     double tolerance, ZRV2_manager_globals* context);
  void add_to_sparse(zrv2_sparse_row_builder& builder, const ZRV2_small_int_array& map, double tolerance,
                     ZRV2_manager_globals* context);

  int32_t first_equation() const { return first_equation_; }
  int32_t equation_count() const { return equation_count_; }
  double parameter() const { return parameter_; }
  int32_t first_control_point() const { return first_control_point_; }
  int32_t span() const { return span_; }
  // False when the curve could not be evaluated at the parameter; such a row has an empty span
  // (first > span), a zero block and writes NaN residuals, so it is never satisfied.
  bool valid() const { return span_ >= 0; }
  const Tarnis::zrv2::matrix::v1::matrix& block() const { return block_; }

 protected:
  // Finds the span of u, evaluates the basis functions and derivatives up to `derivatives` and the
  // weight function w with its derivatives up to the same order; allocates a zero block.
  ZRV2_spline_solver_row(int32_t first_equation, int32_t equation_count, ZRV2_bspline_curve* curve, double u,
                         int32_t derivatives);

  int32_t degree() const;
  // Basis table entry: k-th derivative of the basis function of control point first + j.
  double basis(int32_t k, int32_t j) const { return basis_[k * (span_ - first_control_point_ + 1) + j]; }
  // Weight of control point i of the curve (1 for a polynomial curve).
  double control_weight(int32_t i) const;
  // Q, Q', Q'' (as far as n) of the current control points; false when the curve cannot be evaluated.
  bool curve_derivatives(int32_t n, ZRV2_vector_2d* out) const;
  // Writes NaN into the row's residuals (a row that could not be set up).
  void write_invalid(Tarnis::zrv2::matrix::v1::vector& residuals) const;

  int32_t first_equation_;                  // index of the first equation in the system
  int32_t equation_count_;                  // 2 vector rows, 1 scalar rows
  double parameter_;                        // u
  ZRV2_bspline_curve* curve_;               // not owned
  int32_t first_control_point_ = 0;         // span - p
  int32_t span_ = -1;                       // last control point influencing u; -1 when not evaluable
  Tarnis::zrv2::matrix::v1::matrix block_;  // count x 2 (p + 1): x then y column per control point
  Tarnis::zrv2::matrix::v1::vector basis_;  // (derivatives + 1) x (p + 1) by derivative order
  double w_[3] = {1.0, 0.0, 0.0};           // w(u), w'(u), w''(u) of the weight function
};

// Point: Q - target.
class ZRV2_spline_coi_row : public ZRV2_spline_solver_row {
 public:
  ZRV2_spline_coi_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u, const ZRV2_vector_2d& target);
  void residual(Tarnis::zrv2::matrix::v1::vector& residuals, ZRV2_manager_globals* context) override;
  void jacobian(double tolerance, ZRV2_manager_globals* context) override;

 private:
  ZRV2_vector_2d target_;
};

// First derivative, as a vector (coordinate -1) or one coordinate (0 x, 1 y).
class ZRV2_spline_deriv1_row : public ZRV2_spline_solver_row {
 public:
  ZRV2_spline_deriv1_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u, const ZRV2_vector_2d& target);
  void residual(Tarnis::zrv2::matrix::v1::vector& residuals, ZRV2_manager_globals* context) override;
  void jacobian(double tolerance, ZRV2_manager_globals* context) override;

 protected:
  ZRV2_spline_deriv1_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u, double value, int32_t coordinate);

 private:
  ZRV2_vector_2d target_;
  int32_t coordinate_ = -1;
  double inverse_w_ = 1.0;  // 1 / w
  double dw_term_ = 0.0;    // -w' / w^2
};

class ZRV2_spline_deriv1x_row : public ZRV2_spline_deriv1_row {
 public:
  ZRV2_spline_deriv1x_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u, double value)
      : ZRV2_spline_deriv1_row(first_equation, curve, u, value, 0) {}
};

class ZRV2_spline_deriv1y_row : public ZRV2_spline_deriv1_row {
 public:
  ZRV2_spline_deriv1y_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u, double value)
      : ZRV2_spline_deriv1_row(first_equation, curve, u, value, 1) {}
};

// Second derivative, as a vector or one coordinate.
class ZRV2_spline_deriv2_row : public ZRV2_spline_solver_row {
 public:
  ZRV2_spline_deriv2_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u, const ZRV2_vector_2d& target);
  void residual(Tarnis::zrv2::matrix::v1::vector& residuals, ZRV2_manager_globals* context) override;
  void jacobian(double tolerance, ZRV2_manager_globals* context) override;

 protected:
  ZRV2_spline_deriv2_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u, double value, int32_t coordinate);

 private:
  void keep_weight_terms();

  ZRV2_vector_2d target_;
  int32_t coordinate_ = -1;
  double c0_ = 0.0;  // (2 w'^2 - w'' w) / w^3
  double c1_ = 0.0;  // -2 w' / w^2
  double c2_ = 1.0;  // 1 / w
};

class ZRV2_spline_deriv2x_row : public ZRV2_spline_deriv2_row {
 public:
  ZRV2_spline_deriv2x_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u, double value)
      : ZRV2_spline_deriv2_row(first_equation, curve, u, value, 0) {}
};

class ZRV2_spline_deriv2y_row : public ZRV2_spline_deriv2_row {
 public:
  ZRV2_spline_deriv2y_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u, double value)
      : ZRV2_spline_deriv2_row(first_equation, curve, u, value, 1) {}
};

// Direction of the first derivative: (angle of Q' - target angle) reduced to [-pi, pi], times the
// context's angle scale.
class ZRV2_spline_tangent_row : public ZRV2_spline_solver_row {
 public:
  ZRV2_spline_tangent_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u, const ZRV2_vector_2d& direction);
  void residual(Tarnis::zrv2::matrix::v1::vector& residuals, ZRV2_manager_globals* context) override;
  void jacobian(double tolerance, ZRV2_manager_globals* context) override;
  bool is_linear() const override { return false; }

  const ZRV2_vector_2d& direction() const { return direction_; }
  double angle() const { return angle_; }

 private:
  ZRV2_vector_2d direction_;  // unit vector of the given direction
  double angle_ = 0.0;        // atan2 of the unit vector
};

// Length of the first derivative: |Q'| - target.
class ZRV2_spline_tangent_mag_row : public ZRV2_spline_solver_row {
 public:
  ZRV2_spline_tangent_mag_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u, double length);
  void residual(Tarnis::zrv2::matrix::v1::vector& residuals, ZRV2_manager_globals* context) override;
  void jacobian(double tolerance, ZRV2_manager_globals* context) override;
  bool is_linear() const override { return false; }

 private:
  double length_;
};

// Signed curvature: (cross(Q', Q'') / |Q'|^3 - target) times the context's curvature scale. Where Q'
// vanishes the residual is NaN and the coefficients are 0 (the curvature is undefined there).
class ZRV2_spline_curvature_row : public ZRV2_spline_solver_row {
 public:
  ZRV2_spline_curvature_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u, double curvature);
  void residual(Tarnis::zrv2::matrix::v1::vector& residuals, ZRV2_manager_globals* context) override;
  void jacobian(double tolerance, ZRV2_manager_globals* context) override;
  bool is_linear() const override { return false; }

 private:
  double curvature_;
};

// The residual scales of the context: zrv2_spline_angle_scale and zrv2_spline_curvature_scale
// (interface/tolerances.h).
