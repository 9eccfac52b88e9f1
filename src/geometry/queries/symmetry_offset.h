#pragma once
// The signed measure of a geometry against an axis line, the value a symmetry spoke demands.

class ZRV2_geometry;

// Point-like (point, circle): the cross product of its offset from the axis point with the axis
// direction. A line meeting the axis: the coordinate of the meeting point along the axis; a line
// parallel to the axis (cross product of the directions exactly 0): the signed distance of its
// point. 0 for null input and other kinds.
double zrv2_symmetry_offset(ZRV2_geometry* geometry, ZRV2_geometry* axis);
