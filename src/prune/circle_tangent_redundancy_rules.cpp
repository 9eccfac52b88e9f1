// Tangent lines, offsets and equal circles around one circle X: a point on an offset line, a chain
// of equal steps turned about X, a tangent through X's centre, a square corner on X, a mirrored
// tangent distance and equal offsets along a normal. Each figure makes one constraint follow.

#include "prune/circle_tangent_redundancy_rules.h"

#include <cmath>

#include "evaluate/model_statistics.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "prune/equal_distance_common.h"
#include "prune/figure_rule_steps.h"
#include "prune/redundancy_neighbour_passes.h"

using namespace zrv2_eqd;
using zrv2_fig::distinct;
using zrv2_fig::release;
using zrv2_fig::same;

namespace {

// Finds the TANGENT constraint itself, since the callers need the object to release or to pass on
// as a start. A null argument and a missing tangency both give null, so one test covers them.
ZRV2_d_node* tangent_constraint(ZRV2_g_node* curve, ZRV2_g_node* g) {
  ZRV2_h_node* link = nullptr;
  if (curve == nullptr || g == nullptr || zrv2_find_tangent_in_class(curve, g, &link, nullptr) == 0) return nullptr;
  return zrv2_walk::constraint_of(link);
}

// The counterpart for COINCIDENT, with the same null answer for a null node or for no incidence.
ZRV2_d_node* coincident_constraint(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* d = nullptr;
  if (a == nullptr || b == nullptr || a->find_coincident_constraint(b, &d, nullptr) == 0) return nullptr;
  return d;
}

// Without a circle or its geometry the answer is a default-constructed V that can't be told from a
// real position, so callers must check the circle first.
V centre_position(ZRV2_g_node* circle) {
  V c;
  if (ZRV2_geometry* const g = circle != nullptr ? circle->geometry_object() : nullptr) g->circle_center(c, 1);
  return c;
}

const ZRV2_model_statistics* counts_of(const ZRV2_g_node* g) { return g != nullptr ? g->global_data : nullptr; }

}  // namespace

// ---- a point on a line offset from a tangent ----

int zrv2_prune_offset_tangent_incidence(ZRV2_g_node* x) {
  // T lies one radius from X's centre, and line N is as far from T as circle Y is from X, so N
  // lies at Y's radius. With X of radius 5 and Y of radius 8, T is at 5 and N at 8; R, on Y and on
  // the normal M, is at 8 too. R on N therefore follows and is released.
  ZRV2_g_node* const c0 = centre_of(x);
  if (c0 == nullptr) return 0;
  const Links s1 = links_of(c0, COINCIDENT);
  if (s1.empty() || !zrv2_has_equal_constraints(x)) return 0;
  int count = 0;
  for (const Link& kt : links_of(x, TANGENT)) {
    ZRV2_g_node* const t = kt.far;
    if (!is_line(t) || !zrv2_has_equal_constraints(t)) continue;
    for (const Link& cm : s1) {
      ZRV2_g_node* const m = cm.far;
      if (!is_line(m) || !perpendicular(m, t)) continue;
      for (const Link& cr : links_of(m, COINCIDENT)) {
        ZRV2_g_node* const r = cr.far;
        if (!is_point(r) || same(r, c0)) continue;
        for (const Link& ky : links_of(r, COINCIDENT)) {
          ZRV2_g_node* const y = ky.far;
          if (!is_circle(y) || same(y, x) || !concentric(y, x)) continue;
          // The group that pairs X with Y must also pair T with a line: that equal gap is what
          // puts N at Y's radius. A partner of another kind leaves K null and the figure is
          // dropped.
          ZRV2_g_node* const n = zrv2_equal_group_partner(x, y, t);
          ZRV2_d_node* const k = is_line(n) ? coincident_constraint(r, n) : nullptr;
          if (k == nullptr) continue;
          count += release(k);
          // The incidences of the centre and of R with M are handed to the mirror pass as its
          // start. What that pass releases is not added to the count.
          ZRV2_stack<ZRV2_node> start;
          zrv2_fig::start_list(start, {cm.d, cr.d});
          zrv2_mirror_prune_same_kind(k, &start, x->context, 1);
        }
      }
    }
  }
  return count;
}

// ---- a chain of equal steps turned about the circle ----

int zrv2_prune_rotated_tangent_chain(ZRV2_g_node* x, ZRV2_stack<ZRV2_h_node>& coincident) {
  // The chain P-Q-R-S starts on X along its tangent A and ends on V, a circle of X's radius. A
  // second chain PE-K-S2-Z runs from V back to X with the same three step numbers, its lines
  // square to O, parallel to E and square to A. The last step of the second chain then repeats
  // what the rest determines.
  const ZRV2_model_statistics* const counts = counts_of(x);
  // The full figure takes two circles, X and V, and four tangencies: A and the last line on X, O
  // and NL on V. Smaller models leave before the deep search.
  if (counts == nullptr || counts->circles < 2 || counts->tangents < 4) return 0;
  ZRV2_stack<ZRV2_h_node> tangents;
  x->collect_constraints_of_kind(TANGENT, tangents);
  if (tangents.count() < 2) return 0;
  // X's tangents are collected once and passed to each lookup, because this test is repeated deep
  // inside the loops.
  const auto touches_x = [&](ZRV2_g_node* line) {
    return line != nullptr && zrv2_find_tangent_in_class(x, line, nullptr, &tangents) != 0;
  };
  int count = 0;
  for (const Link& kp : from_stack(coincident)) {
    ZRV2_g_node* const p = kp.far;
    if (!is_point(p)) continue;
    for (const Link& d1 : equality_links_of(p)) {
      ZRV2_g_node* const q = d1.far;
      if (!is_point(q)) continue;
      ZRV2_g_node* const a = line_through(p, q);
      if (a == nullptr || !touches_x(a)) continue;
      const Links at_q = equality_links_of(q);
      // One of Q's members is D1, leading back to P, so going on to R takes a second one. The same
      // holds at R, where D2 leads back to Q.
      if (at_q.size() < 2) continue;
      for (const Link& d2 : at_q) {
        ZRV2_g_node* const r = d2.far;
        if (!is_point(r) || same(r, p)) continue;
        ZRV2_g_node* const e = line_through(q, r);
        if (e == nullptr || same(e, a)) continue;
        const Links at_r = equality_links_of(r);
        if (at_r.size() < 2) continue;
        for (const Link& d3 : at_r) {
          ZRV2_g_node* const s = d3.far;
          if (!is_point(s) || !distinct(s, {q, p})) continue;
          ZRV2_g_node* const o = line_through(r, s);
          if (o == nullptr || !distinct(o, {a, e})) continue;
          for (const Link& kv : links_of(o, TANGENT)) {
            ZRV2_g_node* const v = kv.far;
            if (!is_circle(v) || same(v, x)) continue;
            const Links on_v = links_of(v, COINCIDENT);
            // V has to carry both S, where the first chain ends, and PE, where the second begins,
            // hence at least two incidences.
            if (on_v.size() < 2 || !lies_on(s, v) || !same_radius(v, x)) continue;
            for (const Link& ke : on_v) {
              ZRV2_g_node* const pe = ke.far;
              if (!is_point(pe) || !distinct(pe, {s, r, q, p})) continue;
              for (const Link& m1 : equality_links_of(pe)) {
                ZRV2_g_node* const k = m1.far;
                // Steps are matched in pairs, M1 with D1, M2 with D2 and M3 with D3. The three
                // numbers may differ from one another.
                if (number_of(m1.d) != number_of(d1.d) || !is_point(k)) continue;
                ZRV2_g_node* const nl = line_through(pe, k);
                if (nl == nullptr || !perpendicular(nl, o) || !tangent_to(v, nl)) continue;
                for (const Link& m2 : equality_links_of(k)) {
                  ZRV2_g_node* const s2 = m2.far;
                  if (number_of(m2.d) != number_of(d2.d) || !is_point(s2)) continue;
                  ZRV2_g_node* const w = line_through(k, s2);
                  if (w == nullptr || !parallel(w, e)) continue;
                  for (const Link& m3 : equality_links_of(s2)) {
                    ZRV2_g_node* const z = m3.far;
                    // Z on X read from X's own COINCIDENT links: X's partners in Z's class.
                    if (number_of(m3.d) != number_of(d3.d) || !is_point(z) || !lies_on(x, z, &coincident)) continue;
                    ZRV2_g_node* const last = line_through(s2, z);
                    if (last != nullptr && perpendicular(last, a) && touches_x(last)) count += release(m3.d);
                  }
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

// ---- a tangent of a concentric circle through the centre ----

int zrv2_prune_centre_on_tangent_line(ZRV2_g_node* x) {
  // Z passes through X's centre C0 and W touches Z there. Y and V are Z and W offset by X's
  // radius, so they touch at F on the same line of centres G. With X of radius 2, H at 0, Y of
  // radius 5, Z of radius 7 and W of radius 3 centred at 10, V has radius 5 and F is at 5. J,
  // tangent to Z and square to G, meets G at 7, which is C0: its incidence with J follows.
  ZRV2_g_node* const c0 = centre_of(x);
  // This member states X's radius. Its group is compared with the V-W gap below, so without it the
  // rule has nothing to work with.
  ZRV2_d_node* const a = c0 != nullptr ? zrv2_find_equal_d_node_between(c0, x) : nullptr;
  if (a == nullptr) return 0;
  const Links at_c0 = links_of(c0, COINCIDENT);
  // C0 must lie on Z, W and J, which takes three incidences.
  if (at_c0.size() < 3) return 0;
  int count = 0;
  for (const Link& ky : links_of(x, TANGENT)) {
    ZRV2_g_node* const y = ky.far;
    if (!is_circle(y)) continue;
    for (const Link& b : at_c0) {
      ZRV2_g_node* const z = b.far;
      if (!is_circle(z) || !concentric(z, y) || !distinct(z, {x, y})) continue;
      const Links tz = links_of(z, TANGENT);
      ZRV2_g_node* const h = centre_of(z);
      // Z needs two tangencies, one for the circle W and one for the line J.
      if (tz.size() < 2 || h == nullptr) continue;
      for (const Link& kw : tz) {
        ZRV2_g_node* const w = kw.far;
        if (!is_circle(w) || !distinct(w, {x, y})) continue;
        ZRV2_d_node* const nw = coincident_constraint(c0, w);
        if (nw == nullptr) continue;
        for (const Link& kv : equality_links_of(w)) {
          ZRV2_g_node* const v = kv.far;
          // Groups are compared here: the gap between V and W has to be a member of the group that
          // holds X's radius, or V need not touch Y at F.
          if (!is_circle(v) || !concentric(v, w) || group_of(kv.d) != group_of(a) || !distinct(v, {x, y, z})) continue;
          for (const Link& e : links_of(v, COINCIDENT)) {
            ZRV2_g_node* const f = e.far;
            ZRV2_d_node* const nf = is_point(f) ? coincident_constraint(f, y) : nullptr;
            if (nf == nullptr) continue;
            ZRV2_d_node *hg = nullptr, *fg = nullptr;
            ZRV2_g_node* const g = zrv2_common_coincident_line(h, f, &hg, &fg);
            if (g == nullptr) continue;
            for (const Link& kj : tz) {
              ZRV2_g_node* const j = kj.far;
              if (!is_line(j) || !perpendicular(j, g)) continue;
              ZRV2_d_node* const k = coincident_constraint(c0, j);
              if (k == nullptr) continue;
              count += release(k);
              ZRV2_stack<ZRV2_node> start;
              // The six incidences that carry the proof go in as the start of the mirror pass: C0
              // on Z and W, F on V and Y, H and F on G.
              zrv2_fig::start_list(start, {b.d, nw, e.d, nf, hg, fg});
              zrv2_mirror_prune_same_kind(k, &start, x->context, 1);
            }
          }
        }
      }
    }
  }
  return count;
}

// ---- a square corner on the circle ----

int zrv2_prune_square_corner_tangency(ZRV2_g_node* x, ZRV2_stack<ZRV2_h_node>& coincident) {
  const ZRV2_model_statistics* const counts = counts_of(x);
  if (counts == nullptr || counts->circles <= 1) return 0;
  // Take X of radius 5 at the origin, R as the x axis and A at (5,0). T is then x = 5, and O, of
  // radius 5 and touching R, can pass through H only if AB is 10. That gives B (5,10), H (-5,10),
  // O's centre (-5,5) and W as x = -5, which touches X. The tangency of X and W follows and is
  // released.
  ZRV2_g_node* const c0 = centre_of(x);
  if (c0 == nullptr) return 0;
  int count = 0;
  for (const Link& ka : from_stack(coincident)) {
    ZRV2_g_node* const a = ka.far;
    if (!is_point(a)) continue;
    ZRV2_g_node* const r = line_through(c0, a);
    if (r == nullptr) continue;
    for (const Link& d1 : equality_links_of(a)) {
      ZRV2_g_node* const b = d1.far;
      if (!is_point(b)) continue;
      ZRV2_g_node* const t = line_through(a, b);
      if (t == nullptr || !perpendicular(t, r)) continue;
      const Links at_b = equality_links_of(b);
      if (at_b.size() < 2) continue;
      for (const Link& kh : at_b) {
        ZRV2_g_node* const h = kh.far;
        // B's members include D1 itself, which leads back to A with the same number, so A has to
        // be ruled out as H.
        if (number_of(kh.d) != number_of(d1.d) || !is_point(h) || same(h, a)) continue;
        ZRV2_g_node* const bh = line_through(b, h);
        if (bh == nullptr || !perpendicular(bh, t)) continue;
        const Links at_h = links_of(h, COINCIDENT);
        // H lies on O, on the line from B and on W: three incidences.
        if (at_h.size() < 3) continue;
        for (const Link& ko : at_h) {
          ZRV2_g_node* const o = ko.far;
          if (!is_circle(o) || same(o, x) || !same_radius(o, x)) continue;
          ZRV2_g_node* const co = centre_of(o);
          ZRV2_d_node* const tr = tangent_constraint(o, r);
          if (co == nullptr || tr == nullptr) continue;
          ZRV2_g_node* const w = line_through(co, h);
          if (w == nullptr || !perpendicular(w, r)) continue;
          ZRV2_d_node* const k = tangent_constraint(x, w);
          if (k == nullptr) continue;
          count += release(k);
          // O's tangency with R is passed as the start of the mirror pass, being the constraint
          // that fixes O's height over R.
          zrv2_mirror_prune_same_kind_at(k, x->context, tr, nullptr);
        }
      }
    }
  }
  return count;
}

// ---- a tangent distance mirrored through an equal circle ----

int zrv2_centre_line_parallel_through(ZRV2_g_node* x, ZRV2_g_node* z, ZRV2_g_node* l) {
  // The centre of Z is matched by location, so a separate point at that place will do; C0 itself
  // is not accepted as that point.
  ZRV2_g_node* const c0 = centre_of(x);
  if (c0 == nullptr || z == nullptr || l == nullptr) return 0;
  for (const Link& k : links_of(c0, COINCIDENT)) {
    if (!is_line(k.far) || !parallel(k.far, l)) continue;
    for (const Link& j : links_of(k.far, COINCIDENT))
      if (!same(j.far, c0) && concentric(j.far, z)) return 1;
  }
  return 0;
}

int zrv2_points_same_side(ZRV2_g_node* x, ZRV2_g_node* z, ZRV2_g_node* b, ZRV2_g_node* p) {
  if (!is_circle(x) || !is_circle(z) || b == nullptr || p == nullptr) return 0;
  const V cz = centre_position(z);
  const V along = minus(cz, centre_position(x));
  const double length = std::hypot(along.x, along.y);
  // Written as a negation so that a NaN length is refused along with zero, before the division.
  if (!(length > 0.0)) return 0;
  const V u(along.x / length, along.y / length);
  // With X at (0,0), Z at (10,0), B at (7,4) and P at (7,-4), both offsets along the axis are -3
  // and their product is 9. For P at (13,-4) the product is -9 and the answer 0.
  return dot(minus(point_of(p), cz), u) * dot(minus(point_of(b), cz), u) > 0.0 ? 1 : 0;
}

int zrv2_prune_mirrored_tangent_distance(ZRV2_g_node* x) {
  // The line of centres of X and Z is midway between the parallel tangents L and D, so the figure
  // is its own mirror image. With X of radius 4 at the origin and Z of radius 5 at (10,0), A (0,4)
  // and B (7,4) reflect to F (0,-4) and P (7,-4). Both distances are 7, and the F-P member goes.
  int count = 0;
  for (const Link& ka : links_of(x, COINCIDENT)) {
    ZRV2_g_node* const a = ka.far;
    if (!is_point(a)) continue;
    for (const Link& kl : links_of(a, COINCIDENT)) {
      ZRV2_g_node* const l = kl.far;
      if (!is_line(l) || !tangent_to(l, x)) continue;
      for (const Link& kb : links_of(l, COINCIDENT)) {
        ZRV2_g_node* const b = kb.far;
        if (!is_point(b) || same(b, a)) continue;
        ZRV2_d_node* const v = zrv2_find_equal_d_node_between(b, a);
        if (v == nullptr) continue;
        for (const Link& kz : links_of(b, COINCIDENT)) {
          ZRV2_g_node* const z = kz.far;
          if (kind_or_none(z) != kGKindCircle || zrv2_centre_line_parallel_through(x, z, l) == 0) continue;
          for (const Link& kp : links_of(z, COINCIDENT)) {
            ZRV2_g_node* const p = kp.far;
            // Z meets D at two points. In the example these are (7,-4) and (13,-4), and the second
            // is 13 from F, so the side test picks the true image of B.
            if (!is_point(p) || same(p, b) || zrv2_points_same_side(x, z, b, p) == 0) continue;
            for (const Link& kd : links_of(p, COINCIDENT)) {
              ZRV2_g_node* const d = kd.far;
              if (!is_line(d) || !tangent_to(d, x) || !parallel(d, l)) continue;
              for (const Link& kf : links_of(d, COINCIDENT)) {
                ZRV2_g_node* const f = kf.far;
                if (!is_point(f) || same(f, p) || !lies_on(f, x)) continue;
                ZRV2_d_node* const hm = zrv2_find_equal_d_node_between(f, p);
                if (hm == nullptr || number_of(hm) != number_of(v)) continue;
                // Members always give way: every release counts.
                hm->release_with_status(PRUNED);
                ++count;
              }
            }
          }
        }
      }
    }
  }
  return count;
}

// ---- equal offsets along the normal of a tangent ----

int zrv2_perpendicular_line_through(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c) {
  if (a == nullptr || b == nullptr || c == nullptr) return 0;
  // The end point C is matched by identity, not by location as in the parallel-line test above.
  for (const Link& k : links_of(a, COINCIDENT)) {
    if (!is_line(k.far) || !perpendicular(k.far, b)) continue;
    for (const Link& j : links_of(k.far, COINCIDENT))
      if (same(j.far, c)) return 1;
  }
  return 0;
}

int zrv2_prune_equal_normal_offsets(ZRV2_g_node* x) {
  // M is parallel to L, so its distance from L is the same everywhere. With L as y = 0, A (0,0)
  // and B (0,-3), M is y = -3; for H (8,-3) and E (8,0) the distance is 3 again. The H-E member
  // repeats the A-B one and is released.
  ZRV2_g_node* const c0 = centre_of(x);
  if (c0 == nullptr) return 0;
  int count = 0;
  for (const Link& kl : links_of(x, TANGENT)) {
    ZRV2_g_node* const l = kl.far;
    if (!is_line(l)) continue;
    for (const Link& ka : links_of(l, COINCIDENT)) {
      ZRV2_g_node* const a = ka.far;
      if (!is_point(a) || !lies_on(a, x)) continue;
      for (const Link& kb : links_of(a, DISTANCE)) {
        ZRV2_g_node* const b = kb.far;
        const int u = number_of(kb.d);
        // Number 0 is passed over, as otherwise two distances without a number would match each
        // other. The normal through B and C0 makes A-B the true gap between L and M.
        if (!is_point(b) || u == 0 || zrv2_perpendicular_line_through(b, l, c0) == 0) continue;
        for (const Link& km : links_of(b, COINCIDENT)) {
          ZRV2_g_node* const m = km.far;
          if (!is_line(m) || !parallel(m, l)) continue;
          for (const Link& kh : links_of(m, COINCIDENT)) {
            ZRV2_g_node* const h = kh.far;
            if (!is_point(h) || same(h, b)) continue;
            for (const Link& ke : links_of(h, DISTANCE)) {
              ZRV2_g_node* const e = ke.far;
              if (!is_point(e) || number_of(ke.d) != u || !lies_on(e, l)) continue;
              for (const Link& ki : links_of(e, COINCIDENT)) {
                ZRV2_g_node* const i = ki.far;
                // A circle through E on L that is tangent to L touches it at E, so its centre J is
                // straight above or below E. H on the normal through J then makes H-E square to L.
                if (kind_or_none(i) != kGKindCircle || !tangent_to(i, l)) continue;
                ZRV2_g_node* const j = centre_of(i);
                if (j == nullptr || zrv2_perpendicular_line_through(h, l, j) == 0) continue;
                ke.d->release_with_status(PRUNED);
                ++count;
                // One such circle is proof enough; going on could release and count the same
                // member again for another circle at E.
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

// ---- the circle passes of the redundancy pass ----

int zrv2_circle_centre_tangent_partners(ZRV2_g_node* circle) { return zrv2_prune_offset_tangent_incidence(circle); }
// The links must be X's own COINCIDENT links, because the corner rule takes their far points as
// lying on X without testing it.
int zrv2_circle_point_tangent_equalities(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  return zrv2_prune_square_corner_tangency(circle, links);
}
int zrv2_circle_tangent_distance_equalities(ZRV2_g_node* circle) { return zrv2_prune_equal_normal_offsets(circle); }
// Here too the links must be X's COINCIDENT links: the chain rule draws its starting points from
// them and checks its end point Z against them.
int zrv2_circle_tangent_line_pairs(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  return zrv2_prune_rotated_tangent_chain(circle, links);
}
int zrv2_circle_point_parallel_equalities(ZRV2_g_node* circle) { return zrv2_prune_mirrored_tangent_distance(circle); }
int zrv2_circle_tangent_centre_line_equalities(ZRV2_g_node* circle) {
  return zrv2_prune_centre_on_tangent_line(circle);
}
