#pragma once
// Tests of the set cuts for the split decomposition: which members can anchor a one-point cut, which
// pairs can form a two-point cut, and whether a dependent shape's sources are settled.

class ZRV2_g_node;

// True for POINT, CIRCLE and FIXED_RADIUS_CIRCLE; for LINE, ELLIPSE and SET false under the angular
// rule or when the node (for a set, a member) has a support record and an unresolved offset node;
// for the curve kinds by their support, dependence and offset state; false for other kinds.
int zrv2_can_anchor_one_point_split(ZRV2_g_node* node, int angular);
// The pair of a two-point cut: never equivalent nodes; point-like kinds pair with point-like kinds
// and lines; lines pair with point-like kinds and with lines of another direction class (never under
// the angular rule, nor when both have implied fixed directions whose cross product is below 0.2);
// a CHAIN pairs with anything. Both must have settled dependences (`second` waives the other's test).
int zrv2_can_pair_for_two_point_split(ZRV2_g_node* node, ZRV2_g_node* other, int angular, int second);
// 1 when the node has no dependent shape or every node it depends on is settled or resolved.
int zrv2_dependence_settled(ZRV2_g_node* node);
