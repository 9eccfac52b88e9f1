#pragma once
// Agreement of two constraints on their solution choice, as the pruning rules ask it.

class ZRV2_d_node;

// True when the choice codes are equal and below 2, or the second's configuration class is 0.
bool zrv2_same_solution_choice(ZRV2_d_node* a, ZRV2_d_node* b);
