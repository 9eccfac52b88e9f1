// Geometry-node services of the move and drag evaluations: dependence targets of a moved node, the
// help points of a regenerated curve, the test that a drag was met, the dependent-shape test and the
// geometry move of one drag.

#include <memory>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

bool is_dependence_constraint(const ZRV2_d_node* d) {
  return d != nullptr && (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE);
}

// Kinds whose nodes carry no comparable shape of their own.
bool skipped_in_drag_comparison(int kind) { return zrv2_is_internal_kind(kind); }

}  // namespace

void ZRV2_g_node::push_dependence_targets(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark) {
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    const ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (!is_dependence_constraint(d)) return;
    ZRV2_g_node* const dependent = d->first_end_node();
    if (dependent == nullptr || mark.is_marked(dependent)) return;
    stack.push(dependent);
    mark.mark(dependent);  // marking notes the node on the mark
  });
}

// The constraints of the curve's active help parameters keep their help points (their parameters are
// the solve's own); every other constraint on the curve re-places the help points it has on curves.
// A help parameter whose end link is inactive (its constraint pruned) holds nothing.
void ZRV2_g_node::refresh_dependent_help_points() {
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  if (!zrv2_walk::usable(mark)) return;
  ZRV2_g_node* const original = get_original();
  if (original != nullptr && original->help_points != nullptr && original->help_points->head != nullptr) {
    ZRV2_node* const head = original->help_points->head;
    ZRV2_node* n = head;
    do {
      const auto* const p = static_cast<const ZRV2_p_node*>(n);
      ZRV2_v_node* const constraint = p->constraint();
      if (constraint != nullptr && p->end_link != nullptr && p->end_link->is_active()) mark.mark(constraint);
      n = n->next;
    } while (n != nullptr && n != head);
  }
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || mark.is_marked(d)) return;
    if (ZRV2_dimension_data* const data = d->dimension_data()) data->refresh_curve_help_points(1, 1);
  });
}

bool ZRV2_g_node::drag_transform_met(const ZRV2_transform_2d& transform) {
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr || context == nullptr) return false;
  const double linear = context->linear_resolution;
  const double angular = context->angular_resolution;
  const double relative = context->relative_tolerance;
  const ZRV2_solve_state* const state = solve_state();
  const double size = zrv2_size_tolerance(state);

  ZRV2_transform_2d inverse;
  transform.inverse(inverse, relative);
  ZRV2_transform_2d current;
  g->current_transform(current);
  ZRV2_transform_2d difference;
  ZRV2_transform_2d::compose(inverse, difference, current, angular, relative);
  if (difference.is_identity(angular, linear) && difference.is_identity(relative, size > linear ? size : linear))
    return true;

  if (has_dependent_shape()) {
    // Every geometry the curve depends on must still stand where the drag puts it.
    ZRV2_stack<ZRV2_g_node> dependent;
    collect_dependent_nodes(dependent, 1);
    for (std::size_t i = 0; i < dependent.count(); ++i) {
      ZRV2_g_node* const d = dependent.at(i);
      if (d == nullptr || skipped_in_drag_comparison(d->kind()) || d->has_dependent_shape()) continue;
      ZRV2_geometry* const dg = d->geometry_object();
      if (dg == nullptr) continue;
      std::unique_ptr<ZRV2_copy_geometry> copy = ZRV2_copy_geometry::construct_copy_of(*dg);
      copy->apply_transform(transform, 0);
      if (!copy->is_identical_to(dg, linear, angular)) return false;
    }
    return true;
  }
  std::unique_ptr<ZRV2_copy_geometry> copy = ZRV2_copy_geometry::construct_copy_of(*g);
  ZRV2_transform_2d back;
  current.inverse(back, relative);
  copy->apply_transform(back, 0);
  copy->apply_transform(transform, 0);
  return copy->is_identical_to(g, linear, angular);
}

// Only spline nodes report their spline; every other node has nothing to report.
int ZRV2_g_node::notify_spline_update(int, int) { return 0; }
// Only conic nodes report their conic; every other node has nothing to report.
int ZRV2_g_node::notify_conic_update(int, int) { return 0; }
