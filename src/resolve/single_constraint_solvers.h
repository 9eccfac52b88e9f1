#pragma once
// Dedicated solvers for a node held by exactly one constraint: closed-form routines that place such a
// node directly instead of through the general method choice.

class ZRV2_g_node;

// Whether a dedicated solver places the node (method 18 of a variable).
int zrv2_single_constraint_solver_applies(ZRV2_g_node* node);
// Places the node with its dedicated solver; 1 when placed.
int zrv2_place_by_single_constraint_solver(ZRV2_g_node* node);
