#pragma once
// What an iterate does on meeting a bound, as a visitor over the bound classes: each bound's accept
// calls the visit operation of its class; the base does nothing for every one. Actions are built on
// the stack for one dispatch. res and eps are the context's angular resolution and relative
// tolerance.

class ZRV2_bound;
class ZRV2_curve_bound;
class ZRV2_parametric_limit;
class ZRV2_periodic_limit;
class ZRV2_discontinuity;
class ZRV2_ellipse_limit;

class ZRV2_bound_action {
 public:
  virtual ~ZRV2_bound_action() = default;
  virtual void visit_function_bound(ZRV2_bound& bound, double res, double eps);
  virtual void visit_curve_limit(ZRV2_curve_bound& bound, double res, double eps);
  virtual void visit_parametric_limit(ZRV2_parametric_limit& bound, double res, double eps);
  virtual void visit_periodic_limit(ZRV2_periodic_limit& bound, double res, double eps);
  // Smooth discontinuities and those at a range end (kinds 1, 3, 4).
  virtual void visit_discontinuity(ZRV2_discontinuity& bound, double res, double eps);
  // Corner discontinuities (kind 2).
  virtual void visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps);
  virtual void visit_ellipse_limit(ZRV2_ellipse_limit& bound, double res, double eps);
};
