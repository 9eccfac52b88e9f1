#pragma once
// Circle rules of the redundancy pass: figures of equal-distance members, tangencies, coincidences
// and concentric circles at one circle X in which one constraint follows from the others. Each
// releases that constraint PRUNED and answers how many it released.

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;

int zrv2_prune_offset_tangent_incidence(ZRV2_g_node* circle);
int zrv2_prune_rotated_tangent_chain(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& coincident);
int zrv2_prune_centre_on_tangent_line(ZRV2_g_node* circle);
int zrv2_prune_square_corner_tangency(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& coincident);
int zrv2_prune_mirrored_tangent_distance(ZRV2_g_node* circle);
// 1 when a line through X's centre parallel to L passes through Z's centre.
int zrv2_centre_line_parallel_through(ZRV2_g_node* x, ZRV2_g_node* z, ZRV2_g_node* l);
// 1 when B and P lie strictly on one side of the line through Z's centre square to the line of the
// centres of X and Z (current positions); 0 on that line or for coincident centres.
int zrv2_points_same_side(ZRV2_g_node* x, ZRV2_g_node* z, ZRV2_g_node* b, ZRV2_g_node* p);
int zrv2_prune_equal_normal_offsets(ZRV2_g_node* circle);
// 1 when a line through a, perpendicular to b, passes through c's identity class.
int zrv2_perpendicular_line_through(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c);
