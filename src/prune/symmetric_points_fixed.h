#pragma once
// Sub-rules of the tail rule over symmetries of two points against fixed geometry and rigid sets
// (the entry, zrv2_prune_axis_symmetric_points, is declared with the rule library). Each works on
// the first SYMMETRY spoke S of one point symmetry: P its point, Q the partner, A the axis. They
// prune a coincidence or a spoke that the fixed geometry or the rigid sets already imply, or reduce
// the symmetry star by the part so implied.

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_h_node;

// Q on a line parallel to a fixed line through P, both at one distance from a fixed point of the axis.
int zrv2_prune_mirror_point_on_parallel_line(ZRV2_d_node* s);
// Fixed mirror images of P and Q about one axis perpendicular to A leave A's direction implied.
int zrv2_reduce_symmetry_by_fixed_mirror_pair(ZRV2_d_node* s);
// A point h on a line through the unfixed point of the pair, mirrored to a fixed point about A.
int zrv2_prune_mirror_line_coincidence(ZRV2_d_node* s);
// `link`: the SYMMETRY end link at a point fixed through identities; 1 when it reduced the star.
int zrv2_reduce_symmetry_by_fixed_axis_direction(ZRV2_h_node* link);
// P and Q in two rigid sets, with two non-parallel lines of P's set mirrored onto lines of Q's set
// that Q lies on.
int zrv2_prune_set_point_symmetry_by_lines(ZRV2_d_node* s);
int zrv2_reduce_set_line_symmetries(ZRV2_d_node* s);
// The SYMMETRY spoke of line l whose axis is `axis` itself and whose partner lies in q's rigid set
// with q on it; null when none.
ZRV2_d_node* zrv2_find_set_line_mirror(ZRV2_g_node* l, ZRV2_g_node* axis, ZRV2_g_node* q);
