#pragma once
// Position tests that the equal-distance rules use to tell sides, rays and crossings apart. Each
// reads the current positions (transform applied) and compares with the tolerances of the context
// record of the first geometry it names.

class ZRV2_g_node;

// x and c lie on one ray from d: both at least twice the linear resolution from d, collinear within
// the angular resolution, on the same side (geometries taken by their reference points).
bool zrv2_same_ray_from_point(ZRV2_g_node* d, ZRV2_g_node* x, ZRV2_g_node* c);
// The points a and b are not strictly on one side of the line (on it counts as either side).
bool zrv2_on_opposite_sides_of_line(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* line);
// The reference lines of g1 and g2 meet (not parallel within the angular tolerance) at a point X
// lying strictly between a and b or strictly between c and d.
bool zrv2_intersection_separates_pair(ZRV2_g_node* g1, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* g2, ZRV2_g_node* c,
                                      ZRV2_g_node* d);
// L1 and L2 are not parallel and, oriented towards the normal of l, lean to opposite sides of it,
// each by at least the angular resolution. `t` is not read.
bool zrv2_directions_straddle_normal(ZRV2_g_node* l, ZRV2_g_node* t, ZRV2_g_node* l1, ZRV2_g_node* l2);
// The circle's radius is set by a dimension of its own: an application radius dimension on the
// circle, or a plain DISTANCE to a concentric circle that has a radius dimension of its own.
bool zrv2_radius_is_dimensioned(ZRV2_g_node* circle);
