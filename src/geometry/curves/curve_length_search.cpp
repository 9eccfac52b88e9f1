#include "geometry/curves/curve_length_search.h"

int zrv2_solve_curve_length_parameter(ZRV2_geometry*, double, double, double, double*) {
  // PROVISIONAL: the curve-length parameter searches of the geometry model are not built; no
  // parameter is found.
  return 0;
}

int zrv2_solve_curve_length_parameters(ZRV2_geometry*, double, double*, double*) {
  // PROVISIONAL: the curve-length parameter searches of the geometry model are not built; no pair
  // is found.
  return 0;
}
