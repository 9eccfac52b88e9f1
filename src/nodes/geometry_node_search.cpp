// The geometry node's step in the all-connected graph searches, the search runner on a node, the
// NOT_CONSISTENT regions spread by such searches, and the shared-partner search of two nodes.

#include "evaluate/dimension_system.h"
#include "graph/all_connected_data.h"
#include "graph/all_connected_search.h"
#include "graph/not_consistent_data.h"
#include "manager/stack.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "resolve/neighbourhood.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// The variable geometry node behind a driving link, offered without via when the visitor follows it.
void offer_variable(ZRV2_all_connected_search* strategy, ZRV2_ap_node* link) {
  if (link == nullptr || strategy->visitor->follow_variable(link) == 0) return;
  if (ZRV2_g_node* const variable = link->owner_node()) strategy->visit_via(variable, nullptr);
}

}  // namespace

int ZRV2_g_node::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  if (strategy == nullptr || strategy->visitor == nullptr) return 0;
  ZRV2_all_connected_data* const visitor = strategy->visitor;
  // A mark without a bit could not tell a visited node: such a search expands nothing.
  if (visitor->bit() == 0 || visitor->is_stopped(this) != 0 || visitor->is_marked(this))
    return visitor->after_visit(this, via);
  visitor->set_mark(this);
  if (visitor->accept_g_node(this) == 0) return visitor->after_visit(this, via);

  // Constraints, the one just crossed excepted. Constraints inside one set are crossed only from the
  // member list of a set that is not rigid.
  ZRV2_g_node* const set = zrv2_owning_set(this);
  const bool crosses_within_set = set != nullptr && set->kind() != kGKindSet;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    if (link == via) return;
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->is_within_one_set() != 0 && !crosses_within_set) return;
    if (visitor->follow_end_link(link) == 0) return;
    if (link->partner != nullptr)
      if (ZRV2_g_node* const partner = link->partner->owner_node()) strategy->visit_via(partner, link->partner);
    if (d == nullptr) return;
    if (d->variable_link != nullptr) {
      if (visitor->follow_variable(d->variable_link) != 0)
        if (ZRV2_g_node* const variable = d->variable_link->owner_node()) strategy->visit_via(variable, nullptr);
    } else if (ZRV2_g_node* const group = d->get_equal_group_node()) {
      // The group node takes its own step (follow_equal_group_member, equal_group_done). The
      // visitor is asked here, with the member's own link, rather than by the group step with the
      // group link: every visitor reads the member constraint (its kind, its group) from that link.
      if (visitor->enter_equal_group(link) != 0) strategy->visit_via(group, link);
    }
  });
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = attached_node(i);
    if (attached == nullptr) break;
    if (visitor->follow_attached_node(attached) != 0) strategy->visit_via(attached, nullptr);
  }
  if (ZRV2_g_node* const original = get_split_original())
    if (visitor->follow_split_source(this) != 0) strategy->visit_via(original, nullptr);
  if (ZRV2_g_node* const base = partial_copy_source())
    if (visitor->follow_copy_source(this) != 0) strategy->visit_via(base, nullptr);
  if (resolving_owner != nullptr && visitor->follow_resolving_group(this) != 0)
    strategy->visit_via(resolving_owner, nullptr);
  if (set != nullptr && visitor->follow_containing_set(set) != 0) strategy->visit_via(set, nullptr);
  // Radius nodes: the variables that drive them.
  zrv2_walk::for_all_links<ZRV2_ap_node>(r_links, [&](ZRV2_ap_node* link) {
    if (visitor->follow_r_node(link) == 0) return;
    if (ZRV2_v_node* const r = link->node()) offer_variable(strategy, r->variable_link);
  });
  // Renormalise constraints, the via included: the node the visitor names for each.
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->is_renormalise() == 0) return;
    if (ZRV2_g_node* const named = visitor->renormalise_partner(link)) strategy->visit_via(named, nullptr);
  });
  // Active renormalise radius nodes: the geometry each renormalises.
  zrv2_walk::for_active_links<ZRV2_hr_node>(r_links, [&](ZRV2_hr_node* link) {
    ZRV2_v_node* const v = link->node();
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    if (r == nullptr || r->is_renormalise() == 0 || visitor->follow_renormalise_r_node(r) == 0) return;
    if (ZRV2_g_node* const renormalised = r->radius_freedom()) strategy->visit_via(renormalised, nullptr);
  });
  // Offset nodes built on this node.
  if (offset_refs != nullptr && offset_refs->head != nullptr) {
    ZRV2_node* ref = offset_refs->head;
    do {
      ZRV2_node* const next = ref->next;
      ZRV2_g_node* const offset = static_cast<ZRV2_offset_ref_node*>(ref)->offset_node;
      if (offset != nullptr && visitor->follow_offset_node(offset) != 0) strategy->visit_via(offset, nullptr);
      ref = next;
    } while (offset_refs != nullptr && ref != offset_refs->head);
  }
  // Curve-function terms: a new root at each equation.
  zrv2_walk::for_all_links<ZRV2_ap_node>(cf_links, [&](ZRV2_ap_node* link) {
    if (visitor->follow_cf_node(link) == 0) return;
    auto* const term = static_cast<ZRV2_cf_node*>(link);
    if (ZRV2_e_node* const equation = term->equation_node()) strategy->start_at(equation);
  });
  return visitor->after_visit(this, via);
}

ZRV2_g_node* zrv2_owning_set(const ZRV2_g_node* node) {
  ZRV2_node_list* const list = node != nullptr ? node->owner_list : nullptr;
  if (list == nullptr || list->is_g_node_list() == 0) return nullptr;
  const auto* const g_list = static_cast<const ZRV2_g_node_list*>(list);
  if (g_list->is_set_member_list() == 0) return nullptr;
  return static_cast<const ZRV2_set_g_node_list*>(g_list)->owner;
}

int ZRV2_g_node::search_with(ZRV2_all_connected_data* visitor) {
  if (visitor == nullptr) return 0;
  ZRV2_depth_first_recursive_search strategy(visitor, dimension_system());
  return strategy.visit_via(this, nullptr);
}

int ZRV2_g_node::search_recursive(ZRV2_all_connected_data* visitor, ZRV2_stack<ZRV2_s_node>* record_out,
                                  int clear_marks, int release_mark) {
  return zrv2_search_recursive(this, visitor, record_out, clear_marks, release_mark);
}

void ZRV2_g_node::search_with_stack(ZRV2_all_connected_data* visitor, ZRV2_stack<ZRV2_s_node>* record_out,
                                    int clear_and_release, ZRV2_ap_node* via) {
  zrv2_search_with_stack(this, visitor, record_out, clear_and_release, via);
}

// ---- Inconsistency regions ----

namespace {

void spread_region_from(ZRV2_g_node* g, int code) {
  std::uint32_t* const pool = zrv2_walk::pool_of(g);
  if (pool == nullptr) return;
  ZRV2_auto_reset_flag mark(pool);
  if (!zrv2_walk::usable(mark)) return;
  ZRV2_not_consistent_data visitor(code, mark);
  g->search_with(&visitor);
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
    g->search_with(&visitor);
  }
  // Last, from every constraint's first end, past the region already marked.
  for (std::size_t i = n; i-- > 0;) {
    ZRV2_d_node* const d = constraint_of(constraints.at(i));
    if (ZRV2_g_node* const first = d != nullptr ? d->first_end_node() : nullptr) first->search_with(&visitor);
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
