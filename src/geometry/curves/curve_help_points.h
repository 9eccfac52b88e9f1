#pragma once
// Help points of a constraint between a curve and another geometry: placed at an intersection, at a
// right-angle (NORMAL) pair or at a tangency pair, starting from the current help points h1 (on the
// curve) and h2 (on the other) and written into o1 and o2. A failed solve leaves the outputs at the
// start values; unsupported kind pairs answer false without touching them. A bound status record, when
// given, supplies the side codes and receives the status of the last solve.

class ZRV2_geometry;
class ZRV2_help_point;
class ZRV2_bound_status;
class ZRV2_SI_newtraph_2D;

bool zrv2_curve_intersection_help_points(ZRV2_geometry* curve, const ZRV2_help_point* h1, ZRV2_geometry* other,
                                         const ZRV2_help_point* h2, ZRV2_help_point* o1, ZRV2_help_point* o2,
                                         ZRV2_bound_status* status);
bool zrv2_curve_normal_help_points(ZRV2_geometry* curve, const ZRV2_help_point* h1, ZRV2_geometry* other,
                                   const ZRV2_help_point* h2, ZRV2_help_point* o1, ZRV2_help_point* o2,
                                   ZRV2_bound_status* status);
bool zrv2_curve_tangent_help_points(ZRV2_geometry* curve, const ZRV2_help_point* h1, ZRV2_geometry* other,
                                    const ZRV2_help_point* h2, ZRV2_help_point* o1, ZRV2_help_point* o2,
                                    ZRV2_bound_status* status);

// Curve-curve tangency from (start u, start v); on failure at a limit of one curve, that curve's end
// is projected onto the other. Answers the tangency solve's success.
bool zrv2_curve_tangent_points(ZRV2_geometry* curve, ZRV2_geometry* other, double start_u, double start_v, double& u,
                               double& v, ZRV2_bound_status* status);

// The closest of up to 20 candidate help-parameter pairs of the two geometries; false when none.
bool zrv2_closest_help_parameter_pair(ZRV2_geometry* geometry, ZRV2_geometry* other, ZRV2_help_point* o1,
                                      ZRV2_help_point* o2);

// Runs a prepared two-parameter problem from the starts; the outputs are the roots, or the starts on
// failure. The engine's status is copied into the record when one is given.
bool zrv2_solve_two_parameter_problem(ZRV2_SI_newtraph_2D* problem, ZRV2_geometry* solving_for, double start_u,
                                      double start_v, double& u, double& v, ZRV2_bound_status* status);
bool zrv2_solve_curve_ellipse_normal_pair(ZRV2_geometry* curve, ZRV2_geometry* ellipse, double start_u, double start_w,
                                          double& u, double& w);
bool zrv2_solve_curve_ellipse_tangent_pair(ZRV2_geometry* curve, ZRV2_geometry* ellipse, double start_u, double start_w,
                                           double& u, double& w, ZRV2_bound_status* status);
bool zrv2_solve_curve_normal_pair(ZRV2_geometry* curve, ZRV2_geometry* other, double start_u, double start_v, double& u,
                                  double& v, ZRV2_bound_status* status);

// Kinds 4, 5, 6, 16, 17 and ellipses with an end extension.
bool zrv2_is_general_curve(ZRV2_geometry* g);
