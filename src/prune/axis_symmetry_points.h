#pragma once
// Three points mirrored pairwise about three axes through one common point O: with the lines from
// each point to O mirrored likewise and a circle through each mirrored pair centred on its axis, the
// figure is closed, and three of the symmetries and the third point's coincidence with its line
// through O follow from the rest.

class ZRV2_g_node;

// The per-point step of zrv2_prune_axis_symmetry_points; answers the number of releases made.
int zrv2_prune_symmetric_point_triple(ZRV2_g_node* p);
// A circle through p and q (by class) whose centre point lies on the axis, reached through a point
// on the axis; null when none.
ZRV2_g_node* zrv2_find_symmetric_pair_circle(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* axis);
