#pragma once
// The orientation code of a geometry pair for a dimension (the sense that equal-derivative members
// store).

class ZRV2_geometry;

// The orientation code of the pair (a, b); 0 when either is missing.
int zrv2_pair_orientation(ZRV2_geometry* a, ZRV2_geometry* b);
