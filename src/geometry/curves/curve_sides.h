#pragma once
// Side routines of the curve resolution: on which side of each other a curve and a point, line,
// circle or other curve lie, from their current positions.

class ZRV2_geometry;
class ZRV2_dimension_data;

// The half space (ZRV_HALF_SPACE_LEFT or ZRV_HALF_SPACE_RIGHT) of the pair g1, g2 when one of them is
// a PARAMETRIC, SPLINE, CONIC or OFFSET_PARAMETRIC curve. Answers 1 and writes side when worked out,
// 0 (side untouched) otherwise.
int zrv2_curve_pair_side(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data, int& side);
