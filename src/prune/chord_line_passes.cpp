// Line passes on chords and tangent circles. A line L carries chords of circles, or touches circles
// that also touch a line parallel to L; equal-distance members among the points on L and on the
// parallel repeat what the circles already fix (a diameter, the sides of the rectangle formed by the
// touching points, a point of a chord equal to another chord of an equal circle). Each pass reads
// topology only and releases the implied constraint PRUNED.

#include <utility>
#include <vector>

#include "prune/circle_pass_steps.h"
#include "prune/equal_distance_common.h"
#include "prune/redundancy_circle_passes.h"
#include "prune/redundancy_neighbour_passes.h"
#include "prune/redundancy_release_routines.h"

using namespace zrv2_cps;
using zrv2_eqd::concentric;
using zrv2_eqd::is_circle;
using zrv2_eqd::is_line;
using zrv2_eqd::parallel;
using zrv2_eqd::same_radius;

namespace {

// The index pairs (k, m), k before m, of active links of L whose points T and V lie outside the
// classes of P and Q (and of each other) and are joined by a member of group g; in scan order.
void equal_chords_of_group(const ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* p, ZRV2_g_node* q, int g,
                           std::vector<std::pair<std::size_t, std::size_t>>& out) {
  out.clear();
  const std::size_t n = links.count();
  for (std::size_t k = 0; k < n; ++k) {
    if (!active_at(links, k)) continue;
    ZRV2_g_node* const tp = far_of(links, k);
    if (tp == nullptr || !apart(tp, p) || !apart(tp, q)) continue;
    const MembersOf members(tp);
    if (members.empty()) continue;
    for (std::size_t m = k + 1; m < n; ++m) {
      if (!active_at(links, m)) continue;
      ZRV2_g_node* const vp = far_of(links, m);
      if (vp == nullptr || !apart(vp, p) || !apart(vp, q) || !apart(vp, tp)) continue;
      if (members.number_to(vp) == g) out.emplace_back(k, m);
    }
  }
}

// The chord's member still ties it to its group. The records are judged after every per-node pass:
// a pass that found the equality implied by the diameters (both chords spanning equal circles
// through their centres) has released it, and the equality can then no longer prove a centre
// incidence that was part of its own proof.
bool member_open(const zrv2_diameter_chord_record* record) {
  const ZRV2_h_node* const first = record->member != nullptr ? record->member->first_link() : nullptr;
  return first != nullptr && first->is_active();
}

}  // namespace

int zrv2_collect_diameter_chords(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links,
                                 ZRV2_stack<zrv2_diameter_chord_record>& records) {
  if (line == nullptr) return 0;
  int pushed = 0;
  const std::size_t n = links.count();
  for (std::size_t i = 0; i < n; ++i) {
    if (!active_at(links, i)) continue;
    ZRV2_g_node* const p = far_of(links, i);
    if (p == nullptr) continue;
    const MembersOf at_p(p);
    if (at_p.empty()) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!active_at(links, j)) continue;
      ZRV2_g_node* const q = far_of(links, j);
      if (q == nullptr || !apart(q, p)) continue;
      ZRV2_d_node* const pq = at_p.member_to(q);
      const int g = pq != nullptr ? pq->equal_group_size() : 0;
      if (g == 0) continue;
      // A circle through P and Q whose centre point lies on L: P-Q is its diameter.
      const Around on_p(p, COINCIDENT);
      for (std::size_t c = 0; c < on_p.size(); ++c) {
        ZRV2_g_node* const r = on_p.far(c);
        if (!is_circle(r) || zrv2_find_constraint_to_class(r, q, COINCIDENT) == nullptr) continue;
        for (std::size_t k = 0; k < n; ++k) {
          if (!active_at(links, k)) continue;
          ZRV2_g_node* const x = far_of(links, k);
          if (x == nullptr || !apart(x, p) || !apart(x, q) || !concentric(x, r)) continue;
          auto* const record = new zrv2_diameter_chord_record;
          record->circle = r;
          record->centre_link = links.at(k);
          record->group = g;
          record->member = pq;
          records.push(record);
          ++pushed;
        }
      }
    }
  }
  return pushed;
}

int zrv2_prune_implied_diameter_centres(ZRV2_stack<zrv2_diameter_chord_record>& records) {
  int released = 0;
  const std::size_t n = records.count();
  for (std::size_t i = 0; i < n; ++i) {
    zrv2_diameter_chord_record* const first = records.at(i);
    if (first == nullptr || first->centre_link == nullptr || !first->centre_link->is_active()) continue;
    if (!member_open(first)) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      const zrv2_diameter_chord_record* const later = records.at(j);
      if (later == nullptr || later->group != first->group || !same_radius(later->circle, first->circle)) continue;
      if (!member_open(later)) continue;
      // The same chord reached twice (through two nodes of one identity group) proves nothing about
      // its own centre incidence.
      if (later->centre_link == first->centre_link) continue;
      // An equal chord that is a diameter of an equal circle: the first chord is a diameter too, so
      // its circle's centre lies on the line anyway.
      zrv2_prune_with_mirrors(zrv2_walk::constraint_of(first->centre_link));
      ++released;
      break;
    }
  }
  return released;
}

int zrv2_prune_twin_circle_tangent_points(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
  if (line == nullptr) return 0;
  int released = 0;
  const std::size_t n = links.count();
  for (std::size_t i = 0; i < n; ++i) {
    if (!active_at(links, i)) continue;
    ZRV2_g_node* const p = far_of(links, i);
    if (p == nullptr) continue;
    const Around on_p(p, COINCIDENT);
    for (std::size_t c = 0; c < on_p.size(); ++c) {
      ZRV2_g_node* const c1 = on_p.far(c);
      if (!is_circle(c1)) continue;
      ZRV2_stack<ZRV2_h_node> t1;
      zrv2_collect_active_constraints_of_kind(c1, TANGENT, t1);
      if (zrv2_find_link_to_class(t1, line, 0) == nullptr) continue;  // C1 touches L (at P)
      for (std::size_t t = 0; t < t1.count(); ++t) {
        ZRV2_g_node* const l2 = far_of(t1, t);
        if (!is_line(l2) || !apart(l2, line) || !parallel(l2, line)) continue;
        const Around k2(l2, COINCIDENT);
        if (k2.size() < 2) continue;
        for (std::size_t v = 0; v < k2.size(); ++v) {
          ZRV2_g_node* const vp = k2.far(v);
          if (vp == nullptr || !apart(vp, p) || !on(vp, c1)) continue;
          // V is C1's touching point on L2: P-V is a diameter of C1.
          const int a = group(p, vp);
          for (std::size_t j = 0; j < n; ++j) {
            if (!active_at(links, j)) continue;
            ZRV2_g_node* const q = far_of(links, j);
            if (q == nullptr || !apart(q, p)) continue;
            const int e = group(p, q);
            if (a == 0 && e == 0) continue;
            const Around on_q(q, COINCIDENT);
            for (std::size_t d = 0; d < on_q.size(); ++d) {
              ZRV2_g_node* const c2 = on_q.far(d);
              if (!is_circle(c2) || !apart(c2, c1)) continue;
              ZRV2_stack<ZRV2_h_node> t2;
              zrv2_collect_active_constraints_of_kind(c2, TANGENT, t2);
              if (zrv2_find_link_to_class(t2, line, 0) == nullptr || zrv2_find_link_to_class(t2, l2, 0) == nullptr)
                continue;
              for (std::size_t w = 0; w < k2.size(); ++w) {
                ZRV2_g_node* const kp = k2.far(w);
                if (kp == nullptr || !apart(kp, p) || !apart(kp, vp) || !apart(kp, q) || !on(kp, c2)) continue;
                // Kp is C2's touching point on L2: P, Q, Kp, V is a rectangle with the diameters
                // P-V and Q-Kp as opposite sides.
                if (a != 0 && group(q, kp) == a && member(p, vp) != nullptr) {
                  zrv2_prune_with_mirrors(member(q, kp));
                  ++released;
                }
                if (e != 0 && group(vp, kp) == e && member(p, q) != nullptr) {
                  zrv2_prune_with_mirrors(member(vp, kp));
                  ++released;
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

int zrv2_prune_equal_chord_circle_points(ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
  if (line == nullptr) return 0;
  int released = 0;
  const std::size_t n = links.count();
  // The chords T-V of L in the group of the chord P-Q do not depend on P-Q's circle or tangent:
  // they are found once per chord, when a circle and a tangent call for them, by one collection of
  // each T's members (not one per pair), and checked again where they are used.
  std::vector<std::pair<std::size_t, std::size_t>> chords;
  for (std::size_t i = 0; i < n; ++i) {
    if (!active_at(links, i)) continue;
    ZRV2_g_node* const p = far_of(links, i);
    if (p == nullptr) continue;
    const MembersOf at_p(p);
    if (at_p.empty()) continue;
    const Around on_p(p, COINCIDENT);
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!active_at(links, j)) continue;
      ZRV2_g_node* const q = far_of(links, j);
      if (q == nullptr || !apart(q, p) || at_p.number_to(q) == 0) continue;
      const int g = group(p, q);
      if (g == 0) continue;
      bool found = false;
      for (std::size_t c = 0; c < on_p.size(); ++c) {
        ZRV2_g_node* const c1 = on_p.far(c);
        if (!is_circle(c1) || !on(q, c1)) continue;  // P-Q is a chord of C1
        const Around t1(c1, TANGENT);
        for (std::size_t t = 0; t < t1.size(); ++t) {
          ZRV2_g_node* const l2 = t1.far(t);
          if (!is_line(l2) || !apart(l2, line) || !parallel(l2, line)) continue;
          if (!found) {
            equal_chords_of_group(links, p, q, g, chords);
            found = true;
          }
          for (const auto& [k, m] : chords) {
            if (!active_at(links, k) || !active_at(links, m)) continue;
            ZRV2_g_node* const tp = far_of(links, k);
            ZRV2_g_node* const vp = far_of(links, m);
            if (group(tp, vp) != g) continue;
            // T-V on L equals the chord P-Q. A circle C2 through V touching L2 like C1 and equal
            // to it holds the chord as well, so T lies on C2 anyway. Equal means one radius class,
            // or a second common tangent parallel to L2: held between two parallels, both circles
            // have their gap as diameter. L2 itself, shared by both, says nothing of the radii.
            const Around on_t(tp, COINCIDENT);
            for (std::size_t b = 0; b < on_t.size(); ++b) {
              ZRV2_h_node* const link = on_t.link(b);
              ZRV2_g_node* const c2 = on_t.far(b);
              if (!link->is_active() || !is_circle(c2) || !apart(c2, c1) || !on(vp, c2)) continue;
              if (!joined(c2, l2, TANGENT)) continue;
              if (!same_radius(c1, c2) && !zrv2_has_parallel_common_tangent(c1, c2, l2)) continue;
              zrv2_prune_link_constraint(link);
              ++released;
            }
          }
        }
      }
    }
  }
  return released;
}
