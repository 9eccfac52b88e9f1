// The constraint re-check after a profile evaluation and the exchange of the reference positions
// that the profile component asks for between its evaluations.

#include <cstdint>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/help_state_exchange.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/constraint_recheck.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_status.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"

namespace {

// How the re-check treats a constraint: `unsolved` (mark A) counts as a problem without a check;
// `plain_status` (mark B) takes its lowered status directly instead of through lower_status.
struct recheck_entry {
  ZRV2_v_node* node = nullptr;
  bool unsolved = false;
  bool plain_status = false;
};

bool inactive(ZRV2_h_node* link) { return link != nullptr && !link->is_active(); }

bool fixed_ordinary(ZRV2_g_node* g) { return !zrv2_is_internal_kind(g->kind()) && g->fixity == kFixityFixed; }

// The public status a constraint that lost an end link takes from what replaced it: the combined
// status of its related constraints (those not held), else the worse status of its two ends. False
// when there is none (both ends fixed, or nothing to derive from).
bool released_status(ZRV2_d_node* d, int* out) {
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr || (fixed_ordinary(a) && fixed_ordinary(b))) return false;
  int found = -1;
  ZRV2_stack<ZRV2_d_node> related;
  if (d->related_constraints(related) != 0) {
    for (std::size_t i = related.count(); i-- > 0;) {
      ZRV2_d_node* const c = related.at(i);
      if (c->test_flag(ZRV2_d_node::kHeld)) continue;
      found = found < 0 ? c->public_status : zrv2_combine_public_status(found, c->public_status);
    }
  } else {
    const int g = a->public_status > b->public_status ? a->public_status : b->public_status;
    if (g != G_UNKNOWN && g != G_FIXED && g != G_FROZEN) found = zrv2_d_status_of_g_status(g);
  }
  if (found < 0) return false;
  *out = found;
  return true;
}

// The combined public status of a node from its own derived status.
int combined_status(ZRV2_v_node* v) { return v->combined_public_status(v->derive_public_status()); }

bool both_links_inactive(ZRV2_d_node* d) { return inactive(d->first_link()) && inactive(d->second_link()); }

}  // namespace

bool zrv2_recheck_constraints(ZRV2_idimension_system* system, int* problem) {
  if (problem != nullptr) *problem = 0;
  if (system == nullptr) return true;
  ZRV2_idimension_system& s = *system;
  ZRV2_manager_globals* const ctx = s.context();
  // 1-3. The classification of every node (marks A and B as entries, in list order).
  std::vector<recheck_entry> constraints;
  s.d_list.for_each_flat([&](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr || d->test_flag(ZRV2_d_node::kSwitchedOff)) return;  // not part of the model while off
    int p = combined_status(d);
    int released = 0;
    if ((inactive(d->first_link()) || inactive(d->second_link())) && released_status(d, &released))
      p = zrv2_combine_public_status(p, released);
    const bool second_class = d->solving_class() == 2;
    recheck_entry e;
    e.node = d;
    if (p == D_SOLVED) {
      e.plain_status = second_class;
    } else {
      e.unsolved = !second_class;
      e.plain_status = second_class && p != 10;
    }
    constraints.push_back(e);
  });
  std::vector<recheck_entry> others;
  auto add_other = [&](ZRV2_v_node* v) { others.push_back({v, combined_status(v) != D_SOLVED, false}); };
  s.hxb_d_list.for_each_flat([&](ZRV2_v_node* v) {
    if (v->is_hxb_loop() != 0) add_other(v);
  });
  s.r_list.for_each_flat(add_other);
  s.e_list.for_each_flat(add_other);

  // 4. The checks: constraints with a live end link first, then those released at both ends.
  bool all_hold = true;
  auto check = [&](const recheck_entry& e) {
    if (e.unsolved) {
      if (problem != nullptr) *problem = 2;
      return;
    }
    if (e.node->check_satisfied(ctx, 0) != 0) return;
    if (problem != nullptr) *problem = 2;
    all_hold = false;
    ZRV2_stack<ZRV2_g_node> region;
    if (ZRV2_d_node* const d = e.node->to_d_node()) {
      if (ZRV2_g_node* const b = d->second_end_node()) region.push(b);
      if (ZRV2_g_node* const a = d->first_end_node()) a->collect_not_changed_region(region);
    } else if (auto* const r = dynamic_cast<ZRV2_r_node*>(e.node)) {
      if (r->geometry_node != nullptr) r->geometry_node->collect_not_changed_region(region);
    }
    if (e.plain_status) e.node->set_status(NOT_CONSISTENT_UNKNOWN, 0);
    else e.node->lower_status(NOT_CONSISTENT_UNKNOWN);
  };
  for (const recheck_entry& e : constraints)
    if (!both_links_inactive(e.node->to_d_node())) check(e);
  for (const recheck_entry& e : constraints)
    if (both_links_inactive(e.node->to_d_node())) check(e);
  for (const recheck_entry& e : others) check(e);
  return all_hold;
}

bool zrv2_manager_recheck_constraints(ZRV2_manager* manager) {
  ZRV2_node_list* const systems = manager != nullptr ? manager->systems : nullptr;
  if (systems == nullptr || systems->head == nullptr) return true;
  ZRV2_manager_globals* const context = manager->context;
  std::vector<ZRV2_idimension_system*> order;
  ZRV2_node* n = systems->head;
  do {
    order.push_back(static_cast<ZRV2_idimension_system*>(n));
    n = n->next;
  } while (n != nullptr && n != systems->head);
  // The work stack is visited from its top: the last system of the list first.
  for (std::size_t i = order.size(); i-- > 0;) zrv2_recheck_constraints(order[i], nullptr);
  for (std::size_t i = order.size(); i-- > 0;) {
    ZRV2_idimension_system* const s = order[i];
    if (s->statistics.parametrics > 0) {
      s->unknown_list.update_parametric_dependants(context, 0);
      s->resolved_list.update_parametric_dependants(context, 0);
      s->unresolved_list.update_parametric_dependants(context, 0);
    }
    if (s->statistics.splines > 0 || s->statistics.conics > 0) s->refresh_curve_data(0, 1);
  }
  return true;
}

void zrv2_swap_reference_state(ZRV2_manager* manager, int mode) {
  ZRV2_node_list* const systems = manager != nullptr ? manager->systems : nullptr;
  if ((mode != 0 && mode != 1) || systems == nullptr || systems->head == nullptr) return;
  ZRV2_node* n = systems->head;
  do {
    auto* const s = static_cast<ZRV2_idimension_system*>(n);
    for (ZRV2_g_node_list* list :
         {static_cast<ZRV2_g_node_list*>(&s->unknown_list), static_cast<ZRV2_g_node_list*>(&s->resolved_list),
          static_cast<ZRV2_g_node_list*>(&s->unresolved_list)}) {
      if (mode == 0) list->get_geometry_value_1_all();
      else list->get_geometry_value_2_all();
    }
    zrv2_exchange_help_states(s->d_list, mode == 0);
    n = n->next;
  } while (n != nullptr && n != systems->head);
}

void zrv2_capture_curve_snapshots(ZRV2_idimension_system* system, int force) {
  if (system == nullptr) return;
  if (force == 0 && system->statistics.splines == 0 && system->statistics.conics == 0) return;
  // The list operation visits set members and skips copies (a node whose original is another).
  system->unknown_list.apply_curve_operation(kCurveCaptureSaved);
  system->resolved_list.apply_curve_operation(kCurveCaptureSaved);
  system->unresolved_list.apply_curve_operation(kCurveCaptureSaved);
}

namespace {

// The node's own step of the not-changed pass.
void clear_change_state(ZRV2_g_node* g) {
  if (g->as_variable() != nullptr) {
    if (g->value_state_record() != nullptr) g->set_value_state(1, 0.0);
    return;
  }
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->set_reset_flag(0);
}

// Pushes the members of a node's member list so that they come off the stack in list order.
void push_members(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_node_list* const members = g->member_list();
  if (members == nullptr || members->head == nullptr || members->is_g_node_list() == 0) return;
  ZRV2_node* const first = members->head;
  ZRV2_node* n = first->prev;
  for (;;) {
    stack.push(static_cast<ZRV2_g_node*>(n));
    if (n == first || n == nullptr) break;
    n = n->prev;
  }
}

}  // namespace

bool zrv2_not_changed_pass(ZRV2_g_node_list* list, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& stack) {
  if (list == nullptr || list->head == nullptr) return true;
  ZRV2_node* const first = list->head;
  ZRV2_node* n = first;
  do {
    stack.clear();
    stack.push(static_cast<ZRV2_g_node*>(n));
    while (ZRV2_g_node* const g = stack.pop()) {
      if (mark.is_marked(g)) continue;
      mark.mark(g);
      clear_change_state(g);
      push_members(g, stack);
    }
    n = n->next;
  } while (n != nullptr && n != first);
  return true;
}

bool zrv2_mark_unchanged_regions(ZRV2_manager* manager) {
  ZRV2_node_list* const systems = manager != nullptr ? manager->systems : nullptr;
  if (systems == nullptr || systems->head == nullptr) return true;
  bool all = true;
  ZRV2_stack<ZRV2_g_node> stack;
  ZRV2_node* n = systems->head;
  do {
    auto* const s = static_cast<ZRV2_idimension_system*>(n);
    ZRV2_auto_reset_flag mark(&manager->context->flag_pool);
    for (ZRV2_g_node_list* list :
         {static_cast<ZRV2_g_node_list*>(&s->resolved_list), static_cast<ZRV2_g_node_list*>(&s->unknown_list),
          static_cast<ZRV2_g_node_list*>(&s->unresolved_list), static_cast<ZRV2_g_node_list*>(&s->level_1_list)})
      all = zrv2_not_changed_pass(list, mark, stack) && all;
    n = n->next;
  } while (n != nullptr && n != systems->head);
  return all;
}
