#pragma once
// A geometry's current transform read in place. At every phase but the composed ones (4, 5, 8) and
// the inverted ones (6, 9) the current transform is one of the geometry's records as it stands; a
// reader that only applies it can use that record instead of a copy.

class ZRV2_geometry;
class ZRV2_transform_2d;

// The record that is the geometry's current transform at its present phase; null at the phases
// whose current transform composes two records (ZRV2_geometry::current_transform builds those).
// Valid until the geometry's records or phase change.
const ZRV2_transform_2d* zrv2_plain_current_transform(const ZRV2_geometry& geometry);
