#pragma once
// Agreement of two constraints on their solution choice.

class ZRV2_d_node;

// Equal choice codes below 2, or the second's configuration class 0. False for null.
bool zrv2_same_solution_choice(ZRV2_d_node* a, ZRV2_d_node* b);
