#pragma once
// Figure rules that start from one equal-distance member: the fourth side of a parallelogram, the
// last side of an equilateral hexagon with parallel opposite sides, a point on the mirror image of a
// line at a member's distance, and a point on a circle concentric with two others whose gaps belong
// to one group. Each releases the implied constraint PRUNED and answers how many it released.

class ZRV2_d_node;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_h_node;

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
