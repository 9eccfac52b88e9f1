#pragma once
// Curve services that the help-parameter computation calls: the placement of a dimension's help points
// between an ellipse and another geometry, and the curve-condition problems (a parameter, or a pair of
// parameters, where a derivative, direction or curvature condition holds). Each answers non-zero when
// placed or solved; after a failed solve the output help points hold the start values. A bound
// status, when given, records the limit or discontinuity a solve ended on. The sign flag of the
// conditions is the data's directions-agree bit (`reversed`): set asks for equal quantities.

class ZRV2_geometry;
class ZRV2_help_point;
class ZRV2_bound_status;
class ZRV2_dimension_data;

// Places on_ellipse and on_other where the dimension touches the ellipse and the other geometry,
// starting from their current values.
int zrv2_ellipse_place_help_points(ZRV2_geometry* ellipse, ZRV2_help_point* on_ellipse, ZRV2_geometry* other,
                                   ZRV2_help_point* on_other, ZRV2_dimension_data* data);

// Two curves: EQUAL_DIRECTION, EQUAL_CURVATURE (form 0 or 1), EQUAL_FIRST_DERIVATIVE and
// EQUAL_SECOND_DERIVATIVE between g1 at out1 and g2 at out2, started at start1 and start2.
// `reversed` is the data's reversal bit; side1, side2 the side states (2 unspecified).
int zrv2_solve_two_curve_condition(int kind, int form, int reversed, ZRV2_geometry* g1, ZRV2_geometry* g2,
                                   const ZRV2_help_point* start1, const ZRV2_help_point* start2, ZRV2_help_point* out1,
                                   ZRV2_help_point* out2, ZRV2_bound_status* status, int side1, int side2);

// One curve, one free end: the condition of `kind` between the parameter at `out` (started at
// `start`) and the fixed other end's parameter, for the dimension value.
int zrv2_solve_one_curve_condition(int kind, int reversed, ZRV2_geometry* curve, const ZRV2_help_point* start,
                                   double other_parameter, double value, ZRV2_help_point* out,
                                   ZRV2_bound_status* status, int side);

// One curve, both ends free.
int zrv2_solve_one_curve_two_point_condition(int kind, int reversed, ZRV2_geometry* curve,
                                             const ZRV2_help_point* start1, const ZRV2_help_point* start2, double value,
                                             ZRV2_help_point* out1, ZRV2_help_point* out2, ZRV2_bound_status* status,
                                             int side1, int side2);

// DERIVATIVE1 and DERIVATIVE2 between a curve and a point geometry.
int zrv2_solve_curve_point_condition(int kind, ZRV2_geometry* curve, ZRV2_geometry* point, const ZRV2_help_point* start,
                                     ZRV2_help_point* out, ZRV2_bound_status* status, int side);

// DERIV1_DIR and CURVATURE (form 0 or 1) against a value.
int zrv2_solve_curve_value_condition(int kind, int form, ZRV2_geometry* curve, double value,
                                     const ZRV2_help_point* start, ZRV2_help_point* out, ZRV2_bound_status* status,
                                     int side);
