#pragma once
// Steps of the rules for splines that are members of sets.

class ZRV2_d_node_list;
class ZRV2_g_node;

// S and T have the same definition and each pair of corresponding defining points is one geometry on
// the axis or already symmetric about it.
bool zrv2_splines_mirror_about(ZRV2_g_node* s, ZRV2_g_node* t, ZRV2_g_node* axis);
// A fixed spline of a rigid set: the direction relation of its mirror partner to the axis goes when
// the two are mirror images point by point. 1 when it released one.
int zrv2_prune_mirrored_spline_direction(ZRV2_g_node* spline);
// A spline of a scalable set: later tangent lines parallel or perpendicular to an earlier one, where
// the spline's directions agree, lose their TANGENT and gain the COINCIDENT of the contact point.
void zrv2_prune_set_spline_tangent_pairs(ZRV2_g_node* spline, ZRV2_d_node_list* internal);
