#pragma once
// Tail rules of the over-definition pass over points and circles mirrored by symmetry stars: they
// release (PRUNED) constraints that the symmetry already implies, with their mirror images.

class ZRV2_g_node;
template <class T>
class ZRV2_stack;
class ZRV2_h_node;

// A point P mirrored about X1 to N, N about a perpendicular axis X2 to M; circles through P and M
// tangent to lines across X1 through P and M; the line through the first circle's centre parallel
// to X1 mirrors to the line that carries the second centre: that COINCIDENT is pruned. 1 when a
// constraint was pruned.
int zrv2_prune_symmetric_points_at_point(ZRV2_g_node* p);

// For circle g with its SYMMETRY links: a centre-on-axis COINCIDENT that a second symmetry implies
// is pruned. 1 when a constraint was pruned.
int zrv2_prune_symmetric_circles_centre_on_axis(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& links);
// For circle g with its SYMMETRY links: an equal-distance member between concentric circles that the
// mirrored pair repeats is pruned. 1 when a constraint was pruned.
int zrv2_prune_symmetric_circles_equal_distances(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& links);
