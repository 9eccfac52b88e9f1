#pragma once
// Depth-first search along PATTERN and identity constraints for a node at a given instance offset
// from a start node, adding up the instance steps of the PATTERN constraints crossed. Each level
// costs 92 from the dimension system's recursion budget; the search stops descending when the budget
// runs out (the system's overflow flag is then set). Marks are taken per search and released before
// find returns.

#include <cstdint>
#include <memory>

#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_node;
class ZRV2_pattern_node;
class ZRV2_idimension_system;

class ZRV2_pattern_chain_search {
 public:
  static constexpr std::int32_t kBudgetPerLevel = 92;

  // strict 0 skips constraints whose two end links are both inactive; star_state_mode bit 1 asks the
  // pattern star to be in state 1 or 3, bit 2 in state 2 or 3.
  ZRV2_pattern_chain_search(ZRV2_pattern_node* pattern, std::int32_t strict, std::int32_t star_state_mode);
  ZRV2_pattern_chain_search(const ZRV2_pattern_chain_search&) = delete;
  ZRV2_pattern_chain_search& operator=(const ZRV2_pattern_chain_search&) = delete;

  // The node at target_offset instances from start (start itself at offset 0), never crossing the
  // excluded node; null when none is reachable.
  ZRV2_g_node* find(ZRV2_g_node* start, std::int32_t target_offset, ZRV2_node* excluded);

  // Steps of the walk.
  ZRV2_g_node* visit(ZRV2_g_node* node, std::int32_t offset, ZRV2_d_node* via);
  ZRV2_g_node* match_here(ZRV2_g_node* node, std::int32_t offset);
  ZRV2_g_node* follow_links(ZRV2_g_node* node, std::int32_t offset, ZRV2_d_node* via);
  // The partner and step one constraint gives from node (identity: step 0); null when it gives none.
  ZRV2_g_node* step_over(ZRV2_g_node* node, ZRV2_d_node* constraint, std::int32_t& step);
  // Whether offset denotes the target instance.
  bool is_target(std::int32_t offset) const;

  // Fields, in order.
  ZRV2_pattern_node* pattern = nullptr;
  std::unique_ptr<ZRV2_auto_flag> visited;
  ZRV2_stack<ZRV2_node> stack;
  std::unique_ptr<ZRV2_auto_flag> excluded_mark;
  std::int32_t target = 0;
  std::int32_t strict = 0;
  std::int32_t star_state_mode = 0;
};
