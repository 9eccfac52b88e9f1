#pragma once
// Placement on the symmetry axes of midpoint stars: the centre of a midpoint star lies on the
// symmetry axis of the star's two ends.

class ZRV2_geometry;
class ZRV2_transform_2d;

// Translation carrying g's reference point to the intersection of the symmetry axes of (e1, e2)
// (axis mode `code1`) and of (e3, e4) (axis mode `code2`), added to `out`. 2 placed; 0 when an axis
// does not exist or the axes are parallel.
int zrv2_place_on_two_symmetry_axes(ZRV2_geometry* g, ZRV2_geometry* e1, ZRV2_geometry* e2, int code1,
                                    ZRV2_geometry* e3, ZRV2_geometry* e4, int code2, ZRV2_transform_2d& out);
