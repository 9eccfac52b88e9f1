#pragma once
// Which constraints a mirror carries over to a like constraint at the mirrored geometry, and the
// sense test of two equal distances tied to mirrored circles.

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_h_node;

// CONCENTRIC, PARALLEL, PERPENDICULAR, COINCIDENT, TANGENT, and a DISTANCE that is a member of an
// equality group; no other kind.
bool zrv2_is_mirror_transferable_kind(ZRV2_d_node* d);
// The two links' equality members tie circles b and e (of A's and B's location classes) in
// different senses: their signed residuals, evaluated on one fixed probe, differ by more than the
// linear resolution. False unless both are members and A, B, b and e are circles.
bool zrv2_equal_distances_differ_in_sense(ZRV2_h_node* s, ZRV2_h_node* t, ZRV2_g_node* a, ZRV2_g_node* b,
                                          ZRV2_g_node* bb, ZRV2_g_node* e);
