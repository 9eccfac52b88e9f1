/*
 * Checks that a circle and a curve really touch at a dimension's help point, by testing whether
 * the radius to that point is perpendicular to the curve's tangent. The pair test sorts out which
 * geometry is the circle, places temporary help points and hands the curve parameter to the
 * single-curve test. That one evaluates the curve and compares an angle with the resolutions.
 * Neither changes the answer to false without evidence: whatever cannot be judged counts as
 * normal.
 */
#include "geometry/queries/normal_contact.h"

#include <cmath>
#include <memory>

#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

// The kinds whose help points are curve parameters.
bool has_parameter_help_points(int kind) {
  return kind == ELLIPSE || kind == PARAMETRIC || kind == SPLINE || kind == CONIC || kind == OFFSET_PARAMETRIC ||
         kind == OFFSET_ELLIPSE;
}

}  // namespace

bool zrv2_radius_is_normal_to_curve(ZRV2_geometry* curve, double t, const ZRV2_vector_2d& centre) {
  if (curve == nullptr) return true;
  ZRV2_vector_2d point, tangent;
  curve->evaluate(t, &point, &tangent, nullptr, 1, 2);
  const double radius = std::hypot(point.x - centre.x, point.y - centre.y);
  const double speed = std::hypot(tangent.x, tangent.y);
  const ZRV2_manager_globals* const context = curve->context;
  const double lin = zrv2_linear_resolution(context);
  const double ang = zrv2_angular_resolution(context);
  // Written as negated comparisons so that a NaN length also ends here instead of reaching the
  // division.
  if (!(radius > lin) || !(speed > 0.0)) return true;
  // This is the cosine of the angle between radius and tangent, 0 for a perfect normal. Dividing
  // by both lengths makes it independent of the curve's parameter speed.
  const double off_normal =
      std::fabs((point.x - centre.x) * tangent.x + (point.y - centre.y) * tangent.y) / (radius * speed);
  // Short radii get a wider limit: with lin = 1e-6, ang = 1e-8 and radius 0.1 it is 1e-5.
  return off_normal <= std::fmax(ang, lin / radius);
}

bool zrv2_circle_curve_contact_is_normal(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data, int flags) {
  if (a == nullptr || b == nullptr || data == nullptr) return true;
  const bool circle_a = zrv2_is_circle_kind(a->kind());
  const bool circle_b = zrv2_is_circle_kind(b->kind());
  // Two circles or no circle at all leave no circle and curve pair to test.
  if (circle_a == circle_b) return true;
  ZRV2_geometry* const circle = circle_a ? a : b;
  ZRV2_geometry* const curve = circle_a ? b : a;
  if (!has_parameter_help_points(curve->kind())) return true;
  if (data->has_help_point_on(curve) == 0) return true;
  std::unique_ptr<ZRV2_help_point> ha =
      ZRV2_help_point::construct_on_geometry(a, data->help_parameter_flag_on(a), a->context);
  std::unique_ptr<ZRV2_help_point> hb =
      ZRV2_help_point::construct_on_geometry(b, data->help_parameter_flag_on(b), b->context);
  if (ha == nullptr || hb == nullptr) return true;
  ZRV2_help_point* const on_curve = circle_a ? hb.get() : ha.get();
  if (on_curve->is_vector() != 0) return true;
  // a and b stay in the caller's order, not circle first, because the flags hold signs for the
  // first and second geometry.
  if (!a->place_dimension_help_points(b, data, flags, ha.get(), hb.get())) return true;

  ZRV2_vector_2d centre;
  circle->circle_center(centre, 1);
  return zrv2_radius_is_normal_to_curve(curve, on_curve->parameter(curve->solve_state, 1), centre);
}
