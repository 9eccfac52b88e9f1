// Passes of the symmetry rule after its gate that pair further geometry across the axis.
//
// Co-located pairs: when A and B are mirror images, a geometry centred where A is and a like one
// centred where B is are mirror images as well (circles only when their radii are known equal, or
// when they touch lines that are already mirror images).
// Mirrored constraints: a constraint between two geometries is carried over through the symmetries
// at its ends (the propagation itself lives with the constraint mirrors).
// Point pairs: two lines through the mirrored points that meet on the axis are mirror images; two
// points where lines through the mirrored points touch one circle, at distances of one equality group
// from the points, are mirror images.

#include <vector>

#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "prune/constraint_mirrors.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_pass_common.h"
#include "prune/symmetry_passes.h"

using namespace zrv2_symmetry_pass;

namespace {

int add_symmetric(ZRV2_g_node* u, ZRV2_g_node* v, ZRV2_g_node* axis, ZRV2_d_node_list* list) {
  return u->new_constraint(v, SYMMETRIC, list, axis, 1, nullptr) != nullptr ? 1 : 0;
}

// The attaching members of the boundary constraints of g's location group.
std::vector<ZRV2_g_node*> location_boundary(ZRV2_g_node* g) {
  ZRV2_stack<ZRV2_h_node> stack;
  g->collect_relation_boundary(1, stack);
  std::vector<ZRV2_g_node*> out;
  out.reserve(stack.count());
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (ZRV2_g_node* const member = stack.at(i)->owner_node()) out.push_back(member);
  return out;
}

}  // namespace

// ---- Pass 7 ----

bool zrv2_circles_mirror_compatible(ZRV2_g_node* u, ZRV2_g_node* v, ZRV2_g_node* axis) {
  if (u == nullptr || v == nullptr || axis == nullptr) return false;
  if (u->same_radius_class(v) != 0) return true;
  const Links at_u = links_of(u, TANGENT);
  const Links at_v = links_of(v, TANGENT);
  for (const Link& l : at_u) {
    if (!is_line(l.far)) continue;
    for (const Link& m : at_v)
      if (is_line(m.far) && zrv2_has_symmetry_between(l.far, m.far, axis) != 0) return true;
  }
  return false;
}

int zrv2_pair_colocated_geometries(ZRV2_d_node* spoke, ZRV2_d_node_list* list) {
  if (spoke == nullptr) return 0;
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  ZRV2_g_node* const x = spoke->get_star_third_end();
  if (a == nullptr || b == nullptr || x == nullptr) return 0;
  std::vector<ZRV2_g_node*> at_a = location_boundary(a);
  const std::vector<ZRV2_g_node*> at_b = location_boundary(b);
  ZRV2_auto_reset_flag mark(a);
  if (!zrv2_walk::usable(mark)) return 0;
  a->mark_identity_group(mark, nullptr, nullptr);
  b->mark_identity_group(mark, nullptr, nullptr);
  int result = 0;
  // Popped from the top: the member gathered first comes first.
  while (!at_a.empty()) {
    ZRV2_g_node* const u = at_a.front();
    at_a.erase(at_a.begin());
    if (mark.is_marked(u) || is_kind(u, kGKindEllipse) || is_kind(u, kGKindCircularPattern)) continue;
    u->mark_identity_group(mark, nullptr, nullptr);
    for (ZRV2_g_node* v : at_b) {
      if (mark.is_marked(v) || v->kind() != u->kind() || u->mirrors_through(v, x) != 0) continue;
      if (is_circle(u) && !zrv2_circles_mirror_compatible(u, v, x)) continue;
      if (u->all_fixed_or_any_movable_3(v, x) == 0) continue;
      v->mark_identity_group(mark, nullptr, nullptr);
      result |= add_symmetric(u, v, x, list);
      break;
    }
  }
  return result;
}

int zrv2_prune_symmetry_colocated_pairs(ZRV2_d_node_list* internal) {
  int result = 0;
  walk_list(internal, [&](ZRV2_d_node* d) {
    if (d->kind == AXIS_SYMMETRY && counts_and_active(d) && zrv2_has_centre_kind(d->get_star_first_end()))
      result |= zrv2_pair_colocated_geometries(d, internal);
    return false;
  });
  return result;
}

// ---- Pass 8 ----

bool zrv2_configuration_allows_mirror(ZRV2_d_node* d) {
  if (d == nullptr) return false;
  switch (d->configuration_class()) {
    case 0:
      return true;
    case 1:
    case 3:
      return d->choice_code == 0;
    default:
      return false;
  }
}

int zrv2_prune_symmetry_mirrored_constraints(ZRV2_d_node_list* walked, ZRV2_d_node_list* target, ZRV2_flag& mark,
                                             ZRV2_stack<ZRV2_node>& marked) {
  int result = 0;
  ZRV2_stack<ZRV2_d_node> results;
  walk_list(walked, [&](ZRV2_d_node* d) {
    if (mark.is_marked(d) || !first_link_active(d)) return false;
    ZRV2_g_node* const e1 = d->first_end_node();
    ZRV2_g_node* const e2 = d->second_end_node();
    if (e1 == nullptr || e2 == nullptr) return false;
    switch (d->kind) {
      case CONCENTRIC:
      case PARALLEL:
      case PERPENDICULAR:
        // The image of a centre or a direction: the star of the image pair then repeats it, and the
        // tail takes the repeated part away. Constraints at a geometry of dependent shape stay out.
        if (e1->has_dependent_shape() || e2->has_dependent_shape()) return false;
        break;
      case COINCIDENT:
        // An identity is no incidence to carry: it merges the two ends into one geometry.
        if (d->test_flag(ZRV2_d_node::kIdentity)) return false;
        [[fallthrough]];
      case TANGENT:
        if (!zrv2_configuration_allows_mirror(d) || is_kind(e1, kGKindConic) || is_kind(e2, kGKindConic)) return false;
        break;
      default:
        return false;
    }
    if (one_class(e1, e2)) return false;
    ZRV2_stack<ZRV2_g_node> firsts;
    ZRV2_stack<ZRV2_g_node> seconds;
    const int rr = zrv2_propagate_constraint_mirrors(d, d->kind, d->equal_group_size(), e1, e2, firsts, seconds,
                                                     results, mark, target);
    result |= rr;
    // The constraints the run marked go to the rule's stack, which clears them after both lists.
    while (results.count() > 0) marked.push(results.pop());
    return false;
  });
  return result != 0 ? 1 : 0;
}

// ---- Pass 9 ----

int zrv2_prune_symmetry_lines_meeting_on_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x, ZRV2_d_node_list* list) {
  if (a == nullptr || b == nullptr || x == nullptr) return 0;
  int result = 0;
  const Links at_a = active_links_of(a, COINCIDENT);
  const Links at_b = active_links_of(b, COINCIDENT);
  for (const Link& first : at_a) {
    ZRV2_g_node* const l1 = first.far;
    if (!is_line(l1) || one_class(l1, x) || l1->is_coincident_with(x, 1, nullptr) != 0) continue;
    for (const Link& second : at_b) {
      ZRV2_g_node* const l2 = second.far;
      if (!is_line(l2) || one_class(l2, l1) || l2->is_coincident_with(x, 1, nullptr) != 0) continue;
      if (l1->mirrors_through(l2, x) != 0 || l1->all_fixed_or_any_movable_3(l2, x) == 0) continue;
      for (const Link& on_l1 : active_links_of(l1, COINCIDENT)) {
        ZRV2_g_node* const p = on_l1.far;
        if (!is_point(p) || one_class(p, a) || one_class(p, b)) continue;
        if (p->find_best_coincident_constraint(x, nullptr, nullptr) == 0 ||
            p->find_best_coincident_constraint(l2, nullptr, nullptr) == 0)
          continue;
        // One crossing on the axis proves the pair; a second one would only repeat the constraint.
        if (add_symmetric(l1, l2, x, list) != 0) {
          result = 1;
          break;
        }
      }
    }
  }
  return result;
}

int zrv2_prune_symmetry_tangent_points(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x, ZRV2_d_node_list* list) {
  if (a == nullptr || b == nullptr || !is_line(x)) return 0;
  int result = 0;
  for (const Link& on_a : links_of(a, COINCIDENT)) {
    ZRV2_g_node* const l = on_a.far;
    if (!is_line(l)) continue;
    for (const Link& touch : links_of(l, TANGENT)) {
      ZRV2_g_node* const c = touch.far;
      if (!is_circle(c)) continue;
      const Links on_c = links_of(c, COINCIDENT);
      for (const Link& at_b : on_c) {
        ZRV2_g_node* const tb = at_b.far;
        if (!is_point(tb) || one_class(tb, a) || one_class(tb, b) || !lies_on(tb, l)) continue;
        for (const Link& at_e : on_c) {
          ZRV2_g_node* const e = at_e.far;
          if (!is_point(e) || one_class(e, a) || one_class(e, b) || one_class(e, tb)) continue;
          if (tb->mirrors_through(e, x) != 0 || !zrv2_same_equal_group(a, tb, b, e)) continue;
          ZRV2_g_node* const h = line_of(b, e);
          if (h == nullptr || one_class(h, l) || same_direction(h, l)) continue;
          if (zrv2_find_tangent_in_class(h, c, nullptr, nullptr) == 0) continue;
          result |= add_symmetric(tb, e, x, list);
        }
      }
    }
  }
  return result;
}

int zrv2_prune_symmetry_point_pairs(ZRV2_d_node_list* walked, ZRV2_d_node_list* target) {
  int result = 0;
  walk_list(walked, [&](ZRV2_d_node* d) {
    if (d->kind != AXIS_SYMMETRY || !counts_and_active(d)) return false;
    ZRV2_g_node* const a = d->get_star_first_end();
    if (!is_point(a)) return false;
    ZRV2_g_node* const b = d->get_star_second_end();
    ZRV2_g_node* const x = d->first_end_node();
    result |= zrv2_prune_symmetry_lines_meeting_on_axis(a, b, x, target);
    result |= zrv2_prune_symmetry_tangent_points(a, b, x, target);
    return false;
  });
  return result;
}
