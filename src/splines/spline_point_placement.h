#pragma once
// Re-placing a spline one interpolation point at a time. A spline computed from its interpolation
// conditions follows the points that drive it; when one of them moves by a small step (the
// difference quotients of a numerical solve), the curve is re-solved from its conditions with that
// point's new position, and nothing else is placed. Geometry that lies on such a curve at a known
// parameter must then look for its parameter again: the spline is marked for re-placement.

class ZRV2_g_node;

// The spline's state word for point-by-point re-placement: 0 when the curve may be re-placed one
// interpolation point at a time (a spline node computed from its interpolation conditions, with a
// curve, in standard solving mode); 1 for every other spline and for any other node (null too).
int zrv2_spline_state_word(ZRV2_g_node* spline);

// Writes the driver's current position into the first point condition (COI, G_COI) of the spline
// whose point is the driver, or a node of the driver's positive identity class, and re-solves the
// curve from its conditions. 1 when a condition took the point and the curve solved; 0 when the
// spline may not be re-placed point by point, no condition belongs to the driver (nothing changes)
// or the interpolation failed.
int zrv2_place_spline_point(ZRV2_g_node* spline, ZRV2_g_node* driver);

// The re-placement flag of the spline behind `node` (its original, as a spline node): 1 when that
// spline is re-placed point by point while it is solved (state word 0), so that parameters found on
// it earlier go stale; 0 otherwise (null and non-splines too).
int zrv2_spline_marked_for_replacement(ZRV2_g_node* node);
