#pragma once
// Help parameters of conditions on differential quantities of curves (direction, curvature, radius of
// curvature, first and second derivative, curve length), placed where the condition can hold before
// the numerical solve. Three forms per quantity: a pair of curves (two-parameter solve), a curve
// against another geometry (its quantity at its help point is the target) and a curve against a given
// value. The sign flag (bit 4 of the dimension flags) set asks for equal quantities, clear for
// opposite ones. Side state 2 means unset: only then is the curve's parameter solved; otherwise it is
// kept and the form reports success. A failed solve leaves the start parameters in the outputs.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_help_point;
class ZRV2_bound_status;

// ---- One-parameter drivers: the start goes into the output first, the root on success ----
bool zrv2_solve_direction_point(double angle, double start, ZRV2_geometry* curve, double* out,
                                ZRV2_bound_status* status);
bool zrv2_solve_curvature_point(double curvature, double start, ZRV2_geometry* curve, double* out,
                                ZRV2_bound_status* status);
bool zrv2_solve_radius_point(double radius, double start, ZRV2_geometry* curve, double* out, ZRV2_bound_status* status);
bool zrv2_solve_first_derivative_point(const ZRV2_vector_2d& v, double start, ZRV2_geometry* curve, double* out,
                                       ZRV2_bound_status* status);
bool zrv2_solve_second_derivative_point(const ZRV2_vector_2d& v, double start, ZRV2_geometry* curve, double* out,
                                        ZRV2_bound_status* status);
bool zrv2_solve_length_point(double fixed, double length, int reverse, double start, ZRV2_geometry* curve, double* out,
                             ZRV2_bound_status* status);

// ---- Pair forms (both parameters restored on failure; o1, o2 always written) ----
bool zrv2_pair_direction_parameters(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1, ZRV2_geometry* other,
                                    const ZRV2_help_point* h2, ZRV2_help_point* o1, ZRV2_help_point* o2,
                                    ZRV2_bound_status* status);
bool zrv2_pair_curvature_parameters(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1, ZRV2_geometry* other,
                                    const ZRV2_help_point* h2, ZRV2_help_point* o1, ZRV2_help_point* o2,
                                    ZRV2_bound_status* status);
bool zrv2_pair_radius_parameters(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1, ZRV2_geometry* other,
                                 const ZRV2_help_point* h2, ZRV2_help_point* o1, ZRV2_help_point* o2,
                                 ZRV2_bound_status* status);
bool zrv2_pair_first_derivative_parameters(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1,
                                           ZRV2_geometry* other, const ZRV2_help_point* h2, ZRV2_help_point* o1,
                                           ZRV2_help_point* o2, ZRV2_bound_status* status);
bool zrv2_pair_second_derivative_parameters(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1,
                                            ZRV2_geometry* other, const ZRV2_help_point* h2, ZRV2_help_point* o1,
                                            ZRV2_help_point* o2, ZRV2_bound_status* status);
// Both ends on one curve, the arc length between them the target.
bool zrv2_pair_length_parameters(double length, ZRV2_geometry* curve, const ZRV2_help_point* h1,
                                 const ZRV2_help_point* h2, ZRV2_help_point* o1, ZRV2_help_point* o2,
                                 ZRV2_bound_status* status);

// ---- Mixed forms: the target is the other geometry's quantity at h2 ----
bool zrv2_mixed_direction_parameter(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1, ZRV2_geometry* other,
                                    const ZRV2_help_point* h2, ZRV2_help_point* o1, ZRV2_help_point* o2,
                                    ZRV2_bound_status* status, int side, int other_side);
bool zrv2_mixed_curvature_parameter(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1, ZRV2_geometry* other,
                                    const ZRV2_help_point* h2, ZRV2_help_point* o1, ZRV2_help_point* o2,
                                    ZRV2_bound_status* status, int side, int other_side);
bool zrv2_mixed_radius_parameter(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1, ZRV2_geometry* other,
                                 const ZRV2_help_point* h2, ZRV2_help_point* o1, ZRV2_help_point* o2,
                                 ZRV2_bound_status* status, int side, int other_side);
bool zrv2_mixed_first_derivative_parameter(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1,
                                           ZRV2_geometry* other, const ZRV2_help_point* h2, ZRV2_help_point* o1,
                                           ZRV2_help_point* o2, ZRV2_bound_status* status, int side, int other_side);
bool zrv2_mixed_second_derivative_parameter(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1,
                                            ZRV2_geometry* other, const ZRV2_help_point* h2, ZRV2_help_point* o1,
                                            ZRV2_help_point* o2, ZRV2_bound_status* status, int side, int other_side);

// ---- Value forms ----
bool zrv2_value_direction_parameter(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1, double angle,
                                    ZRV2_help_point* o1, ZRV2_bound_status* status, int side);
bool zrv2_value_curvature_parameter(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1, double curvature,
                                    ZRV2_help_point* o1, ZRV2_bound_status* status, int side);
bool zrv2_value_radius_parameter(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1, double radius,
                                 ZRV2_help_point* o1, ZRV2_bound_status* status, int side);
bool zrv2_vector_first_derivative_parameter(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1,
                                            const ZRV2_vector_2d& v, ZRV2_help_point* o1, ZRV2_bound_status* status,
                                            int side);
bool zrv2_vector_second_derivative_parameter(int sign, ZRV2_geometry* curve, const ZRV2_help_point* h1,
                                             const ZRV2_vector_2d& v, ZRV2_help_point* o1, ZRV2_bound_status* status,
                                             int side);
// Always solved from h1's parameter.
bool zrv2_value_length_parameter(ZRV2_geometry* curve, const ZRV2_help_point* h1, double fixed, double length,
                                 int reverse, ZRV2_help_point* o1, ZRV2_bound_status* status);
