#pragma once
// The end-tangent test of the curve-row factory: a TANGENT that holds at a bounded curve's end,
// where a point sits on the curve's end and on the other geometry. Such a tangency is written as an
// end-tangent row (numeric/tangency_rows.h), and the singular-tangency factory leaves it alone.

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_subdiagram;

// 1 when the constraint has its flag bit 2, or none of its ends is a primary geometry of `subdiagram`.
int zrv2_constraint_outside_primaries(ZRV2_subdiagram* subdiagram, ZRV2_d_node* d);

// Whether the end configuration holds for A and B with their ends (0 not a curve, 1 lower limit, 2
// upper limit): A point coincident with A at that end (by a settled, free help point) is coincident
// with B as well, at B's end when B is a curve. A held through identities or a set member swaps with
// B first.
int zrv2_end_tangent_configuration(ZRV2_subdiagram* subdiagram, ZRV2_g_node* a, ZRV2_g_node* b, int end_a, int end_b);
