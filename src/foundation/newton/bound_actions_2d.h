#pragma once
// Bound actions of the two-variable engine: the step along the Newton line onto or across a bound, the
// update after such a step, and the tests of a corner discontinuity of u or v as a root.

#include "foundation/newton/bound_action.h"

class ZRV2_newtraph_2D;
class ZRV2_SI_newtraph_2D;
class ZRV2_SI_bound_handler;

class ZRV2_nr2_step : public ZRV2_bound_action {
 public:
  // w: the unit Newton direction of this step.
  ZRV2_nr2_step(ZRV2_newtraph_2D* engine, double wu, double wv) : engine(engine), wu(wu), wv(wv) {}

  // v on the Newton line at u = u'; u on it at v = v'.
  double line_v_at(double u_prime, double tol) const;
  double line_u_at(double v_prime, double tol) const;

  void visit_function_bound(ZRV2_bound& bound, double res, double eps) override;
  void visit_parametric_limit(ZRV2_parametric_limit& bound, double res, double eps) override;
  void visit_periodic_limit(ZRV2_periodic_limit& bound, double res, double eps) override;
  void visit_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;
  void visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;
  void visit_ellipse_limit(ZRV2_ellipse_limit& bound, double res, double eps) override;

  ZRV2_newtraph_2D* engine;
  double wu;
  double wv;

 private:
  void value_bound_step(ZRV2_bound& bound, double res);
  void discontinuity_step(ZRV2_discontinuity& bound, double res, double eps);
};

class ZRV2_nr2_bounds : public ZRV2_bound_action {
 public:
  explicit ZRV2_nr2_bounds(ZRV2_newtraph_2D* engine) : engine(engine) {}
  void visit_periodic_limit(ZRV2_periodic_limit& bound, double res, double eps) override;
  void visit_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;
  void visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;
  void visit_ellipse_limit(ZRV2_ellipse_limit& bound, double res, double eps) override;

  ZRV2_newtraph_2D* engine;

 private:
  void crossing(ZRV2_discontinuity& bound, double eps);
};

// u on a corner discontinuity: asks the problem, with v's segment saved and restored around it.
class ZRV2_check_u_discontinuity : public ZRV2_bound_action {
 public:
  ZRV2_check_u_discontinuity(ZRV2_SI_newtraph_2D* problem, double v, ZRV2_SI_bound_handler* handler_v)
      : value(v), problem(problem), other(handler_v) {}
  void visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;

  double value;  // v, adjusted by the problem
  int found = 0;
  ZRV2_SI_newtraph_2D* problem;
  ZRV2_discontinuity* discontinuity = nullptr;
  ZRV2_SI_bound_handler* other;
};

class ZRV2_check_v_discontinuity : public ZRV2_bound_action {
 public:
  ZRV2_check_v_discontinuity(ZRV2_SI_newtraph_2D* problem, double u, ZRV2_SI_bound_handler* handler_u)
      : value(u), problem(problem), other(handler_u) {}
  void visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;

  double value;  // u, adjusted by the problem
  int found = 0;
  ZRV2_SI_newtraph_2D* problem;
  ZRV2_discontinuity* discontinuity = nullptr;
  ZRV2_SI_bound_handler* other;
};
