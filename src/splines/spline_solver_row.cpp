/*
 * Turns conditions on a spline at one fixed parameter (point, first or second derivative, tangent
 * direction, tangent length, curvature) into residuals and Jacobian entries for a solver. The base
 * constructor finds the control points that act at the parameter and keeps their basis values and
 * the weight function, which stay as they were at construction while the points move. A residual
 * call evaluates the curve anew. add_to_banded and add_to_sparse first have the subclass refill
 * the shared block_, then scatter it through a map from control point to column. Weights count as
 * constants: only x and y have columns.
 */
#include "splines/spline_solver_row.h"

#include <cmath>
#include <limits>

#include "foundation/newton/bspline.h"
#include "foundation/values/whole_turns.h"
#include "interface/manager_globals.h"

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {

// Both the basis table and the curve evaluation take the parameter through here. At a knot, where
// derivatives can jump, residual and Jacobian would otherwise belong to different sides.
ZRV2_bspline_parameter left_continuous(double u) { return ZRV2_bspline_parameter{u, ZRV2_BSPLINE_LEFT_CONTINUOUS}; }

}  // namespace

// ---- base ----

ZRV2_spline_solver_row::ZRV2_spline_solver_row(int32_t first_equation, int32_t equation_count,
                                               ZRV2_bspline_curve* curve, double u, int32_t derivatives)
    : first_equation_(first_equation), equation_count_(equation_count), parameter_(u), curve_(curve) {
  // A null curve gives degree -1, and fewer than p + 1 points cannot fill one span. Either way
  // span_ is -1 and first_control_point_ 0, so a loop between them makes no pass.
  const int32_t p = curve != nullptr ? curve->degree() : -1;
  if (p < 0 || curve->control_point_count() < p + 1) {
    first_control_point_ = 0;
    span_ = -1;
    return;
  }
  // One row per equation, and an x, y pair of columns for each of the p + 1 acting control points:
  // 2 by 8 for a cubic with two equations.
  block_ = mx::matrix(equation_count_, 2 * (p + 1));
  ZRV2_bspline_basis table;
  const int32_t s = curve->evaluate_basis(left_continuous(u), derivatives, table);
  if (s < 0 || s >= curve->control_point_count()) {
    span_ = -1;
    first_control_point_ = 0;
    return;
  }
  // s is the last acting control point. With p = 3 and s = 5, points 2 to 5 act, and local index j
  // = 0 means point 2 in both basis_ and block_.
  span_ = s;
  first_control_point_ = s - p;
  // Laid out by derivative order, then by local index: with p = 3 the first derivative for j = 2
  // sits at 1 * 4 + 2 = 6.
  basis_ = mx::vector((derivatives + 1) * (p + 1));
  for (int32_t k = 0; k <= derivatives; ++k)
    for (int32_t j = 0; j <= p; ++j) basis_[k * (p + 1) + j] = table.at(k, j);
  // Weight function and its derivatives: the W component of the homogeneous derivatives.
  double w[3] = {0.0, 0.0, 0.0};
  for (int32_t k = 0; k <= derivatives && k < 3; ++k)
    for (int32_t j = 0; j <= p; ++j) w[k] += basis_[k * (p + 1) + j] * control_weight(first_control_point_ + j);
  // Orders above `derivatives` are stored as 0, not computed, so a subclass must ask the base for
  // the highest order of w_ it reads.
  for (int32_t k = 0; k < 3; ++k) w_[k] = w[k];
}

ZRV2_spline_solver_row::~ZRV2_spline_solver_row() = default;

int32_t ZRV2_spline_solver_row::degree() const { return curve_ != nullptr ? curve_->degree() : -1; }

double ZRV2_spline_solver_row::control_weight(int32_t i) const { return curve_->control_points()[i].w; }

// Evaluates at the curve's present control points, unlike the stored basis. `out` needs room for n
// + 1 vectors, and it is left untouched when the result is false.
bool ZRV2_spline_solver_row::curve_derivatives(int32_t n, ZRV2_vector_2d* out) const {
  if (!valid()) return false;
  ZRV2_bspline_point_array points;
  if (!curve_->evaluate(left_continuous(parameter_), n, points)) return false;
  for (int32_t k = 0; k <= n; ++k) out[k] = points[k];
  return true;
}

// NaN marks equations that could not be evaluated; is_satisfied can then never accept them,
// whatever the tolerance.
void ZRV2_spline_solver_row::write_invalid(mx::vector& residuals) const {
  for (int32_t k = 0; k < equation_count_; ++k)
    residuals[first_equation_ + k] = std::numeric_limits<double>::quiet_NaN();
}

bool ZRV2_spline_solver_row::is_satisfied(const mx::vector& residuals, double tolerance) const {
  for (int32_t k = 0; k < equation_count_; ++k) {
    const int32_t r = first_equation_ + k;
    if (r < 0 || r >= residuals.size()) return false;
    // Written as a negated "less than" because every comparison with NaN is false: a plain
    // "greater or equal" test would let a NaN residual pass.
    if (!(std::fabs(residuals[r]) < tolerance)) return false;
  }
  return true;
}

void ZRV2_spline_solver_row::add_to_banded(mx::ZRV2_matrix_banded& matrix, const ZRV2_small_int_array& map,
                                           double tolerance, ZRV2_manager_globals* context) {
  // Must come first, since it fills block_ from the present state of the curve; the loops below
  // only copy it.
  jacobian(tolerance, context);
  if (!valid()) return;
  for (int32_t i = first_control_point_; i <= span_ && i < map.count(); ++i) {
    // The map gives the column of the point's x, with y in the next one. A negative entry means
    // the point has no columns, so its share is left out.
    const int32_t a = map[i];
    if (a < 0) continue;
    for (int32_t k = 0; k < equation_count_; ++k)
      for (int32_t d = 0; d < 2; ++d) {
        // A null element has no storage in the banded matrix and is skipped. The others are added
        // to, not overwritten, so the caller has to clear the matrix before a new assembly.
        double* entry = matrix.element(first_equation_ + k, a + d);
        if (entry != nullptr) *entry += block_(k, 2 * (i - first_control_point_) + d);
      }
  }
}

void ZRV2_spline_solver_row::add_to_sparse(zrv2_sparse_row_builder& builder, const ZRV2_small_int_array& map,
                                           double tolerance, ZRV2_manager_globals* context) {
  jacobian(tolerance, context);
  if (!valid()) return;
  // Same scatter as in add_to_banded, but the builder takes each term as row, column and value.
  // Points beyond the end of the map are ignored.
  for (int32_t i = first_control_point_; i <= span_ && i < map.count(); ++i) {
    const int32_t a = map[i];
    if (a < 0) continue;
    for (int32_t k = 0; k < equation_count_; ++k)
      for (int32_t d = 0; d < 2; ++d)
        builder.add(first_equation_ + k, a + d, block_(k, 2 * (i - first_control_point_) + d));
  }
}

// ---- point ----

ZRV2_spline_coi_row::ZRV2_spline_coi_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u,
                                         const ZRV2_vector_2d& target)
    : ZRV2_spline_solver_row(first_equation, 2, curve, u, 0), target_(target) {}

void ZRV2_spline_coi_row::residual(mx::vector& residuals, ZRV2_manager_globals*) {
  ZRV2_vector_2d q[1];
  if (!curve_derivatives(0, q)) return write_invalid(residuals);
  residuals[first_equation_] = q[0].x - target_.x;
  residuals[first_equation_ + 1] = q[0].y - target_.y;
}

void ZRV2_spline_coi_row::jacobian(double, ZRV2_manager_globals*) {
  if (!valid()) return;
  for (int32_t i = first_control_point_; i <= span_; ++i) {
    const int32_t j = i - first_control_point_;
    // Rational basis value w_i * N_i / W. For weights 1 and 3 with N = 0.5 each, W = 2 and the
    // factors are 0.25 and 0.75. x and y do not mix, so the other entries are not written.
    const double c = control_weight(i) * basis(0, j) / w_[0];
    block_(0, 2 * j) = c;
    block_(1, 2 * j + 1) = c;
  }
}

// ---- first derivative ----

ZRV2_spline_deriv1_row::ZRV2_spline_deriv1_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u,
                                               const ZRV2_vector_2d& target)
    : ZRV2_spline_solver_row(first_equation, 2, curve, u, 1), target_(target) {
  // Factors of N' and N in the quotient rule (N / W)' = N' / W - N * W' / W^2. They depend on the
  // weights alone, so they are computed once.
  inverse_w_ = 1.0 / w_[0];
  dw_term_ = -w_[1] / (w_[0] * w_[0]);
}

// One equation on a single coordinate, 0 for x and 1 for y. The value goes into both target
// components because residual reads target_.x for either coordinate.
ZRV2_spline_deriv1_row::ZRV2_spline_deriv1_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u,
                                               double value, int32_t coordinate)
    : ZRV2_spline_solver_row(first_equation, 1, curve, u, 1), target_(value, value), coordinate_(coordinate) {
  inverse_w_ = 1.0 / w_[0];
  dw_term_ = -w_[1] / (w_[0] * w_[0]);
}

void ZRV2_spline_deriv1_row::residual(mx::vector& residuals, ZRV2_manager_globals*) {
  ZRV2_vector_2d q[2];
  if (!curve_derivatives(1, q)) return write_invalid(residuals);
  if (coordinate_ < 0) {
    residuals[first_equation_] = q[1].x - target_.x;
    residuals[first_equation_ + 1] = q[1].y - target_.y;
  } else {
    residuals[first_equation_] = (coordinate_ == 0 ? q[1].x : q[1].y) - target_.x;
  }
}

void ZRV2_spline_deriv1_row::jacobian(double, ZRV2_manager_globals*) {
  if (!valid()) return;
  for (int32_t i = first_control_point_; i <= span_; ++i) {
    const int32_t j = i - first_control_point_;
    const double c = control_weight(i) * (basis(1, j) * inverse_w_ + basis(0, j) * dw_term_);
    if (coordinate_ < 0) {
      block_(0, 2 * j) = c;
      block_(1, 2 * j + 1) = c;
    } else {
      // The row touches just the column of the chosen coordinate: for j = 2 and y that is 2 * 2 +
      // 1 = 5.
      block_(0, 2 * j + coordinate_) = c;
    }
  }
}

// ---- second derivative ----

ZRV2_spline_deriv2_row::ZRV2_spline_deriv2_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u,
                                               const ZRV2_vector_2d& target)
    : ZRV2_spline_solver_row(first_equation, 2, curve, u, 2), target_(target) {
  keep_weight_terms();
}

ZRV2_spline_deriv2_row::ZRV2_spline_deriv2_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u,
                                               double value, int32_t coordinate)
    : ZRV2_spline_solver_row(first_equation, 1, curve, u, 2), target_(value, value), coordinate_(coordinate) {
  keep_weight_terms();
}

// Factors of N, N' and N'' in (N / W)''. For W = 2, W' = 1, W'' = 0 they are 0.25, -0.5 and 0.5.
// With constant weight 1 only c2_ = 1 remains.
void ZRV2_spline_deriv2_row::keep_weight_terms() {
  const double w = w_[0];
  const double w1 = w_[1];
  const double w2 = w_[2];
  c0_ = (2.0 * w1 * w1 - w2 * w) / (w * w * w);
  c1_ = -2.0 * w1 / (w * w);
  c2_ = 1.0 / w;
}

void ZRV2_spline_deriv2_row::residual(mx::vector& residuals, ZRV2_manager_globals*) {
  ZRV2_vector_2d q[3];
  if (!curve_derivatives(2, q)) return write_invalid(residuals);
  if (coordinate_ < 0) {
    residuals[first_equation_] = q[2].x - target_.x;
    residuals[first_equation_ + 1] = q[2].y - target_.y;
  } else {
    residuals[first_equation_] = (coordinate_ == 0 ? q[2].x : q[2].y) - target_.x;
  }
}

void ZRV2_spline_deriv2_row::jacobian(double, ZRV2_manager_globals*) {
  if (!valid()) return;
  for (int32_t i = first_control_point_; i <= span_; ++i) {
    const int32_t j = i - first_control_point_;
    // The factor does not depend on the control point positions, so this condition, like the point
    // and first derivative ones, is linear in them.
    const double c = control_weight(i) * (basis(2, j) * c2_ + basis(1, j) * c1_ + basis(0, j) * c0_);
    if (coordinate_ < 0) {
      block_(0, 2 * j) = c;
      block_(1, 2 * j + 1) = c;
    } else {
      block_(0, 2 * j + coordinate_) = c;
    }
  }
}

// ---- direction ----

ZRV2_spline_tangent_row::ZRV2_spline_tangent_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u,
                                                 const ZRV2_vector_2d& direction)
    : ZRV2_spline_solver_row(first_equation, 1, curve, u, 1) {
  ZRV2_vector_2d::unit(direction_, direction);
  angle_ = std::atan2(direction_.y, direction_.x);
}

void ZRV2_spline_tangent_row::residual(mx::vector& residuals, ZRV2_manager_globals* context) {
  ZRV2_vector_2d q[2];
  if (!curve_derivatives(1, q)) return write_invalid(residuals);
  // Nearly equal directions on either side of the negative x axis can give atan2 values of -3.1
  // and 3.1, a raw difference of -6.2 though they lie only about 0.083 apart; hence the reduction.
  const double delta = zrv2_numeric::reduced_angle(std::atan2(q[1].y, q[1].x) - angle_);
  residuals[first_equation_] = delta * zrv2_spline_angle_scale(context);
}

void ZRV2_spline_tangent_row::jacobian(double, ZRV2_manager_globals* context) {
  if (!valid()) return;
  ZRV2_vector_2d q[2];
  if (!curve_derivatives(1, q)) return;
  const ZRV2_vector_2d& d = q[1];
  const double d2 = d.x * d.x + d.y * d.y;
  const double w = w_[0];
  const double w1 = w_[1];
  // Has to be the same factor as in residual, or the derivative would not match the scaled
  // equation.
  const double scale = zrv2_spline_angle_scale(context);
  for (int32_t i = first_control_point_; i <= span_; ++i) {
    const int32_t j = i - first_control_point_;
    // g is the derivative of Q' by the control point's coordinate, that is w_i * (N_i / W)'.
    const double g = control_weight(i) * (w * basis(1, j) - w1 * basis(0, j)) / (w * w);
    // Where Q' vanishes the angle has no derivative; the columns stay 0.
    const double h = d2 > 0.0 ? g * scale / d2 : 0.0;
    // The gradient of atan2(y, x) is (-y, x) / (x^2 + y^2). For Q' = (0, 2) the x column is -g *
    // scale / 2 and the y column 0: a vertical tangent turns only by sideways moves.
    block_(0, 2 * j) = -h * d.y;
    block_(0, 2 * j + 1) = h * d.x;
  }
}

// ---- length ----

ZRV2_spline_tangent_mag_row::ZRV2_spline_tangent_mag_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u,
                                                         double length)
    : ZRV2_spline_solver_row(first_equation, 1, curve, u, 1), length_(length) {}

void ZRV2_spline_tangent_mag_row::residual(mx::vector& residuals, ZRV2_manager_globals*) {
  ZRV2_vector_2d q[2];
  if (!curve_derivatives(1, q)) return write_invalid(residuals);
  residuals[first_equation_] = ZRV2_vector_2d::length(q[1]) - length_;
}

void ZRV2_spline_tangent_mag_row::jacobian(double tolerance, ZRV2_manager_globals*) {
  if (!valid()) return;
  ZRV2_vector_2d q[2];
  if (!curve_derivatives(1, q)) return;
  const ZRV2_vector_2d& d = q[1];
  const double w = w_[0];
  const double w1 = w_[1];
  // W^2 is kept in e because g below is not yet divided by it.
  const double e = w * w * ZRV2_vector_2d::length(d);
  for (int32_t i = first_control_point_; i <= span_; ++i) {
    const int32_t j = i - first_control_point_;
    const double g = control_weight(i) * (w * basis(1, j) - w1 * basis(0, j));
    // The gradient of a length is the unit vector: Q' = (3, 4) gives 0.6 and 0.8 times g / W^2.
    // Near zero length that division breaks down, and both columns take g / W^2 itself as a
    // substitute slope.
    if (std::fabs(e) > tolerance) {
      block_(0, 2 * j) = d.x * g / e;
      block_(0, 2 * j + 1) = d.y * g / e;
    } else {
      block_(0, 2 * j) = g / (w * w);
      block_(0, 2 * j + 1) = g / (w * w);
    }
  }
}

// ---- curvature ----

ZRV2_spline_curvature_row::ZRV2_spline_curvature_row(int32_t first_equation, ZRV2_bspline_curve* curve, double u,
                                                     double curvature)
    : ZRV2_spline_solver_row(first_equation, 1, curve, u, 2), curvature_(curvature) {}

void ZRV2_spline_curvature_row::residual(mx::vector& residuals, ZRV2_manager_globals* context) {
  ZRV2_vector_2d q[3];
  if (!curve_derivatives(2, q)) return write_invalid(residuals);
  const double speed = ZRV2_vector_2d::length(q[1]);
  // Curvature is undefined where the curve stands still; the negated test also catches a NaN
  // speed.
  if (!(speed > 0.0)) return write_invalid(residuals);
  // Signed cross product, positive for a left turn. Q' = (2, 0) and Q'' = (0, 4) give 8 / 2^3 = 1.
  const double o = q[1].x * q[2].y - q[1].y * q[2].x;
  residuals[first_equation_] = (o / (speed * speed * speed) - curvature_) * zrv2_spline_curvature_scale(context);
}

void ZRV2_spline_curvature_row::jacobian(double, ZRV2_manager_globals* context) {
  if (!valid()) return;
  ZRV2_vector_2d q[3];
  if (!curve_derivatives(2, q)) return;
  const ZRV2_vector_2d& d1 = q[1];
  const ZRV2_vector_2d& d2 = q[2];
  const double speed = ZRV2_vector_2d::length(d1);
  const double m = speed * speed * speed;
  const double w = w_[0];
  const double w1 = w_[1];
  const double w2 = w_[2];
  const double o = d1.x * d2.y - d1.y * d2.x;
  const double scale = zrv2_spline_curvature_scale(context);
  for (int32_t i = first_control_point_; i <= span_; ++i) {
    const int32_t j = i - first_control_point_;
    // At zero speed the row gets no slope, and the entries are cleared because block_ may still
    // hold those of an earlier call.
    if (!(m > 0.0)) {
      block_(0, 2 * j) = 0.0;
      block_(0, 2 * j + 1) = 0.0;
      continue;
    }
    const double wi = control_weight(i);
    // a and b are the derivatives of Q' and Q'' by the point's coordinate. b reuses a for the W'
    // term of the quotient rule, so a must come first.
    const double a = wi * (w * basis(1, j) - w1 * basis(0, j)) / (w * w);
    const double b = (wi * (w * basis(2, j) - w2 * basis(0, j)) - 2.0 * w * w1 * a) / (w * w);
    // Quotient rule on o / m: a * d2.y - b * d1.y is the change of o with x, and 3 * speed * d1.x
    // * a that of speed^3. The y column has the cross product terms with opposite signs.
    block_(0, 2 * j) = ((a * d2.y - b * d1.y) * m - 3.0 * speed * d1.x * a * o) * scale / (m * m);
    block_(0, 2 * j + 1) = ((b * d1.x - a * d2.x) * m - 3.0 * speed * d1.y * a * o) * scale / (m * m);
  }
}
