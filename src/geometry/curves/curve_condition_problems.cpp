// PROVISIONAL: the ellipse placement and the curve-condition problems belong to the curves, whose
// problem classes and Newton set-ups are not built. Until they are, every one answers 0 (not placed,
// not solved) and writes nothing, so callers keep their start parameters.

#include "geometry/curves/curve_condition_problems.h"

int zrv2_ellipse_place_help_points(ZRV2_geometry*, ZRV2_help_point*, ZRV2_geometry*, ZRV2_help_point*,
                                   ZRV2_dimension_data*) {
  return 0;
}

int zrv2_solve_two_curve_condition(int, int, int, ZRV2_geometry*, ZRV2_geometry*, const ZRV2_help_point*,
                                   const ZRV2_help_point*, ZRV2_help_point*, ZRV2_help_point*, ZRV2_bound_status*,
                                   int, int) {
  return 0;
}

int zrv2_solve_one_curve_condition(int, int, ZRV2_geometry*, const ZRV2_help_point*, double, double,
                                   ZRV2_help_point*, ZRV2_bound_status*, int) {
  return 0;
}

int zrv2_solve_one_curve_two_point_condition(int, int, ZRV2_geometry*, const ZRV2_help_point*,
                                             const ZRV2_help_point*, double, ZRV2_help_point*, ZRV2_help_point*,
                                             ZRV2_bound_status*, int, int) {
  return 0;
}

int zrv2_solve_curve_point_condition(int, ZRV2_geometry*, ZRV2_geometry*, const ZRV2_help_point*, ZRV2_help_point*,
                                     ZRV2_bound_status*, int) {
  return 0;
}

int zrv2_solve_curve_value_condition(int, int, ZRV2_geometry*, double, const ZRV2_help_point*, ZRV2_help_point*,
                                     ZRV2_bound_status*, int) {
  return 0;
}
