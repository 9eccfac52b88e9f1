// The rules of the over-definition pass that belong to the dimension system: T56 (constraints made
// redundant by curves whose shapes depend on other geometry) and T57 (tangents to parametric curves
// through two of their defining points).

#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/over_definition_pass.h"
#include "foundation/containers/short_list.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/geometry/conic_definition_copy.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_work.h"
#include "prune/transform_loop_rules.h"
#include "splines/spline_mirror.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_kinds::is_non_ellipse_curve_kind;

// A curve whose shape follows other geometry.
bool dependent_shape(ZRV2_g_node* g) {
  if (g == nullptr || !is_non_ellipse_curve_kind(g->kind())) return false;
  ZRV2_stack<ZRV2_g_node> depends_on;
  g->collect_dependent_nodes(depends_on, 0);
  return !depends_on.empty();
}

bool first_link_active(const ZRV2_d_node* d) {
  const ZRV2_h_node* const link = d->first_link();
  return link != nullptr && link->is_active();
}

// The curves a symmetry or pattern relates: the star's spoke geometries, else the ends.
void related_curves(ZRV2_d_node* d, ZRV2_g_node** a, ZRV2_g_node** b) {
  *a = d->get_star_first_end();
  *b = d->get_star_second_end();
  if (*a == nullptr || *b == nullptr) {
    *a = d->first_end_node();
    *b = d->second_end_node();
  }
}

// PRUNED when the test holds, else NOT_RESOLVABLE; 1 when released.
int prune_or_block(ZRV2_d_node* d, int holds) {
  if (holds != 0) return d->release_with_status(PRUNED) != 0 ? 1 : 0;
  d->set_status(NOT_RESOLVABLE, 0);
  return 0;
}

int prune_axis_symmetry(ZRV2_d_node* d) {
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  related_curves(d, &a, &b);
  if (a == nullptr || b == nullptr) return 0;
  if (a->is_offset_g_node() != 0 && b->is_offset_g_node() != 0)
    return d->offset_roots_mirror() != 0 ? (d->release_with_status(PRUNED) != 0 ? 1 : 0) : 0;
  if (a->kind() == kGKindSpline && b->kind() == kGKindSpline) {
    if (!dependent_shape(a) && !dependent_shape(b)) return 0;
    // Released on mirrored points and condition types alone: the derivative targets of interpolated
    // splines are not compared. The mirror record then links the two definitions (the auxiliary
    // lines and variables of derivative conditions too) and makes the second spline the mirror
    // image of the first, so the released symmetry goes on holding through its definition.
    const int released = prune_or_block(d, d->spline_roots_mirror());
    if (released != 0) {
      zrv2_set_up_spline_mirror(zrv2_spline_mirror_record_of(d));
      zrv2_prune_redundant_point_symmetries(d);
    }
    return released;
  }
  if (a->kind() == kGKindConic && b->kind() == kGKindConic) {
    // The mirror partner takes the first conic's definition: with the symmetry gone, the conics
    // themselves carry what it said beyond the mirrored control points.
    const int released = prune_or_block(d, d->conic_match());
    if (released != 0) zrv2_copy_conic_definition(a, b);
    return released;
  }
  if (!dependent_shape(a) || !dependent_shape(b)) return 0;
  return prune_or_block(d, d->dependence_points_mirror());
}

int prune_pattern_image(ZRV2_d_node* d) {
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  related_curves(d, &a, &b);
  if (a == nullptr || b == nullptr) return 0;
  const bool splines = a->kind() == kGKindSpline && b->kind() == kGKindSpline;
  const bool conics = a->kind() == kGKindConic && b->kind() == kGKindConic;
  if (!splines && !conics && (!dependent_shape(a) || !dependent_shape(b))) return 0;
  const int holds = splines  ? d->spline_defining_points_correspond()
                    : conics ? d->conic_control_points_correspond()
                             : d->dependence_points_correspond();
  if (holds == 0 && (splines || conics)) {
    a->set_status(NOT_RESOLVABLE, 0);
    b->set_status(NOT_RESOLVABLE, 0);
  }
  return prune_or_block(d, holds);
}

// The constraint whose help parameter a PARAMETER_VALUE fixes (the incidence of its point with the
// curve, flagged for help-parameter links); null when the help parameter is its own or missing.
ZRV2_d_node* help_point_constraint(ZRV2_d_node* value) {
  ZRV2_g_node* const ends[2] = {value->first_end_node(), value->second_end_node()};
  for (ZRV2_g_node* const g : ends) {
    ZRV2_p_node* const p = g != nullptr ? zrv2_find_p_node(g, value) : nullptr;
    ZRV2_v_node* const owner = p != nullptr ? p->constraint() : nullptr;
    ZRV2_d_node* const d = owner != nullptr ? owner->to_d_node() : nullptr;
    if (d != nullptr && d != value) return d;
  }
  return nullptr;
}

// An equal-parameter group in which no help parameter has a given value (none is fixed): its common
// parameter is an unknown of its own.
bool is_open_group(ZRV2_equal_para* group) {
  if (group == nullptr) return false;
  const int n = zrv2_equal_para_member_count(group);
  for (int i = 0; i < n; ++i) {
    ZRV2_v_node* const v = zrv2_equal_para_member(group, i);
    ZRV2_d_node* const member = v != nullptr ? v->to_d_node() : nullptr;
    ZRV2_node* const help = member != nullptr ? member->get_equal_para_node() : nullptr;
    if (help == nullptr || !static_cast<ZRV2_s_node*>(help)->is_p_node()) continue;
    if (static_cast<ZRV2_p_node*>(help)->is_fixed()) return false;
  }
  return true;
}

// Whether e places something at the common parameter of an open equal-parameter group on `curve`:
// e is a member of such a group, or e's help parameter on the curve is tied to one. That parameter
// is then also placed by the group's other constraints (a defining point held at the parameter of a
// tangency, say), and e holding now says nothing about e holding once the parameter has moved.
bool ties_open_group(ZRV2_d_node* e, ZRV2_g_node* curve) {
  if (zrv2_is_equal_parameter_value_member(e)) {
    ZRV2_g_node* const group = e->get_equal_group_node()->as_equal_para();
    return group != nullptr && is_open_group(static_cast<ZRV2_equal_para*>(group));
  }
  ZRV2_p_node* const p = curve != nullptr ? zrv2_find_p_node(curve, e) : nullptr;
  return p != nullptr && is_open_group(p->equal_parameter_group(0));
}

int prune_dependent_constraints(ZRV2_d_node* d, ZRV2_pattern_axis_data* data, ZRV2_manager_globals* context) {
  ZRV2_stack<ZRV2_d_node> dependent;
  d->same_end_constraints(&dependent);
  if (dependent.empty()) return 0;
  ZRV2_g_node* const end = d->first_end_node();
  ZRV2_solve_state* const state = end != nullptr ? end->solve_state() : nullptr;
  if (state == nullptr) return 0;
  int changed = 0;
  ZRV2_scoped_phase phase(1, state, 1);
  for (std::size_t i = dependent.count(); i-- > 0;) {
    ZRV2_d_node* const e = dependent.at(i);
    if (e->status == PRUNED || e->test_flag(ZRV2_d_node::kHelpParameterLinks) || e->variable_link != nullptr) continue;
    ZRV2_d_node* const help = e->kind == PARAMETER_VALUE ? help_point_constraint(e) : nullptr;
    if (e->kind == PARAMETER_VALUE && e->end_on_spline_member() != 0) {
      // The spline member carries the point: the incidence at the help parameter goes, and the
      // value itself waits to be resolved (the incidence's release takes it along first).
      if (help != nullptr) changed |= help->release_with_status(PRUNED) != 0 ? 1 : 0;
      e->mark_unresolved();
      continue;
    }
    if (ties_open_group(e, end)) continue;
    if ((data != nullptr && data->contains(e) != 0) || e->check_satisfied(context, 0) != 0) {
      changed |= e->release_with_status(PRUNED) != 0 ? 1 : 0;
      e->d_flags |= ZRV2_d_node::kHeld;
      // A parameter value held by the dependence holds the incidence at its help parameter too.
      if (help != nullptr && help->status != PRUNED) {
        changed |= help->release_with_status(PRUNED) != 0 ? 1 : 0;
        help->d_flags |= ZRV2_d_node::kHeld;
      }
    } else {
      e->set_status(NOT_RESOLVABLE, 0);
    }
  }
  return changed;
}

}  // namespace

int zrv2_prune_axis_dependences(ZRV2_d_node_list* list, ZRV2_pattern_axis_data* data) {
  if (list == nullptr) return 0;
  ZRV2_short_list<ZRV2_d_node*> constraints;
  list->for_each_flat([&](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->to_d_node()) constraints.push_back(d);
  });
  int changed = 0;
  for (ZRV2_d_node* const d : constraints) {
    if (!first_link_active(d)) continue;
    if (d->test_flag(ZRV2_d_node::kIdentity)) {
      ZRV2_g_node* const a = d->first_end_node();
      ZRV2_g_node* const b = d->second_end_node();
      if (dependent_shape(a) && dependent_shape(b)) changed |= prune_or_block(d, d->dependence_points_share_classes());
    } else if (d->kind == AXIS_SYMMETRY) {
      changed |= prune_axis_symmetry(d);
    } else if (d->kind == PATTERN) {
      ZRV2_g_node* const first = d->first_end_node();
      const int k = first != nullptr ? first->kind() : -1;
      if (k == kGKindLinearPattern || k == kGKindCircularPattern) changed |= prune_pattern_image(d);
    }
    if (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE)
      changed |= prune_dependent_constraints(d, data, d->kit_context());
  }
  return changed;
}

int zrv2_prune_parametric_tangent_points(ZRV2_idimension_system* system, ZRV2_g_node_list* unknown,
                                         int parametric_count) {
  if (system == nullptr || unknown == nullptr || parametric_count == 0) return 0;
  int changed = 0;
  std::vector<ZRV2_g_node*> curves;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (g->kind() == kGKindParametric) curves.push_back(g);
  });
  for (ZRV2_g_node* const curve : curves) {
    ZRV2_stack<ZRV2_h_node> tangents;
    curve->collect_constraints_of_kind(TANGENT, tangents);
    if (tangents.empty()) continue;
    ZRV2_stack<ZRV2_g_node> defining;
    curve->collect_dependent_nodes(defining, 0);
    if (defining.count() < 2) continue;
    ZRV2_manager_globals* const ctx = curve->context;
    if (ctx == nullptr) continue;
    ZRV2_auto_reset_flag marked(&ctx->flag_pool);
    for (std::size_t i = 0; i < defining.count(); ++i) defining.at(i)->mark_identity_group(marked, nullptr, nullptr);
    for (std::size_t i = tangents.count(); i-- > 0;) {
      ZRV2_v_node* const v = tangents.at(i)->node();
      ZRV2_d_node* const tangent = v != nullptr ? v->to_d_node() : nullptr;
      ZRV2_g_node* const line = tangent != nullptr ? tangent->other_end(tangents.at(i)->owner_node()) : nullptr;
      if (line == nullptr || line->kind() != kGKindLine || marked.is_marked(line)) continue;
      ZRV2_stack<ZRV2_h_node> coincidences;
      line->collect_constraints_of_kind(COINCIDENT, coincidences);
      ZRV2_g_node* points[2] = {nullptr, nullptr};
      int found = 0;
      for (std::size_t j = coincidences.count(); j-- > 0 && found < 2;) {
        ZRV2_v_node* const cv = coincidences.at(j)->node();
        ZRV2_d_node* const c = cv != nullptr ? cv->to_d_node() : nullptr;
        ZRV2_g_node* const p = c != nullptr ? c->other_end(coincidences.at(j)->owner_node()) : nullptr;
        if (p != nullptr && p->kind() == kGKindPoint && marked.is_marked(p)) points[found++] = p;
      }
      if (found < 2 || !system->curve_coincidence_is_generic(tangent, points[0], points[1], 0)) continue;
      changed |= tangent->release_with_status(PRUNED) != 0 ? 1 : 0;
      tangent->d_flags |= ZRV2_d_node::kHeld;
    }
  }
  return changed;
}
