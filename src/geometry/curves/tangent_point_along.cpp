// The tangent point of a curve with a line perpendicular to a direction.

#include <memory>

#include "geometry/curves/curve_members.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"

// Seeds a help point on the curve, carrying over the state of data's help point when data is
// given, lays a temporary line through that seed and hands both to the curve's tangency search.
// out is written only on success; a null curve, a failed construction or a failed search answers
// 0.
int zrv2_tangent_point_along(ZRV2_geometry* curve, ZRV2_dimension_data* data, const ZRV2_vector_2d& u,
                             ZRV2_vector_2d& out) {
  if (curve == nullptr) return 0;
  const int flag = data != nullptr ? data->help_parameter_flag_on(curve) : 0;
  std::unique_ptr<ZRV2_help_point> on_curve = ZRV2_help_point::construct_on_geometry(curve, flag, curve->context);
  if (on_curve == nullptr) return 0;
  if (data != nullptr) ZRV2_geometry::update_help_point(curve, data, on_curve.get());
  ZRV2_vector_2d start;
  on_curve->position(start, curve->solve_state, 1);
  // The line through the start point, perpendicular to u (u turned by -90 degrees).
  std::unique_ptr<ZRV2_line> line =
      ZRV2_line::construct_from_point_direction(start, ZRV2_vector_2d(u.y, -u.x), curve->solve_state, curve->context);
  if (line == nullptr) return 0;
  std::unique_ptr<ZRV2_help_point> on_line = ZRV2_help_point::construct_on_geometry(line.get(), 0, curve->context);
  if (on_line == nullptr) return 0;
  on_line->set_position(start, curve->solve_state);
  // The same two help points go in as start and as result, so on_line must already sit at the
  // start point, and on_curve is read back afterwards.
  if (curve->locate_tangent_help_points(line.get(), on_curve.get(), on_line.get(), on_curve.get(), on_line.get()) == 0)
    return 0;
  on_curve->position(out, curve->solve_state, 1);
  return 1;
}
