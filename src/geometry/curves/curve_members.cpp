// The family-member forms (curve, other geometry, guides, help points to set) of the ellipse and curve
// placements: a missing guide is read from the help point to be set.

#include "geometry/curves/curve_members.h"

#include <limits>

#include "geometry/curves/curve_help_points.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/ellipse_help_points.h"
#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kNotMeasured = std::numeric_limits<double>::infinity();

const ZRV2_help_point* input_of(const ZRV2_help_point* guide, const ZRV2_help_point* set) {
  return guide != nullptr ? guide : set;
}

}  // namespace

double zrv2_distance_point_to_offset_ellipse(const ZRV2_vector_2d&, ZRV2_geometry*) {
  // PROVISIONAL: the offset-ellipse evaluation of the offset curves is not built; the distance is
  // never "near".
  return kNotMeasured;
}

int zrv2_project_point_to_offset_ellipse(ZRV2_vector_2d&, const ZRV2_vector_2d&, ZRV2_geometry*) {
  // PROVISIONAL: the offset-ellipse evaluation of the offset curves is not built; not handled.
  return 0;
}

int zrv2_closest_points_to_ellipse(ZRV2_vector_2d& on_g2, ZRV2_vector_2d& on_g, ZRV2_geometry* g, ZRV2_geometry* g2) {
  if (g == nullptr || g2 == nullptr || g2->kind() != ELLIPSE) {
    // PROVISIONAL: offset ellipses wait for the offset curves' evaluation; not handled.
    return 0;
  }
  int failed = 1;
  zrv2_closest_points_to_ellipse(on_g2, on_g, g, g2, &failed, nullptr);
  return failed == 0 ? 1 : 0;
}

int zrv2_project_point_to_curve(ZRV2_geometry* curve, const ZRV2_vector_2d& p, double start, double* t_out,
                                ZRV2_vector_2d* point_out) {
  return zrv2_project_point_to_curve(p, start, curve, point_out, t_out, nullptr) ? 1 : 0;
}

int zrv2_ellipse_intersection_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                          const ZRV2_help_point* guide_g, ZRV2_help_point* set,
                                          ZRV2_help_point* set_g, ZRV2_intersection_list* all) {
  if (ellipse == nullptr || g == nullptr) return 0;
  if (all != nullptr && g->kind() == LINE && !zrv2_geometry_has_extensions(ellipse)) {
    ZRV2_vector_2d p, d, r;
    g->line_point(p, 1);
    g->line_direction(d, 1);
    ellipse->reference_point(r, 1);
    zrv2_ellipse_line_intersection(ellipse, p, d, r, nullptr, all);
  }
  return zrv2_ellipse_intersection_help_points(ellipse, input_of(guide, set), g, input_of(guide_g, set_g), set,
                                               set_g)
             ? 1
             : 0;
}

int zrv2_ellipse_closest_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* g, const ZRV2_help_point*,
                                     const ZRV2_help_point*, ZRV2_help_point* set, ZRV2_help_point* set_g) {
  return zrv2_ellipse_place_help_points(ellipse, g, set, set_g, nullptr) ? 1 : 0;
}

int zrv2_ellipse_distance_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                      const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g) {
  return zrv2_ellipse_locate_tangent_help_points(ellipse, input_of(guide, set), g, input_of(guide_g, set_g), set,
                                                 set_g, nullptr)
             ? 1
             : 0;
}

int zrv2_ellipse_locate_tangent_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                            const ZRV2_help_point* guide_g, ZRV2_help_point* set,
                                            ZRV2_help_point* set_g) {
  return zrv2_ellipse_locate_tangent_help_points(ellipse, input_of(guide, set), g, input_of(guide_g, set_g), set,
                                                 set_g, nullptr)
             ? 1
             : 0;
}

int zrv2_curve_intersection_help_points(ZRV2_geometry* curve, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                        const ZRV2_help_point* guide_g, ZRV2_help_point* set,
                                        ZRV2_help_point* set_g, ZRV2_intersection_list*) {
  return zrv2_curve_intersection_help_points(curve, input_of(guide, set), g, input_of(guide_g, set_g), set, set_g,
                                             nullptr)
             ? 1
             : 0;
}

int zrv2_curve_closest_help_points(ZRV2_geometry* curve, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                   const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g) {
  return zrv2_curve_tangent_help_points(curve, input_of(guide, set), g, input_of(guide_g, set_g), set, set_g, nullptr)
             ? 1
             : 0;
}

int zrv2_curve_distance_help_points(ZRV2_geometry* curve, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                    const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g,
                                    ZRV2_bound_status* status) {
  return zrv2_curve_tangent_help_points(curve, input_of(guide, set), g, input_of(guide_g, set_g), set, set_g, status)
             ? 1
             : 0;
}

int zrv2_curve_tangent_help_points(ZRV2_geometry* curve, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                   const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g,
                                   ZRV2_bound_status* status) {
  return zrv2_curve_tangent_help_points(curve, input_of(guide, set), g, input_of(guide_g, set_g), set, set_g, status)
             ? 1
             : 0;
}

int zrv2_offset_ellipse_tangent_help_points(ZRV2_geometry*, ZRV2_geometry*, const ZRV2_help_point*,
                                            const ZRV2_help_point*, ZRV2_help_point*, ZRV2_help_point*) {
  // PROVISIONAL: the offset curves (offset-ellipse evaluation and its placement member) are not built;
  // not placed.
  return 0;
}
