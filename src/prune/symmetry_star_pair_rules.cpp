// The star pair pass of the symmetry rule: for each mirrored pair A, B about X it deduces further
// mirrored pairs and adds them as internal SYMMETRIC constraints (or puts points that are their own
// image on the axis), then hands the pair once per star to the propagation through other symmetries.
//
// - Composed mirrors: when X is itself mirrored onto W about Y and A lies on Y, reflecting about Y
//   maps the reflection about X onto the reflection about W, so B and the image of A about W are
//   mirror images about Y.
// - Tangent lines of a circle centred on the axis: a line through the centre perpendicular to the
//   axis mirrors two tangent lines of the circle that touch a second circle centred on that line.
// - Concentric circles at equal distances from two mirrored circles are mirror images.
// - The defining points of two mirrored splines and the control points of two mirrored conics are
//   mirror images pairwise.

#include "evaluate/dimension_system.h"
#include "geometry/analysis/curve_mirror_pair.h"
#include "geometry/queries/measure.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "prune/mirror_interpolation_conditions.h"
#include "prune/symmetric_conics.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_pass_common.h"
#include "prune/symmetry_passes.h"
#include "prune/symmetry_propagation.h"
#include "splines/ic_node.h"
#include "splines/spline_definition.h"

using namespace zrv2_symmetry_pass;

namespace {

// SYMMETRIC (u, v) about y, when no star about y mirrors u onto v yet and the three may take it.
int add_guarded_symmetric(ZRV2_g_node* u, ZRV2_g_node* v, ZRV2_g_node* y, ZRV2_d_node_list* list) {
  if (zrv2_has_symmetry_between(u, v, y) != 0 || u->all_fixed_or_any_movable_3(v, y) == 0) return 0;
  return u->new_constraint(v, SYMMETRIC, list, y, 1, nullptr) != nullptr ? 1 : 0;
}
int add_symmetric(ZRV2_g_node* u, ZRV2_g_node* v, ZRV2_g_node* y, ZRV2_d_node_list* list) {
  return u->new_constraint(v, SYMMETRIC, list, y, 1, nullptr) != nullptr ? 1 : 0;
}
// A point that is its own image goes on the axis.
int put_on_axis(ZRV2_g_node* u, ZRV2_g_node* x, ZRV2_d_node_list* list) {
  if (lies_on(u, x) || u->all_fixed_or_any_movable(x) == 0) return 0;
  return u->new_constraint(x, COINCIDENT, list, nullptr, 1, nullptr) != nullptr ? 1 : 0;
}
int pair_points(ZRV2_g_node* u, ZRV2_g_node* v, ZRV2_g_node* x, ZRV2_d_node_list* list) {
  return one_class(u, v) ? put_on_axis(u, x, list) : add_guarded_symmetric(u, v, x, list);
}

void not_resolvable(ZRV2_g_node* a, ZRV2_g_node* b) {
  a->set_status(NOT_RESOLVABLE, 0);
  b->set_status(NOT_RESOLVABLE, 0);
}

bool centre_on(ZRV2_g_node* circle, ZRV2_g_node* line) {
  ZRV2_g_node* const z = circle->find_centre_point(0);
  return z != nullptr && lies_on(z, line);
}

}  // namespace

int zrv2_prune_symmetry_composed_mirror(ZRV2_g_node* x, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  if (x == nullptr || a == nullptr || b == nullptr) return 0;
  int result = 0;
  for (const Link& spoke : links_of(x, SYMMETRY)) {
    ZRV2_g_node* const y = spoke.d->get_star_third_end();
    ZRV2_g_node* const w = spoke.link->star_partner();
    if (y == nullptr || w == nullptr || a->is_coincident_with(y, 0, nullptr) == 0 || one_class(w, x)) continue;
    ZRV2_g_node* const v = zrv2_find_mirror_image(a, w, 1, nullptr);
    if (v == nullptr || one_class(v, b) || one_class(v, a)) continue;
    result |= add_guarded_symmetric(b, v, y, list);
  }
  return result;
}

int zrv2_prune_symmetry_tangent_line_pair(ZRV2_g_node* g, ZRV2_g_node* e, ZRV2_g_node* d, ZRV2_g_node* c,
                                          ZRV2_d_node_list* list) {
  if (g == nullptr || e == nullptr || d == nullptr || c == nullptr || g->mirrors_through(e, d) != 0) return 0;
  ZRV2_stack<ZRV2_h_node> at_e;
  e->collect_constraints_of_kind(TANGENT, at_e);
  const Links at_g = links_of(g, TANGENT);
  if (at_g.size() < 2 || at_e.count() < 2) return 0;
  for (const Link& touch : at_g) {
    ZRV2_g_node* const f = touch.far;
    if (!is_circle(f) || one_class(f, c) || zrv2_find_tangent_in_class(e, f, nullptr, &at_e) == 0) continue;
    if (!centre_on(f, d)) continue;
    return add_symmetric(g, e, d, list);
  }
  return 0;
}

int zrv2_prune_symmetry_tangent_circle_lines(ZRV2_g_node* x, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  if (!is_line(x) || !is_line(a) || !is_line(b)) return 0;
  int result = 0;
  for (const Link& touch : links_of(a, TANGENT)) {
    ZRV2_g_node* const c = touch.far;
    if (!is_circle(c)) continue;
    ZRV2_stack<ZRV2_h_node> at_c;
    c->collect_constraints_of_kind(TANGENT, at_c);
    if (at_c.count() <= 2 || zrv2_find_tangent_in_class(c, b, nullptr, &at_c) == 0) continue;
    ZRV2_g_node* const z = c->find_centre_point(0);
    if (z == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> at_z;
    z->collect_constraints_of_kind(COINCIDENT, at_z);
    if (z->find_coincident_constraint(x, nullptr, &at_z) == 0) continue;
    const Links tangents = from_stack(at_c);
    for (const Link& through : from_stack(at_z)) {
      ZRV2_g_node* const d = through.far;
      if (!is_line(d) || !opposite_direction(d, x)) continue;
      for (const Link& other : tangents) {
        ZRV2_g_node* const e = other.far;
        if (!is_line(e) || one_class(e, a) || one_class(e, b)) continue;
        ZRV2_g_node* g = nullptr;
        if (same_direction(e, a)) g = b;
        else if (same_direction(e, b)) g = a;
        else continue;
        result |= zrv2_prune_symmetry_tangent_line_pair(g, e, d, c, list);
      }
      break;  // the first line through the centre across the axis decides
    }
  }
  return result;
}

bool zrv2_equal_distances_differ_in_sense(ZRV2_h_node* s, ZRV2_h_node* t, ZRV2_g_node* a, ZRV2_g_node* b,
                                          ZRV2_g_node* b_circle, ZRV2_g_node* e_circle) {
  ZRV2_d_node* const ds = zrv2_walk::constraint_of(s);
  ZRV2_d_node* const dt = zrv2_walk::constraint_of(t);
  if (ds == nullptr || dt == nullptr || ds->equal_group_size() == 0 || dt->equal_group_size() == 0) return false;
  if (!is_circle(a) || !is_circle(b) || !is_circle(b_circle) || !is_circle(e_circle)) return false;
  if (b_circle->same_location_class(a) == 0 || e_circle->same_location_class(b) == 0) return false;
  auto value = [](ZRV2_d_node* d, ZRV2_h_node* link) {
    const int inverted = d->first_link() == link->partner ? 1 : 0;
    return zrv2_signed_residual(0.0, 10.0, 1.0, zrv2_d_node_sense(d, 2), inverted);
  };
  return std::fabs(value(ds, s) - value(dt, t)) > linear_of(a);
}

int zrv2_prune_symmetry_concentric_circles(ZRV2_d_node* /*spoke*/, ZRV2_g_node* x, ZRV2_g_node* a, ZRV2_g_node* b,
                                           ZRV2_d_node_list* list) {
  if (!is_line(x) || !is_circle(a) || !is_circle(b)) return 0;
  ZRV2_stack<ZRV2_h_node> stack_a;
  ZRV2_stack<ZRV2_h_node> stack_b;
  a->collect_equality_constraints(stack_a);
  b->collect_equality_constraints(stack_b);
  if (stack_a.count() == 0 || stack_b.count() == 0) return 0;
  int result = 0;
  const Links at_b = from_stack(stack_b);
  for (const Link& s : from_stack(stack_a)) {
    ZRV2_g_node* const bc = s.far;
    if (!is_circle(bc) || one_class(bc, a) || bc->same_location_class(a) == 0) continue;
    const int group = s.d->equal_group_size();
    for (const Link& t : at_b) {
      if (t.d->equal_group_size() != group) continue;
      ZRV2_g_node* const e = t.far;
      if (!is_circle(e) || one_class(e, b) || e->same_location_class(b) == 0) continue;
      if (e->mirrors_through(bc, x) != 0 || zrv2_equal_distances_differ_in_sense(s.link, t.link, a, b, bc, e)) continue;
      if (bc->all_fixed_or_any_movable_3(e, x) == 0) continue;
      result |= add_symmetric(bc, e, x, list);
    }
  }
  return result;
}

int zrv2_prune_symmetry_derived_curves(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* x, ZRV2_d_node_list* list) {
  if (p == nullptr || q == nullptr || x == nullptr) return 0;
  ZRV2_stack<ZRV2_g_node> from_p;
  ZRV2_stack<ZRV2_g_node> from_q;
  p->collect_derived_nodes(from_p);
  q->collect_derived_nodes(from_q);
  ZRV2_geometry* const axis = x->geometry_object();
  int result = 0;
  for (std::size_t i = 0; i < from_p.count(); ++i) {
    ZRV2_g_node* const u = from_p.at(i);
    if (u == p) continue;
    for (std::size_t j = 0; j < from_q.count(); ++j) {
      ZRV2_g_node* const v = from_q.at(j);
      if (v == q || v->mirrors_through(u, x) != 0 || !zrv2_same_equal_group(v, q, u, p)) continue;
      if (!zrv2_offset_start_mirrored(p->geometry_object(), u->geometry_object(), q->geometry_object(),
                                      v->geometry_object(), axis))
        continue;
      result |= add_symmetric(u, v, x, list);
    }
  }
  return result;
}

int zrv2_mirror_interpolation_conditions(ZRV2_ic_node* cp, ZRV2_ic_node* cq, ZRV2_g_node* x, ZRV2_d_node_list* list) {
  if (cp == nullptr || cq == nullptr || x == nullptr || cp->type() != cq->type()) return 0;
  // Conditions on derivatives, curvatures and directions hold vectors or variables, no geometry: the
  // mirror relates their values, which no constraint between geometries states, so nothing is added.
  ZRV2_g_node* const u = cp->effective_g_node();
  ZRV2_g_node* const v = cq->effective_g_node();
  if (u == nullptr || v == nullptr) return 0;
  if (is_point(u) && is_point(v)) return pair_points(u, v, x, list);
  if (is_line(u) && is_line(v) && !one_class(u, v)) return add_guarded_symmetric(u, v, x, list);
  return 0;
}

int zrv2_prune_symmetry_spline_points(ZRV2_g_node* x, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  if (x == nullptr || a == nullptr || b == nullptr) return 0;
  ZRV2_g_node* const p = const_cast<ZRV2_g_node*>(a->as_spline_g_node_const());
  ZRV2_g_node* const q = const_cast<ZRV2_g_node*>(b->as_spline_g_node_const());
  if (p == nullptr || q == nullptr || (!p->has_dependent_shape() && !q->has_dependent_shape())) return 0;
  const int definition = zrv2_spline_same_definition(p, q);
  if (definition == 0 || definition == 2) {
    not_resolvable(a, b);
    return 0;
  }
  int r = zrv2_prune_symmetry_derived_curves(p, q, x, list) != 0 ? 1 : 0;
  const bool interpolated = p->is_interpolated_spline() != 0 && q->is_interpolated_spline() != 0;
  const int n = zrv2_spline_defining_point_count(p, q);
  for (int i = 0; i < n; ++i) {
    ZRV2_ic_node* const cp = interpolated ? p->get_interp_condition(i, 0) : nullptr;
    ZRV2_ic_node* const cq = interpolated ? q->get_interp_condition(i, 0) : nullptr;
    if (cp != nullptr && cq != nullptr) {
      if (cp->type() != cq->type()) {
        not_resolvable(p, q);
      } else {
        r |= zrv2_mirror_interpolation_conditions(cp, cq, x, list);
      }
      continue;
    }
    ZRV2_g_node* const pp = zrv2_spline_defining_point(p, i, q);
    ZRV2_g_node* const pq = zrv2_spline_defining_point(q, i, p);
    if (pp != nullptr && pq != nullptr) r |= pair_points(pp, pq, x, list);
  }
  return r;
}

int zrv2_prune_symmetry_conic_points(ZRV2_d_node* spoke, ZRV2_d_node_list* list) {
  if (spoke == nullptr) return 0;
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  ZRV2_g_node* const x = spoke->get_star_third_end();
  if (a == nullptr || b == nullptr || x == nullptr || (!a->has_dependent_shape() && !b->has_dependent_shape()))
    return 0;
  if (!zrv2_symmetric_conics_compatible(spoke)) {
    not_resolvable(a, b);
    return 0;
  }
  ZRV2_g_node* const p = a->as_conic_g_node();
  ZRV2_g_node* const q = b->as_conic_g_node();
  if (p == nullptr || q == nullptr) return 0;
  int result = 0;
  const int n = p->control_point_total();
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const u = p->get_control_point_node(i);
    ZRV2_g_node* const v = q->get_control_point_node(i);
    if (u != nullptr && v != nullptr) result |= pair_points(u, v, x, list);
  }
  return result;
}

int zrv2_prune_symmetry_star_pairs(ZRV2_d_node_list* internal, ZRV2_manager_globals* context, int* stop) {
  if (internal == nullptr || context == nullptr) return 0;
  // Every star marked is cleared when the mark ends, in whatever list the star stands.
  ZRV2_auto_reset_flag stars(&context->flag_pool);
  if (!zrv2_walk::usable(stars)) return 0;
  int result = 0;
  walk_list(internal, [&](ZRV2_d_node* s) {
    if (s->kind != AXIS_SYMMETRY || !first_link_active(s)) return false;
    ZRV2_g_node* const a = s->get_star_first_end();
    ZRV2_g_node* const b = s->get_star_second_end();
    ZRV2_g_node* const x = s->first_end_node();
    if (a == nullptr || b == nullptr || x == nullptr) return false;
    result |= zrv2_prune_symmetry_composed_mirror(x, a, b, internal);
    result |= zrv2_prune_symmetry_composed_mirror(x, b, a, internal);
    if (is_line(x) && is_line(a) && is_line(b)) result |= zrv2_prune_symmetry_tangent_circle_lines(x, a, b, internal);
    if (is_line(x) && is_circle(a) && is_circle(b))
      result |= zrv2_prune_symmetry_concentric_circles(s, x, a, b, internal);
    if (is_kind(a, kGKindSpline) && is_kind(b, kGKindSpline))
      result |= zrv2_prune_symmetry_spline_points(x, a, b, internal);
    if (is_kind(a, kGKindConic) && is_kind(b, kGKindConic)) result |= zrv2_prune_symmetry_conic_points(s, internal);
    ZRV2_g_node* const star = s->get_star_node();
    if (star == nullptr || stars.is_marked(star)) return false;
    stars.mark(star);
    // The pair goes once per star to the propagation through other symmetries, which adds the mirror
    // pairs it implies (each recording the stars it was deduced from). Marks it sets are noted by
    // this pass's flag and cleared with it.
    ZRV2_stack<ZRV2_g_node> firsts;
    ZRV2_stack<ZRV2_g_node> seconds;
    ZRV2_stack<ZRV2_g_node> axes;
    result |= zrv2_propagate_symmetry(x, a, b, firsts, seconds, axes, nullptr, stars, stop, internal);
    return stop != nullptr && *stop != 0;
  });
  return result != 0 ? 1 : 0;
}
