#pragma once
// Rules for one circle K that recognise a radius or a diameter stated twice, through lines touching
// K, K's centre point or fixed lines, and release the equal-distance member (or the radius member)
// that repeats it. Each answers the number it released (the 0/1 rules: whether they released).

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;

// A member centre-K and, in its group, a member from the centre to a tangent line of K, or from a
// tangent line to a line through the centre: the member centre-K goes.
int zrv2_prune_centre_radius_member(ZRV2_g_node* circle);
// Two tangents of fixed, different directions, each with a fixed point equally far from the other
// tangent: the member from the second touching point to its fixed point goes.
int zrv2_prune_fixed_tangent_pair_member(ZRV2_g_node* circle);
// The radius member of K in a group with a distance between a circle touching K and a circle whose
// place is K's centre: the radius member goes.
int zrv2_prune_centre_on_circle_radius(ZRV2_g_node* circle);
// Two perpendicular tangents touching at T1 and T2: T1's distance to the second tangent and T2's to
// the first are both a radius; the second member goes.
int zrv2_prune_perpendicular_tangent_member(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& coincident);
// Two tangents with a member between them, and a circle centred at the first touching point through
// the second: the circle's member to its centre point of that number goes.
int zrv2_prune_diameter_circle_member(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& coincident);
// Two parallel tangents of K crossed square by a segment, repeated across the parallel tangents of a
// circle of K's radius class: the second segment's member goes.
int zrv2_prune_parallel_tangent_diameters(ZRV2_g_node* circle);
