#include "resolve/pattern_chain_search.h"

#include "sets/pattern_node.h"

ZRV2_pattern_chain_search::ZRV2_pattern_chain_search(ZRV2_pattern_node* pattern_node, std::int32_t strict_flag,
                                                     std::int32_t mode)
    : pattern(pattern_node), strict(strict_flag), star_state_mode(mode) {}

// PROVISIONAL: not built yet
ZRV2_g_node* ZRV2_pattern_chain_search::find(ZRV2_g_node*, std::int32_t, ZRV2_node*) { return nullptr; }
ZRV2_g_node* ZRV2_pattern_chain_search::visit(ZRV2_g_node*, std::int32_t, ZRV2_d_node*) { return nullptr; }
ZRV2_g_node* ZRV2_pattern_chain_search::match_here(ZRV2_g_node*, std::int32_t) { return nullptr; }
ZRV2_g_node* ZRV2_pattern_chain_search::follow_links(ZRV2_g_node*, std::int32_t, ZRV2_d_node*) { return nullptr; }
ZRV2_g_node* ZRV2_pattern_chain_search::step_over(ZRV2_g_node*, ZRV2_d_node*, std::int32_t& step) {
  step = 0;
  return nullptr;
}
bool ZRV2_pattern_chain_search::is_target(std::int32_t offset) const {
  return pattern != nullptr && pattern->same_instance(offset, target);
}
