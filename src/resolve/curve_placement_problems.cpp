// Curve placement problems: placements of curves, and of points and ellipses by dimensions of many
// equations, through resolve records.

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "resolve/resolve_record.h"
#include "resolve/resolve_record_tolerances.h"
#include "zrv/zrv_enums.h"

// PROVISIONAL: the curve placement problems are not built; no placement.
int ZRV2_resolve_record::place_curve_by_record(ZRV2_transform_2d&) { return 0; }
// Two circles made one by an identity COINCIDENT (three equations: the centre and the radius): A is
// translated onto B's centre and takes B's radius. A fixed-radius A only moves; it cannot become a
// circle of another radius, so it is not placed when the radii differ by more than the linear
// resolution.
// PROVISIONAL: the other point-like kinds held by three equations (circular patterns made one) are
// not placed.
int ZRV2_resolve_record::place_point_three_equations(ZRV2_transform_2d& out) {
  if (!a_is_circle() || !b_is_circle()) return 0;
  if (geometry_a->kind() == FIXED_RADIUS_CIRCLE &&
      std::fabs(geometry_a->circle_radius(1) - geometry_b->circle_radius(1)) >
          zrv2_resolve::tolerances_of(geometry_a).linear)
    return 0;
  geometry_a->transform_onto(geometry_b, out);
  return 2;
}
// PROVISIONAL: the curve placement problems are not built; no placement.
int ZRV2_resolve_record::place_ellipse_five_equations(ZRV2_transform_2d&) { return 0; }
