/*
 * Releases a point-to-point distance in one symmetric figure that repeats another figure about a
 * parallel axis. The search walks the first figure from p to its image f, then to q, r and r's
 * image k, keeping the lines r1 and r2 that carry its two crosswise distances. It then looks along
 * r1 for a second figure o, u, v, x, y about axis e2, matching its distances to the first by their
 * equal-distance numbers. When the last one matches, the distance from v to x follows from the
 * others.
 */
#include "prune/symmetric_ladder_rule.h"

#include "nodes/constraints/symmetry_queries.h"
#include "prune/equal_distance_common.h"

using namespace zrv2_eqd;

namespace {

bool distinct(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != b && !one_class(a, b); }
// A point that is its own image spans no crosswise distance, so it counts as having none.
ZRV2_g_node* mirror_of(ZRV2_g_node* g, ZRV2_g_node* axis) {
  ZRV2_g_node* const image = zrv2_find_mirror_image(g, axis, 1, nullptr);
  return image != g ? image : nullptr;
}

}  // namespace

// Answers the number of distances released. Example: with e at 0, take p (-3,0), f (3,0), q (3,4),
// r (6,8), k (-6,8), so q to r is 5. With e2 at 20, o (17,0), u (23,0) and v (23,4) repeat it; x
// on r2 and 12 from its image is (26,8), again 5 from v.
int zrv2_prune_symmetric_ladder_member(ZRV2_g_node* p) {
  if (!is_point(p)) return 0;
  int count = 0;
  for (const Link& ks : links_of(p, SYMMETRY)) {
    ZRV2_g_node* const e = ks.d->star_end_forward();
    ZRV2_g_node* const f = ks.link->star_partner();
    if (e == nullptr || f == nullptr) continue;
    ZRV2_d_node* const g1 = zrv2_find_equal_d_node_between(p, f);
    if (g1 == nullptr) continue;
    ZRV2_g_node* const r1 = line_through(p, f);
    if (r1 == nullptr || !perpendicular(r1, e)) continue;
    for (const Link& kq : links_of(f, DISTANCE)) {
      ZRV2_g_node* const q = kq.far;
      ZRV2_d_node* const h = kq.d;
      if (!is_member(h) || !is_point(q) || !distinct(q, p)) continue;
      ZRV2_g_node* const s1 = line_through(f, q);
      if (s1 == nullptr || !parallel(s1, e) || !distinct(s1, e)) continue;
      for (const Link& kr : links_of(q, DISTANCE)) {
        ZRV2_g_node* const r = kr.far;
        ZRV2_d_node* const j = kr.d;
        // A release further in may hit a distance already in this list; the active test keeps it
        // from serving as proof for another.
        if (!is_active(kr.link) || !is_member(j) || !is_point(r) || !distinct(r, p) || !distinct(r, f)) continue;
        ZRV2_g_node* const k = mirror_of(r, e);
        if (k == nullptr) continue;
        ZRV2_d_node* const l = zrv2_find_equal_d_node_between(r, k);
        if (l == nullptr) continue;
        ZRV2_g_node* const r2 = line_through(r, k);
        if (r2 == nullptr || !perpendicular(r2, e)) continue;
        for (const Link& ko : links_of(r1, COINCIDENT)) {
          ZRV2_g_node* const o = ko.far;
          if (!is_point(o) || !distinct(o, p) || !distinct(o, f)) continue;
          for (const Link& ku : links_of(o, SYMMETRY)) {
            ZRV2_g_node* const e2 = ku.d->star_end_forward();
            ZRV2_g_node* const u = ku.link->star_partner();
            if (e2 == nullptr || u == nullptr || !distinct(e2, e) || !parallel(e2, e)) continue;
            ZRV2_d_node* const ou = zrv2_find_equal_d_node_between(o, u);
            if (ou == nullptr || number_of(ou) != number_of(g1) || !lies_on(u, r1)) continue;
            for (const Link& kv : links_of(u, DISTANCE)) {
              ZRV2_g_node* const v = kv.far;
              if (!is_member(kv.d) || number_of(kv.d) != number_of(h) || !is_point(v)) continue;
              ZRV2_g_node* const s2 = line_through(u, v);
              if (s2 == nullptr || !parallel(s2, s1)) continue;
              for (const Link& kx : links_of(v, DISTANCE)) {
                ZRV2_g_node* const x = kx.far;
                ZRV2_d_node* const d = kx.d;
                // Lying on r2 gives x the same offset along the axis as r; the distance to y then
                // settles how far it is from e2.
                if (!is_member(d) || number_of(d) != number_of(j) || !is_point(x) || !lies_on(x, r2)) continue;
                ZRV2_g_node* const y = mirror_of(x, e2);
                if (y == nullptr) continue;
                ZRV2_d_node* const xy = zrv2_find_equal_d_node_between(x, y);
                if (xy == nullptr || number_of(xy) != number_of(l)) continue;
                if (d->release_with_status(PRUNED) != 0) ++count;
              }
            }
          }
        }
      }
    }
  }
  return count;
}
