#pragma once
// Per-circle rule of the equal-offset family: around a circle with tangent lines, points on it and a
// centre point, it adds or releases the constraints that equal offsets imply. Answers the number of
// changes made (0 when none).

class ZRV2_d_node_list;
class ZRV2_g_node;

int zrv2_circle_equal_offset_rule(ZRV2_g_node* circle, ZRV2_d_node_list* internal);
