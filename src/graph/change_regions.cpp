// Change regions and inconsistency marking of geometry nodes.

#include "graph/change_regions.h"

#include <vector>

#include "graph/all_connected_search.h"
#include "graph/rigid_motion.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "resolve/resolved_set.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;

namespace {

// Constraint flag word bit that lets a change region cross an inactive link.
constexpr std::uint32_t kCrossesChangeRegionFlag = 0x4000u;
// Geometry flag word bit: the node may be refined as not consistent.
constexpr std::uint32_t kRefinableFlag = 0x4u;
// Resolving group kinds of the region searches.
constexpr int kGroupNumerical = 3;

bool is_fixed_or_frozen_public(ZRV2_g_node* g) {
  return zrv2_is_public_kind(g->kind()) && (g->fixity == kFixityFixed || g->fixity == kFixityFrozen);
}

bool is_composite_phase(ZRV2_g_node* g) {
  const ZRV2_solve_state* const state = g->solve_state();
  const int phase = zrv2_solve_phase(state);
  return phase == 2 || phase == 5 || phase == 6;
}

// The renormalise partner of both region visitors: the first end of the renormalised partner when
// that partner renormalises within one set.
ZRV2_g_node* partner_within_set(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_d_node* const q = d != nullptr ? d->get_renormalised_node_2() : nullptr;
  return q != nullptr && q->is_renormalise_within_set() != 0 ? q->first_end_node() : nullptr;
}

// A radius node answers 0; a renormalise radius node answers from the node it renormalises (its
// radius freedom), as a renormalise constraint does: 1 while that node stands for a split marker,
// whose cut the region searches must not cross.
int renormalise_r_node_test(ZRV2_v_node* r_node) {
  auto* const renormalise = dynamic_cast<ZRV2_renormalise_r_node*>(r_node);
  ZRV2_radius_freedom* const freedom = renormalise != nullptr ? renormalise->freedom() : nullptr;
  return freedom != nullptr && freedom->as_split_marker_const() != nullptr ? 1 : 0;
}

}  // namespace

// ---- Crossing rule ----

int zrv2_change_crosses(ZRV2_h_node* link, int all_links) {
  if (all_links != 0) return 1;
  if (link == nullptr) return 0;
  ZRV2_d_node* const d = constraint_of(link);
  if (d != nullptr && (d->get_equal_group_node() != nullptr || d->kind == EQUAL_DISTANCE ||
                       d->kind == EQUAL_PARAMETER || d->test_flag(kCrossesChangeRegionFlag)))
    return 1;
  if (link->is_active()) return 1;
  if (link->partner != nullptr && link->partner->is_active()) return 1;
  if (d == nullptr) return 0;
  for (ZRV2_h_node* const end : {link, link->partner}) {
    ZRV2_g_node* const g = end != nullptr ? end->owner_node() : nullptr;
    ZRV2_g_node* const group = g != nullptr ? g->resolving_owner : nullptr;
    if (group != nullptr && group->holds_constraint(d) != 0) return 1;
  }
  return 0;
}

// ---- Not-changed region ----

void ZRV2_not_changed_data::mark_node_changed(ZRV2_g_node* node) {
  if (extra_mark != nullptr) {
    node->mark_changed(0);
    extra_mark->mark(node);
  } else {
    node->mark_changed(1);
  }
}

int ZRV2_not_changed_data::accept_g_node(ZRV2_g_node* node) {
  mark_node_changed(node);
  if (reset_cluster != 0 && node->underdefined_flags != -1) node->underdefined_flags = 0;
  return is_fixed_or_frozen_public(node) ? 0 : 1;
}

int ZRV2_not_changed_data::follow_end_link(ZRV2_h_node* link) {
  if (zrv2_change_crosses(link, all_links) == 0) return 0;
  if (ZRV2_v_node* const v = link->node()) v->lower_status(NOT_CHANGED);
  return 1;
}

int ZRV2_not_changed_data::accept_e_node(ZRV2_e_node* node) {
  if (node != nullptr) node->lower_status(NOT_CHANGED);
  return 1;
}

int ZRV2_not_changed_data::follow_split_source(ZRV2_g_node* node) { return node->split_flag_set(); }

ZRV2_g_node* ZRV2_not_changed_data::renormalise_partner(ZRV2_h_node* link) { return partner_within_set(link); }

int ZRV2_not_changed_data::follow_resolving_group(ZRV2_g_node* node) {
  ZRV2_g_node* const group = node->resolving_owner;
  if (group == nullptr) return 0;
  const int k = node->resolving_group_kind();
  if (k == 1 || k == 2 || (k >= 5 && k <= 9) || (k == kGroupNumerical && group->status > NOT_CHANGED))
    mark_node_changed(group);
  return 0;
}

int ZRV2_not_changed_data::follow_renormalise_r_node(ZRV2_v_node* r_node) {
  return renormalise_r_node_test(r_node) == 0 ? 1 : 0;
}

int ZRV2_not_changed_data::enter_equal_group(ZRV2_ap_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (ZRV2_g_node* const group = d != nullptr ? d->get_equal_group_node() : nullptr) group->lower_status(NOT_CHANGED);
  return 1;
}

// ---- Transform reset ----

void ZRV2_reset_transforms_data::reset_node(ZRV2_g_node* node) {
  if (region_mark != nullptr && !region_mark->is_marked(node)) return;
  if (node->is_fixed_or_frozen() == 0) node->reset_current_transform(1);
  if (region_mark != nullptr) region_mark->clear_mark(node);
}

int ZRV2_reset_transforms_data::accept_g_node(ZRV2_g_node* node) {
  reset_node(node);
  return is_fixed_or_frozen_public(node) ? 0 : 1;
}

int ZRV2_reset_transforms_data::follow_end_link(ZRV2_h_node* link) { return zrv2_change_crosses(link, 0); }

int ZRV2_reset_transforms_data::follow_split_source(ZRV2_g_node* node) { return node->split_flag_set(); }

ZRV2_g_node* ZRV2_reset_transforms_data::renormalise_partner(ZRV2_h_node* link) { return partner_within_set(link); }

int ZRV2_reset_transforms_data::follow_resolving_group(ZRV2_g_node* node) {
  ZRV2_g_node* const group = node->resolving_owner;
  if (group == nullptr) return 0;
  const int k = node->resolving_group_kind();
  if ((k >= 1 && k <= 3) || (k >= 5 && k <= 9)) reset_node(group);
  return 0;
}

int ZRV2_reset_transforms_data::follow_renormalise_r_node(ZRV2_v_node* r_node) {
  return renormalise_r_node_test(r_node) == 0 ? 1 : 0;
}

namespace {

// Lowers to `code` the constraints of a shortest path from a to b through constraints of relation
// bit `relation` (not both links inactive). Breadth first under a visit mark, each node once: the
// members of a resolved set are often a dense cluster of coincident geometry, through which a search
// over simple paths would not end in useful time when no such path exists.
void lower_relation_path(ZRV2_g_node* a, ZRV2_g_node* b, int relation, int code) {
  ZRV2_auto_reset_flag seen(zrv2_walk::pool_of(a));
  if (!zrv2_walk::usable(seen)) return;
  const std::uint32_t bit = 1u << relation;
  struct step {
    ZRV2_g_node* node;
    ZRV2_d_node* via;
    std::size_t from;
  };
  std::vector<step> steps{{a, nullptr, 0}};
  seen.mark(a);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    std::size_t reached = 0;
    ZRV2_g_node* const g = steps[i].node;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      if (reached != 0 || zrv2_walk::both_links_inactive(link)) return;
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (d == nullptr || far == nullptr || (d->relation_bits & bit) == 0 || seen.is_marked(far)) return;
      seen.mark(far);
      steps.push_back({far, d, i});
      if (far == b) reached = steps.size() - 1;
    });
    if (reached == 0) continue;
    for (std::size_t k = reached; k != 0; k = steps[k].from) steps[k].via->lower_status(code);
    return;
  }
}

}  // namespace

// ---- Status codes ----

int zrv2_refined_not_consistent_code(ZRV2_g_node* node) {
  if (node == nullptr) return NOT_CONSISTENT_UNKNOWN;
  if (node->as_numerical_g_node() != nullptr || is_composite_phase(node) || (node->flags & kRefinableFlag) == 0)
    return NOT_CONSISTENT_UNKNOWN;
  ZRV2_stack<ZRV2_g_node> component;
  ZRV2_stack<ZRV2_h_node> links;
  if (node->collect_component_flagged(component, &links) == 0) return NOT_CONSISTENT_UNKNOWN;
  if (component.count() == 0) return NOT_CONSISTENT_UNKNOWN;
  for (std::size_t i = 0; i < component.count(); ++i)
    if ((component.at(i)->flags & kRefinableFlag) == 0) return NOT_CONSISTENT_UNKNOWN;
  if (zrv2_rigid_motion_kept(component) == 0) return NOT_CONSISTENT_OTHER;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_v_node* const v = links.at(i)->node();
    if (v != nullptr && v->is_renormalise() != 0) return NOT_CONSISTENT_UNKNOWN;
  }
  return NOT_CONSISTENT_DIMENSIONS;
}

int zrv2_set_not_consistent_status(ZRV2_g_node* node, int code) {
  if (node == nullptr) return code;
  if (node->is_variable() != nullptr) {
    if (code == UNKNOWN) code = NOT_CONSISTENT_DIMENSIONS;
    node->set_status(code, 0);
    if (ZRV2_d_node* const driver = zrv2_variable_driving_d_node(node)) driver->lower_status(code);
    return code;
  }
  if (code != UNKNOWN && node->is_resolved_set() != 0) {
    // A resolved set given a code passes it to the constraints that tie its members together: for
    // each two consecutive members, those of a relation path between them (of direction for a line,
    // of common location otherwise). The set itself keeps its status.
    auto* const set = static_cast<ZRV2_resolved_set*>(node);
    for (int i = 1; i < set->link_count(); ++i) {
      ZRV2_g_node* const a = set->link(i - 1)->owner_node();
      ZRV2_g_node* const b = set->link(i)->owner_node();
      if (a == nullptr || b == nullptr || a == b) continue;
      const int relation = a->kind() == kGKindLine ? ZRV2_d_node::kRelationOffset : ZRV2_d_node::kRelationLocation;
      lower_relation_path(a, b, relation, code);
    }
    return code;
  }
  if (code == UNKNOWN) code = zrv2_refined_not_consistent_code(node);
  node->set_status(code, 0);
  zrv2_walk::for_active_links<ZRV2_ap_node>(node->r_links, [code](ZRV2_ap_node* link) {
    if (ZRV2_v_node* const r = link->node()) r->lower_status(code);
  });
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = node->attached_node(i);
    if (attached == nullptr) break;
    ZRV2_g_node* const set = attached->containing_set(0);
    if (set != nullptr && set != node) zrv2_set_not_consistent_status(set, code);
  }
  return code;
}

// ---- Regions ----

void zrv2_collect_not_changed_region(ZRV2_g_node* node, int reset_cluster, ZRV2_g_node* second, int all_links,
                                     ZRV2_flag* extra_mark) {
  ZRV2_stack<ZRV2_g_node> seconds;
  if (second != nullptr) seconds.push(second);
  zrv2_collect_not_changed_regions(node, reset_cluster, seconds, all_links, extra_mark);
}

void zrv2_collect_not_changed_regions(ZRV2_g_node* node, int reset_cluster, const ZRV2_stack<ZRV2_g_node>& seconds,
                                      int all_links, ZRV2_flag* extra_mark) {
  if (node == nullptr) return;
  ZRV2_not_changed_data visitor(zrv2_walk::pool_of(node), reset_cluster, all_links, extra_mark);
  if (visitor.bit() == 0) {
    visitor.release_mark();
    return;
  }
  ZRV2_stack<ZRV2_s_node> record;
  node->search_with_stack(&visitor, &record, 0, nullptr);
  for (std::size_t i = seconds.count(); i-- > 0;)
    if (ZRV2_g_node* const second = seconds.at(i)) second->search_with_stack(&visitor, &record, 0, nullptr);
  zrv2_record_stack_unmark(record, visitor);
  visitor.release_mark();
}

void zrv2_reset_region_transforms(ZRV2_g_node* node, ZRV2_flag* region_mark) {
  if (node == nullptr) return;
  ZRV2_reset_transforms_data visitor(region_mark, zrv2_walk::pool_of(node));
  if (visitor.bit() == 0) {
    visitor.release_mark();
    return;
  }
  node->search_with_stack(&visitor, nullptr, 1, nullptr);
}

void zrv2_mark_not_consistent_region(ZRV2_g_node* node, int code) {
  if (node == nullptr || node->end_links == nullptr || node->end_links->active_count == 0) return;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_walk::for_active_links(node->end_links, [&links](ZRV2_h_node* link) { links.push(link); });
  node->spread_not_consistent(links, code);
}
