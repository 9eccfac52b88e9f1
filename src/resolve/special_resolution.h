#pragma once
// The special single-constraint solvers of closed-form resolution: a node held by exactly one
// constraint that a dedicated routine places.

class ZRV2_g_node;

// Whether a special solver places the node (method 18 of a variable).
int zrv2_can_resolve_specially(ZRV2_g_node* node);
// Places the node with its special solver; 1 when placed.
int zrv2_resolve_specially(ZRV2_g_node* node);
