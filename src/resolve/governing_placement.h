#pragma once
// Placement of a resolved geometry node from its governing end links (one to four), in the compute
// passes. Each entry computes a transform with the closed-form placement routines, applies it to the
// node's geometry on success and answers the placement result: 0 not placed, 1 placed with a choice
// left, 2 placed. The node is the owner of the first link.

class ZRV2_h_node;

// One governing link; `choice` is handed to the placement routine.
int zrv2_place_by_one_link(ZRV2_h_node* l1, int choice);
// Two governing links; `not_free_circle` is 1 unless the node is an unconstrained circle.
int zrv2_place_by_two_links(ZRV2_h_node* l1, ZRV2_h_node* l2, int choice, int not_free_circle);
// Three governing links: POINT, CIRCLE, FIXED_RADIUS_CIRCLE and ELLIPSE nodes; other kinds 0.
int zrv2_place_by_three_links(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int choice);
// Four governing links (two star-spoke pairs of a point); 2 whether or not the point was moved.
int zrv2_place_by_four_links(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_h_node* l4);
// A free circle concentric through `concentric` takes its radius from the distance of `other`,
// trying the alternative alignments of that distance in turn; 0 when no radius fits.
int zrv2_concentric_radius_from(ZRV2_h_node* concentric, ZRV2_h_node* other);
