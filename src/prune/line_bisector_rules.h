#pragma once
// Rules of the redundancy pass on one LINE with its COINCIDENT links: the line as the perpendicular
// bisector of two points (a further point of it is as far from one as from the other), and tangent
// lengths from points of the line to circles stated twice through lines of the same two directions.

#include "manager/stack.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_h_node;

// Releases, with its mirror images, each member o-Q2 in the group of o-Q1 for points o of the line
// when a point P of the line is equally far from Q1 and Q2 on a line perpendicular to it. Count.
int zrv2_prune_bisector_members(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links);
// Two equal circles centred at the member's ends touching one line from one side: the member
// between their touching points in the member's group goes with its mirror images.
void zrv2_prune_tangent_point_members(ZRV2_d_node* member);
// Releases the member of a second equal-tangent-length figure from another point of the line with
// lines of the first one's two directions. Count.
int zrv2_prune_equal_tangent_lengths(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links);
// From point X of the line: a line M1 through X touching a circle C1 at Y, a second line M2 touching
// C1 at Z and passing through a point W of the line, X-Y and W-Z of one group. With direction lines
// given, M1 and M2 must each be parallel to one of them. The member W-Z, or null.
ZRV2_d_node* zrv2_find_equal_tangent_lengths(ZRV2_g_node* line, ZRV2_g_node* x, ZRV2_g_node* d1, ZRV2_g_node* d2,
                                             ZRV2_g_node** w, ZRV2_g_node** m1, ZRV2_g_node** m2);
