#pragma once
// The steps of the point, line and circle rule (zrv2_prune_point_line_circle): each takes one
// geometry and the internal constraint list (null when the rule releases instead of adding) and
// answers nonzero when it added or released something.

class ZRV2_g_node;
class ZRV2_node;
class ZRV2_d_node;
class ZRV2_d_node_list;
template <class T>
class ZRV2_stack;

// The per-geometry step of the rule; in releasing mode the normals found through tangent points go
// on `prune` with the constraints that prove them on `evidence`.
int zrv2_prune_point_line_circle_at(ZRV2_g_node* g, ZRV2_d_node_list* list, ZRV2_stack<ZRV2_d_node>* prune,
                                    ZRV2_stack<ZRV2_node>* evidence);

// A circle or ellipse tangent to two parallel geometries: another circle touching both has its centre
// on the midline through the first one's centre.
int zrv2_prune_tangent_midline(ZRV2_g_node* o, ZRV2_d_node_list* list);
// A line touched by four circles whose centres lie on two parallel lines: the centre lines are
// parallel to it.
int zrv2_prune_centre_line_parallel(ZRV2_g_node* n, ZRV2_d_node_list* list);
// The normal at a tangent point passes through the centre.
int zrv2_prune_tangent_point_normal(ZRV2_g_node* o, ZRV2_d_node_list* list, ZRV2_stack<ZRV2_d_node>* prune,
                                    ZRV2_stack<ZRV2_node>* evidence);
bool zrv2_normal_through_centre_allowed(ZRV2_g_node* o, ZRV2_g_node* l, ZRV2_g_node* m, ZRV2_g_node* p,
                                        ZRV2_g_node* centre);
// A right angle inscribed in a circle has its hypotenuse through the centre (adding only).
int zrv2_prune_inscribed_right_angle(ZRV2_g_node* o, ZRV2_d_node_list* list);
// A line through the end of a diameter, perpendicular to it, is tangent (adding only).
int zrv2_prune_diameter_end_tangent(ZRV2_g_node* o, ZRV2_d_node_list* list);
// The mirror image of the centre lies on the circle when a line through it parallel to the axis
// touches the circle (releasing only).
int zrv2_prune_mirrored_centre_on_circle(ZRV2_g_node* o, ZRV2_d_node_list* list);
// The perpendicular at one tangent point passes through the tangent point on the parallel tangent
// (adding only).
int zrv2_prune_opposite_tangent_points(ZRV2_g_node* o, ZRV2_d_node_list* list);
