// Direction redundancy of circular pattern relations. A circular relation between two lines fixes
// the second line's position and its direction; when the two lines are already known parallel or
// perpendicular, or the relation lies on a closed chain of direction relations, the direction part
// is implied and the relation's star gives up one equation (it is reduced once).

#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/pattern_relation_rules.h"
#include "prune/pattern_rules.h"
#include "prune/recursion_budget_level.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

namespace {

// Spent from the recursion budget per level of the direction-cycle search.
constexpr std::int32_t kDirectionCycleBudget = 100;
// Relation bit of PARALLEL and PERPENDICULAR constraints (the direction relation).
constexpr int kDirectionRelation = ZRV2_d_node::kRelationDirection;

bool reducible(ZRV2_d_node* d) { return d != nullptr && d->star_in_state_2_or_3() != 0; }

bool parallel_or_perpendicular(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a->same_direction_class(b) != 0 || a->opposite_direction_class(b) != 0;
}

void collect_reducible_links(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& links) {
  g->collect_active_relation_boundary_of_kind(kDirectionRelation, PATTERN, links);
  zrv2_keep_reducible_star_links(links);
}

// The active PATTERN links of the pattern node whose star can still be reduced, in list order.
std::vector<ZRV2_h_node*> reducible_pattern_links(ZRV2_pattern_node* p) {
  std::vector<ZRV2_h_node*> out;
  ZRV2_stack<ZRV2_h_node> links;
  p->collect_constraints_of_kind(PATTERN, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    if (link->is_active() && reducible(zrv2_walk::constraint_of(link))) out.push_back(link);
  }
  return out;
}

ZRV2_pattern_node* circular_pattern_of(ZRV2_g_node* hub) {
  if (hub == nullptr || hub->kind() != kGKindCircularPattern) return nullptr;
  ZRV2_g_node* const p = hub->as_pattern_node();
  return p != nullptr ? static_cast<ZRV2_pattern_node*>(p) : nullptr;
}

}  // namespace

void zrv2_keep_reducible_star_links(ZRV2_stack<ZRV2_h_node>& links) {
  std::vector<ZRV2_h_node*> kept;  // oldest first
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    if (link != nullptr && link->is_active() && reducible(zrv2_walk::constraint_of(link))) kept.push_back(link);
  }
  links.clear();
  for (ZRV2_h_node* link : kept) links.push(link);
}

void zrv2_reduce_parallel_pattern_stars(ZRV2_g_node* g, ZRV2_pattern_node* p, ZRV2_g_node* spare) {
  if (g == nullptr || p == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  collect_reducible_links(g, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const x = link->star_partner();
    if (d == nullptr || x == nullptr || !parallel_or_perpendicular(x, g)) continue;
    if (d->get_star_node() == spare || d->get_star_third_end() != p || !reducible(d)) continue;
    d->star_reduce_once();
  }
}

void zrv2_reduce_all_but_heaviest(ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_pattern_node* p) {
  if (g1 == nullptr || g2 == nullptr || p == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  collect_reducible_links(g1, links);
  std::vector<ZRV2_d_node*> listed;
  ZRV2_d_node* heaviest = nullptr;
  double weight = -1.0;
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const x = link->star_partner();
    if (d == nullptr || x == nullptr || !parallel_or_perpendicular(x, g2) || d->get_star_third_end() != p) continue;
    listed.push_back(d);
    const double w = zrv2_spoke_keep_score(link);
    if (w > weight) {
      weight = w;
      heaviest = d;
    }
  }
  for (ZRV2_d_node* d : listed)
    if (d != heaviest && reducible(d)) d->star_reduce_once();
}

int zrv2_reduce_direction_cycles(ZRV2_g_node* g, ZRV2_pattern_node* p, ZRV2_flag& mark, ZRV2_d_node* from,
                                 ZRV2_g_node* star) {
  if (g == nullptr || p == nullptr) return 0;
  // 1.
  if (mark.is_marked(g)) return 1;
  ZRV2_recursion_budget_level level(g->dimension_system(), kDirectionCycleBudget);
  if (!level.ok()) return 0;
  // 2.
  mark.mark(g);
  if (g->status == NOT_RESOLVABLE) return 0;
  // 3. The links are taken first: a reduction may move a link within g's list, and the walk goes on
  // from the position it had.
  std::vector<ZRV2_h_node*> links;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) { links.push_back(link); });
  for (ZRV2_h_node* const link : links) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d == from) continue;
    if (d->kind == PARALLEL || d->kind == PERPENDICULAR) {
      ZRV2_g_node* const y = zrv2_walk::far_node(link);
      if (y != nullptr && zrv2_reduce_direction_cycles(y, p, mark, d, nullptr) != 0) {
        mark.clear_mark(g);
        return 1;
      }
      continue;
    }
    if (d->kind != PATTERN || d->get_star_third_end() != p || !reducible(d)) continue;
    ZRV2_g_node* const s = d->get_star_node();
    if (s == nullptr || s == star) continue;
    ZRV2_g_node* const partner = link->star_partner();
    if (partner != nullptr && zrv2_reduce_direction_cycles(partner, p, mark, d, s) != 0) {
      if (ZRV2_star_node* const sn = zrv2_as_star(s)) sn->reduce_once();
    }
  }
  // 4.
  return 0;
}

void zrv2_reduce_circular_direction_relations(ZRV2_stack<ZRV2_g_node>& hubs) {
  // Stack order: the newest hub first.
  // 1.
  for (std::size_t h = 0; h < hubs.count(); ++h) {
    ZRV2_pattern_node* const p = circular_pattern_of(hubs.at(h));
    if (p == nullptr) continue;
    for (ZRV2_h_node* const link : reducible_pattern_links(p)) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (!link->is_active() || !reducible(d)) continue;
      ZRV2_g_node* const g1 = d->get_star_first_end();
      ZRV2_g_node* const g2 = d->get_star_second_end();
      if (g1 == nullptr || g2 == nullptr || g1->has_direction(1) == 0) continue;
      if (g1->same_direction_class(g2) != 0) zrv2_reduce_parallel_pattern_stars(g1, p, nullptr);
      else if (g1->opposite_direction_class(g2) != 0) zrv2_reduce_parallel_pattern_stars(g1, p, d->get_star_node());
      else zrv2_reduce_all_but_heaviest(g1, g2, p);
    }
  }
  // 2.
  for (std::size_t h = 0; h < hubs.count(); ++h) {
    ZRV2_pattern_node* const p = circular_pattern_of(hubs.at(h));
    if (p == nullptr) continue;
    ZRV2_auto_reset_flag mark(static_cast<ZRV2_g_node*>(p));
    if (mark.bit() == 0) continue;
    for (ZRV2_h_node* const link : reducible_pattern_links(p)) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (!link->is_active() || !reducible(d)) continue;
      ZRV2_g_node* const g1 = d->get_star_first_end();
      if (g1 == nullptr || g1->has_direction(1) == 0 || mark.is_marked(g1)) continue;
      zrv2_reduce_direction_cycles(g1, p, mark, nullptr, nullptr);
    }
    // The mark clears every node it reached when it ends.
  }
}

void zrv2_pattern_direction_stars(const std::vector<ZRV2_pin_hub*>& hubs) {
  ZRV2_stack<ZRV2_g_node> stack;
  // Pushed in the order met, so the stack hands the last met first.
  for (ZRV2_pin_hub* hub : hubs) stack.push(hub);
  zrv2_reduce_circular_direction_relations(stack);
}
