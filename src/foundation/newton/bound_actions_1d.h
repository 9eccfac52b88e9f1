#pragma once
// Bound actions of the one-variable engine: the step taken when the Newton target reaches a bound,
// the update after a step onto or across a bound, the reading of a limit's parameter and the test of
// a corner discontinuity as a root. Each is built on the stack for one dispatch.

#include "foundation/newton/bound_action.h"

class ZRV2_newtraph_1D;
class ZRV2_SI_newtraph_1D;

class ZRV2_step_action : public ZRV2_bound_action {
 public:
  explicit ZRV2_step_action(ZRV2_newtraph_1D* engine) : engine(engine) {}
  // Lets the bound choose the step; sets the engine's code when the bound ends the solve.
  double apply(ZRV2_bound& bound, double res, double eps);

  void visit_function_bound(ZRV2_bound& bound, double res, double eps) override;
  void visit_parametric_limit(ZRV2_parametric_limit& bound, double res, double eps) override;
  void visit_periodic_limit(ZRV2_periodic_limit& bound, double res, double eps) override;
  void visit_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;
  void visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;
  void visit_ellipse_limit(ZRV2_ellipse_limit& bound, double res, double eps) override;

  ZRV2_newtraph_1D* engine;
  int upper = 0;  // the bound is the engine's upper bound
  double step = 0.0;

 private:
  void value_bound_step(ZRV2_bound& bound);
  void discontinuity_step(ZRV2_discontinuity& bound, double res, double eps);
};

class ZRV2_bound_update : public ZRV2_bound_action {
 public:
  explicit ZRV2_bound_update(ZRV2_newtraph_1D* engine) : engine(engine) {}
  // Updates the bound and the engine's segment after an accepted step; returns the new iterate.
  double apply(ZRV2_bound& bound, double res, double eps);

  void visit_parametric_limit(ZRV2_parametric_limit& bound, double res, double eps) override;
  void visit_periodic_limit(ZRV2_periodic_limit& bound, double res, double eps) override;
  void visit_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;
  void visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;
  void visit_ellipse_limit(ZRV2_ellipse_limit& bound, double res, double eps) override;

  ZRV2_newtraph_1D* engine;
  int upper = 0;
  double x = 0.0;

 private:
  void crossing(ZRV2_discontinuity& bound, double res, double eps);
};

// Reads the parameter at which a limit code (7 lower, 8 upper) stopped.
class ZRV2_find_limit_parameter : public ZRV2_bound_action {
 public:
  ZRV2_find_limit_parameter(double* output, int code) : output(output), code(code) {}
  void visit_parametric_limit(ZRV2_parametric_limit& bound, double res, double eps) override;
  void visit_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;
  void visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;

  double* output;
  int code;
};

// Whether a corner discontinuity is accepted by the problem as the answer.
class ZRV2_check_discontinuity : public ZRV2_bound_action {
 public:
  explicit ZRV2_check_discontinuity(ZRV2_SI_newtraph_1D* problem) : problem(problem) {}
  void visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;

  int found = 0;
  ZRV2_SI_newtraph_1D* problem;
  ZRV2_discontinuity* discontinuity = nullptr;
};
