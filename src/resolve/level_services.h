#pragma once
// Services of the resolution levels reached from other parts of the closed-form resolution.

class ZRV2_g_node;
class ZRV2_h_node;

// A neighbour is pending when it still finds a resolution method (asked with no output, no input
// stack and look-ahead 1); 0 for null.
int zrv2_node_pending(ZRV2_g_node* node);
