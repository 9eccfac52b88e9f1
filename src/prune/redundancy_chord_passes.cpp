// Per-geometry redundancy passes over chords, rectangles and tangent grids: points on a circle or a
// line, lines known parallel or perpendicular, and DISTANCE members of equality groups in which one
// equality (or one coincidence) follows from the others; that constraint is marked PRUNED.

#include <vector>

#include "evaluate/model_statistics.h"
#include "graph/geometry_graph_algorithms.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/symmetry_queries.h"
#include "prune/class_link_search.h"
#include "prune/equal_distance_common.h"
#include "prune/redundancy_passes.h"

using namespace zrv2_eqd;

namespace {

// 1 when the release took an active constraint out.
int release(ZRV2_d_node* d) { return d != nullptr && d->release_with_status(PRUNED) == 1 ? 1 : 0; }

// The tangent grid pass uses this to get the contact point of a circle and its tangent line: a
// point node coincident with both. The three trailing null arguments leave the search's optional
// parameters unset.
ZRV2_g_node* common_point(ZRV2_g_node* a, ZRV2_g_node* b) {
  return zrv2_find_common_coincident_point(a, b, nullptr, nullptr, nullptr);
}

// Null ends are accepted and answer null, as does a pair without a coincidence, so callers can
// pass the result of centre_of or star_end_forward without testing it first.
ZRV2_d_node* coincident_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* d = nullptr;
  if (a == nullptr || b == nullptr || a->find_coincident_constraint(b, &d, nullptr) == 0) return nullptr;
  return d;
}

}  // namespace

// Walks from p to a line through it and on to a second point of that line which lies on the
// circle; the first hit wins. p itself is not tested against the circle, so the caller must pass a
// point already known to be on it. Either output may be null, and both stay untouched when 0 is
// returned.
int zrv2_find_chord_through_point(ZRV2_g_node* circle, ZRV2_g_node* p, ZRV2_g_node** q_out, ZRV2_g_node** line_out) {
  if (circle == nullptr || p == nullptr) return 0;
  for (const Link& kl : links_of(p, COINCIDENT)) {
    if (!is_line(kl.far)) continue;
    for (const Link& kq : links_of(kl.far, COINCIDENT)) {
      // A point in p's own class would give a chord of no length, so it is passed over.
      if (!is_point(kq.far) || one_class(kq.far, p) || !lies_on(kq.far, circle)) continue;
      if (q_out != nullptr) *q_out = kq.far;
      if (line_out != nullptr) *line_out = kl.far;
      return 1;
    }
  }
  return 0;
}

// ---- two parallel chords ----

int zrv2_prune_redundancy_passes_parallel_chords(ZRV2_g_node* z, ZRV2_stack<ZRV2_h_node>& coincident) {
  const Links on_z = from_stack(coincident);
  int count = 0;
  for (std::size_t i = 0; i < on_z.size(); ++i) {
    ZRV2_g_node* const p1 = on_z[i].far;
    ZRV2_g_node *q1 = nullptr, *l1 = nullptr;
    if (!is_point(p1) || zrv2_find_chord_through_point(z, p1, &q1, &l1) == 0) continue;
    // Starting after i takes each pair of list entries once. A p2 in the class of p1 or q1 is
    // refused because it would lead back to the first chord.
    for (std::size_t j = i + 1; j < on_z.size(); ++j) {
      ZRV2_g_node* const p2 = on_z[j].far;
      ZRV2_g_node *q2 = nullptr, *l2 = nullptr;
      if (!is_point(p2) || one_class(p2, p1) || one_class(p2, q1)) continue;
      if (zrv2_find_chord_through_point(z, p2, &q2, &l2) == 0 || !parallel(l2, l1)) continue;
      for (const Link& d1 : links_of(p1, DISTANCE)) {
        ZRV2_g_node* const x = d1.far;
        if (!is_member(d1.d) || !lies_on(x, l1)) continue;
        const int g1 = number_of(d1.d);
        for (const Link& km : links_of(x, COINCIDENT)) {
          if (!is_line(km.far) || !perpendicular(km.far, l1)) continue;
          for (const Link& ky : links_of(km.far, COINCIDENT)) {
            ZRV2_g_node* const y = ky.far;
            if (!is_point(y) || !lies_on(y, l2)) continue;
            // Tells which end of the second chord faces p1 across the perpendicular: q2 for s_q,
            // p2 for s_p. With neither equality there is no offset to carry over to the other
            // side.
            const bool s_q = zrv2_same_equal_group(p1, x, y, q2);
            const bool s_p = zrv2_same_equal_group(p1, x, y, p2);
            if (!s_q && !s_p) continue;
            // The offset at q1 must be in the same group as the one at p1. Example for s_q with
            // radius 5: p1 (-4,3), q1 (4,3), q2 (-3,-4), p2 (3,-4). With x (-3.5,3) and y
            // (-3.5,-4), p1-x and y-q2 are both 0.5; n (3.5,3) and zz (3.5,-4) then give q1-n and
            // zz-p2 the same 0.5.
            for (const Link& dn : links_of(q1, DISTANCE)) {
              ZRV2_g_node* const n = dn.far;
              if (!is_member(dn.d) || number_of(dn.d) != g1 || !lies_on(n, l1)) continue;
              for (const Link& ko : links_of(n, COINCIDENT)) {
                if (!is_line(ko.far) || !perpendicular(ko.far, l1)) continue;
                for (const Link& kz : links_of(ko.far, COINCIDENT)) {
                  ZRV2_g_node* const zz = kz.far;
                  if (!is_point(zz) || !lies_on(zz, l2)) continue;
                  const bool closes = s_p ? zrv2_same_equal_group(q1, n, zz, q2) : zrv2_same_equal_group(q1, n, zz, p2);
                  if (closes) count += release(zrv2_find_equal_d_node_between(zz, p2));
                }
              }
            }
          }
        }
      }
    }
  }
  return count;
}

// ---- chords mirrored across a chord ----

int zrv2_prune_redundancy_passes_chord_mirror(ZRV2_g_node* z, ZRV2_stack<ZRV2_h_node>& coincident) {
  if (z == nullptr) return 0;
  const Links on_z = from_stack(coincident);
  ZRV2_auto_reset_flag on_circle(z);
  // Whole identity groups are marked, so a point that is only identical to one on the circle also
  // passes the flag tests below.
  for (const Link& k : on_z) k.far->mark_identity_group(on_circle, nullptr, nullptr);
  int count = 0;
  for (const Link& k : on_z) {
    ZRV2_g_node* const p1 = k.far;
    if (!is_point(p1)) continue;
    for (const Link& kl1 : links_of(p1, COINCIDENT)) {
      ZRV2_g_node* const l1 = kl1.far;
      if (!is_line(l1)) continue;
      for (const Link& kp2 : links_of(l1, COINCIDENT)) {
        ZRV2_g_node* const p2 = kp2.far;
        if (!is_point(p2) || !on_circle.is_marked(p2) || one_class(p2, p1)) continue;
        for (const Link& d : links_of(p2, DISTANCE)) {
          const int g = number_of(d.d);
          ZRV2_g_node* const p3 = d.far;
          // Number 0 is refused because any two distances numbered 0 would otherwise match at the
          // final comparison. Keeping p2 and p3 out of p1's class also ensures that the distance
          // released, which ends at p1, is never the one that supplied g.
          if (g == 0 || !is_point(p3) || !on_circle.is_marked(p3) || one_class(p3, p1)) continue;
          for (const Link& kl2 : links_of(p3, COINCIDENT)) {
            ZRV2_g_node* const l2 = kl2.far;
            if (!is_line(l2) || !parallel(l2, l1)) continue;
            for (const Link& kp4 : links_of(l2, COINCIDENT)) {
              ZRV2_g_node* const p4 = kp4.far;
              if (!is_point(p4) || !on_circle.is_marked(p4) || one_class(p4, p3)) continue;
              for (const Link& s : links_of(p4, SYMMETRY)) {
                ZRV2_g_node* const r = s.link->star_partner();
                // The symmetry must have l1 itself as its mirror line; a mirror merely parallel to
                // l1 would move p1 and break the argument.
                if (!one_class(s.d->star_end_forward(), l1) || !is_point(r)) continue;
                for (const Link& rd : links_of(r, DISTANCE))
                  if (number_of(rd.d) == g && one_class(rd.far, p1)) count += release(rd.d);
              }
            }
          }
        }
      }
    }
  }
  return count;
}

// ---- points mirrored across a line through the centre ----

int zrv2_prune_redundancy_passes_mirrored_points(ZRV2_g_node* z) {
  ZRV2_g_node* const cz = centre_of(z);
  if (cz == nullptr) return 0;
  const Links through_centre = links_of(cz, COINCIDENT);
  // Two different lines through the centre are needed, the mirror line x and the line b.
  if (through_centre.size() < 2) return 0;
  int count = 0;
  for (const Link& kp : links_of(z, COINCIDENT)) {
    ZRV2_g_node* const p = kp.far;
    if (!is_point(p)) continue;
    for (const Link& s : links_of(p, SYMMETRY)) {
      ZRV2_g_node* const pm = s.link->star_partner();
      ZRV2_g_node* const x = s.d->star_end_forward();
      ZRV2_d_node* const k0 = coincident_between(cz, x);
      if (pm == nullptr || x == nullptr || k0 == nullptr) continue;
      // The parallel line may pass through p or through pm, since either one fixes the distance of
      // both from x.
      Links gathered = links_of(p, COINCIDENT);
      const Links at_mirror = links_of(pm, COINCIDENT);
      gathered.insert(gathered.end(), at_mirror.begin(), at_mirror.end());
      if (gathered.size() < 2) continue;
      for (const Link& kl : gathered) {
        ZRV2_g_node* const l = kl.far;
        if (!is_line(l) || !parallel(l, x)) continue;
        Links tangents = links_of(l, TANGENT);
        // The tangency may be stated on the mirrored line instead; as x is the mirror, both lines
        // are equally far from it.
        if (ZRV2_g_node* const image = zrv2_find_mirror_image(l, x, 1, nullptr)) {
          const Links more = links_of(image, TANGENT);
          tangents.insert(tangents.end(), more.begin(), more.end());
        }
        for (const Link& t : tangents) {
          ZRV2_g_node* const v = t.far;
          if (!is_circle(v)) continue;
          ZRV2_d_node* k1 = nullptr;
          // Another circle serves as well as z only if it has the same radius and its centre lies
          // on x, because only then does its tangent parallel to x run one radius of z away from
          // x. k1 keeps that centre coincidence and stays null when v is z itself.
          if (!one_class(v, z)) {
            if (!same_radius(v, z)) continue;
            k1 = coincident_between(centre_of(v), x);
            if (k1 == nullptr) continue;
          }
          for (const Link& kb : through_centre) {
            ZRV2_g_node* const b = kb.far;
            if (!is_line(b) || one_class(b, l) || one_class(b, x)) continue;
            const Links members = equality_links_of(b);
            if (members.size() < 2) continue;
            for (const Link& e1 : members) {
              ZRV2_g_node* const f = e1.far;
              ZRV2_d_node* const kp_on_f = coincident_between(p, f);
              // The member list is taken once per b while the calls further in can release
              // constraints, so each link is asked again whether it is still active.
              if (!is_active(e1.link) || !is_line(f) || kp_on_f == nullptr) continue;
              for (const Link& e2 : members) {
                ZRV2_g_node* const j = e2.far;
                if (!is_active(e2.link) || !is_line(j) || one_class(j, f)) continue;
                ZRV2_d_node* const kj = coincident_between(pm, j);
                if (kj == nullptr || !same_group(e1.d, e2.d)) continue;
                count += release(kj);
                // The start list holds the coincidences the conclusion rests on: centre on x,
                // centre of v on x if v is another circle, centre on b, and p on f. The mirror
                // pruning runs whether or not the release above took an active constraint out.
                ZRV2_stack<ZRV2_node> start;
                start.push(k0);
                if (k1 != nullptr) start.push(k1);
                start.push(kb.d);
                start.push(kp_on_f);
                zrv2_mirror_prune_same_kind(kj, &start, j->context, 1);
              }
            }
          }
        }
      }
    }
  }
  return count;
}

// ---- four points on a rectangle ----

int zrv2_prune_redundancy_passes_rectangle(ZRV2_g_node* l) {
  if (!is_line(l)) return 0;
  int count = 0;
  // Each corner has to be the end of one of the four compared distances, so a corner without
  // equalities ends the walk early.
  const auto point_with_equalities = [](ZRV2_g_node* g) { return is_point(g) && zrv2_has_equal_constraints(g); };
  for (const Link& k1 : links_of(l, COINCIDENT)) {
    ZRV2_g_node* const p1 = k1.far;
    if (!point_with_equalities(p1)) continue;
    for (const Link& km1 : links_of(p1, COINCIDENT)) {
      if (!is_line(km1.far) || !perpendicular(km1.far, l)) continue;
      for (const Link& k2 : links_of(km1.far, COINCIDENT)) {
        ZRV2_g_node* const p2 = k2.far;
        if (!point_with_equalities(p2) || one_class(p2, p1)) continue;
        for (const Link& kn : links_of(p2, COINCIDENT)) {
          if (!is_line(kn.far) || !parallel(kn.far, l)) continue;
          for (const Link& k3 : links_of(kn.far, COINCIDENT)) {
            ZRV2_g_node* const p3 = k3.far;
            if (!point_with_equalities(p3) || one_class(p3, p2)) continue;
            for (const Link& km2 : links_of(p3, COINCIDENT)) {
              if (!is_line(km2.far) || !perpendicular(km2.far, l)) continue;
              for (const Link& k4 : links_of(km2.far, COINCIDENT)) {
                ZRV2_g_node* const p4 = k4.far;
                // Requiring p4 on l closes the rectangle; without it the four lines need not meet.
                if (!point_with_equalities(p4) || one_class(p4, p3) || !lies_on(p4, l)) continue;
                for (const Link& dq : links_of(p4, DISTANCE)) {
                  ZRV2_g_node* const q = dq.far;
                  if (!is_point(q)) continue;
                  ZRV2_g_node* const o = zrv2_equal_group_partner(q, p4, p1);
                  if (o == nullptr || !lies_on(o, l)) continue;
                  ZRV2_d_node* const qp3 = zrv2_find_equal_d_node_between(q, p3);
                  ZRV2_d_node* const op2 = zrv2_find_equal_d_node_between(o, p2);
                  if (qp3 == nullptr || op2 == nullptr || number_of(qp3) != number_of(op2)) continue;
                  count += release(op2);
                }
              }
            }
          }
        }
      }
    }
  }
  return count;
}

// ---- equal circles in a grid of tangent lines ----

int zrv2_prune_redundancy_passes_tangent_grid(ZRV2_g_node* a) {
  if (!is_circle(a)) return 0;
  const ZRV2_model_statistics* const counts = a->global_data;
  // The full grid has four circles with two tangencies each, so a model with fewer than 4 circles
  // or 8 tangencies cannot contain it. The later tests for two tangencies cut the walk short for
  // the same reason.
  if (counts == nullptr || counts->circles < 4 || counts->tangents < 8) return 0;
  const Links at_a = links_of(a, TANGENT);
  if (at_a.size() < 2) return 0;
  int count = 0;
  for (const Link& t1 : at_a) {
    ZRV2_g_node* const l1 = t1.far;
    if (!is_line(l1)) continue;
    ZRV2_g_node* const x = common_point(a, l1);
    if (x == nullptr || !zrv2_has_equal_constraints(x) || count_of(l1, TANGENT) < 2) continue;
    for (const Link& tb : links_of(l1, TANGENT)) {
      ZRV2_g_node* const b = tb.far;
      if (!is_circle(b) || one_class(b, a)) continue;
      ZRV2_d_node* const r = zrv2_find_equal_d_node_between(x, common_point(b, l1));
      if (r == nullptr) continue;
      for (const Link& t2 : at_a) {
        ZRV2_g_node* const l2 = t2.far;
        if (!is_line(l2) || !perpendicular(l2, l1) || count_of(l2, TANGENT) < 2) continue;
        for (const Link& td : links_of(l2, TANGENT)) {
          ZRV2_g_node* const d = td.far;
          if (!is_circle(d) || one_class(d, a) || one_class(d, b) || !same_radius(d, a) || count_of(d, TANGENT) < 2)
            continue;
          for (const Link& t3 : links_of(d, TANGENT)) {
            ZRV2_g_node* const l3 = t3.far;
            if (!is_line(l3) || one_class(l3, l1) || one_class(l3, l2) || !parallel(l3, l1)) continue;
            ZRV2_g_node* const c3 = common_point(d, l3);
            if (c3 == nullptr || count_of(l3, TANGENT) < 2) continue;
            for (const Link& te : links_of(l3, TANGENT)) {
              ZRV2_g_node* const e = te.far;
              // The radius of e is compared with b and that of d with a; the two pairs may differ
              // in size.
              if (!is_circle(e) || one_class(e, a) || one_class(e, b) || one_class(e, d) || !same_radius(e, b))
                continue;
              ZRV2_g_node* const j = common_point(e, l3);
              ZRV2_d_node* const k = j != nullptr ? zrv2_find_equal_d_node_between(c3, j) : nullptr;
              if (k == nullptr || number_of(k) != number_of(r) || count_of(e, TANGENT) < 2) continue;
              for (const Link& tm : links_of(e, TANGENT)) {
                ZRV2_g_node* const m = tm.far;
                if (!is_line(m) || one_class(m, l1) || one_class(m, l2) || one_class(m, l3)) continue;
                if (!parallel(m, l2) || !tangent_to(m, b)) continue;
                // The equality r on l1 stays as the reference and k on l3 goes; both mirror calls
                // receive r along with k.
                count += release(k);
                zrv2_mirror_prune_same_kind_at(k, a->context, r, nullptr);
                zrv2_mirror_prune_equal_distances_at(k, a->context, r);
                // One closing line m is enough for this k, so only the innermost walk stops and
                // the outer ones go on to other circles and lines.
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
