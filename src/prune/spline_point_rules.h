#pragma once
// Rules from a B-spline's own definition (zrv2_prune_spline_control_points and
// zrv2_prune_spline_tangents are declared with the rule library): the curve passes through a
// control point wherever a knot value repeats degree times, and at a clamped end it is tangent to the
// line through the end control point and its neighbour. In adding mode (mode 0, a list) the implied
// internal constraints are added; in pruning mode (mode 1, no list) the constraints they make
// redundant are released PRUNED.

#include <vector>

class ZRV2_d_node;
class ZRV2_d_node_list;
class ZRV2_g_node;
class ZRV2_g_node_list;
class ZRV2_h_node;

// Control point `index` of the spline node, null when missing or outside the control points the
// spline has (the index comes from knot runs and counts, which a malformed curve can push out).
ZRV2_g_node* zrv2_spline_control_point(ZRV2_g_node* spline, int index);

int zrv2_prune_spline_control_points_at(ZRV2_g_node* spline, ZRV2_g_node_list* geometry, ZRV2_d_node_list* internal,
                                        int mode);
// Control point c lies on the curve at knot a. `kept`: the spline's COINCIDENT links whose other end
// is not one of its control points (gathered here when null); only those can name a point that
// becomes the control point.
int zrv2_spline_control_point_on_curve(ZRV2_g_node* spline, int knot, int control, ZRV2_g_node_list* geometry,
                                       ZRV2_d_node_list* internal, int mode,
                                       const std::vector<ZRV2_h_node*>* kept = nullptr);
// The spline's tangent at knot value t is the line through control points ie (end) and in.
int zrv2_spline_end_tangent_line(ZRV2_g_node* spline, int end_index, int neighbour_index, double t,
                                 ZRV2_d_node_list* internal, int mode);
// A TANGENT between a clamped end and a circle moved onto the line of the end's two control points.
int zrv2_spline_end_tangent_circle(ZRV2_g_node* spline, ZRV2_g_node_list* geometry, ZRV2_d_node_list* internal,
                                   int mode);
// 1 when tangency t of the spline with k is at its start, 2 at its end, 0 elsewhere.
int zrv2_spline_tangent_end(ZRV2_g_node* spline, ZRV2_g_node* k, ZRV2_d_node* t);
// The first (end 1) or last (end 2) order-many knots coincide.
bool zrv2_spline_end_clamped(ZRV2_g_node* spline, int end);
bool zrv2_points_may_join(ZRV2_g_node* a, ZRV2_g_node* b);
bool zrv2_control_point_lightly_constrained(ZRV2_g_node* c, int m);
// p lies on l by a COINCIDENT (out := it), or through a mirror image or a linear pattern instance.
bool zrv2_point_on_line_known(ZRV2_g_node* p, ZRV2_g_node* l, ZRV2_d_node** out);
int zrv2_prune_spline_tangents_at(ZRV2_g_node* spline, ZRV2_g_node_list* geometry, ZRV2_d_node_list* internal);
