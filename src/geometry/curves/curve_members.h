#pragma once
// Ellipse and curve members of the distance, projection, closest-point and help-point placement
// families. Arguments and answers are those of the point, line and circle members: distances as
// lengths, projections and closest pairs answer 1 when computed, placements 1 when placed.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_help_point;
class ZRV2_intersection_list;
class ZRV2_bound_status;
class ZRV2_dimension_data;

double zrv2_distance_point_to_ellipse(const ZRV2_vector_2d& p, ZRV2_geometry* ellipse);
double zrv2_distance_point_to_offset_ellipse(const ZRV2_vector_2d& p, ZRV2_geometry* offset_ellipse);
// Foot of p on the ellipse (its projection from the angle of p); *failed (may be null) is 1 when the
// solve failed. Answers 0 only for a null ellipse.
int zrv2_project_point_to_ellipse(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* ellipse,
                                  int* failed = nullptr);
int zrv2_project_point_to_offset_ellipse(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* offset_ellipse);
// The foot of p on the offset ellipse (through the base ellipse's foot, or by a curve projection when
// an end extension is present); *failed (may be null) is 1 when the projection failed. 0 for null.
int zrv2_offset_ellipse_foot(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* offset_ellipse, int* failed);
// Closest pair of g and the ellipse or offset ellipse g2: on_g2 on g2, on_g on g.
int zrv2_closest_points_to_ellipse(ZRV2_vector_2d& on_g2, ZRV2_vector_2d& on_g, ZRV2_geometry* g, ZRV2_geometry* g2);
// Parameter and point of the curve nearest p, from a start parameter (the projection of
// geometry/curves/curve_measure.h); 1 on success.
int zrv2_project_point_to_curve(ZRV2_geometry* curve, const ZRV2_vector_2d& p, double start, double* t_out,
                                ZRV2_vector_2d* point_out);

// The point where the ellipse or curve touches a line perpendicular to the unit direction u, searched
// from the dimension's help point on the curve (or from the curve's current help-point start when the
// dimension has none). Answers 1 and writes out when found, 0 otherwise.
int zrv2_tangent_point_along(ZRV2_geometry* curve, ZRV2_dimension_data* data, const ZRV2_vector_2d& u,
                             ZRV2_vector_2d& out);

// Placement members: (curve, other geometry, guides on both, help points to set on both).
int zrv2_ellipse_intersection_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                          const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g,
                                          ZRV2_intersection_list* all);
int zrv2_ellipse_closest_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                     const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g);
int zrv2_ellipse_distance_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                      const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g);
int zrv2_ellipse_locate_tangent_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                            const ZRV2_help_point* guide_g, ZRV2_help_point* set,
                                            ZRV2_help_point* set_g);
int zrv2_curve_intersection_help_points(ZRV2_geometry* curve, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                        const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g,
                                        ZRV2_intersection_list* all);
int zrv2_curve_closest_help_points(ZRV2_geometry* curve, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                   const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g);
// The curve distance and tangency members search by Newton iteration; a search that ends on a curve
// limit or discontinuity records it in the bound status when one is given.
int zrv2_curve_distance_help_points(ZRV2_geometry* curve, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                    const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g,
                                    ZRV2_bound_status* status = nullptr);
int zrv2_curve_tangent_help_points(ZRV2_geometry* curve, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                   const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g,
                                   ZRV2_bound_status* status = nullptr);
int zrv2_offset_ellipse_tangent_help_points(ZRV2_geometry* offset_ellipse, ZRV2_geometry* g,
                                            const ZRV2_help_point* guide, const ZRV2_help_point* guide_g,
                                            ZRV2_help_point* set, ZRV2_help_point* set_g);
