#pragma once
// The bound action with which a parametric equation row measures how far its help parameter may move
// in one step: it finds the parameter's segment of the curve's range, lets the segment's bounds say
// where the step must stop, and places the help-parameter record on a discontinuity that the step
// reaches. Built on the stack for one measurement; owns nothing.

#include "foundation/newton/bound_action.h"

class ZRV2_geometry;
class ZRV2_manager_globals;
class ZRV2_SI_bound_handler;
class ZRV2_row_help_parameter;

class ZRV2_parameter_bounds : public ZRV2_bound_action {
 public:
  // The handler is the curve's limit handler (null for a null curve or a curve without one).
  ZRV2_parameter_bounds(ZRV2_geometry* curve, ZRV2_row_help_parameter* record);

  // The segment holding (a copy of) the record's parameter, made current; 0 without a handler or
  // record, else the handler's clamp answer.
  int segment_of_parameter(ZRV2_bound*& lower, ZRV2_bound*& upper, ZRV2_manager_globals* context);
  // The fraction of the proposed step the help parameter may take; 2.0 means unrestricted. A step
  // that reaches a discontinuity attaches the record to it (a corner also places the record on it).
  double step_fraction(double step, ZRV2_manager_globals* context);

  void visit_parametric_limit(ZRV2_parametric_limit& bound, double res, double eps) override;
  void visit_periodic_limit(ZRV2_periodic_limit& bound, double res, double eps) override;
  void visit_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;
  void visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) override;

  ZRV2_SI_bound_handler* handler = nullptr;
  ZRV2_row_help_parameter* record = nullptr;
  ZRV2_bound* upper = nullptr;
  ZRV2_bound* lower = nullptr;
  double target = 0.0;
  double limit = 0.0;  // where the step must stop on the side being tested
  int hit_smooth = 0;
  int hit_corner = 0;

 private:
  void discontinuity_limit(ZRV2_discontinuity& bound);
  // Attaches the record to the discontinuity and selects its side by the target against the limit.
  void attach_to(ZRV2_discontinuity* discontinuity);
  // Places the record on the bound the step stops at (sign +1 upper, -1 lower) and answers the fraction.
  double stop_at(ZRV2_bound* bound, int sign, double cur, double step, double res, double eps);
};
