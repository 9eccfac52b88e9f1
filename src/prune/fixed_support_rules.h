#pragma once
// Helpers of the tail rules that mark repeated arc lengths, stars between fixed geometries and
// tangents or incidences against fixed geometry NOT_RESOLVABLE (the rules themselves are declared
// with the other over-definition rules).

class ZRV2_d_node;

// The arc's current angle (radians) moved by the whole turns that bring it nearest `value`; the
// difference is moved towards zero by the angular resolution of the arc's kit context before it is
// rounded to whole turns, halves away from zero.
double zrv2_wind_angle(ZRV2_d_node* arc, double current, double value);
