#pragma once
// Side routines of the curve resolution: on which side of each other a curve and a point, line,
// circle or other curve lie, from their current positions.

class ZRV2_geometry;
class ZRV2_dimension_data;

// The half space (ZRV_HALF_SPACE_LEFT or ZRV_HALF_SPACE_RIGHT) of the pair g1, g2 when one of them is
// a curve (an ellipse, a PARAMETRIC, SPLINE, CONIC or offset curve) and the other a point-like
// geometry, a line or a curve. The curve is read at the dimension's help parameter (measured on
// temporary help points while its side is unset). Sides, with C and C' the curve point and tangent:
// - point-like g1, curve g2 (and the reverse): d = cross(P - C, C'), RIGHT when d < 0 (the reverse
//   negates d where an offset of an ellipse runs against its base); a circle whose centre lies on the
//   curve stands at the mirror of its help point through the centre;
// - line and curve, either order: RIGHT when cross(C - L, w) > 0 (L, w the line's point and direction);
// - two curves: RIGHT when (C1 - C2) . perp(C1') < 0.
// Answers 1 and writes side when worked out, 0 (side untouched) otherwise: no curve in the pair, no
// data, or a curve parameter that cannot be found. Nothing is written into the data.
int zrv2_curve_pair_side(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data, int& side);

// For an offset curve whose base at t is an ellipse other than the curve itself: 1 when the two first
// derivatives at t point against each other (dot product below minus the squared linear resolution),
// else 0.
int zrv2_offset_runs_reversed(ZRV2_geometry* curve, double t);
