#pragma once
// Parameter searches of curve-length dimensions: where a help parameter must lie so that the curve
// length between two parameters equals a given value.

class ZRV2_geometry;

// The parameter `out` such that the length between `fixed` and it equals `length`, searched from
// `start`; 1 when found.
int zrv2_solve_curve_length_parameter(ZRV2_geometry* curve, double fixed, double length, double start, double* out);
// Both parameters searched together from their current values; 1 when found.
int zrv2_solve_curve_length_parameters(ZRV2_geometry* curve, double length, double* first, double* second);
