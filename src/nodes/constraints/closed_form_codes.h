#pragma once
// The per-count solution-code routines of the constraint kinds that a geometry node's choose_solution
// asks with its governing links. Each answers the code of the current configuration or -1 when none
// can be chosen; a routine that cannot trust its code clears *code_valid (may be null).

class ZRV2_h_node;

// One governing link.
int zrv2_link_closed_form_code(ZRV2_h_node* link, int not_free, int* code_valid);
// Two governing links; `not_free` is 1 unless the node is an unconstrained circle.
int zrv2_node_solution_code_two(ZRV2_h_node* l1, ZRV2_h_node* l2, int not_free, int* code_valid);
// Three governing links: ELLIPSE, POINT and unconstrained-circle nodes; any other node -1.
int zrv2_node_solution_code_three(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int* code_valid);
