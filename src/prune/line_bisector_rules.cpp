/*
 * Looks for equal-distance members that other constraints at one line already imply, and releases
 * them. Two independent searches start from the line's COINCIDENT links. The bisector search
 * proves the line to be the perpendicular bisector of two points and, before each release, hands
 * the member to the tangent-point rule, which needs its ends and group number. The tangent-length
 * search runs one finder twice: first freely, then held to the two directions the first run
 * returned. Both answer a count that leaves out side releases.
 */
#include "prune/line_bisector_rules.h"

#include "prune/constraint_link_record.h"
#include "prune/equal_distance_common.h"
#include "prune/redundancy_neighbour_passes.h"
#include "prune/redundancy_shared_queries.h"
#include "resolve/resolve_record.h"

using namespace zrv2_eqd;

namespace {

// A link whose record still has a null geometry_a after the description answers false, so the
// sides are compared only when both tangencies could be described.
bool touch_one_side(ZRV2_h_node* first, ZRV2_h_node* second) {
  ZRV2_resolve_record a(nullptr, nullptr, nullptr);
  ZRV2_resolve_record b(nullptr, nullptr, nullptr);
  zrv2_describe_constraint_link(first, &a);
  zrv2_describe_constraint_link(second, &b);
  return a.geometry_a != nullptr && b.geometry_a != nullptr && zrv2_tangencies_same_side(a, b);
}

// With both directions null every line passes, which makes the first tangent-length search
// unrestricted.
bool parallel_to_either(ZRV2_g_node* m, ZRV2_g_node* d1, ZRV2_g_node* d2) {
  if (d1 == nullptr && d2 == nullptr) return true;
  return parallel(m, d1) || parallel(m, d2);
}

}  // namespace

// P proves the bisector and o uses it. With Q1 (-12, 0), Q2 (12, 0) and the line x = 0, P (0, 5)
// is 13 from both; o (0, 9) is then 15 from both without a constraint saying so, and the member
// o-Q2 can go while o-Q1 stays.
int zrv2_prune_bisector_members(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
  if (line == nullptr) return 0;
  int count = 0;
  const Links on_line = from_stack(links);
  for (const Link& kp : on_line) {
    ZRV2_g_node* const p = kp.far;
    if (!zrv2_has_equal_constraints(p)) continue;
    const Links distances = links_of(p, DISTANCE);
    for (std::size_t i = 0; i < distances.size(); ++i) {
      const int k = number_of(distances[i].d);
      ZRV2_g_node* const q1 = distances[i].far;
      // Number 0 has to be passed over here: two distances without a group would otherwise match
      // each other as 0 == 0.
      if (k == 0 || !is_point(q1) || one_class(q1, p) || q1 == p) continue;
      for (std::size_t j = i + 1; j < distances.size(); ++j) {
        ZRV2_g_node* const q2 = distances[j].far;
        if (number_of(distances[j].d) != k || !is_point(q2) || one_class(q2, q1) || q2 == q1) continue;
        if (!perpendicular(line_through(q1, q2), line)) continue;
        for (const Link& ko : on_line) {
          ZRV2_g_node* const o = ko.far;
          if (!is_point(o) || o == p || one_class(o, p)) continue;
          if (!zrv2_same_equal_group(o, q1, o, q2)) continue;
          // The group test above only says that the two distances agree; the member itself is
          // fetched for its number, by which the o-Q2 members are recognised below.
          ZRV2_d_node* const u = zrv2_find_equal_d_node_between(q1, o);
          if (u == nullptr) continue;
          const int v = number_of(u);
          for (const Link& kd : links_of(o, DISTANCE)) {
            if (!is_point(kd.far) || !one_class(kd.far, q2) || number_of(kd.d) != v) continue;
            // A member that a mirror image of an earlier release already took is not counted again.
            if (kd.d->first_link() == nullptr || !kd.d->first_link()->is_active()) continue;
            // Runs before the release because it reads the member's end nodes and number.
            zrv2_prune_tangent_point_members(kd.d);
            zrv2_prune_with_mirror_images(kd.d);
            // One for each o-Q2 member; its mirror images and the tangent-point members are not
            // added.
            ++count;
          }
        }
      }
    }
  }
  return count;
}

// Radii to a common tangent line are parallel, so equal circles on one side of it have touching
// points as far apart as their centres. Centres (0, 2) and (7, 2) with radius 2 touch y = 0 at (0,
// 0) and (7, 0), 7 apart like the centres.
void zrv2_prune_tangent_point_members(ZRV2_d_node* member) {
  ZRV2_g_node* const x = member != nullptr ? member->first_end_node() : nullptr;
  ZRV2_g_node* const y = member != nullptr ? member->second_end_node() : nullptr;
  if (x == nullptr || y == nullptr) return;
  const int number = number_of(member);
  for (const Link& ka : links_of(x, CONCENTRIC)) {
    ZRV2_g_node* const a = ka.far;
    if (!is_circle(a) || a->radius_class == 0) continue;
    ZRV2_stack<ZRV2_h_node> tangents;
    zrv2_collect_active_constraints_of_kind(a, TANGENT, tangents);
    ZRV2_stack<ZRV2_h_node> coincident;
    a->collect_constraints_of_kind(COINCIDENT, coincident);
    if (tangents.count() == 0 || coincident.count() == 0) continue;
    for (const Link& kf : from_stack(tangents)) {
      ZRV2_g_node* const f = kf.far;
      if (!is_line(f)) continue;
      ZRV2_g_node* const t1 = a->find_shared_coincident_point(f, &coincident);
      if (t1 == nullptr) continue;
      ZRV2_stack<ZRV2_h_node> line_tangents;
      zrv2_collect_active_constraints_of_kind(f, TANGENT, line_tangents);
      for (const Link& kb : from_stack(line_tangents)) {
        ZRV2_g_node* const b = kb.far;
        if (!is_circle(b) || b->radius_class != a->radius_class || !concentric(b, y)) continue;
        ZRV2_g_node* const t2 = f->find_shared_coincident_point(b, nullptr);
        // The first link was collected from circle a, the second from line f; its partner turns it
        // round so that both tangencies are described from the circle. On opposite sides the
        // distances differ: centres (0, 2) and (7, -2) are about 8.06 apart, their touching points
        // 7.
        if (t2 == nullptr || !touch_one_side(kf.link, kb.link->partner)) continue;
        ZRV2_d_node* const h = zrv2_find_equal_d_node_between(t1, t2);
        if (h != nullptr && number_of(h) == number) zrv2_prune_with_mirror_images(h);
      }
    }
  }
}

// Walks X, M1, Y, C1, Z, M2, W along COINCIDENT links and stops at the first complete figure. The
// outputs are written only then, so a caller's variables keep their values when the answer is
// null.
ZRV2_d_node* zrv2_find_equal_tangent_lengths(ZRV2_g_node* line, ZRV2_g_node* x, ZRV2_g_node* d1, ZRV2_g_node* d2,
                                             ZRV2_g_node** w_out, ZRV2_g_node** m1_out, ZRV2_g_node** m2_out) {
  if (line == nullptr || x == nullptr) return nullptr;
  for (const Link& k1 : links_of(x, COINCIDENT)) {
    ZRV2_g_node* const m1 = k1.far;
    if (!is_line(m1) || !parallel_to_either(m1, d1, d2)) continue;
    for (const Link& ky : links_of(m1, COINCIDENT)) {
      ZRV2_g_node* const y = ky.far;
      if (!is_point(y) || y == x || one_class(y, x)) continue;
      const int g = zrv2_equal_group_number(x, y, nullptr);
      if (g == 0) continue;
      for (const Link& kc : links_of(y, COINCIDENT)) {
        ZRV2_g_node* const c1 = kc.far;
        if (!is_circle(c1) || !tangent_to(c1, m1)) continue;
        for (const Link& kz : links_of(c1, COINCIDENT)) {
          ZRV2_g_node* const z = kz.far;
          if (!is_point(z) || z == y || one_class(z, y)) continue;
          for (const Link& k2 : links_of(z, COINCIDENT)) {
            ZRV2_g_node* const m2 = k2.far;
            // M2 may not be parallel to M1, so when two different directions are given the lines
            // take one each, in either order.
            if (!is_line(m2) || parallel(m2, m1) || !tangent_to(c1, m2) || !parallel_to_either(m2, d1, d2)) continue;
            for (const Link& kw : links_of(m2, COINCIDENT)) {
              ZRV2_g_node* const w = kw.far;
              if (!is_point(w) || !lies_on(w, line)) continue;
              ZRV2_d_node* member = nullptr;
              if (zrv2_equal_group_number(w, z, &member) != g || member == nullptr) continue;
              if (w_out != nullptr) *w_out = w;
              if (m1_out != nullptr) *m1_out = m1;
              if (m2_out != nullptr) *m2_out = m2;
              return member;
            }
          }
        }
      }
    }
  }
  return nullptr;
}

// Equal tangent lengths in the first figure make M1 and M2 lean equally against the line. A second
// circle touching lines of the same two directions then has equal lengths already, so its member
// adds nothing.
int zrv2_prune_equal_tangent_lengths(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
  if (line == nullptr) return 0;
  int count = 0;
  const Links on_line = from_stack(links);
  for (std::size_t i = 0; i < on_line.size(); ++i) {
    ZRV2_g_node* const x = on_line[i].far;
    ZRV2_g_node* w = nullptr;
    ZRV2_g_node* m1 = nullptr;
    ZRV2_g_node* m2 = nullptr;
    if (zrv2_find_equal_tangent_lengths(line, x, nullptr, nullptr, &w, &m1, &m2) == nullptr) continue;
    for (std::size_t j = i + 1; j < on_line.size(); ++j) {
      ZRV2_g_node* const x2 = on_line[j].far;
      ZRV2_g_node* w2 = nullptr;
      ZRV2_d_node* const m = zrv2_find_equal_tangent_lengths(line, x2, m1, m2, &w2, nullptr, nullptr);
      if (m == nullptr) continue;
      // The same figure found from its other end: if X led to W, starting at W leads back to X.
      // Releasing that member would remove the equality the first figure rests on.
      if (one_class(w2, x) && one_class(x2, w)) continue;
      // Only a release that changed the member counts: a member already released elsewhere is no new change.
      if (m->release_with_status(PRUNED) != 0) ++count;
    }
  }
  return count;
}

// The per-line entries of the redundancy pass.
int zrv2_line_distance_pair_equalities(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
  return zrv2_prune_bisector_members(line, links);
}
// No null test is needed in either entry, as both rules answer 0 for a null line.
int zrv2_line_point_triple_equalities(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
  return zrv2_prune_equal_tangent_lengths(line, links);
}
