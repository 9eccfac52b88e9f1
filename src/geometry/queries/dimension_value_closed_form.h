#pragma once
// Measuring a dimension between two geometries as they stand, under an alignment code, for the
// pairs that need no help points, and the half-space test of the current positions. Positions are
// read transformed in the current solve phase; tolerances come from the first geometry's context.

class ZRV2_geometry;
class ZRV2_dimension_data;

// The signed value of the dimension between a and b under the alignment flags: the angle of an
// angular kind, else the distance of point-like and line-like pairs, negated on the RIGHT half space
// when the dimension's value lies below -lin. Answered only with flags 0 and no help points, or for
// two lines; false (out 0) when nothing was measured. `trust` and `given` are kept for the
// measurement through help points.
bool zrv2_measure_closed_form_value(double& out, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data,
                                   int flags, int trust, double given);
// 1 when the current positions put the pair on the other side from the data's half-space attribute
// `index` (0 base, 1 seen from the other end, 2 current); 0 for COINCIDENT data, an unset
// attribute, or a pair whose sides cannot be read.
int zrv2_half_space_violated(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data, int index);
// The distance that the alignment code implies between a and b when the dimension has no help
// points: two circles with coinciding centres under a non-zero code s1 r1 - s2 r2; under code 0 the
// centre distance of two circles, or the distance from the one circle's centre to the other
// geometry; otherwise the closest-point distance. False (out 0) when it cannot be worked out.
bool zrv2_alignment_distance(double& out, int code, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data);
// Nonzero when the geometry agrees with the alignment that the data asks for.
int zrv2_alignment_holds(ZRV2_dimension_data* data, ZRV2_geometry* a, ZRV2_geometry* b, int code, double lin,
                         double ang);
