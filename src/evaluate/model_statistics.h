#pragma once
// The counts record of one dimension system, which every geometry node of the system points to: the
// solve state whose phase selects the current transform record of every geometry, and the counts of
// fixed, frozen and loop-hub geometry. Owned by its dimension system.

#include "interface/solve_state.h"

// PROVISIONAL: only the fields the node model reads; the evaluation driver adds the per-kind
// counters (count_kind, count_constraint) and the help-point total.
class ZRV2_model_statistics {
 public:
  ZRV2_model_statistics() = default;
  ZRV2_model_statistics(const ZRV2_model_statistics&) = delete;
  ZRV2_model_statistics& operator=(const ZRV2_model_statistics&) = delete;

  ZRV2_solve_state solve_state;  // phase code selects the current transform record
  int fixed_count = 0;           // fixed public-kind geometry
  int frozen_count = 0;          // frozen public-kind geometry
  int loop_hub_count = 0;        // HXB_LOOP_HUB_NODE nodes
};
