#pragma once
// Measured quantities of the equations of a dimension between two geometries, read from the current
// geometry and measured from the first geometry (end A) to the second (end B). The derivative
// kernels of the same quantities are members of ZRV2_derivative_context.

class ZRV2_geometry;
class ZRV2_dimension_data;

// The measured value of equation `equation` of the dimension; the row subtracts the target value and
// scales angular residuals. Pairs that no dimension row uses, and null arguments, give 0.
double zrv2_dimension_residual(ZRV2_geometry* first, ZRV2_geometry* second, ZRV2_dimension_data* data, int equation);

// Geometry groups of the dimension kernels. Point-like: POINT, CIRCLE, FIXED_RADIUS_CIRCLE; curves:
// ELLIPSE, PARAMETRIC, SPLINE, CONIC, OFFSET_PARAMETRIC, OFFSET_ELLIPSE.
bool zrv2_is_point_like_kind(int kind);
bool zrv2_is_dimension_curve_kind(int kind);
