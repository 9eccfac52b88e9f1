#pragma once
// Whether a geometry node may carry the one size freedom that a floating numerical group fixes.

class ZRV2_g_node;

// The node is free (internal kinds skip this test), not NOT_RESOLVABLE, not a set member, and of
// kind POINT, LINE, CIRCLE, ELLIPSE, SCALABLE_SET, NUMBER, VECTOR, STAR_NODE, LINEAR_PATTERN,
// CIRCULAR_PATTERN, OFFSET_ELLIPSE or NOT_GEOMETRY. Null: 0.
int zrv2_g_node_is_scale_candidate(ZRV2_g_node* node);
