// The resolved set: a group of geometries that moves as one body, placed by its outside constraints.

#include "resolve/resolved_set.h"

#include <algorithm>
#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "graph/all_connected_data.h"
#include "graph/all_connected_search.h"
#include "graph/transform_visitors.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/node_status.h"
#include "nodes/v_node.h"
#include "resolve/compute_placement.h"
#include "resolve/method_choice.h"
#include "resolve/split_off_copies.h"
#include "resolve/solution_codes.h"
#include "sets/closed_form_placement.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// Equals 1e-5. evaluate_with_scaling_released multiplies it by the required value to get its
// stopping gap, so a required value of 100 stops the halving once the two ends are within 0.001.
constexpr double kBisectionFraction = 0.001 / 100.0;
// Caps the halving: thirty steps shrink the starting gap by 2^30, about a thousand million, so the
// loop ends even when the gap never reaches the tolerance.
constexpr int kMaxTrials = 30;

// Gives null for a node without a context. The auto flag built on it may then carry no bit, which
// is why the callers test mark.bit() before they walk a group.
std::uint32_t* pool_of(ZRV2_g_node* g) { return g->context != nullptr ? &g->context->flag_pool : nullptr; }

// Puts the node on `list` unless it is already there.
void file_in(ZRV2_g_node* g, ZRV2_node_list* list) {
  if (g != nullptr && list != nullptr && g->owner_list != list) g->move_to_list(list, nullptr);
}

// The offset root and, recursively, every offset node based on it, filed unless RESOLVED.
void file_offset_family(ZRV2_g_node* root, ZRV2_node_list* list) {
  if (root == nullptr) return;
  if (root->status != RESOLVED) file_in(root, list);
  ZRV2_stack<ZRV2_g_node> derived;
  root->collect_derived_nodes(derived);
  for (std::size_t i = 0; i < derived.count(); ++i) {
    ZRV2_g_node* const g = derived.at(i);
    // The derived nodes may include the root, which has been dealt with above, and nodes that are
    // not offsets. RESOLVED nodes stay on the list they are on.
    if (g != nullptr && g != root && g->is_offset_g_node() != 0 && g->status != RESOLVED) file_in(g, list);
  }
}

}  // namespace

ZRV2_resolved_set::ZRV2_resolved_set(ZRV2_stack<ZRV2_h_node>& links, ZRV2_node_list* list, int relation,
                                     ZRV2_idimension_system* system, ZRV2_manager_globals* context)
    : ZRV2_g_node(nullptr, list, kGKindNotGeometry, system != nullptr ? &system->statistics : nullptr, context, 0, 0, 0,
                  0),
      relation_index(relation) {
  const int n = static_cast<int>(links.count());
  if (n > 0) {
    governing_links = new ZRV2_h_node*[static_cast<std::size_t>(n)];
    // Only the pointers are copied, so the caller may drop its stack afterwards while the links
    // themselves must outlive the set.
    for (int i = 0; i < n; ++i) governing_links[i] = links.at(static_cast<std::size_t>(i));
    governing_count = n;
  }
  // Runs last because the state is worked out from the copied links and relation_index.
  initialise_state();
}

ZRV2_resolved_set::~ZRV2_resolved_set() { delete[] governing_links; }

void ZRV2_resolved_set::initialise_state() {
  // 1.
  set_state = governing_count > 0 ? 1 : 0;
  reference_circle_node = nullptr;
  translating = relation_index == 2 ? 1 : 0;
  if (governing_count == 0) return;
  // 2.
  if (relation_index == 0 || relation_index == 1) {
    // Looks for governing links that act on an unconstrained circle other than at its centre. The
    // first such circle whose cluster is resolvable becomes the reference and gives state 2; a
    // later circle of another class for this relation makes the set unplaceable.
    for (int i = 0; i < governing_count; ++i) {
      ZRV2_h_node* const link = governing_links[i];
      ZRV2_g_node* const circle = link->owner_node();
      if (circle == nullptr || !circle->is_unconstrained_circle() || link->acts_on_circle_centre() != 0) continue;
      if (reference_circle_node == nullptr) {
        if (circle->circle_cluster_resolvable(relation_index) != 0) {
          set_state = 2;
          reference_circle_node = circle;
        }
      } else if (circle != reference_circle_node &&
                 !circle->same_class_for_relation(reference_circle_node, relation_index)) {
        set_state = 0;
        break;
      }
      // A circle with another active link, not at its centre and not an offset, to a node of its
      // own location class is not free after all, so the state falls back to 1. Once a reference
      // circle is chosen, no later circle can raise it to 2 again.
      zrv2_walk::for_active_links(circle->end_links, [&](ZRV2_h_node* other) {
        if (other == link) return;
        ZRV2_d_node* const d = constraint_of(other);
        if (d == nullptr || other->acts_on_circle_centre() != 0 || d->joins_in_relation(ZRV2_d_node::kRelationOffset))
          return;
        if (circle->same_location_class(far_node(other)) != 0) set_state = 1;
      });
    }
  }
  // 3.
  if (set_state != 1) return;
  // Only state 1 gets this far, so a circle picked up before the fallback is dropped and the
  // placement calls receive null for it.
  reference_circle_node = nullptr;
  if (relation_index == 4) {
    ZRV2_g_node* const first = governing_links[0]->owner_node();
    ZRV2_g_node* const root = first != nullptr ? first->get_offset_root() : nullptr;
    // An offset family can take no more links than its root has freedoms: with a freedom count of
    // 1, one governing link keeps state 1 and two give state 0. The three-link rule below is not
    // applied to this relation.
    if (root == nullptr || governing_count > root->freedom_count) set_state = 0;
    return;
  }
  // One or two links keep state 1. Three keep it only when they pass the equal-pair test below;
  // four or more end in state 0.
  if (governing_count < 3) return;
  if (governing_count == 3) {
    ZRV2_stack<ZRV2_h_node> stack;
    for (int i = 0; i < governing_count; ++i) stack.push(governing_links[i]);
    if (zrv2_equal_pair_of_two_on_points(stack) != 0) return;
  }
  set_state = 0;
}

// Clearing the pointer and the count before the base erase lets the destructor's delete[] run on
// null and makes later loops over the links do nothing.
void ZRV2_resolved_set::erase() {
  delete[] governing_links;
  governing_links = nullptr;
  governing_count = 0;
  ZRV2_g_node::erase();
}

int ZRV2_resolved_set::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  if (strategy == nullptr) return 0;
  // A nonzero answer from the visitor stops the search here and is handed back. On zero the search
  // goes on to the owner of each governing link, arriving through that link.
  const int refused = visit_without_neighbours(strategy->visitor, via);
  if (refused == 0)
    for (int i = 0; i < governing_count; ++i)
      if (ZRV2_g_node* const own = governing_links[i]->owner_node()) strategy->visit_via(own, governing_links[i]);
  return refused;
}

int ZRV2_resolved_set::collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) {
  // The group moves as one body, so the owner of the first governing link answers for it; a set
  // without links answers 0.
  ZRV2_g_node* const own = governing_count > 0 ? governing_links[0]->owner_node() : nullptr;
  return own != nullptr ? own->collect_not_changed_region(stack) : 0;
}

void ZRV2_resolved_set::reset_transforms() {
  if (ZRV2_g_node* const own = governing_count > 0 ? governing_links[0]->owner_node() : nullptr)
    own->reset_transforms();
}

void ZRV2_resolved_set::mark_not_consistent_region() {
  // Two passes: first each directly governed geometry gets the status, then the first owner
  // spreads it further, with the full set of governing links to work from.
  for (int i = 0; i < governing_count; ++i)
    if (ZRV2_g_node* const own = governing_links[i]->owner_node()) own->set_not_consistent_status();
  if (governing_count == 0) return;
  ZRV2_stack<ZRV2_h_node> links;
  for (int i = 0; i < governing_count; ++i) links.push(governing_links[i]);
  if (ZRV2_g_node* const own = governing_links[0]->owner_node())
    own->spread_not_consistent(links, not_consistent_code());
}

void ZRV2_resolved_set::sort_constraints() {
  for (int i = 0; i < governing_count; ++i)
    if (ZRV2_d_node* const d = constraint_of(governing_links[i])) d->refresh_alignment();
}

// The stack argument is left untouched; the result is only the return value. Fewer than two
// equal-distance links cannot share a group, so they give 0 without asking.
int ZRV2_resolved_set::collect_equal_constraints(ZRV2_stack<ZRV2_node>&) {
  ZRV2_stack<ZRV2_h_node> equal;
  for (int i = 0; i < governing_count; ++i) {
    ZRV2_d_node* const d = constraint_of(governing_links[i]);
    if (d != nullptr && zrv2_is_equal_distance_member(d)) equal.push(governing_links[i]);
  }
  if (equal.count() < 2) return 0;
  return zrv2_links_share_equal_group(equal);
}

// Order matters to the solution code and to the placement, so both take their links from here. For
// example, a PARAMETER_VALUE link followed by two others comes out as the two others, then the
// PARAMETER_VALUE link, with count 3; with just one other link it is left out and the count is 1.
int ZRV2_resolved_set::gather_links(ZRV2_h_node* out[3]) const {
  int n = 0;
  ZRV2_h_node* parameter_value = nullptr;
  for (int i = 0; i < governing_count; ++i) {
    ZRV2_d_node* const d = constraint_of(governing_links[i]);
    if (d != nullptr && d->kind == PARAMETER_VALUE) {
      if (parameter_value == nullptr) parameter_value = governing_links[i];
      continue;
    }
    if (n < 3) out[n] = governing_links[i];
    // Counting goes on past the array size: four ordinary links answer 4 with three written, which
    // choose_solution turns into -1. Callers that index the array must clamp the count.
    ++n;
  }
  if (parameter_value != nullptr && n == 2) out[n++] = parameter_value;
  return n;
}

// Answers -1 when the gathered count is not 1, 2 or 3. resolve_set takes that as a refusal and
// returns 0 before it has changed any constraint status or link.
int ZRV2_resolved_set::choose_solution(int* code_valid) {
  ZRV2_h_node* links[3] = {nullptr, nullptr, nullptr};
  switch (gather_links(links)) {
    case 1:
      return zrv2_solution_code_one_for_set(set_state, links[0], translating, code_valid);
    case 2:
      return zrv2_solution_code_two_for_set(set_state, links[0], links[1], translating, reference_circle_node,
                                            code_valid);
    case 3:
      return zrv2_solution_code_three_for_set(set_state, links[0], links[1], links[2], reference_circle_node,
                                              code_valid);
    default:
      return -1;
  }
}

int ZRV2_resolved_set::resolve_set(ZRV2_node_list* list) {
  // 1.
  if (set_state == 0) return 0;
  // 2.
  int code_valid = 1;
  // A code other than -1 means at least one link was gathered, so the steps below can use
  // governing_links[0] without testing the count.
  const int code = choose_solution(&code_valid);
  if (code == -1) return 0;
  solution_choice = code;
  // 3.
  if (code_valid == 0) {
    // The code was reported as not valid, so the constraints lose their data option and the
    // geometries tied by the set's relation get the reset flag.
    for (int i = 0; i < governing_count; ++i)
      if (ZRV2_d_node* const d = constraint_of(governing_links[i])) d->set_data_option(0);
    if (ZRV2_g_node* const first = governing_links[0]->owner_node()) {
      ZRV2_auto_reset_flag mark(pool_of(this));
      ZRV2_stack<ZRV2_g_node> cluster;
      if (mark.bit() != 0) first->collect_relation_group(cluster, relation_index, mark, nullptr);
      // Without a flag bit the group cannot be walked, and the first geometry then stands in for
      // it.
      if (cluster.count() == 0) cluster.push(first);
      for (std::size_t i = 0; i < cluster.count(); ++i) cluster.at(i)->set_reset_flag(0, 0, 1);
    }
  }
  // 4.
  for (int i = 0; i < governing_count; ++i) {
    ZRV2_h_node* const link = governing_links[i];
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    // The constraint now belongs to this set: it is RESOLVED, its end at the partner side goes
    // inactive and its variable is released. The governed geometry records the set as its
    // resolving owner.
    d->set_status(RESOLVED, 0);
    if (link->partner != nullptr) link->partner->deactivate();
    d->release_variable();
    if (ZRV2_g_node* const own = link->owner_node()) own->resolving_owner = this;
  }
  // 5.
  for (int i = 0; i < governing_count; ++i) {
    // A second loop, so that variables and solving nodes are requeued only after all governing
    // constraints have been through the step above.
    ZRV2_h_node* const link = governing_links[i];
    if (ZRV2_d_node* const d = constraint_of(link)) d->requeue_variable();
    file_in(link->owner_node(), list);
    if (link->partner != nullptr)
      if (ZRV2_g_node* const solver = link->partner->owner_solving_node()) solver->requeue_for_resolution();
  }
  // 6.
  if (relation_index == 4)
    if (ZRV2_g_node* const first = governing_links[0]->owner_node()) file_offset_family(first->get_offset_root(), list);
  // 7.
  notify_equal_groups_1();
  set_status(RESOLVED, 0);
  return 1;
}

// Returns 1 when the set is placed or needs no placing in this call, 0 when no placement was
// found. A trial call only answers whether a placement exists and leaves the status and the
// members alone.
int ZRV2_resolved_set::evaluate_constraints(evaluate_record& record) {
  const int choice = record.choice_permitted;
  const int check = record.argument;
  const int trial = record.reserved;
  // 1. A set placed in an earlier pass is UNDER_DEF; like any resolved node it is placed again in
  // every pass (its members are put back and placed by their own links before it).
  if (!zrv2_is_resolved_status(status)) {
    mark_under_defined();
    return 1;
  }
  // 2.
  ZRV2_transform_2d transform;
  ZRV2_h_node* links[3] = {nullptr, nullptr, nullptr};
  int n = std::min(gather_links(links), 3);
  // During the nested solve the last gathered link is left out, so three links are placed as two.
  // A single link leaves none and counts as placed with an identity-initialised or untouched
  // transform, and an empty set gives -1, hence that case below.
  if (in_progress_flag != 0) --n;
  int placed = 2;
  switch (n) {
    case 0:
    case -1:
      placed = 2;
      break;
    case 1:
      placed = zrv2_resolved_set_place_one(set_state, links[0], solution_choice, choice, translating,
                                           reference_circle_node, transform);
      break;
    case 2:
      placed = zrv2_resolved_set_place_two(set_state, links[0], links[1], solution_choice, choice, translating,
                                           reference_circle_node, transform);
      break;
    default:
      placed = zrv2_resolved_set_place_three(set_state, links[0], links[1], links[2], solution_choice, choice,
                                             reference_circle_node, transform);
      break;
  }
  for (int i = 0; i < std::max(n, 0); ++i)
    if (links[i] != nullptr && links[i]->partner != nullptr)
      placed = std::min(placed, zrv2_change_code_for_mode(links[i]->partner->owner_node()));
  // Returning before step 3 keeps in_progress_flag set, so successive trials of one nested solve
  // all leave out the same link.
  if (trial != 0) return placed != 0 ? 1 : 0;
  // 3.
  if (placed != 0) {
    set_status(UNDER_DEF, 0);
    // The placement is final, so later passes use the full set of links again.
    in_progress_flag = 0;
    ZRV2_g_node* const first = governing_count > 0 ? governing_links[0]->owner_node() : nullptr;
    if (first != nullptr) {
      // The visitor carries the one transform to the members, starting at the first governed
      // geometry and following the set's relation through the graph.
      ZRV2_resolved_set_data visitor(transform, reference_circle_node, relation_index, placed, pool_of(this));
      first->search_recursive(&visitor, nullptr, 1, 1);
    }
    if (check != 0) {
      const ZRV2_solve_state* const state = solve_state();
      // The distance tolerance of the identity tests: the solve's size tolerance. The solve state's
      // linear tolerance is 0 outside the dependence rows, and with it no move was ever the identity.
      const double distance = zrv2_size_tolerance(state);
      // Members are marked modified only when the motion or a size change exceeds the tolerances,
      // so a set that stays where it is does not trigger further work.
      if (!transform.is_identity_incl_sizes(ZRV2_manager_globals::kRelativeTolerance, distance)) {
        mark_modified();
        mark_reset_members();
      }
    }
    mark_under_defined();
    return 1;
  }
  // 4.
  ZRV2_stack<ZRV2_h_node> scaling;
  // The in_progress_flag test ends the recursion: a failed placement inside the nested solve comes
  // back here and returns 0 instead of starting another one.
  if (collect_scaling_constraints(scaling) == 0 || in_progress_flag != 0 || is_unconstrained_circle()) {
    mark_under_defined();
    return 0;
  }
  return evaluate_with_scaling_released(scaling, choice, check);
}

// Retries a failed placement with one governing link left out. For a modified set with a single
// scaling constraint, it also searches for the value nearest the required one that can still be
// placed.
int ZRV2_resolved_set::evaluate_with_scaling_released(ZRV2_stack<ZRV2_h_node>& links, int may_move, int follow_up) {
  if (context == nullptr) return 0;
  // 1.
  if (++context->set_solve_nesting > 1 || in_progress_flag != 0) {
    // The test above has already raised the counter, so a refusal has to lower it again, as must
    // each later way out.
    --context->set_solve_nesting;
    return 0;
  }
  in_progress_flag = 1;
  // The flag belongs to this nested solve: a solve that ends without a placement clears it too, so
  // that later passes place the set from all its links again.
  struct in_progress_scope {
    std::int32_t& flag;
    ~in_progress_scope() { flag = 0; }
  } scope{in_progress_flag};
  // evaluate(1) only asks whether a placement exists; evaluate(0) carries it out and moves the
  // members.
  auto evaluate = [&](int trial) {
    zrv2_evaluation_request request = zrv2_make_evaluation_request(1, may_move, follow_up, trial, 1);
    return evaluate_constraints(request);
  };
  // 2.
  if ((flags & kModifiedFlag) != 0 && links.count() == 1) {
    ZRV2_d_node* const d = constraint_of(links.at(0));
    // If even the reduced set of links has no placement, varying the constraint's value is not
    // attempted.
    if (d == nullptr || evaluate(1) == 0) {
      --context->set_solve_nesting;
      return 0;
    }
    // v is the end of the interval taken as failing and g the end taken as placeable. The
    // tolerance is fixed from the starting v and does not follow it as it moves.
    double v = d->required_value();
    const double tolerance = v * kBisectionFraction;
    double g = 0.0;
    d->constraint_error(&g);
    d->set_renormalise_mode(1);
    bool last_failed = false;
    for (int trials = 0; trials < kMaxTrials && std::fabs(g - v) > tolerance; ++trials) {
      // Each trial halves the gap. With v = 100 and g = 60 the first t is 80: success moves g to
      // 80, failure moves v to 80, and the gap is 20 either way. From 40 it takes 16 trials to get
      // within 0.001.
      const double t = (g + v) * 0.5;
      d->set_scale_value(t);
      if (evaluate(1) != 0) {
        g = t;
        last_failed = false;
      } else {
        v = t;
        // Goes back to the last accepted value, so the constraint is not left holding one that
        // failed.
        d->set_scale_value(g);
        last_failed = true;
      }
    }
    if (last_failed) d->set_scale_value(g);
    // The real placement must come before the mode is switched off, since it relies on the value
    // found by the trials.
    const int result = evaluate(0);
    d->set_renormalise_mode(0);
    --context->set_solve_nesting;
    return result;
  }
  // 3.
  for (std::size_t i = 0; i < links.count(); ++i)
    if (ZRV2_d_node* const d = constraint_of(links.at(i))) d->set_renormalise_mode(0);
  // Lowered before the final evaluation here, which is still kept from nesting again by
  // in_progress_flag.
  --context->set_solve_nesting;
  return evaluate(0);
}

void ZRV2_resolved_set::mark_reset_members() {
  ZRV2_g_node* const first = governing_count > 0 ? governing_links[0]->owner_node() : nullptr;
  if (first == nullptr) return;
  ZRV2_auto_reset_flag mark(pool_of(this));
  ZRV2_stack<ZRV2_g_node> members;
  if (mark.bit() != 0) first->collect_relation_group(members, relation_index, mark, nullptr);
  if (members.count() == 0) members.push(first);
  for (std::size_t i = 0; i < members.count(); ++i) {
    ZRV2_g_node* const member = members.at(i);
    ZRV2_geometry* const g = member->geometry_object();
    // Only public members whose geometry has flag 0 set are candidates.
    if (zrv2_is_internal_kind(member->kind()) || g == nullptr || !g->test_flag(0)) continue;
    bool implied = false;
    zrv2_walk::for_active_links(member->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const partner = far_node(link);
      // The walk cannot be cut short from inside the callback, so once a match is found the
      // remaining links are passed over here.
      if (implied || d == nullptr || partner == nullptr || zrv2_is_internal_kind(partner->kind())) return;
      ZRV2_geometry* const pg = partner->geometry_object();
      if (pg != nullptr && !pg->test_flag(0) && d->implies_relation(relation_index) != 0) implied = true;
    });
    if (implied) member->mark_modified();
  }
}

// Undoes the link deactivation of resolve_set and wakes the constraints' ends. Only a RESOLVED set
// drops to UNDER_DEF; another status is kept.
void ZRV2_resolved_set::mark_under_defined() {
  notify_equal_groups_2();
  notify_constraints();
  if (status == RESOLVED) set_status(UNDER_DEF, 0);
}

void ZRV2_resolved_set::notify_constraints() {
  for (int i = 0; i < governing_count; ++i)
    if (ZRV2_v_node* const v = governing_links[i]->node()) v->reactivate_ends();
}

int ZRV2_resolved_set::holds_constraint(ZRV2_v_node* constraint) {
  for (int i = 0; i < governing_count; ++i)
    if (governing_links[i]->node() == constraint) return 1;
  return 0;
}

void ZRV2_resolved_set::notify_equal_groups_1() {
  for (int i = 0; i < governing_count; ++i) {
    // The link changes state before its equal group is told, so the group finds it already
    // inactive; notify_equal_groups_2 keeps the same order when activating.
    governing_links[i]->deactivate();
    if (ZRV2_d_node* const d = constraint_of(governing_links[i])) d->equal_group_notify_1();
  }
}

void ZRV2_resolved_set::notify_equal_groups_2() {
  for (int i = 0; i < governing_count; ++i) {
    governing_links[i]->activate();
    if (ZRV2_d_node* const d = constraint_of(governing_links[i])) d->equal_group_notify_2();
  }
}

// Switches the links off without telling the equal groups, unlike notify_equal_groups_1;
// reattach_chain_nodes switches them on again.
void ZRV2_resolved_set::release_chain_nodes() {
  for (int i = 0; i < governing_count; ++i) governing_links[i]->deactivate();
}

void ZRV2_resolved_set::reattach_chain_nodes() {
  for (int i = 0; i < governing_count; ++i) governing_links[i]->activate();
}
