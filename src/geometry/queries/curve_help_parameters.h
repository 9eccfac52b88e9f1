#pragma once
// Help parameters on curves: the parameters where a dimension touches an ellipse, parametric curve,
// spline, conic or offset curve, found from the dimension's stored help points, from a tangency or
// distance search against the other geometry, or from the curve-condition problems; which value to
// keep when a search fails or ends on a curve limit; and the check of a parameter against the curve's
// bounds. Every search works on temporary help points that are released on every path; a failed
// search leaves the start parameter (or a limit where stated) and reports nothing.
//
// Solve phases 2, 5 and 6 (the compute phases) treat a stop on a discontinuity (bound code 5) as
// "keep the start" and never clamp to a limit. Bound codes 7 and 8 mean "use the bound's own
// parameter". Outputs are written on every path of a function that answers, unless stated.

#include "foundation/newton/bound_action.h"

class ZRV2_geometry;
class ZRV2_bound;
class ZRV2_bound_status;
class ZRV2_dimension_data;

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
  double t_;                   // the curve's parameter tolerance
  ZRV2_bound_status* status_;  // not owned
};

// Whether a solve phase is one of the compute phases 2, 5 and 6.
bool zrv2_is_compute_phase(int phase);

// Whether a status records a stop on a discontinuity (code 5) or at a limit (codes 7-14).
bool zrv2_bound_was_hit(const ZRV2_bound_status& status);

// The result rule of the curve conditions for the parameter of `curve`: with k the status code when a
// bound was hit (else 0), a compute phase with k = 5 keeps `start`; a solved problem gives `solved`
// (copying the status into *out_status when a bound was hit); an unsolved one gives the bound's own
// parameter for k = 7 or 8 outside the compute phases (copying the status), else `start`.
double zrv2_condition_result(int solved, int phase, const ZRV2_bound_status& status, ZRV2_geometry* curve, double start,
                             double solved_parameter, ZRV2_bound_status* out_status);

// The parameter a failed search keeps: outside the compute phases, when a bound was hit and the status
// puts the curve at its lower (upper) limit, that limit; else `start`.
double zrv2_kept_parameter(int phase, const ZRV2_bound_status& status, ZRV2_geometry* curve, double start);

// The parameter of the data's help point on the curve. 1 when a parameter was written: the stored
// one (normalised) when the help point is placed; then, when `status` is given and the curve has a
// limit handler, *status is replaced by a fresh status for this data and curve that records the bound
// the parameter lies on; a placed parameter that is not finite gives 0 and out 0. Otherwise the result
// of zrv2_measure_with_help_points. Null curve or data: 0, out untouched.
int zrv2_checked_help_parameter(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other,
                                ZRV2_bound_status* status = nullptr);

// The curve parameter where the dimension touches the curve, measured on temporary help points
// against the other geometry (distance locators for NORMAL, tangency locators otherwise). With a help
// point on the curve a parameter is always written and the answer is 1; without one the answer is the
// success of the placement, and out is 0 when it failed. A parameter that is not finite (a stored help
// parameter reading back NaN) is a failure: 0, out 0. Null arguments: 0, out untouched.
int zrv2_measure_with_help_points(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other,
                                  ZRV2_bound_status* status = nullptr);

// The data's stored parameter (normalised) when it has a help point on the curve; else the search
// against the other geometry (between curves, or the ellipse placement). 1 when the parameter comes
// from the data or a successful search; out 0 when the ellipse placement fails.
int zrv2_help_parameter_of(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other);

// Parameters on two curves for a dimension between them (second_data, when given, supplies a help
// point that `data` does not have). Both placed: their parameters and 1. Neither placed:
// zrv2_help_parameters_pair. One placed: the other is searched against a point at the placed one;
// answers the success of that search. Outputs normalised.
int zrv2_help_parameters_between_curves(double& out1, double& out2, ZRV2_geometry* g1, ZRV2_geometry* g2,
                                        ZRV2_dimension_data* data, ZRV2_dimension_data* second_data);

// Tangency parameters of a curve pair searched from the data's help points (or the feet of the other's
// help point). Failure keeps the start parameters, clamped to a limit that was hit outside the compute
// phases; the status is copied out when a bound was hit. Answers the success of the search.
int zrv2_help_parameters_pair(double& out1, double& out2, ZRV2_geometry* g1, ZRV2_geometry* g2,
                              ZRV2_dimension_data* data, ZRV2_bound_status* status = nullptr);

// The curve-condition parameters below answer whether the problem was solved and write their outputs
// by zrv2_condition_result (one output) or, for two outputs, the solved pair or the kept starts
// (zrv2_kept_parameter). Kinds they do not handle answer 0 and write nothing. `second_data`, when
// given, supplies help points that `data` lacks. `status`, when given, starts the solve and receives
// the final status when a bound was hit.

// The parameter on g1 where the data's two-curve condition (EQUAL_DIRECTION, EQUAL_CURVATURE,
// EQUAL_FIRST_DERIVATIVE, EQUAL_SECOND_DERIVATIVE) holds against g2. `end` selects the ends of
// single-geometry data (g1 at that end, g2 at the other); `flag` chooses the curvature problem form.
int zrv2_help_parameters_for_pair(double& out, ZRV2_geometry* g1, ZRV2_dimension_data* data, ZRV2_geometry* g2, int end,
                                  int flag, ZRV2_dimension_data* second_data, ZRV2_bound_status* status = nullptr);

// One-curve condition started at the help point of `end` (1 first, 0 second) with the other end's
// parameter and the dimension value.
int zrv2_curve_condition_parameter(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, int end,
                                   ZRV2_dimension_data* second_data, ZRV2_bound_status* status = nullptr);

// Both end parameters of a one-curve two-point condition.
int zrv2_curve_condition_parameters(double& out1, double& out2, ZRV2_geometry* curve, ZRV2_dimension_data* data,
                                    ZRV2_dimension_data* second_data, ZRV2_bound_status* status = nullptr);

// DERIVATIVE1 (44) and DERIVATIVE2 (45) between a curve and a point.
int zrv2_curve_point_condition_parameter(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data,
                                         ZRV2_geometry* point, ZRV2_dimension_data* second_data,
                                         ZRV2_bound_status* status = nullptr);

// DERIV1_DIR (41) and CURVATURE (43; `flag` chooses the problem form) against a value.
int zrv2_curve_value_condition_parameter(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, double value,
                                         int flag, ZRV2_dimension_data* second_data,
                                         ZRV2_bound_status* status = nullptr);

// Two-output form of the pair conditions, with the limit clamping of zrv2_help_parameters_pair.
int zrv2_curve_pair_condition_parameters(double& out1, double& out2, ZRV2_geometry* g1, ZRV2_geometry* g2,
                                         ZRV2_dimension_data* data, int flag, ZRV2_dimension_data* second_data,
                                         ZRV2_bound_status* status = nullptr);
