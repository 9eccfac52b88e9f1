// The curve-condition entries of the help-parameter computation, dispatched by constraint kind to the
// pair, mixed and value forms of the derivative conditions; the ellipse placement entry forwards to
// the ellipse member.

#include "geometry/curves/curve_condition_problems.h"

#include "geometry/curves/derivative_conditions.h"
#include "geometry/curves/ellipse_help_points.h"
#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

// Reaches the other overload through its argument order, with both geometries first and then both
// help points. Passing them in this function's own order would select this function again. The
// dimension data is not used.
int zrv2_ellipse_place_help_points(ZRV2_geometry* ellipse, ZRV2_help_point* on_ellipse, ZRV2_geometry* other,
                                   ZRV2_help_point* on_other, ZRV2_dimension_data*) {
  return zrv2_ellipse_place_help_points(ellipse, other, on_ellipse, on_other, nullptr) ? 1 : 0;
}

int zrv2_solve_two_curve_condition(int kind, int form, int reversed, ZRV2_geometry* g1, ZRV2_geometry* g2,
                                   const ZRV2_help_point* start1, const ZRV2_help_point* start2, ZRV2_help_point* out1,
                                   ZRV2_help_point* out2, ZRV2_bound_status* status, int side1, int side2) {
  if (g1 == nullptr || g2 == nullptr) return 0;
  // The solvers below expect a geometry of reference kind 3 as g1. If just g2 is one, the call is
  // repeated with geometries, starts, outputs and sides exchanged together, so the caller still
  // finds each result in its own slot. The second call passes this test, so the recursion is one
  // level deep.
  if (g1->reference_kind() != 3) {
    if (g2->reference_kind() != 3) return 0;
    return zrv2_solve_two_curve_condition(kind, form, reversed, g2, g1, start2, start1, out2, out1, status, side2,
                                          side1);
  }
  // Any non-zero value becomes 1, so a raw bit such as 4 gives the same sign as 1.
  const int sign = reversed != 0 ? 1 : 0;
  bool ok = false;
  // With two curves both parameters are unknown, and the pair solvers take no side states; side1
  // and side2 matter just in the mixed forms further down.
  if (g2->reference_kind() == 3) {
    switch (kind) {
      case EQUAL_DIRECTION:
        ok = zrv2_pair_direction_parameters(sign, g1, start1, g2, start2, out1, out2, status);
        break;
      case EQUAL_CURVATURE:
        // Form 0 compares curvatures and any other form compares radii.
        ok = form == 0 ? zrv2_pair_curvature_parameters(sign, g1, start1, g2, start2, out1, out2, status)
                       : zrv2_pair_radius_parameters(sign, g1, start1, g2, start2, out1, out2, status);
        break;
      case EQUAL_FIRST_DERIVATIVE:
        ok = zrv2_pair_first_derivative_parameters(sign, g1, start1, g2, start2, out1, out2, status);
        break;
      case EQUAL_SECOND_DERIVATIVE:
        ok = zrv2_pair_second_derivative_parameters(sign, g1, start1, g2, start2, out1, out2, status);
        break;
      default:
        // An unsupported kind returns before a solver has run, so the output help points and the
        // status keep what the caller had in them.
        return 0;
    }
    return ok ? 1 : 0;
  }
  // Here g2 is not of reference kind 3, so the condition is between a curve and another sort of
  // geometry, and the side states are passed on.
  switch (kind) {
    case EQUAL_DIRECTION:
      ok = zrv2_mixed_direction_parameter(sign, g1, start1, g2, start2, out1, out2, status, side1, side2);
      break;
    case EQUAL_CURVATURE:
      ok = form == 0 ? zrv2_mixed_curvature_parameter(sign, g1, start1, g2, start2, out1, out2, status, side1, side2)
                     : zrv2_mixed_radius_parameter(sign, g1, start1, g2, start2, out1, out2, status, side1, side2);
      break;
    case EQUAL_FIRST_DERIVATIVE:
      ok = zrv2_mixed_first_derivative_parameter(sign, g1, start1, g2, start2, out1, out2, status, side1, side2);
      break;
    case EQUAL_SECOND_DERIVATIVE:
      ok = zrv2_mixed_second_derivative_parameter(sign, g1, start1, g2, start2, out1, out2, status, side1, side2);
      break;
    default:
      return 0;
  }
  return ok ? 1 : 0;
}

int zrv2_solve_one_curve_condition(int kind, int reversed, ZRV2_geometry* curve, const ZRV2_help_point* start,
                                   double other_parameter, double value, ZRV2_help_point* out,
                                   ZRV2_bound_status* status, int) {
  // Curve length is the one kind handled here; other kinds answer 0 with the outputs untouched.
  if (curve == nullptr || kind != CURVE_LENGTH) return 0;
  return zrv2_value_length_parameter(curve, start, other_parameter, value, reversed, out, status) ? 1 : 0;
}

int zrv2_solve_one_curve_two_point_condition(int kind, int, ZRV2_geometry* curve, const ZRV2_help_point* start1,
                                             const ZRV2_help_point* start2, double value, ZRV2_help_point* out1,
                                             ZRV2_help_point* out2, ZRV2_bound_status* status, int, int) {
  if (curve == nullptr || kind != CURVE_LENGTH) return 0;
  // Both ends may move to reach the length, so there are two starts and two outputs. The reversal
  // bit and the side states play no part in this form.
  return zrv2_pair_length_parameters(value, curve, start1, start2, out1, out2, status) ? 1 : 0;
}

int zrv2_solve_curve_point_condition(int kind, ZRV2_geometry* curve, ZRV2_geometry* point, const ZRV2_help_point* start,
                                     ZRV2_help_point* out, ZRV2_bound_status* status, int side) {
  if (curve == nullptr || point == nullptr) return 0;
  ZRV2_vector_2d v;
  // The point's current position is used as a vector, the one the curve's derivative is compared
  // with: a point at (3, 4) stands for the derivative (3, 4). The constant 1 passed as sign asks
  // for equal quantities, not opposed ones.
  point->point_position(v, 1);
  if (kind == DERIVATIVE1) return zrv2_vector_first_derivative_parameter(1, curve, start, v, out, status, side) ? 1 : 0;
  if (kind == DERIVATIVE2)
    return zrv2_vector_second_derivative_parameter(1, curve, start, v, out, status, side) ? 1 : 0;
  return 0;
}

int zrv2_solve_curve_value_condition(int kind, int form, ZRV2_geometry* curve, double value,
                                     const ZRV2_help_point* start, ZRV2_help_point* out, ZRV2_bound_status* status,
                                     int side) {
  if (curve == nullptr) return 0;
  if (kind == DERIV1_DIR) return zrv2_value_direction_parameter(1, curve, start, value, out, status, side) ? 1 : 0;
  if (kind == CURVATURE) {
    // The form says how to read the value: a curvature of 0.5 under form 0 describes the same bend
    // as a radius of 2 under form 1. The direction condition above ignores the form.
    const bool ok = form == 0 ? zrv2_value_curvature_parameter(1, curve, start, value, out, status, side)
                              : zrv2_value_radius_parameter(1, curve, start, value, out, status, side);
    return ok ? 1 : 0;
  }
  return 0;
}
