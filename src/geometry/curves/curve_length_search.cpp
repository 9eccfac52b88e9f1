/*
 * Turns a wanted curve length into help parameters by handing the length equation to the one- and
 * two-parameter solvers; the caller's parameters are overwritten only when a solve succeeds.
 */
#include "geometry/curves/curve_length_search.h"

#include <cmath>

#include "geometry/curves/curve_help_points.h"
#include "geometry/curves/curve_problems.h"
#include "geometry/curves/derivative_conditions.h"

int zrv2_solve_curve_length_parameter(ZRV2_geometry* curve, double fixed, double length, double start, double* out) {
  if (curve == nullptr || out == nullptr || !std::isfinite(fixed) || !std::isfinite(length)) return 0;
  // Lengths are unsigned: a parameter below the fixed one shortens the stretch as it grows.
  const int reverse = start < fixed ? 1 : 0;
  double t = start;
  if (!zrv2_solve_length_point(fixed, length, reverse, start, curve, &t, nullptr)) return 0;
  *out = t;
  return 1;
}

int zrv2_solve_curve_length_parameters(ZRV2_geometry* curve, double length, double* first, double* second) {
  if (curve == nullptr || first == nullptr || second == nullptr || !std::isfinite(length)) return 0;
  // The problem is posed on an ordered pair and the answers return to their own slots: first 5 and
  // second 2 start as u0 = 2 and v0 = 5, and the solved v goes back to first.
  const bool ordered = *first <= *second;
  const double u0 = ordered ? *first : *second;
  const double v0 = ordered ? *second : *first;
  ZRV2_curve_length_points_data problem(curve, length);
  double u = u0, v = v0;
  if (!zrv2_solve_two_parameter_problem(&problem, curve, u0, v0, u, v, nullptr)) return 0;
  *first = ordered ? u : v;
  *second = ordered ? v : u;
  return 1;
}
