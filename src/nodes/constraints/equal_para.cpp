// Equal-parameter groups: the group side (resolution, the value rules of shared help parameters,
// consistency and absorption into coincidence clusters).

#include "debug/foa_factory.h"
#include "nodes/constraints/equal_para.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/help_point.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/end_link_walk.h"
#include "nodes/p_node.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// p_node fixity codes as the value rules name them: 0 the node holds its own parameter (free),
// 2 the group drives it.
constexpr int kParameterFree = 0;
constexpr int kParameterDriven = 2;

// The help-point p_node of a PARAMETER_VALUE member.
ZRV2_p_node* p_node_of(ZRV2_equal_d_node* member) {
  if (member == nullptr) return nullptr;
  // The node attached to the member is preferred. The lookup at the first end serves members with
  // no attached node, or with one that is not a p_node; its result may be null, so callers test
  // it.
  if (ZRV2_node* const node = member->get_equal_para_node()) {
    auto* const s = static_cast<ZRV2_s_node*>(node);
    if (s->is_p_node()) return static_cast<ZRV2_p_node*>(s);
  }
  return zrv2_find_p_node(member->first_end_node(), member);
}

// The constraint owning the p_node's help point.
ZRV2_d_node* help_point_owner(ZRV2_p_node* p) {
  // Null at either step gives null, which lets callers chain this directly onto p_node_of.
  ZRV2_v_node* const v = p != nullptr ? p->constraint() : nullptr;
  return v != nullptr ? v->to_d_node() : nullptr;
}

bool real_kind(ZRV2_g_node* g) { return !zrv2_is_internal_kind(g->kind()); }

// The group takes over a driven member's help parameter.
void drive(ZRV2_p_node* p, double value) { p->set_help_parameter(value, 0); }

}  // namespace

// The group is an ordinary equal-size group registered with the number kind, because its common
// value is a curve parameter and not a distance or an angle.
ZRV2_equal_para::ZRV2_equal_para(ZRV2_node_list* list, int number, ZRV2_model_statistics* record,
                                 ZRV2_manager_globals* context_record)
    : ZRV2_equal_size(list, number, record, context_record, kGKindNumber) {}

ZRV2_equal_para::~ZRV2_equal_para() = default;

// ---- resolution ----

int ZRV2_equal_para::mark_resolved(ZRV2_g_node** node_out, int, int) {
  // The group node is handed out even when the call is refused. The group counts as resolved only
  // when no member link is open; until then the result is -1 and the resolution method stays as it
  // was.
  if (node_out != nullptr) *node_out = this;
  if (open_count() > 0) return -1;
  resolution_method = 4;
  return 3;
}

// Answers 1 while the open members touch fewer than two different second ends inside the
// subdiagram. Without a subdiagram there is nothing to limit, so the answer is 1 as well.
int ZRV2_equal_para::can_resolve_method(ZRV2_subdiagram* subdiagram) {
  if (subdiagram == nullptr) return 1;
  ZRV2_stack<ZRV2_g_node> seen;
  int n = open_count();
  // The walk covers as many links as are open, counted from the head of the list; links skipped in
  // the body use up the count too.
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr && n > 0; link = next_member_link(link), --n) {
    ZRV2_equal_d_node* const member = link->member();
    ZRV2_g_node* const end = member != nullptr ? member->second_end_node() : nullptr;
    if (end == nullptr || subdiagram->contains_g_node(end, 1, 0) == 0) continue;
    bool known = false;
    // Ends are counted once each: three members of which two share an end and the third lies
    // outside the subdiagram give one distinct end, and the result is 1.
    for (std::size_t i = 0; i < seen.count() && !known; ++i) known = seen.at(i) == end;
    if (!known) seen.push(end);
  }
  return seen.count() < 2 ? 1 : 0;
}

// Takes the common value from the leader's p_node and hands it to the members the group drives.
// Without a leader, or while the group is absorbed, no value moves; the under-defined mark and the
// return value 1 are the same in each case.
int ZRV2_equal_para::evaluate_constraints(evaluate_record& record) {
  ZRV2_hes_node* const leader = zrv2_equal_group_last_member(this);
  if (leader != nullptr && absorbed == 0) {
    ZRV2_p_node* const r = p_node_of(leader->member());
    ZRV2_d_node* const k = help_point_owner(r);
    if (r != nullptr) {
      bool keep_current = false;
      if (k != nullptr) {
        const bool end_active = (k->first_link() != nullptr && k->first_link()->is_active()) ||
                                (k->second_link() != nullptr && k->second_link()->is_active());
        ZRV2_help_point* const help = r->help_point();
        // The stored parameter is kept in two cases: the help point's constraint has solving class
        // 3 and an active end link, or it is a curve length whose help point is already placed.
        // Otherwise the parameter is computed afresh.
        keep_current = (k->solving_class() == 3 && end_active) ||
                       (k->kind == CURVE_LENGTH && help != nullptr && help->is_placed() != 0);
      }
      // The current parameter is loaded first, so `value` is defined both when it is kept and when
      // compute_parameter is called on it.
      double value = r->current_parameter();
      if (!keep_current) ZRV2_p_node::compute_parameter(r, &value);
      common_value = value;
    }
    int received = 0;
    for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
      ZRV2_p_node* const p = p_node_of(link->member());
      // Only driven parameters are written; a free p_node keeps its own value.
      if (p == nullptr || p->fixity != kParameterDriven) continue;
      drive(p, common_value);
      ++received;
    }
    // The modified mark needs both a member that received the value and a nonzero argument in the
    // record, so an evaluation that wrote nothing does not report a change.
    if (received > 0 && record.argument != 0) mark_modified();
  }
  mark_under_defined();
  return 1;
}

void ZRV2_equal_para::apply_increment(const double* increments, int count) {
  // The step is divided by the numerical scale, so a scale of zero has to be refused. With a scale
  // of 2 an increment of 0.5 moves the common value by 0.25.
  if (increments == nullptr || count < 1 || numerical_scale == 0.0) return;
  common_value += increments[0] / numerical_scale;
}

// ---- value rules ----

void ZRV2_equal_para::update_linked_value() {
  // Picks one member as the source of the common value. In an unresolved or over-defined group the
  // order of preference is a free parameter, then a member with a value source among the open
  // ones, then the first link.
  ZRV2_hes_node* chosen = nullptr;
  if (status == UNRESOLVED || status == OVER_DEF) {
    for (ZRV2_hes_node* link = first_member_link(); link != nullptr && chosen == nullptr;
         link = next_member_link(link)) {
      ZRV2_p_node* const p = p_node_of(link->member());
      if (p != nullptr && p->fixity == kParameterFree) chosen = link;
    }
    int n = open_count();
    // The test on `chosen` in the loop header makes this search a fallback: it does nothing if a
    // free parameter was found above.
    for (ZRV2_hes_node* link = first_member_link(); link != nullptr && chosen == nullptr && n > 0;
         link = next_member_link(link), --n) {
      ZRV2_equal_d_node* const member = link->member();
      if (member != nullptr && member->value_source() != nullptr) chosen = link;
    }
    if (chosen == nullptr) chosen = first_member_link();
  } else {
    // In the other states the last link is the source, the same position from which
    // evaluate_constraints takes its leader.
    chosen = last_member_link();
  }
  ZRV2_p_node* const p = chosen != nullptr ? p_node_of(chosen->member()) : nullptr;
  // If the chosen member has no p_node, the common value stays unchanged.
  if (p != nullptr) common_value = p->current_parameter();
}

double ZRV2_equal_para::initial_parameter() {
  double sum = 0.0;
  int n = 0;
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_p_node* const p = p_node_of(link->member());
    if (p == nullptr) continue;
    // A free parameter ends the search at once and the sum gathered so far is dropped, so its
    // position in the list does not matter. Without one the mean is used: 0.2 and 0.4 give 0.3.
    if (p->fixity == kParameterFree) return p->current_parameter();
    sum += p->current_parameter();
    ++n;
  }
  // A group without p_nodes gives 0 and avoids the division by zero.
  return n > 0 ? sum / n : 0.0;
}

void ZRV2_equal_para::apply_common_parameter(int all) {
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_equal_d_node* const member = link->member();
    // A nonzero `all` narrows the pass to members with a value source, while zero covers all
    // members. In both cases only driven parameters are written.
    if (member == nullptr || (all != 0 && member->value_source() == nullptr)) continue;
    ZRV2_p_node* const p = p_node_of(member);
    if (p != nullptr && p->fixity == kParameterDriven) drive(p, common_value);
  }
}

int ZRV2_equal_para::count_free_parameters(ZRV2_p_node** out) {
  if (out != nullptr) *out = nullptr;
  int count = 0;
  // The count is limited to as many links from the head of the list as are open.
  int n = open_count();
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr && n > 0; link = next_member_link(link), --n) {
    ZRV2_p_node* const p = p_node_of(link->member());
    if (p == nullptr || p->fixity != kParameterFree) continue;
    ++count;
    // Each free node overwrites the one before, so `out` ends up with the last one found. It
    // identifies the free parameter uniquely only when the count is 1.
    if (out != nullptr) *out = p;
  }
  return count;
}

// Returns the first member end that has a record in the subdiagram, or null.
ZRV2_g_node* ZRV2_equal_para::member_end_in_subdiagram(const ZRV2_subdiagram* subdiagram) {
  if (subdiagram == nullptr) return nullptr;
  int n = member_count();
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr && n > 0; link = next_member_link(link), --n) {
    ZRV2_equal_d_node* const member = link->member();
    if (member == nullptr) continue;
    ZRV2_p_node* const p = p_node_of(member);
    ZRV2_g_node* const curve = p != nullptr ? p->owner_g_node() : nullptr;
    // The end examined is the first one when its original is the curve that owns the p_node,
    // otherwise the second. Each member thus offers a single end to the test.
    ZRV2_g_node* const first = member->first_end_node();
    ZRV2_g_node* const end =
        first != nullptr && curve != nullptr && first->get_original() == curve ? first : member->second_end_node();
    if (end != nullptr && subdiagram->linked_record(end) != nullptr) return end;
  }
  return nullptr;
}

bool ZRV2_equal_para::leader_p_node_is(ZRV2_p_node* p) {
  if (p == nullptr) return false;
  ZRV2_g_node* const owner = p->owner_g_node();
  // A node whose owner is resolved by a group of kind 3 is not reported as leader, even if it
  // belongs to the leader link.
  if (owner != nullptr && owner->resolving_group_kind() == 3) return false;
  ZRV2_hes_node* const leader = zrv2_equal_group_last_member(this);
  return leader != nullptr && p_node_of(leader->member()) == p;
}

// Works in two passes because one pending node is enough to make all of them apply their help
// points again. The p_nodes are gathered while looking, and without a pending one nothing is
// touched.
void ZRV2_equal_para::refresh_help_points() {
  ZRV2_stack<ZRV2_p_node> nodes;
  bool pending = false;
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_p_node* const p = p_node_of(link->member());
    if (p == nullptr) continue;
    nodes.push(p);
    if (ZRV2_p_node::refresh_pending(p) != 0) pending = true;
  }
  if (!pending) return;
  for (std::size_t i = nodes.count(); i-- > 0;) nodes.at(i)->apply_help_point();
}

int ZRV2_equal_para::has_fixed_member() {
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_equal_d_node* const member = link->member();
    if (member == nullptr) continue;
    ZRV2_g_node* const a = member->first_end_node();
    ZRV2_g_node* const b = member->second_end_node();
    // Internal helper geometry is left out, so a member counts only if both ends are real nodes
    // and both are fixed.
    if (a == nullptr || b == nullptr || !real_kind(a) || !real_kind(b)) continue;
    if (a->fixity == kFixityFixed && b->fixity == kFixityFixed) return 1;
  }
  return 0;
}

void* ZRV2_equal_para::create_foa_data(ZRV2_foa_processor* processor) {
  return zrv2_foa_make_equal_para_record(this, processor);
}

// ---- consistency ----

void ZRV2_equal_para::check_consistency() {
  // Two things contradict a shared parameter: more than one member holding a parameter of its own,
  // and tangent members whose lines have fixed directions that are not parallel. Either one marks
  // the whole group as not resolvable; otherwise the equal-size check decides.
  int free_parameters = 0;
  bool crossing = false;
  bool have_direction = false;
  ZRV2_vector_2d first;
  const double tolerance = zrv2_angular_resolution(context);
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_equal_d_node* const member = link->member();
    ZRV2_p_node* const p = p_node_of(member);
    // This count stands before the skip below, so free parameters are still counted after crossing
    // lines have been found.
    if (p != nullptr && p->fixity == kParameterFree) ++free_parameters;
    if (member == nullptr || crossing) continue;
    ZRV2_g_node* const a = member->first_end_node();
    ZRV2_g_node* const b = member->second_end_node();
    // The second end is preferred when both ends are lines. A member without a line says nothing
    // about directions.
    ZRV2_g_node* const line =
        b != nullptr && b->kind() == kGKindLine ? b : (a != nullptr && a->kind() == kGKindLine ? a : nullptr);
    if (line == nullptr) continue;
    ZRV2_d_node* const owner = help_point_owner(p);
    if (owner == nullptr || owner->kind != TANGENT) continue;
    ZRV2_vector_2d direction;
    if (line->implied_fixed_direction(&direction) == 0) continue;
    if (!have_direction) {
      // The first usable direction becomes the reference for the later ones. The comparison uses
      // the cross product, so opposite directions count as parallel: (1,0) with (-1,0) gives 0,
      // while (1,0) with (0,1) gives 1 and counts as crossing.
      first = direction;
      have_direction = true;
    } else if (std::fabs(first.x * direction.y - first.y * direction.x) > tolerance) {
      crossing = true;
    }
  }
  if (free_parameters <= 1 && !crossing) {
    ZRV2_equal_size::check_consistency();
    return;
  }
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_equal_d_node* const member = link->member();
    if (member == nullptr) continue;
    // The status goes to the member and to both of its ends, so the geometry shows the
    // contradiction as well as the constraint.
    member->set_status(NOT_RESOLVABLE, 0);
    if (ZRV2_g_node* const a = member->first_end_node()) a->set_status(NOT_RESOLVABLE, 0);
    if (ZRV2_g_node* const b = member->second_end_node()) b->set_status(NOT_RESOLVABLE, 0);
  }
}

// Looks for a second end, other than `excluded`, that could be resolved by itself. Ends already
// inside a containing set are passed over.
int ZRV2_equal_para::member_end_resolvable(ZRV2_g_node* excluded) {
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_equal_d_node* const member = link->member();
    ZRV2_g_node* const end = member != nullptr ? member->second_end_node() : nullptr;
    if (end == nullptr || end == excluded || end->containing_set(0) != nullptr) continue;
    if (end->find_resolution_method(nullptr, nullptr, 1) != 0) return 1;
  }
  return 0;
}

// ---- absorption ----

bool ZRV2_equal_para::absorb_coincident_members(ZRV2_g_node* curve, int same_ends_check) {
  // Absorption replaces the group by the coincidences that already tie its points together. It
  // needs a group that has not been absorbed and whose links are all still open. The checks and
  // both searches run before any node is released, so a refusal leaves the members as they were.
  if (absorbed != 0 || curve == nullptr || member_count() == 0 || open_count() != member_count()) return false;
  ZRV2_g_node* start = nullptr;
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_equal_d_node* const member = link->member();
    if (member == nullptr) return false;
    ZRV2_g_node* const a = member->first_end_node();
    ZRV2_g_node* const b = member->second_end_node();
    if (same_ends_check != 0 && a == b) return false;
    // Each member must start at the given curve; a single other first end refuses the whole group.
    // The first point among the second ends becomes the start of both searches.
    if (a != curve) return false;
    if (start == nullptr && b != nullptr && b->kind() == kGKindPoint) start = b;
  }
  if (start == nullptr) return false;
  // Whether a point lies in the equivalence class of some member's second end.
  auto in_member_class = [&](ZRV2_g_node* q) {
    for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
      // The member pointer is used without a test because the loop above has already refused
      // groups with a null member.
      ZRV2_g_node* const end = link->member()->second_end_node();
      if (end == q || zrv2_walk::same_identity_class(end, q)) return true;
    }
    return false;
  };
  // The COINCIDENT link from p that the search follows: its far end, or null.
  auto follow = [](ZRV2_g_node* p, ZRV2_h_node* link) -> ZRV2_g_node* {
    ZRV2_d_node* const d = constraint_of(link);
    // Held coincidences are not followed, nor are links to resolved nodes or between two nodes of
    // the same containing set.
    if (d == nullptr || d->kind != COINCIDENT || d->test_flag(ZRV2_d_node::kHeld)) return nullptr;
    ZRV2_g_node* const q = far_node(link);
    if (q == nullptr || q == p || q->status == RESOLVED) return nullptr;
    ZRV2_g_node* const set = p->containing_set(0);
    if (set != nullptr && q->containing_set(0) == set) return nullptr;
    return q;
  };
  auto open_links = [](ZRV2_d_node* d) {
    const ZRV2_h_node* const a = d->first_link();
    const ZRV2_h_node* const b = d->second_link();
    // Open means unresolved with both end links active; a missing link counts as closed.
    return d->status == UNRESOLVED && a != nullptr && a->is_active() && b != nullptr && b->is_active();
  };
  // Whether the point p is held, besides the curve, by another open coincidence.
  auto held_elsewhere = [&](ZRV2_g_node* p) {
    bool found = false;
    zrv2_walk::for_all_links(p->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const e = constraint_of(link);
      if (found || e == nullptr || e->kind != COINCIDENT || !open_links(e)) return;
      // A coincidence with the curve itself does not count, whichever end the curve is on.
      found = e->first_end != curve && e->second_end != curve;
    });
    return found;
  };
  auto still_open = [&](ZRV2_d_node* d) {
    // A coincidence between two nodes other than the curve is still open by this test alone. If
    // the curve is one end, the point at the other end must also be held by another open
    // coincidence.
    if (!open_links(d)) return false;
    if (d->first_end == curve) return held_elsewhere(d->second_end);
    if (d->second_end == curve) return held_elsewhere(d->first_end);
    return true;
  };
  // Entries left by an earlier attempt must go, since this list decides what is made unresolved
  // now and pruned on release.
  reactivated_coincidences.clear();
  {
    // First search: it spreads from the start point over coincidences, passing through the curve
    // too, and gathers the ones to reactivate. The guard keeps the marks limited to this block, so
    // the second search can begin with its own.
    ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(start));
    ZRV2_stack<ZRV2_g_node> work;
    mark.mark(start);
    work.push(start);
    while (ZRV2_g_node* const p = work.pop()) {
      zrv2_walk::for_all_links(p->end_links, [&](ZRV2_h_node* link) {
        ZRV2_g_node* const q = follow(p, link);
        if (q == nullptr) return;
        ZRV2_d_node* const d = constraint_of(link);
        // A coincidence still open is left as it is when it joins another geometry, or joins the
        // curve at a point that another open coincidence holds too: nothing the release puts back
        // holds the point there (pruning it with the group would lose it). A point held by the
        // curve alone is carried by its restored member, and its coincidence goes as before.
        if (in_member_class(q) && !still_open(d)) {
          // The same coincidence can be met from both of its ends, so the list is searched before
          // it is added.
          bool known = false;
          for (std::size_t i = 0; i < reactivated_coincidences.count() && !known; ++i)
            known = reactivated_coincidences.at(i) == d;
          if (!known) reactivated_coincidences.push(d);
        }
        // The mark is tested after the coincidence has been recorded. Tested earlier, a second
        // coincidence leading to a point already visited would be missed.
        if (mark.is_marked(q)) return;
        mark.mark(q);
        work.push(q);
      });
    }
  }
  // Every member's second end must be reached through its class without passing through the
  // group's own curve: every member's point lies on it, so through it the search reached them all,
  // tied to one another by a coincidence or not, and the ties of the others went with nothing in
  // their place. (The coincidences to re-enable are gathered as before, the curve included.)
  ZRV2_stack<ZRV2_g_node> reached;
  {
    ZRV2_auto_reset_flag seen(zrv2_walk::pool_of(start));
    ZRV2_stack<ZRV2_g_node> work;
    seen.mark(start);
    work.push(start);
    reached.push(start);
    while (ZRV2_g_node* const p = work.pop()) {
      zrv2_walk::for_all_links(p->end_links, [&](ZRV2_h_node* link) {
        ZRV2_g_node* const q = follow(p, link);
        // The curve is the one extra exclusion compared with the first search, so what is reached
        // here hangs together by coincidences between other nodes.
        if (q == nullptr || q == curve || seen.is_marked(q)) return;
        seen.mark(q);
        work.push(q);
        reached.push(q);
      });
    }
  }
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_g_node* const end = link->member()->second_end_node();
    bool found = false;
    for (std::size_t i = 0; i < reached.count() && !found; ++i)
      found = reached.at(i) == end || zrv2_walk::same_identity_class(reached.at(i), end);
    // One second end outside the reached nodes and their classes refuses the absorption. The
    // gathered list is emptied again so that no half-finished state remains in the group.
    if (!found) {
      reactivated_coincidences.clear();
      return false;
    }
  }
  // The members are copied out first, so the walk over the group's links is over before the first
  // release changes a member.
  ZRV2_stack<ZRV2_equal_d_node> members;
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link))
    members.push(link->member());
  for (std::size_t i = members.count(); i-- > 0;) {
    ZRV2_equal_d_node* const member = members.at(i);
    absorbed_members.push(member);
    // The owner of the help point is looked up before the member is released, and it loses its
    // mark as owner of a parameter-value member. release_absorbed_members sets that mark again.
    if (ZRV2_d_node* const owner = help_point_owner(p_node_of(member)))
      owner->d_flags &= ~ZRV2_d_node::kParameterValueMember;
    member->release_with_status(PRUNED);
  }
  for (std::size_t i = reactivated_coincidences.count(); i-- > 0;) reactivated_coincidences.at(i)->mark_unresolved();
  // With the check off the lists are dropped, so a later release has no members to bring back and
  // no coincidences to prune.
  if (same_ends_check == 0) {
    absorbed_members.clear();
    reactivated_coincidences.clear();
  }
  set_status(RESOLVED, 0);
  // Without a dimension system the group is still marked resolved and absorbed, but it changes no
  // list and takes no resolution number.
  if (ZRV2_idimension_system* const system = dimension_system()) {
    move_to_list(&system->resolved_list, nullptr);
    resolve_index = system->take_resolution_number();
  }
  // This mark blocks a second absorption and stops evaluate_constraints from passing on the common
  // value until the members are released.
  absorbed = 1;
  return true;
}

// The counterpart of absorb_coincident_members: members return, the reactivated coincidences are
// pruned, and the group goes back to the unknown list as unresolved. Absorption stored the members
// in reverse, so walking from the end restores them in their original list order.
void ZRV2_equal_para::release_absorbed_members() {
  for (std::size_t i = absorbed_members.count(); i-- > 0;) {
    ZRV2_v_node* const v = absorbed_members.at(i);
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d == nullptr) continue;
    auto* const member = static_cast<ZRV2_equal_d_node*>(d->as_equal_d_node());
    d->mark_unresolved();
    if (member != nullptr) {
      // The released mark and the group link are put back along with the status, because the walks
      // over open members depend on active links.
      member->released = 0;
      if (member->group_link != nullptr) member->group_link->activate();
      // The owner's mark is restored here, mirroring the clearing during absorption.
      if (ZRV2_d_node* const owner = help_point_owner(p_node_of(member)))
        owner->d_flags |= ZRV2_d_node::kParameterValueMember;
    }
  }
  for (std::size_t i = reactivated_coincidences.count(); i-- > 0;)
    reactivated_coincidences.at(i)->release_with_status(PRUNED);
  absorbed_members.clear();
  reactivated_coincidences.clear();
  set_status(UNRESOLVED, 0);
  if (ZRV2_idimension_system* const system = dimension_system()) move_to_list(&system->unknown_list, nullptr);
  // Clearing the mark last makes the group ready for evaluation and for another absorption.
  absorbed = 0;
}

// ---- group access of the parameter nodes ----

int zrv2_equal_para_member_count(ZRV2_equal_para* group) { return group != nullptr ? group->member_count() : 0; }

// The index counts from 0 in list order and the list is walked on each call. A negative index, or
// one past the last link, gives null.
ZRV2_v_node* zrv2_equal_para_member(ZRV2_equal_para* group, int index) {
  if (group == nullptr || index < 0) return nullptr;
  int i = 0;
  for (ZRV2_hes_node* link = group->first_member_link(); link != nullptr; link = group->next_member_link(link), ++i)
    if (i == index) return link->node();
  return nullptr;
}
