/*
 * Starts from one equal-distance constraint, or one of its end links, and releases constraints
 * with status PRUNED whose distance already follows from the figure around them. Each rule reads
 * the ends of its starting member, gathers the lines, points or circles around them through the
 * graph, and answers 0 as soon as a premise is absent. The hexagon and offset-curve rules release
 * while they walk; the concentric rule collects first and releases afterwards. Nothing is
 * remembered between calls except through the graph itself.
 */
#include "prune/equal_member_figure_rules.h"

#include <cmath>
#include <vector>

#include "nodes/node_reads.h"
#include "prune/equal_distance_common.h"
#include "prune/group_member_walk.h"
#include "prune/offset_rule_steps.h"

using namespace zrv2_eqd;

namespace {

bool distinct(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != b && !one_class(a, b); }
// Two null nodes fail both tests, so this is not the plain negation of distinct().
bool same(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != nullptr && (a == b || one_class(a, b)); }
bool numbered(ZRV2_d_node* d, int number) { return is_member(d) && number_of(d) == number; }

// Walks g's COINCIDENT partners and keeps the last that `accept` takes; null when none.
template <class Accept>
ZRV2_g_node* last_partner(ZRV2_g_node* g, Accept&& accept) {
  ZRV2_g_node* kept = nullptr;
  for (const Link& k : links_of(g, COINCIDENT))
    if (accept(k.far)) kept = k.far;
  return kept;
}

using zrv2_node_reads::fixed_of;

double radius_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? geometry->circle_radius(1) : 0.0;
}

}  // namespace

// With side 1, take H1 = (0,0) and H2 = (1,0), so ell is y = 0 and m, its perpendicular at H2, is
// x = 1. H3 = (1.5, 0.866), H4 = (1, 1.732) on m, H5 = (0, 1.732) and H6 = (-0.5, 0.866) pass the
// tests, with H4H5 and H3H6 parallel to ell. The other five sides and these directions already
// give H4H5 its length.
int zrv2_prune_regular_hexagon_side(ZRV2_d_node* e) {
  ZRV2_g_node* const h1 = e != nullptr ? e->first_end_node() : nullptr;
  ZRV2_g_node* const h2 = e != nullptr ? e->second_end_node() : nullptr;
  if (!is_point(h1) || h2 == nullptr) return 0;
  ZRV2_g_node* ell = nullptr;
  for (const Link& k : links_of(h2, COINCIDENT)) {
    if (!lies_on(h1, k.far)) continue;
    ell = k.far;
    break;
  }
  if (ell == nullptr) return 0;
  ZRV2_g_node* const m = last_partner(h2, [&](ZRV2_g_node* g) { return perpendicular(g, ell); });
  if (m == nullptr) return 0;
  const int k = number_of(e);
  int count = 0;
  for (const Link& k3 : links_of(h2, DISTANCE)) {
    ZRV2_g_node* const h3 = k3.far;
    if (!numbered(k3.d, k) || !distinct(h3, h1)) continue;
    for (const Link& k4 : links_of(h3, DISTANCE)) {
      ZRV2_g_node* const h4 = k4.far;
      if (!numbered(k4.d, k) || !distinct(h4, h2) || !distinct(h4, h1) || !lies_on(h4, m)) continue;
      for (const Link& k5 : links_of(h4, DISTANCE)) {
        ZRV2_g_node* const h5 = k5.far;
        ZRV2_d_node* const f = k5.d;
        if (!numbered(f, k) || !distinct(h5, h3) || !distinct(h5, h2) || !distinct(h5, h1)) continue;
        if (last_partner(h5, [&](ZRV2_g_node* g) { return lies_on(h4, g) && parallel(g, ell); }) == nullptr) continue;
        for (const Link& k6 : links_of(h5, DISTANCE)) {
          ZRV2_g_node* const h6 = k6.far;
          if (!numbered(k6.d, k) || !distinct(h6, h4) || !distinct(h6, h3) || !distinct(h6, h2) || !distinct(h6, h1))
            continue;
          if (last_partner(h6, [&](ZRV2_g_node* g) { return lies_on(h3, g) && parallel(g, ell); }) == nullptr) continue;
          // The ring has to close on H1's class with the same number; without that side nothing is
          // released.
          for (const Link& k1 : links_of(h6, DISTANCE)) {
            if (!one_class(k1.far, h1) || !numbered(k1.d, k)) continue;
            f->release_with_status(PRUNED);
            ++count;
          }
        }
      }
    }
  }
  return count;
}

int zrv2_prune_fixed_concentric_offsets(ZRV2_d_node* e) {
  ZRV2_g_node* const a = e != nullptr ? e->first_end_node() : nullptr;
  ZRV2_g_node* const b = e != nullptr ? e->second_end_node() : nullptr;
  ZRV2_g_node* x = fixed_of(a);
  ZRV2_g_node* y = b;
  // The first end is tried as the fixed circle before the second; y is the opposite end in either
  // case.
  if (x == nullptr) {
    x = fixed_of(b);
    y = a;
  }
  if (x == nullptr || !is_circle(x) || !is_circle(y) || !concentric(x, y)) return 0;
  const double t = linear_of(x);
  const double rx = radius_of(x);
  const double ry = radius_of(y);
  std::vector<ZRV2_d_node*> implied;
  for (ZRV2_d_node* const member : zrv2_group_walk::members_in_order(e)) {
    if (member == e) continue;
    ZRV2_g_node* const p = member->first_end_node();
    ZRV2_g_node* const q = member->second_end_node();
    ZRV2_g_node* x2 = fixed_of(p);
    ZRV2_g_node* y2 = q;
    if (x2 == nullptr) {
      x2 = fixed_of(q);
      y2 = p;
    }
    if (x2 == nullptr || !is_circle(x2) || y2 == nullptr) continue;
    if (same(x2, x) && same(y2, y)) continue;
    if (!same_radius(y, y2) || !concentric(x2, y2)) continue;
    const double rx2 = radius_of(x2);
    if (std::fabs(rx - rx2) > t) continue;
    // Both concentric circles must lie on the same side of their fixed circle. With rx = rx2 = 10,
    // t = 0.001 and ry = 8, the test 8 < 9.999 is true, so y2 must also be smaller than 9.999.
    if ((ry < rx - t) != (radius_of(y2) < rx2 - t)) continue;
    implied.push_back(member);
  }
  int count = 0;
  // Releases wait until the whole group has been read, and a release that answers 0 is not
  // counted.
  for (auto it = implied.rbegin(); it != implied.rend(); ++it)
    if ((*it)->release_with_status(PRUNED) != 0) ++count;
  return count;
}

// A line l1 touching g1 at help point m is paired with a parallel line l2 that carries a point of
// g2 at the same curve point. The gap between the lines is then the offset between the curves
// there, so their member repeats E.
int zrv2_prune_offset_curve_line_distance(ZRV2_h_node* end) {
  using namespace zrv2_offset_steps;
  ZRV2_d_node* const e = zrv2_walk::constraint_of(end);
  ZRV2_g_node* const g1 = end != nullptr ? end->owner_node() : nullptr;
  ZRV2_g_node* const g2 = zrv2_walk::far_node(end);
  if (e == nullptr || g1 == nullptr || g2 == nullptr) return 0;
  if (g1->is_offset_g_node() == 0 && g2->is_offset_g_node() == 0) return 0;
  if (root_of(g1) != root_of(g2)) return 0;
  ZRV2_g_node* const group = group_of(e);
  if (group == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> stack;
  g1->collect_constraints_of_kinds(DERIV1_DIR, TANGENT, stack);
  int count = 0;
  for (const Link& kb : from_stack(stack)) {
    ZRV2_g_node* const l1 = kb.far;
    ZRV2_d_node* const b = kb.d;
    if (!is_line(l1) || !has_flag(b, kFreeHelpFlag)) continue;
    if (b->kind != TANGENT && b->as_equal_der_d_node() == nullptr) continue;
    ZRV2_p_node* const m = free_help(g1, b);
    if (m == nullptr) continue;
    // One release per touching line: the inner break leaves the points of l2, and this mark then
    // ends the walk over l1's distances.
    bool released = false;
    for (const Link& ke : zrv2_eqd::links_of(l1, DISTANCE)) {
      ZRV2_g_node* const l2 = ke.far;
      if (released) break;
      if (group_of(ke.d) != group || !is_line(l2) || !parallel(l2, l1)) continue;
      for (const Link& kg : zrv2_eqd::links_of(l2, COINCIDENT)) {
        ZRV2_g_node* const g = kg.far;
        ZRV2_d_node* q = nullptr;
        if (!is_point(g) || g->find_coincident_constraint(g2, &q, nullptr) == 0 || !has_flag(q, kFreeHelpFlag))
          continue;
        ZRV2_p_node* const o = free_help(g2, q);
        if (o == nullptr || !same_point_of(g1, m, o)) continue;
        if (ke.d->release_with_status(PRUNED) != 0) ++count;
        released = true;
        break;
      }
    }
  }
  return count;
}
