#pragma once
// Curve terms of the numerical solver's equation rows: the residual of the condition that ties a
// curve's help parameter to the other geometry (foot of the normal, parallel or perpendicular
// tangents) and its partial derivatives by the freedoms of both geometries, written into their
// derivative contexts. Flags a, b, c select the form between two curves: b set, no term; else a clear
// or c set, the foot (P2 - P) . T; otherwise the tangent angle cross(T, T2). Dimension data with bit
// 0x40 use the equation rows' own variants.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_dimension_data;
class ZRV2_geometry_scalability;
struct ZRV2_curve_point;
struct ZRV2_derivative_context;

// Kind of a scale descriptor: 0 none (also for null), 1 uniform, 2 along a direction.
int zrv2_scalability_kind(const ZRV2_geometry_scalability* scaling);
// Its unit direction (kind 2); (0, 0) otherwise.
ZRV2_vector_2d zrv2_scalability_direction(const ZRV2_geometry_scalability* scaling);

double zrv2_curve_angle_residual(ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_curve_point& point_a,
                                 const ZRV2_curve_point& point_b, ZRV2_dimension_data* data);
double zrv2_curve_pair_angle_residual(ZRV2_geometry* other, const ZRV2_curve_point& curve_point,
                                      const ZRV2_curve_point& other_point, int a, int b, int c,
                                      ZRV2_dimension_data* data);
double zrv2_curve_foot_residual(ZRV2_geometry* g, ZRV2_geometry* curve, const ZRV2_curve_point& record,
                                const ZRV2_vector_2d& x, int a, int b, int c);
// Fills both contexts (reset first); freedom_index receives the curve's offset freedom entry when
// the curve has one, else -1.
void zrv2_curve_pair_distance_rows(ZRV2_derivative_context& curve_context, ZRV2_derivative_context& other_context,
                                   const ZRV2_curve_point& curve_point, const ZRV2_curve_point& other_point, int a,
                                   int b, int c, const ZRV2_geometry_scalability* curve_scaling,
                                   const ZRV2_geometry_scalability* other_scaling, ZRV2_dimension_data* data,
                                   int* freedom_index);
