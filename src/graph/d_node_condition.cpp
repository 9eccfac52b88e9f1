/*
 * Filters constraints for the block builder: the base accepts any non-null one, the derived form
 * just flagged direction constraints.
 */
#include "graph/d_node_condition.h"

#include "nodes/d_node.h"
#include "nodes/v_node.h"

int ZRV2_d_node_condition::accepts(ZRV2_v_node* constraint) { return constraint != nullptr ? 1 : 0; }

int ZRV2_d_node_condition_pp_aligned::accepts(ZRV2_v_node* constraint) {
  ZRV2_d_node* const d = constraint != nullptr ? constraint->as_d_node() : nullptr;
  return d != nullptr && d->is_flagged_direction_constraint() ? 1 : 0;
}
