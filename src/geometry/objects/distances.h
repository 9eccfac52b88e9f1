#pragma once
// Distances, feet, closest pairs and mirror images between geometries, read transformed in the
// current solve phase, and the per-kind members of the help-point placement families (intersection,
// closest, distance, tangency) for points, lines and circles. Ellipses and curves take part through
// the curve members. A help point is placed with ZRV2_help_point::set_position; guides are read with
// ZRV2_help_point::position in the geometry's solve state.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_help_point;
class ZRV2_bound_status;

class ZRV2_intersection_list;

// ---- Primitives ----
// Point: |p - position|; line: |cross(p - P, u)|; circles: ||p - m| - R|; ellipses through the curve
// members; other kinds 0.
double zrv2_distance_point_to_geometry(const ZRV2_vector_2d& p, ZRV2_geometry* g);
double zrv2_distance_point_to_line(const ZRV2_vector_2d& p, ZRV2_geometry* line);
double zrv2_distance_point_to_circle(const ZRV2_vector_2d& p, ZRV2_geometry* circle);
// Foot of p on g; unsupported kinds answer (0, 0) with *unsupported = 1 (else 0). unsupported may be null.
ZRV2_vector_2d& zrv2_project_point_to_geometry(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* g,
                                               int* unsupported);
ZRV2_vector_2d& zrv2_project_point_to_line(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* line);
ZRV2_vector_2d& zrv2_project_point_to_circle(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* circle);
// The closest pair between g and g2: on_g2 on g2, on_g on g. *unsupported = 1 when no member handles
// the pair. on_g2 starts as (1, 0).
void zrv2_closest_points(ZRV2_vector_2d& on_g2, ZRV2_vector_2d& on_g, ZRV2_geometry* g, ZRV2_geometry* g2,
                         int* unsupported);
void zrv2_closest_points_to_line(ZRV2_vector_2d& on_g2, ZRV2_vector_2d& on_g, ZRV2_geometry* g, ZRV2_geometry* g2,
                                 int* unsupported);
void zrv2_closest_points_to_circle(ZRV2_vector_2d& on_g2, ZRV2_vector_2d& on_g, ZRV2_geometry* g, ZRV2_geometry* g2,
                                   int* unsupported);
// The closest pair through temporary help points and locate_closest_help_points of g2 against g;
// *failed = 1 when that placement answered 0.
void zrv2_closest_points_by_help_points(ZRV2_vector_2d& on_g2, ZRV2_vector_2d& on_g, ZRV2_geometry* g,
                                        ZRV2_geometry* g2, int* failed);
// p + 2((P - p).n) n.
ZRV2_vector_2d& zrv2_mirror_point_about_line(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* line);
// (d.u) u - cross(d, u) n.
ZRV2_vector_2d& zrv2_mirror_direction_about_line(ZRV2_vector_2d& out, const ZRV2_vector_2d& d, ZRV2_geometry* line);
// The curve point (untransformed evaluation flag 1, point only) at the help point's current parameter.
ZRV2_vector_2d& zrv2_curve_point_at_help_parameter(ZRV2_vector_2d& out, ZRV2_geometry* curve,
                                                   const ZRV2_help_point& help);

// ---- Members of the placement families (this geometry first) ----
// The point, distance and tangency members pass the optional bound status on to a curve member.
int zrv2_point_help_points(ZRV2_geometry* point, ZRV2_geometry* g, const ZRV2_help_point* guide_point,
                           const ZRV2_help_point* guide_g, ZRV2_help_point* set_point, ZRV2_help_point* set_g,
                           ZRV2_bound_status* status = nullptr);
int zrv2_line_intersection_help_points(ZRV2_geometry* line, ZRV2_geometry* g, const ZRV2_help_point* guide_line,
                                       const ZRV2_help_point* guide_g, ZRV2_help_point* set_line,
                                       ZRV2_help_point* set_g, ZRV2_intersection_list* all);
int zrv2_line_closest_help_points(ZRV2_geometry* line, ZRV2_geometry* g, const ZRV2_help_point* guide_line,
                                  const ZRV2_help_point* guide_g, ZRV2_help_point* set_line, ZRV2_help_point* set_g);
int zrv2_line_distance_help_points(ZRV2_geometry* line, ZRV2_geometry* g, const ZRV2_help_point* guide_line,
                                   const ZRV2_help_point* guide_g, ZRV2_help_point* set_line, ZRV2_help_point* set_g,
                                   ZRV2_bound_status* status = nullptr);
int zrv2_line_tangent_help_points(ZRV2_geometry* line, ZRV2_geometry* g, const ZRV2_help_point* guide_line,
                                  const ZRV2_help_point* guide_g, ZRV2_help_point* set_line, ZRV2_help_point* set_g,
                                  ZRV2_bound_status* status = nullptr);
int zrv2_circle_intersection_help_points(ZRV2_geometry* circle, ZRV2_geometry* g, const ZRV2_help_point* guide_circle,
                                         const ZRV2_help_point* guide_g, ZRV2_help_point* set_circle,
                                         ZRV2_help_point* set_g, ZRV2_intersection_list* all);
int zrv2_circle_closest_help_points(ZRV2_geometry* circle, ZRV2_geometry* g, const ZRV2_help_point* guide_circle,
                                    const ZRV2_help_point* guide_g, ZRV2_help_point* set_circle,
                                    ZRV2_help_point* set_g);
int zrv2_circle_distance_help_points(ZRV2_geometry* circle, ZRV2_geometry* g, const ZRV2_help_point* guide_circle,
                                     const ZRV2_help_point* guide_g, ZRV2_help_point* set_circle,
                                     ZRV2_help_point* set_g, ZRV2_bound_status* status = nullptr);
int zrv2_circle_tangent_help_points(ZRV2_geometry* circle, ZRV2_geometry* g, const ZRV2_help_point* guide_circle,
                                    const ZRV2_help_point* guide_g, ZRV2_help_point* set_circle, ZRV2_help_point* set_g,
                                    ZRV2_bound_status* status = nullptr);
