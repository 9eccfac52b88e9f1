// Equal-distance passes on lines and points. A member of an equality group between a point and a
// line, or between two points, is often the same distance as another member of its group by the
// coincidences and the parallel and perpendicular lines around one point or one line: the distance
// from a point to a line through a second point perpendicular to their common line, a point pair
// across two parallels along a perpendicular, two points of a parallel, and equal steps along a line
// repeated along a parallel. The repeated member is released PRUNED.

#include "prune/circle_pass_steps.h"
#include "prune/equal_distance_common.h"
#include "prune/redundancy_neighbour_passes.h"
#include "prune/redundancy_release_routines.h"

using namespace zrv2_cps;
using zrv2_eqd::is_line;
using zrv2_eqd::is_member;
using zrv2_eqd::is_point;
using zrv2_eqd::line_through;
using zrv2_eqd::number_of;
using zrv2_eqd::parallel;
using zrv2_eqd::perpendicular;

int zrv2_prune_distance_to_perpendicular_line(ZRV2_g_node* point) {
  if (point == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> equalities;
  point->collect_equality_constraints(equalities);
  const std::size_t n = equalities.count();
  if (n < 2) return 0;
  int released = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_g_node* const p2 = far_of(equalities, i);
    if (!is_point(p2)) continue;
    ZRV2_g_node* const common = line_through(point, p2);
    if (common == nullptr) continue;
    const int g = number_of(zrv2_walk::constraint_of(equalities.at(i)));
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i || !active_at(equalities, j)) continue;
      ZRV2_d_node* const b = zrv2_walk::constraint_of(equalities.at(j));
      ZRV2_g_node* const l2 = far_of(equalities, j);
      if (number_of(b) != g || !is_line(l2) || !on(p2, l2) || !perpendicular(l2, common)) continue;
      // L2 passes through P2 square to the line P-P2: P's distance to L2 is its distance to P2.
      b->release_with_status(PRUNED);
      ++released;
    }
  }
  return released;
}

int zrv2_prune_perpendicular_distance_between_parallels(ZRV2_g_node* line) {
  if (line == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> s;
  line->collect_constraints_of_kinds(DISTANCE, COINCIDENT, s);
  const std::size_t n = s.count();
  if (n < 2) return 0;
  int released = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_g_node* const m = far_of(s, i);
    if (!is_member(zrv2_walk::constraint_of(s.at(i))) || !is_line(m)) continue;
    for (std::size_t j = 0; j < n; ++j) {
      if (j == i) continue;
      ZRV2_d_node* const b = zrv2_walk::constraint_of(s.at(j));
      if (b == nullptr || b->kind != COINCIDENT) continue;
      ZRV2_g_node* const p = far_of(s, j);
      ZRV2_g_node* const nn = zrv2_equal_group_partner(line, m, p);
      if (!is_point(nn) || !on(nn, m)) continue;
      ZRV2_g_node* const across = line_through(p, nn);
      if (across == nullptr || !perpendicular(across, line)) continue;
      // P on L and N on M along a perpendicular: P-N is the distance between the parallels.
      // Counted only when a member is released.
      if (ZRV2_d_node* const pn = member(p, nn)) {
        pn->release_with_status(PRUNED);
        ++released;
      }
    }
  }
  return released;
}

int zrv2_prune_parallel_point_distances(ZRV2_g_node* line) {
  if (line == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> equalities;
  line->collect_equality_constraints(equalities);
  const std::size_t n = equalities.count();
  if (n < 2) return 0;
  int released = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_g_node* const p = far_of(equalities, i);
    if (!is_point(p)) continue;
    const int g = number_of(zrv2_walk::constraint_of(equalities.at(i)));
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!active_at(equalities, j)) continue;
      ZRV2_d_node* const b = zrv2_walk::constraint_of(equalities.at(j));
      ZRV2_g_node* const q = far_of(equalities, j);
      if (number_of(b) != g || !is_point(q)) continue;
      ZRV2_g_node* const k = line_through(p, q);
      if (k == nullptr || !parallel(k, line)) continue;
      // P and Q on one parallel of L are equally far from L.
      b->release_with_status(PRUNED);
      ++released;
    }
  }
  return released;
}

int zrv2_prune_parallelogram_equal_distances(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
  if (line == nullptr) return 0;
  int released = 0;
  const std::size_t n = links.count();
  for (std::size_t i = 0; i < n; ++i) {
    if (!active_at(links, i)) continue;
    ZRV2_g_node* const p1 = far_of(links, i);
    if (p1 == nullptr) continue;
    for (std::size_t j = 0; j < n; ++j) {
      if (!active_at(links, j)) continue;
      ZRV2_g_node* const p2 = far_of(links, j);
      if (p2 == nullptr || !apart(p2, p1)) continue;
      const int g1 = group(p1, p2);
      if (g1 == 0) continue;
      for (std::size_t k = 0; k < n; ++k) {
        if (!active_at(links, k)) continue;
        ZRV2_g_node* const p3 = far_of(links, k);
        if (p3 == nullptr || !apart(p3, p1) || !apart(p3, p2)) continue;
        const int g2 = group(p2, p3);
        if (g2 == 0) continue;
        const Around at_p1(p1, COINCIDENT);
        const Around at_p3(p3, COINCIDENT);
        for (std::size_t a = 0; a < at_p1.size(); ++a) {
          ZRV2_g_node* const m1 = at_p1.far(a);
          if (!is_line(m1) || !apart(m1, line)) continue;
          const Around on_m1(m1, COINCIDENT);
          for (std::size_t b = 0; b < at_p3.size(); ++b) {
            ZRV2_g_node* const m3 = at_p3.far(b);
            if (!is_line(m3) || !parallel(m3, m1) || !apart(m3, line) || !apart(m3, m1)) continue;
            for (std::size_t c = 0; c < on_m1.size(); ++c) {
              ZRV2_g_node* const q = on_m1.far(c);
              if (q == nullptr || !apart(q, p1) || !apart(q, p2) || !apart(q, p3)) continue;
              const Around at_q(q, COINCIDENT);
              for (std::size_t d = 0; d < at_q.size(); ++d) {
                ZRV2_g_node* const nl = at_q.far(d);
                if (!is_line(nl) || !parallel(nl, line) || !apart(nl, line) || !apart(nl, m1) || !apart(nl, m3))
                  continue;
                const Around t(nl, COINCIDENT);
                if (t.size() <= 2) continue;
                for (std::size_t e = 0; e < t.size(); ++e) {
                  ZRV2_g_node* const r = t.far(e);
                  if (r == nullptr || !apart(r, p1) || !apart(r, p2) || !apart(r, p3) || !apart(r, q)) continue;
                  const int g3 = group(q, r);
                  if (g3 != g1 && g3 != g2) continue;
                  for (std::size_t f = 0; f < t.size(); ++f) {
                    ZRV2_g_node* const u = t.far(f);
                    if (u == nullptr || !apart(u, p1) || !apart(u, p2) || !apart(u, p3) || !apart(u, q) ||
                        !apart(u, r) || !on(u, m3))
                      continue;
                    ZRV2_d_node* const x = member(r, u);
                    if (x == nullptr) continue;
                    const int y = number_of(x);
                    // Q, R, U repeat P1, P2, P3 by the translation along M1: the steps Q-R and
                    // R-U carry the groups of P1-P2 and P2-P3 in either order.
                    if ((g3 != g1 || y == g2) && (g3 != g2 || y == g1)) {
                      zrv2_prune_link_constraint(x->first_link());
                      ++released;
                    }
                  }
                }
              }
            }
          }
        }
      }
    }
  }
  return released;
}
