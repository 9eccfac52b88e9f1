#include "nodes/geometry/chain_g_node.h"

#include "evaluate/chain_detection.h"

// PROVISIONAL: the chain node's own behaviour (placing the chain as a whole, releasing and
// reattaching its inner points, its resolution method) is not built; the node only holds its
// links and points.
ZRV2_chain_g_node::ZRV2_chain_g_node(ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                                     ZRV2_manager_globals* context_record)
    : ZRV2_g_node(nullptr, list, kGKindChain, statistics, context_record, 0, 0, 0, 0) {}

void ZRV2_chain_g_node::take_chain(const zrv2_chain_record& record) {
  links_.clear();
  points_.clear();
  // The record's stacks hold the newest entry at index 0: walk them oldest first.
  for (std::size_t i = record.links.count(); i-- > 0;) links_.push_back(record.links.at(i));
  for (std::size_t i = record.points.count(); i-- > 0;) points_.push_back(record.points.at(i));
}
