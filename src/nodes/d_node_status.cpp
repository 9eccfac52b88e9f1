// Status changes of a dimension node: end-link activity, release and pruning, the proxy
// (representative) forwarding, re-queueing of ends and variables, and the statuses that pruned and
// redundant constraints take at the end of an evaluation.

#include <cstdint>
#include <vector>

#include "foundation/containers/inline_vector.h"
#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "geometry/dimensions/dimension_data.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/constraints/star_d_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_status.h"
#include "nodes/p_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr std::uint32_t kPrunedDataFlag = 0x1000000u;  // the dimension data's pruned mark
constexpr std::uint32_t kExcludedGFlag = 0x8000u;      // g_node flag that splits constraints off

// The dimension system a constraint acts in: its list's owner, else that of its first end.
ZRV2_idimension_system* system_of(ZRV2_d_node* d) {
  if (ZRV2_idimension_system* s = d->dimension_system()) return s;
  // The fallback to the stored first_end matters when first_end_node() answers null. With neither
  // end the result is null, so a caller must test it, as release_with_status does.
  ZRV2_g_node* const g = d->first_end_node() != nullptr ? d->first_end_node() : d->first_end;
  return g != nullptr ? g->dimension_system() : nullptr;
}

ZRV2_g_node* far_node(ZRV2_h_node* link) {
  return link != nullptr && link->partner != nullptr ? link->partner->owner_node() : nullptr;
}

// A PARAMETER_VALUE equality member whose help parameter is the one kept for `link`.
bool is_parameter_value_member_of(ZRV2_d_node* candidate, ZRV2_ap_node* link) {
  // A null link answers false, so a constraint without an end_link has no members. The predicate
  // runs before the static_cast, which relies on it. Membership is plain pointer equality on
  // end_link, so pointing a parameter at another link moves its member there.
  if (candidate == nullptr || link == nullptr || !zrv2_is_equal_parameter_value_member(candidate)) return false;
  auto* const p = static_cast<ZRV2_p_node*>(candidate->get_equal_para_node());
  return p != nullptr && p->end_link == link;
}

// Another DEPENDENCE or SIMPLE_DEPENDENCE joining the same two ends; the end with fewer links is scanned.
ZRV2_d_node* parallel_dependence(ZRV2_d_node* d) {
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr || a->end_links == nullptr || b->end_links == nullptr) return nullptr;
  // With 3 links on one end and 40 on the other, the 3 are walked; on a tie the first end is
  // taken. Both ends hold a link of a constraint joining them, so either list would find it.
  ZRV2_g_node* const scan = a->end_links->total_count <= b->end_links->total_count ? a : b;
  ZRV2_g_node* const other = scan == a ? b : a;
  ZRV2_node* link = scan->end_links->head;
  // The walk is bounded by the count as well as by null, so it also ends if the last link leads
  // back to the head.
  for (int i = 0; link != nullptr && i < scan->end_links->total_count; ++i, link = link->next) {
    ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
    ZRV2_d_node* const c = v != nullptr ? v->to_d_node() : nullptr;
    if (c == nullptr || c == d || (c->kind != DEPENDENCE && c->kind != SIMPLE_DEPENDENCE)) continue;
    // The scanned link sits on one end, so its partner's owner is the opposite end of the
    // candidate. A candidate without a partner link gives null and cannot match.
    if (far_node(static_cast<ZRV2_h_node*>(link)) == other) return c;
  }
  return nullptr;
}

// Relation index of the path search: 1 CONCENTRIC, 2 identity COINCIDENT, 3 PARALLEL and
// PERPENDICULAR; -1 for kinds that have no related constraints.
int relation_of(const ZRV2_d_node* d) {
  if (d->kind == CONCENTRIC) return 1;
  if (d->kind == PARALLEL || d->kind == PERPENDICULAR) return 3;
  if (d->kind == COINCIDENT && d->test_flag(ZRV2_d_node::kIdentity)) return 2;
  return -1;
}

// Public status that a released constraint takes from the more advanced end status; -1 for none.
int d_status_from_g_status(int g_status) {
  // These three say nothing usable about the constraint; the -1 makes publish_released_status
  // leave the public status alone.
  if (g_status == G_UNKNOWN || g_status == G_FIXED || g_status == G_FROZEN) return -1;
  return zrv2_d_status_of_g_status(g_status);
}

bool is_fixed_ordinary(ZRV2_g_node* g) { return !zrv2_is_internal_kind(g->kind()) && g->fixity == kFixityFixed; }

bool solved_like(int d_status) {
  return d_status == D_SOLVED || d_status == D_BETWEEN_FIXED || d_status == D_BETWEEN_SET_MEMBERS;
}

}  // namespace

ZRV2_d_node* ZRV2_d_node::representative() {
  // Floyd's walk: a proxy ring (which no caller should build) answers the node itself.
  ZRV2_d_node* slow = this;
  ZRV2_d_node* fast = this;
  // The fast pointer moves two proxies a step. For a chain this, A, B it stops on B, which has no
  // proxy; for this, A, B, C it also stops on B and the return below takes the last step to C.
  // Answering the node itself on a ring keeps the forwarding methods, which compare the result
  // with this, from recursing forever.
  while (fast->proxy != nullptr && fast->proxy->proxy != nullptr) {
    slow = slow->proxy;
    fast = fast->proxy->proxy;
    if (slow == fast) return this;
  }
  return fast->proxy != nullptr ? fast->proxy : fast;
}

void ZRV2_d_node::activate_ends() {
  if (ZRV2_h_node* const first = first_link()) first->activate();
  if (ZRV2_h_node* const second = second_link()) second->activate();
}

void ZRV2_d_node::deactivate_ends() {
  if (ZRV2_h_node* const first = first_link()) first->deactivate();
  if (ZRV2_h_node* const second = second_link()) second->deactivate();
}

// Releases the constraint: dependent PARAMETER_VALUE constraints are dealt with first, then the
// status is set, the end links are deactivated and the dimension system is told. Answers 0 when
// the first link was already inactive and the new status is not RESOLVED, yet still does the work
// in that case. Answers 0 without changing anything when the constraint is held and that first
// case does not apply.
int ZRV2_d_node::release_with_status(int new_status) {
  int answer = 1;
  ZRV2_h_node* const first = first_link();
  if (first != nullptr && !first->is_active() && new_status != RESOLVED) {
    answer = 0;
  } else if (test_flag(kHeld)) {
    return 0;
  }
  if (test_flag(kHelpParameterLinks)) {
    // The PARAMETER_VALUE that fixes a help parameter of this constraint goes with it.
    ZRV2_g_node* const ends[2] = {first_end_node(), second_end_node()};
    for (int i = 0; i < 2; ++i) {
      if (ends[i] == nullptr || (i == 1 && ends[1] == ends[0])) continue;
      ZRV2_p_node* const p = zrv2_find_p_node(ends[i], this);
      // The parameter must name this constraint as its own. The test against this below keeps a
      // constraint that fixes its own parameter from releasing itself again.
      if (p == nullptr || p->constraint() != this) continue;
      if (ZRV2_v_node* const linked = p->fixing_constraint(); linked != nullptr && linked != this)
        linked->release_with_status(PRUNED);
    }
  }
  if (test_flag(kParameterValueMember)) {
    // Members tied to this end link are collected first: releasing them may reorder the lists.
    ZRV2_stack<ZRV2_d_node> members;
    ZRV2_g_node* const ends[2] = {first_end_node(), second_end_node()};
    for (int i = 0; i < 2; ++i) {
      ZRV2_g_node* const g = ends[i];
      if (g == nullptr || g->end_links == nullptr || (i == 1 && ends[1] == ends[0])) continue;
      ZRV2_node* link = g->end_links->head;
      for (int n = 0; link != nullptr && n < g->end_links->total_count; ++n, link = link->next) {
        ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
        ZRV2_d_node* const c = v != nullptr ? v->to_d_node() : nullptr;
        if (c != nullptr && c != this && is_parameter_value_member_of(c, end_link)) members.push(c);
      }
    }
    if (!members.empty()) {
      // Three outcomes: without a parallel dependence the members are pruned, last collected
      // first; with one that has an end_link their parameters are moved to it and the members
      // stay; with one that has no end_link the members are left as they are.
      if (ZRV2_d_node* const dependence = parallel_dependence(this); dependence == nullptr) {
        for (std::size_t i = members.count(); i-- > 0;) members.at(i)->release_with_status(PRUNED);
      } else if (dependence->end_link != nullptr) {
        // The members' help parameters now hang on the dependence, which carries the same two ends.
        for (std::size_t i = 0; i < members.count(); ++i) {
          auto* const p = static_cast<ZRV2_p_node*>(members.at(i)->get_equal_para_node());
          if (p != nullptr && p->end_link == end_link) p->end_link = dependence->end_link;
        }
        dependence->d_flags |= ZRV2_p_node::kConstraintHasHelpParameter;
      }
    }
  }
  set_status(new_status, 0);
  deactivate_ends();
  // The system is told last, so at that moment the constraint already has its new status and
  // inactive end links.
  if (ZRV2_idimension_system* const system = system_of(this); system != nullptr) system->note_prune_change(this);
  return answer;
}

int ZRV2_d_node::release_keeping_members(int new_status) {
  // Hiding the flag during the call makes release_with_status skip its member branch, so the tied
  // PARAMETER_VALUE members are neither pruned nor moved. The saved bit alone is put back, which
  // preserves other changes made to d_flags meanwhile.
  const std::uint32_t kept = d_flags & kParameterValueMember;
  d_flags &= ~kParameterValueMember;
  const int answer = release_with_status(new_status);
  d_flags |= kept;
  return answer;
}

// Works on the representative, whose own proxy is null, so the forwarding goes one call deep. The
// answer of the release is ignored: a held constraint that the release refuses still gets the data
// mark and the final RESOLVED status.
void ZRV2_d_node::mark_pruned() {
  if (ZRV2_d_node* const rep = representative(); rep != this) {
    rep->mark_pruned();
    return;
  }
  release_with_status(PRUNED);
  if (dimension_data_ != nullptr) dimension_data_->set_flag(kPrunedDataFlag);
  set_status(RESOLVED, 0);
}

// The order counts: release_variable deactivates the variable link just while the status is
// RESOLVED, so the status is set before it. Unlike mark_pruned, this acts on the node itself, not
// on its representative, and leaves the dimension data unmarked.
void ZRV2_d_node::prune_as_duplicate() {
  release_with_status(PRUNED);
  set_status(RESOLVED, 0);
  release_variable();
  requeue_variable();
}

void ZRV2_d_node::mark_unresolved() {
  activate_ends();
  set_status(UNRESOLVED, 0);
}

void ZRV2_d_node::reattach_ends() {
  // With the proxy gone representative() answers this node again, so forwarded calls such as
  // requeue_ends act on its own ends. The links then go back to the stored first_end and
  // second_end; a link already there, or one whose stored end is null, is not moved.
  proxy = nullptr;
  ZRV2_h_node* const first = first_link();
  ZRV2_h_node* const second = second_link();
  if (first != nullptr && first_end != nullptr && first->owner_node() != first_end) first->move_to_g_node(first_end);
  if (second != nullptr && second_end != nullptr && second->owner_node() != second_end)
    second->move_to_g_node(second_end);
}

void ZRV2_d_node::release_variable() {
  if (kind == PARAMETER_VALUE) {
    ZRV2_g_node* const g = first_end_node();
    ZRV2_p_node* const p = g != nullptr ? zrv2_find_p_node(g, this) : nullptr;
    // A fixed parameter keeps its variable link active, whatever the status of the constraint.
    if (p != nullptr && p->fixity == kFixityFixed) return;
  }
  if (status == RESOLVED && variable_link != nullptr) variable_link->deactivate();
}

void ZRV2_d_node::requeue_variable() {
  if (variable_link == nullptr) return;
  ZRV2_g_node* const variable = variable_link->owner_node();
  // A variable that is already RESOLVED is not queued again.
  if (variable != nullptr && variable->status != RESOLVED) variable->requeue_for_resolution();
}

void ZRV2_d_node::requeue_ends() {
  if (ZRV2_d_node* const rep = representative(); rep != this) {
    rep->requeue_ends();
    return;
  }
  if (ZRV2_g_node* const a = first_end_node()) a->requeue_for_resolution();
  if (ZRV2_g_node* const b = second_end_node()) b->requeue_for_resolution();
}

void ZRV2_d_node::set_status_and_release(int new_status) {
  if (ZRV2_star_d_node* const spoke = as_star_d_node()) {
    spoke->spoke_set_status_and_release(new_status);
    return;
  }
  set_status(new_status, 0);
  if (variable_link == nullptr) release_variable();
}

// Moves one link at most: if both links hang on g, the first goes to the new node and the second
// stays. A null g, or one that owns neither link, changes nothing.
void ZRV2_d_node::move_end_link(ZRV2_g_node* g, ZRV2_g_node* node) {
  if (g == nullptr) return;
  ZRV2_h_node* const first = first_link();
  ZRV2_h_node* const second = second_link();
  if (first != nullptr && first->owner_node() == g) first->move_to_g_node(node);
  else if (second != nullptr && second->owner_node() == g) second->move_to_g_node(node);
}

void ZRV2_d_node::release_unmoved_ends(ZRV2_subdiagram* subdiagram) {
  if (ZRV2_star_d_node* const spoke = as_star_d_node()) {
    spoke->spoke_release_unmoved_ends(subdiagram);
    return;
  }
  if (subdiagram == nullptr) return;
  ZRV2_h_node* const links[2] = {first_link(), second_link()};
  for (ZRV2_h_node* link : links) {
    if (link == nullptr) continue;
    // The loop stops at the first link whose owner lies outside the subdiagram, so when both ends
    // are outside the second link stays active. requeue_moved_end picks its end with the same test
    // and in the same order.
    if (subdiagram->contains_g_node(link->owner_node(), 0, 1) == 0) {
      link->deactivate();
      return;
    }
  }
}

void ZRV2_d_node::requeue_variable_if_free() {
  if (variable_link == nullptr) requeue_variable();
}

void ZRV2_d_node::requeue_moved_end(ZRV2_subdiagram* subdiagram) {
  if (ZRV2_star_d_node* const spoke = as_star_d_node()) {
    if (ZRV2_star_node* const s = spoke->star()) s->resolve_after_subdiagram(subdiagram, nullptr);
    return;
  }
  if (subdiagram == nullptr) return;
  ZRV2_g_node* const ends[2] = {first_end_node(), second_end_node()};
  for (ZRV2_g_node* g : ends) {
    if (g != nullptr && subdiagram->contains_g_node(g, 0, 1) == 0) {
      g->requeue_for_resolution();
      return;
    }
  }
}

ZRV2_node* ZRV2_d_node::value_source() {
  if (ZRV2_d_node* const rep = representative(); rep != this) return rep->value_source();
  return ZRV2_v_node::value_source();
}

// The report to the dimension data needs the old public status beside D_UNKNOWN, so it has to run
// before public_status is overwritten.
void ZRV2_d_node::invalidate_status(int change_kind) {
  change_code = change_kind;
  ZRV2_g_node* const first = first_end_node() != nullptr ? first_end_node() : first_end;
  if (dimension_data_ != nullptr)
    dimension_data_->report_status(public_status, D_UNKNOWN, 0, first != nullptr ? first->context : nullptr);
  public_status = D_UNKNOWN;
  saved_public_status = D_UNKNOWN;
  // The variable that carries the value takes the change kind.
  if (auto* const variable = dynamic_cast<ZRV2_variable_g_node*>(variable_g_node())) variable->invalidate(change_kind);
}

void ZRV2_d_node::lower_to_not_changed() { lower_status(NOT_CHANGED); }

void ZRV2_d_node::set_switched_off(int on) {
  // The low byte alone decides: 1 and 0x101 switch off, while 0x100 counts as zero and clears the
  // flag.
  if ((on & 0xff) != 0) d_flags |= kSwitchedOff;
  else d_flags &= ~kSwitchedOff;
}

int ZRV2_d_node::active_equation_count() {
  if (test_flag(kHeld)) return 0;
  // A constraint contributes equations while it is still open, that is in one of these three
  // statuses, and not held; otherwise the count is 0.
  if (status != UNRESOLVED && status != NOT_RESOLVABLE && status != OVER_DEF) return 0;
  return equation_count();
}

// Recomputes kParameterValueMember from the current links; release_with_status looks for tied
// members just when this flag is set. One match sets it and ends the search, and a search without
// a match clears it.
void ZRV2_d_node::mark_parameter_value_link() {
  ZRV2_g_node* const ends[2] = {first_end_node(), second_end_node()};
  for (ZRV2_g_node* g : ends) {
    if (g == nullptr || g->end_links == nullptr) continue;
    ZRV2_node* link = g->end_links->head;
    for (int n = 0; link != nullptr && n < g->end_links->total_count; ++n, link = link->next) {
      auto* h = static_cast<ZRV2_h_node*>(link);
      // A link counts as live if either it or its partner is active, so a half-deactivated pair is
      // still examined.
      if (!h->is_active() && (h->partner == nullptr || !h->partner->is_active())) continue;
      ZRV2_d_node* const c = h->node() != nullptr ? h->node()->to_d_node() : nullptr;
      if (c != nullptr && is_parameter_value_member_of(c, end_link)) {
        d_flags |= kParameterValueMember;
        return;
      }
    }
  }
  d_flags &= ~kParameterValueMember;
}

// Flips the bit and answers its former state. With bit 0x4 a mark_word of 0x5 becomes 0x1 and the
// answer is 1; a second call restores 0x5 and answers 0.
int ZRV2_d_node::toggle_mark(const ZRV2_flag& flag) {
  const std::uint32_t bit = flag.bit();
  const int was_set = (mark_word & bit) != 0 ? 1 : 0;
  mark_word ^= bit;
  return was_set;
}

int ZRV2_d_node::related_constraints(ZRV2_stack<ZRV2_d_node>& stack) {
  const int r = relation_of(this);
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (r < 0 || a == nullptr || b == nullptr || a == b || a->context == nullptr) return 0;
  // Entries the caller already had lie below this height. A failed search pops back to it, so
  // whatever the search pushed is dropped and the caller's entries survive.
  const std::size_t base = stack.count();
  ZRV2_auto_reset_flag mark(&a->context->flag_pool);
  // Held constraints count: a related constraint is related whether or not it is held.
  if (a->find_relation_path(b, r, stack, mark, nullptr, 0, 1) != 0) return 1;
  while (stack.count() > base) stack.pop();
  return 0;
}

// Gives a PRUNED or REDUNDANT constraint a status taken from what implies it: the lowest status
// among the related constraints that are not held, or, when no relation path exists, one derived
// from the two ends. The result goes through lower_status.
void ZRV2_d_node::derive_released_status() {
  if (status != PRUNED && status != REDUNDANT) return;
  if (test_flag(kSwitchedOff)) return;  // switched off, not implied: it stays REDUNDANT
  int result = UNKNOWN;
  ZRV2_stack<ZRV2_d_node> related;
  if (related_constraints(related) != 0) {
    for (std::size_t i = 0; i < related.count(); ++i) {
      ZRV2_d_node* const c = related.at(i);
      // Starting from UNKNOWN works because that value is expected to compare above the statuses
      // to be found. If all related constraints are held, the result stays UNKNOWN.
      if (!c->test_flag(kHeld) && c->status < result) result = c->status;
    }
  } else {
    ZRV2_g_node* const ends[2] = {first_end_node(), second_end_node()};
    int contribution[2] = {UNKNOWN, UNKNOWN};
    for (int i = 0; i < 2; ++i) {
      ZRV2_g_node* const g = ends[i];
      if (g == nullptr) continue;
      // A fixed ordinary end that is still UNRESOLVED contributes nothing, so the other end
      // decides alone.
      const bool fixed_unresolved = is_fixed_ordinary(g) && g->status == UNRESOLVED;
      contribution[i] = fixed_unresolved ? UNKNOWN : g->status;
    }
    // The larger counts; UNKNOWN counts as absent.
    for (int c : contribution)
      if (c != UNKNOWN && (result == UNKNOWN || c > result)) result = c;
    // These end statuses become RESOLVED for the constraint: ends of WELL_DEF and UNKNOWN first
    // give WELL_DEF, then RESOLVED. The related-constraint branch needs no such mapping, since it
    // already reads constraint statuses.
    if (result == WELL_DEF || result == UNDER_DEF) result = RESOLVED;
  }
  lower_status(result);
}

// Refreshes the public status of a constraint whose two links both exist and are inactive, unless
// both ends are fixed ordinary geometry. Answers 1 only when the merge took it out of a
// solved-like status and check_satisfied gave 0; the not-changed region is then collected from the
// first end.
int ZRV2_d_node::publish_released_status() {
  ZRV2_h_node* const first = first_link();
  ZRV2_h_node* const second = second_link();
  if (first == nullptr || second == nullptr || first->is_active() || second->is_active()) return 0;
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (a == nullptr || b == nullptr) return 0;
  if (is_fixed_ordinary(a) && is_fixed_ordinary(b)) return 0;
  int found = -1;
  ZRV2_stack<ZRV2_d_node> related;
  if (related_constraints(related) != 0) {
    for (std::size_t i = related.count(); i-- > 0;) {
      ZRV2_d_node* const c = related.at(i);
      if (c->test_flag(kHeld)) continue;
      // A negative found means nothing has been taken yet, so the first status is copied as it is
      // and later ones are combined with it.
      found = found < 0 ? c->public_status : zrv2_combine_public_status(found, c->public_status);
    }
  } else {
    found = d_status_from_g_status(a->public_status > b->public_status ? a->public_status : b->public_status);
  }
  if (found < 0) return 0;
  // Must be read before merge_public_status, which may change public_status; the test below
  // compares before and after.
  const bool was_solved = solved_like(public_status);
  merge_public_status(found);
  if (was_solved && !solved_like(public_status) && check_satisfied(kit_context(), 0) == 0) {
    ZRV2_stack<ZRV2_g_node> region;
    region.push(b);
    a->collect_not_changed_region(region);
    return 1;
  }
  return 0;
}

int zrv2_d_node_is_inactive(ZRV2_d_node* d) {
  if (d == nullptr) return 0;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  // The exclusive or is non-zero when exactly one end carries the flag: 0x8000 against 0 answers
  // 1, while both or neither go on to the status test. It comes before the held test, so a held
  // constraint split this way still counts as inactive.
  if (a != nullptr && b != nullptr && ((a->flags ^ b->flags) & kExcludedGFlag) != 0) return 1;
  if (d->test_flag(ZRV2_d_node::kHeld)) return 0;
  return d->status == BETWEEN_FIXED || d->status == BETWEEN_SET_MEMBERS || d->status == REDUNDANT ? 1 : 0;
}

// Answers the first live member in the list of the link's owner whose help parameter hangs on this
// link. A null subdiagram accepts any such member; otherwise those outside it are passed over and
// the search goes on.
ZRV2_d_node* zrv2_parameter_value_member_of_link(ZRV2_ap_node* link, ZRV2_subdiagram* subdiagram) {
  ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
  if (g == nullptr || g->end_links == nullptr) return nullptr;
  ZRV2_node* node = g->end_links->head;
  for (int n = 0; node != nullptr && n < g->end_links->total_count; ++n, node = node->next) {
    auto* h = static_cast<ZRV2_h_node*>(node);
    if (!h->is_active() && (h->partner == nullptr || !h->partner->is_active())) continue;
    ZRV2_d_node* const c = h->node() != nullptr ? h->node()->to_d_node() : nullptr;
    if (c == nullptr || !is_parameter_value_member_of(c, link)) continue;
    if (subdiagram != nullptr && subdiagram->contains_d_node(c) == 0) continue;
    return c;
  }
  return nullptr;
}
