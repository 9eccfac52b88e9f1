// The common-point tangency tests of the curve-row factory: two free curves tangent where one point
// lies on both. With free help points the tangency is written at that point (ZRV2_cp_parametric_row):
// both help parameters must stay at the point's parameters. With settled help points at a point on
// which one curve depends (ZRV2_common_dependee_tangent_row), the contact is already held by the
// coincidences and only the tangent directions remain to agree.

#include <cmath>
#include <utility>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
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

constexpr std::uint32_t kHelpParameterLinks =
    ZRV2_d_node::kHelpParameterLinks;      // d_node flag: help parameters are linked
constexpr std::uint32_t kKeptOpen = 0x2u;  // d_node flag: counts although its links are given up

using zrv2_kinds::is_curve_kind;

// A help parameter of the constraint on the curve that the configuration marking found determined.
bool has_settled_help_parameter(ZRV2_g_node* curve, ZRV2_d_node* d) {
  ZRV2_p_node* const p = zrv2_find_p_node(curve, d);
  return p != nullptr && p->parameter_determined();
}

// The parameter at which the coincidence `c` holds `point` on `curve`: its help parameter there, or
// the foot of the point on the curve searched from `start`.
bool point_parameter(ZRV2_d_node* c, ZRV2_g_node* curve, ZRV2_g_node* point, double start, double& out) {
  ZRV2_geometry* const g = curve->geometry_object();
  ZRV2_dimension_data* const data = c->dimension_data();
  if (g == nullptr) return false;
  if (data != nullptr && data->has_help_point_on(g) != 0) {
    out = zrv2_help_parameter_on_value(data, g);
    return true;
  }
  ZRV2_geometry* const p = point->geometry_object();
  if (p == nullptr) return false;
  ZRV2_vector_2d q;
  p->reference_point(q, 1);
  return zrv2_project_point_to_curve(g, q, start, &out, nullptr) != 0;
}

// The two links name one place on the curve: the point held by its coincidence lies, within the kit
// context's linear resolution, where the curve passes at the tangency's help position (the two links
// compared as contact records measure exactly this, without building the records). A coincidence
// whose own help parameter is stale, or whose point the foot search does not reach, still holds the
// point at the tangent point then.
bool holds_point_at(ZRV2_geometry* curve, ZRV2_g_node* point, double help) {
  ZRV2_geometry* const p = point->geometry_object();
  const ZRV2_manager_globals* const kit = curve->context;
  if (p == nullptr || kit == nullptr) return false;
  ZRV2_vector_2d q, at;
  p->reference_point(q, 1);
  curve->evaluate(help, &at, nullptr, nullptr, 1, 2);
  return std::hypot(q.x - at.x, q.y - at.y) < kit->linear_resolution;
}

// The point's coincidence with `curve` (through the identity class of its far end) at the curve's
// help position `help`; its end link at the curve and the parameter go out. The point's parameter on
// the curve must be the help position; failing that, both links must name the same place on the
// curve, and the help position is the parameter.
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
    if (!point_parameter(c, curve, point, help, t) || !g->parameters_coincide(t, help)) {
      if (!holds_point_at(g, point, help)) return;
      t = help;
    }
    *link_out = link->partner;
    *parameter_out = t;
    found = true;
  });
  return found;
}

// The help parameter of constraint `c` on the curve's geometry; false without a help point there.
bool help_parameter_on(ZRV2_d_node* c, ZRV2_geometry* g, double& out) {
  ZRV2_dimension_data* const data = c != nullptr ? c->dimension_data() : nullptr;
  if (data == nullptr || g == nullptr || data->has_help_point_on(g) == 0) return false;
  out = zrv2_help_parameter_on_value(data, g);
  return true;
}

// A COINCIDENT of `point` that leads back to `base` (the curve itself or its identity class) and
// holds the point at the curve's parameter `t`.
bool coincident_at_parameter(ZRV2_g_node* point, ZRV2_g_node* base, ZRV2_geometry* curve, double t) {
  bool found = false;
  zrv2_walk::for_all_links(point->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (found || c == nullptr || far == nullptr || c->kind != COINCIDENT) return;
    if (far != base && !(far->identity_class > 0 && far->identity_class == base->identity_class)) return;
    double at = 0.0;
    found = help_parameter_on(c, curve, at) && curve->parameters_coincide(at, t);
  });
  return found;
}

}  // namespace

int ZRV2_subdiagram::try_common_dependee_tangent(unsigned first_equation, ZRV2_d_node* d, ZRV2_row_list* list,
                                                 ZRV2_matrix_row** out_row) {
  if (out_row != nullptr) *out_row = nullptr;
  if (d == nullptr || d->kind != TANGENT || !d->test_flag(kHelpParameterLinks) || context == nullptr) return 0;
  ZRV2_g_node* a = d->first_end_node();
  ZRV2_g_node* b = d->second_end_node();
  if (a == nullptr || b == nullptr || a == b || !is_curve_kind(a->kind()) || !is_curve_kind(b->kind())) return 0;
  if (!has_settled_help_parameter(a, d) || !has_settled_help_parameter(b, d)) return 0;
  double s = zrv2_p_node_parameter(zrv2_find_p_node(a, d));
  double t = zrv2_p_node_parameter(zrv2_find_p_node(b, d));
  // The walk starts from the curve that does not depend on the other geometry.
  if (a->has_dependent_shape()) {
    std::swap(a, b);
    std::swap(s, t);
  }
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  ZRV2_auto_reset_flag first_group(&context->flag_pool);
  ZRV2_auto_reset_flag second_group(&context->flag_pool);
  a->mark_tangent_partners(first_group);
  b->mark_tangent_partners(second_group);
  ZRV2_g_node* const base_b = b->get_base_node() != nullptr ? b->get_base_node() : b;

  ZRV2_stack<ZRV2_h_node> coincidences;
  a->collect_constraints_of_kind(COINCIDENT, coincidences);
  if (ZRV2_g_node* const base = a->get_base_node(); base != nullptr && base != a)
    base->collect_constraints_of_kind(COINCIDENT, coincidences);
  bool proved = false;
  for (std::size_t i = 0; i < coincidences.count() && !proved; ++i) {
    ZRV2_h_node* const at_curve = coincidences.at(i);
    ZRV2_d_node* const c = zrv2_walk::constraint_of(at_curve);
    ZRV2_h_node* const at_point = at_curve != nullptr ? at_curve->partner : nullptr;
    ZRV2_g_node* const point = at_point != nullptr ? at_point->owner_node() : nullptr;
    if (c == nullptr || point == nullptr || point->kind() != kGKindPoint || !c->test_flag(kHelpParameterLinks))
      continue;
    const bool active = at_curve->is_active() || at_point->is_active();
    if (!active && !c->test_flag(kKeptOpen) && !second_group.is_marked(point)) continue;
    double on_a = 0.0;
    if (!help_parameter_on(c, ga, on_a) || !ga->parameters_coincide(on_a, s)) continue;
    if (coincident_at_parameter(point, base_b, gb, t)) {
      proved = true;
      break;
    }
    // A dependent second curve through a fixed point: the curve passes there at t.
    if (!b->has_dependent_shape()) continue;
    ZRV2_g_node* const fixed = point->find_fixed_through_identities(nullptr, nullptr);
    ZRV2_geometry* const fg = fixed != nullptr ? fixed->geometry_object() : nullptr;
    if (fg == nullptr) continue;
    ZRV2_vector_2d q, at;
    fg->reference_point(q, 1);
    gb->evaluate(t, &at, nullptr, nullptr, 1, 2);
    proved = std::hypot(q.x - at.x, q.y - at.y) < context->linear_resolution;
  }
  if (!proved) return 0;
  if (out_row != nullptr && list != nullptr)
    *out_row = new ZRV2_common_dependee_tangent_row(static_cast<int>(first_equation), d, list, &context->flag_pool);
  return 1;
}

int ZRV2_subdiagram::try_cp_parametric_tangent(unsigned first_equation, ZRV2_d_node* d, ZRV2_row_list* list,
                                               ZRV2_matrix_row** out_row) {
  if (out_row != nullptr) *out_row = nullptr;
  if (d == nullptr || d->kind != TANGENT || d->test_flag(kHelpParameterLinks) || context == nullptr) return 0;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr || a == b || !is_curve_kind(a->kind()) || !is_curve_kind(b->kind())) return 0;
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
