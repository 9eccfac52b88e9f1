#pragma once
// Whether a stretch of a curve is a straight segment, by sampling: the numerical subdiagram refuses a
// singular tangency row for a line that runs along such a stretch, where touching and crossing cannot
// be told apart.

class ZRV2_geometry;

// True when the curve is straight between parameters a and b along its tangent at a: at the ten
// parameters a + i (b - a) / 9 (i = 0..9, both ends included) the second derivative is at most 10 x
// the size tolerance in length and the sample lies within the size tolerance of the tangent line at
// a. The size tolerance is the geometry's solve state's. False for a null geometry, a vanishing
// tangent at a, or a non-finite sample.
bool zrv2_is_straight_between(ZRV2_geometry* curve, double a, double b);
