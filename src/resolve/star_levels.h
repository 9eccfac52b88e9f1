#pragma once
// Helpers of the star and support levels. The levels and weights are ZRV2_g_node members
// (resolve/star_levels.cpp).

class ZRV2_g_node;

// A node whose resolution method search (no output, no inputs, look-ahead) finds a method.
int zrv2_is_pending(ZRV2_g_node* node);
