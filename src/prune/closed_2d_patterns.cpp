// Closed walks through grids of linear patterns. Slots: 0 the start pattern, 1 the pattern parallel
// to it met on the way back, 2 and 3 the patterns across. The walk enters each node and each star at
// most once per search object and spends the recursion budget per level.

#include "prune/closed_2d_patterns.h"

#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/recursion_budget_level.h"
#include "sets/patterned_d_node.h"

using namespace zrv2_pattern_rules;

namespace {

constexpr std::int32_t kClosedWalkBudget = 108;

ZRV2_g_node* direction_line(ZRV2_g_node* pattern) {
  ZRV2_pattern_node* const p = as_pattern(pattern);
  return p != nullptr ? p->reference_node() : nullptr;
}

// Negation is done in 64 bits because the smallest 32-bit value has no 32-bit negative. Steps of 3
// and -3 count as equal.
bool magnitudes_equal(std::int32_t a, std::int32_t b) {
  return a == b || static_cast<std::int64_t>(a) == -static_cast<std::int64_t>(b);
}

}  // namespace

// The mark is held for the life of the object, so what one walk has entered stays closed to the
// later walks of the same search.
ZRV2_closed_2d_pattern::ZRV2_closed_2d_pattern(ZRV2_g_node* start_pattern, ZRV2_d_node_list* list, std::uint32_t* pool)
    : start_axis_(direction_line(start_pattern)), list_(list), mark_(pool) {
  slots_[0] = start_pattern;
  if (start_pattern != nullptr && start_pattern->global_data != nullptr)
    system_ = start_pattern->global_data->dimension_system();
}

int ZRV2_closed_2d_pattern::accepts_same_axis(ZRV2_g_node* pattern) {
  ZRV2_g_node* const line = direction_line(pattern);
  return line != nullptr && start_axis_ != nullptr &&
         (line == start_axis_ || line->same_direction_class(start_axis_) != 0);
}

int ZRV2_closed_2d_pattern::accepts_cross_axis(ZRV2_g_node* pattern) {
  ZRV2_g_node* const line = direction_line(pattern);
  return line != nullptr && start_axis_ != nullptr && line->opposite_direction_class(start_axis_) != 0;
}

// Starts one walk from the first end of each unmarked star of the start pattern and calls act only
// when the walk closes. Slots 1 to 3 and the sums are reset before each walk, but the marks are
// not.
int ZRV2_closed_2d_pattern::run() {
  if (!zrv2_walk::usable(mark_) || slots_[0] == nullptr || start_axis_ == nullptr) return 0;
  int changed = 0;
  const std::vector<ZRV2_h_node*> spokes = pattern_links(slots_[0]);
  for (std::size_t i = spokes.size(); i-- > 0;) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(spokes[i]);
    ZRV2_star_node* const star = star_of(d);
    if (star == nullptr || mark_.is_marked(star)) continue;
    start_instance_ = d->get_star_first_end();
    if (start_instance_ == nullptr) continue;
    // An exhausted budget ends only the walk that met it, and the next star starts afresh.
    abort_ = false;
    ZRV2_g_node* slots[4] = {slots_[0], nullptr, nullptr, nullptr};
    const std::int32_t sums[4] = {0, 0, 0, 0};
    for (int s = 1; s < 4; ++s) slots_[s] = nullptr;
    for (std::int32_t& s : sums_) s = 0;
    if (walk(start_instance_, nullptr, 0, slots, sums) && act() != 0) changed = 1;
  }
  return changed;
}

// Sums of 2, -2, 3 and 3 close. Sums of 2, 1, 3 and 3 do not, because the walk went out and came
// back by different amounts. An empty slot means that no full grid was found.
bool ZRV2_closed_2d_pattern::closes() const {
  for (ZRV2_g_node* s : slots_)
    if (s == nullptr) return false;
  return magnitudes_equal(sums_[0], sums_[1]) && magnitudes_equal(sums_[2], sums_[3]);
}

// Depth-first search from instance x, where t is the slot of the pattern last stepped along. Slots
// and sums are copied for each step, so a branch that fails leaves its siblings' values unchanged.
// The members slots_ and sums_ are written only on a return to the start instance.
bool ZRV2_closed_2d_pattern::walk(ZRV2_g_node* x, ZRV2_h_node* came_by, int t, ZRV2_g_node* const* slots,
                                  const std::int32_t* sums) {
  ZRV2_recursion_budget_level level(system_, kClosedWalkBudget);
  if (!level.ok()) {
    // The flag makes the callers further up stop in their loops as well, instead of trying more
    // branches.
    abort_ = true;
    return false;
  }
  if (x == nullptr || abort_ || mark_.is_marked(x)) return false;
  mark_.mark(x);
  std::vector<ZRV2_h_node*> links;
  zrv2_walk::for_active_links(x->end_links, [&](ZRV2_h_node* link) { links.push_back(link); });
  for (ZRV2_h_node* r : links) {
    if (abort_) return false;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(r);
    if (d == nullptr) continue;
    // An identity link leads to the same instance under another node, so slot and sums pass
    // through unchanged. The link just used for arrival is skipped so that the walk does not turn
    // straight back.
    if (zrv2_walk::is_identity(d)) {
      if (r == came_by) continue;
      if (walk(zrv2_walk::far_node(r), r->partner, t, slots, sums)) return true;
      continue;
    }
    if (d->kind != PATTERN) continue;
    ZRV2_g_node* const q = zrv2_link_pattern_node(r);
    ZRV2_star_node* const star = star_of(d);
    if (!is_kind(q, kGKindLinearPattern) || as_pattern(q) == nullptr || as_pattern(q)->has_value_dimension() != 0)
      continue;
    if (star == nullptr || mark_.is_marked(star)) continue;
    // The star is marked before its step is judged, so it is spent even if the step is then
    // refused.
    mark_.mark(star);
    ZRV2_g_node* const y = r->star_partner();
    std::int32_t s = 0;
    if (y == nullptr || !step_count(d, x, y, &s)) continue;
    int e = -1;
    // The order of directions is fixed: along slot 0, across on slot 2, back on slot 1, across on
    // slot 3 and finally slot 0 again. Steps of 2, 3, -2 and -3 taken in that order leave the sums
    // 2, -2, 3 and -3, which close. A step may also stay in the current slot and add to its sum.
    switch (t) {
      case 0:
        if (q == slots[0]) e = 0;
        else if (accepts_cross_axis(q) != 0 && slots[2] == nullptr) e = 2;
        break;
      case 1:
        if (q == slots[1]) e = 1;
        else if (accepts_cross_axis(q) != 0 && slots[3] == nullptr) e = 3;
        break;
      case 2:
        if (q == slots[2]) e = 2;
        else if (accepts_same_axis(q) != 0 && slots[1] == nullptr && q != slots[0]) e = 1;
        break;
      case 3:
        if (q == slots[3]) e = 3;
        else if (q == slots[0]) e = 0;
        break;
      default:
        break;
    }
    if (e < 0) continue;
    ZRV2_g_node* slots_copy[4] = {slots[0], slots[1], slots[2], slots[3]};
    std::int32_t sums_copy[4] = {sums[0], sums[1], sums[2], sums[3]};
    slots_copy[e] = q;
    const std::int64_t sum = static_cast<std::int64_t>(sums_copy[e]) + s;
    // Adding in 64 bits lets a sum that would overflow be noticed, and that step is dropped.
    if (sum > INT32_MAX || sum < INT32_MIN) continue;
    sums_copy[e] = static_cast<std::int32_t>(sum);
    // This must be tested before recursing: the start instance is already marked, so a further
    // call on it would return false at once. A return that does not close is given up and the
    // other links are tried.
    if (y == start_instance_ || same_identity(y, start_instance_)) {
      for (int i = 0; i < 4; ++i) {
        slots_[i] = slots_copy[i];
        sums_[i] = sums_copy[i];
      }
      if (closes()) return true;
      continue;
    }
    if (walk(y, nullptr, e, slots_copy, sums_copy)) return true;
  }
  return false;
}

// Rebuilds the stars of one pattern on the other and then makes the two patterns identical. It
// does nothing when both are the same pattern, which can happen for the two patterns across.
int ZRV2_closed_2d_pattern::transfer(ZRV2_g_node* from, ZRV2_g_node* to, bool flip) {
  if (from == nullptr || to == nullptr || from == to) return 0;
  ZRV2_g_node* const from_line = direction_line(from);
  ZRV2_g_node* const to_line = direction_line(to);
  ZRV2_geometry* const fg = from_line != nullptr ? from_line->geometry_object() : nullptr;
  ZRV2_geometry* const tg = to_line != nullptr ? to_line->geometry_object() : nullptr;
  if (fg == nullptr || tg == nullptr) return 0;
  ZRV2_vector_2d df, dt;
  fg->reference_direction(df, 1);
  tg->reference_direction(dt, 1);
  const bool same_way = ZRV2_vector_2d::dot(df, dt) >= 0.0;
  // The walk goes out along one pattern and back along the other. Lines pointing the same way must
  // then give opposite sums, such as 2 and -2, and lines pointing opposite ways give equal ones.
  // If the current directions disagree with the sums, nothing is moved.
  if (same_way != flip) return 0;
  int moved = 0;
  for (ZRV2_h_node* link : pattern_links(from)) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const a = d != nullptr ? d->get_star_first_end() : nullptr;
    ZRV2_g_node* const b = d != nullptr ? d->get_star_second_end() : nullptr;
    std::int32_t k = 0;
    if (a == nullptr || b == nullptr || !step_count(d, a, b, &k)) continue;
    // The count keeps its sign when the lines point the same way and is negated otherwise, so 3
    // steps become -3. The new constraint is made before the old star is released, so a failed
    // addition leaves the old star in place.
    if (zrv2_add_patterned_d_node(a, b, to, flip ? k : -k, list_, nullptr) == nullptr) continue;
    release_star(d, PRUNED);
    if (to->same_direction_class(from_line) == 0) to->add_constraint(PARALLEL, from_line, list_, nullptr, nullptr);
    moved = 1;
  }
  if (moved != 0) from->add_constraint(IDENTICAL, to, nullptr, nullptr, nullptr);
  return moved;
}

int ZRV2_closed_2d_identicals::act() {
  // A closed walk has equal magnitudes within a pair, so sums that differ can only be opposite in
  // sign.
  const bool flip01 = sum(0) != sum(1);
  const bool flip23 = sum(2) != sum(3);
  // Both transfers are run before the results are combined, so a success on the first pair does
  // not skip the second.
  const int a = transfer(slot(1), slot(0), flip01);
  const int b = transfer(slot(3), slot(2), flip23);
  return a != 0 || b != 0 ? 1 : 0;
}

// Wider than the base test: a line not known to be perpendicular to the start axis is enough,
// since act can add the missing PARALLEL itself.
int ZRV2_closed_2d_parallels::accepts_same_axis(ZRV2_g_node* pattern) {
  ZRV2_g_node* const line = direction_line(pattern);
  return line != nullptr && start_axis_ != nullptr && line->opposite_direction_class(start_axis_) == 0;
}

int ZRV2_closed_2d_parallels::accepts_cross_axis(ZRV2_g_node* pattern) {
  ZRV2_g_node* const line = direction_line(pattern);
  return line != nullptr && start_axis_ != nullptr && line->opposite_direction_class(start_axis_) != 0 &&
         (slot(2) == nullptr || slot(2) == pattern);
}

int ZRV2_closed_2d_parallels::act() {
  ZRV2_g_node* const l1 = direction_line(slot(1));
  ZRV2_g_node* const l0 = direction_line(slot(0));
  int changed = 0;
  // Equal steps out and back, joined by equal steps across, close a parallelogram. The PARALLEL is
  // therefore added only when the classes do not yet hold it.
  if (l1 != nullptr && l0 != nullptr && l1 != l0 && l1->same_direction_class(l0) == 0)
    changed = add_if_allowed(l1, PARALLEL, l0, list_);
  if (transfer(slot(1), slot(0), sum(0) != sum(1)) != 0) changed = 1;
  // Only a change is reported: the loop restarts on it, and a closed walk that changed nothing
  // would otherwise restart it for ever.
  return changed;
}

int zrv2_prune_closed_2d_patterns(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int patterned,
                                  ZRV2_manager_globals* context) {
  // Slots 0 and 1 must be different patterns, but slots 2 and 3 may be the same one, so three
  // patterns are the least that can close.
  if (patterned < 3 || context == nullptr) return 0;
  ZRV2_auto_reset_flag f(&context->flag_pool);
  if (!zrv2_walk::usable(f)) return 0;
  int changed = 0;
  const auto nodes = geometries_of(unknown);
  // The first pass looks for patterns already known to be parallel, and the second repeats the
  // search with the wider test.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<ZRV2_g_node*> marked;
    for (ZRV2_g_node* p : nodes) {
      if (!is_kind(p, kGKindLinearPattern) || f.is_marked(p)) continue;
      f.mark(p);
      marked.push_back(p);
      if (pass == 0) {
        ZRV2_closed_2d_identicals search(p, internal, &context->flag_pool);
        if (search.run() != 0) changed = 1;
      } else {
        ZRV2_closed_2d_parallels search(p, internal, &context->flag_pool);
        if (search.run() != 0) changed = 1;
      }
    }
    // Without clearing these marks the second pass would skip the patterns handled in the first.
    for (ZRV2_g_node* p : marked) f.clear_mark(p);
  }
  return changed;
}
