#pragma once
// Configuration classification of nodes placed through symmetry and pattern stars: the free helpers
// of the star and support collectors. The g_node members (collect_star_pair_links,
// collect_star_neighbourhood, the class mappings, star_resolution_level, support_resolution_level
// and the method weights) live in resolve/star_classification.cpp and resolve/star_weights.cpp.
// Everything here only reads the graph; every visit mark taken is cleared before returning.

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_h_node;
template <class T>
class ZRV2_stack;

// A SYMMETRY spoke, or a PATTERN spoke that has an other end for its first end geometry and whose
// star's third end is not a CIRCULAR_PATTERN (circular-pattern spokes count as plain constraints).
int zrv2_is_mirror_star_link(ZRV2_d_node* constraint);
// The image of `node` carried through every star of `stars` (read top down, not consumed): mirrored
// in a symmetry axis or stepped along a pattern; a node on the axis is its own image. Null when an
// image is missing.
ZRV2_g_node* zrv2_image_through_stars(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& stars);
// Non-angular constraints from the linked group of partner_1 whose far end's mirror image about
// `axis` lies in the linked group of partner_2, pushed on `out`; 1 when both groups hold an anchored
// node.
int zrv2_mirror_cross_constraints(ZRV2_g_node* owner_1, ZRV2_g_node* owner_2, ZRV2_g_node* partner_1,
                                  ZRV2_g_node* partner_2, ZRV2_stack<ZRV2_d_node>& out, ZRV2_g_node* axis);
// Constraint filters of the support weight's local subdiagram: a mirror-star link, or a constraint
// carrying relation bit 1 (point), 0 (line) or 2 (other kinds).
int zrv2_support_filter_point(ZRV2_d_node* constraint);
int zrv2_support_filter_line(ZRV2_d_node* constraint);
int zrv2_support_filter_other(ZRV2_d_node* constraint);
// The relation bit and end-class index that a support relation selects for the neighbourhood
// search: 0 -> (1, 0), 1 -> (2, 1), 3 -> (0, 3), any other s -> (7, s).
int zrv2_support_relation_bit(int support_relation);
int zrv2_support_share_index(int support_relation);
