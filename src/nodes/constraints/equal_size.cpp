// Equality group nodes: construction, member list, statuses, resolution, consistency and the
// re-queueing that members ask for. The value rules of the concrete kinds are in equal_size_kinds.cpp.

#include "debug/foa_factory.h"
#include "nodes/constraints/equal_size.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "graph/all_connected_data.h"
#include "graph/all_connected_search.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/d_node.h"
#include "nodes/p_node.h"
#include "numeric/last_chance_visitors.h"
#include "numeric/subdiagram.h"
#include "graph/member_predicates.h"
#include "zrv/zrv_enums.h"

namespace {

// Members, none open and every one PRUNED or REDUNDANT: nothing reads the group's value as a target.
bool all_members_released(const ZRV2_equal_size& group) {
  // An empty group answers false here, so having no members is not mistaken for having released
  // them all.
  if (group.open_count() != 0 || group.first_member_link() == nullptr) return false;
  for (ZRV2_hes_node* link = group.first_member_link(); link != nullptr; link = group.next_member_link(link)) {
    const ZRV2_equal_d_node* const member = link->member();
    if (member != nullptr && member->status != PRUNED && member->status != REDUNDANT) return false;
  }
  return true;
}

}  // namespace

// ---- member links ----

ZRV2_hes_node::ZRV2_hes_node(ZRV2_v_node* member_, ZRV2_ap_node_list* list, std::uint32_t* pool)
    : ZRV2_ap_node(member_, list, pool) {}

ZRV2_hes_node::~ZRV2_hes_node() = default;

ZRV2_equal_d_node* ZRV2_hes_node::member() const {
  // Null at each step gives null, so callers walking the list test the result before using it.
  ZRV2_v_node* const v = node();
  ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
  return d != nullptr ? static_cast<ZRV2_equal_d_node*>(d->as_equal_d_node()) : nullptr;
}

ZRV2_equal_size* ZRV2_hes_node::group() const {
  auto* const list = dynamic_cast<ZRV2_hes_node_list*>(link_list());
  return list != nullptr ? list->group : nullptr;
}

ZRV2_hes_node_list::ZRV2_hes_node_list(ZRV2_equal_size* group_) : ZRV2_ap_node_list(group_), group(group_) {}

ZRV2_hes_node_list::~ZRV2_hes_node_list() = default;

// ---- construction and the member list ----

ZRV2_equal_size::ZRV2_equal_size(ZRV2_node_list* list, int number, ZRV2_model_statistics* record,
                                 ZRV2_manager_globals* context_record, int kind_code)
    : ZRV2_g_node(nullptr, list, kind_code, record, context_record, 0, 0, 0, 0), group_number(number) {
  member_links = new ZRV2_hes_node_list(this);
  set_status(UNRESOLVED, 0);
}

ZRV2_equal_size::~ZRV2_equal_size() {
  // Normally gone with erase; a group deleted without it drops links nobody else owns.
  if (member_links != nullptr && member_links->head == nullptr) delete member_links;
}

// These helpers accept a null list, so a group whose list erase has already deleted simply looks
// empty.
int ZRV2_equal_size::open_count() const { return member_links != nullptr ? member_links->active_count : 0; }
int ZRV2_equal_size::member_count() const { return member_links != nullptr ? member_links->total_count : 0; }

ZRV2_hes_node* ZRV2_equal_size::first_member_link() const {
  return member_links != nullptr ? static_cast<ZRV2_hes_node*>(member_links->head) : nullptr;
}

ZRV2_hes_node* ZRV2_equal_size::last_member_link() const {
  return member_links != nullptr ? static_cast<ZRV2_hes_node*>(member_links->tail()) : nullptr;
}

ZRV2_hes_node* ZRV2_equal_size::measuring_link() const {
  // Open links stand first, so the head is an open member whenever there is one, while the last
  // link is an inactive one as soon as any exists. An unsolved group therefore measures from the
  // front and a solved one from the back.
  return status == UNRESOLVED || status == OVER_DEF ? first_member_link() : last_member_link();
}

ZRV2_hes_node* ZRV2_equal_size::next_member_link(ZRV2_hes_node* link) const {
  // The last link may lead back to the head, so reaching the head ends the walk just as null does.
  // Without that test, loops over the members would not stop.
  if (link == nullptr || member_links == nullptr || link->next == nullptr || link->next == member_links->head)
    return nullptr;
  return static_cast<ZRV2_hes_node*>(link->next);
}

// ---- g_node slots ----

void ZRV2_equal_size::erase() {
  if (member_links != nullptr) {
    // The head is fetched anew on each pass, because erasing a member is expected to take its link
    // out of the list. A link whose member is missing or points to another link is erased by
    // itself.
    while (ZRV2_hes_node* const link = first_member_link()) {
      ZRV2_equal_d_node* const member = link->member();
      if (member != nullptr && member->group_link == link) {
        member->erase();
      } else {
        link->erase();
      }
      // A member that left its link behind must not keep the loop going.
      if (first_member_link() == link) link->erase();
    }
    delete member_links;
    // Cleared before the base erase, so that anything asking for members during it finds an empty
    // group, and the destructor does not delete the list again.
    member_links = nullptr;
  }
  ZRV2_g_node::erase();
}

int ZRV2_equal_size::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  if (strategy == nullptr || strategy->visitor == nullptr) return 0;
  ZRV2_all_connected_data* const visitor = strategy->visitor;
  if (visitor->bit() == 0 || visitor->is_stopped(this) != 0) return visitor->after_visit(this, via);
  // A group met for the second time is walked again only if the visitor says it is not done; a new
  // one is marked first, so that a search coming back through a member's end recognises it.
  if (visitor->is_marked(this)) {
    if (visitor->equal_group_done(this) != 0) return visitor->after_visit(this, via);
  } else {
    visitor->set_mark(this);
    if (visitor->accept_g_node(this) == 0) return visitor->after_visit(this, via);
  }
  // Gathered first: the visits may reorder the member list.
  ZRV2_stack<ZRV2_hes_node> links;
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link))
    if (link != via) links.push(link);
  // The gathered links are taken from the end, so the last member in list order is visited first.
  // The link the search arrived by was left out above.
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_hes_node* const link = links.at(i);
    if (visitor->follow_equal_group_member(link) == 0) continue;
    ZRV2_equal_d_node* const member = link->member();
    if (member == nullptr) continue;
    // The ends are offered from the group, not across the member: each end still walks its own
    // link of the member, so a visitor that gathers constraints meets the member there. Offered
    // through the member's links, both ends would pass it by and its equation would be lost.
    if (ZRV2_g_node* const a = member->first_end_node()) strategy->visit_via(a, nullptr);
    if (ZRV2_g_node* const b = member->second_end_node()) strategy->visit_via(b, nullptr);
  }
  return visitor->after_visit(this, via);
}

int ZRV2_equal_size::freedom_split(int* open_freedoms) {
  // The common value is a single unknown: three open members still give one open freedom, and with
  // no open member it is 0.
  if (open_freedoms != nullptr) *open_freedoms = open_count() > 0 ? 1 : 0;
  return 0;
}

int ZRV2_equal_size::resolve(ZRV2_node_list* resolved, ZRV2_node_list* unknown, ZRV2_node_list*) {
  ZRV2_idimension_system* const system = dimension_system();
  // A caller may pass no list; the system's own resolved list is then used, and without a system
  // the node stays where it is.
  if (resolved == nullptr && system != nullptr) resolved = &system->resolved_list;
  if (resolved != nullptr) move_to_list(resolved, nullptr);
  if (system != nullptr) resolve_index = system->take_resolution_number();
  set_status(RESOLVED, 0);
  update_neighbours(unknown);
  // The group's neighbours are the ends of its members: with the value known they may be placed.
  ZRV2_stack<ZRV2_g_node> ends;
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_equal_d_node* const member = link->member();
    // Inactive links are skipped, as those members no longer wait for the value. The ends are
    // gathered first and queued after the walk, and an end shared by two members is queued twice.
    if (member == nullptr || !link->is_active()) continue;
    if (ZRV2_h_node* const a = member->first_link()) ends.push(a->owner_solving_node());
    if (ZRV2_h_node* const b = member->second_link()) ends.push(b->owner_solving_node());
  }
  for (std::size_t i = ends.count(); i-- > 0;)
    if (ZRV2_g_node* const g = ends.at(i)) g->requeue_for_resolution(unknown);
  return 1;
}

int ZRV2_equal_size::mark_resolved(ZRV2_g_node** node_out, int, int) {
  if (node_out != nullptr) *node_out = this;
  // With no open member left nothing is waiting for a value, so this case is settled before the
  // costlier common-set search. A result of -1 means that neither way applies now.
  if (open_count() == 0) {
    resolution_method = 4;
    return 0;
  }
  // The plain kinds find no common set.
  if (find_common_set(nullptr, nullptr, nullptr) != 0) {
    resolution_method = 19;
    return 0;
  }
  return -1;
}

int ZRV2_equal_size::evaluate_constraints() {
  evaluate_record record;
  record.choice_permitted = 1;
  return evaluate_constraints(record);
}

int ZRV2_equal_size::evaluate_constraints(evaluate_record& record) {
  mark_under_defined();
  if (record.argument != 0) mark_modified();
  // Measuring works on a copy, so a failed measurement cannot leave a half-written number in
  // common_value.
  double value = common_value;
  if (measure_common_value(&value)) {
    common_value = value;
    return 1;
  }
  // A group whose every member was released places nothing: its value is only read back. Measured
  // before the ends of its members are placed (two lines not yet parallel), it keeps its value.
  return solution_choice == -1 || all_members_released(*this) ? 1 : 0;
}

void ZRV2_equal_size::mark_under_defined() {
  if (status == RESOLVED) set_status(UNDER_DEF, 0);
}

// With a closing member its two ends are collected (the first end gives the seed); without one the
// first member whose two ends are placed has both ends collected (both may give the seed); none: 0.
int ZRV2_equal_size::visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) {
  // Both ends must exist, and the second is visited only if the first succeeds. The seed pointer
  // for the second end is separate, which lets a caller accept a seed from the first end alone.
  auto visit_ends = [&](ZRV2_equal_d_node* member, ZRV2_g_node** second_seed) {
    ZRV2_g_node* const a = member->first_end_node();
    ZRV2_g_node* const b = member->second_end_node();
    if (a == nullptr || b == nullptr) return 0;
    if (a->visit_for_collection(flag, stack, seed) == 0) return 0;
    return b->visit_for_collection(flag, stack, second_seed);
  };
  // A closing member decides the answer by itself: if it fails, the search for a placed member
  // below is not tried.
  if (ZRV2_hes_node* const leader = zrv2_equal_group_last_member(this)) {
    ZRV2_equal_d_node* const member = leader->member();
    return member != nullptr ? visit_ends(member, nullptr) : 0;
  }
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_equal_d_node* const member = link->member();
    if (member == nullptr) continue;
    if (zrv2_lc_is_placed(member->first_end_node()) != 0 && zrv2_lc_is_placed(member->second_end_node()) != 0)
      return visit_ends(member, seed);
  }
  return 0;
}

void ZRV2_equal_size::apply_increment(const double* increments, int count) {
  if (increments != nullptr && count > 0) common_value += increments[0];
}

void ZRV2_equal_size::set_resolved_directly() {
  // Unlike resolve, this neither moves the node to another list nor numbers it, and queues no
  // neighbours.
  set_status(RESOLVED, 0);
  set_solve_mark(-1);
}

void* ZRV2_equal_size::create_foa_data(ZRV2_foa_processor* processor) {
  return zrv2_foa_make_equal_size_record(this, processor);
}

// ---- new operations: base answers ----

bool ZRV2_equal_size::measure_common_value(double*) { return false; }
void ZRV2_equal_size::scale_common_value(double) {}
void ZRV2_equal_size::rotate_common_value(const ZRV2_transform_2d&) {}
int ZRV2_equal_size::member_end_resolvable(ZRV2_g_node*) { return 0; }
int ZRV2_equal_size::has_fixed_member() { return 0; }

// ---- consistency ----

void ZRV2_equal_size::check_consistency() {
  const double tolerance = zrv2_linear_resolution(context);
  int determined = 0;
  int duplicated = 0;
  bool have_first = false;
  bool disagree = false;
  double first = 0.0;
  // Open links come first, so counting down from the open count stops the walk before the first
  // inactive link.
  int n = open_count();
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr && n > 0; link = next_member_link(link), --n) {
    ZRV2_equal_d_node* const member = link->member();
    if (member == nullptr) continue;
    ZRV2_g_node* const a = member->first_end_node();
    ZRV2_g_node* const b = member->second_end_node();
    if (a == nullptr || b == nullptr) continue;
    // A parameter value between a node and itself says nothing about whether two geometries are
    // fixed to each other, so it takes no part in either count.
    if (a == b && member->kind == PARAMETER_VALUE) continue;
    const int fixing = zrv2_joint_fixing2(a, b, 1);
    if (fixing == 0 || fixing == 1) {
      ++determined;
      if (disagree) continue;
      double value = 0.0;
      // A member without a measurable error still counts as determined, but gives no value to
      // compare.
      if (member->constraint_error(&value, 0, 1, 0) == 0) continue;
      if (!have_first) {
        first = value;
        have_first = true;
      } else if (std::fabs(value - first) > tolerance) {
        disagree = true;
      }
    } else if (duplicated < 2 && zrv2_member_has_plain_distance(member)) {
      ++duplicated;
    }
  }
  // Either reason is enough: fixed members whose values differ, or two plain distances among the
  // members that are not fixed. A single fixed member never fails by itself.
  if (!((determined > 1 && disagree) || duplicated >= 2)) return;
  n = open_count();
  // The open members are collected before any status changes, so the walk over the list is over by
  // the time set_status runs.
  ZRV2_stack<ZRV2_equal_d_node> open;
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr && n > 0; link = next_member_link(link), --n)
    if (ZRV2_equal_d_node* const member = link->member()) open.push(member);
  for (std::size_t i = open.count(); i-- > 0;) {
    ZRV2_equal_d_node* const member = open.at(i);
    member->set_status(NOT_RESOLVABLE, 0);
    // Every open member and its ends are marked, including those whose own value agreed, because
    // the conflict belongs to the group as a whole.
    if (ZRV2_g_node* const a = member->first_end_node()) a->outer_node()->set_status(NOT_RESOLVABLE, 0);
    if (ZRV2_g_node* const b = member->second_end_node()) b->outer_node()->set_status(NOT_RESOLVABLE, 0);
  }
}

// ---- a member changes state ----

void ZRV2_equal_size::requeue_members(ZRV2_node_list* queue) {
  // This test also ends the chain of calls: the single-member case below sets RESOLVED, so a later
  // request that comes back to the group does nothing.
  if (status == RESOLVED) return;
  const int open = open_count();
  if (open == 0) return;
  // With two or more open members no single one can supply the value, so the group stays
  // unresolved and only the ends get another chance.
  if (open >= 2) {
    ZRV2_stack<ZRV2_g_node> ends;
    int n = open;
    for (ZRV2_hes_node* link = first_member_link(); link != nullptr && n > 0; link = next_member_link(link), --n) {
      ZRV2_equal_d_node* const member = link->member();
      if (member == nullptr) continue;
      if (ZRV2_h_node* const a = member->first_link()) ends.push(a->owner_solving_node());
      if (ZRV2_h_node* const b = member->second_link()) ends.push(b->owner_solving_node());
    }
    for (std::size_t i = ends.count(); i-- > 0;)
      if (ZRV2_g_node* const g = ends.at(i)) g->requeue_for_resolution(queue);
    return;
  }
  // One open member left: the group takes its value from it.
  ZRV2_hes_node* const link = first_member_link();
  ZRV2_equal_d_node* const member = link != nullptr ? link->member() : nullptr;
  if (member == nullptr) return;
  // The member is settled and its links are switched off before the group becomes RESOLVED, so the
  // group no longer has an open member when its own status changes.
  member->set_status(RESOLVED, 0);
  link->deactivate();
  member->deactivate_ends();
  ZRV2_g_node* const a = member->first_end_node();
  ZRV2_g_node* const b = member->second_end_node();
  auto is_curve = [](ZRV2_g_node* g) {
    ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
    return geometry != nullptr && geometry->is_curve();
  };
  // The option is reset only if at least one end is a curve and the ends have different offset
  // roots. Two points, or two offsets of one root, keep the option they have.
  if (a != nullptr && b != nullptr && (is_curve(a) || is_curve(b)) && a->get_offset_root() != b->get_offset_root())
    member->set_data_option(0);
  set_status(RESOLVED, 0);
  ZRV2_idimension_system* const system = dimension_system();
  if (system != nullptr) {
    move_to_list(&system->resolved_list, nullptr);
    resolve_index = system->take_resolution_number();
  }
  // A parameter value may belong to a curve-length constraint. That constraint's length node is
  // not an end of the member, so it would be missed by the queueing of the ends and is queued
  // here.
  if (member->kind == PARAMETER_VALUE && a != nullptr) {
    ZRV2_p_node* const p = zrv2_find_p_node(a, member);
    ZRV2_v_node* const owner = p != nullptr ? p->constraint() : nullptr;
    ZRV2_d_node* const d = owner != nullptr ? owner->to_d_node() : nullptr;
    if (d != nullptr && d->kind == CURVE_LENGTH && d->first_link() != nullptr && d->first_link()->is_active())
      if (ZRV2_g_node* const length = d->get_curve_length_node()) length->requeue_for_resolution(queue);
  }
  // The ends are queued last, when the group is already RESOLVED and numbered, so they find a
  // known value when their turn comes.
  ZRV2_h_node* const la = member->first_link();
  ZRV2_h_node* const lb = member->second_link();
  if (la != nullptr)
    if (ZRV2_g_node* const g = la->owner_solving_node()) g->requeue_for_resolution(queue);
  if (lb != nullptr)
    if (ZRV2_g_node* const g = lb->owner_solving_node()) g->requeue_for_resolution(queue);
}

// ---- value and membership queries ----

bool ZRV2_equal_size::resolved_value(double* out) const {
  // The value is written even when the answer is false, so a caller must look at the result before
  // relying on the number.
  if (out != nullptr) *out = common_value;
  return status == RESOLVED || status == WELL_DEF || status == UNDER_DEF;
}

bool ZRV2_equal_size::all_members_in_subdiagram(ZRV2_subdiagram* subdiagram) {
  if (subdiagram == nullptr) return false;
  // Only open members are tested, so a group without any answers true. An open link without a
  // member makes the answer false.
  int n = open_count();
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr && n > 0; link = next_member_link(link), --n) {
    ZRV2_equal_d_node* const member = link->member();
    if (member == nullptr || subdiagram->contains_d_node(member) == 0) return false;
  }
  return true;
}

ZRV2_equal_d_node* ZRV2_equal_size::find_member_between(ZRV2_g_node* a, ZRV2_g_node* b, int accept_pruned) {
  if (a == nullptr || b == nullptr) return nullptr;
  // The arguments are replaced by their originals, but the members' ends are compared as they
  // stand.
  ZRV2_g_node* const oa = a->get_original();
  ZRV2_g_node* const ob = b->get_original();
  ZRV2_equal_d_node* pruned = nullptr;
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_equal_d_node* const member = link->member();
    if (member == nullptr) continue;
    ZRV2_g_node* const x = member->first_end_node();
    ZRV2_g_node* const y = member->second_end_node();
    if (!((x == oa && y == ob) || (x == ob && y == oa))) continue;
    // The first match that is not PRUNED wins at once, even if a pruned one came earlier; of
    // several pruned matches the first is kept.
    if (member->status != PRUNED) return member;
    if (pruned == nullptr) pruned = member;
  }
  return accept_pruned != 0 ? pruned : nullptr;
}

void ZRV2_equal_size::write_value_to_all_members() {
  // Inactive members get the value too, since the walk covers the whole list and not just its open
  // part.
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link))
    if (ZRV2_equal_d_node* const member = link->member()) member->set_value(common_value, 1);
}

void ZRV2_equal_size::write_value_to_valued_members() {
  for (ZRV2_hes_node* link = first_member_link(); link != nullptr; link = next_member_link(link)) {
    ZRV2_equal_d_node* const member = link->member();
    if (member != nullptr && member->value_source() != nullptr) member->set_value(common_value, 1);
  }
}

// ---- free operations ----

void zrv2_merge_equal_groups(ZRV2_equal_size* into, ZRV2_equal_size* from) {
  // Merging a group with itself must be refused: its links would go back into the same list, the
  // loop below would never find it empty, and the group would be erased at the end.
  if (into == nullptr || from == nullptr || into == from) return;
  while (ZRV2_hes_node* const link = from->first_member_link()) {
    if (ZRV2_equal_d_node* const member = link->member()) {
      ZRV2_d_node* const origin = member->origin_constraint;
      if (origin != nullptr &&
          (origin->kind == EQUAL_DISTANCE || origin->kind == EQUAL_ANGLE || origin->kind == EQUAL_PARAMETER)) {
        // The origin constraint is redirected only if it still names the old group; one that
        // already names another group is left alone. Without this step it would keep pointing at
        // the group erased below.
        if (origin->get_equal_group_owner() == from) origin->set_equal_group_owner(into);
      }
    }
    // Moving the link takes it out of the old list, which is what brings the loop to its end.
    link->move_to_link_list(into->member_links);
  }
  // Erasing a group also erases the members still in its list, so this must wait until each link
  // has moved over.
  from->erase();
}
