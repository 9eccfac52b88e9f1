#pragma once
// Distance and frame tests between point pairs that decide whether one pair is a mirror image of
// another. Positions are the geometries' current reference points; the tolerance is the linear
// resolution of the first node's context. A missing node or geometry answers false.

class ZRV2_g_node;

// | |a - b| - |c - d| | is below the linear resolution.
bool zrv2_pair_distances_equal(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d);
// With u = g2 - g1, v = g3 - g1, u' = g5 - g4, v' = g6 - g4: g4, g5, g6 are a mirror image of g1,
// g2, g3 when u . v = u' . v' and cross(u, v) = -cross(u', v') within the linear resolution and
// neither u nor u' is shorter than it.
bool zrv2_mirror_frame_consistent(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4, ZRV2_g_node* g5,
                                  ZRV2_g_node* g6);
