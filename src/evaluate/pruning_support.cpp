// Pruning and move support routines of the dimension system: rule L13 of the rule loop, the clean-up
// passes over internal contacts and equality groups, the generic-position test of a curve
// coincidence, the anchoring and bias tests that choose a scalable set's centre, and the set-up of
// fixed geometry moved by a move-and-evaluate.

#include "evaluate/pruning_support.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "foundation/containers/flag.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/solve_state.h"
#include "foundation/values/vector_2d.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

bool first_link_active(const ZRV2_d_node* d) { return d->first_link() != nullptr && d->first_link()->is_active(); }

// Visits every d_node of the list once, reading the successor after the visit, so that nodes added
// behind the current position during the walk are visited too. Stops when the walk returns to the
// head or leaves the list.
template <class F>
void walk_growing_list(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  for (;;) {
    if (ZRV2_d_node* const d = node->as_d_node()) f(d);
    ZRV2_node* const following = node->next;
    if (following == nullptr || following == list->head || node->owner_list != list) return;
    node = following;
  }
}

// Visits the members present at the start, in list order; a visit may move the node it is given.
template <class F>
void walk_list(ZRV2_node_list* list, F&& f) {
  if (list == nullptr) return;
  ZRV2_node* node = list->head;
  for (int remaining = list->count(); remaining > 0 && node != nullptr; --remaining) {
    ZRV2_node* const following = node->next;
    if (ZRV2_d_node* const d = node->as_d_node()) f(d);
    node = following;
  }
}

bool is_fixed_application(ZRV2_g_node* g) { return g->fixity == kFixityFixed && !g->is_internal(); }

using zrv2_kinds::is_point_or_circle_kind;

// Fixed, frozen or supported: what holds a scalable set's centre.
bool holds_in_place(ZRV2_g_node* g) {
  return (!g->is_internal() && (g->fixity == kFixityFixed || g->fixity == kFixityFrozen)) || g->support != nullptr;
}

// Every COINCIDENT constraint of g that is no equality-group member, with the point at its far end.
template <class F>
void for_coincident_points(ZRV2_g_node* g, F&& f) {
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->kind != COINCIDENT || zrv2_in_equal_group(d)) return;
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && far != g && far->kind() == kGKindPoint) f(far);
  });
}

}  // namespace

bool zrv2_prune_replace_by_parallels(ZRV2_node_list* a, ZRV2_node_list* b, ZRV2_node_list* c) {
  bool replaced = false;
  auto replace = [&replaced, b](ZRV2_d_node* d) {
    if (first_link_active(d) && d->replace_by_parallel(b, 0, nullptr) != 0) replaced = true;
  };
  walk_list(a, replace);
  walk_growing_list(b, replace);
  walk_list(c, replace);
  return replaced;
}

void ZRV2_idimension_system::deactivate_internal_contacts(ZRV2_node_list* list) {
  walk_list(list, [](ZRV2_d_node* d) {
    if (!first_link_active(d) || !d->test_flag(ZRV2_d_node::kHeld)) return;
    const bool contact = (d->kind == COINCIDENT && !d->test_flag(ZRV2_d_node::kIdentity)) || d->kind == TANGENT ||
                         d->kind == PARAMETER_VALUE;
    if (contact) d->deactivate_ends();
  });
}

void ZRV2_idimension_system::release_group_members_in_sets(ZRV2_node_list* list) {
  walk_list(list, [](ZRV2_d_node* d) {
    if (ZRV2_g_node* const group = d->get_equal_group_node()) group->release_group_members_in_sets();
  });
}

void ZRV2_g_node::release_group_members_in_sets() {
  ZRV2_auto_reset_flag marked_sets(zrv2_walk::pool_of(this));
  ZRV2_stack<ZRV2_d_node> inside;
  // The group's members are the constraints of its links; a member lies inside a set when both its
  // ends are members of that one rigid SET.
  auto set_holding_both = [](ZRV2_d_node* member) -> ZRV2_g_node* {
    ZRV2_g_node* const first = member->first_end_node();
    ZRV2_g_node* const second = member->second_end_node();
    if (first == nullptr || second == nullptr) return nullptr;
    ZRV2_g_node* const set = first->containing_set(0);
    if (set == nullptr || set->kind() != kGKindSet || second->containing_set(0) != set) return nullptr;
    return set;
  };
  // An equality group keeps its members in its own member list.
  ZRV2_g_node* const as_group = as_equal_size();
  const ZRV2_ap_node_list* const links =
      as_group != nullptr ? static_cast<const ZRV2_ap_node_list*>(static_cast<ZRV2_equal_size*>(as_group)->member_links)
                          : static_cast<const ZRV2_ap_node_list*>(end_links);
  zrv2_walk::for_all_links<ZRV2_ap_node>(links, [&](ZRV2_ap_node* link) {
    ZRV2_d_node* const member = constraint_of(link);
    if (member == nullptr) return;
    ZRV2_g_node* const set = set_holding_both(member);
    if (set == nullptr || marked_sets.is_marked(set)) return;
    marked_sets.mark(set);
    zrv2_walk::for_all_links<ZRV2_ap_node>(links, [&](ZRV2_ap_node* other) {
      ZRV2_d_node* const d = constraint_of(other);
      if (d != nullptr && set_holding_both(d) == set) inside.push(d);
    });
  });
  for (std::size_t i = inside.count(); i-- > 0;) inside.at(i)->release_with_status(BETWEEN_SET_MEMBERS);
}

bool ZRV2_idimension_system::curve_coincidence_is_generic(ZRV2_d_node* constraint, ZRV2_g_node* na, ZRV2_g_node* nb,
                                                          int argument) {
  if (constraint == nullptr) return false;
  // 1. The parametric curve r and the other end s.
  ZRV2_g_node* r = constraint->first_end_node();
  ZRV2_g_node* s = constraint->second_end_node();
  if (r == nullptr || s == nullptr) return false;
  if (r->kind() != kGKindParametric) std::swap(r, s);
  if (r->kind() != kGKindParametric) return false;
  ZRV2_geometry* const curve = r->geometry_object();
  ZRV2_geometry* const other = s->geometry_object();
  if (curve == nullptr || other == nullptr) return false;
  // 2. The temporary line through s's point in s's direction.
  ZRV2_manager_globals* const ctx = context();
  ZRV2_solve_state* const state = &statistics.solve_state;
  ZRV2_vector_2d through;
  ZRV2_vector_2d along;
  other->reference_point(through, argument);
  other->reference_direction(along, argument);
  if (ZRV2_vector_2d::length(along) <= zrv2_zero_length()) return false;
  const std::unique_ptr<ZRV2_line> line = ZRV2_line::construct_from_point_direction(through, along, state, ctx);
  const double unit = ZRV2_vector_2d::length(along);
  // 4. The coincidence test: a point of the curve found on the line lies on it within the size
  // tolerance.
  auto coincident = [&]() {
    std::unique_ptr<ZRV2_help_point> on_curve = ZRV2_help_point::construct_on_geometry(curve, 1, ctx);
    std::unique_ptr<ZRV2_help_point> on_line = ZRV2_help_point::construct_on_geometry(line.get(), 0, ctx);
    if (on_curve == nullptr || on_line == nullptr) return false;
    if (curve->locate_intersection_help_points(line.get(), on_curve.get(), on_line.get(), on_curve.get(),
                                               on_line.get()) == 0)
      return false;
    ZRV2_vector_2d found;
    on_curve->position(found, state, 1);
    const ZRV2_vector_2d offset{found.x - through.x, found.y - through.y};
    return std::fabs(ZRV2_vector_2d::cross(offset, along)) / unit < state->size_tolerance;
  };
  // 3. Jiggled inputs, the curve regenerated, in phase 2.
  bool holds = false;
  {
    ZRV2_scoped_phase phase(2, state, 1);
    if (na != nullptr) na->jiggle_resolution_inputs(0.4);
    if (nb != nullptr) nb->jiggle_resolution_inputs(0.8);
    r->regenerate(0, 0);
    holds = coincident();
  }
  if (!holds) return false;
  // 5. Back in the caller's phase, regenerated once more, the test must hold again.
  r->regenerate(0, 0);
  return coincident();
}

void ZRV2_g_node::jiggle_resolution_inputs(double fraction) {
  ZRV2_stack<ZRV2_node> inputs;
  collect_resolution_inputs(inputs);
  for (std::size_t i = 0; i < inputs.count(); ++i) {
    ZRV2_g_node* const g = inputs.at(i) != nullptr ? inputs.at(i)->as_g_node() : nullptr;
    ZRV2_geometry* const geometry_of_input = g != nullptr ? g->geometry_object() : nullptr;
    if (geometry_of_input != nullptr) geometry_of_input->jiggle(fraction, 1.0);
  }
}

bool ZRV2_g_node::is_anchored() {
  if (holds_in_place(this)) return true;
  bool anchored = false;
  for_coincident_points(this, [&anchored](ZRV2_g_node* point) {
    if (holds_in_place(point)) anchored = true;
  });
  return anchored;
}

bool ZRV2_g_node::dont_change_bias(double* value) {
  bool found = false;
  double best = 0.0;
  double own = 0.0;
  if (dispatch_transform_bias(&own) == ZRV_TRANSFORM_BIAS_DONT_CHANGE) {
    found = true;
    best = own;
  }
  for_coincident_points(this, [&](ZRV2_g_node* point) {
    double v = 0.0;
    if (point->dispatch_transform_bias(&v) != ZRV_TRANSFORM_BIAS_DONT_CHANGE) return;
    best = found && best > v ? best : v;
    found = true;
  });
  if (found && value != nullptr) *value = best;
  return found;
}

void ZRV2_idimension_system::prepare_fixed_moves(ZRV2_node_list* list) {
  // 1. The fixed points and circles that the caller moves take their move at once.
  ZRV2_stack<ZRV2_g_node> moved;
  if (evaluation_kind == kEvaluationMove && moved_nodes != nullptr && move_transforms != nullptr) {
    for (std::int32_t i = 0; i < move_count; ++i) {
      ZRV2_g_node* const g = moved_nodes[i];
      if (g == nullptr || !is_fixed_application(g) || !is_point_or_circle_kind(g->kind())) continue;
      g->transform_geometry(move_transforms[i]);
      moved.push(g);
    }
  }
  // 2. Fixed geometry joined to a fixed point or circle by identity constraints must stand where it
  // stands; where it does not, the start and the constraint that led there cannot be resolved.
  if (list != nullptr && list->head != nullptr) {
    ZRV2_node* const last = list->tail();
    for (ZRV2_node* node = list->head; node != nullptr; node = node == last ? nullptr : node->next) {
      ZRV2_g_node* const start = node->as_g_node();
      if (start == nullptr || !is_fixed_application(start) || !is_point_or_circle_kind(start->kind())) continue;
      ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(start));
      if (!zrv2_walk::usable(mark)) continue;
      mark.mark(start);
      ZRV2_stack<ZRV2_g_node> work;
      work.push(start);
      bool stop = false;
      while (!stop && !work.empty()) {
        ZRV2_g_node* const g = work.pop();
        zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
          if (stop) return;
          ZRV2_d_node* const d = constraint_of(link);
          if (d == nullptr || !d->test_flag(ZRV2_d_node::kIdentity) || d->test_flag(ZRV2_d_node::kHeld)) return;
          ZRV2_g_node* const far = far_node(link);
          if (far == nullptr || mark.is_marked(far)) return;
          mark.mark(far);
          if (is_fixed_application(far) && start->is_coincident_geometry(far) == 0) {
            start->set_status(NOT_RESOLVABLE, 0);
            d->set_status(NOT_RESOLVABLE, 0);
            stop = true;
            return;
          }
          work.push(far);
        });
      }
    }
  }
  // 3. The moved nodes then take the pending-move step of the move phase.
  for (std::size_t i = 0; i < moved.count(); ++i) apply_pending_move(moved.at(i));
}

double ZRV2_g_node::compute_loop_value() {
  // A node that is no loop hub has no loop value and is never chosen (the hub overrides this).
  return kNoLoopValue;
}
