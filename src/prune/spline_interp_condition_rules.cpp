// T73: tangencies between two splines that their first-derivative conditions already imply. Two
// splines that share a point Q, each held at Q at a fixed curve parameter, and each carrying a
// first-derivative (or tangent direction) condition there, meet with parallel tangents when the two
// condition vectors are parallel: a TANGENT between the splines at those same two curve points adds
// no equation the conditions do not already give, so it is released as PRUNED, and the mirror images
// of that tangency go with it.

#include <cmath>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

// A constraint the pass has released stays out; a constraint whose end links the pass only
// deactivated (the kit's ties of curve ends to their defining points) still counts.
bool released(const ZRV2_d_node* d) { return d->status == PRUNED || d->status == REDUNDANT; }

bool tied_help_parameters(const ZRV2_d_node* d) { return d->test_flag(ZRV2_d_node::kHelpParameterLinks); }

bool both_ends_inactive(ZRV2_d_node* d) {
  ZRV2_h_node* const first = d->first_link();
  ZRV2_h_node* const second = d->second_link();
  return (first == nullptr || !first->is_active()) && (second == nullptr || !second->is_active());
}

// The driven help parameter of `d` on `curve`; false when it has none or it is not driven.
bool driven_parameter(ZRV2_d_node* d, ZRV2_g_node* curve, double* t) {
  bool driven = false;
  return zrv2_spline_help_parameter(d, curve, t, &driven) && driven;
}

// The unit direction of the spline's ALWAYS first-derivative (or tangent direction) condition at the
// curve point of parameter t; false when none is there or its vector has no length.
bool derivative_direction_at(ZRV2_spline_g_node* spline, double t, ZRV2_vector_2d* unit) {
  ZRV2_geometry* const curve = spline->geometry_object();
  if (curve == nullptr) return false;
  const int n = spline->interp_condition_count();
  for (int i = 0; i < n; ++i) {
    ZRV2_ic_node* const c = spline->get_interp_condition(i, 0);
    if (c == nullptr || c->duration() != ZRV_BS_IDURATION_ALWAYS) continue;
    if (c->type() != ZRV_BS_ITYPE_DERIV1 && c->type() != ZRV_BS_ITYPE_DERIV1_DIR) continue;
    if (!curve->parameters_coincide(c->parameter(), t)) continue;
    ZRV2_vector_2d v;
    c->position(v, spline->solve_state());
    const double length = std::hypot(v.x, v.y);
    if (!(length > 0.0)) return false;
    *unit = ZRV2_vector_2d(v.x / length, v.y / length);
    return true;
  }
  return false;
}

// Q is a control point of the spline or, for a spline defined by its conditions, the point of one.
bool is_defining_point(ZRV2_spline_g_node* spline, ZRV2_g_node* q) {
  int index = 0;
  if (spline->is_interpolated_spline() != 0) return spline->interp_condition_index(q, &index) != 0;
  return spline->find_control_point_index(q, &index) != 0;
}

// The COINCIDENT constraints of a node that carry tied help parameters and are not released, their
// end links active or not (gathered first: the visitor may release constraints).
template <class F>
void for_each_tied_coincidence(ZRV2_g_node* node, F&& f) {
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_walk::for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->kind == COINCIDENT) links.push(link);
  });
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || far == node || released(d) || !tied_help_parameters(d)) continue;
    f(d, far);
  }
}

struct spline_rule {
  ZRV2_manager_globals* context;
  double angular_resolution;

  // The TANGENT from P to R's identity class, when it is tied at c on P and h on R.
  ZRV2_d_node* implied_tangent(ZRV2_spline_g_node* p, double c, ZRV2_g_node* r, double h) {
    ZRV2_stack<ZRV2_h_node> tangents;
    zrv2_collect_active_constraints_of_kind(p, TANGENT, tangents);
    ZRV2_h_node* link = nullptr;
    if (zrv2_find_tangent_in_class(p, r, &link, &tangents) == 0 || link == nullptr) return nullptr;
    ZRV2_d_node* const tangent = constraint_of(link);
    ZRV2_g_node* const other = far_node(link);
    if (tangent == nullptr || other == nullptr || released(tangent) || !tied_help_parameters(tangent)) return nullptr;
    double on_p = 0.0, on_r = 0.0;
    if (!driven_parameter(tangent, p, &on_p) || !driven_parameter(tangent, other, &on_r)) return nullptr;
    ZRV2_geometry* const curve_p = p->geometry_object();
    ZRV2_geometry* const curve_r = other->geometry_object();
    if (curve_p == nullptr || curve_r == nullptr) return nullptr;
    if (!curve_p->parameters_coincide(on_p, c) || !curve_r->parameters_coincide(on_r, h)) return nullptr;
    return tangent;
  }

  // Steps 1-3 for one spline; 1 when a tangency went.
  int prune_redundant_tangents(ZRV2_spline_g_node* p) {
    int pruned = 0;
    for_each_tied_coincidence(p, [&](ZRV2_d_node* at_p, ZRV2_g_node* q) {
      if (q->kind() != kGKindPoint) return;
      double c = 0.0;
      if (!driven_parameter(at_p, p, &c)) return;
      ZRV2_vector_2d d1;
      if (!derivative_direction_at(p, c, &d1)) return;
      if (both_ends_inactive(at_p) && !is_defining_point(p, q)) return;
      for_each_tied_coincidence(q, [&](ZRV2_d_node* at_r, ZRV2_g_node* far) {
        ZRV2_spline_g_node* const r = zrv2_as_spline_node(far);
        if (r == nullptr || r == p || zrv2_walk::same_identity_class(r, p)) return;
        double h = 0.0;
        ZRV2_vector_2d d2;
        if (!driven_parameter(at_r, r, &h) || !derivative_direction_at(r, h, &d2)) return;
        if (std::fabs(d1.x * d2.y - d1.y * d2.x) > angular_resolution) return;
        if (both_ends_inactive(at_r) && !is_defining_point(r, q)) return;
        ZRV2_d_node* const tangent = implied_tangent(p, c, r, h);
        if (tangent == nullptr || tangent->release_with_status(PRUNED) == 0) return;
        zrv2_mirror_prune_same_kind_at(tangent, context, nullptr, nullptr);
        pruned = 1;
      });
    });
    return pruned;
  }
};

}  // namespace

int zrv2_prune_spline_interp_conditions(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                        ZRV2_model_statistics* /*counts*/) {
  // The rule needs two splines and a point; a list of fewer than two nodes has nothing to offer.
  if (unknown == nullptr || context == nullptr || unknown->head == nullptr || unknown->head->next == nullptr ||
      unknown->head->next == unknown->head)
    return 0;
  ZRV2_g_node_list_iterator it(unknown);
  ZRV2_g_node* const first = it.start();
  if (first == nullptr) return 0;
  ZRV2_auto_reset_flag reached(zrv2_walk::pool_of(first));
  if (!zrv2_walk::usable(reached)) return 0;
  spline_rule rule{context, context->angular_resolution};
  int result = 0;
  for (ZRV2_g_node* g = first; g != nullptr; g = it.next()) {
    if (g->kind() != kGKindSpline || reached.is_marked(g)) continue;
    ZRV2_spline_g_node* const p = zrv2_as_spline_node(g);
    if (p != nullptr && p->interp_condition_count() > 0) result |= rule.prune_redundant_tangents(p);
    g->mark_identity_group(reached, nullptr, nullptr);
  }
  return result;
}
