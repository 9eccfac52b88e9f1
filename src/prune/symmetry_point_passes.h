#pragma once
// Sub-rules of the symmetry passes over mirrored points: joining lines of mirrored pairs, midpoints
// on the axis, tangents of concentric circles, tangent crossings on the centre line and fixed mirror
// chains. With a target list they add the implied constraint there (add mode); without one they
// release a constraint the configuration makes redundant (prune mode). Each answers 1 when it
// changed the graph.

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;

// The line through a and b: the first LINE at the far end of a's COINCIDENT constraints (only active
// ones with `active_a`) whose positive class is that of a far end of b's (likewise `active_b`).
// The two COINCIDENT constraints go to *ca and *cb when given. False when there is none.
bool zrv2_common_line_of(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node** out, int active_a, int active_b,
                         ZRV2_d_node** ca = nullptr, ZRV2_d_node** cb = nullptr);

// Mirrored pair p, q on the joining line lpq crossing the axis at w, a second mirrored pair on a line
// through p, a circle tangent to both joining lines: the joining lines are parallel or the third
// line is perpendicular to them.
int zrv2_prune_symmetry_tangent_joining_lines(ZRV2_g_node* p, ZRV2_g_node* w, ZRV2_g_node* q, ZRV2_g_node* lpq,
                                              ZRV2_d_node_list* target);
// A point on the line ab at equal distances (one equality group) from mirrored points a and b is
// their midpoint and lies on the axis x.
int zrv2_prune_symmetry_midpoint_on_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x, ZRV2_d_node_list* target);
// A line through a point of a chain of concentric circles, tangent to one of them, is mirrored by a
// line through q tangent to the circle through p.
int zrv2_prune_symmetry_concentric_tangents(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* x, ZRV2_d_node_list* target);
// A point and its image on two circles of one radius, a line across the axis tangent to both: its
// crossing with the axis lies on the line of the two centres.
int zrv2_prune_symmetry_tangent_crossing(ZRV2_g_node* p, ZRV2_d_node_list* target);
// Fixed partners of a mirrored pair about a second axis are mirror images about the fixed axis x
// when their current positions are (add mode only).
int zrv2_prune_symmetry_fixed_mirror_pairs(ZRV2_g_node* x, ZRV2_d_node_list* target);
