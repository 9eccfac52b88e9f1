#pragma once
// Help parameters on curves: the parameters where a dimension touches an ellipse, parametric curve,
// spline, conic or offset curve, and the check of a parameter against the curve's bounds.

#include "foundation/newton/bound_action.h"

class ZRV2_geometry;
class ZRV2_bound;
class ZRV2_bound_status;

// Records in a bound status the bound that a parameter lies on: a bound b matches when
// b.value_below - t < x < b.value_above + t, with t the curve's parameter tolerance (for a point bound
// both values are its parameter, so |x - parameter| < t). The last matching bound applied wins.
class ZRV2_check_para : public ZRV2_bound_action {
 public:
  ZRV2_check_para(double x, ZRV2_geometry* curve, ZRV2_bound_status* status);

  void apply(ZRV2_bound& bound);

  void visit_function_bound(ZRV2_bound& bound, double res, double eps) override;
  void visit_curve_limit(ZRV2_curve_bound& bound, double res, double eps) override;
  void visit_parametric_limit(ZRV2_parametric_limit& bound, double res, double eps) override;
  void visit_periodic_limit(ZRV2_periodic_limit& bound, double res, double eps) override;
  void visit_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;
  void visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;
  void visit_ellipse_limit(ZRV2_ellipse_limit& bound, double res, double eps) override;

  double parameter() const { return x_; }
  double tolerance() const { return t_; }

 private:
  double x_;
  double t_;                    // the curve's parameter tolerance
  ZRV2_bound_status* status_;   // not owned
};
