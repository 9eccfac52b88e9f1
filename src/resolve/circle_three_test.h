#pragma once
// Degeneracy tests of a circle governed by three constraints (ZRV2_g_node::
// three_constraint_circle_blocked). Each answers 1 for a degenerate (blocked) configuration and
// never changes the graph. (a, b, c) are links in the order the caller gives.

class ZRV2_h_node;
class ZRV2_g_node;

int zrv2_midstar_end_triple_blocked(ZRV2_g_node* node, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3);
int zrv2_midstar_centre_triple_blocked(ZRV2_g_node* node, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3);
// Both TANGENT to the two LINE ends of the star.
int zrv2_tangent_to_star_end_lines(ZRV2_h_node* star_link, ZRV2_h_node* x, ZRV2_h_node* y);
// A contact on the star's line through its ends at the star's midpoint.
int zrv2_contact_at_star_end(ZRV2_h_node* star_link, ZRV2_h_node* x, ZRV2_h_node* y);
// Both contacts at the two POINT ends of the star, or otherwise falling together.
int zrv2_coincident_with_star_ends(ZRV2_h_node* star_link, ZRV2_h_node* x, ZRV2_h_node* y);
// Two tangent lines and a centre point whose intersections fall together.
int zrv2_tangent_pair_through_point_degenerate(ZRV2_g_node* node, ZRV2_h_node* a, ZRV2_h_node* b, ZRV2_h_node* c);
// A contact across two lines of opposite direction classes.
int zrv2_contact_across_opposite_lines(ZRV2_g_node* node, ZRV2_h_node* a, ZRV2_h_node* b, ZRV2_h_node* c);
// Two contacts that mirror each other about, or fall together with, the centre partner.
int zrv2_coincident_pair_degenerate(ZRV2_g_node* node, ZRV2_h_node* a, ZRV2_h_node* b, ZRV2_h_node* c);
