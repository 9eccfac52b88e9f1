/*
 * Starting at circle K, nested link loops add one line, point or circle at a time until two
 * lengths are found that the geometry already makes equal. An equal-distance constraint that
 * states the length again is then released and counted. The two touching-segment rules share one
 * first stage and hand it a callback that looks for the second segment. The rule for equal offset
 * lines instead runs the frame search twice, feeding the line and circle of the first answer into
 * the second call.
 */
#include "prune/concentric_offset_rules.h"

#include "evaluate/dimension_system.h"
#include "prune/equal_distance_common.h"
#include "prune/group_member_walk.h"
#include "prune/redundancy_shared_queries.h"

using namespace zrv2_eqd;

namespace {

// The point where two geometries meet: a POINT on both.
ZRV2_g_node* meeting_point(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr ? a->find_shared_coincident_point(b, nullptr) : nullptr;
}

// Merged nodes count as one here, which keeps a rule from taking a figure as the second copy of
// itself.
bool distinct(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != b && !one_class(a, b); }

// Answers 1 only when the release took effect, so callers can add the result straight to their
// count.
int release(ZRV2_d_node* d) { return d != nullptr && d->release_with_status(PRUNED) != 0 ? 1 : 0; }

// The first stage of both tangent-segment rules: a tangent L of K touching it at P (with equal
// constraints), and a second circle K2 on L touching it at Q with a member P-Q.
template <class Visit>
void tangent_segments(ZRV2_g_node* k, Visit&& visit) {
  for (const Link& kl : links_of(k, TANGENT)) {
    ZRV2_g_node* const l = kl.far;
    if (!is_line(l)) continue;
    ZRV2_g_node* const p = meeting_point(k, l);
    // The segment P-Q must carry an equal distance ending at P, so a point without equal
    // constraints is dropped before the links of L are walked.
    if (p == nullptr || !zrv2_has_equal_constraints(p)) continue;
    for (const Link& kk : links_of(l, TANGENT)) {
      ZRV2_g_node* const k2 = kk.far;
      if (!is_circle(k2) || !distinct(k2, k)) continue;
      ZRV2_g_node* const q = meeting_point(l, k2);
      if (q == nullptr || !distinct(q, p) || zrv2_find_equal_d_node_between(p, q) == nullptr) continue;
      visit(l, p, k2, q);
    }
  }
}

}  // namespace

// P and T are the feet of one common centre on two parallel lines, Q and U those of another, so
// P-Q and T-U are equally long. With centres (0,0) and (10,0), lines y=3 and y=5 give P(0,3),
// Q(10,3), T(0,5) and U(10,5): both segments measure 10. Circles in AROUND are tested only for
// being distinct from K, so the caller must supply ones concentric with it.
int zrv2_prune_parallel_tangent_segments(ZRV2_g_node* k, ZRV2_stack<ZRV2_g_node>& around) {
  if (k == nullptr || around.count() == 0) return 0;
  int count = 0;
  tangent_segments(k, [&](ZRV2_g_node* l, ZRV2_g_node* p, ZRV2_g_node* k2, ZRV2_g_node* q) {
    for (std::size_t i = 0; i < around.count(); ++i) {
      ZRV2_g_node* const d = around.at(i);
      if (!distinct(d, k)) continue;
      for (const Link& k2l : links_of(d, TANGENT)) {
        ZRV2_g_node* const l2 = k2l.far;
        if (!is_line(l2) || !parallel(l2, l)) continue;
        ZRV2_g_node* const t = meeting_point(l2, d);
        if (t == nullptr || !zrv2_has_equal_constraints(t)) continue;
        for (const Link& kd2 : links_of(l2, TANGENT)) {
          ZRV2_g_node* const d2 = kd2.far;
          if (!is_circle(d2) || !concentric(d2, k2) || !distinct(d2, d)) continue;
          ZRV2_g_node* const u = meeting_point(l2, d2);
          if (u == nullptr) continue;
          if (ZRV2_d_node* const m = zrv2_equal_member_in_same_group(p, q, t, u)) {
            m->release_with_status(PRUNED);
            ++count;
          }
        }
      }
    }
  });
  return count;
}

// Here the second line need not have a TANGENT to its circles. With K of radius 3 touching y=3 and
// D of radius 5, the offset of 2 between the circles equals the gap to y=5, so that line meets D
// at T(0,5), straight above P(0,3).
int zrv2_prune_offset_tangent_segments(ZRV2_g_node* k, ZRV2_stack<ZRV2_g_node>& around) {
  if (k == nullptr || around.count() == 0) return 0;
  int count = 0;
  tangent_segments(k, [&](ZRV2_g_node* l, ZRV2_g_node* p, ZRV2_g_node* k2, ZRV2_g_node* q) {
    for (std::size_t i = 0; i < around.count(); ++i) {
      ZRV2_g_node* const d = around.at(i);
      if (!distinct(d, k)) continue;
      for (const Link& kt : links_of(d, COINCIDENT)) {
        ZRV2_g_node* const t = kt.far;
        if (!is_point(t) || !zrv2_has_equal_constraints(t)) continue;
        for (const Link& kl2 : links_of(t, COINCIDENT)) {
          ZRV2_g_node* const l2 = kl2.far;
          // Ties the gap between the lines to the gap between K and D; the same test further down
          // ties it to the second pair of circles.
          if (!is_line(l2) || !parallel(l2, l) || !zrv2_same_equal_group(k, d, l, l2)) continue;
          for (const Link& ku : links_of(l2, COINCIDENT)) {
            ZRV2_g_node* const u = ku.far;
            if (!is_point(u) || !distinct(u, t) || zrv2_find_equal_d_node_between(t, u) == nullptr) continue;
            for (const Link& kd2 : links_of(u, COINCIDENT)) {
              ZRV2_g_node* const d2 = kd2.far;
              if (!concentric(d2, k2) || !distinct(d2, d) || !zrv2_same_equal_group(k2, d2, l, l2)) continue;
              if (ZRV2_d_node* const m = zrv2_equal_member_in_same_group(p, q, t, u)) {
                m->release_with_status(PRUNED);
                ++count;
              }
            }
          }
        }
      }
    }
  });
  return count;
}

// A lies on K and line AB touches K, so A is the touching point. With K of radius 3 around the
// origin, A(0,3) and B(4,3), the square line x=4 carries D(4,5), and E(0,5) lies on the concentric
// circle of radius 5 that line DE touches. D-E therefore repeats the length 4 of A-B, and its
// constraint is the one released.
int zrv2_prune_tangent_normal_offsets(ZRV2_g_node* k, ZRV2_stack<ZRV2_h_node>& coincident) {
  if (k == nullptr) return 0;
  int count = 0;
  for (const Link& ka : from_stack(coincident)) {
    ZRV2_g_node* const a = ka.far;
    if (!is_point(a)) continue;
    for (const Link& kb : links_of(a, DISTANCE)) {
      ZRV2_g_node* const b = kb.far;
      if (!is_member(kb.d) || !is_point(b)) continue;
      ZRV2_g_node* const ab = line_through(a, b);
      if (ab == nullptr || !tangent_to(k, ab)) continue;
      for (const Link& km : links_of(b, COINCIDENT)) {
        ZRV2_g_node* const m = km.far;
        if (!is_line(m) || !perpendicular(m, ab)) continue;
        for (const Link& kd : links_of(m, COINCIDENT)) {
          ZRV2_g_node* const d = kd.far;
          if (!is_point(d) || !distinct(d, b) || !distinct(d, a)) continue;
          for (const Link& ke : links_of(d, DISTANCE)) {
            ZRV2_g_node* const e = ke.far;
            if (!same_group(ke.d, kb.d) || !is_point(e) || !distinct(e, a) || !distinct(e, b)) continue;
            ZRV2_g_node* const de = line_through(d, e);
            if (de == nullptr || !parallel(de, ab)) continue;
            for (const Link& kf : links_of(e, COINCIDENT)) {
              ZRV2_g_node* const f = kf.far;
              if (!is_circle(f) || !distinct(f, k) || !concentric(f, k) || !tangent_to(f, de)) continue;
              count += release(ke.d);
              // One such circle is enough; going on could release and count the same constraint
              // again.
              break;
            }
          }
        }
      }
    }
  }
  return count;
}

int zrv2_find_offset_line_frame(ZRV2_g_node* k, ZRV2_g_node* reference, ZRV2_g_node* given_circle, ZRV2_g_node** l1_out,
                                ZRV2_g_node** l2_out, ZRV2_g_node** i_out) {
  if (k == nullptr) return 0;
  for (const Link& k1 : links_of(k, TANGENT)) {
    ZRV2_g_node* const l1 = k1.far;
    if (!is_line(l1) || (reference != nullptr && !perpendicular(l1, reference))) continue;
    for (const Link& kt : links_of(l1, COINCIDENT)) {
      ZRV2_g_node* const t = kt.far;
      if (!is_point(t) || !lies_on(t, k)) continue;
      for (const Link& kx : links_of(t, DISTANCE)) {
        ZRV2_g_node* const x = kx.far;
        if (!is_member(kx.d) || !lies_on(x, l1)) continue;
        for (const Link& km : links_of(x, COINCIDENT)) {
          ZRV2_g_node* const m = km.far;
          if (!is_line(m) || !perpendicular(m, l1)) continue;
          for (const Link& ky : links_of(m, COINCIDENT)) {
            ZRV2_g_node* const y = ky.far;
            if (!is_point(y) || !distinct(y, t) || !distinct(y, x)) continue;
            for (const Link& k2 : links_of(y, COINCIDENT)) {
              ZRV2_g_node* const l2 = k2.far;
              if (!is_line(l2) || !parallel(l2, l1) || !distinct(l2, l1) || !distinct(l2, m)) continue;
              for (const Link& kz : links_of(l2, COINCIDENT)) {
                ZRV2_g_node* const z = kz.far;
                if (!is_point(z) || !zrv2_same_equal_group(t, x, y, z)) continue;
                for (const Link& ki : links_of(z, COINCIDENT)) {
                  ZRV2_g_node* const i = ki.far;
                  if (!is_circle(i) || !distinct(i, k) || !concentric(i, k)) continue;
                  if (given_circle != nullptr && !one_class(i, given_circle) && i != given_circle) continue;
                  if (l1_out != nullptr) *l1_out = l1;
                  if (l2_out != nullptr) *l2_out = l2;
                  if (i_out != nullptr) *i_out = i;
                  return 1;
                }
              }
            }
          }
        }
      }
    }
  }
  return 0;
}

int zrv2_prune_equal_offset_lines(ZRV2_g_node* k) {
  ZRV2_g_node* l1 = nullptr;
  ZRV2_g_node* l2 = nullptr;
  ZRV2_g_node* i = nullptr;
  if (zrv2_find_offset_line_frame(k, nullptr, nullptr, &l1, &l2, &i) == 0) return 0;
  ZRV2_g_node* l1b = nullptr;
  ZRV2_g_node* l2b = nullptr;
  if (zrv2_find_offset_line_frame(k, l1, i, &l1b, &l2b, nullptr) == 0) return 0;
  int count = 0;
  for (const Link& kp : links_of(l1, COINCIDENT)) {
    ZRV2_g_node* const p = kp.far;
    if (!is_point(p)) continue;
    for (const Link& kq : links_of(p, DISTANCE)) {
      ZRV2_g_node* const q = kq.far;
      if (!is_member(kq.d) || !is_point(q) || !lies_on(q, l2)) continue;
      // A slanted segment between the lines is longer than their gap and says nothing about the
      // offset, so P-Q must be square to L1.
      if (!perpendicular(line_through(p, q), l1)) continue;
      for (const Link& kr : links_of(l1b, COINCIDENT)) {
        ZRV2_g_node* const r = kr.far;
        if (!is_point(r)) continue;
        for (const Link& ks : links_of(r, DISTANCE)) {
          ZRV2_g_node* const s = ks.far;
          if (!same_group(ks.d, kq.d) || !is_point(s) || !lies_on(s, l2b)) continue;
          if (perpendicular(line_through(r, s), l1b)) count += release(ks.d);
        }
      }
    }
  }
  return count;
}

// If K and N have radii 5 and 3, their offset is 2, and so is that of a concentric pair elsewhere
// with the same radii. The counter of equal radii and the radius classes rule out most circles
// before any link is read.
int zrv2_prune_equal_concentric_offsets(ZRV2_g_node* k) {
  ZRV2_idimension_system* const system = k != nullptr ? k->dimension_system() : nullptr;
  if (system == nullptr || system->counts.equal_radii == 0 || k->radius_class == 0) return 0;
  int count = 0;
  for (const Link& kn : links_of(k, DISTANCE)) {
    ZRV2_g_node* const n = kn.far;
    if (!is_member(kn.d) || !is_circle(n) || !concentric(n, k) || n->radius_class == 0) continue;
    for (ZRV2_d_node* const member : zrv2_group_walk::members_in_order(kn.d)) {
      ZRV2_g_node* const x = member->first_end_node();
      ZRV2_g_node* const y = member->second_end_node();
      if (!is_circle(x) || !is_circle(y)) continue;
      if (!distinct(x, k) || !distinct(x, n) || !distinct(y, k) || !distinct(y, n)) continue;
      // The second pair must share a centre of its own; circles around K's centre are left to
      // other measurements.
      if (!concentric(x, y) || concentric(x, k)) continue;
      // The pair may be stored in either order: X matches K and Y matches N, or the reverse. Both
      // matches need an equal-radius constraint, since one shared radius leaves the offset open.
      const bool passes = same_radius(k, x)
                              ? zrv2_has_equal_radius_constraint(k, x) && zrv2_has_equal_radius_constraint(n, y)
                              : zrv2_has_equal_radius_constraint(k, y) && zrv2_has_equal_radius_constraint(n, x);
      if (!passes) continue;
      member->release_with_status(PRUNED);
      ++count;
      // Stops at the first release, so the group is not walked further after it has changed.
      break;
    }
  }
  return count;
}
