#pragma once
// Rules of the redundancy pass for one circle K that find one measurement made twice on concentric
// circles, the second copy fixed by the first through parallel or perpendicular lines, and release
// the equal-distance member that states the second copy. Each answers the number it released.

#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;

// Lines touching two pairs of concentric circles, parallel: equally long touching segments.
int zrv2_prune_parallel_tangent_segments(ZRV2_g_node* circle, ZRV2_stack<ZRV2_g_node>& concentric);
// The same with the second line found through an offset of the circles equal to the lines' gap.
int zrv2_prune_offset_tangent_segments(ZRV2_g_node* circle, ZRV2_stack<ZRV2_g_node>& concentric);
// A segment along a tangent of K, and a parallel segment from a square line to a concentric circle.
int zrv2_prune_tangent_normal_offsets(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& coincident);
// Two perpendicular tangents of K, each with a parallel at the offset of one concentric circle.
int zrv2_prune_equal_offset_lines(ZRV2_g_node* circle);
// A tangent line L1 of K (square to `reference` when given), a parallel L2 at the offset that a
// member along a square line states, reaching a circle I concentric with K (of `circle`'s class when
// given). 1 with L1, L2 and I written; 0 when there is none.
int zrv2_find_offset_line_frame(ZRV2_g_node* circle, ZRV2_g_node* reference, ZRV2_g_node* given_circle,
                                ZRV2_g_node** l1, ZRV2_g_node** l2, ZRV2_g_node** i);
// The offset between two concentric circles stated again between two concentric circles of the
// same two radii.
int zrv2_prune_equal_concentric_offsets(ZRV2_g_node* circle);
