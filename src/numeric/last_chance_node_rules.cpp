// The last-chance collection slots of the geometry and value nodes: how a reached node joins the
// group (or the held geometry, or the value stacks) and how a failed node's constituents become the
// first group. Compound nodes override these bodies in their own files.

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

// The pointer is optional, so a caller with no interest in changes may leave it null. It is only
// ever set to 1 here; resetting it is up to the caller.
void note_change(ZRV2_lc_collection_context& context) {
  if (context.changed != nullptr) *context.changed = 1;
}

// A context may leave out a stack. The callers still mark the node then, so it counts as collected
// although it is not listed.
void push_to(ZRV2_stack<ZRV2_node>* stack, ZRV2_node* node) {
  if (stack != nullptr) stack->push(node);
}

// A missing geometry counts as a refusal, not as nothing to do. Callers that can live without one
// have to test for null first, and the same goes for member_joins.
bool joins(ZRV2_g_node* g, ZRV2_lc_collection_context& context) {
  return g != nullptr && g->visit_for_rigid_collection(context) != 0;
}

bool member_joins(ZRV2_v_node* v, ZRV2_lc_collection_context& context) {
  return v != nullptr && v->collect_rigid_member(context) != 0;
}

// The geometry of a radius node (the owner of its end link).
ZRV2_g_node* radius_geometry(ZRV2_v_node* v) {
  return v != nullptr && v->end_link != nullptr ? v->end_link->owner_node() : nullptr;
}

// A constraint and its two end geometries join.
bool constraint_with_ends_joins(ZRV2_d_node* d, ZRV2_lc_collection_context& context) {
  // Stops at the first refusal, but what has joined by then stays marked and on its stack. Nothing
  // is rolled back, so a 0 has to end the whole collection.
  return d != nullptr && member_joins(d, context) && joins(d->first_end_node(), context) &&
         joins(d->second_end_node(), context);
}

// Step 3 of the extension: the value node behind an active curve-function link of the node.
bool cf_value_joins(ZRV2_v_node* value, ZRV2_lc_collection_context& context) {
  if (!member_joins(value, context)) return false;
  if (ZRV2_d_node* const d = value->to_d_node()) {
    // When another constraint represents this one, the representative and both its ends must join
    // too, so that the group has the constraint that select_records will prefer.
    ZRV2_d_node* const representative = d->representative();
    if (representative != nullptr && representative != d) {
      if (!joins(representative->first_end_node(), context) || !joins(representative->second_end_node(), context) ||
          !member_joins(representative, context))
        return false;
    }
    return joins(d->first_end_node(), context) && joins(d->second_end_node(), context);
  }
  // A radius node brings in its geometry. An equation needs nothing more here, as its own
  // collect_rigid_member has already dealt with the terms.
  if (value->to_r_node() != nullptr) return joins(radius_geometry(value), context);
  return true;
}

// Calls f on the first `active_count` links of a link list (the active ones), gathered first so that
// a step that moves links cannot disturb the walk. Stops at the first false answer.
template <class L, class F>
bool all_active_links(ZRV2_ap_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr || list->active_count <= 0) return true;
  ZRV2_stack<ZRV2_ap_node> links;
  ZRV2_node* n = list->head;
  // Active links stand at the front of the list. With links A, B, C, D and active_count 3, the
  // walk gathers A, B, C and then calls f in that order. The test against head ends the walk if
  // the ring is shorter than the count.
  for (int i = 0; i < list->active_count && n != nullptr; ++i) {
    links.push(static_cast<ZRV2_ap_node*>(n));
    n = n->next;
    if (n == list->head) break;
  }
  for (std::size_t i = links.count(); i-- > 0;)
    if (!f(static_cast<L*>(links.at(i)))) return false;
  return true;
}

}  // namespace

// ---- geometry nodes ----

int ZRV2_g_node::check_rigid_collection(ZRV2_lc_collection_context& context) {
  // Asks everything that hangs on this node to join: constraints with their far ends first, then
  // radius nodes, then values using it as a term. One refusal gives 0, which ends the ring. The
  // node itself is not added here.
  const bool ends = all_active_links<ZRV2_h_node>(end_links, [&](ZRV2_h_node* link) {
    ZRV2_v_node* const constraint = link->node();
    if (constraint == nullptr || link->partner == nullptr) return true;
    // A link whose direction is not 1 is passed over as not leading to a dependant. A closing
    // member is followed regardless, since it speaks for its equality group.
    if (zrv2_lc_link_direction(link) != 1 && zrv2_lc_is_closing_member(constraint) == 0) return true;
    return member_joins(constraint, context) && joins(link->partner->owner_node(), context);
  });
  if (!ends) return 0;
  const bool radii = all_active_links<ZRV2_hr_node>(
      r_links, [&](ZRV2_hr_node* link) { return link->node() == nullptr || member_joins(link->node(), context); });
  if (!radii) return 0;
  const bool terms = all_active_links<ZRV2_cf_node>(
      cf_links, [&](ZRV2_cf_node* link) { return link->node() == nullptr || cf_value_joins(link->node(), context); });
  return terms ? 1 : 0;
}

int ZRV2_g_node::visit_for_rigid_collection(ZRV2_lc_collection_context& context) {
  if (context.mark == nullptr) return 0;
  // A node already collected answers yes at once, on whichever stack it stands. This is what ends
  // the recursion when dependencies run in a circle.
  if (context.mark->is_marked(this)) return 1;
  if (!is_collectable() || zrv2_lc_is_pending(this) != 0) return 0;
  // These two kinds go to the group whatever the mode and without the held-back test, since they
  // carry relations that the group must know in full.
  if (kind() == kGKindStarNode || as_equal_size() != nullptr) {
    push_to(context.group, this);
  } else if (zrv2_lc_is_held_back(this, context.failed_node, context.first_pass, &context.held_for_order) != 0) {
    push_to(context.held, this);
  } else {
    // Mode 0 extends the persistent group; in the other mode, used by the later check in grow,
    // newly met geometry is only held.
    push_to(context.mode == 0 ? context.group : context.held, this);
  }
  note_change(context);
  context.mark->mark(this);
  return 1;
}

// Builds the first group from the failed node. Nodes that are held fixed, in a support mode or of
// unsolved status refuse. Each node that joins overwrites seed, so the last one remains; a node
// marked before leaves it untouched.
int ZRV2_g_node::visit_for_collection(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) {
  if (mark.is_marked(this)) return 1;
  if (!is_collectable() || zrv2_lc_is_held_fixed(this) != 0 || support_mode() != 0 ||
      zrv2_lc_is_unsolved_status(status) != 0)
    return 0;
  stack.push(this);
  mark.mark(this);
  if (seed != nullptr) *seed = this;
  return 1;
}

// ---- value nodes ----

int ZRV2_v_node::collect_rigid_member(ZRV2_lc_collection_context& context) {
  if (context.mark == nullptr || can_join_rigid_collection(context) == 0) return 0;
  // An inactive variable link means the value depends on that variable, so the variable has to
  // join first. The test stands before the mark check and is therefore made again for a value
  // already collected.
  if (variable_link != nullptr && !variable_link->is_active() && !joins(variable_link->owner_node(), context)) return 0;
  if (context.mark->is_marked(this)) return 1;
  // Only renormalising constraints go to the renormalise stack. A renormalising radius node goes
  // to values, which is why select_records filters those in its values loop.
  push_to(is_renormalise() != 0 && to_r_node() == nullptr ? context.renormalise : context.values, this);
  note_change(context);
  context.mark->mark(this);
  return 1;
}

int ZRV2_e_node::collect_rigid_member(ZRV2_lc_collection_context& context) {
  if (context.mark == nullptr) return 0;
  // Terms on inactive links are quantities the equation depends on and must join, or the equation
  // refuses. Active terms are not asked here.
  for (std::size_t i = 0; i < term_count(); ++i) {
    ZRV2_cf_node* const link = term(i);
    if (link != nullptr && !link->is_active() && !joins(link->quantity_node(), context)) return 0;
  }
  if (context.mark->is_marked(this)) return 1;
  push_to(context.values, this);
  note_change(context);
  context.mark->mark(this);
  return 1;
}

int ZRV2_equal_d_node::collect_rigid_member(ZRV2_lc_collection_context& context) {
  if (ZRV2_d_node::collect_rigid_member(context) == 0) return 0;
  // The derivative partner follows only if at least one of its end links is active, and then with
  // both its ends.
  if (ZRV2_v_node* const partner = equal_derivative_partner()) {
    ZRV2_d_node* const d = partner->to_d_node();
    ZRV2_h_node* const a = d != nullptr ? d->first_link() : nullptr;
    ZRV2_h_node* const b = d != nullptr ? d->second_link() : nullptr;
    if ((a != nullptr && a->is_active()) || (b != nullptr && b->is_active()))
      if (!constraint_with_ends_joins(d, context)) return 0;
  }
  // The closing member stops here. Other members also bring in the group node and the closing
  // constraint with its ends, so the equality group is represented even if just one member was
  // reached. A group without a closing member is accepted.
  if (zrv2_lc_is_closing_member(this) != 0) return 1;
  ZRV2_g_node* const group_node = get_equal_group_node();
  if (group_node == nullptr) return 1;
  if (!joins(group_node, context)) return 0;
  ZRV2_hes_node* const last = zrv2_equal_group_last_member(group_node);
  ZRV2_equal_d_node* const closing = last != nullptr ? last->member() : nullptr;
  return closing == nullptr || constraint_with_ends_joins(closing, context) ? 1 : 0;
}
