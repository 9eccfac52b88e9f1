// The geometry node's step in the all-connected graph searches, the search runner on a node, the
// NOT_CONSISTENT regions spread by such searches, and the shared-partner search of two nodes.

#include "evaluate/dimension_system.h"
#include "graph/all_connected_data.h"
#include "graph/not_consistent_data.h"
#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "nodes/r_node.h"
#include "resolve/neighbourhood.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// Budget units one level of the recursive step takes from its system.
constexpr std::int32_t kSearchBudgetPerLevel = 70;

// Takes one level's budget for the step's lifetime.
class BudgetLevel {
 public:
  explicit BudgetLevel(ZRV2_idimension_system* system) : system_(system) {
    if (system_ != nullptr) system_->take_budget(kSearchBudgetPerLevel);
  }
  ~BudgetLevel() {
    if (system_ != nullptr) system_->give_budget(kSearchBudgetPerLevel);
  }
  BudgetLevel(const BudgetLevel&) = delete;
  BudgetLevel& operator=(const BudgetLevel&) = delete;
  bool exhausted() const { return system_ != nullptr && system_->recursion_budget < 0; }

 private:
  ZRV2_idimension_system* system_;
};

// The variable geometry node behind a driving link, visited by way of that link.
void visit_variable(ZRV2_all_connected_data* search, ZRV2_ap_node* link, void* arg) {
  if (link == nullptr || search->follow_variable(link) == 0) return;
  if (ZRV2_g_node* const variable = link->owner_node()) variable->visit_connected(search, link, arg);
}

}  // namespace

int ZRV2_g_node::visit_connected(ZRV2_all_connected_data* search, ZRV2_ap_node* via, void* arg) {
  if (search == nullptr || search->mark == nullptr || search->mark->bit() == 0) return 0;
  if (search->is_stopped(this) != 0 || search->mark->is_marked(this)) return 0;
  search->mark->mark(this);  // marks and notes the node
  if (search->accept_g_node(this) == 0) return search->after_visit(this, via);
  BudgetLevel level(dimension_system());
  if (level.exhausted() && search->continue_after_budget(this, via) == 0) return search->after_visit(this, via);

  // a. The constraints, but renormalisation constraints only for members of a non-rigid set.
  ZRV2_g_node* const set = containing_set(0);
  const bool in_non_rigid_set = set != nullptr && set->kind() != kGKindSet;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    if (link == via) return;
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || (d->is_renormalise() != 0 && !in_non_rigid_set)) return;
    if (search->follow_end_link(link) != 0 && link->partner != nullptr)
      if (ZRV2_g_node* const partner = link->partner->owner_node()) partner->visit_connected(search, link->partner, arg);
    if (d->variable_link != nullptr) {
      visit_variable(search, d->variable_link, arg);
    } else if (ZRV2_g_node* const group = d->get_equal_group_node()) {
      if (search->enter_equal_group(link) != 0) group->visit_connected(search, link, arg);
    }
  });
  // b.-f. Attached nodes, split original, base node, resolving owner, containing set.
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = attached_node(i);
    if (attached == nullptr) break;
    if (search->follow_attached_node(attached) != 0) attached->visit_connected(search, nullptr, arg);
  }
  if (ZRV2_g_node* const original = get_split_original())
    if (search->follow_split_source(this) != 0) original->visit_connected(search, nullptr, arg);
  if (ZRV2_g_node* const base = get_base_node())
    if (search->follow_copy_source(this) != 0) base->visit_connected(search, nullptr, arg);
  if (resolving_owner != nullptr && search->follow_resolving_group(this) != 0)
    resolving_owner->visit_connected(search, nullptr, arg);
  if (set != nullptr && search->follow_containing_set(set) != 0) set->visit_connected(search, nullptr, arg);
  // g. Radius nodes: the variables that drive them.
  zrv2_walk::for_all_links<ZRV2_ap_node>(r_links, [&](ZRV2_ap_node* link) {
    if (search->follow_r_node(link) == 0) return;
    if (ZRV2_v_node* const r = link->node()) visit_variable(search, r->variable_link, arg);
  });
  // h. Renormalisation constraints: the node the visitor names for each.
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->is_renormalise() == 0) return;
    if (ZRV2_g_node* const named = search->renormalise_partner(link)) named->visit_connected(search, nullptr, arg);
  });
  // i. Active renormalisation radius nodes: their radius freedom.
  zrv2_walk::for_active_links<ZRV2_hr_node>(r_links, [&](ZRV2_hr_node* link) {
    ZRV2_v_node* const v = link->node();
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    if (r == nullptr || r->is_renormalise() == 0 || search->follow_renormalise_r_node(r) == 0) return;
    if (ZRV2_g_node* const freedom = r->radius_freedom()) freedom->visit_connected(search, nullptr, arg);
  });
  // PROVISIONAL: j. offset curves (offset_refs) and k. curve-function terms (cf_links) are not
  // offered: the offset node kinds and the curve-function link list are not built.
  return search->after_visit(this, via);
}

int ZRV2_g_node::search_with(ZRV2_all_connected_data* visitor) {
  return visitor != nullptr ? visit_connected(visitor, nullptr, nullptr) : 0;
}

// ---- Inconsistency regions ----

namespace {

void spread_region_from(ZRV2_g_node* g, int code) {
  std::uint32_t* const pool = zrv2_walk::pool_of(g);
  if (pool == nullptr) return;
  ZRV2_auto_reset_flag mark(pool);
  if (!zrv2_walk::usable(mark)) return;
  ZRV2_not_consistent_data visitor(code, mark);
  g->visit_connected(&visitor, nullptr, nullptr);
}

}  // namespace

void ZRV2_g_node::mark_not_consistent_from(ZRV2_g_node* other, int code) {
  set_status(code, 0);
  spread_region_from(this, code);
  if (other != nullptr) {
    other->set_status(code, 0);
    spread_region_from(other, code);
  }
}

void ZRV2_g_node::spread_not_consistent(ZRV2_stack<ZRV2_h_node>& constraints, int code) {
  const std::size_t n = constraints.count();
  if (n == 0) return;
  std::uint32_t* const pool = zrv2_walk::pool_of(this);
  if (pool == nullptr) return;
  ZRV2_auto_reset_flag mark(pool);
  if (!zrv2_walk::usable(mark)) return;
  ZRV2_not_consistent_data visitor(code, mark);
  ZRV2_stack<ZRV2_g_node> region;
  auto add_region = [&](ZRV2_g_node* g) {
    if (g == nullptr) return;
    for (std::size_t i = 0; i < region.count(); ++i)
      if (region.at(i) == g) return;
    region.push(g);
  };
  if (n == 1) {
    add_region(far_node(constraints.at(0)));
  } else if (n <= 3) {
    // The ends the constraints share form the common pair or triangle.
    for (std::size_t i = 0; i < n; ++i) {
      ZRV2_g_node* const ends[2] = {constraints.at(i)->owner_node(), far_node(constraints.at(i))};
      for (ZRV2_g_node* const end : ends)
        for (std::size_t j = 0; j < n; ++j) {
          if (j == i) continue;
          if (constraints.at(j)->owner_node() == end || far_node(constraints.at(j)) == end) add_region(end);
        }
    }
    // Constraints that share no end: their far ends joined through a shared constraint partner.
    for (std::size_t i = 0; region.empty() && i + 1 < n; ++i) {
      ZRV2_g_node* const a = far_node(constraints.at(i));
      ZRV2_g_node* const b = far_node(constraints.at(i + 1));
      if (a != nullptr && b != nullptr && zrv2_find_shared_constraint_partner(a, b, 0) != nullptr) {
        add_region(a);
        add_region(b);
      }
    }
  }
  for (std::size_t i = region.count(); i-- > 0;) {
    ZRV2_g_node* const g = region.at(i);
    g->set_status(code, 0);
    g->visit_connected(&visitor, nullptr, nullptr);
  }
  // Last, from every constraint's first end, past the region already marked.
  for (std::size_t i = n; i-- > 0;) {
    ZRV2_d_node* const d = constraint_of(constraints.at(i));
    if (ZRV2_g_node* const first = d != nullptr ? d->first_end_node() : nullptr)
      first->visit_connected(&visitor, nullptr, nullptr);
  }
}

// ---- Shared constraint partner ----

ZRV2_v_node* zrv2_find_shared_constraint_partner(ZRV2_g_node* a, ZRV2_g_node* b, int through_r_nodes) {
  if (a == nullptr || b == nullptr) return nullptr;
  std::uint32_t* const pool = zrv2_walk::pool_of(a);
  if (pool == nullptr) return nullptr;
  ZRV2_auto_reset_flag mark_a(pool);
  ZRV2_auto_reset_flag mark_b(pool);
  if (!zrv2_walk::usable(mark_a) || !zrv2_walk::usable(mark_b)) return nullptr;
  ZRV2_stack<ZRV2_g_node> near_a, near_b;
  if (zrv2_collect_neighbourhood(a, near_a, mark_a, 0) == 0) return nullptr;
  if (zrv2_collect_neighbourhood(b, near_b, mark_b, 0) == 0) return nullptr;
  for (std::size_t i = near_a.count(); i-- > 0;) {
    ZRV2_v_node* found = nullptr;
    zrv2_walk::for_active_links(near_a.at(i)->end_links, [&](ZRV2_h_node* link) {
      if (found == nullptr && mark_b.is_marked(far_node(link))) found = link->node();
    });
    if (found != nullptr) return found;
  }
  if (through_r_nodes == 0) return nullptr;
  for (std::size_t i = near_b.count(); i-- > 0;) {
    ZRV2_v_node* found = nullptr;
    zrv2_walk::for_all_links<ZRV2_ap_node>(near_b.at(i)->r_links, [&](ZRV2_ap_node* link) {
      ZRV2_v_node* const v = link->node();
      ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
      if (found == nullptr && r != nullptr && mark_a.is_marked(r->radius_freedom())) found = r;
    });
    if (found != nullptr) return found;
  }
  return nullptr;
}
