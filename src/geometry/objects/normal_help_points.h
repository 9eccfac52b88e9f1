#pragma once
// The per-kind default placement of a NORMAL's two help points near their current positions: the
// pair of points where the two geometries would meet with perpendicular tangents. Points, lines and
// circles are placed here in closed form; an ellipse or a parametric-type curve on either side is
// handed to its own member (the ellipse and curve NORMAL placements) with the roles exchanged when it
// is the second geometry. The help points are read as start values and written in place.

class ZRV2_geometry;
class ZRV2_help_point;

// 1 when both help points were placed; 0 for kind pairs no member handles (the help points are then
// untouched), for missing arguments, and when a curve member's solve fails (its help points then hold
// the start values).
int zrv2_locate_normal_help_points(ZRV2_geometry* g, ZRV2_geometry* other, ZRV2_help_point* on_g,
                                   ZRV2_help_point* on_other);
