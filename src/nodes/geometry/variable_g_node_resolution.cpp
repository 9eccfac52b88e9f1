// Closed-form resolution of a variable node: a variable is placed in closed form exactly when its
// value follows from one source (the one equation that uses it, or its driver); otherwise it is a
// row variable of a numerical subdiagram. Also the evaluation level, the perturbation test after a
// solve and the per-evaluation reset.

#include <algorithm>
#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/variable.h"
#include "geometry/analysis/jiggle.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/node_status.h"
#include "nodes/r_node.h"
#include "resolve/single_constraint_solvers.h"
#include "zrv/zrv_enums.h"

namespace {

ZRV2_variable_g_node* as_variable_node(ZRV2_g_node* g) {
  return g != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(g->as_variable()) : nullptr;
}

ZRV2_cf_node* single_link(ZRV2_cf_node_list* list) {
  if (list == nullptr || list->total_count != 1) return nullptr;
  return static_cast<ZRV2_cf_node*>(list->head);
}

// The variable's one curve-function link when another variable of its equation has already taken the
// equation as its source (which deactivated this term): the equation then gives this variable nothing,
// it is free. Two variables tied by one equation would otherwise each take it in turn and re-queue the
// other for ever.
bool single_link_taken(ZRV2_cf_node_list* list) {
  ZRV2_cf_node* const link = single_link(list);
  return link != nullptr && !link->is_active();
}

bool placed(ZRV2_g_node* g) { return g == nullptr || g->status == RESOLVED || g->is_fixed_or_frozen() != 0; }

// A variable whose one source is its driving size takes that size's measure of its geometry when
// it is evaluated; resolved before that geometry, it would be evaluated first and hand back the measure
// of the start (a free pattern step solved numerically came back as the start's value, its check
// failed and the whole solve was undone). It waits until the geometry is placed, or is solved
// together with it by the numerical solver.
bool driver_geometry_waits(const ZRV2_variable_g_node* v) {
  ZRV2_v_node* const driver = v->driving_node();
  if (driver == nullptr || v->driving_link == nullptr || v->cf_links == nullptr || v->cf_links->head != v->driving_link)
    return false;
  // A size of one geometry (a pattern's step, a radius). A variable following a distance or angle
  // between two geometries keeps the order it had: the freedom analysis counts the freedoms of a
  // sketch from that order, and making it wait there lost the variable's freedom.
  ZRV2_r_node* const r = driver->to_r_node();
  return r != nullptr && !placed(r->end_geometry_node());
}

}  // namespace

// ---- resolvability ----

int ZRV2_variable_g_node::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>*, int) {
  if (node_out != nullptr) *node_out = this;
  if (status == NOT_RESOLVABLE) return 0;
  if (zrv2_single_constraint_solver_applies(this) != 0) return 18;
  if (end_links != nullptr && end_links->total_count != 0) return 0;
  if (zrv2_cf_node_count(this) > 1) return 0;
  if (!single_link_taken(cf_links) && driver_geometry_waits(this)) return 0;
  return 4;
}

int ZRV2_variable_g_node::mark_resolved(ZRV2_g_node** node_out, int look_ahead, int) {
  weight_valid = 0;
  const int method = find_resolution_method(node_out, nullptr, look_ahead);
  if (method == 0) return -1;
  resolution_method = 4;
  const int count = zrv2_cf_node_count(this);
  if (count > 1) return -1;
  if (count == 0 || single_link_taken(cf_links)) return 0;
  ZRV2_cf_node* const link = static_cast<ZRV2_cf_node*>(cf_links->head);
  ZRV2_e_node* const e = link->equation_node();
  if (e == nullptr) return 2;
  if (e->has_bound_mark()) return -1;
  return e->is_linear() != 0 ? 2 : 1;
}

double ZRV2_variable_g_node::method_weight() {
  ZRV2_cf_node* const link = single_link(cf_links);
  if (link == nullptr || link->equation_node() == nullptr) return 2.0;
  double d = 0.0;
  const double resolution = zrv2_angular_resolution(context);
  if (link->derivative(&d) == 0 || !(std::abs(d) >= resolution)) return 0.0;
  return 2.0;
}

int ZRV2_variable_g_node::resolve(ZRV2_node_list* resolved, ZRV2_node_list* unknown, ZRV2_node_list*) {
  if (end_links != nullptr && end_links->total_count == 1) return zrv2_place_by_single_constraint_solver(this);
  ZRV2_idimension_system* const system = dimension_system();
  if (resolved == nullptr && system != nullptr) resolved = &system->resolved_list;
  set_status(RESOLVED, 0);
  if (resolved != nullptr) move_to_list(resolved, nullptr);
  if (system != nullptr) resolve_index = system->take_resolution_number();
  ZRV2_cf_node* const head =
      cf_links != nullptr && !single_link_taken(cf_links) ? static_cast<ZRV2_cf_node*>(cf_links->head) : nullptr;
  if (head != nullptr && head == driving_link) {
    if (ZRV2_v_node* const driver = head->node()) {
      driver->mark_pruned();
      driver->requeue_ends();
    }
  } else if (head != nullptr) {
    if (ZRV2_e_node* const e = head->equation_node()) {
      e->set_status(RESOLVED, 0);
      for (std::size_t i = 0; i < e->term_count(); ++i) {
        ZRV2_cf_node* const term = e->term(i);
        if (term == head) continue;
        term->deactivate();
        ZRV2_g_node* const g = term->owner_node();
        if (g == nullptr) continue;
        g->requeue_for_resolution(unknown);
        ZRV2_variable_g_node* const v = as_variable_node(g);
        ZRV2_v_node* const driver = v != nullptr ? v->driving_node() : nullptr;
        if (driver != nullptr && driver->status != RESOLVED) driver->requeue_ends();
      }
    }
  }
  set_status(RESOLVED, 0);
  update_neighbours(unknown);
  return 1;
}

// ---- value of a resolved variable ----

int ZRV2_variable_g_node::evaluate_value(int track_changes) {
  // Each compute pass keeps the value in its own phase's offset, so a resolved variable that an
  // earlier pass already marked under-defined is evaluated again in the later pass's phase (the
  // resolved list keeps its statuses between the passes).
  ZRV2_idimension_system* const system = dimension_system();
  const bool passed = status == UNDER_DEF && system != nullptr && owner_list == &system->resolved_list;
  if ((status != RESOLVED && !passed) || solution_choice == -1) return 1;
  const int count = zrv2_cf_node_count(this);
  if (count > 1) return 0;
  const bool taken = single_link_taken(cf_links);
  ZRV2_ap_node* const source = taken ? nullptr : count == 1 ? static_cast<ZRV2_ap_node*>(cf_links->head) : driving_link;
  double next = value;
  if (source != nullptr && value_from_link(source, &next) == 0 && count != 0) return 0;
  if (track_changes != 0 && context != nullptr) {
    const double tolerance = length_valued != 0 ? zrv2_linear_resolution(context) : zrv2_angular_resolution(context);
    if (std::abs(next - value) > tolerance) mark_modified();
  }
  set_value(next);
  mark_under_defined();
  return 1;
}

int ZRV2_variable_g_node::evaluate_constraints(evaluate_record&) { return evaluate_value(1); }

int ZRV2_variable_g_node::evaluate_constraints() { return evaluate_value(0); }

void ZRV2_variable_g_node::mark_under_defined() {
  notify_constraints_164();
  if (status == RESOLVED) set_status(UNDER_DEF, 0);
}

namespace {

// The representative of the dimension that alone drives the variable: the driver is a dimension, the
// variable is driven by it and the curve-function list holds the driving link and nothing else.
ZRV2_d_node* sole_driving_dimension(ZRV2_variable_g_node* variable) {
  ZRV2_v_node* const node = variable->driving_node();
  ZRV2_d_node* const d = node != nullptr ? node->to_d_node() : nullptr;
  if (d == nullptr || d->kind == ARC_LENGTH || variable->is_driven_by_dimension() == 0) return nullptr;
  if (zrv2_cf_node_count(variable) != 1 || variable->cf_links->head != variable->driving_link) return nullptr;
  return d->representative();
}

}  // namespace

void ZRV2_variable_g_node::notify_equal_groups_1() {
  ZRV2_d_node* const d = sole_driving_dimension(this);
  if (d == nullptr) {
    ZRV2_g_node::notify_equal_groups_1();
    return;
  }
  d->deactivate_ends();
  d->equal_group_notify_1();
}

void ZRV2_variable_g_node::notify_equal_groups_2() {
  ZRV2_d_node* const d = sole_driving_dimension(this);
  if (d == nullptr) {
    ZRV2_g_node::notify_equal_groups_2();
    return;
  }
  // The dimension's own reactivation: a plain dimension whose variable carries it keeps its ends
  // out of the count, so they are not simply switched back on.
  d->reactivate_ends();
  d->equal_group_notify_2();
}

// ---- levels ----

int ZRV2_variable_g_node::set_evaluation_level(int new_level, int budget) {
  if (level != -1 && level <= new_level) return 0;
  // Variables tied through equations (or driving sizes) reach one another on a work list, not through
  // nested calls: a chain of equations is as long as the host makes it. Every other geometry takes its
  // own level walk. A node keeps the lowest level it is offered, so the order of the visits changes no
  // level; the list is taken last in, first out with each node's targets put on it in reverse, which
  // visits them in the order the nested calls did.
  struct step {
    ZRV2_g_node* node;
    int level;
  };
  ZRV2_inline_vector<step> work;
  ZRV2_inline_vector<ZRV2_g_node*> targets;
  work.push_back({this, new_level});
  while (!work.empty()) {
    const step s = work.back();
    work.pop_back();
    ZRV2_variable_g_node* const v = as_variable_node(s.node);
    if (v == nullptr) {
      s.node->set_evaluation_level(s.level, budget);
      continue;
    }
    if (v->level != -1 && v->level <= s.level) continue;
    v->level = s.level;
    targets.clear();
    if (v->cf_links != nullptr && v->cf_links->head != nullptr) {
      ZRV2_node* n = v->cf_links->head;
      do {
        ZRV2_e_node* const e = static_cast<ZRV2_cf_node*>(n)->equation_node();
        if (e != nullptr)
          for (std::size_t i = 0; i < e->term_count(); ++i) {
            ZRV2_g_node* const g = e->term(i)->owner_node();
            if (g != nullptr && g != v) targets.push_back(g);
          }
        n = n->next;
      } while (n != v->cf_links->head);
    }
    if (ZRV2_v_node* const driver = v->driving_node()) {
      if (ZRV2_d_node* const d = driver->to_d_node()) {
        if (d->first_end != nullptr) targets.push_back(d->first_end);
        if (d->second_end != nullptr) targets.push_back(d->second_end);
      } else if (ZRV2_r_node* const r = driver->to_r_node()) {
        if (r->geometry_node != nullptr) targets.push_back(r->geometry_node);
      }
    }
    for (std::size_t i = targets.size(); i-- > 0;) work.push_back({targets[i], s.level + 1});
  }
  return 1;
}

// ---- after a solve ----

int zrv2_variable_perturbation_status(double first, double second, int length_valued, int mode_word,
                                      const ZRV2_manager_globals* context, const ZRV2_solve_state* state) {
  const double relative = zrv2_relative_tolerance(context);
  const double angular = zrv2_angular_resolution(context);
  const double linear = zrv2_linear_resolution(context);
  const double size = zrv2_size_tolerance(state);
  double e = std::min(1000.0 * relative, angular);
  double g = std::max(10.0 * size, e);
  if (mode_word == 1) {
    e = angular;
    g = linear;
  }
  return std::abs(first - second) > (length_valued != 0 ? g : e) ? UNDER_DEF : WELL_DEF;
}

double ZRV2_variable_g_node::reading_in_record(int record) const {
  ZRV2_solve_state* const state = solve_state();
  if (state == nullptr) return current_value();
  ZRV2_scoped_phase scope(record, state, 1);
  return current_value();
}

void ZRV2_variable_g_node::update_after_solve(int) {
  const int phase = zrv2_solve_phase(solve_state());
  const bool compute = phase == 4 || phase == 5 || phase == 8;
  const double first = reading_in_record(compute ? 4 : 1);
  const double second = reading_in_record(compute ? 5 : 2);
  // The node's two evaluation-mode words are the change codes of its first and perturbation
  // records, as the ordinary geometry's test reads them: the smaller one at 1 widens the tolerances.
  const int mode_word = std::min(change_states[0], change_states[2]);
  set_status(zrv2_variable_perturbation_status(first, second, length_valued, mode_word, context, solve_state()), 0);
}

// ---- per-evaluation upkeep ----

void ZRV2_variable_g_node::reset_for_evaluation(int argument) {
  if (driving_link != nullptr) driving_link->activate();
  length_valued = is_driven_by_dimension();
  if (ZRV2_variable* const variable = variable_object()) variable->reset_current_offset(0);
  load_start_value();
  ZRV2_g_node::reset_for_evaluation(argument);
  freedom_count = 1;
}

void ZRV2_variable_g_node::set_resolved_directly() {
  set_status(RESOLVED, 0);
  set_solve_mark(-1);
}

void ZRV2_variable_g_node::mark_changed(int flag) {
  set_status(NOT_CHANGED, 0);
  if (ZRV2_v_node* const driver = driving_node()) driver->lower_status(NOT_CHANGED);
  // A region marked changed goes back to where it stood, the variable's value with it.
  if (flag != 0) reset_current_transform(1);
}

int ZRV2_variable_g_node::freedom_split(int* open_freedoms) {
  if (open_freedoms != nullptr) *open_freedoms = 1;
  return 0;
}

int ZRV2_variable_g_node::compare_kind_order(ZRV2_g_node* other) {
  ZRV2_variable_g_node* const v = as_variable_node(other);
  if (v == nullptr) return 1;
  return value > v->value ? -1 : 1;
}

int ZRV2_variable_g_node::jiggle(ZRV2_cyclic_counter& counter, double factor) {
  ZRV2_jiggle settings;
  settings.rotate = 1;
  settings.translate = 1;
  settings.context = context;
  settings.solve_state = solve_state();
  settings.factor = factor;
  ZRV2_transform_2d transform;
  zrv2_jiggle_transform(settings, transform, zrv2_cycle_counter_fraction(counter));
  zrv2_cycle_counter_next(counter);
  set_value(value + transform.tx);
  return 1;
}
