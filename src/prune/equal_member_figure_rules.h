#pragma once
// Rules that the redundancy pass runs for an open equal-distance member E of the kit-made list rather
// than for a geometry: a regular hexagon whose sides are members of E's group, offsets between fixed
// concentric circles stated twice, and a line pair at an offset curve's distance. Each answers the
// number of constraints it released.

class ZRV2_d_node;
class ZRV2_h_node;

// A regular hexagon H1 ... H6 from E = H1H2: the member of side H4H5 goes.
int zrv2_prune_regular_hexagon_side(ZRV2_d_node* member);
// E states the offset of a circle Y concentric with a fixed circle X: members of E's group between a
// fixed circle of X's current radius and a concentric circle of Y's radius class, on the same side,
// go. E itself is never among them.
int zrv2_prune_fixed_concentric_offsets(ZRV2_d_node* member);
// At end link `end` of E between two curves of one offset family: a member of E's group between a
// line touching the curve and a parallel line through a point of the other curve at the same curve
// point goes.
int zrv2_prune_offset_curve_line_distance(ZRV2_h_node* end);

// Figure rules that start from one equal-distance member: the fourth side of a parallelogram, the
// last side of an equilateral hexagon with parallel opposite sides, a point on the mirror image of a
// line at a member's distance, and a point on a circle concentric with two others whose gaps belong
// to one group (equal_member_path_rules.cpp).

class ZRV2_flag;
class ZRV2_g_node;

int zrv2_prune_parallelogram_side(ZRV2_d_node* member);
// 1 when line h is reached from line m through identity links, PARALLEL constraints and symmetries in
// state 2 or 3 whose axis is perpendicular to l. Visited lines are marked with `visit`; a flag that
// holds no bit answers 0 (the walk could not tell where it has been).
int zrv2_parallel_path_reaches(ZRV2_g_node* m, ZRV2_g_node* h, ZRV2_g_node* l, ZRV2_flag& visit);
int zrv2_prune_equal_hexagon_side(ZRV2_d_node* member);
// 1 when an application DISTANCE joins line a to line b's identity class.
int zrv2_has_application_distance(ZRV2_g_node* a, ZRV2_g_node* b);
int zrv2_prune_mirrored_offset_line(ZRV2_d_node* member);
int zrv2_prune_concentric_gap_point(ZRV2_h_node* end);
