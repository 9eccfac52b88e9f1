// PROVISIONAL: the ellipse and curve members belong to the curves, which are not built. Until they
// are, distances answer +infinity (never "near"), projections and closest pairs answer 0 (not
// handled, callers raise their unsupported flags) and placements answer 0 (not placed).

#include "geometry/curves/curve_members.h"

#include <limits>

namespace {
constexpr double kNotMeasured = std::numeric_limits<double>::infinity();
}

double zrv2_distance_point_to_ellipse(const ZRV2_vector_2d&, ZRV2_geometry*) { return kNotMeasured; }
double zrv2_distance_point_to_offset_ellipse(const ZRV2_vector_2d&, ZRV2_geometry*) { return kNotMeasured; }
int zrv2_project_point_to_ellipse(ZRV2_vector_2d&, const ZRV2_vector_2d&, ZRV2_geometry*) { return 0; }
int zrv2_project_point_to_offset_ellipse(ZRV2_vector_2d&, const ZRV2_vector_2d&, ZRV2_geometry*) { return 0; }
int zrv2_closest_points_to_ellipse(ZRV2_vector_2d&, ZRV2_vector_2d&, ZRV2_geometry*, ZRV2_geometry*) { return 0; }
int zrv2_project_point_to_curve(ZRV2_geometry*, const ZRV2_vector_2d&, double, double*, ZRV2_vector_2d*) {
  return 0;
}

int zrv2_ellipse_intersection_help_points(ZRV2_geometry*, ZRV2_geometry*, const ZRV2_help_point*,
                                          const ZRV2_help_point*, ZRV2_help_point*, ZRV2_help_point*,
                                          ZRV2_intersection_list*) {
  return 0;
}
int zrv2_ellipse_closest_help_points(ZRV2_geometry*, ZRV2_geometry*, const ZRV2_help_point*, const ZRV2_help_point*,
                                     ZRV2_help_point*, ZRV2_help_point*) {
  return 0;
}
int zrv2_ellipse_distance_help_points(ZRV2_geometry*, ZRV2_geometry*, const ZRV2_help_point*, const ZRV2_help_point*,
                                      ZRV2_help_point*, ZRV2_help_point*) {
  return 0;
}
int zrv2_ellipse_locate_tangent_help_points(ZRV2_geometry*, ZRV2_geometry*, const ZRV2_help_point*,
                                            const ZRV2_help_point*, ZRV2_help_point*, ZRV2_help_point*) {
  return 0;
}
int zrv2_curve_intersection_help_points(ZRV2_geometry*, ZRV2_geometry*, const ZRV2_help_point*,
                                        const ZRV2_help_point*, ZRV2_help_point*, ZRV2_help_point*,
                                        ZRV2_intersection_list*) {
  return 0;
}
int zrv2_curve_closest_help_points(ZRV2_geometry*, ZRV2_geometry*, const ZRV2_help_point*, const ZRV2_help_point*,
                                   ZRV2_help_point*, ZRV2_help_point*) {
  return 0;
}
int zrv2_curve_distance_help_points(ZRV2_geometry*, ZRV2_geometry*, const ZRV2_help_point*, const ZRV2_help_point*,
                                    ZRV2_help_point*, ZRV2_help_point*, ZRV2_bound_status*) {
  return 0;
}
int zrv2_curve_tangent_help_points(ZRV2_geometry*, ZRV2_geometry*, const ZRV2_help_point*, const ZRV2_help_point*,
                                   ZRV2_help_point*, ZRV2_help_point*, ZRV2_bound_status*) {
  return 0;
}
int zrv2_offset_ellipse_tangent_help_points(ZRV2_geometry*, ZRV2_geometry*, const ZRV2_help_point*,
                                            const ZRV2_help_point*, ZRV2_help_point*, ZRV2_help_point*) {
  return 0;
}
