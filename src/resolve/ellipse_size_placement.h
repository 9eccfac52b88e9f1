#pragma once
// Size placements of an ellipse whose centre (and possibly direction) is already held: one distance
// to a point or a line is met by scaling the ellipse uniformly about its centre, or, when the line
// runs along an axis, by changing the radius of the axis whose vertex is nearest the dimension's help
// parameter. The resolvers add to (or, for the axis radius, assign) the radius changes of the output
// transform and set the help parameter on the ellipse; they never move a geometry. Results: 2 placed,
// 1 placed only within the linear resolution, 0 not possible (the transform and the help parameter
// are then left as they were).

class ZRV2_resolve_record;
class ZRV2_transform_2d;

// Uniform scale against a LINE, in closed form at the help parameter: the point of the ellipse there
// reaches the signed distance (the record's value, positive on the right half space) from the line.
int zrv2_scale_ellipse_to_line(ZRV2_resolve_record& record, ZRV2_transform_2d& out);

// Uniform scale against a point-like geometry: the angle u and the scale v solved together so that the
// point lies on the normal of the scaled ellipse at u, at the signed distance; the scale stays within
// [angular resolution, 1 / angular resolution].
int zrv2_scale_ellipse_to_point(ZRV2_resolve_record& record, ZRV2_transform_2d& out);

// One radius against a LINE: the vertex nearest the help parameter (index j, at j pi / 2) is put on the
// line offset by the value (positive to the left of the line unless the half space is right); the
// radius change of that axis is assigned only once the vertex is checked. 2 within the size tolerance,
// 1 within the linear resolution.
int zrv2_resize_ellipse_axis_to_line(ZRV2_resolve_record& record, ZRV2_transform_2d& out);

// One radius against a point-like geometry: the axis of the vertex nearest the help parameter takes the
// radius |Q - O| - e; the point must lie on that axis on the side of that vertex (within the linear
// resolution), else 0.
int zrv2_resize_ellipse_axis_to_point(ZRV2_resolve_record& record, ZRV2_transform_2d& out);

// A made identical to the ellipse B: turned to B's direction (the dimension's half space chooses the
// sense), moved onto B's centre and given B's radii, on A's current transform. Answers 2; 0 for
// geometry that is not two ellipses.
int zrv2_make_ellipse_identical(ZRV2_resolve_record& record);

// Stores the quadrant (1-4) of A's direction relative to B's as the dimension's alignment; answers 0.
int zrv2_record_direction_quadrant(ZRV2_resolve_record& record);

// Entries of the resolved sets. K is the record of a CONCENTRIC constraint whose A is the ellipse, R
// the distance record, G the record of an ANGLE constraint on the ellipse. The ellipse is (turned by G
// about its centre, then) translated onto K's B, and R is met on a copy that carries that motion: by a
// uniform scale (point-like or line B) or by one axis radius (line B only in the plain axis entry).
// The motion and the radius changes go into `out`; the answer is that of the size resolver, 0 for
// other reference kinds.
int zrv2_place_concentric_ellipse_by_distance(ZRV2_resolve_record& k, ZRV2_resolve_record& r, ZRV2_transform_2d& out);
int zrv2_place_rotated_concentric_ellipse_by_distance(ZRV2_resolve_record& k, ZRV2_resolve_record& r,
                                                      ZRV2_resolve_record& g, ZRV2_transform_2d& out);
int zrv2_place_concentric_ellipse_axis_by_distance(ZRV2_resolve_record& k, ZRV2_resolve_record& r,
                                                   ZRV2_transform_2d& out);
int zrv2_place_rotated_concentric_ellipse_axis_by_distance(ZRV2_resolve_record& k, ZRV2_resolve_record& r,
                                                           ZRV2_resolve_record& g, ZRV2_transform_2d& out);
