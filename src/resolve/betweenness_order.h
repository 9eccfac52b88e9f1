#pragma once
// Order of three geometries along a direction: whether two triples, each projected on its own unit
// direction, have the same geometry in the middle. Reads current positions (reference points with
// the current transform).

class ZRV2_g_node;
class ZRV2_vector_2d;

// a1..a3 are the projections of the reference points of g1..g3 on d1, b1..b3 those of g4..g6 on d2.
// False when (b3-b2)(b1-b2)(a3-a2)(a1-a2) < 0 or (b3-b1)(b2-b1)(a3-a1)(a2-a1) < 0; otherwise
// whether (b2-b3)(b1-b3)(a2-a3)(a1-a3) > 0. Equal coordinates pass the first two tests and fail the
// last. False when a geometry is missing.
bool zrv2_same_betweenness_order(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, const ZRV2_vector_2d& d1,
                                 ZRV2_g_node* g4, ZRV2_g_node* g5, ZRV2_g_node* g6, const ZRV2_vector_2d& d2);
// The same test on the projections themselves.
bool zrv2_same_betweenness_order_of(const double a[3], const double b[3]);
