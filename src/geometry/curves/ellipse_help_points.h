#pragma once
// Distances to an ellipse and the ellipse members of the help-point placement families: the ellipse
// is always the first geometry (hp1 its help parameter, hp2 the partner's help point). Partner kinds
// an ellipse member does not handle go to the partner's member with the roles exchanged; an ellipse
// with an end extension is handed to the general curve routines. Placements answer true when placed;
// a failed solve leaves the help points untouched or at their start values.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_help_point;
class ZRV2_bound_status;
class ZRV2_intersection_list;

// ---- Measurement ----
double zrv2_signed_distance_to_ellipse(const ZRV2_vector_2d& x, ZRV2_geometry* ellipse);
// Parameter of the ellipse point whose tangent is parallel to q, the one of the two nearer the line.
double zrv2_ellipse_tangent_point_parallel(const ZRV2_vector_2d& line_point, const ZRV2_vector_2d& q,
                                           ZRV2_geometry* ellipse);
// The tangent parameter parallel to q within pi/2 of x; always true.
bool zrv2_ellipse_tangent_parameter_near(const ZRV2_vector_2d& q, double x, ZRV2_geometry* ellipse, double& parameter);
// As zrv2_ellipse_tangent_point_parallel; an ellipse with an end extension is sampled, then refined.
double zrv2_ellipse_tangent_parameter_for_line(const ZRV2_vector_2d& line_point, const ZRV2_vector_2d& q,
                                               ZRV2_geometry* ellipse);
// False when the line misses the ellipse; else the crossing nearer R and both crossings in the list.
bool zrv2_ellipse_line_intersection(ZRV2_geometry* ellipse, const ZRV2_vector_2d& line_point, const ZRV2_vector_2d& q,
                                    const ZRV2_vector_2d& reference, double* parameter,
                                    ZRV2_intersection_list* solutions);
// Closest points of the ellipse and another geometry: the point on the ellipse is returned.
ZRV2_vector_2d zrv2_closest_points_to_ellipse(ZRV2_vector_2d& on_ellipse, ZRV2_vector_2d& on_other,
                                              ZRV2_geometry* other, ZRV2_geometry* ellipse, int* failed,
                                              ZRV2_bound_status* status);
// Parameter of the offset-ellipse point nearest X, with X given as X - M (M the base centre).
double zrv2_offset_ellipse_project_parameter(ZRV2_geometry* offset_ellipse, const ZRV2_vector_2d& x_minus_centre,
                                             ZRV2_geometry* partner);

// ---- Placement ----
bool zrv2_ellipse_intersection_help_points(ZRV2_geometry* ellipse, const ZRV2_help_point* hp1, ZRV2_geometry* partner,
                                           const ZRV2_help_point* hp2, ZRV2_help_point* out1, ZRV2_help_point* out2);
bool zrv2_ellipse_place_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* partner, ZRV2_help_point* hp1,
                                    ZRV2_help_point* hp2, ZRV2_bound_status* status);
bool zrv2_ellipse_locate_tangent_help_points(ZRV2_geometry* ellipse, const ZRV2_help_point* hp1, ZRV2_geometry* partner,
                                             const ZRV2_help_point* hp2, ZRV2_help_point* out1, ZRV2_help_point* out2,
                                             ZRV2_bound_status* status);
bool zrv2_ellipse_locate_normal_help_points(ZRV2_geometry* ellipse, const ZRV2_help_point* hp1, ZRV2_geometry* partner,
                                            const ZRV2_help_point* hp2, ZRV2_help_point* out1, ZRV2_help_point* out2);
bool zrv2_ellipse_place_normal_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* partner, ZRV2_help_point* hp1,
                                           ZRV2_help_point* hp2);
bool zrv2_ellipse_initial_normal_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* partner, ZRV2_help_point* hp1,
                                             ZRV2_help_point* hp2);
