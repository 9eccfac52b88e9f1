#pragma once
// The evaluation flag of the dimension system a geometry node is solved in: the solve state's
// re-evaluation flag, which dimension data take when they are reset for a new evaluation.

#include "interface/solve_state.h"
#include "nodes/geometry_node.h"

inline int zrv2_evaluation_flag(const ZRV2_g_node* node) {
  const ZRV2_solve_state* const state = node != nullptr ? node->solve_state() : nullptr;
  return zrv2_reevaluation(state);
}
