#pragma once
// Services of the star and pattern node kinds that the closed-form star and support methods use.
// The g_node members (lies_on_pattern_axis, find_constraint_path) are declared with the node.

class ZRV2_g_node;
class ZRV2_d_node;

// None of the six end links of the star's three spokes is inactive.
int zrv2_star_all_spokes_active(ZRV2_g_node* star);
// The instance of `node` stepped by `value` instances along `pattern`, found by a temporary search
// record; null when none.
ZRV2_g_node* zrv2_find_reference_node(ZRV2_g_node* node, ZRV2_g_node* pattern, double value);
// The mirror image of `node` about `axis` through one of its SYMMETRY constraints (that constraint
// to *constraint when given); with `axis_test` a node lying on the axis is its own image. Null when
// none.
ZRV2_g_node* zrv2_find_mirror_image(ZRV2_g_node* node, ZRV2_g_node* axis, ZRV2_d_node** constraint, int axis_test);
