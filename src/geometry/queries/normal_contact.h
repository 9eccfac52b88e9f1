#pragma once
// Whether a circle meets a curve along a normal where a dimension's help points put the contact. A
// circle touches a curve only where the radius to the contact is normal to the curve: a help point
// that sits anywhere else (a parameter left over from an earlier position or read back from the
// application) can give the right distance while the circle crosses the curve.

#include "foundation/values/vector_2d.h"

class ZRV2_dimension_data;
class ZRV2_geometry;

// Whether the line from `centre` to the curve's point at parameter t is normal to the curve there
// (transformed positions), within the angular resolution or the angle that the linear resolution makes
// at the line's length, whichever is larger. True when the point is within the linear resolution of
// the centre or the curve has no tangent there: no direction can be judged.
bool zrv2_radius_is_normal_to_curve(ZRV2_geometry* curve, double t, const ZRV2_vector_2d& centre);

// For a circle kind paired with a curve whose help point is a parameter (ellipse, parametric, spline,
// conic, offsets), in either order: places temporary help points as the dimension does
// (ZRV2_geometry::place_dimension_help_points with the alignment flags) and answers whether the
// radius to the curve's help point is normal to the curve there, within the angular resolution or the
// angle that the linear resolution makes at the radius's length, whichever is larger. True for any
// other pair, for a contact at the centre, at a point where the curve has no tangent, or when the help
// points cannot be placed (the distance test reports that failure itself).
bool zrv2_circle_curve_contact_is_normal(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data, int flags);
