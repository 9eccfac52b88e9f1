// Per-count solution codes of the constraint kinds.

#include "nodes/constraints/closed_form_codes.h"

// PROVISIONAL: the solution-code leaves of the constraint kinds are not built; no code is chosen.
int zrv2_link_closed_form_code(ZRV2_h_node*, int, int*) { return -1; }
// PROVISIONAL: the solution-code leaves of the constraint kinds are not built; no code is chosen.
int zrv2_node_solution_code_two(ZRV2_h_node*, ZRV2_h_node*, int, int*) { return -1; }
// PROVISIONAL: the solution-code leaves of the constraint kinds are not built; no code is chosen.
int zrv2_node_solution_code_three(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*, int*) { return -1; }
