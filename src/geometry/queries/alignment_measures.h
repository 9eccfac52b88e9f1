#pragma once
// What an alignment code implies between two geometries: the distance it gives and whether the
// geometry agrees with it. Positions are read transformed in the current solve phase.

class ZRV2_geometry;
class ZRV2_dimension_data;

// The distance that the alignment code implies between a and b: with help points on either end the
// distance between help points placed for the code; without, two circles with coinciding centres
// under a non-zero code give s1 r1 - s2 r2, under code 0 the centre distance of two circles or the
// distance from the one circle's centre to the other geometry, otherwise the closest-point
// distance. False (out 0) when it cannot be worked out.
bool zrv2_alignment_distance(double& out, int code, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data);
// Nonzero when the geometry agrees with the alignment that the data asks for: without a specified
// alignment always; with one, when the tangent directions at the help points placed for the code
// agree as the data's direction bits demand.
int zrv2_alignment_holds(ZRV2_dimension_data* data, ZRV2_geometry* a, ZRV2_geometry* b, int code, double lin,
                         double ang);
