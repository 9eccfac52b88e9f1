// The family-member forms (curve, other geometry, guides, help points to set) of the ellipse and curve
// placements: a missing guide is read from the help point to be set.

#include "geometry/curves/curve_members.h"

#include <limits>

#include "geometry/curves/curve_help_points.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/ellipse_help_points.h"
#include "geometry/curves/offset_curve.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

namespace {

const ZRV2_help_point* input_of(const ZRV2_help_point* guide, const ZRV2_help_point* set) {
  return guide != nullptr ? guide : set;
}

// The base of an offset ellipse: an ellipse, or a circle, which answers the ellipse queries as the
// ellipse of equal radii.
bool ellipse_like(ZRV2_geometry* g) {
  return g->kind() == ELLIPSE || g->kind() == CIRCLE || g->kind() == FIXED_RADIUS_CIRCLE;
}

// The parameter of a foot on an offset's base: the angle on an ellipse-like base, the distance from
// the line point along the line's direction on a line (whose offset is the parallel line).
double base_parameter(ZRV2_geometry* base, const ZRV2_vector_2d& foot) {
  if (base->kind() == LINE) {
    ZRV2_vector_2d q, u;
    base->line_point(q, 1);
    base->line_direction(u, 1);
    const double uu = u.x * u.x + u.y * u.y;
    return uu > 0.0 ? ((foot.x - q.x) * u.x + (foot.y - q.y) * u.y) / uu : 0.0;
  }
  ZRV2_vector_2d centre;
  base->ellipse_center(centre, 1);
  return ZRV2_ellipse::angle_of_point(base, ZRV2_vector_2d(foot.x - centre.x, foot.y - centre.y));
}

bool has_extension_record(ZRV2_geometry* g) {
  return g->min_end_extension() != nullptr || g->max_end_extension() != nullptr;
}

}  // namespace

double zrv2_distance_point_to_offset_ellipse(const ZRV2_vector_2d& p, ZRV2_geometry* offset_ellipse) {
  ZRV2_vector_2d foot;
  int failed = 0;
  if (offset_ellipse == nullptr || zrv2_offset_ellipse_foot(foot, p, offset_ellipse, &failed) == 0 || failed != 0)
    return 1.0;
  return ZRV2_vector_2d::length(ZRV2_vector_2d(p.x - foot.x, p.y - foot.y));
}

int zrv2_project_point_to_offset_ellipse(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* offset_ellipse) {
  int failed = 0;
  return zrv2_offset_ellipse_foot(out, p, offset_ellipse, &failed) != 0 && failed == 0 ? 1 : 0;
}

int zrv2_offset_ellipse_foot(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* offset_ellipse, int* failed) {
  if (failed != nullptr) *failed = 0;
  if (offset_ellipse == nullptr) return 0;
  ZRV2_geometry* base = offset_ellipse->base_curve();
  const bool extended =
      offset_ellipse->min_end_extension() != nullptr || offset_ellipse->max_end_extension() != nullptr ||
      (base != nullptr && (base->min_end_extension() != nullptr || base->max_end_extension() != nullptr));
  if (extended || base == nullptr || base == offset_ellipse) {
    // A general curve: Newton projection from the nearest sample.
    const double start = zrv2_nearest_sample_parameter(offset_ellipse, p);
    double t = start;
    if (!zrv2_project_point_to_curve(p, start, offset_ellipse, nullptr, &t, nullptr)) {
      if (failed != nullptr) *failed = 1;
      out = p;
      return 1;
    }
    offset_ellipse->evaluate(t, &out, nullptr, nullptr, 1, 2);
    return 1;
  }
  // The foot on an offset lies on the base's normal through the foot on the base.
  ZRV2_vector_2d foot, shift;
  int base_failed = 0;
  if (base->kind() == LINE) zrv2_project_point_to_line(foot, p, base);
  else zrv2_project_point_to_ellipse(foot, p, base, &base_failed);
  if (base_failed != 0 && failed != nullptr) *failed = 1;
  offset_ellipse->offset_point(shift, base_parameter(base, foot), 1);
  out.assign(foot.x + shift.x, foot.y + shift.y);
  return 1;
}

int zrv2_closest_points_to_ellipse(ZRV2_vector_2d& on_g2, ZRV2_vector_2d& on_g, ZRV2_geometry* g, ZRV2_geometry* g2) {
  if (g == nullptr || g2 == nullptr) return 0;
  int failed = 1;
  if (g2->kind() == ELLIPSE) {
    zrv2_closest_points_to_ellipse(on_g2, on_g, g, g2, &failed, nullptr);
    return failed == 0 ? 1 : 0;
  }
  if (g2->kind() != OFFSET_ELLIPSE) return 0;
  ZRV2_geometry* const base = g2->base_curve();
  if (base == nullptr || base == g2 || !(ellipse_like(base) || base->kind() == LINE)) return 0;
  if (has_extension_record(g2) || has_extension_record(base)) {
    // An extended offset is no longer parallel to its base: only a point has its foot on it.
    if (g->kind() != POINT) return 0;
    g->point_position(on_g, 1);
    return zrv2_project_point_to_offset_ellipse(on_g2, on_g, g2);
  }
  // A pair on a common normal of g and the base is one of g and the offset: the offset point lies on
  // the base's normal, which is the offset's normal there too.
  // A circle base has its own closest points: the ellipse ones would read it as a degenerate ellipse
  // and answer its centre as the foot.
  // A line base likewise: the offset is the parallel line, shifted along the line's normal.
  ZRV2_vector_2d on_base, shift;
  if (base->kind() == ELLIPSE) {
    zrv2_closest_points_to_ellipse(on_base, on_g, g, base, &failed, nullptr);
  } else if (base->kind() == LINE) {
    failed = 0;
    zrv2_closest_points_to_line(on_base, on_g, g, base, &failed);
  } else {
    failed = 0;
    zrv2_closest_points_to_circle(on_base, on_g, g, base, &failed);
  }
  if (failed != 0) return 0;
  g2->offset_point(shift, base_parameter(base, on_base), 1);
  on_g2.assign(on_base.x + shift.x, on_base.y + shift.y);
  return 1;
}

int zrv2_project_point_to_curve(ZRV2_geometry* curve, const ZRV2_vector_2d& p, double start, double* t_out,
                                ZRV2_vector_2d* point_out) {
  return zrv2_project_point_to_curve(p, start, curve, point_out, t_out, nullptr) ? 1 : 0;
}

int zrv2_ellipse_intersection_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                          const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g,
                                          ZRV2_intersection_list* all) {
  if (ellipse == nullptr || g == nullptr) return 0;
  if (all != nullptr && g->kind() == LINE && !zrv2_geometry_has_extensions(ellipse)) {
    ZRV2_vector_2d p, d, r;
    g->line_point(p, 1);
    g->line_direction(d, 1);
    ellipse->reference_point(r, 1);
    zrv2_ellipse_line_intersection(ellipse, p, d, r, nullptr, all);
  }
  return zrv2_ellipse_intersection_help_points(ellipse, input_of(guide, set), g, input_of(guide_g, set_g), set, set_g)
             ? 1
             : 0;
}

int zrv2_ellipse_closest_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* g, const ZRV2_help_point*,
                                     const ZRV2_help_point*, ZRV2_help_point* set, ZRV2_help_point* set_g) {
  return zrv2_ellipse_place_help_points(ellipse, g, set, set_g, nullptr) ? 1 : 0;
}

int zrv2_ellipse_distance_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                      const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g) {
  return zrv2_ellipse_locate_tangent_help_points(ellipse, input_of(guide, set), g, input_of(guide_g, set_g), set, set_g,
                                                 nullptr)
             ? 1
             : 0;
}

int zrv2_ellipse_locate_tangent_help_points(ZRV2_geometry* ellipse, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                            const ZRV2_help_point* guide_g, ZRV2_help_point* set,
                                            ZRV2_help_point* set_g) {
  return zrv2_ellipse_locate_tangent_help_points(ellipse, input_of(guide, set), g, input_of(guide_g, set_g), set, set_g,
                                                 nullptr)
             ? 1
             : 0;
}

int zrv2_curve_intersection_help_points(ZRV2_geometry* curve, ZRV2_geometry* g, const ZRV2_help_point* guide,
                                        const ZRV2_help_point* guide_g, ZRV2_help_point* set, ZRV2_help_point* set_g,
                                        ZRV2_intersection_list*) {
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

int zrv2_offset_ellipse_tangent_help_points(ZRV2_geometry* offset_ellipse, ZRV2_geometry* g,
                                            const ZRV2_help_point* guide, const ZRV2_help_point* guide_g,
                                            ZRV2_help_point* set, ZRV2_help_point* set_g) {
  if (offset_ellipse == nullptr || g == nullptr) return 0;
  ZRV2_geometry* const base = offset_ellipse->base_curve();
  if (base == nullptr || base == offset_ellipse || !ellipse_like(base)) return 0;
  if (has_extension_record(offset_ellipse) || has_extension_record(base))
    return zrv2_curve_tangent_help_points(offset_ellipse, g, guide, guide_g, set, set_g, nullptr);
  // The offset shares its parameter and its normals with the base, so the tangency pair of the base
  // (a pair on a common normal) is the offset's.
  return zrv2_ellipse_locate_tangent_help_points(base, g, guide, guide_g, set, set_g);
}
