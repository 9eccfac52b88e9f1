#pragma once
// The hand-over of one numerical step from the numerical solver to a geometry node.

class ZRV2_g_node;
struct ZRV2_derivative_context;

// Hands one step (one increment per freedom) to `node` through ZRV2_g_node::apply_increment, with
// `record` linked as the node's numerical-solve record (the node's `resolution_data`) for the length
// of the call; the previous link is put back afterwards. Nothing for a null node or step.
void zrv2_hand_over_increment(ZRV2_g_node* node, ZRV2_derivative_context* record, const double* increments, int count);
