#pragma once
// The circle-side decision of a constraint between a circle and a line, ellipse or curve: whether
// the alignment refresh must re-decide on which side of the circle the other geometry lies, and the
// alignment it then takes.

class ZRV2_d_node;

// Non-zero when one end is a CIRCLE or FIXED_RADIUS_CIRCLE and the other a line, ellipse or curve,
// the dimension kind field is 0 or 7 and the geometry relation holds for `alignment`.
int zrv2_circle_side_test(ZRV2_d_node* node, int alignment);
// The alignment code the circle side decides (it may swap the data's half space and set bit
// 0x400000); `alignment` itself when nothing changes.
int zrv2_circle_side_alignment(ZRV2_d_node* node, int alignment);
