// The node and end-link tests of the last-chance group growth.

#include "numeric/last_chance_visitors.h"

#include "evaluate/dimension_system.h"
#include "evaluate/held_freedoms.h"
#include "foundation/containers/flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "sets/symmetric_resolved_sets.h"
#include "zrv/zrv_enums.h"

namespace {

ZRV2_g_node* link_owner(const ZRV2_h_node* link) { return link != nullptr ? link->owner_node() : nullptr; }

bool is_star(ZRV2_g_node* g) { return g != nullptr && g->kind() == kGKindStarNode; }

// The symmetric pair that resolved g, or null.
ZRV2_symmetric_pair* resolving_pair(ZRV2_g_node* g) {
  // Kind 6 alone is not enough; the owner must also present itself as a symmetric pair, otherwise
  // the result is null.
  if (g == nullptr || g->resolving_group_kind() != 6 || g->resolving_owner == nullptr) return nullptr;
  ZRV2_g_node* const pair = g->resolving_owner->as_symmetric_pair();
  return pair != nullptr ? static_cast<ZRV2_symmetric_pair*>(pair) : nullptr;
}

// Null for a constraint that is not an equality member, so callers can use it as a type test.
ZRV2_equal_d_node* equal_member(ZRV2_v_node* constraint) {
  ZRV2_d_node* const d = constraint != nullptr ? constraint->to_d_node() : nullptr;
  ZRV2_d_node* const e = d != nullptr ? d->as_equal_d_node() : nullptr;
  return e != nullptr ? static_cast<ZRV2_equal_d_node*>(e) : nullptr;
}

// The chain-walk flag word bit of a geometry node that the searches never pass.
bool carries_chain_inner_bit(ZRV2_g_node* g) {
  return g != nullptr && (g->flags & ZRV2_g_node::kChainInnerClusterFlag) != 0;
}

}  // namespace

// RESOLVED, WELL_DEF and UNDER_DEF all answer 0, so 0 does not mean placed; zrv2_lc_is_placed and
// zrv2_lc_is_pending separate those cases.
int zrv2_lc_is_unsolved_status(int status) {
  switch (status) {
    case UNRESOLVED:
    case NOT_RESOLVABLE:
    case OVER_DEF:
    case NOT_CONSISTENT_DIMENSIONS:
    case NOT_CONSISTENT_OTHER:
    case NOT_CONSISTENT_UNKNOWN:
    case NOT_CHANGED:
      return 1;
    default:
      return 0;
  }
}

int zrv2_lc_is_held_fixed(ZRV2_g_node* node) {
  // A set's containment is a short chain; the depth guard only stops a broken (cyclic) one.
  for (int depth = 0; node != nullptr && depth < 64; ++depth) {
    if (node->is_fixed_or_frozen() != 0) return 1;
    // Checked at each level of the climb, so a frozen spline directly in an enclosing set also
    // holds this node fixed, even if the node itself is free.
    if (ZRV2_node_list* const members = node->member_list(); members != nullptr && members->head != nullptr) {
      ZRV2_node* m = members->head;
      do {
        ZRV2_g_node* const g = m->as_g_node();
        if (g != nullptr && g->kind() == kGKindSpline && g->fixity == kFixityFrozen) return 1;
        m = m->next;
      } while (m != nullptr && m != members->head);
    }
    ZRV2_g_node* const set = node->containing_set(0);
    // A node that names itself as its containing set ends the climb at once.
    if (set == node) break;
    node = set;
  }
  return 0;
}

int zrv2_lc_is_placed(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  // The status is tested first, which avoids the climb through the containing sets for nodes
  // already computed.
  if (node->status == WELL_DEF || node->status == UNDER_DEF) return 1;
  return zrv2_lc_is_held_fixed(node);
}

int zrv2_lc_is_pending(ZRV2_g_node* node) {
  if (node == nullptr || zrv2_lc_is_held_fixed(node) != 0) return 0;
  // Pending is not the opposite of placed: a RESOLVED node for which on_hxb_loop holds, and that
  // is not held fixed, is neither.
  if (node->status == RESOLVED) return node->on_hxb_loop() ? 0 : 1;
  return zrv2_lc_is_unsolved_status(node->status);
}

int zrv2_lc_on_staged_list(ZRV2_g_node* node) {
  // The staged resolution of a system is its held freedoms: the geometry held fixed around the first
  // resolve pass and then released one at a time, each release followed by a resolve pass. Geometry
  // still on that list waits for its own stage, so the last chance leaves it for that order.
  ZRV2_idimension_system* const system = node != nullptr ? node->dimension_system() : nullptr;
  ZRV2_held_freedoms* const staged = system != nullptr ? system->held_freedoms : nullptr;
  // Without a system or held freedoms there is no staged order to respect, so nothing waits.
  if (staged == nullptr) return 0;
  const ZRV2_stack<ZRV2_g_node>& held = staged->held_geometry;
  for (std::size_t i = 0; i < held.count(); ++i)
    if (held.at(i) == node) return 1;
  return 0;
}

int zrv2_lc_is_held_back(ZRV2_g_node* node, ZRV2_g_node* failed, int first_pass, int* held_for_order) {
  if (node == nullptr) return 0;
  // The failed node is exempt from the staged order but still goes through the two tests below.
  // The flag is only ever set here, so the caller must start it at 0.
  if (first_pass != 0 && node != failed && zrv2_lc_on_staged_list(node) != 0) {
    if (held_for_order != nullptr) *held_for_order = 1;
    return 1;
  }
  if (zrv2_lc_is_held_fixed(node) != 0) return 1;
  return node->support_mode() != 0 && node->support_partner() == nullptr ? 1 : 0;
}

int zrv2_lc_is_closing_member(ZRV2_v_node* constraint) {
  ZRV2_equal_d_node* const member = equal_member(constraint);
  if (member == nullptr || member->group_link_node() == nullptr) return 0;
  ZRV2_hes_node* const last = zrv2_equal_group_last_member(member->get_equal_group_node());
  // Compares links, not constraints. The null tests matter: a member without a group link must not
  // match a group without a last member.
  return last != nullptr && last == member->group_link_node() ? 1 : 0;
}

int zrv2_lc_resolved_by_compound(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  switch (node->resolving_group_kind()) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
    case 7:
      return 1;
    default:
      return 0;
  }
}

int zrv2_lc_link_direction(ZRV2_h_node* link) {
  if (link == nullptr || link->partner == nullptr) return 0;
  const bool own_active = link->is_active();
  const bool partner_active = link->partner->is_active();
  // With one active end the inactive side depends on the active one: own inactive and partner
  // active gives -1, the reverse +1.
  if (!own_active && partner_active) return -1;
  if (own_active && !partner_active) return 1;
  if (!own_active) return 0;
  ZRV2_g_node* const a = link_owner(link);
  ZRV2_g_node* const b = link_owner(link->partner);
  const int a_fixed = zrv2_lc_is_held_fixed(a);
  const int b_fixed = zrv2_lc_is_held_fixed(b);
  // With both ends active, a fixed end or a star node is the one depended on. The order settles
  // ties: two stars give +1, and a star at a gives +1 even when only a is fixed.
  if ((b_fixed != 0 && a_fixed == 0) || is_star(a)) return 1;
  if ((a_fixed != 0 && b_fixed == 0) || is_star(b)) return -1;
  return 0;
}

// Tries the reasons from the constraint outwards: blocked mark, place in its equality group, base
// nodes, containing sets, resolving groups. The first match decides, and the constraint tests come
// before the owners are needed.
int zrv2_lc_link_is_free(ZRV2_h_node* link, ZRV2_flag* blocked) {
  if (link == nullptr || link->partner == nullptr) return 0;
  ZRV2_v_node* const constraint = link->node();
  if (blocked != nullptr && blocked->is_marked(constraint)) return 1;
  if (zrv2_lc_is_closing_member(constraint) != 0) return 1;
  if (ZRV2_equal_d_node* const member = equal_member(constraint); member != nullptr && member->group() != nullptr)
    if (zrv2_equal_group_last_member(member->get_equal_group_node()) == nullptr) return 1;
  ZRV2_g_node* const a = link_owner(link);
  ZRV2_g_node* const b = link_owner(link->partner);
  if (a == nullptr || b == nullptr) return 0;
  if (a == b->get_base_node() || b == a->get_base_node()) return 1;
  ZRV2_g_node* const set_a = a->containing_set(0);
  ZRV2_g_node* const set_b = b->containing_set(0);
  // Both ends must lie in a set and neither set may be of kind kGKindSet; one plain set or one
  // missing set is enough to fail this test.
  if (set_a != nullptr && set_b != nullptr && set_a->kind() != kGKindSet && set_b->kind() != kGKindSet) return 1;
  return zrv2_lc_resolved_by_compound(a) != 0 || zrv2_lc_resolved_by_compound(b) != 0 ? 1 : 0;
}

int zrv2_lc_inactive_link_passes(ZRV2_h_node* link, int mode) {
  if (link == nullptr || link->partner == nullptr) return 0;
  ZRV2_g_node* const a = link_owner(link);
  ZRV2_g_node* const b = link_owner(link->partner);
  if (a == nullptr || b == nullptr) return 0;
  const int ka = a->resolving_group_kind();
  const int kb = b->resolving_group_kind();
  auto compound = [](int k) { return k == 1 || k == 2 || k == 3; };
  // Kinds 1 to 3 block the link, except for a star node of kind 3. With ka 3 at a star and kb 0 it
  // passes; with ka 2 at a star and kb 0 it does not.
  if (compound(ka) || compound(kb)) return (ka == 3 && is_star(a)) || (kb == 3 && is_star(b)) ? 1 : 0;
  // Kind 5 at either end is decided by the mode alone: the dependency searches pass 0 and go
  // through, while the collecting visitor passes 1 and does not.
  if (ka == 5 || kb == 5) return mode == 0 ? 1 : 0;
  if (ka == 6 || kb == 6) {
    ZRV2_symmetric_pair* const pair_a = resolving_pair(a);
    ZRV2_symmetric_pair* const pair_b = resolving_pair(b);
    ZRV2_d_node* const d = link->node() != nullptr ? link->node()->to_d_node() : nullptr;
    // Two geometries resolved by the same pair may be joined by an equal radius constraint,
    // whichever member it is.
    if (pair_a != nullptr && pair_a == pair_b && d != nullptr && d->kind == EQUAL_RADIUS) return 1;
    // If the ends belong to different pairs, only the pair at a is consulted.
    ZRV2_symmetric_pair* const pair = pair_a != nullptr ? pair_a : pair_b;
    if (pair == nullptr || pair->member_count <= 0 || pair->members == nullptr) return 0;
    // The pair lets its first member pass when that member joins the two symmetric geometries.
    return pair->members[0] == link ? (pair->member_between != 0 ? 1 : 0) : 0;
  }
  // Reached when neither end has kind 1, 2, 3, 5 or 6; then only a closing member can pass.
  if (zrv2_lc_is_closing_member(link->node()) == 0) return 0;
  // The closing member passes while its group link is closed (inactive).
  ZRV2_equal_d_node* const member = equal_member(link->node());
  ZRV2_hes_node* const group_link = member != nullptr ? member->group_link_node() : nullptr;
  return group_link != nullptr && !group_link->is_active() ? 1 : 0;
}

int zrv2_lc_may_follow_link(ZRV2_h_node* link, ZRV2_flag* blocked, int mode, int forward) {
  if (link == nullptr || link->partner == nullptr) return 0;
  // Comes before every passing rule, so the bit at either end stops even renormalise constraints.
  if (carries_chain_inner_bit(link_owner(link)) || carries_chain_inner_bit(link_owner(link->partner))) return 0;
  ZRV2_v_node* const constraint = link->node();
  if (constraint == nullptr) return 0;
  if (constraint->is_renormalise() != 0) return 1;
  const bool own_active = link->is_active();
  const bool partner_active = link->partner->is_active();
  // Two inactive ends are decided here for good; the free-link test below is not a second chance
  // for them.
  if (!own_active && !partner_active) return zrv2_lc_inactive_link_passes(link, mode);
  if (own_active && partner_active && constraint->has_variable_link() != 0) return 1;
  // Must precede the direction test, because a free link may be followed against its dependency.
  if (zrv2_lc_link_is_free(link, blocked) != 0) return 1;
  const int direction = zrv2_lc_link_direction(link);
  if (direction == -1) return 1;
  // Direction +1 needs forward, and direction 0 is refused either way. So two active ends with no
  // fixed or star owner pass only through the variable or free rules above.
  return forward != 0 && direction == 1 ? 1 : 0;
}
