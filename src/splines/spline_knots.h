#pragma once
// Starting data of a spline from its interpolation conditions: parameter entries and knots by
// averaging, the Hermite test, starting control points along the polyline through the position
// conditions, and missing control points by linear inter- and extrapolation. tau is the relative
// tolerance, used unscaled.

#include "foundation/containers/point_array.h"
#include "foundation/linalg/dense_vector.h"
#include "splines/spline_change_rules.h"

class ZRV2_geometry;

// Equation count of a condition type: 2 for COI, G_COI, DERIV1, DERIV2; 1 for CURVATURE, DERIV1_DIR,
// DERIV1_LEN; 0 otherwise.
int zrv2_interp_equation_count(int type);

// Parameter entries of the conditions (one per control point they determine); answers their count.
int zrv2_spline_parameter_entries(const ZRV2_spline_condition_view* conditions, int count, double tolerance,
                                  Tarnis::zrv2::matrix::v1::vector& entries);

// 1 when the groups closed by a following group each hold one position and one DERIV1 or
// DERIV1_DIR condition (DERIV1_LEN any number); else 0.
int zrv2_conditions_are_hermite(const ZRV2_spline_condition_view* conditions, int count, double tolerance);

// Knots from the n parameter entries t: n + k knots (averaging) for an open spline, 2k - 1 + n for a
// periodic one closed at `closing` (hermite picks the pull factor 0.75, else 0.5). Answers the knot
// count; knots is resized to it.
int zrv2_knots_from_parameter_entries(int periodic, int order, const double* t, int n, double closing, int hermite,
                                      double tolerance, Tarnis::zrv2::matrix::v1::vector& knots);

// Knots from the conditions (entries, then the knot rule); answers the knot count.
int zrv2_knots_from_conditions(const ZRV2_spline_condition_view* conditions, int count, int periodic, int order,
                               double closing, double tolerance, Tarnis::zrv2::matrix::v1::vector& knots);

// Starting control points (cp_count of them) into positions. When `curve` has cp_count control
// points, its current ones (transformed) are used. Otherwise along the polyline through the position
// conditions; with fewer than two positions along a fixed line whose step follows `box_extent`
// (<= 0 for no valid box).
void zrv2_initial_control_points(int cp_count, int order, int periodic, const double* knots,
                                 const ZRV2_spline_condition_view* conditions, int count, double closing,
                                 ZRV2_geometry* curve, double box_extent, double tolerance,
                                 ZRV2_small_point_array& positions);

// Fills the positions whose `known` entry is 0 by linear interpolation between known neighbours and
// extrapolation at the ends. When `curve` has `count` control points, its current ones are used.
void zrv2_fill_missing_control_points(ZRV2_small_point_array& positions, const int* known, int count,
                                      ZRV2_geometry* curve);
