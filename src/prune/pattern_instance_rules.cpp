// Instance relations stated twice (L12, L25). Linear patterns, circular patterns and equal relative
// transforms relate a geometry to its instances through stars around a pin hub; the instance index
// of a spoke's end link is the number of hub steps between its geometry and the partner. Two stars
// that send one geometry to one instance repeat each other (the second goes), two patterns that are
// one pattern in disguise merge, and two partners reached at one instance are one geometry (they are
// made IDENTICAL and the second star's tie is REDUNDANT).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "graph/geometry_graph_algorithms.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/relative_transform_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_relation_rules.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::same_identity_class;

namespace {

// Budget spent per level of the identical-instances step, which runs again on a partner it merged.
constexpr std::int32_t kIdenticalInstancesBudget = 60;

bool analytic(const ZRV2_g_node* g) { return g != nullptr && zrv2_is_analytic_kind(g->kind()) != 0; }

// Visits every geometry of the list once; f may not unlink members.
template <class F>
void for_each_geometry(ZRV2_g_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  // The walk ends at a null next or on the return to head, so open and ring-shaped lists both
  // work.
  do {
    ZRV2_node* const next = n->next;
    if (ZRV2_g_node* const g = n->as_g_node()) f(g);
    n = next;
  } while (n != nullptr && n != head);
}

ZRV2_pattern_node* as_pattern(ZRV2_g_node* g) {
  ZRV2_g_node* const p = g != nullptr ? g->as_pattern_node() : nullptr;
  return p != nullptr ? static_cast<ZRV2_pattern_node*>(p) : nullptr;
}

// The two pattern nodes are one pattern: their reference nodes are one geometry, or (first circular)
// share their location.
bool same_pattern_in_disguise(ZRV2_pattern_node* first, ZRV2_pattern_node* second) {
  ZRV2_g_node* const r1 = first->reference_node();
  ZRV2_g_node* const r2 = second->reference_node();
  // A pattern without a reference node can't be compared, so it is treated as distinct and no
  // merge follows.
  if (r1 == nullptr || r2 == nullptr) return false;
  if (same_identity_class(r1, r2)) return true;
  return first->is_circular() && r1->same_location_class(r2) != 0;
}

// State shared by all levels of the identical_instances recursion. Nothing here is owned: the list
// that receives new IDENTICAL constraints, the flag and the system must outlive the step.
struct identicals_step {
  ZRV2_d_node_list* internal;
  ZRV2_auto_reset_flag* mark;
  ZRV2_idimension_system* system;  // holds the recursion budget; null: none kept
};

// Sorts the star links by instance key, then compares links only within a run of equal keys. A
// confirmed pair gets an IDENTICAL between its partners and loses the later spoke. Returns 1 when
// this level made an identity.
int identical_instances(identicals_step& s, ZRV2_g_node* g) {
  if (s.system != nullptr) {
    // Out of budget, the step reports no change and leaves recursion_overflow set as the only
    // trace that work was skipped. The return comes before give_back exists, so nothing is handed
    // back that was not taken.
    if (s.system->budget_spent()) {
      s.system->recursion_overflow = 1;
      return 0;
    }
    s.system->take_budget(kIdenticalInstancesBudget);
  }
  // A destructor does this so that each exit below, including the early return for fewer than two
  // links, gives back exactly what this level took.
  struct give_back {
    ZRV2_idimension_system* system;
    ~give_back() {
      if (system != nullptr) zrv2_recursion_budget_restore(system, kIdenticalInstancesBudget);
    }
  } budget{s.system};

  // 1.
  const std::vector<ZRV2_h_node*> links = zrv2_pattern_rules::star_links_of(g);
  const std::size_t n = links.size();
  if (n < 2) return 0;
  // 2. (key, index in stack order), ordered by key then index.
  struct entry {
    std::int32_t key;
    std::size_t i;
    std::int32_t index;
    ZRV2_pin_hub* hub;
    ZRV2_g_node* partner;
  };
  std::vector<entry> entries;
  entries.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_h_node* const link = links[i];
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const partner = link->star_partner();
    ZRV2_g_node* const h = d != nullptr ? d->get_star_third_end() : nullptr;
    ZRV2_g_node* const hub_node = h != nullptr ? h->as_pin_hub() : nullptr;
    if (hub_node == nullptr || partner == nullptr) continue;
    auto* const hub = static_cast<ZRV2_pin_hub*>(hub_node);
    // The index runs from the link's own end to the partner in every entry. Keeping that direction
    // fixed is what makes two indices comparable below.
    const std::int32_t index = d->is_same_transform_pair(link->owner_node(), partner);
    // Equal keys only nominate candidates; the hub comparison and same_instance decide later.
    entries.push_back({hub->instance_offset(index, 0), i, index, hub, partner});
  }
  // The link position breaks ties, since std::sort does not keep equal elements in order. Entries
  // (key 2, i 0), (1, 1), (2, 2) become (1, 1), (2, 0), (2, 2): links 0 and 2 are compared, and
  // link 2 is the one that can be released.
  std::sort(entries.begin(), entries.end(),
            [](const entry& a, const entry& b) { return a.key != b.key ? a.key < b.key : a.i < b.i; });
  // 3.
  int changed = 0;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    ZRV2_h_node* const lk = links[entries[k].i];
    // The links were gathered before any change, so an earlier pair or a nested run may have
    // released this one since.
    if (!lk->is_active()) continue;
    ZRV2_g_node* const p = entries[k].partner;
    for (std::size_t m = k + 1; m < entries.size() && entries[m].key == entries[k].key; ++m) {
      ZRV2_h_node* const lm = links[entries[m].i];
      // An index has meaning only relative to its own hub, so equal keys under different hubs say
      // nothing about the partners.
      if (!lm->is_active() || entries[m].hub != entries[k].hub) continue;
      ZRV2_g_node* const q = entries[m].partner;
      if (same_identity_class(p, q) || p->all_fixed_or_any_movable(q) == 0) continue;
      if (entries[k].hub->same_instance(entries[k].index, entries[m].index) == 0) continue;
      // The identity comes first and the spoke goes only once it exists; in the other order a
      // refused constraint would lose the relation altogether.
      if (p->add_constraint(IDENTICAL, q, s.internal, nullptr, nullptr) == nullptr) continue;
      if (ZRV2_d_node* const spoke = constraint_of(lm)) spoke->release_with_status(REDUNDANT);
      // A mark means that the partner's identity group was already taken up. The new identity may
      // join further star links to that group, so the unmarked side is marked too and the step
      // runs again on p. With neither marked, no nested run is started.
      const bool p_marked = s.mark->is_marked(p);
      const bool q_marked = s.mark->is_marked(q);
      if (p_marked != q_marked) s.mark->mark(p_marked ? q : p);
      changed = 1;
      if (p_marked || q_marked) identical_instances(s, p);
    }
  }
  return changed;
}

}  // namespace

// Both stages run whatever the first one finds, and the result is 1 if either changed something.
// The whole-turn step of zrv2_prune_pattern_identicals reads these counts, so it calls this
// beforehand.
int zrv2_pattern_instance_counts(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) {
  int changed = 0;
  std::vector<ZRV2_circular_pattern_node*> patterns;
  for_each_geometry(unknown, [&](ZRV2_g_node* g) {
    if (g->kind() != kGKindCircularPattern || g->as_circular_pattern_node() == nullptr) return;
    patterns.push_back(static_cast<ZRV2_circular_pattern_node*>(g->as_circular_pattern_node()));
  });
  // Collected first: a count that changes rebuilds the pattern's relations.
  for (ZRV2_circular_pattern_node* p : patterns)
    if (p->evaluate_instance_count() != 0) changed = 1;
  // Counts the relations and line directions imply, for the patterns that still have none.
  if (zrv2_deduce_circular_pattern_counts(unknown, context) != 0) changed = 1;
  return changed;
}

int zrv2_prune_pattern_instances(ZRV2_g_node_list* unknown) {
  // 1.
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_g_node* const first = unknown->head->as_g_node();
  const ZRV2_model_statistics* const counts = first != nullptr ? first->global_data : nullptr;
  // Either count reaching 2 lets the pass go on; one pattern plus one equal relative transform,
  // for example, ends here.
  if (counts == nullptr || (counts->patterned < 2 && counts->equal_relative_transforms < 2)) return 0;
  std::uint32_t* const pool = zrv2_walk::pool_of(first);
  if (pool == nullptr) return 0;
  int changed = 0;
  {
    // 2.
    ZRV2_auto_flag visited(pool);
    if (visited.bit() == 0) return 0;
    // The pass releases stars and merges patterns, so it works from a copy of the list instead of
    // changing the model during the list walk.
    std::vector<ZRV2_g_node*> geometries;
    for_each_geometry(unknown, [&](ZRV2_g_node* g) { geometries.push_back(g); });
    for (ZRV2_g_node* g : geometries) {
      if (!analytic(g) || visited.is_marked(g)) continue;
      // Marks the whole identity group, so its other members are skipped when the loop reaches
      // them.
      g->mark_identity_group(visited, nullptr, nullptr);
      ZRV2_stack<ZRV2_h_node> s;
      g->collect_constraints_of_kinds(PATTERN, EQUAL_RELATIVE_TRANSFORM_END, s);
      // 3.
      for (std::size_t i = 0; i < s.count(); ++i) {
        ZRV2_h_node* const li = s.at(i);
        if (!li->is_active()) continue;
        ZRV2_d_node* const d = constraint_of(li);
        ZRV2_g_node* const x = li->star_partner();
        ZRV2_g_node* const h = d != nullptr ? d->get_star_third_end() : nullptr;
        ZRV2_g_node* const hub_node = h != nullptr ? h->as_pin_hub() : nullptr;
        if (x == nullptr || hub_node == nullptr) continue;
        auto* const hub = static_cast<ZRV2_pin_hub*>(hub_node);
        if (hub->open_value_dimensions() != 0) continue;
        // Measured from the partner to the link's owner, the same direction as m below; mixing
        // directions would compare a step with its reverse.
        const int c = d->is_same_transform_pair(x, li->owner_node());
        // 4.
        for (std::size_t j = i + 1; j < s.count(); ++j) {
          ZRV2_h_node* const lj = s.at(j);
          // A release or merge in an earlier round of this loop may have taken li away, and then
          // nothing is left to compare against.
          if (!li->is_active()) break;
          if (!lj->is_active()) continue;
          ZRV2_d_node* const e = constraint_of(lj);
          ZRV2_g_node* const y = lj->star_partner();
          if (e == nullptr || y == nullptr || !same_identity_class(x, y)) continue;
          // Two links can belong to one star. That star is no repeat of itself, and releasing it
          // would remove the only statement of the relation.
          if (e->get_star_node() == d->get_star_node()) continue;
          ZRV2_g_node* const h2 = e->get_star_third_end();
          ZRV2_g_node* const hub2_node = h2 != nullptr ? h2->as_pin_hub() : nullptr;
          if (hub2_node == nullptr) continue;
          auto* const hub2 = static_cast<ZRV2_pin_hub*>(hub2_node);
          if (hub2->open_value_dimensions() != 0) continue;
          const int m = e->is_same_transform_pair(y, lj->owner_node());
          if (hub->same_instance(c, m) == 0) continue;
          if (hub2 == hub) {
            // The second star repeats the first. Its release changes the model like any other, so the
            // pass starts again with it gone.
            if (e->release_with_status(PRUNED) != 0) changed = 1;
            continue;
          }
          // Different hubs can merge only when both are patterns; for any other pin hub as_pattern
          // gives null and both stars stay. The second goes into the first because hub and c
          // remain in use for the rest of this loop.
          ZRV2_pattern_node* const p1 = as_pattern(hub);
          ZRV2_pattern_node* const p2 = as_pattern(hub2);
          if (p1 != nullptr && p2 != nullptr && same_pattern_in_disguise(p1, p2) && p2->merge_into(p1, 1) != 0)
            changed = 1;
        }
      }
    }
    // 5.
    unknown->clear_flag(&visited);
  }
  // Runs after all merges, whether or not anything changed, and has no effect on the result.
  for_each_geometry(unknown, [](ZRV2_g_node* g) {
    if (g->kind() == kGKindCircularPattern)
      if (ZRV2_pattern_node* const p = as_pattern(g)) p->compute_pattern_value();
  });
  return changed;
}

int zrv2_prune_pattern_identicals(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int pattern_count) {
  // 1.
  if (pattern_count == 0 || unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_g_node* const first = unknown->head->as_g_node();
  std::uint32_t* const pool = zrv2_walk::pool_of(first);
  if (pool == nullptr) return 0;
  int changed = 0;
  {
    // 2.
    ZRV2_auto_reset_flag mark(pool);
    if (mark.bit() == 0) return 0;
    // A null system is allowed here and means that the recursion runs without a budget.
    identicals_step step{internal, &mark, unknown->system_owner()};
    std::vector<ZRV2_g_node*> geometries;
    for_each_geometry(unknown, [&](ZRV2_g_node* g) {
      if (analytic(g)) geometries.push_back(g);
    });
    for (ZRV2_g_node* g : geometries) {
      // The group must be marked before the step runs, because the step reads the marks to decide
      // whether to start again on a merged partner.
      g->mark_identity_group(mark, nullptr, nullptr);
      if (identical_instances(step, g) != 0) changed = 1;
    }
    // 3.
    if (zrv2_pattern_instance_counts(unknown, first != nullptr ? first->context : nullptr) != 0) changed = 1;
    // 4. Whole turns of a circular pattern.
    geometries.clear();
    // Gathered afresh, since the steps above add constraints and may have changed what the list
    // holds.
    for_each_geometry(unknown, [&](ZRV2_g_node* g) {
      if (analytic(g)) geometries.push_back(g);
    });
    for (ZRV2_g_node* g : geometries) {
      ZRV2_stack<ZRV2_h_node> links;
      g->collect_constraints_of_kind(PATTERN, links);
      for (std::size_t i = 0; i < links.count(); ++i) {
        ZRV2_h_node* const link = links.at(i);
        ZRV2_d_node* const d = constraint_of(link);
        ZRV2_g_node* const p = link->star_partner();
        if (d == nullptr || p == nullptr || !link->is_active()) continue;
        if (same_identity_class(p, g) || g->all_fixed_or_any_movable(p) == 0) continue;
        ZRV2_pattern_node* const pattern = as_pattern(zrv2_link_pattern_node(link));
        if (pattern == nullptr || !pattern->is_circular()) continue;
        const std::int32_t count = pattern->instance_count();
        // Without a positive count a whole turn is undefined, and a zero would make the remainder
        // below divide by zero.
        if (count <= 0) continue;
        const double steps = d->pattern_value_between(link->owner_node(), p);
        // Checked before rounding, because llround gives no defined value for a NaN, an infinity
        // or a number outside its range.
        if (!std::isfinite(steps) || std::fabs(steps) > zrv2_prune::kLargestStepCount) continue;
        const long long k = std::llround(steps);
        // With a count of 6, steps of 6, -12 or 0 leave remainder 0 and the two ends coincide; 7
        // leaves 1 and the pair is skipped.
        if (k % count != 0) continue;
        if (g->add_constraint(IDENTICAL, p, internal, nullptr, nullptr) != nullptr) changed = 1;
      }
    }
  }
  return changed;
}
