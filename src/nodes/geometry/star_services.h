#pragma once
// Queries of star nodes (the internal node holding the three spokes of a symmetry, pattern or
// midpoint star).

class ZRV2_g_node;

// The geometries at the star's first and second spokes; null for a node that is no star.
ZRV2_g_node* zrv2_star_first_end(ZRV2_g_node* star);
ZRV2_g_node* zrv2_star_second_end(ZRV2_g_node* star);
// The other of the first two ends; null for any other node.
ZRV2_g_node* zrv2_star_other_end(ZRV2_g_node* star, ZRV2_g_node* node);
// For a star whose first end is not a LINE: the LINE among the COINCIDENT partners of the first
// end coincident with both ends; true when found.
int zrv2_star_line_through_ends(ZRV2_g_node* star, ZRV2_g_node** line);
// The star constraint of a star node (its first spoke); null for any other node.
class ZRV2_d_node;
ZRV2_d_node* zrv2_star_constraint(ZRV2_g_node* star);
// Services of the star and pattern node kinds that the closed-form star and support methods use.
// The g_node members (lies_on_pattern_axis, find_constraint_path) are declared with the node.

class ZRV2_g_node;
class ZRV2_d_node;

// None of the six end links of the star's three spokes is inactive.
int zrv2_star_all_spokes_active(ZRV2_g_node* star);
// The instance of `node` stepped by `value` instances along `pattern`, found by a temporary search
// record; null when none.
ZRV2_g_node* zrv2_find_reference_node(ZRV2_g_node* node, ZRV2_g_node* pattern, double value);
// (zrv2_find_mirror_image is declared in nodes/constraints/symmetry_queries.h.)
