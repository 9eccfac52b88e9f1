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
