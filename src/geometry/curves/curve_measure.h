#pragma once
// Measurements on a curve at a parameter: the foot of a perpendicular, the point whose tangent is
// parallel to a direction, the derivative frame (unit tangent and its first two derivatives by the
// parameter), the signed curvature and radius of curvature, and finite-difference third derivatives.
// They work on every geometry that answers ZRV2_geometry::evaluate; points, lines, circles and
// ellipses get their closed forms. Curvature and radius never fail: degenerate shapes answer the caps.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_bound_status;
class ZRV2_SI_bound_handler;
struct ZRV2_curve_point;

// Foot of the perpendicular from Q, searched from t0. Success: the parameter and the foot (the
// discontinuity's point when the search stopped on one). Failure: foot Q, parameter t0 normalised.
// A bound status record gives the side code (distance half space, else -1) and the solve mode, and
// receives the engine's status in both cases.
bool zrv2_project_point_to_curve(const ZRV2_vector_2d& q, double t0, ZRV2_geometry* curve, ZRV2_vector_2d* foot,
                                 double* parameter, ZRV2_bound_status* status);
// The curve point whose tangent is parallel to L, searched from t0 (mode 1 without a record).
// Failure: the line point and t0 normalised.
bool zrv2_curve_point_parallel_to(const ZRV2_vector_2d& line_point, const ZRV2_vector_2d& direction, double t0,
                                  ZRV2_geometry* curve, ZRV2_vector_2d& point, double* parameter,
                                  ZRV2_bound_status* status);
// The same solve in mode 1, answering only the parameter (left at t0 on failure).
bool zrv2_solve_parallel_point(const ZRV2_vector_2d& line_point, const ZRV2_vector_2d& direction, ZRV2_geometry* curve,
                               double t0, double& parameter);

// Frame of a curve record: point, D1, D2, unit tangent T, dT and d2T (any output may be null). d2T
// needs the third derivative, estimated one-sidedly on the curve.
void zrv2_derivative_frame(ZRV2_geometry* curve, const ZRV2_curve_point& record, ZRV2_vector_2d* point,
                           ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, ZRV2_vector_2d* t, ZRV2_vector_2d* dt,
                           ZRV2_vector_2d* d2t);
void zrv2_evaluate_derivative_frame(ZRV2_geometry* curve, double parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* d1,
                                    ZRV2_vector_2d* d2, ZRV2_vector_2d* t, ZRV2_vector_2d* dt, ZRV2_vector_2d* d2t,
                                    int transformed);

// Signed curvature, capped at 1 / tol.
double zrv2_curve_curvature(ZRV2_geometry* g, double parameter, int transformed, int side);
// Signed radius of curvature, at most r_max = d^2 / (8 tol) + tol / 2 with d = linres / angres.
double zrv2_curve_radius_of_curvature(ZRV2_geometry* g, double parameter, int transformed, int side);
// The largest radius of curvature the solver distinguishes from a straight line.
double zrv2_largest_radius_of_curvature(const ZRV2_geometry* g);

// (D2(t + h) - D2(t)) / h with h = 100 parameter tolerances, h turned back at a limit; (0, 0) when
// the limit handler leaves no room.
void zrv2_third_derivative_estimate(ZRV2_geometry* curve, double parameter, ZRV2_vector_2d& out);
// The same on one side of a discontinuity (side 0 above, 1 below, 2 no junction handling), with the
// given limit handler or the curve's own.
void zrv2_third_derivative_one_sided(ZRV2_vector_2d& out, ZRV2_geometry* curve, double parameter,
                                     ZRV2_SI_bound_handler* handler, int side);

// Copies the result fields of an engine status into a caller's record, keeping the record's
// dimension data, mode and flag.
void zrv2_copy_engine_status(ZRV2_bound_status* record, const ZRV2_bound_status& engine);
// Whether a curve has an end extension at either end.
bool zrv2_geometry_has_extensions(ZRV2_geometry* g);
