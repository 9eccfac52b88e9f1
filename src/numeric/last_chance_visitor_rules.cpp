// The rules of the last-chance graph visitors: which nodes and links each search takes.

#include "foundation/containers/flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "numeric/last_chance_context.h"
#include "numeric/last_chance_visitors.h"

namespace {

// Folds a null link and a missing partner into one null result, so callers need a single test
// before using the geometry at the far end.
ZRV2_g_node* far_owner(const ZRV2_h_node* link) {
  return link != nullptr && link->partner != nullptr ? link->partner->owner_node() : nullptr;
}

bool has_chain_inner_bit(const ZRV2_g_node* g) {
  return g != nullptr && (g->flags & ZRV2_g_node::kChainInnerClusterFlag) != 0;
}

// The equality-group member behind a group link.
ZRV2_equal_d_node* member_of(ZRV2_ap_node* link) {
  // The cast is unchecked, so only links that belong to an equality group may be passed in.
  return link != nullptr ? static_cast<ZRV2_hes_node*>(link)->member() : nullptr;
}

// The group node of the constraint behind an end link, or null.
ZRV2_g_node* equal_group_of(ZRV2_ap_node* link) {
  ZRV2_v_node* const v = link != nullptr ? link->node() : nullptr;
  ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
  return d != nullptr ? d->get_equal_group_node() : nullptr;
}

// The constraint of the group's closing member, or null without one.
ZRV2_v_node* closing_constraint(ZRV2_g_node* group) {
  ZRV2_hes_node* const last = zrv2_equal_group_last_member(group);
  return last != nullptr ? last->member() : nullptr;
}

// The constraint a renormalise constraint renormalises (itself when it names none).
ZRV2_d_node* renormalised_constraint(ZRV2_h_node* link) {
  ZRV2_v_node* const v = link != nullptr ? link->node() : nullptr;
  ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
  if (d == nullptr) return nullptr;
  // A constraint that is not a d node has already given null above, so the fallback to itself
  // applies only to real d nodes.
  ZRV2_d_node* const renormalised = d->get_renormalised_node();
  return renormalised != nullptr ? renormalised : d;
}

bool both_ends_placed(ZRV2_d_node* d) {
  return d != nullptr && zrv2_lc_is_placed(d->first_end_node()) != 0 && zrv2_lc_is_placed(d->second_end_node()) != 0;
}

}  // namespace

// ---- ZRV2_last_chance_data ----

void ZRV2_last_chance_data::collect_geometry(ZRV2_g_node* node) {
  if (node == nullptr || collection_mark == nullptr || collection_mark->is_marked(node)) return;
  // The member flag is handed over directly because nothing below refuses the node. accept_g_node
  // can still turn its node down, so it uses a local flag first.
  const bool held = zrv2_lc_is_held_back(node, failed_node, first_pass, &held_for_order) != 0;
  ZRV2_stack<ZRV2_node>* const target = held ? working_held : working_group;
  if (target != nullptr) target->push(node);
  // The mark is set even when the target stack is null, so a node is judged once per ring whether
  // or not it was stored.
  collection_mark->mark(node);
}

void ZRV2_last_chance_data::collect_value(ZRV2_v_node* node) {
  if (node == nullptr || collection_mark == nullptr || collection_mark->is_marked(node)) return;
  // An r node stays with the ordinary values even when it answers is_renormalise; only the other
  // renormalise nodes go to their own stack.
  ZRV2_stack<ZRV2_node>* const target =
      node->is_renormalise() != 0 && node->to_r_node() == nullptr ? working_renormalise : working_values;
  if (target != nullptr) target->push(node);
  collection_mark->mark(node);
}

// Works with two marks: visited_mark stops a second pass through a node, collection_mark stops a
// second push. A set already pushed by follow_containing_set carries only the collection mark, so
// it can still be accepted here and walked through without appearing twice in the group.
int ZRV2_last_chance_data::accept_g_node(ZRV2_g_node* node) {
  if (node == nullptr || visited_mark == nullptr || collection_mark == nullptr) return 0;
  if (visited_mark->is_marked(node)) return 0;
  // Resolved sets and symmetric compounds are passed through, never collected themselves.
  if (node->is_resolved_set() != 0 || node->as_symmetric_pair() != nullptr || node->as_symmpatt_res_set() != nullptr) {
    visited_mark->mark(node);
    return 1;
  }
  int for_order = 0;
  const bool held = zrv2_lc_is_held_back(node, failed_node, first_pass, &for_order) != 0;
  // Held alone is no obstacle: a frozen node is held but not pending, so it goes to working_held.
  // A node on the staged list in the first pass that is UNRESOLVED and not held fixed is both, so
  // ok is cleared and the search ends. The return comes before any marking, so the refused node
  // stays unmarked.
  if (!node->is_collectable() || (held && zrv2_lc_is_pending(node) != 0)) {
    ok = 0;
    return 0;
  }
  if (!collection_mark->is_marked(node)) {
    // Raised only for a node that is really being collected, so a refused or already collected
    // node does not change the flag.
    if (for_order != 0) held_for_order = 1;
    ZRV2_stack<ZRV2_node>* const target = held ? working_held : working_group;
    if (target != nullptr) target->push(node);
    collection_mark->mark(node);
  }
  visited_mark->mark(node);
  return 1;
}

int ZRV2_last_chance_data::follow_end_link(ZRV2_h_node* link) {
  // derived_mode is passed as the forward argument: in derived mode a link may also be followed
  // towards an end that depends on this one.
  if (zrv2_lc_may_follow_link(link, blocked_mark, 1, derived_mode) == 0) return 0;
  ZRV2_g_node* const other = far_owner(link);
  ZRV2_v_node* const constraint = link->node();
  if (other == nullptr || constraint == nullptr || collection_mark == nullptr) return 0;
  // The far geometry must be placed or already belong to the ring. Otherwise the link is just not
  // followed; ok stays as it is, and another route may still succeed.
  if (zrv2_lc_is_placed(other) == 0 && !collection_mark->is_marked(other)) return 0;
  // The constraint is given the same mark and stacks as this visitor, so both work on one
  // collection.
  ZRV2_lc_collection_context context;
  context.mark = collection_mark;
  context.group = working_group;
  context.values = working_values;
  context.renormalise = working_renormalise;
  context.held = working_held;
  context.mode = 1;
  context.first_pass = first_pass;
  context.failed_node = failed_node;
  // Far geometry with a support mode but no partner blocks the group, unless the link is free or
  // the search runs in derived mode.
  const bool unsupported = other->support_mode() != 0 && other->support_partner() == nullptr &&
                           zrv2_lc_link_is_free(link, blocked_mark) == 0 && derived_mode == 0;
  // When unsupported is set, the constraint is not asked at all. Either failure clears ok, which
  // gives up the whole ring and not just this link.
  if (unsupported || constraint->can_join_rigid_collection(context) == 0) {
    ok = 0;
    return 0;
  }
  // Comes after the tests above, so a constraint refused here is not pushed by this call.
  collect_value(constraint);
  return 1;
}

int ZRV2_last_chance_data::follow_r_node(ZRV2_ap_node* link) {
  if (link == nullptr) return 0;
  if (!link->is_active()) {
    ZRV2_g_node* const g = link->owner_node();
    const int kind = g != nullptr ? g->resolving_group_kind() : 0;
    // An inactive link passes only if its owner was resolved by a group of kind 5 or 6. A missing
    // owner counts as kind 0 and is refused.
    if (kind != 5 && kind != 6) return 0;
  }
  if (derived_mode != 0) collect_value(link->node());
  return 1;
}

int ZRV2_last_chance_data::accept_e_node(ZRV2_e_node* node) {
  if (node == nullptr) return 0;
  for (std::size_t i = 0; i < node->term_count(); ++i) {
    ZRV2_cf_node* const term = node->term(i);
    // Only inactive terms need a placed quantity; active and null terms are skipped. One inactive
    // term that is not placed keeps the whole equation out, without clearing ok.
    if (term != nullptr && !term->is_active() && zrv2_lc_is_placed(term->quantity_node()) == 0) return 0;
  }
  collect_value(node);
  return 1;
}

int ZRV2_last_chance_data::follow_variable(ZRV2_ap_node* link) {
  if (link == nullptr) return 0;
  ZRV2_v_node* const value = link->node();
  // An inactive link needs derived mode or a value that is a variable parameter. Even then the
  // owner must be placed, as the return below requires.
  if (!link->is_active() && derived_mode == 0 && (value == nullptr || value->is_variable_parameter() == 0)) return 0;
  return zrv2_lc_is_placed(link->owner_node());
}

int ZRV2_last_chance_data::follow_cf_node(ZRV2_ap_node* link) {
  if (link == nullptr || !link->is_active() || derived_mode == 0) return 0;
  ZRV2_v_node* const value = link->node();
  if (value == nullptr) return 0;
  // The demand depends on the value: a d node needs both ends placed, an r node needs the owner of
  // its end link placed, and other values pass without a test.
  if (ZRV2_d_node* const d = value->to_d_node()) return both_ends_placed(d) ? 1 : 0;
  if (value->to_r_node() != nullptr)
    return value->end_link != nullptr ? zrv2_lc_is_placed(value->end_link->owner_node()) : 0;
  return 1;
}

int ZRV2_last_chance_data::follow_containing_set(ZRV2_g_node* set) {
  collect_geometry(set);
  // Passes even for a null or already collected set, since collecting ignores both.
  return 1;
}

int ZRV2_last_chance_data::follow_derived(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  // An unsolved node that is not held fixed clears ok and then also fails the placed test below.
  // An UNRESOLVED but frozen node leaves ok alone, counts as placed and sets derived. A RESOLVED
  // node that is not held fixed is merely not followed.
  if (zrv2_lc_is_unsolved_status(node->status) != 0 && zrv2_lc_is_held_fixed(node) == 0) ok = 0;
  derived_looked = 1;
  if (zrv2_lc_is_placed(node) == 0) return 0;
  derived = 1;
  return 1;
}

int ZRV2_last_chance_data::follow_split_source(ZRV2_g_node* node) {
  return node != nullptr ? follow_derived(node->get_split_original()) : 0;
}

int ZRV2_last_chance_data::follow_attached_node(ZRV2_g_node* node) { return follow_derived(node); }

ZRV2_g_node* ZRV2_last_chance_data::renormalise_partner(ZRV2_h_node* link) {
  ZRV2_d_node* const d = renormalised_constraint(link);
  // Null ends this route while either end is not placed; derived is set only once the dependency
  // is really taken.
  if (!both_ends_placed(d)) return nullptr;
  derived = 1;
  return d->first_end_node();
}

int ZRV2_last_chance_data::follow_resolving_group(ZRV2_g_node* node) {
  if (node == nullptr || node->resolving_owner == nullptr) return 0;
  const int own = node->resolving_group_kind();
  // Nodes resolved by kinds 1 to 3 are turned away quietly. The switch below looks at the owner's
  // own kind instead: a node of kind 5 whose owner has kind 2 clears ok.
  if (own >= 1 && own <= 3) return 0;
  switch (node->resolving_owner->resolving_group_kind()) {
    case 0:
    case 5:
    case 6:
    case 7:
    case 10:
      return 1;
    default:
      ok = 0;
      return 0;
  }
}

int ZRV2_last_chance_data::follow_renormalise_r_node(ZRV2_v_node* r_node) {
  ZRV2_r_node* const r = r_node != nullptr ? r_node->to_r_node() : nullptr;
  if (r == nullptr || zrv2_lc_is_placed(r->radius_freedom()) == 0) return 0;
  derived = 1;
  return 1;
}

int ZRV2_last_chance_data::enter_equal_group(ZRV2_ap_node* link) {
  ZRV2_g_node* const group = equal_group_of(link);
  if (group == nullptr) return 0;
  ZRV2_v_node* const closing = closing_constraint(group);
  // Outside derived mode a group is entered only through its closing constraint; a group without
  // one can be entered from any member.
  if (closing != nullptr && closing != link->node() && derived_mode == 0) return 0;
  if (collection_mark != nullptr && !collection_mark->is_marked(group)) {
    // The group goes straight to working_group without the held-back test that other geometry
    // gets.
    if (working_group != nullptr) working_group->push(group);
    collection_mark->mark(group);
  }
  return 1;
}

int ZRV2_last_chance_data::follow_equal_group_member(ZRV2_ap_node* link) {
  ZRV2_equal_d_node* const member = member_of(link);
  if (member == nullptr) return 0;
  // The closing member is the way into the group, so outside derived mode it is not also a way
  // out.
  if (zrv2_lc_is_closing_member(member) != 0 && derived_mode == 0) return 0;
  ZRV2_h_node* const first = member->first_link();
  ZRV2_h_node* const second = member->second_link();
  if (first == nullptr || second == nullptr) return 0;
  const bool first_active = first->is_active();
  const bool second_active = second->is_active();
  if (!first_active && !second_active) return 0;
  // a is always the owner of an active end. With first inactive and second active, a is second's
  // owner and b first's.
  ZRV2_g_node* const a = first_active ? first->owner_node() : second->owner_node();
  ZRV2_g_node* const b = first_active ? second->owner_node() : first->owner_node();
  if (zrv2_lc_is_placed(a) == 0) return 0;
  // b has to be placed only when both ends are active. With one active end, b may be unplaced but
  // not pending: a pending b clears ok.
  if (first_active && second_active && zrv2_lc_is_placed(b) == 0) return 0;
  if (zrv2_lc_is_pending(b) != 0) {
    ok = 0;
    return 0;
  }
  return 1;
}

int ZRV2_last_chance_data::follow_offset_node(ZRV2_g_node* node) { return zrv2_lc_is_placed(node); }

int ZRV2_last_chance_data::is_stopped(ZRV2_s_node*) { return ok == 0 ? 1 : 0; }

int ZRV2_last_chance_data::equal_group_done(ZRV2_g_node*) { return 0; }

int ZRV2_last_chance_data::continue_after_budget(ZRV2_s_node*, ZRV2_ap_node*) { return 1; }

// ---- ZRV2_lc_dep_data ----

int ZRV2_lc_dep_data::follow_end_link(ZRV2_h_node* link) {
  if (link == nullptr || link->partner == nullptr || link->node() == nullptr) return 0;
  // Equal activity covers two inactive ends as well, which zrv2_lc_may_follow_link does not pass
  // on a variable link alone. This shortcut also comes before its chain-inner-bit test.
  if (link->is_active() == link->partner->is_active() && link->node()->has_variable_link() != 0) return 1;
  return zrv2_lc_may_follow_link(link, blocked_mark, 0, 0);
}

ZRV2_g_node* ZRV2_lc_dep_data::renormalise_partner(ZRV2_h_node* link) {
  // Unlike the collecting visitor, this one does not ask for the ends to be placed.
  ZRV2_d_node* const d = renormalised_constraint(link);
  return d != nullptr ? d->first_end_node() : nullptr;
}

int ZRV2_lc_dep_data::follow_equal_group_member(ZRV2_ap_node* link) {
  ZRV2_equal_d_node* const member = member_of(link);
  return member != nullptr && zrv2_lc_is_closing_member(member) == 0 ? 1 : 0;
}

// ---- ZRV2_lc_get_dep_data ----

int ZRV2_lc_get_dep_data::accept_g_node(ZRV2_g_node* node) {
  // Nodes the caller marked beforehand are neither reported nor entered; without a mark nothing is
  // accepted.
  if (node == nullptr || collected_mark == nullptr || collected_mark->is_marked(node)) return 0;
  if (result != nullptr) result->push(node);
  collected_mark->mark(node);
  return 1;
}

int ZRV2_lc_get_dep_data::enter_equal_group(ZRV2_ap_node* link) {
  ZRV2_g_node* const group = equal_group_of(link);
  if (group == nullptr || collected_mark == nullptr || collected_mark->is_marked(group)) return 0;
  ZRV2_v_node* const closing = closing_constraint(group);
  // Left unmarked when reached through another member, so the closing constraint can still bring
  // the group in later.
  if (closing != nullptr && closing != link->node()) return 0;
  if (result != nullptr) result->push(group);
  collected_mark->mark(group);
  return 1;
}

// ---- ZRV2_lc_query_dep_data ----

int ZRV2_lc_query_dep_data::follow_end_link(ZRV2_h_node* link) {
  // Calls the shared test directly instead of the base class rule, so a variable link with two
  // inactive ends gets no shortcut here.
  if (zrv2_lc_may_follow_link(link, blocked_mark, 0, 0) == 0) return 0;
  ZRV2_g_node* const other = far_owner(link);
  if (other == nullptr) return 0;
  // The target is tested before placement, so it is found even when it is not placed itself.
  // Returning 0 is enough, because found also stops the search.
  if (target_mark != nullptr && target_mark->is_marked(other)) {
    found = 1;
    return 0;
  }
  return zrv2_lc_is_placed(other);
}

int ZRV2_lc_query_dep_data::follow_containing_set(ZRV2_g_node* set) {
  if (set == nullptr) return 0;
  if (target_mark != nullptr && target_mark->is_marked(set)) {
    found = 1;
    return 0;
  }
  return 1;
}

int ZRV2_lc_query_dep_data::enter_equal_group(ZRV2_ap_node* link) {
  ZRV2_g_node* const group = equal_group_of(link);
  if (group == nullptr) return 0;
  // Tested before the closing rule, so a target group counts as reached from any of its members.
  if (target_mark != nullptr && target_mark->is_marked(group)) {
    found = 1;
    return 0;
  }
  ZRV2_v_node* const closing = closing_constraint(group);
  if (closing != nullptr && closing != link->node()) return 0;
  return zrv2_lc_is_placed(group);
}

// ---- ZRV2_lc_reposition_data ----

int ZRV2_lc_reposition_data::accept_g_node(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  // Set before the placement test, so arriving at the target counts even if the node is then
  // refused.
  if (node == target) reached = 1;
  return zrv2_lc_is_placed(node) != 0 || (group_mark != nullptr && group_mark->is_marked(node)) ? 1 : 0;
}

int ZRV2_lc_reposition_data::follow_end_link(ZRV2_h_node* link) {
  if (link == nullptr || link->partner == nullptr) return 0;
  ZRV2_v_node* const constraint = link->node();
  if (constraint == nullptr) return 0;
  ZRV2_d_node* const d = constraint->to_d_node();
  if (code != 0 && constraint->is_angular_value() != 0) return 0;
  // Must come before the general pass for renormalise constraints below, which would otherwise let
  // those with a non-zero mode through.
  if (constraint->is_renormalise() != 0 && d != nullptr && d->renormalise_mode() != 0) return 0;
  if (has_chain_inner_bit(link->owner_node()) || has_chain_inner_bit(far_owner(link))) return 0;
  if (constraint->is_renormalise() != 0) return 1;
  const bool own_active = link->is_active();
  const bool partner_active = link->partner->is_active();
  // Mode 1 keeps inactive links at geometry of resolving kind 5 closed.
  if (!own_active && !partner_active) return zrv2_lc_inactive_link_passes(link, 1);
  if (own_active && partner_active && constraint->has_variable_link() != 0) return 1;
  if (zrv2_lc_link_is_free(link, blocked_mark) != 0) return 1;
  // Both directions pass, +1 as well as -1. Two active ends with no fixed or star owner give 0 and
  // are refused, unless the link was variable or free.
  return zrv2_lc_link_direction(link) != 0 ? 1 : 0;
}

int ZRV2_lc_reposition_data::follow_containing_set(ZRV2_g_node* set) {
  // Scalable sets are a border: the search does not climb into them.
  return set != nullptr && set->kind() != kGKindScalableSet ? 1 : 0;
}
