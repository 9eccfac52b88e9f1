// Resolution of non-rigid sets: whether the set can be resolved (and how), resolving it in place,
// and re-queueing its neighbours.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/constraints/curve_length_d_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/constraints/parameter_value_collector.h"
#include "nodes/d_node.h"
#include "nodes/p_node.h"
#include "sets/non_rigid_set.h"
#include "sets/non_rigid_walks.h"
#include "sets/set_cut_tests.h"
#include "sets/scalable_set_subdiagram.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_sets::for_each_member;
using zrv2_sets::is_skipped;

// Results of resolvability(): zero means that no way was found, kInPlace lets resolve() finish the
// set itself, and the three cut codes are handed by resolve() to split_by_method().
constexpr int kNotResolvable = 0;
constexpr int kInPlace = 4;
constexpr int kOnePointCut = 9;
constexpr int kOnePointCutAngular = 10;
constexpr int kTwoPointCut = 11;

using zrv2_constraint_kinds::is_angular_kind;

using zrv2_kinds::is_curve_kind;

// Held anchors of the resolvability count.
struct Anchor {
  ZRV2_g_node* node = nullptr;
  bool point_or_line = false;
};

// The constraint belongs to an equality group that holds a DISTANCE with an active end link touching
// neither end on `member` (a second size source of the set).
bool group_sizes_elsewhere(ZRV2_d_node* d, ZRV2_g_node* member) {
  ZRV2_d_node* const as_equal = d->as_equal_d_node();
  if (as_equal == nullptr) return false;
  ZRV2_equal_size* const group = static_cast<ZRV2_equal_d_node*>(as_equal)->group();
  ZRV2_hes_node_list* const links = group != nullptr ? group->members() : nullptr;
  bool found = false;
  zrv2_walk::for_all_links<ZRV2_hes_node>(links, [&](ZRV2_hes_node* link) {
    ZRV2_equal_d_node* const other = link->member();
    if (found || other == nullptr || other->kind != DISTANCE) return;
    const ZRV2_h_node* const a = other->first_link();
    const ZRV2_h_node* const b = other->second_link();
    const bool active = (a != nullptr && a->is_active()) || (b != nullptr && b->is_active());
    if (active && other->first_end_node() != member && other->second_end_node() != member) found = true;
  });
  return found;
}

}  // namespace

// Both unnamed arguments are ignored, so the look-ahead value passed by the callers does not
// change the answer. node_out receives the set itself even when the result is kNotResolvable.
int ZRV2_non_rigid_set::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>*, int) {
  if (node_out != nullptr) *node_out = this;
  return resolvability(kind() == kGKindUniScalableSet ? 1 : 0);
}

// Counts what the constraints demand (equations, angles, sizes), collects anchors among the
// members, then compares the demand with the freedoms still open. The running rule is that a set
// takes at most one size source, whichever step finds it. uni is 1 for the uni-scalable set, which
// has its own rules for within-set constraints and for the final balance.
int ZRV2_non_rigid_set::resolvability(int uni) {
  // 1.
  if (status == NOT_RESOLVABLE) return kNotResolvable;
  if (zrv2_sets::member_count(this) == 0) return kInPlace;
  ZRV2_idimension_system* const system = dimension_system();
  if (system != nullptr && system->statistics.loop_hubs > 0) {
    bool open_spoke = false;
    for_each_member(this, [&](ZRV2_g_node* m) { open_spoke = open_spoke || m->has_open_loop_spoke(); });
    if (open_spoke) return kNotResolvable;
  }
  // 2. The set's own value nodes are size sources.
  int sizes = 0;
  zrv2_sets::for_open_value_links(this, [&](ZRV2_ap_node*) { ++sizes; });
  if (sizes > 1) return kNotResolvable;
  const bool held_centre = centre_is_held();
  const bool set_free = fixity == kFixityFree;

  int equations = 0, angles = 0, absorbed = 0;
  bool any_constraint = false;
  ZRV2_g_node* curve_member = nullptr;
  ZRV2_d_node* last_angular = nullptr;
  ZRV2_g_node* previous_counter = nullptr;  // the member that counted the last within-set constraint
  Anchor anchors[2];
  // Goes on counting past two although only two anchors are stored: a count of three or more rules
  // out every cut, and the loops over the array therefore also stop at two.
  int anchor_count = 0;
  int verdict = -1;  // set when the walk decides early

  // Members that stand for the same geometry share one slot. A member that is not free takes the
  // slot over from an equivalent one, because step 6 asks whether the stored node is free.
  auto consider_anchor = [&](ZRV2_g_node* candidate) {
    for (int i = 0; i < anchor_count && i < 2; ++i) {
      if (anchors[i].node->is_equivalent_geometry(candidate) != 0) {
        if (!zrv2_is_free(candidate)) anchors[i] = {candidate, zrv2_is_point_or_line(candidate)};
        return;
      }
    }
    if (anchor_count < 2) anchors[anchor_count] = {candidate, zrv2_is_point_or_line(candidate)};
    ++anchor_count;
  };

  // 3. Members.
  for_each_member(this, [&](ZRV2_g_node* m) {
    // An early verdict cannot end the walk, so later members fall through here and the first
    // decision stands.
    if (verdict >= 0) return;
    if (m->has_unresolved_offset() != 0) {
      verdict = kNotResolvable;
      return;
    }
    const bool free_member = zrv2_is_free(m);
    if (free_member && (m->end_links == nullptr || m->end_links->head == nullptr) && m->open_r_node_count() == 0)
      return;
    // In a free set a member that is not free is an anchor even without a constraint; a free one
    // needs a constraint to the outside, further down.
    bool candidate = !free_member && set_free;
    zrv2_sets::for_all_links(m, [&](ZRV2_h_node* link) {
      if (verdict >= 0) return;
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (is_skipped(d)) return;
      any_constraint = true;
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      // A single constraint that is not skipped is already too much for a set that is not free
      // itself.
      if ((d->kind == RESOLVING_DEPENDENCE && d->second_end_node() == m) || !set_free || d->is_internal_to_set() != 0) {
        verdict = kNotResolvable;
        return;
      }
      if (uni == 0 && sizes == 1 && group_sizes_elsewhere(d, m)) {
        verdict = kNotResolvable;
        return;
      }
      if (d->is_set_member_constraint() != 0) {
        verdict = kInPlace;
        return;
      }
      if (d->is_within_one_set_2() == 0) {
        // Angular constraints are kept apart from the other equations, since step 5 may absorb
        // them into an anchor.
        if (is_angular_kind(d->kind)) {
          ++angles;
          last_angular = d;
        } else {
          equations += d->equation_count();
          // A size relation to the outside is charged in both counts, as equations and as a size
          // source.
          if (d->is_size_relation() != 0 && ++sizes > 1) {
            verdict = kNotResolvable;
            return;
          }
        }
        // A member that cannot carry a one-point split is remembered as curve_member, which keeps
        // step 6 from choosing a cut.
        if (is_curve_kind(m->kind()) || zrv2_can_anchor_one_point_split(m, 0) == 0) curve_member = m;
        else candidate = true;
        return;
      }
      // Within one set: counted once per pair of members.
      if (far != nullptr && far == previous_counter) return;
      previous_counter = m;
      if (uni != 0) {
        if (d->is_set_internal_dimension() == 0 || !fixes_scale(d)) {
          verdict = kNotResolvable;
          return;
        }
        sizes += d->equation_count();
      } else if (d->kind == DISTANCE || d->kind == DIRECTED_DISTANCE) {
        ++sizes;
      } else if (d->kind == CURVE_LENGTH) {
        ZRV2_h_node* const other = link->partner;
        // A curve length is a size source only if both ends have help points and neither is driven
        // by a parameter. Without both help points it is passed over; with a driven one the set
        // fails.
        const bool here = d->help_point_object(link) != nullptr;
        const bool there = other != nullptr && d->help_point_object(other) != nullptr;
        if (!here || !there) return;
        if (zrv2_sets::help_parameter_driven(link) || zrv2_sets::help_parameter_driven(other)) {
          verdict = kNotResolvable;
          return;
        }
        ++sizes;
      } else {
        verdict = kNotResolvable;
        return;
      }
      if (sizes > 1) verdict = kNotResolvable;
    });
    if (verdict >= 0) return;
    sizes += m->count_attached_dofs();
    if (sizes >= 2) {
      verdict = kNotResolvable;
      return;
    }
    if (candidate) consider_anchor(m);
  });
  if (verdict >= 0) return verdict;

  // 5.
  if (!set_free && anchor_count > 0) return kNotResolvable;
  // Angles are counted afresh now that the anchors are known. Take two angular constraints, one on
  // a free member equivalent to an anchor and one on a member that is not free: the first gives
  // absorbed 1, the second angles 1. The choice of cut in step 6 looks at angles alone, while the
  // balance in step 7 adds both.
  if (angles > 0 && anchor_count <= 2) {
    angles = 0;
    absorbed = 0;
    for_each_member(this, [&](ZRV2_g_node* m) {
      zrv2_sets::for_all_links(m, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d == nullptr || zrv2_sets::is_flagged(d) || !is_angular_kind(d->kind) || d->is_within_one_set_2() != 0)
          return;
        if (zrv2_is_free(m)) {
          bool equivalent = false;
          for (int i = 0; i < anchor_count && i < 2; ++i)
            equivalent = equivalent || anchors[i].node->is_equivalent_geometry(m) != 0;
          if (equivalent) {
            ++absorbed;
            return;
          }
          if (m->kind() == kGKindLine && anchor_count == 1) {
            anchors[1] = {m, true};
            anchor_count = 2;
            ++absorbed;
            return;
          }
        }
        ++angles;
      });
    });
  }
  ZRV2_set_freedom_record open;
  // open holds what the set can still give. The scalable set subtracts the freedoms of its fixed
  // members here; the uni-scalable set weighs them against freedom_count just below instead.
  if (fixity != kFixityFixed) {
    open = member_freedoms(kind(), linear_resolution());
    if (uni == 0) zrv2_set_freedom_subtract(open, fixed_member_freedoms());
  }
  if (uni != 0) {
    const ZRV2_set_freedom_record taken = fixed_member_freedoms();
    // For example, with freedom_count 4, one angle, two freedoms taken, one equation and one size,
    // the demand is 1 + 2 + 1 + 1 = 5 and the set fails.
    if (freedom_count < angles + taken.total() + equations + sizes) return kNotResolvable;
  }
  if (curve_member != nullptr && (open.scale < sizes || open.translations + open.rotation < angles + equations))
    return kNotResolvable;
  if (last_angular != nullptr && (last_angular->flags & ZRV2_v_node::kHoldFlag) != 0) return kNotResolvable;

  // 6.
  int code = kInPlace;
  if (curve_member != nullptr) {
    code = kInPlace;
  } else if (anchor_count == 1) {
    ZRV2_g_node* const a = anchors[0].node;
    // A point or line can serve a cut whatever the outside demands; another kind of anchor only
    // with at most one equation and no size. Angles that were not absorbed lead to the angular
    // variant, which accepts a line outright.
    if (anchors[0].point_or_line || (equations <= 1 && sizes == 0)) {
      if (angles == 0 && zrv2_can_anchor_one_point_split(a, 0) != 0) code = kOnePointCut;
      else if (angles > 0 && (a->kind() == kGKindLine || zrv2_can_anchor_one_point_split(a, 1) != 0))
        code = kOnePointCutAngular;
    }
  } else if (anchor_count == 2 && sizes == 0 && anchors[0].point_or_line && anchors[1].point_or_line) {
    const bool first_free = zrv2_is_free(anchors[0].node), second_free = zrv2_is_free(anchors[1].node);
    // Two anchors that are not free leave no room for a further equation or angle; with none of
    // either the set resolves in place.
    if (!first_free && !second_free) {
      code = equations > 0 || angles > 0 ? kNotResolvable : kInPlace;
      if (code == kNotResolvable) return code;
    } else if (angles == 0 && zrv2_can_pair_for_two_point_split(anchors[0].node, anchors[1].node, 0, 1) != 0 &&
               !held_centre) {
      code = kTwoPointCut;
    }
  }
  // Cut codes leave before the balance of step 7. Only the uni-scalable set with a held centre
  // gives up the cut and has to pass the balance.
  if (code == kOnePointCut || code == kOnePointCutAngular || code == kTwoPointCut) {
    if (uni == 0 || !held_centre) return code;
    code = kInPlace;
  }

  // 7. Balance of the in-place code.
  if (open.scale < sizes) return kNotResolvable;
  if (uni == 0) {
    // With two translations and one rotation open, two equations and one absorbed angle just fit
    // (3 against 3). A size source tightens this: equations must then stay below the open
    // translations, here at most one.
    if (open.translations + open.rotation < equations + absorbed + angles) return kNotResolvable;
    if (sizes > 0 && equations >= open.translations) return kNotResolvable;
    return kInPlace;
  }
  if (!any_constraint) return kInPlace;
  if (open.total() < absorbed + angles + equations + sizes) return kNotResolvable;
  // Passing the count is necessary but not enough here: a trial run of the subdiagram decides, and
  // only its result 1 is accepted.
  ZRV2_scalable_set_subdiagram trial(this, held_centre ? 1 : 0, context, global_data);
  return trial.analyse_and_solve(0, 0, 0, 0) == 1 ? kInPlace : kNotResolvable;
}

ZRV2_g_node* ZRV2_non_rigid_set::first_spline_member() {
  ZRV2_g_node* found = nullptr;
  for_each_member(this, [&](ZRV2_g_node* m) {
    if (found == nullptr && m->kind() == kGKindSpline) found = m;
  });
  return found;
}

// Stores the method and returns 0 on success and -1 on failure, unlike resolve(), which returns 1
// for a set resolved in place. With retry set, a scalable set that fails gets a second attempt
// after the parameter values of its first spline are collected; kRetryCollected then tells
// resolve() that the method depended on this.
int ZRV2_non_rigid_set::mark_resolved(ZRV2_g_node** node_out, int look_ahead, int retry) {
  flags &= ~kRetryCollected;
  int method = find_resolution_method(node_out, nullptr, look_ahead);
  if (method == 0 && retry != 0 && kind() == kGKindScalableSet) {
    if (ZRV2_g_node* const spline = first_spline_member(); spline != nullptr) {
      zrv2_parameter_value_collector collector(spline);
      if (collector.collect(1)) {
        method = find_resolution_method(node_out, nullptr, look_ahead);
        if (method != 0) flags |= kRetryCollected;
      }
    }
  }
  resolution_method = method;
  return method != 0 ? 0 : -1;
}

int ZRV2_non_rigid_set::resolve(ZRV2_node_list* target, ZRV2_node_list* queue, ZRV2_node_list* constraints) {
  // The collection is repeated before the method is looked up, because the method was found only
  // with its help. The flag is cleared even if there is no spline, so it serves one resolution.
  if ((flags & kRetryCollected) != 0) {
    if (ZRV2_g_node* const spline = first_spline_member(); spline != nullptr) {
      zrv2_parameter_value_collector collector(spline);
      collector.collect(0);
      flags &= ~kRetryCollected;
      collector.flush();
    }
    flags &= ~kRetryCollected;
  }
  const int method = find_resolution_method(nullptr, nullptr, 1);
  ZRV2_idimension_system* const system = dimension_system();
  // A cut goes into the system's lists when the caller names none, as a rigid set's does. Without
  // them the cut was never made: the set stayed unresolved while the geometry at its bars was placed
  // from it, and a scalable triangle between two fixed points, cut off there by the split, kept its
  // drawn size with its bars off.
  if (method != kInPlace && system != nullptr) {
    if (target == nullptr) target = &system->resolved_list;
    if (queue == nullptr) queue = &system->unknown_list;
    if (constraints == nullptr) constraints = &system->internal_d_list;
  }
  if (method != kInPlace) return method == 0 ? 0 : split_by_method(method, target, queue, constraints);
  if (kind() == kGKindScalableSet) {
    // The defaults filled in above apply only to cuts, so both lists can still be null here. Ties
    // fall back to kit_made_list, not to internal_d_list as for a cut.
    ZRV2_node_list* const detached = queue != nullptr ? queue : (system != nullptr ? &system->unknown_list : nullptr);
    ZRV2_node_list* const ties =
        constraints != nullptr ? constraints : (system != nullptr ? system->kit_made_list : nullptr);
    tie_fixed_members(detached, ties);
  }
  solution_choice = 0;
  // Members with an open unflagged constraint move to the front of the member list.
  ZRV2_stack<ZRV2_g_node> front;
  // Collected first and moved afterwards, because moving a member would change the list under the
  // walk.
  for_each_member(this, [&](ZRV2_g_node* m) {
    if (!m->all_open_constraints_flagged()) front.push(m);
  });
  for (std::size_t i = 0; i < front.count(); ++i) front.at(i)->move_to_front();
  make_scaling_constraints();
  mark_dimensions_resolved();
  set_status(RESOLVED, 0);
  set_members_status(RESOLVED);
  ZRV2_node_list* const resolved = target != nullptr ? target : (system != nullptr ? &system->resolved_list : nullptr);
  if (resolved != nullptr) move_to_list(resolved, nullptr);
  if (system != nullptr) resolve_index = system->take_resolution_number();
  on_resolved(resolve_index);
  // Comes after the status change, so that neighbours queued here meet a set that is already
  // RESOLVED.
  update_neighbours(queue);
  if (kind() == kGKindUniScalableSet) set_reset_flag(0, 0);
  return 1;
}

void ZRV2_non_rigid_set::update_neighbours(ZRV2_node_list* queue) { requeue_member_links(queue); }

void ZRV2_non_rigid_set::requeue_member_links(ZRV2_node_list* queue) {
  for_each_member(this, [&](ZRV2_g_node* m) {
    if (m->all_open_constraints_flagged()) return;
    zrv2_sets::for_all_links(m, [&](ZRV2_h_node* link) { link->requeue_for_set(queue); });
  });
}

// The kind of constraint on this link decides what has to be looked at again: the ends of a
// partner constraint, the constraint's own variable, or the node at the far end.
void ZRV2_ap_node::requeue_for_set(ZRV2_node_list* queue) {
  ZRV2_ap_node* const link = this;
  ZRV2_v_node* const linked = link->node();
  ZRV2_d_node* const d = linked != nullptr ? linked->to_d_node() : nullptr;
  // 1.
  if (d == nullptr || zrv2_sets::is_skipped(d)) return;
  // 2.
  if (d->is_renormalise() != 0) {
    // A renormalised constraint is handled through its partner: both ends of the partner are
    // queued, and this link is finished with or without one.
    if (ZRV2_d_node* const partner = d->get_renormalised_node_2(); partner != nullptr) {
      if (ZRV2_g_node* const a = partner->first_end_node()) a->requeue_for_resolution(queue);
      if (ZRV2_g_node* const b = partner->second_end_node()) b->requeue_for_resolution(queue);
    }
    return;
  }
  // 3.
  if (d->is_within_one_set_2() != 0) {
    if (d->kind == CURVE_LENGTH) {
      if (ZRV2_g_node* const length_node = d->get_curve_length_node(); length_node != nullptr) {
        // A curve length within one set queues nothing: its length node goes to the resolved list
        // with solve mark -1.
        length_node->set_solve_mark(-1);
        if (ZRV2_idimension_system* const system = length_node->dimension_system(); system != nullptr)
          length_node->move_to_list(&system->resolved_list, nullptr);
      }
      return;
    }
    ZRV2_g_node* const first = d->first_end_node();
    ZRV2_g_node* const solver = first != nullptr ? first->outer_node() : nullptr;
    if (solver != nullptr && solver->is_non_rigid_set() != 0 && d->has_variable_link() != 0) d->requeue_variable();
    return;
  }
  // 4. The walk passes every link of the members, also those whose far end was placed before the
  // set (its resolution took this constraint and deactivated the member's link). A far end that
  // is placed already is not re-tested: it would be placed once more, its own active link would
  // re-queue the set, and the two would take turns for ever.
  d->requeue_variable();
  const ZRV2_h_node* const partner = static_cast<ZRV2_h_node*>(link)->partner;
  if (partner != nullptr)
    if (ZRV2_g_node* const far = partner->owner_solving_node(); far != nullptr && far->status != RESOLVED)
      far->requeue_for_resolution(queue);
}
