/*
 * Searches depth first from one geometry node for a member at a wanted instance offset of a
 * pattern. Find takes the marks and the target, and visit charges the recursion budget, marks the
 * node, tries match_here and then lets follow_links recurse into visit. Offsets add up along the
 * chain: identity constraints add nothing, constraints of this pattern add their step. A visited
 * node stays marked until find ends, so cycles stop and the first chain to reach a node fixes its
 * offset.
 */
#include "resolve/pattern_chain_search.h"

#include <cmath>
#include <limits>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

namespace {

// offset + step, saturated to the 32-bit range.
std::int32_t add_offset(std::int32_t offset, std::int64_t step) {
  // The sum is formed in 64 bits, where it cannot overflow: 2000000000 + 2000000000 becomes
  // 2147483647 instead of wrapping to a negative offset.
  const std::int64_t sum = static_cast<std::int64_t>(offset) + step;
  if (sum > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (sum < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(sum);
}

// The largest instance step rounded to a count; a larger value is no step.
constexpr double kMaxPatternStep = 2.0e9;

// The instance step a PATTERN constraint gives from node to partner, rounded to a whole count.
std::int64_t pattern_step(ZRV2_d_node* d, ZRV2_g_node* node, ZRV2_g_node* partner) {
  const double value = d->pattern_value_between(node, partner);
  // The bound keeps the rounding within range. A rejected value counts as step 0, so the partner
  // is taken to be at the node's own offset. Otherwise 2.6 gives 3.
  if (!std::isfinite(value) || std::fabs(value) > kMaxPatternStep) return 0;
  return static_cast<std::int64_t>(std::llround(value));
}

ZRV2_d_node* constraint_of(ZRV2_ap_node* link) {
  return link->linked_node != nullptr ? link->linked_node->to_d_node() : nullptr;
}

}  // namespace

ZRV2_pattern_chain_search::ZRV2_pattern_chain_search(ZRV2_pattern_node* pattern_node, std::int32_t strict_flag,
                                                     std::int32_t mode)
    : pattern(pattern_node), strict(strict_flag), star_state_mode(mode) {}

bool ZRV2_pattern_chain_search::is_target(std::int32_t offset) const {
  // Equality is left to the pattern, so callers must not compare offsets with the target directly.
  return pattern != nullptr && pattern->same_instance(offset, target);
}

ZRV2_g_node* ZRV2_pattern_chain_search::find(ZRV2_g_node* start, std::int32_t target_offset, ZRV2_node* excluded) {
  if (start == nullptr || pattern == nullptr) return nullptr;
  ZRV2_manager_globals* const context = pattern->context != nullptr ? pattern->context : start->context;
  if (context == nullptr) return nullptr;
  visited = std::make_unique<ZRV2_auto_flag>(&context->flag_pool);
  excluded_mark = std::make_unique<ZRV2_auto_flag>(&context->flag_pool);
  // The excluded constraint gets its own mark, which qualifying tests on each link.
  if (excluded != nullptr) excluded_mark->mark(excluded);
  target = target_offset;
  ZRV2_g_node* const result = visit(start, 0, nullptr);
  while (!stack.empty()) visited->clear_mark(stack.pop());
  // Released only after the loop above has cleared every node on the stack, since clearing needs
  // the flag.
  visited.reset();
  if (excluded != nullptr) excluded_mark->clear_mark(excluded);
  excluded_mark.reset();
  return result;
}

ZRV2_g_node* ZRV2_pattern_chain_search::visit(ZRV2_g_node* node, std::int32_t offset, ZRV2_d_node* via) {
  if (node == nullptr || visited == nullptr || visited->is_marked(node)) return nullptr;
  ZRV2_idimension_system* const system = node->dimension_system();
  // Each level holds its share of the budget while it recurses, which bounds the depth. When the
  // budget is spent the node is neither marked nor searched, and the null answer then does not
  // prove that no member exists.
  if (system != nullptr) system->take_budget(kBudgetPerLevel);
  ZRV2_g_node* result = nullptr;
  if (system == nullptr || !system->budget_spent()) {
    visited->mark(node);
    stack.push(node);
    result = match_here(node, offset);
    if (result == nullptr) result = follow_links(node, offset, via);
  }
  if (system != nullptr) {
    // Given back without clearing an overflow already seen.
    system->recursion_budget += kBudgetPerLevel;
    if (system->recursion_budget < 0) system->recursion_overflow = 1;
  }
  return result;
}

namespace {

// The constraint behind a link when it qualifies for the walk: counting, not with both end links
// inactive (unless strict) and not excluded.
ZRV2_d_node* qualifying(ZRV2_ap_node* link, std::int32_t strict, const ZRV2_auto_flag* excluded) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || zrv2_d_node_is_inactive(d) != 0) return nullptr;
  if (strict == 0) {
    const ZRV2_h_node* const partner = static_cast<ZRV2_h_node*>(link)->partner;
    // One active end is enough; a constraint is dropped only when both ends are inactive or the
    // partner is missing.
    if (!link->is_active() && (partner == nullptr || !partner->is_active())) return nullptr;
  }
  if (excluded != nullptr && excluded->is_marked(d)) return nullptr;
  return d;
}

// A PATTERN constraint of this search's pattern whose star passes the star-state mode: bit 1 asks
// for state 1 or 3, bit 2 for state 2 or 3 (the constraint answers for its star).
bool is_own_pattern_constraint(ZRV2_d_node* d, ZRV2_pattern_node* pattern, std::int32_t mode) {
  if (d->kind != PATTERN || d->star_end_forward_2() != pattern) return false;
  // The tests are combined: mode 6 applies both, which a star in state 3 passes, and mode 0
  // applies neither.
  if ((mode & 2) != 0 && d->star_in_state_1_or_3() == 0) return false;
  if ((mode & 4) != 0 && d->star_in_state_2_or_3() == 0) return false;
  return true;
}

}  // namespace

ZRV2_g_node* ZRV2_pattern_chain_search::match_here(ZRV2_g_node* node, std::int32_t offset) {
  if (node == nullptr) return nullptr;
  // The node itself comes first, so a start whose offset 0 already matches is its own answer.
  if (is_target(offset)) return node;
  if (node->end_links == nullptr) return nullptr;
  ZRV2_node* item = node->end_links->head;
  for (std::int32_t i = 0; item != nullptr && i < node->end_links->total_count; ++i, item = item->next) {
    auto* const link = static_cast<ZRV2_ap_node*>(item);
    ZRV2_d_node* const d = qualifying(link, strict, excluded_mark.get());
    if (d == nullptr || !is_own_pattern_constraint(d, pattern, star_state_mode)) continue;
    ZRV2_g_node* const partner = link->star_partner();
    // Looks one step ahead, so a direct partner is found before any deeper chain is walked. The
    // partner is not checked against the visited marks.
    if (partner != nullptr && is_target(add_offset(offset, pattern_step(d, node, partner)))) return partner;
  }
  return nullptr;
}

// Crosses one given constraint from node and reports the step. The first link that belongs to it
// decides. Activity and exclusion are not tested here, and a null answer leaves step at 0.
ZRV2_g_node* ZRV2_pattern_chain_search::step_over(ZRV2_g_node* node, ZRV2_d_node* constraint, std::int32_t& step) {
  step = 0;
  if (node == nullptr || constraint == nullptr || node->end_links == nullptr) return nullptr;
  ZRV2_node* item = node->end_links->head;
  for (std::int32_t i = 0; item != nullptr && i < node->end_links->total_count; ++i, item = item->next) {
    auto* const link = static_cast<ZRV2_h_node*>(item);
    if (constraint_of(link) != constraint) continue;
    // An identity joins nodes at the same offset, so step stays 0.
    if (constraint->test_flag(ZRV2_d_node::kIdentity)) {
      return link->partner != nullptr ? link->partner->owner_node() : nullptr;
    }
    if (!is_own_pattern_constraint(constraint, pattern, star_state_mode)) return nullptr;
    ZRV2_g_node* const partner = link->star_partner();
    if (partner != nullptr) step = add_offset(0, pattern_step(constraint, node, partner));
    return partner;
  }
  return nullptr;
}

ZRV2_g_node* ZRV2_pattern_chain_search::follow_links(ZRV2_g_node* node, std::int32_t offset, ZRV2_d_node* via) {
  if (node == nullptr || node->end_links == nullptr) return nullptr;
  ZRV2_node* item = node->end_links->head;
  for (std::int32_t i = 0; item != nullptr && i < node->end_links->total_count; ++i, item = item->next) {
    auto* const link = static_cast<ZRV2_h_node*>(item);
    ZRV2_d_node* const d = qualifying(link, strict, excluded_mark.get());
    // Skipping the constraint just crossed avoids going straight back over it.
    if (d == nullptr || d == via) continue;
    ZRV2_g_node* partner = nullptr;
    std::int64_t step = 0;
    if (d->test_flag(ZRV2_d_node::kIdentity)) {
      partner = link->partner != nullptr ? link->partner->owner_node() : nullptr;
    } else if (is_own_pattern_constraint(d, pattern, star_state_mode)) {
      partner = link->star_partner();
      if (partner != nullptr) step = pattern_step(d, node, partner);
    }
    // Constraints that are neither identities nor of this pattern leave partner null and end the
    // chain here.
    if (partner == nullptr) continue;
    // At offset 2 a step of 3 visits the partner at 5. The first hit is passed straight up through
    // all levels.
    if (ZRV2_g_node* const found = visit(partner, add_offset(offset, step), d)) return found;
  }
  return nullptr;
}
