/*
 * Releases members of an equal-distance group whose value the tangencies around a circle K already
 * force. Each rule starts from K, follows its TANGENT and COINCIDENT links to a configuration in
 * which two lengths must be equal, checks that the constraints stating them belong to one group,
 * and releases one so that the other keeps carrying the value. The centre-radius and
 * centre-on-circle rules stop at their first match and answer 0 or 1; the others go on through K's
 * links and answer a count.
 */
#include "prune/circle_tangent_member_rules.h"

#include <cmath>

#include "prune/equal_distance_common.h"
#include "prune/redundancy_shared_queries.h"

using namespace zrv2_eqd;

namespace {

// Two different nodes of one class count as the same geometry, so a configuration cannot be
// matched by a line or point standing in for itself.
bool distinct(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != b && !one_class(a, b); }
int release(ZRV2_d_node* d) { return d != nullptr && d->release_with_status(PRUNED) != 0 ? 1 : 0; }

// The first COINCIDENT partner of K that lies on the line.
ZRV2_g_node* first_on(ZRV2_g_node* k, ZRV2_g_node* line) {
  // On a line tangent to K such a point is the touch point, which is how the fixed-pair rule uses
  // it.
  for (const Link& kp : links_of(k, COINCIDENT))
    if (lies_on(kp.far, line)) return kp.far;
  return nullptr;
}

}  // namespace

// Tangency puts L at exactly one radius from the centre O. If O-L and O-K are in one group, O-K
// adds nothing: with O-L at 5, touching L already gives K radius 5.
int zrv2_prune_centre_radius_member(ZRV2_g_node* k) {
  ZRV2_g_node* const o = centre_of(k);
  ZRV2_d_node* const s = o != nullptr ? zrv2_find_equal_d_node_between(o, k) : nullptr;
  ZRV2_g_node* const g = group_of(s);
  if (g == nullptr) return 0;
  for (const Link& kl : links_of(k, TANGENT)) {
    ZRV2_g_node* const l = kl.far;
    if (!is_line(l) || !zrv2_has_equal_constraints(l)) continue;
    ZRV2_d_node* const m = zrv2_find_equal_d_node_between(o, l);
    if (m != nullptr && group_of(m) == g) return release(s);
    // A line through O at the group's distance from L serves as well as O itself, because its
    // distance to L is again the radius of K.
    for (const Link& kb : links_of(o, COINCIDENT)) {
      if (!is_line(kb.far)) continue;
      ZRV2_d_node* const mb = zrv2_find_equal_d_node_between(l, kb.far);
      if (mb != nullptr && group_of(mb) == g) return release(s);
    }
  }
  return 0;
}

// Two tangents from a corner X to K have equal lengths. If the fixed points F1 and F2 are also
// equally far from X, the touch points T1 and T2 lie equally far from them. With X at (0,0), F1
// (10,0), F2 (0,10) and touch points (3,0) and (0,3), both distances are 7, so T2-F2 follows from
// T1-F1.
int zrv2_prune_fixed_tangent_pair_member(ZRV2_g_node* k) {
  if (k == nullptr || count_of(k, COINCIDENT) < 2) return 0;
  const double angular = angular_of(k);
  const double linear = linear_of(k);
  const Links tangents = links_of(k, TANGENT);
  int count = 0;
  for (std::size_t i = 0; i < tangents.size(); ++i) {
    ZRV2_g_node* const l1 = tangents[i].far;
    V d1;
    if (!is_line(l1) || l1->implied_fixed_direction(&d1) == 0) continue;
    ZRV2_g_node* const f1 = zrv2_line_fixed_point(l1);
    if (f1 == nullptr) continue;
    ZRV2_g_node* const t1 = first_on(k, l1);
    if (t1 == nullptr) continue;
    for (std::size_t j = i + 1; j < tangents.size(); ++j) {
      ZRV2_g_node* const l2 = tangents[j].far;
      V d2;
      if (!is_line(l2) || !distinct(l2, l1) || l2->implied_fixed_direction(&d2) == 0) continue;
      // Parallel tangents have no corner to measure from.
      if (std::fabs(cross(d1, d2)) < angular) continue;
      ZRV2_g_node* const f2 = zrv2_line_fixed_point(l2);
      if (f2 == nullptr) continue;
      const V p = minus(point_of(f1), point_of(f2));
      // Compares how far F2 is from L1 with how far F1 is from L2; these agree when both points
      // are equally far from the corner. In the example above p is (10,-10) and both cross
      // products have size 10.
      if (std::fabs(std::fabs(cross(d1, p)) - std::fabs(cross(d2, p))) > linear) continue;
      ZRV2_g_node* const t2 = first_on(k, l2);
      if (t2 == nullptr) continue;
      ZRV2_d_node* const u = zrv2_find_equal_d_node_between(t1, f1);
      ZRV2_d_node* const v = zrv2_find_equal_d_node_between(t2, f2);
      if (u == nullptr || v == nullptr || number_of(u) != number_of(v)) continue;
      v->release_with_status(PRUNED);
      ++count;
    }
  }
  return count;
}

// K touches circle N, and N keeps the group's distance from a circle M through the centre O. With
// M of radius 10 and N of radius 13 about one centre, K reaches from O on M to N with radius 3, so
// the radius member O-K is implied.
int zrv2_prune_centre_on_circle_radius(ZRV2_g_node* k) {
  ZRV2_g_node* const o = centre_of(k);
  ZRV2_d_node* const r = o != nullptr ? zrv2_find_equal_d_node_between(o, k) : nullptr;
  if (r == nullptr) return 0;
  for (const Link& kn : links_of(k, TANGENT)) {
    if (!is_circle(kn.far)) continue;
    for (const Link& km : links_of(kn.far, DISTANCE)) {
      ZRV2_g_node* const m = km.far;
      if (!same_group(km.d, r) || !is_circle(m) || !distinct(m, k)) continue;
      if (o->is_known_coincident(m, nullptr)) return release(r);
    }
  }
  return 0;
}

// With perpendicular tangents, each touch point is one radius from the other tangent. For radius 5
// about (0,0), with tangents y=-5 and x=-5, the touch points (0,-5) and (-5,0) are both 5 from the
// opposite line, so the second member goes.
int zrv2_prune_perpendicular_tangent_member(ZRV2_g_node* k, ZRV2_stack<ZRV2_h_node>& coincident) {
  const Links tangents = links_of(k, TANGENT);
  if (tangents.size() < 2) return 0;
  const auto on_k = [&](ZRV2_g_node* t) { return k->find_coincident_constraint(t, nullptr, &coincident) != 0; };
  int count = 0;
  for (std::size_t i = 0; i < tangents.size(); ++i) {
    ZRV2_g_node* const l1 = tangents[i].far;
    if (!is_line(l1) || !zrv2_has_equal_constraints(l1)) continue;
    for (std::size_t j = i + 1; j < tangents.size(); ++j) {
      ZRV2_g_node* const l2 = tangents[j].far;
      if (!is_line(l2) || !perpendicular(l2, l1)) continue;
      for (const Link& k1 : links_of(l2, DISTANCE)) {
        ZRV2_g_node* const t1 = k1.far;
        if (!is_member(k1.d) || !is_point(t1) || !on_k(t1) || !lies_on(t1, l1)) continue;
        for (const Link& k2 : links_of(l1, DISTANCE)) {
          ZRV2_g_node* const t2 = k2.far;
          if (!same_group(k2.d, k1.d) || !is_point(t2) || !distinct(t2, t1) || !on_k(t2) || !lies_on(t2, l2)) continue;
          count += release(k2.d);
        }
      }
    }
  }
  return count;
}

// Far ends in the passed stack are taken as lying on K without a test, so it must hold K's own
// COINCIDENT links. Tangents L1 and L2 stand a diameter apart, touching at A and T; a circle V
// about A through T therefore has the diameter as radius. With K of radius 5, L1-L2 is 10 and so
// is V's radius, making the member V-A redundant.
int zrv2_prune_diameter_circle_member(ZRV2_g_node* k, ZRV2_stack<ZRV2_h_node>& coincident) {
  if (k == nullptr) return 0;
  int count = 0;
  for (const Link& ka : from_stack(coincident)) {
    ZRV2_g_node* const a = ka.far;
    for (const Link& k1 : links_of(a, COINCIDENT)) {
      ZRV2_g_node* const l1 = k1.far;
      if (is_point(l1) || !tangent_to(k, l1)) continue;
      for (const Link& k2 : links_of(l1, DISTANCE)) {
        ZRV2_g_node* const l2 = k2.far;
        if (is_point(l2) || !tangent_to(k, l2) || !is_member(k2.d)) continue;
        const int number = number_of(k2.d);
        for (const Link& kt : links_of(l2, COINCIDENT)) {
          ZRV2_g_node* const t = kt.far;
          if (!is_point(t) || !lies_on(t, k)) continue;
          for (const Link& kv : links_of(t, COINCIDENT)) {
            ZRV2_g_node* const v = kv.far;
            if (!is_circle(v) || !concentric(v, a)) continue;
            for (const Link& kd : links_of(v, DISTANCE)) {
              if (!one_class(kd.far, a) || !is_member(kd.d) || number_of(kd.d) != number) continue;
              kd.d->release_with_status(PRUNED);
              ++count;
            }
          }
        }
      }
    }
  }
  return count;
}

// P and Q lie on two parallel tangents of K, on a line J perpendicular to them, so P-Q is the
// diameter. R and S on J span parallel tangents of a circle Z of equal radius, so R-S is the same
// length: radius 4 gives 8 for both, and R-S is released.
int zrv2_prune_parallel_tangent_diameters(ZRV2_g_node* k) {
  if (k == nullptr || count_of(k, TANGENT) < 2) return 0;
  int count = 0;
  for (const Link& k1 : links_of(k, TANGENT)) {
    ZRV2_g_node* const l1 = k1.far;
    if (!is_line(l1)) continue;
    for (const Link& kp : links_of(l1, COINCIDENT)) {
      ZRV2_g_node* const p = kp.far;
      if (!is_point(p)) continue;
      for (const Link& kq : links_of(p, DISTANCE)) {
        ZRV2_g_node* const q = kq.far;
        if (!is_member(kq.d) || !is_point(q)) continue;
        const int number = number_of(kq.d);
        ZRV2_g_node* const j = line_through(p, q);
        if (j == nullptr || !perpendicular(j, l1)) continue;
        // Q must be on J and the second tangent, and J must carry P, Q, R and S; smaller counts
        // cannot match, so the deeper loops are skipped.
        if (count_of(q, COINCIDENT) < 2 || count_of(j, COINCIDENT) < 4) continue;
        for (const Link& kl : links_of(q, COINCIDENT)) {
          ZRV2_g_node* const l1b = kl.far;
          if (!is_line(l1b) || !distinct(l1b, j) || !parallel(l1b, l1) || !tangent_to(k, l1b)) continue;
          for (const Link& kr : links_of(j, COINCIDENT)) {
            ZRV2_g_node* const r = kr.far;
            if (!is_point(r) || !distinct(r, p) || !distinct(r, q)) continue;
            for (const Link& ks : links_of(r, DISTANCE)) {
              ZRV2_g_node* const s = ks.far;
              if (!is_member(ks.d) || number_of(ks.d) != number || !is_point(s)) continue;
              if (!distinct(s, p) || !distinct(s, q) || !lies_on(s, j) || count_of(r, COINCIDENT) < 2) continue;
              // The first matching pair of tangents of an equal circle through R and S releases R-S.
              const auto repeated = [&] {
                for (const Link& kw : links_of(r, COINCIDENT)) {
                  ZRV2_g_node* const w = kw.far;
                  if (!is_line(w) || !distinct(w, j) || !distinct(w, l1) || !distinct(w, l1b) || !parallel(w, l1))
                    continue;
                  for (const Link& kz : links_of(w, TANGENT)) {
                    ZRV2_g_node* const z = kz.far;
                    if (!is_circle(z) || !distinct(z, k) || !same_radius(z, k) || count_of(z, TANGENT) < 2) continue;
                    for (const Link& ky : links_of(z, TANGENT)) {
                      ZRV2_g_node* const y = ky.far;
                      if (!is_line(y) || !distinct(y, w) || !distinct(y, j) || !distinct(y, l1) || !distinct(y, l1b))
                        continue;
                      if (parallel(y, l1) && lies_on(s, y)) return true;
                    }
                  }
                }
                return false;
              };
              if (!repeated()) continue;
              ks.d->release_with_status(PRUNED);
              ++count;
            }
          }
        }
      }
    }
  }
  return count;
}
