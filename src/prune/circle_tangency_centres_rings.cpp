// Sub-rules of the tangency-configuration tail rule that look at the centres of circles and the
// points where circles touch lines: a parallelogram of centres and points, a circle and its mirror
// image touching parallel lines that also touch a circle centred on the axis, and a ring of four
// equal circles in the corners of two pairs of parallel lines. Each releases (PRUNED) the
// COINCIDENT, TANGENT or equal-distance constraint that the rest already implies.

#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "prune/circle_tangency_centres_rings.h"
#include "prune/circle_tangency_subrules.h"
#include "prune/equal_distance_common.h"

using namespace zrv2_eqd;

namespace {

// Turns the release status into a countable 1 or 0, so callers can sum it; a null constraint, or
// one whose release does not answer 1, adds nothing.
int release(ZRV2_d_node* d) { return d != nullptr && d->release_with_status(PRUNED) == 1 ? 1 : 0; }
// One active link is enough: a constraint fails this test when it is null or when neither of its
// two ends is active.
bool has_active_end(ZRV2_d_node* d) {
  return d != nullptr && (is_active(d->first_link()) || is_active(d->second_link()));
}
// Accepts null on either side, so the ring rule can pass contact points and centres that its
// searches did not find and simply gets no equality back.
ZRV2_d_node* equality_between(ZRV2_g_node* x, ZRV2_g_node* y) {
  return x != nullptr && y != nullptr ? zrv2_find_equal_d_node_between(x, y) : nullptr;
}

}  // namespace

// Walks the circle's COINCIDENT links and takes the first point that also lies on the line. The
// ring rule calls it with a line tangent to the circle, where that point is the contact. Null when
// the contact has no point in the model.
ZRV2_g_node* zrv2_point_on_both(ZRV2_g_node* line, ZRV2_g_node* circle) {
  if (line == nullptr || circle == nullptr) return nullptr;
  for (const Link& k : links_of(circle, COINCIDENT))
    if (is_point(k.far) && lies_on(k.far, line)) return k.far;
  return nullptr;
}

// One side of the ring can be measured between contact points (p, q) or between centres (a, b).
// The pair p, q takes precedence; a, b is looked up only when p, q has no equality.
ZRV2_d_node* zrv2_equal_constraint_between_either(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (ZRV2_d_node* const first = equality_between(p, q)) return first;
  return equality_between(a, b);
}

// Compares each pair of the four slots and releases one equality of a pair carrying the same group
// number. Empty slots and constraints without an active end are passed over. With numbers 5, 7, 5
// and an empty slot, slots 0 and 2 match and slot 2 is released. Answers 1 if anything was
// released, not how many.
int zrv2_prune_repeated_equal_constraints(ZRV2_d_node* const equalities[4]) {
  int result = 0;
  for (int i = 0; i < 3; ++i) {
    ZRV2_d_node* const ei = equalities[i];
    if (ei == nullptr || !has_active_end(ei)) continue;
    for (int j = i + 1; j < 4; ++j) {
      ZRV2_d_node* const ej = equalities[j];
      if (ej == nullptr || !has_active_end(ej) || number_of(ej) != number_of(ei)) continue;
      // One of two equalities of one group between matching points of the ring says nothing more.
      if (ej->release_with_status(PRUNED) == 1) {
        // The later slot goes first; the earlier one is tried only when the later one's release
        // does not answer 1.
        result = 1;
      } else if (ei->release_with_status(PRUNED) == 1) {
        result = 1;
      }
    }
  }
  return result;
}

// ---- a circle and its mirror image touching parallel lines ----

int zrv2_prune_mirrored_tangent_lines(ZRV2_g_node* a) {
  // Example: axis x = 0, A of radius 1 at (-3, 0), its image A2 at (3, 0), M the line y = 0. L at
  // x = -4 touches A and F at x = 4 touches A2. B centred at (0, 0) and touching L has radius 4,
  // so its tangency with F follows.
  ZRV2_g_node* const ca = centre_of(a);
  if (ca == nullptr) return 0;
  int count = 0;
  for (const Link& s : links_of(ca, SYMMETRY)) {
    ZRV2_g_node* const q = s.link->star_partner();
    ZRV2_g_node* const axis = s.d->star_end_forward();
    if (q == nullptr || axis == nullptr) continue;
    // A line through either mirrored centre and perpendicular to the axis serves as M, so the
    // incidences of both centres are gathered into one list.
    Links through = links_of(ca, COINCIDENT);
    const Links at_q = links_of(q, COINCIDENT);
    through.insert(through.end(), at_q.begin(), at_q.end());
    for (const Link& cc : links_of(q, CONCENTRIC)) {
      ZRV2_g_node* const a2 = cc.far;
      if (!is_circle(a2) || !same_radius(a2, a)) continue;
      for (const Link& km : through) {
        ZRV2_g_node* const m = km.far;
        if (!is_line(m) || !perpendicular(m, axis)) continue;
        for (const Link& tl : links_of(a, TANGENT)) {
          ZRV2_g_node* const l = tl.far;
          if (!is_line(l)) continue;
          for (const Link& tb : links_of(l, TANGENT)) {
            ZRV2_g_node* const b = tb.far;
            if (!is_circle(b) || one_class(b, a) || one_class(b, a2)) continue;
            ZRV2_g_node* const cb = centre_of(b);
            // Lying on both M and the axis pins B's centre to their crossing, which makes B its
            // own mirror image.
            if (cb == nullptr || !lies_on(cb, m) || !lies_on(cb, axis)) continue;
            for (const Link& tf : links_of(a2, TANGENT)) {
              ZRV2_g_node* const f = tf.far;
              ZRV2_h_node* to_b = nullptr;
              if (!is_line(f) || !parallel(f, l) || zrv2_find_tangent_in_class(f, b, &to_b, nullptr) == 0) continue;
              // B, centred on the axis, touches L and so touches L's mirror image F.
              count += release(zrv2_walk::constraint_of(to_b));
              // One tangent F is handled per pairing of L and B; the search then goes on with the
              // next circle touching L.
              break;
            }
          }
        }
      }
    }
  }
  return count;
}

// ---- a ring of four equal circles ----

int zrv2_prune_tangent_circle_ring(ZRV2_g_node* a) {
  // Follows the chain A, L2, D, L3, E, L4, J and closes it through L1, which must touch both J and
  // A. Example with radius 1: centres A (1, 1), D (5, 1), E (5, 5), J (1, 5), and lines L1 x = 0,
  // L2 y = 0, L3 x = 6, L4 y = 6.
  ZRV2_g_node* const ca = centre_of(a);
  const Links at_a = links_of(a, TANGENT);
  const auto equal_type = [](ZRV2_g_node* g) { return g != nullptr && zrv2_has_equal_constraints(g); };
  for (const Link& t1 : at_a) {
    ZRV2_g_node* const l1 = t1.far;
    if (!is_line(l1)) continue;
    ZRV2_g_node* const p1 = zrv2_point_on_both(l1, a);
    for (const Link& t2 : at_a) {
      ZRV2_g_node* const l2 = t2.far;
      if (!is_line(l2) || one_class(l2, l1)) continue;
      ZRV2_g_node* const p2 = zrv2_point_on_both(l2, a);
      // A corner is followed only if A's centre or one of its two contact points carries an
      // equal-distance constraint, which cuts off the deep search early.
      if (!equal_type(p1) && !equal_type(p2) && !equal_type(ca)) continue;
      for (const Link& td : links_of(l2, TANGENT)) {
        ZRV2_g_node* const d = td.far;
        if (!is_circle(d) || one_class(d, a) || !same_radius(d, a)) continue;
        ZRV2_g_node* const p3 = zrv2_point_on_both(l2, d);
        ZRV2_g_node* const cd = centre_of(d);
        for (const Link& t3 : links_of(d, TANGENT)) {
          ZRV2_g_node* const l3 = t3.far;
          if (!is_line(l3) || one_class(l3, l2) || one_class(l3, l1) || !parallel(l3, l1)) continue;
          ZRV2_g_node* const p4 = zrv2_point_on_both(l3, d);
          for (const Link& te : links_of(l3, TANGENT)) {
            ZRV2_g_node* const e = te.far;
            if (!is_circle(e) || one_class(e, a) || one_class(e, d) || !same_radius(e, a)) continue;
            ZRV2_g_node* const p5 = zrv2_point_on_both(l3, e);
            ZRV2_g_node* const ce = centre_of(e);
            for (const Link& t4 : links_of(e, TANGENT)) {
              ZRV2_g_node* const l4 = t4.far;
              if (!is_line(l4) || one_class(l4, l1) || one_class(l4, l2) || one_class(l4, l3) || !parallel(l4, l2))
                continue;
              ZRV2_g_node* const p6 = zrv2_point_on_both(l4, e);
              for (const Link& tj : links_of(l4, TANGENT)) {
                ZRV2_g_node* const j = tj.far;
                // J's kind is not tested here; it has to differ from the three circles already
                // found and touch L1 to close the ring.
                if (j == nullptr || one_class(j, a) || one_class(j, d) || one_class(j, e) || !tangent_to(j, l1))
                  continue;
                ZRV2_g_node* const pm = zrv2_point_on_both(l1, j);
                ZRV2_g_node* const pn = zrv2_point_on_both(l4, j);
                ZRV2_g_node* const cj = centre_of(j);
                if (same_radius(j, a)) {
                  // These four spans run along L1 and L3 and have one length: in the example P1
                  // (0, 1) to PM (0, 5), A to J, D to E, and P4 (6, 1) to P5 (6, 5) all measure 4.
                  // The second set holds the matching spans along L2 and L4.
                  ZRV2_d_node* const first[4] = {equality_between(p1, pm), equality_between(ca, cj),
                                                 equality_between(cd, ce), equality_between(p4, p5)};
                  ZRV2_d_node* const second[4] = {equality_between(p2, p3), equality_between(ca, cd),
                                                  equality_between(cj, ce), equality_between(pn, p6)};
                  // The second set is tried only when the first released nothing, and the rule
                  // stops at the first success, so one call handles one direction of one ring.
                  if (zrv2_prune_repeated_equal_constraints(first) == 1 ||
                      zrv2_prune_repeated_equal_constraints(second) == 1)
                    return 1;
                  continue;
                }
                // J's radius is not known to equal A's here, so opposite spans cannot be assumed
                // equal. The rule instead needs an equality on all four sides, each searched only
                // once the previous one is found.
                ZRV2_d_node* const x1 = zrv2_equal_constraint_between_either(p1, pm, ca, cj);
                ZRV2_d_node* const x2 = x1 != nullptr ? zrv2_equal_constraint_between_either(p2, p3, ca, cd) : nullptr;
                ZRV2_d_node* const x3 = x2 != nullptr ? zrv2_equal_constraint_between_either(p4, p5, cd, ce) : nullptr;
                ZRV2_d_node* const x4 = x3 != nullptr ? zrv2_equal_constraint_between_either(p6, pn, ce, cj) : nullptr;
                if (x4 == nullptr) continue;
                const int g = number_of(x1);
                // Only when all four sides belong to one group is the last one, between E and J,
                // released; the other three stay to carry it.
                if (number_of(x2) == g && number_of(x3) == g && number_of(x4) == g) x4->release_with_status(PRUNED);
              }
            }
          }
        }
      }
    }
  }
  return 0;
}

// ---- centres and points of two equal circles forming a parallelogram ----

int zrv2_prune_parallelogram_centres(ZRV2_g_node* a) {
  // Looks for the parallelogram cA, P1, P2, cE. Example with radius 2: cA (0, 0), P1 (0, 2), P2
  // (5, 2), cE (5, 0). M1 and U are the parallel sides holding the radii, N and V the other two.
  ZRV2_g_node* const ca = centre_of(a);
  if (ca == nullptr) return 0;
  int count = 0;
  for (const Link& c1 : links_of(a, COINCIDENT)) {
    ZRV2_g_node* const p1 = c1.far;
    if (!is_point(p1)) continue;
    ZRV2_g_node* const m1 = line_through(p1, ca);
    // P1 needs at least three incidences: circle A, the radius line M1 and a further line N. P2 is
    // held to the same count below, for N, U and E.
    if (m1 == nullptr || count_of(p1, COINCIDENT) <= 2) continue;
    for (const Link& kn : links_of(p1, COINCIDENT)) {
      ZRV2_g_node* const n = kn.far;
      if (!is_line(n) || one_class(n, m1) || count_of(n, COINCIDENT) <= 1) continue;
      for (const Link& kp2 : links_of(n, COINCIDENT)) {
        ZRV2_g_node* const p2 = kp2.far;
        if (!is_point(p2) || one_class(p2, p1) || one_class(p2, ca) || count_of(p2, COINCIDENT) <= 2) continue;
        for (const Link& k : links_of(p2, COINCIDENT)) {
          ZRV2_g_node* const e = k.far;
          if (!is_circle(e) || one_class(e, a) || !same_radius(e, a)) continue;
          ZRV2_g_node* const ce = centre_of(e);
          // Coinciding corners would collapse the parallelogram, and the parallel sides would then
          // prove nothing about P2.
          if (ce == nullptr || one_class(ce, p1) || one_class(ce, p2) || one_class(ce, ca)) continue;
          ZRV2_g_node* const u = line_through(p2, ce);
          ZRV2_g_node* const v = line_through(ce, ca);
          if (u == nullptr || !parallel(u, m1) || v == nullptr || !parallel(v, n)) continue;
          // P1 cA and P2 cE are equal radii along parallel lines: P2 lies on E because P1 lies on A.
          const int released = release(k.d);
          // Runs after the release, starting from P2's incidence with P1's incidence on A as the
          // reference. The returned count covers only the direct release.
          zrv2_mirror_prune_same_kind_at(k.d, a->context, c1.d, nullptr);
          count += released;
        }
      }
    }
  }
  return count;
}
