// After solving, a spline recomputes its curve from the nodes that define it and tells the
// application: spline_update asks for current data, spline_changed asks it to regenerate its own
// curve, spline_status reports changed condition statuses.

#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "foundation/newton/bspline.h"
#include "geometry/curves/spline.h"
#include "geometry/curves/spline_data_snapshot.h"
#include "geometry/objects/geometry.h"
#include "graph/rigid_collection.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/constraints/fast_spline_solver.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

ZRV2_spline* curve_of(ZRV2_g_node* node) {
  ZRV2_geometry* const g = node != nullptr ? node->geometry_object() : nullptr;
  return g != nullptr ? g->as_spline() : nullptr;
}

// An internal node never counts as fixed here, whatever its fixity says.
bool is_fixed_public(ZRV2_g_node* node) { return !node->is_internal() && node->fixity == kFixityFixed; }

bool snapshot_phase(int phase) { return zrv2_phase_is_4_5_or_8(phase); }

bool profile_running(const ZRV2_manager_globals* context) { return zrv2_profile_block(context) != 0; }

double relative_tolerance_of(const ZRV2_manager_globals* context) { return zrv2_relative_tolerance(context); }

double linear_resolution_of(const ZRV2_manager_globals* context) { return zrv2_linear_resolution(context); }

// The fast solver's view of a spline node: its conditions in list order, its curve.
class SplineFastSource : public ZRV2_fast_spline_source {
 public:
  // The spline must have a curve of its own for as long as this object is used, because curve()
  // and move_control_point() dereference it unchecked. make_fast_source() tests this before it
  // builds one.
  explicit SplineFastSource(ZRV2_spline_g_node* spline) : spline_(spline) {}
  int condition_count() override { return spline_->condition_count; }
  int condition_type(int index) override { return condition(index)->type(); }
  double condition_parameter(int index) override { return condition(index)->parameter(); }
  ZRV2_vector_2d condition_vector(int index) override {
    ZRV2_vector_2d v;
    condition(index)->position(v, spline_->solve_state());
    return v;
  }
  ZRV2_bspline_curve& curve() override { return *curve_of(spline_)->own_curve(); }
  int control_point_count() override { return spline_->control_point_total(); }
  void move_control_point(int index, double dx, double dy) override {
    ZRV2_spline* const curve = curve_of(spline_);
    ZRV2_vector_2d p;
    curve->spline_control_point(p, index, 0);
    p.x += dx;
    p.y += dy;
    curve->set_spline_control_point(index, p);
  }
  double linear_resolution() override { return linear_resolution_of(spline_->context); }

 private:
  ZRV2_ic_node* condition(int index) { return spline_->get_interp_condition(index, 0); }
  ZRV2_spline_g_node* spline_;  // not owned
};

}  // namespace

// The result is a new object that this node keeps no pointer to, so releasing it falls to the
// caller. Null means that there is no curve for the fast solver to work on.
ZRV2_fast_spline_source* ZRV2_spline_g_node::make_fast_source() {
  ZRV2_spline* const curve = curve_of(this);
  if (curve == nullptr || curve->own_curve() == nullptr) return nullptr;
  return new SplineFastSource(this);
}

// ---- Notifications ----

void ZRV2_spline_g_node::call_spline_update(std::uint32_t mask, int mode) {
  ZRV2_idimension_system* const system = dimension_system();
  ZRV2_manager* const manager = system != nullptr ? system->manager : nullptr;
  // The pair is set back when the callback returns, also when it throws.
  struct Scope {
    ZRV2_manager* manager;
    ~Scope() {
      if (manager != nullptr) {
        manager->spline_in_update = nullptr;
        manager->spline_update_mode = 0;
      }
    }
  } scope{manager};
  if (manager != nullptr) {
    // The pair is set before the callback, so code that runs inside it can read from the manager
    // which spline is asking and in which mode.
    manager->spline_in_update = this;
    manager->spline_update_mode = mode;
  }
  ZRV2_geometry* const curve = geometry_object();
  ZRV_spline_update(curve != nullptr ? curve->application_handle() : nullptr, static_cast<int>(mask), context);
}

// Asks in one of two situations. With after_change 0 it wants current data for a spline that is
// neither fixed nor rigid, using the default mask and mode 2. With after_change non-zero it serves
// fixed, rigid or tied flexible splines, using the given mask and mode 0. The result is 1 only
// when the application was really called.
int ZRV2_spline_g_node::notify_spline_update(int after_change, int restore) {
  // Copies share their original's curve and application pointer: only the original asks.
  if (is_internal() || get_original() != this || rigidity == ZRV_BS_RIGIDITY_SCALABLE) return 0;
  if (ZRV2_idimension_system* const system = dimension_system())
    if (system->evaluation_kind == 7 || system->evaluation_kind == 8) return 0;
  const bool fixed = is_fixed_public(this);
  const bool rigid = rigidity == ZRV_BS_RIGIDITY_RIGID;
  std::uint32_t mask = 0;
  int mode = 2;
  if (after_change == 0) {
    if (fixed || rigid) return 0;
    mask = default_update_mask();
  } else {
    // A flexible spline counts as tied when it is in a rigid set or has an attached node; a free
    // flexible spline gets no request after a change.
    const bool flexible_tied = rigidity == ZRV_BS_RIGIDITY_FLEXIBLE && (in_rigid_set() || attached_node(0) != nullptr);
    if (!fixed && !rigid && !flexible_tied) return 0;
    mask = static_cast<std::uint32_t>(given_mask);
    mode = 0;
  }
  if (mask == 0) return 0;
  if (after_change != 0) {
    // Only the first request after a change reaches the application. It leaves a snapshot behind,
    // and while that exists later requests just switch it: restore non-zero brings the curve back,
    // 0 takes the snapshot again.
    if (parameter_snapshot != nullptr) {
      toggle_parameter_snapshot(restore);
      return 0;
    }
    // The snapshot is made before the callback, so its creation values describe the curve as it
    // was before the application answers.
    create_parameter_snapshot();
  }
  call_spline_update(mask, mode);
  return 1;
}

// The order matters: the application is asked first, so that the initial and saved snapshots hold
// the curve with its answer in it. Only the original captures them, and the base class's reset
// comes last.
void ZRV2_spline_g_node::reset_for_evaluation(int argument) {
  notify_spline_update(0, 0);
  if (get_original() == this)
    if (ZRV2_spline* const curve = curve_of(this)) {
      curve->capture_initial_snapshot();
      curve->capture_saved_snapshot();
    }
  ZRV2_idimension_system* const system = dimension_system();
  const int kind = system != nullptr ? system->evaluation_kind : 0;
  for (int i = 0; i < condition_count; ++i) conditions_in_order[i]->save_public_status(kind);
  ZRV2_g_node::reset_for_evaluation(argument);
}

int ZRV2_spline_g_node::apply_transform_records(int with_phase_switch) {
  // Current data is requested before the condition points move to their targets, and the base
  // class applies its records after both.
  notify_spline_update(0, 0);
  for (int i = 0; i < condition_count; ++i) conditions_in_order[i]->move_point_to_target();
  return ZRV2_g_node::apply_transform_records(with_phase_switch);
}

void ZRV2_spline_g_node::report_status_change(int use_first_copy) {
  if (is_internal()) return;
  ZRV2_g_node::report_status_change(use_first_copy);
  // Copies share their original's conditions and application pointer: only the original reports.
  if (get_original() != this) return;
  // Every condition is asked, even after one has reported a change, but the application gets at
  // most one callback for the whole spline.
  bool changed = false;
  for (int i = 0; i < condition_count; ++i)
    if (conditions_in_order[i]->public_status_changed(use_first_copy) != 0) changed = true;
  if (!changed) return;
  ZRV2_geometry* const curve = geometry_object();
  ZRV_spline_status(curve != nullptr ? curve->application_handle() : nullptr, context);
}

// ---- Refresh after solving ----

void ZRV2_spline_g_node::refresh_interp_conditions(int mode) {
  for (int i = 0; i < condition_count; ++i) conditions_in_order[i]->refresh_vector(mode);
}

// Rebuilds the curve in one of three ways: the snapshot's shape under the motion of the containing
// set, a new interpolation, or a copy of the control-point nodes' positions. Only an interpolation
// that answers 4 gives false; a node without a curve gives true. In a solve phase transform
// records are then cleared, and with post set the dependents of the curve are brought up to date.
bool ZRV2_spline_g_node::refresh_geometry(int skip_solve, int post) {
  ZRV2_spline* const curve = curve_of(this);
  if (curve == nullptr) return true;
  ZRV2_g_node* const set = containing_set(0);
  ZRV2_solve_state* const state = solve_state();
  const int phase = zrv2_solve_phase(state);
  bool result = true;
  // A spline in a uni-scalable set is excluded here and interpolated again below. The same holds
  // for every interpolated spline while a profile is running.
  if (dependence == ZRV_BS_DEPENDENCE_INTERP && set != nullptr && set->kind() != kGKindUniScalableSet &&
      !profile_running(context)) {
    // Moved with its set: the snapshot's shape under the set's motion.
    ZRV2_transform_2d motion;
    if (ZRV2_geometry* const g = set->geometry_object()) g->current_transform(motion);
    // The original's curve is the one restored and moved when it exists, so a copy does not need a
    // motion of its own.
    ZRV2_spline* const original = curve_of(get_original());
    ZRV2_spline* const target = original != nullptr ? original : curve;
    // The restore must come before the motion is applied, or repeated refreshes would add it up.
    // With a motion of 5 in x, a control point at 10 goes to 15 on each refresh; without the
    // restore the second one would take it to 20.
    if (snapshot_phase(phase)) target->restore_saved_snapshot();
    else target->restore_initial_snapshot();
    const int n = target->spline_control_point_count();
    for (int i = 0; i < n; ++i) {
      ZRV2_vector_2d p;
      target->spline_control_point(p, i, 1);
      motion.apply_to_point(p, relative_tolerance_of(context));
      target->set_spline_control_point(i, p);
    }
  } else if (dependence == ZRV_BS_DEPENDENCE_INTERP) {
    // This has to precede the solve, because it can change the condition parameters and the knots
    // that the interpolation reads. It runs even when the solve itself is skipped.
    update_parameterisation();
    if (skip_solve == 0) result = solve_on_copies(0) != 4;
  } else {
    // The smaller count bounds the loop. With 6 control points and 4 nodes only points 0 to 3 are
    // written, and a point whose node is null or has no geometry keeps its stored position.
    const int n = std::min(curve->spline_control_point_count(), cp_nodes.count());
    for (int i = 0; i < n; ++i) {
      ZRV2_geometry* const g = cp_nodes[i] != nullptr ? cp_nodes[i]->geometry_object() : nullptr;
      if (g == nullptr) continue;
      ZRV2_vector_2d p;
      g->reference_point(p, 1);
      curve->set_spline_control_point(i, p);
    }
  }
  if (phase != 0) {
    ZRV2_auto_reset_flag mark(context != nullptr ? &context->flag_pool : nullptr);
    // Without a bit from the pool the defining nodes could not be marked, so the whole visit is
    // left out.
    if (mark.bit() != 0) {
      // The control-point and condition nodes are attached to the spline, but they are placed by
      // constraints of their own: their transforms hold their solved moves, which the application
      // has not been told yet. The visit passes them by (a marked node is skipped), so that only
      // the spline, its copies and its set lose their transform records.
      ZRV2_stack<ZRV2_g_node> defining;
      const auto keep = [&](ZRV2_g_node* node) {
        // A node that defines several points is stacked once, because the mark set on the first
        // meeting turns the later ones away.
        if (node == nullptr || node == this || mark.is_marked(node)) return;
        mark.mark(node);
        defining.push(node);
      };
      for (int i = 0; i < cp_nodes.count(); ++i) keep(cp_nodes[i]);
      for (int i = 0; i < condition_count; ++i) keep(conditions_in_order[i]->g_node());
      visit_with_members(mark);
      while (ZRV2_g_node* const node = defining.pop()) mark.clear_mark(node);
    }
  }
  // These steps build on each other: the regeneration check may still change the curve, the reload
  // then works from the final shape, and the help points are applied last.
  if (post != 0) {
    if (rigidity == ZRV_BS_RIGIDITY_UNI_SCALABLE && set != nullptr)
      if (ZRV2_geometry* const g = set->geometry_object()) {
        ZRV2_vector_2d direction;
        g->scaling_direction(direction, 1);
        curve->set_scaling_direction(direction);
      }
    check_regeneration();
    reload_defining_curves();
    write_back_help_points();
  }
  return result;
}

// Runs the interpolation on local copies of the knots, weights and control points, and writes only
// the points back to the curve. The answer is passed on for the caller to compare with 4. A curve
// without control points or order has nothing to solve and gives 0, which does not count as a
// failure.
int ZRV2_spline_g_node::solve_on_copies(int fast) {
  ZRV2_spline* const curve = curve_of(this);
  const int order = curve->spline_order();
  const int n = curve->spline_control_point_count();
  if (n <= 0 || order <= 0) return 0;
  // A B-spline has as many knots as control points plus its order: 7 points of order 4 need 11
  // knots.
  std::vector<double> knots(static_cast<std::size_t>(n + order));
  std::vector<double> weights(static_cast<std::size_t>(n));
  std::vector<ZRV2_vector_2d> points(static_cast<std::size_t>(n));
  for (int i = 0; i < n + order; ++i) knots[static_cast<std::size_t>(i)] = curve->spline_knot(i);
  for (int i = 0; i < n; ++i) {
    weights[static_cast<std::size_t>(i)] = curve->spline_weight(i);
    curve->spline_control_point(points[static_cast<std::size_t>(i)], i, 1);
  }
  // The first argument is 1 for a periodic curve, recognised here by its having no bounds.
  const int answer = solve_interpolation(curve->has_bounds() ? 0 : 1, order, n, condition_count, knots.data(),
                                         weights.data(), points.data(), 1, fast);
  return write_back_points(answer, points);
}

// Writes no further than the shorter of the two lists, and returns the answer unchanged so that a
// caller can pass it straight on.
int ZRV2_spline_g_node::write_back_points(int answer, const std::vector<ZRV2_vector_2d>& points) {
  ZRV2_spline* const curve = curve_of(this);
  const int n = std::min(curve->spline_control_point_count(), static_cast<int>(points.size()));
  for (int i = 0; i < n; ++i) curve->set_spline_control_point(i, points[static_cast<std::size_t>(i)]);
  return answer;
}

void ZRV2_spline_g_node::reload_defining_curves() {
  // The node reloads itself first and then its original; the comparison keeps an original from
  // being reloaded twice.
  reload_geometry();
  ZRV2_g_node* const original = get_original();
  if (original != nullptr && original != this) original->reload_geometry();
}

// Applies the help points that lie on nodes derived from this spline. It reads the curves as they
// stand, so call it after reload_defining_curves().
void ZRV2_spline_g_node::write_back_help_points() {
  ZRV2_stack<ZRV2_g_node> derived;
  collect_derived_nodes(derived);
  while (ZRV2_g_node* const node = derived.pop()) {
    ZRV2_g_node* const original = node->get_original() != nullptr ? node->get_original() : node;
    ZRV2_node_list* const list = original->help_point_list();
    if (list == nullptr || list->head == nullptr) continue;
    // The list is copied before any help point is applied, so the walk does not depend on what
    // applying one does to the links.
    std::vector<ZRV2_p_node*> points;
    ZRV2_node* p = list->head;
    // The list may close on its head or end in null; either one stops the walk. The body can run
    // first because an empty list was passed over above.
    do {
      points.push_back(static_cast<ZRV2_p_node*>(p));
      p = p->next;
    } while (p != nullptr && p != list->head);
    for (ZRV2_p_node* help : points)
      if (!help->is_fixed()) help->apply_help_point();
  }
}

// ---- Regeneration ----

bool ZRV2_spline_g_node::has_dependent_derived_node() {
  // The search starts from the original, so a copy also sees what is attached there. This node
  // itself is left out, as its own dependence must not block it.
  ZRV2_g_node* const original = get_original() != nullptr ? get_original() : this;
  ZRV2_stack<ZRV2_g_node> nodes;
  zrv2_collect_with_attached(original, nodes);
  while (ZRV2_g_node* const node = nodes.pop())
    if (node != this && node->has_dependent_shape()) return true;
  return false;
}

bool ZRV2_spline_g_node::can_regenerate() {
  // A spline that is rigid, fixed, at a fixed offset or followed by a node with a dependent shape
  // keeps its curve. For regenerate_spline() that is a success with nothing to do, not an error.
  return rigidity != ZRV_BS_RIGIDITY_RIGID && !is_fixed_public(this) && zrv2_has_fixed_offset(this) == 0 &&
         !has_dependent_derived_node();
}

// The mode serves as the help-point switch: non-zero also writes the help points back. This path
// never asks for the fast solver.
int ZRV2_spline_g_node::regenerate(int mode, int /*undo*/) { return regenerate_spline(mode, 0); }

// Follows the same three ways as refresh_geometry(), but works on the node's own curve and leaves
// the transform records alone. The result is 0 only when an interpolation answers 4; a spline that
// may not be regenerated or has no curve gives 1.
int ZRV2_spline_g_node::regenerate_spline(int help_points, int fast) {
  if (!can_regenerate()) return 1;
  ZRV2_spline* const curve = curve_of(this);
  if (curve == nullptr) return 1;
  ZRV2_g_node* const set = containing_set(0);
  ZRV2_solve_state* const state = solve_state();
  const int phase = zrv2_solve_phase(state);
  if (dependence == ZRV_BS_DEPENDENCE_INTERP && set != nullptr && set->kind() != kGKindUniScalableSet &&
      !profile_running(context)) {
    // As in the refresh: the snapshot under the set's motion.
    ZRV2_transform_2d motion;
    if (ZRV2_geometry* const g = set->geometry_object()) g->current_transform(motion);
    if (snapshot_phase(phase)) curve->restore_saved_snapshot();
    else curve->restore_initial_snapshot();
    for (int i = 0; i < curve->spline_control_point_count(); ++i) {
      ZRV2_vector_2d p;
      curve->spline_control_point(p, i, 1);
      motion.apply_to_point(p, relative_tolerance_of(context));
      curve->set_spline_control_point(i, p);
    }
  } else if (dependence == ZRV_BS_DEPENDENCE_INTERP) {
    update_parameterisation();
    // The fast solver is used only if one exists and the caller asks for it. Its failure returns
    // before the reload, so dependents are not rebuilt from that attempt.
    if (fast_solver != nullptr && fast != 0) {
      if (fast_solver->solve() == 4) return 0;
    } else {
      const int order = curve->spline_order();
      const int n = curve->spline_control_point_count();
      std::vector<double> knots(static_cast<std::size_t>(n + order));
      std::vector<double> weights(static_cast<std::size_t>(n));
      std::vector<ZRV2_vector_2d> points(static_cast<std::size_t>(n));
      for (int i = 0; i < n + order; ++i) knots[static_cast<std::size_t>(i)] = curve->spline_knot(i);
      for (int i = 0; i < n; ++i) {
        weights[static_cast<std::size_t>(i)] = curve->spline_weight(i);
        curve->spline_control_point(points[static_cast<std::size_t>(i)], i, 1);
      }
      const int answer = solve_interpolation(curve->has_bounds() ? 0 : 1, order, n, condition_count, knots.data(),
                                             weights.data(), points.data(), 1, fast);
      // A failed solve leaves the curve as it was.
      if (answer == 4) return 0;
      write_back_points(answer, points);
    }
  } else {
    const int n = std::min(curve->spline_control_point_count(), cp_nodes.count());
    for (int i = 0; i < n; ++i) {
      ZRV2_geometry* const g = cp_nodes[i] != nullptr ? cp_nodes[i]->geometry_object() : nullptr;
      if (g == nullptr) continue;
      ZRV2_vector_2d p;
      g->reference_point(p, 1);
      curve->set_spline_control_point(i, p);
    }
  }
  // Reached only when no solve has failed. The reload comes before the help points, which are
  // applied on the finished curve.
  reload_defining_curves();
  if (help_points != 0) write_back_help_points();
  return 1;
}

// Looks for a reason to regenerate, in this order: a moved control-point node, a moved condition
// point of an interpolated spline, a control point away from its snapshot. The first one found
// regenerates the geometry once and ends the check.
void ZRV2_spline_g_node::check_regeneration() {
  ZRV2_geometry* const own = geometry_object();
  if (own == nullptr) return;
  ZRV2_solve_state* const state = solve_state();
  const double eps = zrv2_relative_tolerance(context);
  const double size = zrv2_size_tolerance(state);
  const auto moved = [&](ZRV2_g_node* node) {
    ZRV2_geometry* const g = node != nullptr ? node->geometry_object() : nullptr;
    if (g == nullptr) return false;
    ZRV2_transform_2d t;
    g->current_transform(t);
    // A transform within the tolerances of the identity is treated as no move, so rounding left by
    // a solve does not trigger a regeneration.
    return !t.is_identity(eps, size);
  };
  for (int i = 0; i < cp_nodes.count(); ++i)
    if (moved(cp_nodes[i])) {
      own->regenerate(0);
      return;
    }
  if (dependence == ZRV_BS_DEPENDENCE_INTERP)
    for (int i = 0; i < condition_count; ++i)
      if (moved(conditions_in_order[i]->g_node())) {
        own->regenerate(0);
        return;
      }
  ZRV2_spline* const original = curve_of(get_original());
  if (original == nullptr) return;
  const int phase = zrv2_solve_phase(state);
  // The saved snapshot is the reference only in phases 4, 5 and 8 and outside a re-evaluation;
  // otherwise the initial one is. If the chosen snapshot is missing, there is nothing to compare
  // with and the check ends.
  const bool saved = snapshot_phase(phase) && zrv2_reevaluation(state) == 0;
  const ZRV2_spline_data_snapshot* const snapshot = saved ? original->saved_snapshot() : original->initial_snapshot();
  if (snapshot == nullptr) return;
  const int n = std::min(original->spline_control_point_count(), snapshot->points().count());
  for (int i = 0; i < n; ++i) {
    ZRV2_vector_2d p;
    original->spline_control_point(p, i, 1);
    const ZRV2_vector_2d& q = snapshot->points()[i];
    // The straight distance is compared: a point moved by 3 in x and 4 in y is 5 away. A distance
    // equal to the tolerance already counts as a change.
    if (std::hypot(p.x - q.x, p.y - q.y) >= size) {
      own->regenerate(0);
      return;
    }
  }
}

// Brings the stored control points into line with their nodes for a public spline in a plain set.
// Interpolated splines are left out because their control points come from the solve, not from
// nodes.
void ZRV2_spline_g_node::sync_control_points() {
  if (is_internal() || dependence == ZRV_BS_DEPENDENCE_INTERP || profile_running(context)) return;
  ZRV2_g_node* const set = containing_set(0);
  if (set == nullptr || set->kind() != kGKindSet) return;
  ZRV2_spline* const curve = curve_of(this);
  if (curve == nullptr) return;
  const double limit = linear_resolution_of(context);
  const int n = std::min(curve->spline_control_point_count(), cp_nodes.count());
  for (int i = 0; i < n; ++i) {
    ZRV2_geometry* const g = cp_nodes[i] != nullptr ? cp_nodes[i]->geometry_object() : nullptr;
    if (g == nullptr) continue;
    ZRV2_vector_2d stored, position;
    curve->spline_control_point(stored, i, 0);
    g->point_position(position, 0);
    // Differences up to and including the linear resolution are ignored, so the curve is not
    // written for mere rounding.
    if (std::hypot(position.x - stored.x, position.y - stored.y) > limit) curve->set_spline_control_point(i, position);
  }
}

// ---- Parameterisation ----

int ZRV2_spline_g_node::update_parameterisation() {
  // Rigid, scalable and fixed-parameter splines keep their parameters, as do splines that are not
  // interpolated. The result is 1 on every path, so it says nothing about whether something
  // changed.
  if (dependence != ZRV_BS_DEPENDENCE_INTERP || rigidity == ZRV_BS_RIGIDITY_RIGID ||
      rigidity == ZRV_BS_RIGIDITY_SCALABLE || parameterisation == ZRV_BS_PARAMETERISATION_FIXED)
    return 1;
  // Copies share the original's curve and conditions, so the work is done through the original, or
  // through this node if there is none.
  ZRV2_spline_g_node* const original = zrv2_as_spline_node(get_original());
  ZRV2_spline_g_node* const owner = original != nullptr ? original : this;
  if (parameterisation == ZRV_BS_PARAMETERISATION_CHORD_LENGTH) {
    owner->apply_chord_length_knots();
  } else if (parameterisation == ZRV_BS_PARAMETERISATION_VARIABLE) {
    // The interpolation parameters are always requested, the knot vector only if the given mask
    // has its bit.
    std::uint32_t mask = ZRV_BS_INTERP_PARAMETERS;
    if ((given_mask & ZRV_BS_KNOT_VECTOR) != 0) mask |= ZRV_BS_KNOT_VECTOR;
    owner->call_spline_update(mask, 1);
  }
  return 1;
}

void ZRV2_spline_g_node::apply_chord_length_knots() {
  // The parameters must be settled first, because the knots are derived from them. If they cannot
  // be computed, the old knots stay in place.
  if (!chord_length_parameters()) return;
  ZRV2_spline* const curve = curve_of(this);
  if (curve == nullptr) return;
  const int order = curve->spline_order();
  const int n = curve->spline_control_point_count();
  ZRV2_small_array<double> knots;
  knots.resize(order + n);
  knots_from_conditions(curve->has_bounds() ? 0 : 1, order, knots);
  // A result shorter than order plus control points is not handed over, since set_knot_vector()
  // gets only a pointer and no length.
  if (knots.count() >= order + n) curve->set_knot_vector(&knots[0]);
  knots.release();
}

// Spreads the parameters in proportion to the chord lengths between point conditions, keeping the
// start and end values. Points at x 0, 3 and 10 with parameters 0, 0.5 and 1 get lengths 0, 3 and
// 10, hence parameters 0, 0.3 and 1. Parameters are written only in the last loop, after every
// test, so a false result leaves all of them as they were.
bool ZRV2_spline_g_node::chord_length_parameters() {
  ZRV2_spline* const curve = curve_of(this);
  const int n = condition_count;
  if (curve == nullptr || n < 2 || conditions_in_order == nullptr) return false;
  const bool periodic = !curve->has_bounds();
  const double tol = curve->parameter_tolerance();
  ZRV2_solve_state* const state = solve_state();
  // The entries live in the node's knot scratch, which keeps its storage between refreshes.
  knot_scratch.resize(n + (periodic ? 1 : 0));
  // The zeros matter: the first point condition and those before it keep length 0 as the start of
  // the sum. A periodic curve has one more entry, for the stretch that closes it.
  knot_scratch.set_zero();
  ZRV2_small_array<double>& entry = knot_scratch;
  const auto is_station = [](ZRV2_ic_node* c) {
    return c->type() == ZRV_BS_ITYPE_COI || c->type() == ZRV_BS_ITYPE_G_COI;
  };
  const auto where = [state](ZRV2_ic_node* c) {
    ZRV2_vector_2d v;
    c->position(v, state);
    return v;
  };
  int first = -1;
  for (int i = 0; i < n && first < 0; ++i)
    if (is_station(conditions_in_order[i])) first = i;
  if (first < 0) return false;
  const double t0 = conditions_in_order[first]->parameter();
  // Conditions ahead of the first point have no chord to be placed on, so they are accepted only
  // at that point's parameter.
  for (int i = 0; i < first; ++i)
    if (std::fabs(conditions_in_order[i]->parameter() - t0) > tol) return false;
  int previous = first;
  for (int j = first + 1; j < n; ++j) {
    ZRV2_ic_node* const station = conditions_in_order[j];
    if (!is_station(station)) continue;
    const double tp = conditions_in_order[previous]->parameter();
    const double tj = station->parameter();
    // Point conditions must come in ascending parameter order; equal values are allowed.
    if (tj < tp) return false;
    const ZRV2_vector_2d a = where(conditions_in_order[previous]);
    const ZRV2_vector_2d b = where(station);
    const double c = std::hypot(b.x - a.x, b.y - a.y);
    const double lp = entry[previous];
    const double lj = lp + c;
    // Conditions between two points take the length of the point whose parameter they share, or a
    // linear share of the chord. With lp 2, c 4, tp 0 and tj 1, a condition at 0.25 gets 2 + 0.25
    // * 4 = 3.
    for (int k = previous + 1; k < j; ++k) {
      const double v = conditions_in_order[k]->parameter();
      double value;
      if (std::fabs(v - tj) <= tol) value = lj;
      else if (std::fabs(v - tp) <= tol) value = lp;
      else if (tj - tp > tol) value = lp + (v - tp) * c / (tj - tp);
      else value = lp;
      // The previous entry is the lower bound, so lengths never decrease along the list. Taking
      // the minimum with lj keeps the bounds in the order that std::clamp requires.
      const double low = entry[k - 1];
      entry[k] = std::clamp(value, std::min(low, lj), lj);
    }
    entry[j] = lj;
    previous = j;
  }
  const double t_last = conditions_in_order[previous]->parameter();
  double te = t_last;
  // Conditions after the last point must share its parameter within the tolerance. They take its
  // length, and the largest of their parameters becomes the end value.
  for (int k = previous + 1; k < n; ++k) {
    const double v = conditions_in_order[k]->parameter();
    if (std::fabs(v - t_last) > tol) return false;
    entry[k] = entry[previous];
    te = std::max(te, v);
  }
  int last = n - 1;
  // The chord from the last point back to the first is added and the range ends at the closing
  // parameter. For the corners of a unit square the entries are 0, 1, 2, 3 and 4; from 0 to a
  // closing parameter of 1 the corners get 0, 0.25, 0.5 and 0.75.
  if (periodic) {
    const ZRV2_vector_2d a = where(conditions_in_order[previous]);
    const ZRV2_vector_2d b = where(conditions_in_order[first]);
    entry[n] = entry[n - 1] + std::hypot(b.x - a.x, b.y - a.y);
    te = closing_parameter;
    last = n;
  }
  const double length = entry[last] - entry[0];
  // Points that all but coincide give no usable length, and the scaling below divides by it.
  if (length < tol) return false;
  const double end_entry = entry[last];
  bool at_end = false;
  for (int i = 0; i < n; ++i) {
    ZRV2_ic_node* const c = conditions_in_order[i];
    // Conditions up to the first point get exactly t0, which removes differences that the
    // tolerance let through.
    if (i <= first) {
      c->set_parameter_only(t0);
      continue;
    }
    const double e = entry[i];
    // From the first entry that reaches the full length, this and all later conditions get exactly
    // te instead of a rounded value. A periodic curve is left out because its te belongs to the
    // closing stretch.
    if (!periodic && !at_end && std::fabs(e - end_entry) <= tol) at_end = true;
    // The clamp stops rounding from pushing a parameter out of the range; its bounds are sorted,
    // so it also holds when te is below t0.
    const double t = at_end ? te : std::clamp(t0 + e * (te - t0) / length, std::min(t0, te), std::max(t0, te));
    c->set_parameter_only(t);
  }
  return true;
}
