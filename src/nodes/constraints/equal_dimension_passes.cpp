// Equal-dimension constraints: the dimension-system step that makes an application equal distance,
// the expansion passes, the residual and the alignment of half-spaces within equal-distance groups.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/queries/owner_queries.h"
#include "geometry/queries/valid_kinds.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

namespace {

// Data flag of a member whose side follows the negative majority of its group.
constexpr std::uint32_t kNegativeMajority = 0x4000;

using zrv2_node_reads::geometry_of;

// Both conversion queries have to answer before the cast, because static_cast itself checks
// nothing. A null node, one that is no constraint and a constraint of another type all come back
// as null, so gather needs just one test per node.
ZRV2_equal_distance_d_node* as_equal_distance(ZRV2_node* node) {
  ZRV2_d_node* const d = node != nullptr ? node->as_d_node() : nullptr;
  ZRV2_d_node* const e = d != nullptr ? d->as_equal_distance_d_node() : nullptr;
  return e != nullptr ? static_cast<ZRV2_equal_distance_d_node*>(e) : nullptr;
}

// Reads the first end link alone, and a constraint without that link counts as inactive. The
// expansion passes use this as their test for constraints still taking part.
bool first_link_active(ZRV2_d_node* d) { return d->first_link() != nullptr && d->first_link()->is_active(); }

// The EQUAL_DISTANCE constraints of `list` that pass `test`, in list order (gathered first: the
// expansion adds nodes to the system's lists).
template <class Test>
void gather(ZRV2_node_list* list, ZRV2_stack<ZRV2_equal_distance_d_node>& out, Test test) {
  // The list may be a ring or end in null: the loop below stops at either. It tests after the
  // body, so an empty list has to be turned away here.
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  do {
    ZRV2_equal_distance_d_node* const e = as_equal_distance(node);
    // The test runs after the conversion has succeeded, so callers may read fields of the
    // constraint without a null check.
    if (e != nullptr && test(e)) out.push(e);
    node = node->next;
  } while (node != nullptr && node != list->head);
}

// Expands the gathered constraints oldest first; true when any ran.
bool expand_all(ZRV2_idimension_system* system, ZRV2_stack<ZRV2_equal_distance_d_node>& found) {
  // The group counter travels as a local copy through all the expansions and is stored back once
  // at the end, so each expansion carries on from the number the one before it left. Whatever the
  // source list was, the new nodes go to the unknown list and the internal constraint list.
  int counter = system->equal_group_counter;
  for (std::size_t i = found.count(); i-- > 0;)
    found.at(i)->expand_into_group(&system->unknown_list, &system->internal_d_list, &counter, 0);
  system->equal_group_counter = counter;
  return found.count() > 0;
}

// The end order does not matter: a circle and a point match in the same way as a point and a
// circle. A member with a missing end matches no pair of kinds.
bool joins(ZRV2_d_node* member, int kind_a, int kind_b) {
  ZRV2_g_node* const a = member->first_end_node();
  ZRV2_g_node* const b = member->second_end_node();
  if (a == nullptr || b == nullptr) return false;
  return (a->kind() == kind_a && b->kind() == kind_b) || (a->kind() == kind_b && b->kind() == kind_a);
}

bool joins_circle_and_point(ZRV2_d_node* member) {
  return joins(member, kGKindCircle, kGKindPoint) || joins(member, kGKindFixedRadiusCircle, kGKindPoint);
}

}  // namespace

// Returns null when the constraint is refused. The checks run in the order in which they become
// possible: nodes first, then the system taken from `a`, then the dimension kind with the four
// geometries.
ZRV2_equal_distance_d_node* zrv2_new_equal_distance_constraint(void* application_pointer, ZRV2_g_node* a,
                                                               ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d,
                                                               int flag) {
  if (a == nullptr || b == nullptr || c == nullptr || d == nullptr) return nullptr;
  ZRV2_idimension_system* const system = a->dimension_system();
  if (system == nullptr) return nullptr;
  // The reset comes before the remaining checks, so the system has been reset even when identical
  // ends, a null application pointer or an invalid combination of geometries make the call return
  // null.
  system->reset(0, 0, 0, 0);
  if (a == b || c == d || application_pointer == nullptr) return nullptr;
  const int kind = zrv2_dispatch_dimension_type(application_pointer, 0, system->context());
  if (zrv2_equal_distance_valid(kind, geometry_of(a), geometry_of(b), geometry_of(c), geometry_of(d)) == 0)
    return nullptr;
  auto* const node = new ZRV2_equal_distance_d_node(a, b, c, d, &system->d_list, application_pointer, flag);
  node->reset_for_evaluation(0);
  // Registration comes last, so the four nodes learn only of a constraint that passed the checks
  // and was made ready for evaluation.
  for (ZRV2_g_node* g : {a, b, c, d}) g->add_dependent_constraint(node);
  return node;
}

// With `only_unexpanded` nonzero the choice rests on the missing first member, and the state of
// the links is not looked at. With zero it rests on the active first link, so constraints that
// already have members are taken as well.
bool zrv2_expand_equal_distances(ZRV2_idimension_system* system, ZRV2_node_list* list, int only_unexpanded) {
  if (system == nullptr) return false;
  ZRV2_stack<ZRV2_equal_distance_d_node> found;
  gather(list, found, [&](ZRV2_equal_distance_d_node* e) {
    return only_unexpanded != 0 ? e->first_member == nullptr : first_link_active(e);
  });
  return expand_all(system, found);
}

bool zrv2_expand_all_equal_distances(ZRV2_idimension_system* system) {
  if (system == nullptr) return false;
  ZRV2_stack<ZRV2_equal_distance_d_node> found;
  gather(&system->d_list, found, first_link_active);
  // The result goes into a variable of its own so that the candidate list is handled even when the
  // main list had work; joining the two calls with || would skip the second one.
  const bool main_ran = expand_all(system, found);
  // The stack is reused, so without this clear the constraints of the main list would be expanded
  // a second time.
  found.clear();
  gather(&system->candidate_d_list, found, first_link_active);
  const bool candidates_ran = expand_all(system, found);
  return main_ran || candidates_ran;
}

// Gives how far the two distances are apart, as a value of zero or more. A constraint of another
// type, or one not yet expanded into two members, reports 0.
double zrv2_equal_dimension_residual(ZRV2_d_node* constraint) {
  auto* const e = dynamic_cast<ZRV2_equal_dimension_d_node*>(constraint);
  if (e == nullptr || e->first_member == nullptr || e->second_member == nullptr) return 0.0;
  ZRV2_equal_d_node* const m1 = e->first_member;
  ZRV2_equal_d_node* const m2 = e->second_member;
  double v1 = 0.0, v2 = 0.0;
  m1->constraint_error(&v1, 0, 1, 0);
  m2->constraint_error(&v2, 0, 1, 0);
  // Point to point and circle to point distances carry no side, so their signs are dropped. With 3
  // and -3 the residual becomes 0, where the signed comparison would give 6. One such member is
  // enough to make both values unsigned.
  const bool unsigned_values = joins(m1, kGKindPoint, kGKindPoint) || joins(m2, kGKindPoint, kGKindPoint) ||
                               joins_circle_and_point(m1) || joins_circle_and_point(m2);
  if (unsigned_values) {
    v1 = std::fabs(v1);
    v2 = std::fabs(v2);
  }
  ZRV2_hes_node* const leader = zrv2_equal_group_last_member(m1->get_equal_group_node());
  // A leader exists only once the group has no open member link, so this stays false while the
  // group is still being solved. The leader must also be one of the two members compared here.
  const bool leader_is_one = leader != nullptr && (leader->node() == m1 || leader->node() == m2);
  // Without half-spaces on either member the sign has no meaning for the result, so the magnitudes
  // are compared. If one member does have half-spaces, the signed difference below counts a wrong
  // side as an error.
  if (zrv2_d_node_has_half_spaces(m1) == 0 && zrv2_d_node_has_half_spaces(m2) == 0 && leader_is_one)
    return std::fabs(std::fabs(v1) - std::fabs(v2));
  return std::fabs(v1 - v2);
}

bool zrv2_align_equal_distance_half_spaces(ZRV2_node_list* list) {
  if (list == nullptr || list->head == nullptr) return false;
  bool changed = false;
  ZRV2_node* node = list->head;
  do {
    ZRV2_g_node* const g = node->as_g_node();
    ZRV2_g_node* const as_dist = g != nullptr ? g->as_equal_dist() : nullptr;
    if (as_dist != nullptr) {
      auto* const group = static_cast<ZRV2_equal_size*>(as_dist);
      // The tolerance is read from each group's own context, since the list may hold several
      // groups.
      const double tolerance = zrv2_linear_resolution(group->context);
      int negative = 0;
      int others = 0;
      for (ZRV2_hes_node* link = group->first_member_link(); link != nullptr; link = group->next_member_link(link)) {
        ZRV2_equal_d_node* const member = link->member();
        // The vote is taken among members that have half-spaces; members without them are the ones
        // adjusted further down.
        if (member == nullptr || zrv2_d_node_has_half_spaces(member) == 0) continue;
        double v = 0.0;
        if (member->constraint_error(&v, 0, 1, 0) == 0) continue;
        // A negative required value turns the measured sign round, so the vote is about agreement
        // with the requirement. A measured -2 with a required -2 counts as +2 and lands in
        // `others`.
        if (member->required_value() < 0.0) v = -v;
        // Values within the tolerance of zero count as not negative, so noise around zero cannot
        // produce a negative majority.
        if (v < -tolerance) {
          ++negative;
        } else {
          ++others;
        }
      }
      // A strict majority is needed: 2 negative against 1 other changes the group, 1 against 1
      // leaves it alone.
      if (negative > others) {
        for (ZRV2_hes_node* link = group->first_member_link(); link != nullptr; link = group->next_member_link(link)) {
          ZRV2_equal_d_node* const member = link->member();
          if (member == nullptr || zrv2_d_node_has_half_spaces(member) != 0) continue;
          if (ZRV2_dimension_data* const data = member->dimension_data()) data->set_flag(kNegativeMajority);
          // The refresh follows the flag so that the alignment is worked out with the flag already
          // set.
          member->refresh_alignment();
        }
        changed = true;
      }
    }
    node = node->next;
  } while (node != nullptr && node != list->head);
  return changed;
}
