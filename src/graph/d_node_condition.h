#pragma once
// Conditions on constraints for the component builder: which constraints may be the edges of the
// blocks built around a geometry. The base takes every constraint; the aligned form takes only the
// PARALLEL and PERPENDICULAR constraints whose sense is known, so that blocks of directed constraints
// can be told apart from the rest of the graph.

#include "graph/components.h"

class ZRV2_v_node;

class ZRV2_d_node_condition : public ZRV2_component_filter {
 public:
  // 1 for every constraint (0 only for a null node).
  int accepts(ZRV2_v_node* constraint) override;
};

// A PARALLEL or PERPENDICULAR that is directed: its dimension data requires an alignment (0x40) or
// its own flag bit 1 is set.
class ZRV2_d_node_condition_pp_aligned : public ZRV2_d_node_condition {
 public:
  int accepts(ZRV2_v_node* constraint) override;
};
