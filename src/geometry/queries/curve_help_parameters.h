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
  double t_;                    // the curve's parameter tolerance
  ZRV2_bound_status* status_;   // not owned
};

// Whether a solve phase is one of the compute phases 2, 5 and 6.
bool zrv2_is_compute_phase(int phase);

// The parameter of the data's help point on the curve. 1 when a parameter was written: the stored
// one (normalised) when the help point is placed; then, when `status` is given and the curve has a
// limit handler, the bound it lies on is recorded in *status. Otherwise the result of
// zrv2_measure_with_help_points. Null curve or data: 0, out untouched.
int zrv2_checked_help_parameter(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other,
                                ZRV2_bound_status* status = nullptr);

// The curve parameter where the dimension touches the curve, measured on temporary help points
// against the other geometry (distance locators for NORMAL, tangency locators otherwise). Answers the
// success of the placement; out is 0 when nothing could be placed without a help point to start from.
int zrv2_measure_with_help_points(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data,
                                  ZRV2_geometry* other, ZRV2_bound_status* status = nullptr);

// The data's stored parameter (normalised) when it has a help point on the curve; else the search
// against the other geometry (between curves, or the ellipse placement). 1 when the parameter comes
// from the data or a successful search; out 0 when the ellipse placement fails.
int zrv2_help_parameter_of(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other);

// Parameters on two curves for a dimension between them (second_data, when given, supplies the help
// point on g2 that `data` does not have). Answers the success; outputs normalised.
int zrv2_help_parameters_between_curves(double& out1, double& out2, ZRV2_geometry* g1, ZRV2_geometry* g2,
                                        ZRV2_dimension_data* data, ZRV2_dimension_data* second_data);

// Tangency parameters of a curve pair searched from the data's help points (or the feet of the other's
// help point). Failure keeps the start parameters, clamped to a limit that was hit outside the compute
// phases; the status is copied out when a bound was hit. Answers the success of the search.
int zrv2_help_parameters_pair(double& out1, double& out2, ZRV2_geometry* g1, ZRV2_geometry* g2,
                              ZRV2_dimension_data* data, ZRV2_bound_status* status = nullptr);

// The parameter on g1 where the data's two-curve condition (EQUAL_DIRECTION, EQUAL_CURVATURE,
// EQUAL_FIRST_DERIVATIVE, EQUAL_SECOND_DERIVATIVE) holds against g2. `end` selects the ends of
// single-geometry data; `flag` chooses the curvature problem form. Other kinds answer 0.
int zrv2_help_parameters_for_pair(double& out, ZRV2_geometry* g1, ZRV2_dimension_data* data, ZRV2_geometry* g2,
                                  int end, int flag, ZRV2_dimension_data* second_data);

// One-curve condition started at the help point of `end` (1 first, 0 second) with the other end's
// parameter and the dimension value.
int zrv2_curve_condition_parameter(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, int end,
                                   ZRV2_dimension_data* second_data);

// Both end parameters of a one-curve two-point condition.
int zrv2_curve_condition_parameters(double& out1, double& out2, ZRV2_geometry* curve, ZRV2_dimension_data* data,
                                    ZRV2_dimension_data* second_data);

// DERIVATIVE1 (44) and DERIVATIVE2 (45) between a curve and a point; other kinds 0.
int zrv2_curve_point_condition_parameter(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data,
                                         ZRV2_geometry* point, ZRV2_dimension_data* second_data);

// DERIV1_DIR (41) and CURVATURE (43; `flag` chooses the problem form) against a value; other kinds 0.
int zrv2_curve_value_condition_parameter(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data,
                                         double value, int flag, ZRV2_dimension_data* second_data);

// Two-output form of the pair conditions, with the limit clamping of zrv2_help_parameters_pair.
int zrv2_curve_pair_condition_parameters(double& out1, double& out2, ZRV2_geometry* g1, ZRV2_geometry* g2,
                                         ZRV2_dimension_data* data, int flag, ZRV2_dimension_data* second_data);
