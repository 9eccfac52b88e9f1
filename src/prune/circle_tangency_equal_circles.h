#pragma once
// Tests of the tangency-configuration sub-rules over equal circles and common tangents. A link
// record describes one end of a constraint (zrv2_describe_constraint_link); its contact point is the
// constraint's help point on the record's first geometry when the data has one, else the point of
// that geometry nearest the other geometry.

#include "manager/stack.h"
#include "prune/equal_distance_common.h"

class ZRV2_resolve_record;

// Both dot products of (contact - centre) of the pairs (r1, r2) and (r3, r4) are not negative.
bool zrv2_contacts_agree(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2, const ZRV2_resolve_record& r3,
                         const ZRV2_resolve_record& r4);
// Both are not positive.
bool zrv2_contacts_disagree(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2, const ZRV2_resolve_record& r3,
                            const ZRV2_resolve_record& r4);
// Circles A and B against lines 1 and 2 (a1, b1, a2, b2) and against each other (ab from A, ba from
// B): the tangency of A and B follows from the corner they share: in one corner an internal contact,
// in neighbouring corners an external one, in opposite corners none.
bool zrv2_corner_tangency_implied(const ZRV2_resolve_record& a1, const ZRV2_resolve_record& b1,
                                  const ZRV2_resolve_record& a2, const ZRV2_resolve_record& b2,
                                  const ZRV2_resolve_record& ab, const ZRV2_resolve_record& ba);
// Circles A and B touching the line L (al, bl) and a circle K whose centre lies on L (ak, bk) are
// mirror images across L, so B's tangency to L repeats A's.
bool zrv2_tangent_mirrored_across_line(ZRV2_g_node* l, const ZRV2_resolve_record& al, const ZRV2_resolve_record& bl,
                                       const ZRV2_resolve_record& ak, const ZRV2_resolve_record& bk);

// The three tests of two equal circles A and B touching one geometry X; the first and third push the
// constraints that imply the tangency of B to X on the start list.
int zrv2_equal_tangents_through_parallel(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x, ZRV2_stack<ZRV2_node>& start,
                                         const zrv2_eqd::Links& tangents_of_a);
int zrv2_equal_tangents_centres_aligned(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x);
int zrv2_equal_tangents_concentric_pair(ZRV2_h_node* a_to_x, ZRV2_h_node* b_to_x, ZRV2_g_node* x,
                                        ZRV2_stack<ZRV2_node>& start);
