// Figures read from one equal-distance member. Every rule walks the graph through the collected
// constraint stacks of the nodes it meets (finite, and nothing is entered twice along one branch);
// the only open-ended search, the parallel path, runs on an explicit stack under a visit mark.

#include "prune/equal_member_figure_rules.h"

#include "foundation/containers/inline_vector.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/p_node.h"
#include "prune/equal_distance_common.h"
#include "prune/figure_rule_steps.h"
#include "prune/redundancy_neighbour_passes.h"

using namespace zrv2_eqd;
using zrv2_fig::distinct;
using zrv2_fig::release;
using zrv2_fig::same;

namespace {

bool first_link_active(ZRV2_d_node* d) { return d != nullptr && is_active(d->first_link()); }

// Releases j and hands it to both mirror propagations with the hexagon's sides as start list.
int release_hexagon_side(ZRV2_d_node* j, std::initializer_list<ZRV2_d_node*> sides) {
  // j is released first but still read afterwards by the context lookup and both propagations; the
  // count covers the direct release alone.
  const int n = release(j);
  ZRV2_stack<ZRV2_node> start;
  zrv2_fig::start_list(start, sides);
  ZRV2_manager_globals* const ctx = zrv2_fig::context_of(j);
  zrv2_mirror_prune_same_kind(j, &start, ctx, 1);
  zrv2_mirror_prune_equal_distances(j, &start, ctx);
  return n;
}

}  // namespace

// ---- parallelogram ----

int zrv2_parallel_path_reaches(ZRV2_g_node* m, ZRV2_g_node* h, ZRV2_g_node* l, ZRV2_flag& visit) {
  if (m == nullptr || h == nullptr || visit.bit() == 0) return 0;
  ZRV2_inline_vector<ZRV2_g_node*> work;
  work.push_back(m);
  // A line can be pushed more than once before it is visited, so the mark is tested again after
  // the pop. Marking on the visit is what ends a walk around a cycle of parallels.
  while (!work.empty()) {
    ZRV2_g_node* const g = work.back();
    work.pop_back();
    if (same(g, h)) return 1;
    if (visit.is_marked(g)) continue;
    visit.mark(g);
    zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr) return;
      ZRV2_g_node* next = nullptr;
      if (zrv2_walk::is_identity(d) || d->kind == PARALLEL) {
        next = zrv2_walk::far_node(link);
      } else if (d->kind == SYMMETRY && d->star_in_state_2_or_3() != 0 && perpendicular(d->star_end_forward(), l)) {
        // A mirror whose axis is perpendicular to l keeps l's direction and reverses the slope of
        // a line against it, 3/4 becoming -3/4. The partner therefore crosses l at the same angle
        // as g, which is enough for the equal lengths the caller wants.
        next = link->star_partner();
      }
      if (next != nullptr && !visit.is_marked(next)) work.push_back(next);
    });
  }
  return 0;
}

// The lines n and l are parallel, and m and h cross them at the same angle or its mirror image, so
// PQ and WF span one strip with equal length. With n as y = 0 and l as y = 3, P = (0,0) and Q =
// (4,3) give 5. W = (10,0) with F = (14,3), or mirrored with F = (6,3), gives 5 again, so the
// member WF is released.
int zrv2_prune_parallelogram_side(ZRV2_d_node* member) {
  if (member == nullptr) return 0;
  ZRV2_g_node* const p = member->first_end_node();
  ZRV2_g_node* const q = member->second_end_node();
  if (!is_point(p) || !is_point(q)) return 0;
  ZRV2_g_node* const m = line_through(p, q);
  if (m == nullptr) return 0;
  const Links at_p = links_of(p, COINCIDENT);
  // P lies on m already, so n needs a second coincidence at P; likewise n must carry W besides P.
  if (at_p.size() < 2) return 0;
  const int group = number_of(member);
  int count = 0;
  for (const Link& kn : at_p) {
    ZRV2_g_node* const n = kn.far;
    if (!is_line(n) || same(n, m) || perpendicular(n, m)) continue;
    const Links on_n = links_of(n, COINCIDENT);
    if (on_n.size() < 2) continue;
    for (const Link& kw : on_n) {
      ZRV2_g_node* const w = kw.far;
      if (!is_point(w) || !distinct(w, {p, q})) continue;
      for (const Link& km : equality_links_of(w)) {
        if (!first_link_active(km.d) || number_of(km.d) != group) continue;
        ZRV2_g_node* const f = km.far;
        if (!is_point(f) || !distinct(f, {p, q})) continue;
        ZRV2_g_node* const h = line_through(w, f);
        if (h == nullptr || parallel(h, m)) continue;
        ZRV2_g_node* const l = line_through(q, f);
        if (l == nullptr || !parallel(l, n)) continue;
        // Each candidate gets its own visit mark, because the symmetries that may be crossed
        // depend on l, and marks left for one l would hide lines from the next.
        ZRV2_auto_reset_flag visit(m);
        if (zrv2_parallel_path_reaches(m, h, l, visit) != 0) count += release(km.d);
      }
    }
  }
  return count;
}

// ---- equilateral hexagon ----

int zrv2_has_application_distance(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return 0;
  for (const Link& k : links_of(a, DISTANCE))
    if (one_class(k.far, b) && zrv2_not_in_main_d_node_list(k.d) == 0) return 1;
  return 0;
}

// The ring runs R, P, Q, S, U, T, with PR parallel to SU and QS parallel to RT. For P = (0,0), Q =
// (5,0), R = (-3,4) and S = (8,4), those directions and sides of 5 lead to T = (0,8) and U =
// (5,8), so TU is 5 without its own member j.
int zrv2_prune_equal_hexagon_side(ZRV2_d_node* member) {
  if (!first_link_active(member)) return 0;
  ZRV2_g_node* const p = member->first_end_node();
  ZRV2_g_node* const q = member->second_end_node();
  if (!is_point(p) || !is_point(q)) return 0;
  const Links at_q = equality_links_of(q);
  if (at_q.empty()) return 0;
  ZRV2_g_node* const group = group_of(member);
  ZRV2_g_node* const pq = line_through(p, q);
  int count = 0;
  for (const Link& d1 : equality_links_of(p)) {
    ZRV2_g_node* const r = d1.far;
    if (d1.d == member || group_of(d1.d) != group || !is_point(r) || !distinct(r, {q})) continue;
    ZRV2_g_node* const n = line_through(p, r);
    if (n == nullptr) continue;
    for (const Link& d2 : at_q) {
      ZRV2_g_node* const s = d2.far;
      if (d2.d == member || group_of(d2.d) != group || !is_point(s) || !distinct(s, {p, r})) continue;
      ZRV2_g_node* const k = line_through(q, s);
      if (k == nullptr || same(k, n)) continue;
      for (const Link& d3 : equality_links_of(r)) {
        ZRV2_g_node* const t = d3.far;
        if (d3.d == d1.d || group_of(d3.d) != group || !is_point(t) || !distinct(t, {p, q, s})) continue;
        ZRV2_g_node* const b = line_through(r, t);
        if (b == nullptr || !parallel(b, k) || !distinct(b, {n, k})) continue;
        for (const Link& d4 : equality_links_of(s)) {
          ZRV2_g_node* const u = d4.far;
          if (d4.d == d2.d || group_of(d4.d) != group || !is_point(u) || !distinct(u, {p, q, r, t})) continue;
          ZRV2_g_node* const e = line_through(s, u);
          if (e == nullptr || !parallel(e, n) || !distinct(e, {n, k, b})) continue;
          ZRV2_d_node* const j = zrv2_find_equal_d_node_between(t, u);
          if (j == nullptr || group_of(j) != group) continue;
          // A distance the application dimensioned between two opposite sides fixes the hexagon's
          // width on its own: the equal sides then no longer follow.
          if (zrv2_has_application_distance(n, e) != 0 || zrv2_has_application_distance(k, b) != 0) continue;
          count += release_hexagon_side(j, {member, d1.d, d3.d, d2.d, d4.d});
          // If TU is also parallel to PQ, U is where the parallel to PR through S meets the
          // parallel to PQ through T, (5,8) in the example. The length of SU then follows too, and
          // d4 goes after j.
          ZRV2_g_node* const tu = line_through(t, u);
          if (tu != nullptr && pq != nullptr && parallel(tu, pq))
            count += release_hexagon_side(d4.d, {member, d1.d, d3.d, d2.d, d4.d});
        }
      }
    }
  }
  return count;
}

// ---- point on a mirrored offset line ----

int zrv2_prune_mirrored_offset_line(ZRV2_d_node* member) {
  // Q lies on m, which is perpendicular to n at P, so Q's distance from n is PQ. With n at x = 0,
  // Q = (5,0) and the axis x = 10, the partner of n is x = 20. A line of the same group at x = 15
  // reflects to x = 5, so Q's coincidence with that image is implied and released.
  if (!first_link_active(member)) return 0;
  ZRV2_g_node* const p = member->first_end_node();
  ZRV2_g_node* const q = member->second_end_node();
  if (!is_point(p) || !is_point(q)) return 0;
  ZRV2_d_node *cp = nullptr, *cq = nullptr;
  ZRV2_g_node* const m = zrv2_common_coincident_line(p, q, &cp, &cq);
  if (m == nullptr) return 0;
  const int group = number_of(member);
  int count = 0;
  for (const Link& kn : links_of(p, COINCIDENT)) {
    ZRV2_g_node* const n = kn.far;
    if (!is_line(n) || !perpendicular(n, m)) continue;
    for (const Link& s : links_of(n, SYMMETRY)) {
      ZRV2_g_node* const d = s.link->star_partner();
      ZRV2_g_node* const axis = s.d->star_end_forward();
      if (d == nullptr || axis == nullptr) continue;
      for (const Link& km : equality_links_of(d)) {
        if (number_of(km.d) != group || !is_line(km.far)) continue;
        ZRV2_g_node* const image = zrv2_find_mirror_image(km.far, axis, 1, nullptr);
        if (image == nullptr) continue;
        ZRV2_d_node* k = nullptr;
        // The group distance alone allows two lines, x = 15 and x = 25 in the example; the rule
        // goes on only with an image on which Q already has a coincidence.
        if (q->find_coincident_constraint(image, &k, nullptr) == 0 || k == nullptr) continue;
        count += release(k);
        ZRV2_stack<ZRV2_node> start;
        zrv2_fig::start_list(start, {cp, cq, kn.d});
        zrv2_mirror_prune_same_kind(k, &start, zrv2_fig::context_of(k), 1);
      }
    }
  }
  return count;
}

// ---- point on a concentric circle across a gap ----

int zrv2_prune_concentric_gap_point(ZRV2_h_node* end) {
  // Take Y1 with radius 10 and Y2 with radius 12 about the origin, l1 as y = 10 and l2 as y = 12.
  // P on Y2 and l2 is then (0,12), and m, perpendicular to l1 through P, is x = 0 and passes
  // through the centre. If a circle i of radius 15 and a line nn at y = 15 share one group's gap
  // of 5, V on m and nn is (0,15), and its coincidence with i follows.
  if (!is_active(end)) return 0;
  ZRV2_d_node* const m0 = zrv2_walk::constraint_of(end);
  ZRV2_g_node* const y1 = end->owner_node();
  ZRV2_g_node* const y2 = zrv2_walk::far_node(end);
  if (m0 == nullptr || !is_circle(y1) || !is_circle(y2) || !concentric(y1, y2)) return 0;
  const int group = number_of(m0);
  int count = 0;
  for (const Link& kt : links_of(y1, TANGENT)) {
    ZRV2_g_node* const l1 = kt.far;
    if (!is_line(l1)) continue;
    const Links members = equality_links_of(l1);
    if (members.size() < 2) continue;
    for (const Link& k2 : members) {
      ZRV2_g_node* const l2 = k2.far;
      if (!is_line(l2) || number_of(k2.d) != group) continue;
      for (const Link& kp : links_of(l2, COINCIDENT)) {
        ZRV2_g_node* const p = kp.far;
        // The incidence of P with Y2 is the premise the mirror walk leaves alone.
        ZRV2_d_node* p_on_y2 = nullptr;
        if (!is_point(p) || p->find_coincident_constraint(y2, &p_on_y2, nullptr) == 0) continue;
        const Links at_p = links_of(p, COINCIDENT);
        // P needs coincidences with l2, Y2 and m. The later tests count in the same way: m must
        // carry P and V, and V must lie on m, i and nn.
        if (at_p.size() < 3) continue;
        for (const Link& kmm : at_p) {
          ZRV2_g_node* const m = kmm.far;
          if (!is_line(m) || !perpendicular(m, l1)) continue;
          const Links on_m = links_of(m, COINCIDENT);
          if (on_m.size() < 2) continue;
          for (const Link& kv : on_m) {
            ZRV2_g_node* const v = kv.far;
            if (!is_point(v) || !distinct(v, {p})) continue;
            const Links at_v = links_of(v, COINCIDENT);
            if (at_v.size() < 3) continue;
            for (const Link& ks : at_v) {
              ZRV2_g_node* const i = ks.far;
              if (!is_circle(i) || !distinct(i, {y1, y2}) || !concentric(i, y1)) continue;
              ZRV2_d_node* const k = zrv2_find_equal_d_node_between(y1, i);
              if (k == nullptr) continue;
              for (const Link& kN : at_v) {
                ZRV2_g_node* const nn = kN.far;
                if (!is_active(kN.link) || !is_line(nn) || !distinct(nn, {l1, l2, m}) || !parallel(nn, l1)) continue;
                ZRV2_d_node* const qm = zrv2_find_equal_d_node_between(l1, nn);
                if (qm == nullptr || number_of(qm) != number_of(k)) continue;
                count += release(ks.d);
                zrv2_mirror_prune_same_kind_at(ks.d, zrv2_fig::context_of(ks.d), p_on_y2, nullptr);
                // One parallel line is enough; without this exit a second one would release and
                // count ks.d again.
                break;
              }
            }
          }
        }
      }
    }
  }
  return count;
}

// ---- the member passes of the redundancy pass ----

int zrv2_member_parallel_equalities(ZRV2_d_node* member) { return zrv2_prune_equal_hexagon_side(member); }
int zrv2_member_symmetric_equalities(ZRV2_d_node* member) { return zrv2_prune_mirrored_offset_line(member); }
int zrv2_member_end_tangent_pass(ZRV2_h_node* end) { return zrv2_prune_concentric_gap_point(end); }
// Unlike the hexagon and mirrored-line rules, the parallelogram rule does not ask for an active
// first link of `member`; it tests that link on the candidate it would release.
int zrv2_member_active_pass(ZRV2_d_node* member) { return zrv2_prune_parallelogram_side(member); }
