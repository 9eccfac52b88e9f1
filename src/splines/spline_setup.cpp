/*
 * Prepares the splines of a dimension system for solving by giving them the internal points,
 * constraints and sets that stand for their shape. zrv2_spline_setup runs two passes whose order
 * matters: the first lets each spline build its control point nodes, conditions and dependences,
 * the second puts rigid, fixed and scalable splines into an internal set of their own, together
 * with the points the first pass made. The passes meet in the spline's cp_nodes array, where a
 * null slot means that no node stands for that control point, and in its conditions with their
 * array conditions_in_order. For one kind of evaluation the splines' parameter snapshots are
 * toggled before both passes and toggled back after them. The fast solver is dropped when a
 * spline's set-up begins and rebuilt as its last step, because it depends on what the steps
 * between produce.
 */
#include "splines/spline_setup.h"
#include "foundation/values/vector_values.h"
#include "nodes/constraints/equal_derivative_quantity.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/caches/position_cache.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/cp_dependence_d_node.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/constraints/fast_spline_solver.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "nodes/p_node.h"
#include "sets/non_rigid_set.h"
#include "sets/set_g_node.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"
#include "nodes/list_snapshot.h"
#include "nodes/dependant_walk.h"

namespace {

// When both ends are `node` the answer is `node` itself, so callers that must ignore a constraint
// of a spline with itself test for that.
ZRV2_g_node* far_end_of(ZRV2_d_node* d, ZRV2_g_node* node) {
  if (d == nullptr) return nullptr;
  return d->first_end == node ? d->second_end : d->first_end;
}

// A public node of fixity FIXED.
bool is_fixed_public(ZRV2_g_node* node) { return !node->is_internal() && node->fixity == kFixityFixed; }

bool is_rigid_or_fixed(ZRV2_spline_g_node* s) { return s->rigidity == ZRV_BS_RIGIDITY_RIGID || is_fixed_public(s); }

// The geometries a SYMMETRY or PATTERN constraint of `spline` relates it to: the far end, or, when
// the far end is a star node, the far ends of the star's other spokes.
std::vector<ZRV2_g_node*> partner_geometries(ZRV2_d_node* d, ZRV2_g_node* spline) {
  std::vector<ZRV2_g_node*> out;
  ZRV2_g_node* const far = far_end_of(d, spline);
  if (far == nullptr) return out;
  if (far->kind() != kGKindStarNode) {
    out.push_back(far);
    return out;
  }
  for (const auto& [spoke, link] : zrv2_constraint_links_of(far)) {
    (void)link;
    // The spoke the walk came in by is skipped. A star with spokes to the spline, A and B yields A
    // and B.
    if (spoke == d) continue;
    ZRV2_g_node* const other = far_end_of(spoke, far);
    if (other != nullptr && other != spline && other != far) out.push_back(other);
  }
  return out;
}

ZRV2_spline_g_node* spline_of(ZRV2_g_node* g) { return g != nullptr ? zrv2_as_spline_node(g) : nullptr; }

// A plain internal POINT node at `position` in `list`, reset for evaluation, with its position cached.
ZRV2_g_node* make_point_node(ZRV2_spline_g_node* spline, const ZRV2_vector_2d& position, ZRV2_node_list* list) {
  std::unique_ptr<ZRV2_point> made = ZRV2_point::construct_at(position, spline->solve_state(), spline->context);
  // Ownership of the geometry passes to the new node, so the unique_ptr has to let go of it here.
  auto* const point = new ZRV2_g_node(made.release(), list, kGKindPoint, spline->global_data, spline->context,
                                      ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned,
                                      ZRV2_g_node::kNoCurveCopy);
  point->reset_for_evaluation(0);
  // The point tells the spline when it goes, so that the spline forgets it.
  point->add_attached_node(spline);
  return point;
}

// The dependent goes in as the first end and what it depends on as the second.
// add_partner_dependences reads the ends in that order when it gathers a spline's sources.
ZRV2_d_node* make_dependence(ZRV2_g_node* dependent, ZRV2_g_node* on, ZRV2_node_list* list) {
  auto* const d = new ZRV2_d_node(nullptr, dependent, on, list, DEPENDENCE, nullptr, 0);
  d->reset_for_evaluation(0);
  return d;
}

using zrv2_vec::distance;

ZRV2_vector_2d position_of(ZRV2_g_node* node, int transformed) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const g = node != nullptr ? node->geometry_object() : nullptr) g->point_position(p, transformed);
  return p;
}

// The reference points of a spline: the control-point nodes, or its conditions' effective g_nodes.
bool is_defining_node(ZRV2_spline_g_node* s, ZRV2_g_node* node) {
  // Null has to be refused first: an empty control point slot would otherwise match a constraint
  // without a far end.
  if (node == nullptr) return false;
  for (int i = 0; i < s->cp_node_count(); ++i)
    if (s->cp_node(i) == node) return true;
  for (int i = 0; i < s->condition_count; ++i) {
    ZRV2_ic_node* const c = s->get_interp_condition(i, 0);
    if (c != nullptr && c->effective_g_node() == node) return true;
  }
  return false;
}

// Retires a constraint inside a set by its solving class (flag bit 2 marks it retired).
void retire(ZRV2_d_node* d, ZRV2_manager_globals* context) {
  // The solving class decides how much is switched off. Classes 1 and 2 end as BETWEEN_FIXED,
  // class 3 is left untouched, and the rest are pruned with their ends deactivated.
  switch (d->solving_class()) {
    case 1:
      d->set_status(BETWEEN_FIXED, 0);
      d->deactivate_ends();
      break;
    case 2: {
      d->set_status(BETWEEN_FIXED, 0);
      // A class 2 constraint keeps its active ends when it carries no value and already holds;
      // otherwise it is cut off like class 1.
      const bool keep = d->is_valueless_type() != 0 && d->check_satisfied(context, 0) != 0;
      if (!keep) d->deactivate_ends();
      break;
    }
    case 3:
      // Returning here also skips the flag below, so a class 3 constraint is not marked as held.
      return;
    default:
      d->set_status(PRUNED, 0);
      d->deactivate_ends();
      break;
  }
  d->d_flags |= ZRV2_d_node::kHeld;
}

// The gate in front of `retire`. Identity constraints and kinds with a value stay in force, and a
// pruned constraint is turned away so that its status is not overwritten.
bool retirable(ZRV2_d_node* d) {
  if (d->test_flag(ZRV2_d_node::kIdentity)) return false;
  if (zrv2_is_valued_kind(d->kind) != 0 || d->status == PRUNED) return false;
  return !d->test_flag(ZRV2_d_node::kHelpParameterLinks | ZRV2_d_node::kParameterValueMember);
}

}  // namespace

// ---- Entry ----

int zrv2_spline_setup(ZRV2_idimension_system* system) {
  if (system == nullptr || system->counts.splines == 0) return 0;
  const bool moving = system->evaluation_kind == 4;
  // Handles splines standing directly in the unknown list and hands nodes with members to the
  // recursive function, which reaches splines in nested sets.
  const auto toggle_all = [system](int restore) {
    for (ZRV2_node* node : zrv2_list_members(&system->unknown_list)) {
      auto* const g = static_cast<ZRV2_g_node*>(node);
      if (ZRV2_spline_g_node* const s = spline_of(g)) s->toggle_parameter_snapshot(restore);
      else if (g->member_list() != nullptr) zrv2_toggle_member_snapshots(g, restore);
    }
  };
  if (moving) toggle_all(1);
  // The unknown list is both the list to walk and the one that receives new points. Members of
  // sets get their points there too, since the recursion passes the same `unknown` on.
  zrv2_build_spline_child_nodes(&system->unknown_list, &system->unknown_list, &system->internal_d_list, 1);
  // Must follow the build pass, because it moves the control point nodes made there into the sets.
  zrv2_group_spline_sets(&system->unknown_list, &system->internal_d_list);
  // Grouping has meanwhile moved splines from the unknown list into member lists, so this second
  // toggle reaches those through their sets.
  if (moving) toggle_all(0);
  return 1;
}

void zrv2_toggle_member_snapshots(ZRV2_g_node* set, int restore) {
  if (set == nullptr) return;
  for (ZRV2_node* node : zrv2_list_members(set->member_list())) {
    auto* const g = static_cast<ZRV2_g_node*>(node);
    if (ZRV2_spline_g_node* const s = spline_of(g)) s->toggle_parameter_snapshot(restore);
    else if (g->member_list() != nullptr) zrv2_toggle_member_snapshots(g, restore);
  }
}

// `top_level` is 1 for splines standing in the list itself and 0 below a set. Splines below a set
// make no dependence constraints on their control points.
void zrv2_build_spline_child_nodes(ZRV2_node_list* list, ZRV2_node_list* unknown, ZRV2_node_list* constraints,
                                   int top_level) {
  for (ZRV2_node* node : zrv2_list_members(list)) {
    auto* const g = static_cast<ZRV2_g_node*>(node);
    if (ZRV2_spline_g_node* const s = spline_of(g)) {
      s->build_child_nodes(unknown, constraints, top_level);
    } else if (zrv2_is_set_kind(g->kind())) {
      if (ZRV2_node_list* const members = g->member_list())
        zrv2_build_spline_child_nodes(members, unknown, constraints, 0);
    }
  }
}

// ---- The spline's own set-up ----

int ZRV2_spline_g_node::control_point_need() {
  // Answers which control points need nodes: 0 for none, 1 for the first alone, 2 for all. A
  // reason for 2 returns at once, while 1 is held back because a later constraint may still raise
  // it.
  const bool fixed = is_fixed_public(this);
  if (rigidity != ZRV_BS_RIGIDITY_RIGID && !fixed) return 2;
  for (int i = 0; i < condition_count; ++i) {
    ZRV2_ic_node* const c = conditions_in_order[i];
    // A condition tied to geometry or to a variable can move, so even a rigid or fixed spline then
    // needs all its points.
    if (c->type() == ZRV_BS_ITYPE_G_COI || c->first_variable != nullptr || c->second_variable != nullptr) return 2;
    if (rigidity == ZRV_BS_RIGIDITY_RIGID && !fixed && c->type() == ZRV_BS_ITYPE_COI &&
        c->duration() == ZRV_BS_IDURATION_ALWAYS)
      return 2;
  }
  if ((given_mask & ZRV_BS_CP_G_NODES) != 0)
    for (int i = 0; i < cp_nodes.count(); ++i)
      if (cp_nodes[i] != nullptr) return 2;
  int need = 0;
  for (const auto& [d, link] : zrv2_constraint_links_of(this)) {
    (void)link;
    if (d->kind == COINCIDENT) {
      if (ZRV2_spline_g_node* const other = spline_of(far_end_of(d, this))) {
        // A coincidence of the spline with itself asks for nothing. Against another rigid or fixed
        // spline one point is enough, against one free to change shape all are needed.
        if (other == this) continue;
        if (!is_rigid_or_fixed(other)) return 2;
        need = 1;
      }
    } else if (d->kind == SYMMETRY || d->kind == PATTERN) {
      for (ZRV2_g_node* partner : partner_geometries(d, this))
        if (spline_of(partner) != nullptr) return 2;
    }
  }
  return need;
}

void ZRV2_spline_g_node::build_child_nodes(ZRV2_node_list* list, ZRV2_node_list* constraints, int top_level) {
  // The old solver goes before any early return, so a spline that is not rebuilt further holds
  // none made for its former nodes.
  delete_fast_solver();
  ZRV2_spline* const curve = geometry_object() != nullptr ? geometry_object()->as_spline() : nullptr;
  if (curve == nullptr || list == nullptr || constraints == nullptr) return;
  ZRV2_g_node* const set = containing_set(0);
  // A member of a plain set gets no new points here; at most its clamped ends are tied. Members of
  // other set kinds carry on below.
  if (set != nullptr && set->kind() == kGKindSet) {
    if (dependence != ZRV_BS_DEPENDENCE_INTERP) tie_clamped_ends(constraints);
    return;
  }
  ZRV2_idimension_system* const system = dimension_system();
  const int n = curve->spline_control_point_count();
  const bool fixed = is_fixed_public(this);
  // A rigid or fixed spline whose control points were not given as nodes does not take its shape
  // from them, so no dependence on them is made.
  const bool no_links = (rigidity == ZRV_BS_RIGIDITY_RIGID || fixed) && (given_mask & ZRV_BS_CP_G_NODES) == 0;
  const int need = control_point_need();
  if (dependence == ZRV_BS_DEPENDENCE_CP) {
    if (cp_nodes.count() < n) {
      const int old = cp_nodes.count();
      cp_nodes.resize(n);
      // New slots must be null, since the loop below makes a node just where it finds one.
      for (int i = old; i < n; ++i) cp_nodes[i] = nullptr;
    }
    if ((given_mask & ZRV_BS_CP_G_NODES) != 0 && top_level != 0) {
      ZRV2_auto_reset_flag seen(context != nullptr ? &context->flag_pool : nullptr);
      for (int i = 0; i < n; ++i) {
        ZRV2_g_node* const point = cp_nodes[i];
        // One given point may fill several slots and gets a single dependence. Without a free flag
        // bit the repeats go unnoticed and each slot makes its own.
        if (point == nullptr || (seen.bit() != 0 && seen.is_marked(point))) continue;
        if (seen.bit() != 0) seen.mark(point);
        make_dependence(this, point, constraints);
      }
    }
    const int degree = curve->spline_order() - 1;
    const bool periodic = !curve->has_bounds();
    // A periodic curve repeats its first `degree` control points at the end. With n = 8 and degree
    // 3, nodes are made for slots 0 to 4, and slots 5, 6 and 7 share nodes 0, 1 and 2.
    const bool wrap = periodic && (given_mask & ZRV_BS_CP_N) == 0 && degree > 0 && degree < n;
    const int visited = wrap ? n - degree : n;
    for (int i = 0; i < visited; ++i) {
      if (cp_nodes[i] != nullptr) continue;
      // With a need of 1 the loop fills slot 0 and stops at the next empty slot; with 0 it stops
      // at the first.
      if (need == 0 || (need == 1 && i != 0)) break;
      ZRV2_vector_2d p;
      curve->spline_control_point(p, i, 0);
      ZRV2_g_node* const point = make_point_node(this, p, list);
      if (system != nullptr) point->identity_class = system->new_class_number();
      if (top_level != 0 && !no_links) make_dependence(this, point, constraints);
      // No dependence ties this point to the fixed spline, so it has to be fixed in its own right.
      if (fixed && no_links) point->toggle_fixed();
      cp_nodes[i] = point;
      if (set != nullptr && set->member_list() != nullptr) point->move_to_list(set->member_list(), nullptr);
      zrv2_cache_geometry_position(point->geometry_object());
    }
    if (wrap) {
      for (int j = 0; j < degree; ++j) cp_nodes[n - degree + j] = cp_nodes[j];
    } else if (periodic && need == 2 && degree >= 1 && (given_mask & ZRV_BS_CP_N) != 0 &&
               (given_mask & ZRV_BS_CP_VECTORS) != 0 && (given_mask & ZRV_BS_CP_G_NODES) == 0) {
      // Here the given control points may spell out the repeats themselves, so these are found by
      // position and not taken for granted.
      close_repeated_control_points(degree);
    }
    // The slots are settled by now; copying the node positions back makes the curve agree with its
    // nodes.
    load_control_points_from_nodes(1);
    tie_clamped_ends(constraints);
  }
  // Must run before the graph nodes are built: it may add conditions and then rebuilds
  // conditions_in_order, which the next loop runs through.
  complete_interp_conditions();
  if (need != 0)
    for (int i = 0; i < condition_count; ++i) conditions_in_order[i]->build_graph_nodes();
  sort_conditions_by_type();
  add_cp_dependences(constraints);
  // Reads the spline's dependence constraints from its links, so it has to come after the steps
  // that create them.
  add_partner_dependences(constraints);
  prepare_fast_solver();
}

void ZRV2_spline_g_node::close_repeated_control_points(int degree) {
  const int n = cp_nodes.count();
  const double limit = zrv2_linear_resolution(context);
  // The longest overlap is tried first, and half the count keeps the two runs apart. With n = 7
  // and degree 3, the first try compares slots 0, 1 and 2 with 4, 5 and 6.
  for (int k = std::min(degree, n / 2); k >= 1; --k) {
    bool closes = true;
    for (int j = 0; j < k && closes; ++j) {
      ZRV2_g_node* const a = cp_nodes[j];
      ZRV2_g_node* const b = cp_nodes[n - k + j];
      // A pair sharing one node already does not count as a repeat, and an empty slot makes the
      // whole run fail.
      closes = a != nullptr && b != nullptr && a != b && distance(position_of(a, 1), position_of(b, 1)) <= limit;
    }
    if (!closes) continue;
    for (int j = 0; j < k; ++j) {
      ZRV2_g_node* const old = cp_nodes[n - k + j];
      // The slot is redirected before the old node is erased, so the array does not keep a pointer
      // to it.
      cp_nodes[n - k + j] = cp_nodes[j];
      // The kit-made repeat goes; its dependence constraint goes with it.
      if (old->is_internal()) old->erase();
    }
    return;
  }
}

void ZRV2_spline_g_node::load_control_points_from_nodes(int transformed) {
  // An interpolated spline gets its shape from its conditions, so its control point nodes must not
  // overwrite the curve.
  if (dependence == ZRV_BS_DEPENDENCE_INTERP) return;
  ZRV2_geometry* const curve = geometry_object();
  if (curve == nullptr) return;
  const int n = std::min(curve->spline_control_point_count(), cp_nodes.count());
  const bool scalable = in_scalable_set();
  ZRV2_g_node* const set = scalable ? containing_set(0) : nullptr;
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* node = cp_nodes[i];
    if (node == nullptr) continue;
    if (scalable) {
      // The node may lie outside the scalable set while one attached to it lies inside. That one
      // is read instead; if there is none, the curve keeps its present control point.
      if (node->containing_set(0) != set) {
        ZRV2_g_node* found = nullptr;
        for (int k = 0; found == nullptr; ++k) {
          ZRV2_g_node* const a = node->attached_node(k);
          if (a == nullptr) break;
          if (a->containing_set(0) == set) found = a;
        }
        if (found == nullptr) continue;
        node = found;
      }
    }
    ZRV2_geometry* const g = node->geometry_object();
    if (g == nullptr) continue;
    ZRV2_vector_2d p;
    g->reference_point(p, transformed);
    curve->set_spline_control_point(i, p);
  }
}

void ZRV2_spline_g_node::tie_clamped_ends(ZRV2_node_list* constraints) {
  // A curve without bounds has no ends to tie.
  ZRV2_geometry* const curve = geometry_object();
  if (curve == nullptr || !curve->has_bounds()) return;
  const int order = curve->spline_order();
  const int n = curve->spline_control_point_count();
  if (n <= 0 || order <= 0) return;
  const double eps = zrv2_relative_tolerance(context);
  const auto clamped = [&](int first) {
    const double t = curve->spline_knot(first);
    // The tolerance is `eps` for knots up to 1 in size and grows with the knot beyond that: at t =
    // 100 it is 100 times `eps`.
    const double tol = std::max(eps, eps * std::fabs(t));
    // An end is clamped when `order` successive knots agree. With 6 control points and order 4,
    // knots 0 to 3 are tested for the start and 6 to 9 for the end.
    for (int j = 1; j < order; ++j)
      if (std::fabs(curve->spline_knot(first + j) - t) > tol) return false;
    return true;
  };
  const auto tie = [&](ZRV2_g_node* node, int first) {
    // An existing coincidence with the spline is respected, so a repeated set-up does not tie the
    // same end twice. An end without a node is passed over.
    if (node == nullptr || node->find_coincident_constraint(this, nullptr, nullptr) != 0) return;
    if (!clamped(first)) return;
    add_end_coincidence(node, curve->spline_knot(first), constraints);
  };
  tie(cp_node(0), 0);
  tie(cp_node(n - 1), n);
}

void ZRV2_spline_g_node::add_end_coincidence(ZRV2_g_node* node, double t, ZRV2_node_list* constraints) {
  // The help-point coincidence of the node model: COINCIDENT from the curve to the node, its help
  // point on the curve at t; the help parameter there is fixed and prepared.
  add_help_point_coincidence(this, node, t, constraints);
}

void ZRV2_spline_g_node::complete_interp_conditions() {
  // Each control point brings two unknowns, so the conditions at one parameter should give an even
  // number of equations. This method groups the conditions by parameter and adds one to a group
  // whose sum is odd.
  if (dependence != ZRV_BS_DEPENDENCE_INTERP || conditions == nullptr || conditions->head == nullptr) return;
  ZRV2_geometry* const curve = geometry_object();
  const double eps = zrv2_relative_tolerance(context);
  // The circular list is copied first, because new conditions are linked into it while the groups
  // are being worked through.
  std::vector<ZRV2_ic_node*> order;
  for (ZRV2_node* n = conditions->head;;) {
    order.push_back(static_cast<ZRV2_ic_node*>(n));
    n = n->next;
    if (n == nullptr || n == conditions->head) break;
  }
  bool added = false;
  for (std::size_t p = 0; p < order.size();) {
    ZRV2_ic_node* const first = order[p];
    const double t = first->parameter();
    // At t = 4 the tolerance is 50 times `eps`, and at t = 0 still 10 times. Members are measured
    // against the first of their group, so a run of close parameters cannot drift on without end.
    const double tol = (std::fabs(t) + 1.0) * 10.0 * eps;
    std::size_t end = p;
    int equations = 0;
    bool has[7] = {false, false, false, false, false, false, false};
    // The first condition always opens its site, so every pass moves on: a parameter that is not
    // finite compares unequal even to itself and then stands alone.
    do {
      equations += order[end]->equation_count();
      const int type = order[end]->type();
      if (type >= 0 && type < 7) has[type] = true;
      ++end;
    } while (end < order.size() && std::fabs(order[end]->parameter() - t) <= tol);
    if (equations % 2 != 0) {
      int type = -1;
      // The first type missing from the group is taken, in this order. Say the sum is 3 and a
      // derivative length is present: a direction is added. If all three are present, nothing is
      // added.
      for (int candidate : {ZRV_BS_ITYPE_DERIV1_LEN, ZRV_BS_ITYPE_DERIV1_DIR, ZRV_BS_ITYPE_CURVATURE})
        if (!has[candidate]) {
          type = candidate;
          break;
        }
      if (type >= 0) {
        // Linked at the head, then moved before the group's first condition (the head stays the head:
        // the new condition then stands at the end of the circular list).
        auto* const c = new ZRV2_ic_node(conditions, first->index, type);
        c->set_parameter(t);
        c->weight_ = 1.0;
        c->solver_added = 1;
        // The value is taken from the curve as it stands, so the extra condition asks for what the
        // shape already has at t.
        c->vector = zrv2_spline_value_for_type(curve, type, t);
        if (first == conditions->head) {
          conditions->head = c->next;
        } else {
          c->unlink();
          c->link_before(first);
        }
        ++condition_count;
        added = true;
      }
    }
    p = end;
  }
  // Later steps read the array up to condition_count, so it must be rebuilt whenever that count
  // has grown or no array exists yet.
  if (added || conditions_in_order == nullptr) rebuild_condition_array();
}

void ZRV2_spline_g_node::add_cp_dependences(ZRV2_node_list* constraints) {
  // For an interpolated spline the dependence runs the other way: its control points follow from
  // the curve. Nodes for them are worth making when a partner is a spline given by control points,
  // which the scan below establishes.
  if (dependence != ZRV_BS_DEPENDENCE_INTERP) return;
  ZRV2_geometry* const curve = geometry_object();
  if (curve == nullptr) return;
  bool partner = false;
  for (const auto& [d, link] : zrv2_constraint_links_of(this)) {
    (void)link;
    if (d->kind == COINCIDENT) {
      ZRV2_spline_g_node* const other = spline_of(far_end_of(d, this));
      partner = partner || (other != nullptr && other != this && other->dependence == ZRV_BS_DEPENDENCE_CP);
    } else if (d->kind == SYMMETRY || d->kind == PATTERN) {
      for (ZRV2_g_node* g : partner_geometries(d, this)) {
        ZRV2_spline_g_node* const other = spline_of(g);
        partner = partner || (other != nullptr && other->dependence == ZRV_BS_DEPENDENCE_CP);
      }
    }
  }
  const int n = curve->spline_control_point_count();
  // The trailing repeats of a periodic curve are left out: 8 control points of order 4 give 5.
  const int count = curve->has_bounds() ? n : n - (curve->spline_order() - 1);
  if (cp_nodes.count() < n) {
    const int old = cp_nodes.count();
    cp_nodes.resize(n);
    for (int i = old; i < n; ++i) cp_nodes[i] = nullptr;
  }
  ZRV2_idimension_system* const system = dimension_system();
  for (int j = 0; j < count; ++j) {
    if (cp_nodes[j] == nullptr) {
      // An existing node gets its dependence in either case; an empty slot is filled only for the
      // sake of a partner, and needs a system to receive the new point.
      if (!partner || system == nullptr) continue;
      ZRV2_vector_2d p;
      curve->spline_control_point(p, j, 1);
      ZRV2_g_node* const point = make_point_node(this, p, &system->unknown_list);
      zrv2_cache_geometry_position(point->geometry_object());
      cp_nodes[j] = point;
    }
    auto* const d = new ZRV2_cp_dependence_d_node(j, cp_nodes[j], this, constraints);
    d->reset_for_evaluation(0);
  }
}

void ZRV2_spline_g_node::add_partner_dependences(ZRV2_node_list* constraints) {
  // What the spline depends on: second ends of its own dependence constraints.
  std::vector<ZRV2_g_node*> sources;
  // Carries dependence across the spline. If the spline depends on point P and a curve depends on
  // the spline, that curve also gets a direct dependence on P.
  for (const auto& [d, link] : zrv2_constraint_links_of(this)) {
    (void)link;
    if ((d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE) && d->first_end == this && d->second_end != nullptr)
      sources.push_back(d->second_end);
  }
  if (sources.empty()) return;
  // The nodes that depend on the spline, directly or through a chain, each found once.
  std::vector<ZRV2_g_node*> dependants;
  zrv2_collect_dependants(this, dependants);
  for (ZRV2_g_node* dependent : dependants) {
    // A fresh flag for each dependent keeps the tangent partners of one from hiding sources from
    // the next.
    ZRV2_auto_reset_flag partners(context != nullptr ? &context->flag_pool : nullptr);
    if (partners.bit() == 0) return;
    dependent->mark_tangent_partners(partners);
    for (ZRV2_g_node* source : sources)
      if (!partners.is_marked(source)) {
        make_dependence(dependent, source, constraints);
        // Marking the source stops a second constraint when the same source is listed twice.
        partners.mark(source);
      }
  }
}

void ZRV2_spline_g_node::delete_fast_solver() {
  // The solver goes before the source it was built on. Both pointers end as null, which makes a
  // repeated call harmless.
  delete fast_solver;
  fast_solver = nullptr;
  delete fast_source;
  fast_source = nullptr;
}

// Leaves no solver behind when the spline is not eligible, when a control point is fixed, when no
// source can be made or when its rows cannot be built. fast_solver is then null.
void ZRV2_spline_g_node::prepare_fast_solver() {
  delete_fast_solver();
  if (!zrv2_fast_spline_solver_allowed(this)) return;
  const int n = control_point_total();
  for (int i = 0; i < n; ++i)
    if (effective_cp_freedom(i) == ZRV_BS_CP_FREEDOM_FIXED) return;
  fast_source = make_fast_source();
  if (fast_source == nullptr) return;
  fast_solver = new ZRV2_fast_spline_solver(fast_source);
  if (!fast_solver->build_rows()) delete_fast_solver();
}

// ---- Internal sets ----

void zrv2_group_spline_sets(ZRV2_node_list* list, ZRV2_node_list* constraints) {
  std::vector<ZRV2_spline_g_node*> rigid, scalable, uni;
  for (ZRV2_node* node : zrv2_list_members(list)) {
    ZRV2_spline_g_node* const s = spline_of(static_cast<ZRV2_g_node*>(node));
    // A spline that already belongs to a set stays there and gets no set of its own.
    if (s == nullptr || s->containing_set(0) != nullptr) continue;
    // Being fixed outranks the stated rigidity, so a fixed spline marked scalable still lands in a
    // rigid set. Splines that fit none of the three groups stay free.
    if (is_rigid_or_fixed(s) || zrv2_has_fixed_offset(s) != 0) rigid.push_back(s);
    else if (s->rigidity == ZRV_BS_RIGIDITY_SCALABLE) scalable.push_back(s);
    else if (s->rigidity == ZRV_BS_RIGIDITY_UNI_SCALABLE) uni.push_back(s);
  }
  zrv2_make_spline_sets(rigid, list, constraints, 0);
  zrv2_make_spline_sets(scalable, list, constraints, 1);
  zrv2_make_spline_sets(uni, list, constraints, 2);
}

// Makes one set for each spline of the group: kind 0 is rigid, 1 scalable and 2 scalable in one
// direction. The spline goes in first, then its points, and then the constraints among them are
// retired.
void zrv2_make_spline_sets(const std::vector<ZRV2_spline_g_node*>& group, ZRV2_node_list* list,
                           ZRV2_node_list* constraints, int set_kind) {
  for (ZRV2_spline_g_node* s : group) {
    ZRV2_manager_globals* const ctx = s->context;
    ZRV2_solve_state* const state = s->solve_state();
    ZRV2_g_node* set = nullptr;
    if (set_kind == 0) {
      std::unique_ptr<ZRV2_geometry> geometry = ZRV2_geometry::construct_internal(kGKindSet, state, ctx);
      set = new ZRV2_set_g_node(geometry.release(), list, s->global_data, ctx, 1);
    } else if (set_kind == 1) {
      std::unique_ptr<ZRV2_geometry> geometry = ZRV2_geometry::construct_internal(kGKindScalableSet, state, ctx);
      set = new ZRV2_scalable_set_g_node(geometry.release(), list, s->global_data, ctx, 1);
    } else {
      std::unique_ptr<ZRV2_uni_scalable_set> geometry = ZRV2_uni_scalable_set::construct(nullptr, state, ctx, 1);
      ZRV2_vector_2d direction;
      // The set scales along the direction the curve itself reports, which has to be set before
      // the node takes over the geometry.
      if (ZRV2_geometry* const curve = s->geometry_object()) curve->spline_scale_direction(direction);
      geometry->set_scaling_direction(direction);
      set = new ZRV2_uni_scalable_set_g_node(geometry.release(), list, s->global_data, ctx, 1);
    }
    // The set node's construction counts it in the counts record.
    set->reset_for_evaluation(0);
    ZRV2_node_list* const members = set->member_list();
    s->move_to_list(members, nullptr);
    if (!s->is_internal() && s->fixity == kFixityFrozen) set->fixity = kFixityFrozen;
    if ((s->flags & ZRV2_g_node::kKeepConstraintOrder) != 0) set->flags |= ZRV2_g_node::kKeepConstraintOrder;
    // The defining points join the set.
    if (s->dependence == ZRV_BS_DEPENDENCE_INTERP) {
      for (int i = 0; i < s->condition_count; ++i)
        if (ZRV2_ic_node* const c = s->get_interp_condition(i, 1)) c->fix_in_set(set);
    } else {
      for (int i = 0; i < s->cp_node_count(); ++i) {
        ZRV2_g_node* const point = s->cp_node(i);
        // A wrapped spline holds the same node in several slots; once the first has brought it
        // into the set, the others are skipped.
        if (point == nullptr || point->containing_set(0) == set) continue;
        if (point->containing_set(0) != nullptr) {
          // A point that belongs to another set cannot be moved, so a clone takes its slot in this
          // one. The IDENTICAL constraint keeps the two together, and the spline is attached to
          // the clone.
          auto* const clone = new ZRV2_clone_g_node(point, list);
          clone->reset_for_evaluation(0);
          clone->add_attached_node(s);
          clone->add_constraint(IDENTICAL, point, constraints, nullptr, nullptr);
          clone->move_to_list(members, nullptr);
          s->replace_defining_point(i, clone);
          // Remaining constraints between the point and the spline follow to the clone.
          // Dependences are left out because replace_defining_point has already moved that link.
          for (const auto& [d, link] : zrv2_constraint_links_of(point))
            if (far_end_of(d, point) == s && d->kind != DEPENDENCE) link->move_to_g_node(clone);
        } else {
          point->move_to_list(members, nullptr);
        }
      }
    }
    if (zrv2_has_fixed_offset(s) != 0) {
      ZRV2_stack<ZRV2_g_node> derived;
      s->collect_derived_nodes(derived);
      // Fixed or frozen public nodes derived from the spline join its set as well, except those
      // already in it.
      while (ZRV2_g_node* const g = derived.pop())
        if (g != s && !g->is_internal() && g->is_fixed_or_frozen() != 0 && g->containing_set(0) != set)
          g->move_to_list(members, nullptr);
    }
    // Counted after the points and derived nodes have joined, so that they are included.
    if (auto* const rigid_set = dynamic_cast<ZRV2_set_g_node*>(set)) rigid_set->count_fixed_members();
    {
      ZRV2_scoped_phase phase(0, state, 1);
      for (const auto& [d, link] : zrv2_constraint_links_of(s)) {
        (void)link;
        // Constraints between the spline and its own defining points lie inside the set now, which
        // holds these together, so the solver need not enforce them.
        if (!is_defining_node(s, far_end_of(d, s)) || !retirable(d)) continue;
        retire(d, ctx);
        // A parameter value may be tied to a further constraint through its p_node. That one is
        // retired too, provided it passes the same gate and is not `d` itself.
        if (d->kind == PARAMETER_VALUE && d->first_end != nullptr)
          if (ZRV2_p_node* const p = zrv2_find_p_node(d->first_end, d))
            if (ZRV2_v_node* const v = p->constraint())
              if (ZRV2_d_node* const tied = v->to_d_node(); tied != nullptr && tied != d && retirable(tied))
                retire(tied, ctx);
      }
    }
    s->prune_satisfied_derivative_pairs();
    if (ctx != nullptr && ctx->position_caches != nullptr) set->update_set_members();
  }
}

void ZRV2_spline_g_node::replace_defining_point(int index, ZRV2_g_node* node) {
  ZRV2_g_node* const old = cp_node(index);
  if (old == nullptr || node == nullptr) return;
  // The first dependence between the old node and the spline is moved to the new node, so the
  // spline now depends on what stands in the slot. With no old node or no new one, nothing
  // changes.
  for (const auto& [d, link] : zrv2_constraint_links_of(old))
    if (d->kind == DEPENDENCE && far_end_of(d, old) == this) {
      link->move_to_g_node(node);
      break;
    }
  cp_nodes[index] = node;
}

namespace {

// The member's help-point p_node on `spline` when its help parameter is tied at a value of its own
// (the member carries the tie flag and the p_node is held, state 0); else null.
ZRV2_p_node* tied_help_point_on(ZRV2_g_node* spline, ZRV2_d_node* member) {
  if (member == nullptr || !member->test_flag(ZRV2_d_node::kHelpParameterLinks)) return nullptr;
  ZRV2_p_node* const p = zrv2_find_p_node(spline, member);
  return p != nullptr && p->is_fixed() ? p : nullptr;
}

}  // namespace

void ZRV2_spline_g_node::prune_satisfied_derivative_pairs() {
  // Looks for pairs of equal-derivative constraints whose two help points both lie on this spline
  // at held parameters. If the curve already yields the same quantity at both, the pair is pruned.
  ZRV2_geometry* const curve = geometry_object();
  if (curve == nullptr || end_links == nullptr) return;
  const double linear = zrv2_linear_resolution(context);
  // The members measured on this spline, in link order. A member between the spline and itself
  // stands on two links of the spline; it is collected at its first one only.
  ZRV2_stack<ZRV2_d_node> members;
  for (const auto& [d, link] : zrv2_constraint_links_of(this)) {
    ZRV2_d_node* const member = d->as_equal_der_d_node();
    if (member != nullptr && member->first_end == this && member->first_link() == link) members.push(member);
  }
  // Last collected first. A released pair has lost its active end links, so its partner, met later,
  // is passed over.
  while (ZRV2_d_node* const first = members.pop()) {
    if (first->first_link() == nullptr || !first->first_link()->is_active()) continue;
    ZRV2_d_node* const second = zrv2_equal_group_reference(first);
    // A group reference that is the member itself, or is of another class, leaves no pair to
    // compare.
    if (second == nullptr || second == first || second->as_equal_der_d_node() == nullptr) continue;
    ZRV2_p_node* const here = tied_help_point_on(this, first);
    ZRV2_p_node* const there = tied_help_point_on(this, second);
    if (here == nullptr || there == nullptr) continue;
    ZRV2_vector_2d a, b;
    // Both ends are measured as the first member's kind. If either cannot be evaluated, the pair
    // stays in force.
    if (!zrv2_equal_derivative_quantity(curve, first->kind, zrv2_p_node_parameter(here), a) ||
        !zrv2_equal_derivative_quantity(curve, first->kind, zrv2_p_node_parameter(there), b))
      continue;
    // The rigid shape already gives both ends one value: the pair says nothing the set does not.
    if (!(ZRV2_vector_2d::length(ZRV2_vector_2d(a.x - b.x, a.y - b.y)) < linear)) continue;
    // Both are released together, since one left alone would have no partner to be equal to.
    first->release_with_status(PRUNED);
    second->release_with_status(PRUNED);
  }
}
