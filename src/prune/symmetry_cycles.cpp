// Tail rule: cycles of symmetries. A geometry mirrored about one axis, its image mirrored about the
// next, and so on until the chain comes back to the start, closes a loop of reflections; when the
// axes are tied to each other (the same line, identities, symmetries or centre relations, without
// passing through a star whose far geometry is already constructible without it), the last
// reflection of the loop follows from the others. The rule then releases one symmetry of the cycle
// that the solver made itself; a cycle made of the application's symmetries alone changes nothing.

#include "prune/symmetry_cycles.h"

#include <optional>
#include <vector>

#include "evaluate/dimension_system.h"
#include "graph/geometry_graph_algorithms.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/recursion_budget_level.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Relation bit number of the centre relation (CONCENTRIC, identities of centred geometries).
constexpr int kCentreRelation = ZRV2_d_node::kRelationLocation;
constexpr std::uint32_t kCentreRelationBit = 1u << kCentreRelation;
// Depth at which the flood stops probing stars and the probe stops looking behind a spoke.
constexpr int kProbeDepth = 5;
// find_resolution_method: the node can be placed from what is known.
constexpr int kConstructible = 4;

bool centred_kind(const ZRV2_g_node* g) {
  const int k = g->kind();
  return k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle;
}

ZRV2_star_node* star_of_link(ZRV2_h_node* link) { return zrv2_pattern_rules::star_of(constraint_of(link)); }

// Geometries that lie in x's class: one identity class, or one location class for centred kinds.
bool in_class_of(ZRV2_g_node* g, ZRV2_g_node* x) {
  if (g == x || same_identity_class(g, x)) return true;
  return centred_kind(g) && centred_kind(x) && g->same_location_class(x) != 0;
}

// The active SYMMETRY links of x: over its centre-relation class for centred kinds.
void symmetry_links(ZRV2_g_node* x, ZRV2_stack<ZRV2_h_node>& links) {
  if (centred_kind(x)) x->collect_active_relation_boundary_of_kind(kCentreRelation, SYMMETRY, links);
  else x->collect_constraints_of_kind(SYMMETRY, links);
}

int resolution_method(ZRV2_g_node* g) { return g->find_resolution_method(nullptr, nullptr, 1); }

// Marks with `free_class` every geometry of x's centre class (x and what the active links carrying
// the centre relation reach) when no member of the class holds a SYMMETRY that counts and leads
// elsewhere; else marks nothing. A search from such a member finds no symmetry link (the class's
// boundary holds none, from whichever member it is walked), so it ends at once: the caller skips the
// searches of the whole class rather than walking the class again from every member. When a member
// holds such a SYMMETRY, the members walked so far are marked with `symmetric_class` instead, so
// they do not walk the class again before their own searches.
void mark_class_without_symmetry(ZRV2_g_node* x, ZRV2_flag& free_class, ZRV2_flag& symmetric_class) {
  std::vector<ZRV2_g_node*> members{x};
  free_class.mark(x);
  bool free = true;
  for (std::size_t i = 0; free && i < members.size(); ++i) {
    ZRV2_g_node* const n = members[i];
    for_all_links(n->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (d != nullptr && d->kind == SYMMETRY && !is_inactive(d) && far != nullptr && far != n &&
          (d->relation_bits & kCentreRelationBit) == 0)
        free = false;
    });
    for_active_links(n->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (d == nullptr || (d->relation_bits & kCentreRelationBit) == 0 || far == nullptr || free_class.is_marked(far))
        return;
      free_class.mark(far);
      members.push_back(far);
    });
  }
  if (!free)
    for (ZRV2_g_node* const g : members) {
      free_class.clear_mark(g);
      if (!symmetric_class.is_marked(g)) symmetric_class.mark(g);
    }
}

// The state of x's centre class (x of a centred kind), made when a search first meets the class:
// null when one of the class's symmetry links joins two of its members, since then the links
// collected depend on the member the collection starts from. Otherwise the links are those that
// leave the class, the same from every member, and their holders are the members that own one;
// whether any of them is marked is noted.
ZRV2_symmetry_class_state* class_state(ZRV2_symmetry_cycle_record& record, ZRV2_g_node* x) {
  if (record.classes == nullptr) return nullptr;
  ZRV2_symmetry_class_memo& memo = *record.classes;
  if (const auto known = memo.class_of.find(x); known != memo.class_of.end()) return known->second;
  ZRV2_auto_reset_flag member(x);
  if (!usable(member)) return nullptr;
  std::vector<ZRV2_g_node*> members{x};
  member.mark(x);
  for (std::size_t i = 0; i < members.size(); ++i)
    for_active_links(members[i]->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (d == nullptr || (d->relation_bits & kCentreRelationBit) == 0 || far == nullptr || member.is_marked(far))
        return;
      member.mark(far);
      members.push_back(far);
    });
  bool inside = false;
  bool marked = false;
  for (ZRV2_g_node* const n : members)
    for_active_links(n->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d->kind != SYMMETRY || (d->relation_bits & kCentreRelationBit) != 0) return;
      ZRV2_g_node* const far = far_node(link);
      if (far != nullptr && member.is_marked(far)) inside = true;
      if (link->owner_node() != nullptr && record.mark->is_marked(link->owner_node())) marked = true;
    });
  ZRV2_symmetry_class_state* state = nullptr;
  if (!inside) {
    state = &memo.classes.emplace_back();
    state->holders_marked = marked;
  }
  for (ZRV2_g_node* const n : members) memo.class_of.emplace(n, state);
  return state;
}

}  // namespace

int zrv2_symmetry_cycle_search(ZRV2_g_node* x, ZRV2_symmetry_cycle_record& record, ZRV2_star_node* previous) {
  if (x == nullptr || record.mark == nullptr) return 0;
  ZRV2_recursion_budget_level level(record.system, kSymmetryCycleBudget);
  if (!level.ok()) return 0;
  ZRV2_flag& mark = *record.mark;
  const bool searching = record.mode == 1;
  // A class met before answers at once whether its holders are marked: the searches of a chain of
  // mirror images meet the same two classes of half the chain from every link.
  ZRV2_symmetry_class_state* const state = centred_kind(x) ? class_state(record, x) : nullptr;
  if (state != nullptr) {
    if (searching && state->holders_marked) {
      if (previous != nullptr && zrv2_symmetry_cycle_accepted(record, x) != 0) {
        record.found = x;
        return 1;
      }
      return 0;
    }
    if (!searching && !state->holders_marked) return 0;
  }
  ZRV2_stack<ZRV2_h_node> links;
  symmetry_links(x, links);
  ZRV2_stack<ZRV2_g_node> holders;
  bool any_marked = false;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const holder = links.at(i)->owner_node();
    holders.push(holder);
    if (holder != nullptr && mark.is_marked(holder)) any_marked = true;
  }
  if (searching) {
    if (any_marked) {
      if (previous != nullptr && zrv2_symmetry_cycle_accepted(record, x) != 0) {
        record.found = x;
        return 1;
      }
      return 0;
    }
    for (std::size_t i = 0; i < holders.count(); ++i) mark.mark(holders.at(i));
    if (state != nullptr) state->holders_marked = true;
    record.path.push_back(x);
  } else {
    if (!any_marked) return 0;
    for (std::size_t i = 0; i < holders.count(); ++i) mark.clear_mark(holders.at(i));
    if (state != nullptr) state->holders_marked = false;
  }
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_star_node* const star = star_of_link(link);
    if (star == nullptr || star == previous) continue;
    if (searching) {
      if (mark.is_marked(star)) continue;
      mark.mark(star);
      record.axes.push_back(star->third_end());
    } else {
      if (!mark.is_marked(star)) continue;
      mark.clear_mark(star);
    }
    const int below = zrv2_symmetry_cycle_search(link->star_partner(), record, star);
    if (searching && below == 1) {
      if (record.found != nullptr) {
        record.candidates->push_back(star);
        // Back at a geometry that holds x's links: the cycle is complete.
        for (std::size_t j = 0; j < holders.count(); ++j)
          if (holders.at(j) == record.found) record.found = nullptr;
      }
      return 1;
    }
    if (searching) record.axes.pop_back();
  }
  if (searching) record.path.pop_back();
  return 0;
}

int zrv2_symmetry_cycle_accepted(ZRV2_symmetry_cycle_record& record, ZRV2_g_node* x) {
  if (record.path.size() <= 2) return 0;
  ZRV2_auto_reset_flag f1(x);
  ZRV2_auto_reset_flag f2(x);
  if (!usable(f1) || !usable(f2)) return 0;
  for (std::size_t i = record.path.size(); i-- > 0;) {
    ZRV2_g_node* const g = record.path[i];
    g->mark_identity_group(f1, nullptr, nullptr);
    g->mark_identity_group(f2, nullptr, nullptr);
    if (in_class_of(g, x)) break;
  }
  for (ZRV2_g_node* axis : record.axes)
    if (axis != nullptr) axis->mark_identity_group(f2, nullptr, nullptr);
  ZRV2_axis_flood_record flood;
  flood.start_axis = record.axes.empty() ? x : record.axes.back();
  flood.f1 = &f1;
  flood.f2 = &f2;
  flood.system = record.system;
  zrv2_flood_axis_relations(flood, flood.start_axis, 0, nullptr);
  int result = 1;
  // The axes and the path geometries pair up newest first, back to where the cycle began.
  for (std::size_t a = record.axes.size(), p = record.path.size(); a > 0 && p > 0;) {
    ZRV2_g_node* const axis = record.axes[--a];
    ZRV2_g_node* const g = record.path[--p];
    if (axis == nullptr || !f1.is_marked(axis)) result = 0;
    if (in_class_of(g, x)) break;
  }
  // f1's end clears it from every node the flood marked, f2's from the cycle.
  return result;
}

void zrv2_flood_axis_relations(ZRV2_axis_flood_record& record, ZRV2_g_node* g, int depth, ZRV2_h_node* arrival) {
  if (g == nullptr || record.f1 == nullptr || record.f1->is_marked(g)) return;
  ZRV2_recursion_budget_level level(record.system, kSymmetryCycleBudget);
  if (!level.ok()) return;
  record.f1->mark(g);
  record.marked.push_back(g);
  if (depth < kProbeDepth && g->as_star_node() != nullptr) {
    // A star whose far geometry can be built without it ties nothing: the flood does not pass it.
    bool constructible = false;
    for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      if (!constructible && link != arrival && zrv2_probe_spoke_constructible(link, *record.f2) != 0)
        constructible = true;
    });
    if (constructible) return;
  }
  ZRV2_stack<ZRV2_h_node> onward;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    if (link == arrival) return;
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) return;
    if (is_identity(d) || d->kind == SYMMETRY || d->kind == AXIS_SYMMETRY ||
        (d->relation_bits & kCentreRelationBit) != 0)
      onward.push(link);
  });
  for (std::size_t i = onward.count(); i-- > 0;) {
    ZRV2_h_node* const link = onward.at(i);
    zrv2_flood_axis_relations(record, far_node(link), depth + 1, link->partner);
  }
}

int zrv2_probe_spoke_constructible(ZRV2_h_node* link, ZRV2_flag& f2) {
  if (link == nullptr || link->partner == nullptr) return 0;
  ZRV2_auto_reset_flag f3(link->owner_node());
  if (!usable(f3)) return 0;
  ZRV2_stack<ZRV2_h_node> deactivated;
  const int result = zrv2_probe_constructible_behind(link->partner, deactivated, 0, f3, f2);
  // Newest first: the links come back in the reverse order of their deactivation.
  for (std::size_t i = 0; i < deactivated.count(); ++i) deactivated.at(i)->activate();
  return result;
}

int zrv2_probe_constructible_behind(ZRV2_h_node* link, ZRV2_stack<ZRV2_h_node>& deactivated, int depth, ZRV2_flag& f3,
                                    ZRV2_flag& f2) {
  ZRV2_g_node* const n = link != nullptr ? link->owner_node() : nullptr;
  if (n == nullptr || f3.is_marked(n) || f2.is_marked(n)) return 0;
  ZRV2_idimension_system* const system = n->dimension_system();
  ZRV2_recursion_budget_level level(system, kSymmetryCycleBudget);
  if (!level.ok()) return 0;
  n->mark_identity_group(f3, nullptr, nullptr);
  if (depth == kProbeDepth) return 0;
  if (ZRV2_g_node* const set = n->containing_set(0)) {
    if (resolution_method(set) == 0) return 0;
    if (link->partner != nullptr && link->partner->is_active()) {
      link->partner->deactivate();
      deactivated.push(link->partner);
    }
    return 1;
  }
  if (resolution_method(n) == kConstructible) {
    zrv2_detach_neighbour_links(n, deactivated);
    return 1;
  }
  ZRV2_stack<ZRV2_h_node> cluster;
  zrv2_collect_cluster_constraints(n, cluster);
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_h_node* const other = cluster.at(i);
    if (other == link || other->partner == nullptr) continue;
    if (zrv2_probe_constructible_behind(other->partner, deactivated, depth + 1, f3, f2) == 1 &&
        resolution_method(n) == kConstructible) {
      zrv2_detach_neighbour_links(n, deactivated);
      return 1;
    }
  }
  return 0;
}

void zrv2_detach_neighbour_links(ZRV2_g_node* n, ZRV2_stack<ZRV2_h_node>& deactivated) {
  if (n == nullptr) return;
  ZRV2_stack<ZRV2_h_node> far;
  for_active_links(n->end_links, [&](ZRV2_h_node* link) {
    if (link->partner != nullptr && link->partner->is_active()) far.push(link->partner);
  });
  for (std::size_t i = far.count(); i-- > 0;) {
    far.at(i)->deactivate();
    deactivated.push(far.at(i));
  }
}

int zrv2_prune_axis_symmetry_circles(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) {
  if (unknown == nullptr || context == nullptr) return 0;
  // No star spoke exists: every search would end at its start without a cycle. Skipped while the
  // searches could not have met a spent budget (the one trace they would leave).
  if (!zrv2_mirror_spokes_made(context) && unknown->head != nullptr) {
    ZRV2_g_node* const first = static_cast<ZRV2_g_node*>(unknown->head);
    ZRV2_idimension_system* const system = first->dimension_system();
    if (system == nullptr || (system->recursion_budget >= kSymmetryCycleBudget && !system->budget_spent())) return 0;
  }
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  if (!usable(mark)) return 0;
  // Geometries of a centre class without symmetries: their searches would end at once.
  ZRV2_auto_reset_flag free_class(&context->flag_pool);
  // Geometries of a centre class found to hold a symmetry: they go to their searches at once. A
  // released star may leave a class without one, so a release clears these marks.
  std::optional<ZRV2_auto_reset_flag> symmetric_class(&context->flag_pool);
  std::vector<ZRV2_star_node*> candidates;
  // Kept from one start to the next: the searches of every member of a class meet the same classes.
  ZRV2_symmetry_class_memo classes;
  int pruned_any = 0;
  for (ZRV2_g_node* x0 : zrv2_pattern_rules::geometries_of(unknown)) {
    if (zrv2_is_analytic_kind(x0->kind()) == 0 || mark.is_marked(x0)) continue;
    if (usable(free_class) && centred_kind(x0) && !symmetric_class->is_marked(x0)) {
      if (free_class.is_marked(x0)) {
        // The search would have met the spent budget and noted it, nothing more.
        ZRV2_idimension_system* const system = x0->dimension_system();
        if (system != nullptr && system->budget_spent()) system->recursion_overflow = 1;
        continue;
      }
      mark_class_without_symmetry(x0, free_class, *symmetric_class);
      if (free_class.is_marked(x0)) {
        ZRV2_idimension_system* const system = x0->dimension_system();
        if (system != nullptr && system->budget_spent()) system->recursion_overflow = 1;
        continue;
      }
    }
    ZRV2_symmetry_cycle_record record;
    record.mark = &mark;
    record.candidates = &candidates;
    record.system = x0->dimension_system();
    record.classes = &classes;
    // Each round that goes on has released one more star, so the rounds end.
    for (;;) {
      record.mode = 1;
      record.found = nullptr;
      record.path.clear();
      record.axes.clear();
      candidates.clear();
      if (zrv2_symmetry_cycle_search(x0, record, nullptr) == 0) break;
      record.mode = 0;
      zrv2_symmetry_cycle_search(x0, record, nullptr);
      bool pruned = false;
      for (std::size_t i = candidates.size(); i-- > 0 && !pruned;) {
        ZRV2_star_node* const star = candidates[i];
        if (zrv2_not_in_main_d_node_list(star->source_constraint()) == 0) continue;
        // A refused release is no change: the search would find the same cycle again.
        pruned = star->release_spokes(PRUNED) != 0;
        if (pruned) {
          classes.forget();
          symmetric_class.reset();
          symmetric_class.emplace(&context->flag_pool);
        }
        break;
      }
      candidates.clear();
      if (!pruned) {
        // One last search leaves its marks, so the geometries it reaches start no search of their own.
        record.mode = 1;
        record.path.clear();
        record.axes.clear();
        zrv2_symmetry_cycle_search(x0, record, nullptr);
        candidates.clear();
        break;
      }
      pruned_any = 1;
    }
  }
  return pruned_any;
}
