// Equal distances between lines and point pairs: equal segments between two pairs of points, points
// at the group distance from a line, and lines at the group distance from each other give PARALLEL,
// PERPENDICULAR, IDENTICAL and SYMMETRIC constraints. Sides are told apart from current positions.

#include <cmath>
#include <vector>

#include "graph/geometry_graph_algorithms.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/class_link_search.h"
#include "prune/equal_distance_common.h"
#include "prune/equal_distance_geometry_tests.h"
#include "prune/equal_distance_rules.h"

using namespace zrv2_eqd;

namespace {

std::vector<ZRV2_d_node*> members_of(ZRV2_g_node* group_node) {
  std::vector<ZRV2_d_node*> out;
  ZRV2_equal_size* const group = group_node != nullptr && group_node->as_equal_size() != nullptr
                                     ? static_cast<ZRV2_equal_size*>(group_node->as_equal_size())
                                     : nullptr;
  if (group == nullptr) return out;
  const int bound = group->member_count();
  ZRV2_hes_node* link = group->first_member_link();
  for (int n = 0; link != nullptr && n < bound; ++n, link = group->next_member_link(link))
    if (ZRV2_d_node* const m = link->member()) out.push_back(m);
  return out;
}

bool point_ends(ZRV2_d_node* m, ZRV2_g_node*& a, ZRV2_g_node*& b) {
  a = m->first_end_node();
  b = m->second_end_node();
  return is_point(a) && is_point(b);
}

V unit_between(const V& from, const V& to) {
  V u;
  V::unit(u, minus(to, from));
  return u;
}

// Adds PARALLEL from the first line of the pair to the second when the gate holds and the pair is
// not known perpendicular.
int add_parallel_pair(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_d_node_list* internal) {
  if (first == nullptr || second == nullptr || !gate(first, second) || perpendicular(first, second)) return 0;
  return first->add_constraint(PARALLEL, second, internal, nullptr, nullptr) != nullptr ? 1 : 0;
}

int pair_parallels(int v, ZRV2_g_node* l1, ZRV2_g_node* l2, ZRV2_g_node* x, ZRV2_g_node* y,
                   ZRV2_d_node_list* internal) {
  if (v == 2) return add_parallel_pair(x, y, internal);
  if (v == 3) return add_parallel_pair(l1, l2, internal);
  return 0;
}

}  // namespace

// ---- quadrilaterals with two equal sides ----

int zrv2_classify_equal_quadrilateral(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d, ZRV2_g_node* l1,
                                      ZRV2_g_node* l2, ZRV2_g_node* x, ZRV2_g_node* y) {
  if (parallel(l1, l2)) {
    if (parallel(x, y)) return 4;
    // AB and CD equal and parallel: a parallelogram unless AC and BD cross between the points.
    return zrv2_intersection_separates_pair(x, a, c, y, b, d) ? 0 : 2;
  }
  if (!parallel(x, y)) return 0;
  if (zrv2_intersection_separates_pair(l1, a, b, l2, c, d)) return 0;
  return zrv2_directions_straddle_normal(x, y, l1, l2) ? 1 : 3;
}

int zrv2_quadrilateral_parallels_in_group(ZRV2_g_node* group, ZRV2_d_node_list* internal) {
  const std::vector<ZRV2_d_node*> members = members_of(group);
  if (members.size() < 2) return 0;
  int result = 0;
  for (std::size_t i = 0; i + 1 < members.size(); ++i) {
    ZRV2_g_node *a, *b;
    if (!is_active(members[i]->first_link()) || !point_ends(members[i], a, b) || one_class(a, b)) continue;
    ZRV2_g_node* const l1 = line_through(a, b);
    if (l1 == nullptr) continue;
    for (std::size_t j = i + 1; j < members.size(); ++j) {
      ZRV2_g_node *c, *d;
      if (!is_active(members[j]->first_link()) || !point_ends(members[j], c, d)) continue;
      if (one_class(a, c) || one_class(a, d) || one_class(b, c) || one_class(b, d) || one_class(c, d)) continue;
      ZRV2_g_node* const l2 = line_through(c, d);
      if (l2 == nullptr || one_class(l2, l1)) continue;
      ZRV2_g_node* const l = line_through(a, c);
      ZRV2_g_node* const m = line_through(a, d);
      ZRV2_g_node* const o = line_through(b, c);
      ZRV2_g_node* const t = line_through(b, d);
      if ((l == nullptr && m == nullptr) || (o == nullptr && t == nullptr)) continue;
      int added = 0;
      if (l != nullptr && t != nullptr && !one_class(l, t))
        added = pair_parallels(zrv2_classify_equal_quadrilateral(a, b, c, d, l1, l2, l, t), l1, l2, l, t, internal);
      if (added == 0 && m != nullptr && o != nullptr && !one_class(m, o))
        added = pair_parallels(zrv2_classify_equal_quadrilateral(a, b, d, c, l1, l2, m, o), l1, l2, m, o, internal);
      if (added == 0) continue;
      // Both pairs of opposite sides are now parallel: a parallelogram, whose side CD is as long as
      // AB whatever the group says. The member CD repeats AB and goes.
      members[j]->release_with_status(PRUNED);
      result = 1;
    }
  }
  return result;
}

// ---- crossing segment of a strip ----

int zrv2_strip_crossing_perpendiculars_at(ZRV2_g_node* m, ZRV2_d_node_list* internal) {
  if (!is_line(m)) return 0;
  const Links distances = links_of(m, DISTANCE);
  const Links on_m = links_of(m, COINCIDENT);
  if (distances.empty() || on_m.empty()) return 0;
  int result = 0;
  for (const Link& md : distances) {
    ZRV2_g_node* const n = md.far;
    if (!is_member(md.d) || !is_line(n)) continue;
    ZRV2_stack<ZRV2_h_node> on_n;
    n->collect_constraints_of_kind(COINCIDENT, on_n);
    if (on_n.count() == 0) continue;
    for (const Link& k : on_m) {
      if (k.d->kind != COINCIDENT) continue;
      ZRV2_g_node* const a = k.far;
      ZRV2_g_node* const b = zrv2_equal_group_partner(m, n, a);
      if (!is_point(b) || zrv2_find_link_to_class(on_n, b, 0) == nullptr) continue;
      ZRV2_g_node* const ab = line_through(a, b);
      if (ab == nullptr || perpendicular(ab, m) || !gate(m, ab)) continue;
      // A on M and B on N with |AB| the strip width: AB is the common perpendicular. Once it is
      // said, |AB| is the width whatever the group says, so the member between A and B repeats the
      // strip's member and goes.
      ZRV2_d_node* const repeated = member_in_group_between(a, b, md.d);
      if (repeated == nullptr || repeated == md.d) continue;
      if (m->add_constraint(PERPENDICULAR, ab, internal, nullptr, nullptr) == nullptr) continue;
      repeated->release_with_status(PRUNED);
      result = 1;
    }
  }
  return result;
}

int zrv2_prune_strip_crossing_perpendiculars(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  if (unknown == nullptr) return 0;
  int result = 0;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (is_line(g) && zrv2_strip_crossing_perpendiculars_at(g, internal) != 0) result = 1;
  });
  return result;
}

// ---- identical strip lines ----

int zrv2_strip_identical_lines_at(ZRV2_h_node* end, ZRV2_d_node_list* internal) {
  ZRV2_g_node* const x = end != nullptr ? end->owner_node() : nullptr;
  ZRV2_g_node* const y = zrv2_walk::far_node(end);
  if (!is_point(x) || !is_point(y)) return 0;
  ZRV2_g_node* const l = line_through(x, y);
  if (l == nullptr) return 0;
  const Links at_y = links_of(y, COINCIDENT);
  if (at_y.empty()) return 0;
  int result = 0;
  for (const Link& km : links_of(x, COINCIDENT)) {
    ZRV2_g_node* const m = km.far;
    if (!is_line(m) || !perpendicular(m, l)) continue;
    for (const Link& kn : at_y) {
      ZRV2_g_node* const n = kn.far;
      if (!is_line(n) || !perpendicular(n, l)) continue;
      const double linear = linear_of(n);
      const double angular = angular_of(n);
      for (const Link& ke : links_of(m, COINCIDENT)) {
        ZRV2_g_node* const e = ke.far;
        if (!is_point(e) || one_class(e, x) || one_class(e, y)) continue;
        ZRV2_g_node* const g = zrv2_equal_group_partner(x, y, e);
        if (g == nullptr || one_class(g, x) || one_class(g, y)) continue;
        ZRV2_g_node* const eg = line_through(e, g);
        if (eg == nullptr || !parallel(eg, l) || one_class(eg, l)) continue;
        for (const Link& kt : links_of(g, COINCIDENT)) {
          ZRV2_g_node* const t = kt.far;
          if (!is_line(t) || !parallel(t, n) || one_class(t, n) || !gate(n, t)) continue;
          const V u1 = unit_between(point_of(x), point_of(y));
          const V u2 = unit_between(point_of(e), point_of(g));
          if (dot(u1, u2) < -angular) continue;
          // XY and eg are equal, parallel and point one way from M: the far lines are one.
          if (!strictly_one_side(point_of(y), point_of(g), line_point_of(m), line_direction_of(m), linear)) continue;
          if (n->add_constraint(IDENTICAL, t, internal, nullptr, nullptr) != nullptr) result = 1;
        }
      }
    }
  }
  return result;
}

// ---- points at the group distance from a line ----

int zrv2_equidistant_point_parallels_at(ZRV2_h_node* end, ZRV2_d_node_list* internal) {
  ZRV2_g_node* const m = end != nullptr ? end->owner_node() : nullptr;
  ZRV2_g_node* const p = zrv2_walk::far_node(end);
  if (!is_line(m) || !is_point(p)) return 0;
  int result = 0;
  for (const Link& pq : links_of(p, DISTANCE)) {
    ZRV2_g_node* const q = pq.far;
    if (zrv2_not_in_main_d_node_list(pq.d) != 0 || !is_point(q)) continue;
    if (!zrv2_same_equal_group(m, p, m, q)) continue;
    ZRV2_g_node* const n = line_through(p, q);
    if (n == nullptr || parallel(n, m) || perpendicular(n, m) || !gate(m, n)) continue;
    // Two points at one distance from M on the same side: their line runs parallel to M. Once it
    // does, Q is as far from M as P, so the member from M to Q repeats the one from M to P and goes.
    if (!strictly_one_side(point_of(p), point_of(q), line_point_of(m), line_direction_of(m), linear_of(m))) continue;
    ZRV2_d_node* const kept = member_in_group_between(m, p, zrv2_walk::constraint_of(end));
    ZRV2_d_node* const repeated = kept != nullptr ? member_in_group_between(m, q, kept) : nullptr;
    if (repeated == nullptr || repeated == kept) continue;
    if (m->add_constraint(PARALLEL, n, internal, nullptr, nullptr) == nullptr) continue;
    repeated->release_with_status(PRUNED);
    result = 1;
  }
  return result;
}

// ---- symmetric lines about a line ----

ZRV2_g_node* zrv2_fixed_anchor_of_line(ZRV2_g_node* line) {
  if (line == nullptr) return nullptr;
  if (ZRV2_g_node* const fixed = line->find_fixed_through_identities(nullptr, nullptr)) return fixed;
  for (const Link& k : links_of(line, DISTANCE)) {
    if (k.d->as_renormalise() != nullptr || k.d->test_flag(ZRV2_d_node::kRigidDimension) || is_member(k.d) ||
        k.d->has_variable_link() != 0 || !is_line(k.far))
      continue;
    if (ZRV2_g_node* const fixed = k.far->find_fixed_through_identities(nullptr, nullptr)) return fixed;
  }
  return nullptr;
}

int zrv2_symmetric_line_pairs_at(ZRV2_g_node* l, ZRV2_d_node_list* internal) {
  if (!is_line(l)) return 0;
  const Links distances = equality_links_of(l);
  if (distances.size() < 2) return 0;
  const double linear = linear_of(l);
  const double angular = angular_of(l);
  int result = 0;
  for (std::size_t i = 0; i < distances.size(); ++i) {
    ZRV2_g_node* const m = distances[i].far;
    if (!is_line(m)) continue;
    ZRV2_g_node* const anchor_m = zrv2_fixed_anchor_of_line(m);
    if (anchor_m == nullptr || one_class(anchor_m, l)) continue;
    for (std::size_t j = i + 1; j < distances.size(); ++j) {
      ZRV2_g_node* const n = distances[j].far;
      if (number_of(distances[j].d) != number_of(distances[i].d) || !is_line(n)) continue;
      if (!gate(m, n, l) || m->mirrors_through(n, l) != 0) continue;
      ZRV2_g_node* const anchor_n = zrv2_fixed_anchor_of_line(n);
      if (anchor_n == nullptr || one_class(anchor_n, l)) continue;
      const V p = line_point_of(l);
      const V dm = line_direction_of(m);
      V dn = line_direction_of(n);
      if (dot(dm, dn) < -angular) dn = V(-dn.x, -dn.y);
      const double sm = cross(minus(p, line_point_of(m)), dm);
      const double sn = cross(minus(p, line_point_of(n)), dn);
      // L on one side of both lines: they are not mirror images about it.
      if ((sm < -linear && sn < -linear) || (sm > linear && sn > linear)) continue;
      if (m->new_constraint(n, SYMMETRIC, internal, l, 1, nullptr) != nullptr) result = 1;
    }
  }
  return result;
}

// ---- identical lines at the group distance ----

int zrv2_parallel_pair_identities_at(ZRV2_d_node* member, ZRV2_d_node_list* internal) {
  if (!is_member(member) || !is_active(member->first_link())) return 0;
  ZRV2_g_node* const m = member->first_end_node();
  ZRV2_g_node* const n = member->second_end_node();
  if (!is_line(m) || !is_line(n)) return 0;
  int result = 0;
  for (const Link& kx : links_of(m, COINCIDENT)) {
    ZRV2_g_node* const x = kx.far;
    if (!is_point(x) || count_of(x, COINCIDENT) < 2) continue;
    for (const Link& kc : links_of(x, COINCIDENT)) {
      ZRV2_g_node* const c = kc.far;
      if (!is_line(c) || one_class(c, m) || one_class(c, n)) continue;
      ZRV2_g_node* const e = zrv2_equal_group_partner(m, n, c);
      if (!is_line(e)) continue;
      ZRV2_g_node* const f = zrv2_find_common_coincident_point(n, e, nullptr, nullptr, nullptr);
      if (f == nullptr) continue;
      ZRV2_g_node* const g = line_through(x, f);
      if (g == nullptr || !(perpendicular(g, m) || perpendicular(g, c))) continue;
      if (m->add_constraint(IDENTICAL, c, internal, nullptr, nullptr) != nullptr) result = 1;
    }
  }
  return result;
}

int zrv2_prune_parallel_pair_identities(ZRV2_d_node_list* internal) {
  if (internal == nullptr) return 0;
  int result = 0;
  internal->for_each_flat([&](ZRV2_v_node* v) {
    if (zrv2_parallel_pair_identities_at(v->as_d_node(), internal) != 0) result = 1;
  });
  return result;
}
