// The end-tangent test of the curve-row factory.

#include "numeric/end_tangent_test.h"

#include <cmath>
#include <utility>

#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "graph/geometry_predicates.h"
#include "graph/rigid_collection.h"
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

// A class of 0 or below means no class, so two nodes that both hold 0 are not matched, not even a
// node with itself.
bool in_positive_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}

bool is_circle_or_line(const ZRV2_g_node* g) {
  const int k = g->kind();
  return k == kGKindLine || k == kGKindCircle || k == kGKindFixedRadiusCircle;
}

// A link and its partner stand for the two sides of one constraint; one active side is enough.
bool either_link_active(ZRV2_h_node* link) {
  return link != nullptr && (link->is_active() || (link->partner != nullptr && link->partner->is_active()));
}

// The curve's parameter at its lower (end 1) or upper (end 2) limit.
bool end_parameter(ZRV2_g_node* curve, int end, double& out) {
  ZRV2_geometry* const g = curve != nullptr ? curve->geometry_object() : nullptr;
  double upper = 0.0, lower = 0.0;
  if (g == nullptr || !g->limits(upper, lower)) return false;
  // Any end code other than 2 reads as the lower limit. The limits call delivers the upper value
  // first.
  out = end == 2 ? upper : lower;
  return true;
}

// A help point of the constraint on the curve that no constraint drives.
ZRV2_p_node* free_help_point(ZRV2_g_node* curve, ZRV2_d_node* d) {
  ZRV2_p_node* const p = zrv2_find_p_node(curve, d);
  return p != nullptr && p->fixing_link == nullptr && p->fixity != kFixityFixed ? p : nullptr;
}

// The distance from the node's point to the curve's point at t (evaluated with side 2); infinite
// without geometry.
double distance_to_curve_point(ZRV2_g_node* node, ZRV2_geometry* curve, double t) {
  ZRV2_geometry* const g = node != nullptr ? node->geometry_object() : nullptr;
  // The infinite value fails the comparisons with the linear resolution below, so missing geometry
  // never counts as a point at the end.
  if (g == nullptr || curve == nullptr) return HUGE_VAL;
  ZRV2_vector_2d q, at;
  g->reference_point(q, 1);
  curve->evaluate(t, &at, nullptr, nullptr, 1, 2);
  return std::hypot(q.x - at.x, q.y - at.y);
}

// A DEPENDENCE of B (active ones only when asked) whose other end is in N's positive identity class.
bool dependence_to(ZRV2_g_node* b, ZRV2_g_node* n, bool active_only, bool simple_too) {
  bool found = false;
  zrv2_walk::for_all_links(b->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    // The walk has no early exit, so once a match is found the remaining links are passed over
    // here and cannot overwrite it.
    if (found || d == nullptr) return;
    if (d->kind != DEPENDENCE && !(simple_too && d->kind == SIMPLE_DEPENDENCE)) return;
    if (active_only && zrv2_d_node_is_inactive(d) != 0) return;
    found = in_positive_class(zrv2_walk::far_node(link), n);
  });
  return found;
}

}  // namespace

// The held flag decides before the ends are looked at. After that a single end among the primaries
// gives 0, and so does a null argument.
int zrv2_constraint_outside_primaries(ZRV2_subdiagram* subdiagram, ZRV2_d_node* d) {
  if (subdiagram == nullptr || d == nullptr) return 0;
  if ((d->d_flags & ZRV2_d_node::kHeld) != 0) return 1;
  for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()})
    if (end != nullptr && subdiagram->contains_g_node(end, 0, 1) != 0) return 0;
  return 1;
}

// Goes through the active coincidences of A. Steps a to c keep the points N that sit at A's end,
// and steps d to f ask whether N also lies on B, at B's end when B is a curve. The first N that
// passes returns 1; a failed test moves on to the next N.
int zrv2_end_tangent_configuration(ZRV2_subdiagram* subdiagram, ZRV2_g_node* a, ZRV2_g_node* b, int end_a, int end_b) {
  if (subdiagram == nullptr || a == nullptr || b == nullptr || subdiagram->context == nullptr) return 0;
  // The later steps ask whether B is fixed or in a set, so a held A has to take B's place. The end
  // codes are swapped along with the nodes, since each code belongs to its own curve.
  if (a->find_fixed_through_identities(nullptr, nullptr) != nullptr || a->containing_set(0) != nullptr) {
    std::swap(a, b);
    std::swap(end_a, end_b);
  }
  const double linear = subdiagram->context->linear_resolution;
  const bool a_curve = zrv2_is_curve_node(a) != 0;
  const bool b_curve = zrv2_is_curve_node(b) != 0;
  double la = 0.0, lb = 0.0;
  if (a_curve && !end_parameter(a, end_a, la)) return 0;
  if (b_curve && !end_parameter(b, end_b, lb)) return 0;
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  ZRV2_stack<ZRV2_h_node> on_a;
  zrv2_collect_active_constraints_of_kind(a, COINCIDENT, on_a);
  for (std::size_t i = 0; i < on_a.count(); ++i) {
    ZRV2_h_node* const l = on_a.at(i);
    ZRV2_d_node* const d = zrv2_walk::constraint_of(l);
    ZRV2_g_node* const n = zrv2_walk::far_node(l);
    if (d == nullptr || n == nullptr) continue;
    // a. A curve's point carries its help parameter, and the point is a POINT.
    if ((a_curve && (d->d_flags & ZRV2_d_node::kHelpParameterLinks) == 0) || n->kind() != kGKindPoint) continue;
    // b. A coincidence given up on both sides still counts when A depends on N.
    if (!either_link_active(l)) {
      // Here a DEPENDENCE of A whose second end shares N's positive identity class stands in for
      // the inactive coincidence.
      ZRV2_stack<ZRV2_h_node> dependences;
      a->collect_constraints_of_kind(DEPENDENCE, dependences);
      bool depends = false;
      for (std::size_t k = 0; k < dependences.count() && !depends; ++k)
        depends = in_positive_class(zrv2_dependence_second_end(zrv2_walk::constraint_of(dependences.at(k))), n);
      if (!depends) continue;
    }
    // c. The point sits at A's end by a free help point.
    if (a_curve) {
      // A help point driven by a constraint or fixed is refused, as is one whose parameter does
      // not coincide with A's limit.
      ZRV2_p_node* const p = free_help_point(a, d);
      if (p == nullptr || ga == nullptr || !ga->parameters_coincide(zrv2_p_node_parameter(p), la)) continue;
    }
    // Stays null when N has no coincidence with B, which leads past steps d and e to step f.
    ZRV2_d_node* f = nullptr;
    n->find_best_coincident_constraint(b, &f, nullptr);
    ZRV2_g_node* const anchor = n->find_fixed_through_identities(nullptr, nullptr);
    if (f != nullptr && !b_curve) {
      // d. The point is on B.
      if (zrv2_constraint_outside_primaries(subdiagram, f) != 0 || either_link_active(f->first_link())) return 1;
      continue;
    }
    if (f != nullptr) {
      // e. The point is on B at B's end.
      if (ZRV2_p_node* const q = free_help_point(b, f)) {
        if (gb == nullptr || !gb->parameters_coincide(zrv2_p_node_parameter(q), lb)) continue;
        if ((f->first_link() != nullptr && f->first_link()->is_active()) ||
            zrv2_constraint_outside_primaries(subdiagram, f) != 0)
          return 1;
        // When the coincidence with B is neither active nor outside the primaries, N still counts
        // if B's tangent partners, marked with a flag from the context's pool, include it.
        ZRV2_auto_reset_flag partners(&subdiagram->context->flag_pool);
        b->mark_tangent_partners(partners);
        if (partners.is_marked(n)) return 1;
        continue;
      }
      double t = 0.0;
      ZRV2_dimension_data* const data = f->dimension_data();
      // Without a free help point the parameter comes from the constraint's own data, and it
      // counts only if B has an active dependence, simple ones included, on N's identity class.
      if (dependence_to(b, n, true, true) && data != nullptr && data->help_parameter_on(gb, &t) != 0 &&
          gb->parameters_coincide(t, lb))
        return 1;
      if (b->is_fixed_direct() && anchor != nullptr && distance_to_curve_point(anchor, gb, lb) < linear) return 1;
      continue;
    }
    // f. No coincidence with B: a held point at B's end, or a point of B's set there.
    if (b->is_fixed_direct() && anchor != nullptr) {
      // A distance equal to the linear resolution still counts. When B is no curve there is no end
      // to compare with, and N is dropped.
      if (b_curve && distance_to_curve_point(anchor, gb, lb) <= linear) return 1;
      continue;
    }
    ZRV2_g_node* const set = b->containing_set(0);
    if (set != nullptr && b_curve) {
      ZRV2_stack<ZRV2_g_node> cluster;
      n->collect_identity_cluster(cluster, nullptr, 0);
      // N itself need not belong to B's set: any node identical to it that does, and that lies at
      // B's end, will do.
      for (std::size_t k = 0; k < cluster.count(); ++k) {
        ZRV2_g_node* const member = cluster.at(k);
        if (member != nullptr && member->containing_set(0) == set && distance_to_curve_point(member, gb, lb) < linear)
          return 1;
      }
    }
  }
  return 0;
}

// Returns 1 when the constraint is an end tangency. The row is created only when both out_row and
// list are given, so a caller can ask the question without building anything. On a 0 result
// out_row, if given, holds null.
int ZRV2_subdiagram::try_end_tangent(unsigned first_equation, ZRV2_d_node* d, ZRV2_row_list* list,
                                     ZRV2_matrix_row** out_row) {
  if (out_row != nullptr) *out_row = nullptr;
  if (d == nullptr || d->kind != TANGENT) return 0;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr) return 0;
  const bool a_curve = zrv2_is_curve_node(a) != 0;
  const bool b_curve = zrv2_is_curve_node(b) != 0;
  if (!a_curve && !b_curve) return 0;
  if ((!a_curve && !is_circle_or_line(a)) || (!b_curve && !is_circle_or_line(b))) return 0;
  // An end that is no curve keeps code 0 and parameter 0.
  int ends[2] = {0, 0};
  double parameters[2] = {0.0, 0.0};
  ZRV2_g_node* const nodes[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    ZRV2_g_node* const curve = nodes[i];
    if (zrv2_is_curve_node(curve) == 0) continue;
    ZRV2_geometry* const g = curve->geometry_object();
    ZRV2_geometry* const other = nodes[1 - i]->geometry_object();
    double upper = 0.0, lower = 0.0;
    if (g == nullptr || !g->limits(upper, lower)) return 0;
    double t = 0.0;
    {
      // The help parameter is computed under a scoped phase, which needs a solve state; the inner
      // braces end that phase before the result is used.
      ZRV2_solve_state* const state = g->solve_state;
      if (state == nullptr) return 0;
      ZRV2_scoped_phase phase(0, state, 1);
      if (zrv2_help_parameter_of(t, g, d->dimension_data(), other) == 0) return 0;
    }
    parameters[i] = t;
    // Picks the nearer limit, a tie going to the lower one: with limits 0 and 1, t = 0.7 gives 2
    // and t = 0.5 gives 1. Nearness alone proves nothing; the configuration test below checks that
    // a point really sits at that limit.
    ends[i] = std::fabs(t - lower) > std::fabs(t - upper) ? 2 : 1;
  }
  if (zrv2_end_tangent_configuration(this, a, b, ends[0], ends[1]) == 0) return 0;
  if (out_row != nullptr && list != nullptr)
    *out_row = new ZRV2_end_tangent_row(static_cast<int>(first_equation), d, list,
                                        context != nullptr ? &context->flag_pool : nullptr, ends[0], ends[1],
                                        parameters[0], parameters[1]);
  return 1;
}
