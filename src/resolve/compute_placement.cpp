// Placement of a resolved geometry node in the compute phase: radius values, the placement from the
// governing constraints, the release of scaling constraints and the status the node takes.

#include "resolve/compute_placement.h"

#include <algorithm>
#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "graph/rigid_collection.h"
#include "graph/rigid_motion.h"
#include "interface/manager_globals.h"
#include "nodes/node_status.h"
#include "interface/solve_state.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/closed_form_codes.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "resolve/governing_placement.h"
#include "resolve/pattern_marks.h"
#include "resolve/scaling_placements.h"
#include "resolve/size_tests.h"
#include "resolve/solution_codes.h"
#include "sets/symmetric_resolved_sets.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::for_active_links;
using zrv2_walk::for_all_links;

namespace {

// Statistic entry "n_jig_compute_fails".
constexpr int kJiggleComputeFails = 8;
// Follow-up work the driver runs after the compute pass.
constexpr int kFollowUpAfterCurve = 4;
// Relative tolerance of a scaling bisection: the demanded value times 0.001 / 100.
constexpr double kBisectionFraction = 0.001 / 100.0;
// Ends the bisection when the tolerance cannot, as with a demanded value of zero or below. The gap
// halves at each step, so a starting gap as large as the demanded value closes to the tolerance in
// 17 halvings.
constexpr int kMaxHalvings = 30;

bool is_composite_phase(int phase) { return zrv2_phase_is_2_5_or_6(phase); }

int phase_of(ZRV2_g_node* g) {
  const ZRV2_solve_state* const state = g->solve_state();
  return zrv2_solve_phase(state);
}

// Kinds that choose_solution passes over when it counts governing links.
bool skipped_by_choice(int kind) {
  switch (kind) {
    case EQUAL_RADIUS:
    case DEPENDENCE:
    case SIMPLE_DEPENDENCE:
    case CURVE_LENGTH:
    case EQUAL_RELATIVE_TRANSFORM:
    case EQUAL_MAJOR_RADIUS:
    case EQUAL_MINOR_RADIUS:
    case PARAMETER_VALUE:
    case EQUAL_RELATIVE_TRANSFORM_END:
    case EQUAL_RELATIVE_TRANSFORM_CEN:
    case RESOLVING_DEPENDENCE:
      return true;
    default:
      // The two ranges depend on the numeric order of the kinds: a kind inserted between their
      // bounds is passed over as well.
      return (kind >= DERIV1_DIR && kind <= DERIVATIVE2) || (kind >= DERIVATIVE1X && kind <= HXB_LOOP_SPOKE);
  }
}

// The answer of a size match: 1 when the partner is placed with a choice left, else 2.
int capped_partner_code(ZRV2_g_node* partner) { return zrv2_change_code_for_mode(partner) == 1 ? 1 : 2; }

// One evaluation of the node with a request built for the scaling release.
int place_once(ZRV2_g_node* g, int may_move, int follow_up, int trial) {
  zrv2_evaluation_request request = zrv2_make_evaluation_request(1, may_move, follow_up, trial, 1);
  return g->evaluate_constraints(request);
}

// A trial placement with the scaling link switched off.
int trial_without(ZRV2_g_node* g, ZRV2_h_node* link, int may_move, int follow_up) {
  // The link is switched back on whatever the outcome, so the node's list of active links is the
  // same after the trial as before it.
  link->deactivate();
  const int placed = place_once(g, may_move, follow_up, 1);
  link->activate();
  return placed;
}

// Whether the group (a symmetric pair or a symmetric-pattern set) places the star of spoke d itself.
bool group_places_star(ZRV2_g_node* group, ZRV2_g_node* star, ZRV2_d_node* d) {
  if (ZRV2_g_node* const pair = group->as_symmetric_pair())
    return static_cast<ZRV2_symmetric_pair*>(pair)->star == star;
  if (ZRV2_g_node* const set = group->as_symmpatt_res_set())
    return static_cast<ZRV2_symmpatt_res_set*>(set)->prepare_chain_for(d) != 0;
  return false;
}

}  // namespace

// Goes from the spoke to its star and from there to the star's two ends, and asks the group that
// resolved each end whether it places this star. When one does, the constraint is an input of that
// group and place_from_governing_constraints leaves it out of the node's own links.
bool zrv2_spoke_of_star_placed_by_other_group(ZRV2_g_node* node, ZRV2_d_node* d) {
  if (node == nullptr || d == nullptr) return false;
  ZRV2_g_node* const star = d->get_star_node();
  if (star == nullptr) return false;
  ZRV2_g_node* const first = zrv2_star_first_end(star);
  ZRV2_g_node* const second = zrv2_star_second_end(star);
  // An end of the star is placed by its own spoke: a group holding its partner (a pattern step
  // taken inside a set) places the partner only, never this end.
  if (node == first || node == second) return false;
  for (ZRV2_g_node* end : {first, second}) {
    ZRV2_g_node* const owner = end != nullptr ? end->resolving_owner : nullptr;
    // A group that is the node itself, or that holds the node too, is not another group, so its
    // star keeps counting for the node.
    if (owner == nullptr || owner == node || owner == node->resolving_owner) continue;
    if (group_places_star(owner, star, d)) return true;
  }
  return false;
}

// The plain form runs a full evaluation, not a trial: no move permitted, follow-up work requested.
// The argument order is the one place_once uses.
int ZRV2_g_node::evaluate_constraints() {
  zrv2_evaluation_request request = zrv2_make_evaluation_request(0, 0, 1, 0, 1);
  return evaluate_constraints(request);
}

// Answers 0 when the node could not be placed and 1 otherwise, including the early exits where
// nothing needs placing. A trial stops right after the placement and skips the release of scaling
// constraints and the status steps, but the geometry has already been changed by then. A caller
// running trials therefore has to finish with a full evaluation to settle the node.
int ZRV2_g_node::evaluate_constraints(evaluate_record& record) {
  const int may_move = record.choice_permitted;
  const int follow_up = record.argument;
  const int trial = record.reserved;
  // 1.
  if (trial == 0) notify_constraints();
  // 2.
  if (!zrv2_is_resolved_status(status) || solution_choice == -1) return 1;
  // Fixed or frozen geometry stays where it is and counts as placed, unless its shape depends on
  // something else and may have to be refreshed.
  if (!zrv2_is_internal_kind(kind()) && (fixity == kFixityFixed || fixity == kFixityFrozen) && !has_dependent_shape())
    return 1;
  ZRV2_idimension_system* const system = dimension_system();
  // 3.
  if (kind() == kGKindLine && end_links != nullptr && end_links->active_count == 2 &&
      angular_copy_ties_consistent() == 0) {
    if (follow_up != 0 && system != nullptr) system->evaluation_follow_up = kFollowUpAfterCurve;
    // The ties check has already lowered the statuses of the nodes in conflict, so the line is
    // left unplaced and the evaluation ends here.
    return 1;
  }
  // 4.
  ZRV2_geometry* const g = geometry_object();
  // Taken before the radius and the placement are applied; step 11.2 needs the state from before
  // both.
  ZRV2_transform_2d before;
  if (g != nullptr) g->current_transform(before);
  // 5.
  const int c = apply_r_node_value();
  // Follows the radius step, so the node is placed with its new size. A refused radius (c = 0)
  // does not stop the placement; it is turned into a status further down.
  const int d = place_from_governing_constraints(may_move);
  // 6.
  if (trial != 0) return d != 0 ? 1 : 0;
  // 7.
  if (d == 0) {
    if (is_composite_phase(phase_of(this)) && context != nullptr) context->add_statistic(kJiggleComputeFails, 1.0);
    ZRV2_stack<ZRV2_h_node> scaling;
    // The release runs evaluate_constraints again on this node, and its closing evaluation is a
    // full one that does the remaining steps. Returning its answer directly keeps them from being
    // done twice.
    if (collect_scaling_constraints(scaling) != 0) return evaluate_with_scaling_released(scaling, may_move, follow_up);
  }
  // 8.
  lower_mode_level(d);
  if (d == 0) return 0;
  // 9.
  mark_under_defined();
  ZRV2_transform_2d after;
  if (g != nullptr) g->current_transform(after);
  if (c == 0) {
    // 10.
    set_status(not_consistent_code(), 0);
  } else if (follow_up != 0) {
    // 11.1
    const int k = kind();
    if (k == kGKindParametric || k == kGKindSpline || k == kGKindConic) {
      if (system != nullptr) system->evaluation_follow_up = kFollowUpAfterCurve;
    } else if (k == kGKindPoint) {
      ZRV2_stack<ZRV2_h_node> coincidences;
      collect_constraints_of_kind(COINCIDENT, coincidences);
      for (std::size_t i = 0; i < coincidences.count(); ++i) {
        ZRV2_g_node* const partner = far_node(coincidences.at(i));
        int index = 0;
        // A spline with an interpolation condition on this point has its shape tied to the point's
        // position, so its conditions are marked once the point has been placed.
        if (partner != nullptr && partner->kind() == kGKindSpline &&
            partner->find_interp_condition(this, &index, 0) != 0)
          partner->mark_interp_conditions_modified();
      }
    }
    // 11.2
    const double angular = zrv2_angular_resolution(context);
    const double linear = zrv2_linear_resolution(context);
    // Both transforms are compared with the identity. A node moved earlier and now brought back
    // has an identity transform after the step, yet it did change, and the transform from before
    // gives that away.
    if (!after.is_identity_incl_sizes(angular, linear) || !before.is_identity_incl_sizes(angular, linear) ||
        is_internal() || follows_modified_dependence() != 0)
      mark_modified();
  }
  // 12.
  if (global_data != nullptr && global_data->patterned > 0) {
    bool done = false;
    for_all_links(end_links, [&](ZRV2_h_node* link) {
      // The walk goes on after a hit, so done turns the remaining visits into no-ops and at most
      // one pattern takes this node as its centre.
      if (done || zrv2_walk::both_links_inactive(link)) return;
      ZRV2_g_node* const partner = far_node(link);
      if (partner != nullptr && partner->kind() == kGKindCircularPattern && partner->get_pattern_centre() == nullptr) {
        partner->set_pattern_centre(this);
        done = true;
      }
    });
  }
  // 13.
  return 1;
}

// Looks for a line tied by PARALLEL to a partial copy of itself and, by its other link, to a line
// distance or a pattern. Configurations of another shape answer 1, meaning no conflict was found.
// On a conflict the nodes involved are lowered to OVER_DEF before 0 is returned, so the caller has
// no statuses left to set.
int ZRV2_g_node::angular_copy_ties_consistent() {
  if (end_links == nullptr || end_links->active_count < 2) return 1;
  ZRV2_h_node* const first = static_cast<ZRV2_h_node*>(end_links->head);
  ZRV2_h_node* const second = static_cast<ZRV2_h_node*>(first->next);
  // 1.
  ZRV2_d_node* const d1 = constraint_of(first);
  // If the first link is not PARALLEL the second is taken unchecked, so the kind of p is tested
  // again below. When both are PARALLEL the first one is p.
  ZRV2_h_node* const p = d1 != nullptr && d1->kind == PARALLEL ? first : second;
  ZRV2_h_node* const r = p == first ? second : first;
  ZRV2_d_node* const dp = constraint_of(p);
  ZRV2_d_node* const dr = constraint_of(r);
  if (dp == nullptr || dp->kind != PARALLEL || dr == nullptr) return 1;
  ZRV2_g_node* const q = far_node(p);
  // 2.-3.
  const bool line_distance = dr->measured_kind() == DISTANCE && dr->first_end_node() != nullptr &&
                             dr->second_end_node() != nullptr && dr->first_end_node()->kind() == kGKindLine &&
                             dr->second_end_node()->kind() == kGKindLine;
  if (!line_distance && dr->kind != PATTERN) return 1;
  if (q == nullptr || q->kind() != kGKindLine || q->partial_copy_source() != this) return 1;
  if (line_distance) {
    ZRV2_g_node* const m = far_node(r);
    if (m == nullptr || m->kind() != kGKindLine) return 1;
    // 4.
    ZRV2_geometry* const mg = m->geometry_object();
    ZRV2_geometry* const qg = q->geometry_object();
    const double angular = zrv2_angular_resolution(context);
    // A distance between two lines needs them parallel. This line is parallel to its copy q and
    // has a distance to m, so q and m must be parallel too; if q lies at 0 degrees and m at 30, no
    // direction of this line suits both.
    if (mg != nullptr && qg != nullptr && mg->is_parallel_to(qg, angular)) return 1;
    lower_status(OVER_DEF);
    dr->lower_status(OVER_DEF);
    m->lower_status(OVER_DEF);
    dp->lower_status(OVER_DEF);
    return 0;
  }
  // 5.
  ZRV2_g_node* const m = dr->get_star_other_end(this);
  if (m == nullptr) return 1;
  if (q->is_settled_or_inconsistent() != 0) return 1;
  lower_status(OVER_DEF);
  m->lower_status(OVER_DEF);
  dp->lower_status(OVER_DEF);
  if (ZRV2_g_node* const star = dr->get_star_node()) {
    int spokes = 0;
    for_all_links(star->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const spoke = constraint_of(link);
      // Lowers at most three spokes of the star, counting inactive links as well.
      if (spoke != nullptr && spokes < 3) {
        spoke->lower_status(OVER_DEF);
        ++spokes;
      }
    });
  }
  return 0;
}

// Answers 2 when no resolved radius governs the node, 0 when the radius is refused, and otherwise
// the variable state of the radius node. evaluate_constraints treats only 0 as a failure.
int ZRV2_g_node::apply_r_node_value() {
  const int k = kind();
  if (k == kGKindEllipse) return apply_ellipse_radius_values();
  if (k != kGKindCircle || r_links == nullptr || r_links->active_count != 1 || r_links->head == nullptr) return 2;
  ZRV2_v_node* const r = static_cast<ZRV2_ap_node*>(r_links->head)->node();
  ZRV2_r_node* const rn = r != nullptr ? r->to_r_node() : nullptr;
  if (rn == nullptr || rn->status != RESOLVED) return 2;
  int value_kind = 0;
  double value = 0.0;
  rn->value_and_kind(&value_kind, &value);
  ZRV2_geometry* const g = geometry_object();
  if (g != nullptr && zrv2_is_positive_size(g, value)) {
    g->set_radius(value, 0);
    return rn->variable_state();
  }
  // The blame goes to the radius node; the circle keeps its former radius and gets its own status
  // from the caller.
  rn->set_status(not_consistent_code(), 0);
  return 0;
}

// Checks the values first and changes the ellipse afterwards, so two radii of the same kind answer
// 0 before any size is set. More than two active radii answer 0 at once; otherwise the lowest
// variable state is the answer.
int ZRV2_g_node::apply_ellipse_radius_values() {
  // 1.
  if (r_links == nullptr) return 2;
  if (r_links->active_count > 2) return 0;
  ZRV2_r_node* entries[2] = {nullptr, nullptr};
  int kinds[2] = {0, 0};
  double values[2] = {0.0, 0.0};
  int n = 0;
  int answer = 2;
  const double linear = zrv2_linear_resolution(context);
  // 2.
  for_active_links<ZRV2_ap_node>(r_links, [&](ZRV2_ap_node* link) {
    ZRV2_v_node* const v = link->node();
    ZRV2_r_node* const rn = v != nullptr ? v->to_r_node() : nullptr;
    if (rn == nullptr || n >= 2) return;
    rn->value_and_kind(&kinds[n], &values[n]);
    // Written as a negated >= so that a NaN, which fails every comparison, is refused like a value
    // that is too small.
    if (!(std::fabs(values[n]) >= linear)) rn->set_status(not_consistent_code(), 0);
    answer = std::min(answer, rn->variable_state());
    entries[n++] = rn;
  });
  // 3.
  if (n == 2 && kinds[0] == kinds[1]) return 0;
  // 4.
  ZRV2_geometry* const g = geometry_object();
  for (int i = 0; i < n && g != nullptr; ++i) {
    const int s = entries[i]->status;
    // A refused radius stays in the list but is not applied, so one bad value does not keep the
    // other from being set.
    if (s == NOT_CONSISTENT_DIMENSIONS || s == NOT_CONSISTENT_OTHER || s == NOT_CONSISTENT_UNKNOWN) continue;
    if (kinds[i] == MAJOR_RADIUS) g->set_major_radius(values[i], 0);
    else if (kinds[i] == MINOR_RADIUS) g->set_minor_radius(values[i], 0);
  }
  // 5.
  return answer;
}

// Sorts the active links into size matches, dependences and governing links, then solves for the
// position by the number of governing links. The answer is the lowest of three codes: the
// placement, the partners and the size matches. A placement of 2 with one partner at 1 gives 1,
// and a single 0 makes the whole evaluation fail.
int ZRV2_g_node::place_from_governing_constraints(int may_move) {
  ZRV2_h_node* governing[4] = {nullptr, nullptr, nullptr, nullptr};
  int n = 0;
  // Both start at 2, the highest code, so a node without partners or size matches is limited by
  // the placement alone.
  int m = 2;
  int c = 2;
  // 1. The constraints that a resolved set holds for this node are its own governing links: the set
  // had them inactive here while this node was resolved, and places the whole group by them after
  // the members (the post-resolve step only makes them active again for the set's placement and the
  // status passes). Counting them here as well would ask a member for more equations than it has
  // freedoms (a point coincident with another and also on a line).
  ZRV2_g_node* const group = resolving_owner != this ? resolving_owner : nullptr;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->test_flag(ZRV2_d_node::kHeld)) return;
    if (group != nullptr && group->holds_constraint(d) != 0) return;
    // An axis is an input of the mirror pair placed after it, whose spoke ends come back active
    // after each pass; counted here, the axis would ask for a third governing link it never had.
    if (zrv2_spoke_of_star_placed_by_other_group(this, d)) return;
    ZRV2_g_node* const partner = far_node(link);
    switch (d->kind) {
      case EQUAL_RADIUS:
        m = std::min(m, match_equal_radius(link));
        break;
      case EQUAL_MAJOR_RADIUS:
        m = std::min(m, match_equal_major_radius(link));
        break;
      case EQUAL_MINOR_RADIUS:
        m = std::min(m, match_equal_minor_radius(link));
        break;
      case DEPENDENCE:
      case SIMPLE_DEPENDENCE:
      case RESOLVING_DEPENDENCE:
        break;
      case PARAMETER_VALUE:
        if (zrv2_is_equal_parameter_value_member(d)) {
          // The equal-parameter group is judged by its last member: both ends of that constraint
          // limit the answer.
          if (ZRV2_ap_node* const last = zrv2_equal_group_last_member(d->get_equal_group_node())) {
            if (ZRV2_d_node* const member = constraint_of(last)) {
              m = std::min(m, zrv2_change_code_for_mode(member->first_end_node()));
              m = std::min(m, zrv2_change_code_for_mode(member->second_end_node()));
            }
          }
        }
        break;
      default:
        // Links beyond the fourth are counted but not stored, so five or more reach the default
        // case below and fail instead of being solved with four of them.
        if (n < 4) governing[n] = link;
        ++n;
        break;
    }
    // Runs for dependences and size matches too, so a partner limits the answer even when its
    // constraint does not govern the position.
    if (partner != nullptr) c = std::min(c, zrv2_change_code_for_mode(partner));
  });
  // 2.
  const int not_free = is_unconstrained_circle() ? 0 : 1;
  int p = 0;
  switch (n) {
    case 0:
      // Without governing links the node is free and gets 2. A dependent shape is first refreshed
      // from the application, and a refresh answering 0 fails the placement.
      p = has_dependent_shape() && refresh_from_application(1, 0) == 0 ? 0 : 2;
      break;
    case 1:
      p = zrv2_place_by_one_link(governing[0], may_move);
      break;
    case 2:
      p = zrv2_place_by_two_links(governing[0], governing[1], may_move, not_free);
      break;
    case 3:
      p = zrv2_place_by_three_links(governing[0], governing[1], governing[2], may_move);
      break;
    case 4:
      p = zrv2_place_by_four_links(governing[0], governing[1], governing[2], governing[3]);
      break;
    default:
      p = 0;
      break;
  }
  // The post-solve update asks whether a scaling constraint placed the node.
  bool by_scaling = false;
  // The array bound is safe to use as the limit because a nonzero p is reached only with four
  // links or fewer.
  for (int i = 0; p != 0 && i < n && i < 4; ++i) {
    ZRV2_d_node* const d = constraint_of(governing[i]);
    if (d != nullptr && d->is_scaling() != 0) by_scaling = true;
  }
  zrv2_note_scaling_placement(this, dimension_system(), by_scaling);
  // 3.
  if (p != 0) zrv2_note_pattern_placement(this, governing, n < 4 ? n : 4);
  settle_pattern_line();
  return std::min(p, std::min(c, m));
}

// Copies the partner's radius, but answers 0 without changing the circle if a geometry is absent
// or that radius is not a positive size.
int ZRV2_g_node::match_equal_radius(ZRV2_h_node* link) {
  ZRV2_g_node* const partner = far_node(link);
  ZRV2_geometry* const own = geometry_object();
  ZRV2_geometry* const other = partner != nullptr ? partner->geometry_object() : nullptr;
  if (own == nullptr || other == nullptr || !zrv2_is_positive_size(own, other->circle_radius(1))) return 0;
  own->match_radius(other);
  return capped_partner_code(partner);
}

// With a geometry absent nothing is copied, and the answer still follows the partner's mode: 1 or
// 2, not 0.
int ZRV2_g_node::match_equal_major_radius(ZRV2_h_node* link) {
  ZRV2_g_node* const partner = far_node(link);
  ZRV2_geometry* const own = geometry_object();
  ZRV2_geometry* const other = partner != nullptr ? partner->geometry_object() : nullptr;
  if (own != nullptr && other != nullptr) own->match_major_radius(other);
  return capped_partner_code(partner);
}

int ZRV2_g_node::match_equal_minor_radius(ZRV2_h_node* link) {
  ZRV2_g_node* const partner = far_node(link);
  ZRV2_geometry* const own = geometry_object();
  ZRV2_geometry* const other = partner != nullptr ? partner->geometry_object() : nullptr;
  if (own != nullptr && other != nullptr) own->match_minor_radius(other);
  return capped_partner_code(partner);
}

int ZRV2_g_node::follows_modified_dependence() {
  int found = 0;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (found != 0 || d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE)) return;
    ZRV2_g_node* const partner = far_node(link);
    // Counts a dependence only when the partner is its second end; one in which this node is the
    // second end does not make it follow.
    if (partner != nullptr && zrv2_dependence_second_end(d) == partner && (partner->flags & kModifiedFlag) != 0)
      found = 1;
  });
  return found;
}

// Called when the node cannot be placed with its scaling constraints at full value. A modified
// node with one such constraint searches for the value nearest the demand that still allows a
// placement; in the other cases the scaling constraints are switched off for one evaluation. A
// failed trial without the link ends the search at once, since the scaling constraint is then not
// the cause.
int ZRV2_g_node::evaluate_with_scaling_released(ZRV2_stack<ZRV2_h_node>& links, int may_move, int follow_up) {
  if (context == nullptr || links.count() == 0) return 0;
  // 1.
  if (++context->scaling_release_depth >= 2) {
    // Evaluations started from here can fail and ask for a release again; the depth count answers
    // 0 at the second level and so bounds the nesting.
    --context->scaling_release_depth;
    return 0;
  }
  // 2.
  if ((flags & kModifiedFlag) != 0 && links.count() == 1) {
    ZRV2_h_node* const link = links.at(0);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || trial_without(this, link, may_move, follow_up) == 0) {
      --context->scaling_release_depth;
      return 0;
    }
    double t = d->required_value();
    // Fixed from the original demand, because t itself moves during the search.
    const double tolerance = t * kBisectionFraction;
    double g = 0.0;
    d->constraint_error(&g);
    d->set_renormalise_mode(1);
    // 3.
    int halvings = 0;
    // Tells whether the last value tried was refused. The constraint then still holds that value,
    // and g, the last accepted end of the interval, has to be put back before the closing
    // evaluation.
    bool last_failed = false;
    while (std::fabs(g - t) > tolerance && halvings < kMaxHalvings) {
      // g is the end that can be placed and t the end that cannot. From g = 60 and t = 100, v = 80
      // succeeds and becomes g, v = 90 fails and becomes t, and 85 is next; the gap falls below
      // the tolerance of 0.001 after 16 halvings.
      const double v = (g + t) * 0.5;
      d->set_scale_value(v);
      if (place_once(this, may_move, follow_up, 1) != 0) {
        g = v;
        last_failed = false;
      } else {
        t = v;
        last_failed = true;
      }
      ++halvings;
    }
    // 4.
    if (last_failed) d->set_scale_value(g);
    // 5.
    const int result = place_once(this, may_move, follow_up, 0);
    d->set_renormalise_mode(0);
    --context->scaling_release_depth;
    return result;
  }
  // 3.
  for (std::size_t i = 0; i < links.count(); ++i) {
    links.at(i)->deactivate();
    if (ZRV2_d_node* const d = constraint_of(links.at(i))) d->set_renormalise_mode(0);
  }
  --context->scaling_release_depth;
  const int result = place_once(this, may_move, follow_up, 0);
  // The links come back only after the evaluation; reactivated earlier, they would count as
  // governing links again and the placement would fail as before.
  for (std::size_t i = 0; i < links.count(); ++i) links.at(i)->activate();
  return result;
}

// Only RESOLVED is turned into UNDER_DEF; a status set by an earlier step stands.
void ZRV2_g_node::mark_under_defined() {
  if (status != RESOLVED) return;
  set_status(UNDER_DEF, 0);
  zrv2_set_end_p_node_status(this, UNDER_DEF);
}

// Skipped for trials, so a bisection with many trial placements does not reactivate the ends of
// the constraints at each step.
void ZRV2_g_node::notify_constraints() {
  if (end_links == nullptr || end_links->active_count <= 0) return;
  // Gathered first: reactivating the ends may reorder this very list.
  ZRV2_stack<ZRV2_v_node> constraints;
  for_active_links(end_links, [&](ZRV2_h_node* link) { constraints.push(link->node()); });
  // The stack answers its newest entry first: walk it from the bottom to keep the list order.
  for (std::size_t i = constraints.count(); i-- > 0;)
    if (ZRV2_v_node* const constraint = constraints.at(i)) constraint->reactivate_ends();
}

// Answers 0 when there is nothing to choose and -1 for more than four governing links, or for four
// on a node that is not a point. code_valid is handed on for one to three links only; on the other
// paths it is not written, so the caller must set it beforehand.
int ZRV2_g_node::choose_solution(int* code_valid) {
  // 1.
  if (count_equations() == 0) return 0;
  // 2.
  ZRV2_h_node* governing[4] = {nullptr, nullptr, nullptr, nullptr};
  int n = 0;
  bool too_many = false;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (too_many || d == nullptr || skipped_by_choice(d->kind)) return;
    // A fifth governing link rules out a closed form, so the walk ignores the remaining links and
    // -1 is returned.
    if (n == 4) {
      too_many = true;
      return;
    }
    governing[n++] = link;
  });
  if (too_many) return -1;
  // 3.
  const int not_free = is_unconstrained_circle() ? 0 : 1;
  switch (n) {
    case 0:
      return 0;
    case 1:
      return zrv2_link_closed_form_code(governing[0], not_free, code_valid);
    case 2:
      return zrv2_node_solution_code_two(governing[0], governing[1], not_free, code_valid);
    case 3:
      return zrv2_node_solution_code_three(governing[0], governing[1], governing[2], code_valid);
    default:
      return kind() == kGKindPoint
                 ? zrv2_solution_code_point_four_links(governing[0], governing[1], governing[2], governing[3])
                 : -1;
  }
}

// The plain answer of a node that holds no constraints; with 0 from the owner,
// place_from_governing_constraints keeps counting the constraint for the member.
int ZRV2_g_node::holds_constraint(ZRV2_v_node*) { return 0; }
// Only spline nodes have interpolation conditions.
int ZRV2_g_node::find_interp_condition(ZRV2_g_node*, int*, int) { return 0; }
void ZRV2_g_node::mark_interp_conditions_modified() {}

// The first test is a range over the status values and so depends on their numeric order from
// NOT_CONSISTENT_DIMENSIONS to NOT_CHANGED.
int ZRV2_g_node::is_settled_or_inconsistent() const {
  return (status >= NOT_CONSISTENT_DIMENSIONS && status <= NOT_CHANGED) || status == WELL_DEF || status == UNDER_DEF
             ? 1
             : 0;
}

// The request is ignored, so the trial, move and follow-up settings make no difference for this
// type.
int ZRV2_radius_freedom::evaluate_constraints(evaluate_record&) { return evaluate_constraints(); }
