// Placement at the crossing of two symmetry axes.

#include "sets/midpoint_axes.h"

#include <cmath>
#include <memory>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"

int zrv2_place_on_two_symmetry_axes(ZRV2_geometry* g, ZRV2_geometry* e1, ZRV2_geometry* e2, int code1,
                                    ZRV2_geometry* e3, ZRV2_geometry* e4, int code2, ZRV2_transform_2d& out) {
  if (g == nullptr || e1 == nullptr || e2 == nullptr || e3 == nullptr || e4 == nullptr) return 0;
  const ZRV2_vector_2d origin(0.0, 0.0);
  const ZRV2_vector_2d x_axis(1.0, 0.0);
  // Both lines start as the x axis only to give symmetry_axis_with an object to write the axis
  // into; they carry the solve state and context of g.
  std::unique_ptr<ZRV2_line> a1 = ZRV2_line::construct_from_point_direction(origin, x_axis, g->solve_state, g->context);
  std::unique_ptr<ZRV2_line> a2 = ZRV2_line::construct_from_point_direction(origin, x_axis, g->solve_state, g->context);
  if (!e1->symmetry_axis_with(e2, code1, a1.get()) || !e3->symmetry_axis_with(e4, code2, a2.get())) return 0;
  ZRV2_vector_2d p1, d1, p2, d2;
  a1->line_point(p1, 1);
  a1->line_direction(d1, 1);
  a2->line_point(p2, 1);
  a2->line_direction(d2, 1);
  const double cross = d1.x * d2.y - d1.y * d2.x;
  const double angular = zrv2_angular_resolution(g->context);
  // For unit directions the cross product is the sine of the angle between the axes. The negated
  // comparison also turns away NaN, and the division below never sees a zero.
  if (!(std::fabs(cross) > angular)) return 0;
  // p1 + s d1 = p2 + u d2.
  const double s = ((p2.x - p1.x) * d2.y - (p2.y - p1.y) * d2.x) / cross;
  const ZRV2_vector_2d target(p1.x + s * d1.x, p1.y + s * d1.y);
  if (!std::isfinite(target.x) || !std::isfinite(target.y)) return 0;
  ZRV2_vector_2d here;
  g->reference_point(here, 1);
  out.translate(ZRV2_vector_2d(target.x - here.x, target.y - here.y));
  return 2;
}
