#pragma once
// Free steps of the mirror and axis placements; the member placements live on ZRV2_geometry and
// ZRV2_resolve_record. Motions are added to t.

class ZRV2_geometry;
class ZRV2_transform_2d;

// Translation of line a (no rotation) through the mirror in axis of b's reference point.
void zrv2_translate_line_through_mirror_point(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* axis,
                                              ZRV2_transform_2d& t);
// Translation of the axis line through the midpoint of b's and c's reference points.
void zrv2_translate_axis_between_points(ZRV2_geometry* axis, ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_transform_2d& t);
