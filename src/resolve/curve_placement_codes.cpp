// Code leaves of curve placement problems that the solution codes route to. Apart from the circle
// through three points, the circle triple codes and the curve code leaves belong to the curve
// placement problems, which are not built yet: they answer -1 (not supported), which every caller
// takes as "no code".
#include <cstdint>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "resolve/circle_codes.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using R = ZRV2_resolve_record;

// A circle through three points, or at one distance from all three, has no alternative to choose:
// the three-point fit keeps each point on the side of the circle it is on when placed, and finds out
// itself when the points fall on one line. 0 for three records moving a circle against POINT
// geometry; -1 for any other reference, which the fit does not place.
int zrv2_circle_code_three_points(R* r1, R* r2, R* r3) {
  for (const R* r : {r1, r2, r3})
    if (r == nullptr || !r->a_is_circle() || r->geometry_b == nullptr || r->geometry_b->kind() != POINT) return -1;
  return 0;
}
// PROVISIONAL: curve placement problems not built.
int zrv2_circle_code_two_points_line(R*, R*, R*, int) { return -1; }
// PROVISIONAL: curve placement problems not built.
int zrv2_circle_code_point_two_lines(R*, R*, R*) { return -1; }
// PROVISIONAL: curve placement problems not built.
int zrv2_circle_code_centre_two_points(R*, R*, R*) { return -1; }
// PROVISIONAL: curve placement problems not built.
int zrv2_circle_code_centre_point_line(R*, R*, R*) { return -1; }
// PROVISIONAL: curve placement problems not built.
int zrv2_circle_code_centre_line_two_points(R*, R*, R*) { return -1; }
// PROVISIONAL: curve placement problems not built.
int zrv2_circle_code_centre_line_point_line(R*, R*, R*) { return -1; }
// PROVISIONAL: curve placement problems not built.
int zrv2_circle_code_centre_two_lines(R*, R*, R*) { return -1; }
// PROVISIONAL: curve placement problems not built.
int zrv2_circle_code_parameter_value(R*, R*) { return -1; }

// The one-record curve codes (sides of a curve against a point, line or curve) are in
// resolve/curve_placement_one_record.cpp.
// PROVISIONAL: curve placement problems not built; equal relative transform codes answer "not supported".
int R::code_ert_end_point() { return -1; }
// PROVISIONAL: curve placement problems not built.
int R::code_ert_end_line() { return -1; }
// PROVISIONAL: curve placement problems not built.
int R::code_ert_end_ellipse() { return -1; }
// PROVISIONAL: curve placement problems not built.
int R::code_ert_end_curve() { return -1; }
// PROVISIONAL: curve placement problems not built.
int R::code_ert_centre_point(R*) { return -1; }
// PROVISIONAL: curve placement problems not built.
int R::code_ert_centre_line(R*) { return -1; }
// PROVISIONAL: curve placement problems not built.
int R::code_ert_centre_ellipse(R*) { return -1; }
// PROVISIONAL: curve placement problems not built.
int R::code_ert_centre_curve(R*) { return -1; }
// The symmetry codes are in resolve/symmetric_codes.cpp.
