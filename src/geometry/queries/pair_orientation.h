#pragma once
// The orientation code of a geometry pair for a dimension (the sense that equal-derivative members
// store): whether the reference directions of the two geometries run the same way.

class ZRV2_geometry;

// 1 when the reference directions of a and b run the same way (their dot product is not below minus
// the angular resolution of a's kit context), 2 when they run opposite ways; 0 when either is missing.
// Less one, the code reads as the equal-derivative alignment (0 equal, 1 opposite).
int zrv2_pair_orientation(ZRV2_geometry* a, ZRV2_geometry* b);
