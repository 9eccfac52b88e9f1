#pragma once
// Measures of a dimension taken at help points (curve points at help parameters) rather than at
// reference points, for the parametric and tangency rows. The derivative kernels are members of
// ZRV2_derivative_context (numeric/parametric_kernels.cpp). Evaluation records carry the help
// point's parameter, point and first two derivatives; help-parameter records may be null (free).
//
// Every signed normal distance measures the other point from the curve's tangent line at the help
// point (or from the line), positive on the side that the dimension's half space chooses. A record
// held at a corner while the dimension asks for no side is "held open": the tangent is undefined
// there, so the plain distance between the points is measured instead.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_dimension_data;
class ZRV2_row_help_parameter;
struct ZRV2_curve_point;

// The signed measure of the dimension at the help points; 0 for pairs without a parametric form
// (and null geometries).
double zrv2_parametric_measure(ZRV2_geometry* g0, ZRV2_geometry* g1, const ZRV2_curve_point& e0,
                               const ZRV2_curve_point& e1, const ZRV2_row_help_parameter* r0,
                               const ZRV2_row_help_parameter* r1, ZRV2_dimension_data* data);
// A LINE and a curve (either order): cross(d, T) x the angle scale of the solve state; 0 otherwise.
double zrv2_straight_tangency_measure(ZRV2_geometry* g0, ZRV2_geometry* g1, const ZRV2_curve_point& e0,
                                      const ZRV2_curve_point& e1);
// The tangency of a curve end (point p, unit tangent T) with another geometry: cross(T, d) x angle
// scale against a LINE, (C - p) . T against a circle's centre, cross(T, U) x angle scale against
// another curve; the curve is whichever geometry has reference kind 3 (g0 first). 0 otherwise.
double zrv2_end_tangency_measure(ZRV2_geometry* g0, ZRV2_geometry* g1, const ZRV2_curve_point& e0,
                                 const ZRV2_curve_point& e1);
// The derivative `a` of the parametric measure by the scale factor of the set holding an offset
// end's root curve (that end's point moves by (r - c) per unit of scale about the centre c), and
// the step ratio `b` = |(X - c) - (q - r)| / |r - c| with X the other end's point and q, r the offset
// and root points. 0 (both outputs 0) when neither end is an offset curve of `root`.
int zrv2_offset_scale_derivative(ZRV2_geometry* g0, ZRV2_geometry* g1, ZRV2_geometry* root, const ZRV2_curve_point& e0,
                                 const ZRV2_curve_point& e1, const ZRV2_row_help_parameter* r0,
                                 const ZRV2_row_help_parameter* r1, const ZRV2_vector_2d& centre,
                                 ZRV2_dimension_data* data, double& a, double& b);
// (Q - p) . T: how far the point geometry's reference point Q lies along the curve's unit tangent
// from the help point.
double zrv2_touch_residual(ZRV2_geometry* curve, ZRV2_geometry* point, const ZRV2_curve_point& e);
// Whether the point geometry touches the curve at the help point: |Q - p| at most
// 0.005 x linear resolution / angular resolution; with `parameter`, temporary help points placed as
// for a tangency (the one on the curve starting at e's parameter) must also succeed, and the curve's
// help parameter is written there.
int zrv2_curve_touches_point(ZRV2_geometry* curve, ZRV2_geometry* point, const ZRV2_curve_point& e, double* parameter);
// The record sits at a corner (held) and the dimension asks for no side on its geometry.
bool zrv2_record_held_open(const ZRV2_row_help_parameter* record, ZRV2_dimension_data* data, ZRV2_geometry* curve);
