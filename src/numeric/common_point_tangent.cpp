// The common-point tangency test of the curve-row factory: two free curves tangent where one point
// lies on both. The tangency is then written at that point (ZRV2_cp_parametric_row): both help
// parameters must stay at the point's parameters, which removes the two curves' freedom to slide
// the touching point along each other.

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "geometry/curves/curve_members.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "numeric/subdiagram.h"
#include "numeric/tangency_rows.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr std::uint32_t kHelpParameterLinks = 0x20u;  // d_node flag: help parameters are linked
constexpr std::uint32_t kKeptOpen = 0x2u;             // d_node flag: counts although its links are given up

bool is_free_curve_kind(int kind) { return kind == kGKindParametric || kind == kGKindSpline || kind == kGKindConic; }

// A help parameter of the constraint on the curve that is fixed or driven by another constraint.
bool has_settled_help_parameter(ZRV2_g_node* curve, ZRV2_d_node* d) {
  ZRV2_p_node* const p = zrv2_find_p_node(curve, d);
  return p != nullptr && (p->fixing_link != nullptr || p->fixity == kFixityFixed);
}

// The parameter at which the coincidence `c` holds `point` on `curve`: its help parameter there, or
// the foot of the point on the curve searched from `start`.
bool point_parameter(ZRV2_d_node* c, ZRV2_g_node* curve, ZRV2_g_node* point, double start, double& out) {
  ZRV2_geometry* const g = curve->geometry_object();
  ZRV2_dimension_data* const data = c->dimension_data();
  if (g == nullptr) return false;
  if (data != nullptr && data->has_help_point_on(g) != 0 && data->help_parameter_on(g, &out) != 0) return true;
  ZRV2_geometry* const p = point->geometry_object();
  if (p == nullptr) return false;
  ZRV2_vector_2d q;
  p->reference_point(q, 1);
  return zrv2_project_point_to_curve(g, q, start, &out, nullptr) != 0;
}

// The point's coincidence with `curve` (through the identity class of its far end) at the curve's
// help position `help`; its end link at the curve and the parameter go out.
// PROVISIONAL: when the point's parameter misses the help position, the two coincidence links are
// to be compared as resolve records, which the node model does not offer; such a point is refused.
bool coincidence_at(ZRV2_g_node* point, ZRV2_g_node* curve, ZRV2_d_node* via, double help, ZRV2_ap_node** link_out,
                    double* parameter_out) {
  ZRV2_geometry* const g = curve->geometry_object();
  if (g == nullptr) return false;
  bool found = false;
  zrv2_walk::for_all_links(point->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (found || c == nullptr || far == nullptr || c->kind != COINCIDENT || !link->is_active()) return;
    // The first curve's own coincidence is given; one with the second curve is found through the
    // curve itself or its identity class.
    if (via != nullptr ? c != via
                       : far != curve && !(far->identity_class > 0 && far->identity_class == curve->identity_class))
      return;
    double t = 0.0;
    if (!point_parameter(c, curve, point, help, t) || !g->parameters_coincide(t, help)) return;
    *link_out = link->partner;
    *parameter_out = t;
    found = true;
  });
  return found;
}

}  // namespace

int ZRV2_subdiagram::try_cp_parametric_tangent(unsigned first_equation, ZRV2_d_node* d, ZRV2_row_list* list,
                                               ZRV2_matrix_row** out_row) {
  if (out_row != nullptr) *out_row = nullptr;
  if (d == nullptr || d->kind != TANGENT || d->test_flag(kHelpParameterLinks) || context == nullptr) return 0;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr || a == b || !is_free_curve_kind(a->kind()) || !is_free_curve_kind(b->kind()))
    return 0;
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  if (ga == nullptr || gb == nullptr || ga->discontinuity_count() > 0 || gb->discontinuity_count() > 0) return 0;
  if (has_settled_help_parameter(a, d) || has_settled_help_parameter(b, d)) return 0;
  // The tangency's help positions, read as the first phase of a solve sees them.
  double help_a = 0.0, help_b = 0.0;
  {
    ZRV2_solve_state* const state = ga->solve_state;
    if (state == nullptr) return 0;
    ZRV2_scoped_phase phase(1, state, 1);
    if (zrv2_help_parameter_of(help_a, ga, d->dimension_data(), gb) == 0 ||
        zrv2_help_parameter_of(help_b, gb, d->dimension_data(), ga) == 0)
      return 0;
  }
  ZRV2_auto_reset_flag first_group(&context->flag_pool);
  ZRV2_auto_reset_flag second_group(&context->flag_pool);
  a->mark_tangent_partners(first_group);
  b->mark_tangent_partners(second_group);
  const bool second_held = b->is_fixed_or_identified() != 0;

  ZRV2_stack<ZRV2_h_node> coincidences;
  a->collect_constraints_of_kind(COINCIDENT, coincidences);
  if (ZRV2_g_node* const base = a->get_base_node(); base != nullptr && base != a)
    base->collect_constraints_of_kind(COINCIDENT, coincidences);
  for (std::size_t i = 0; i < coincidences.count(); ++i) {
    ZRV2_h_node* const at_curve = coincidences.at(i);
    ZRV2_d_node* const c = zrv2_walk::constraint_of(at_curve);
    ZRV2_h_node* const at_point = at_curve != nullptr ? at_curve->partner : nullptr;
    ZRV2_g_node* const point = at_point != nullptr ? at_point->owner_node() : nullptr;
    if (c == nullptr || point == nullptr || point->kind() != kGKindPoint || !at_point->is_active()) continue;
    const bool qualifies = c->test_flag(kKeptOpen) || (second_held && point->is_fixed_or_identified() != 0) ||
                           first_group.is_marked(point);
    if (!qualifies) continue;
    ZRV2_ap_node* link_a = nullptr;
    ZRV2_ap_node* link_b = nullptr;
    double target_a = 0.0, target_b = 0.0;
    if (!coincidence_at(point, a, c, help_a, &link_a, &target_a)) continue;
    if (!coincidence_at(point, b, nullptr, help_b, &link_b, &target_b)) continue;
    if (out_row != nullptr && list != nullptr)
      *out_row = new ZRV2_cp_parametric_row(static_cast<int>(first_equation), d, list, &context->flag_pool, target_a,
                                            target_b, link_a, link_b);
    return 1;
  }
  return 0;
}
