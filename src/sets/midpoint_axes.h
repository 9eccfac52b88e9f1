#pragma once
// Placement on the symmetry axes of midpoint stars: the centre of a midpoint star lies on the
// symmetry axis of the star's two ends.

class ZRV2_geometry;
class ZRV2_transform_2d;
class ZRV2_resolve_record;

// Translation carrying g's reference point to the intersection of the symmetry axes of (e1, e2)
// (axis mode `code1`) and of (e3, e4) (axis mode `code2`), added to `out`. 2 placed; 0 when an axis
// does not exist or the axes are parallel.
int zrv2_place_on_two_symmetry_axes(ZRV2_geometry* g, ZRV2_geometry* e1, ZRV2_geometry* e2, int code1,
                                    ZRV2_geometry* e3, ZRV2_geometry* e4, int code2, ZRV2_transform_2d& out);

// g (a copy) placed on the symmetry axis of (e1, e2) (axis mode `code`) at the record's distance
// |value| from its B (point-like or a line); solution 1 or 2 picks the first or second crossing along
// the axis, any other the one nearer g. 2 placed, 0 no crossing.
// A line B with a record that holds its side (data, usable half space): the one crossing on that side.
int zrv2_place_on_symmetry_axis_at_distance(ZRV2_geometry* g, ZRV2_geometry* e1, ZRV2_geometry* e2, int code,
                                            ZRV2_resolve_record& record, int solution, ZRV2_transform_2d& out,
                                            int mode);
// The same with a minimum distance.
int zrv2_place_on_symmetry_axis_minimum(ZRV2_geometry* g, ZRV2_geometry* e1, ZRV2_geometry* e2, int code,
                                        ZRV2_resolve_record& record, int solution, ZRV2_transform_2d& out);
