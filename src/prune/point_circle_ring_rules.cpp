// Rings of concentric circles at equal gaps, mirrored ring points, tangent circles whose centres run
// on a concentric circle, chains of equal chords and equal circles at a corner of two tangents: each
// figure at a circle X makes one of its constraints follow from the others.

#include "prune/point_circle_ring_rules.h"

#include <cstdint>

#include <cmath>

#include "graph/geometry_graph_algorithms.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/symmetry_queries.h"
#include "prune/equal_distance_common.h"
#include "prune/figure_rule_steps.h"
#include "prune/redundancy_neighbour_passes.h"
#include "prune/staircase_search.h"
#include "manager/auto_flag.h"

using namespace zrv2_eqd;
using zrv2_fig::distinct;
using zrv2_fig::release;
using zrv2_fig::same;

namespace {

// A symmetry spoke whose star is in state 3: both in state 2 or 3 and in state 1 or 3.
bool in_state_3(ZRV2_d_node* s) {
  return s != nullptr && s->star_in_state_2_or_3() != 0 && s->star_in_state_1_or_3() != 0;
}

// Gives null both for a missing argument and for no tangency, so callers need a single test.
ZRV2_d_node* tangent_constraint(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_h_node* link = nullptr;
  if (a == nullptr || b == nullptr || zrv2_find_tangent_in_class(a, b, &link, nullptr) == 0) return nullptr;
  return zrv2_walk::constraint_of(link);
}

}  // namespace

// ---- concentric rings at equal gaps ----

int zrv2_prune_equal_ring_gaps(ZRV2_g_node* x) {
  // A circle b centred on x and touching two rings concentric with x puts both at the same gap
  // from x, namely b's radius: with x of radius 10 and b of radius 2, the rings a and q have radii
  // 8 and 12. A second circle f does the same for d and l. Once the gaps of d and q are equal, all
  // four are, and the constraint on l's gap is implied.
  if (!is_circle(x)) return 0;
  const Links e = equality_links_of(x);
  // Four equality links are needed at x, one to each of the rings a, q, d and l.
  if (e.size() < 4) return 0;
  int count = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    ZRV2_g_node* const a = e[i].far;
    ZRV2_d_node* const m1 = e[i].d;
    // Releases further down can switch off links of this list while it is being walked, hence the
    // test at the time of use.
    if (!is_active(e[i].link) || !is_circle(a) || !concentric(a, x)) continue;
    for (const Link& kb : links_of(a, TANGENT)) {
      ZRV2_g_node* const b = kb.far;
      if (!is_circle(b) || same(b, x)) continue;
      ZRV2_g_node* const cb = centre_of(b);
      if (cb == nullptr || !lies_on(cb, x)) continue;
      const Links at_b = links_of(b, TANGENT);
      // b has to touch both a and q, so fewer than two tangencies cannot complete the figure.
      if (at_b.size() < 2) continue;
      for (const Link& kq : at_b) {
        ZRV2_g_node* const q = kq.far;
        if (!is_circle(q) || !distinct(q, {a, x}) || !concentric(q, x)) continue;
        ZRV2_d_node* const u = zrv2_find_equal_d_node_between(x, q);
        if (u == nullptr) continue;
        // Each pair of rings once: the second ring only from the members after the first.
        for (std::size_t j = i + 1; j < e.size(); ++j) {
          ZRV2_d_node* const m4 = e[j].d;
          ZRV2_g_node* const d = e[j].far;
          // The gap of d must carry the same number as that of q. This is the bridge between the
          // two pairs of rings; without it their gaps would be independent.
          if (!is_active(e[j].link) || m4 == m1 || m4 == u || number_of(m4) != number_of(u)) continue;
          if (!is_circle(d) || !concentric(d, x) || !distinct(d, {a, b, q})) continue;
          for (const Link& kf : links_of(d, TANGENT)) {
            ZRV2_g_node* const f = kf.far;
            if (!is_circle(f) || !distinct(f, {x, a, b, q, d})) continue;
            ZRV2_g_node* const cf = centre_of(f);
            if (cf == nullptr || !lies_on(cf, x)) continue;
            const Links at_f = links_of(f, TANGENT);
            if (at_f.size() < 2) continue;
            for (const Link& kl : at_f) {
              ZRV2_g_node* const l = kl.far;
              if (!is_circle(l) || !distinct(l, {x, a, b, q, d})) continue;
              ZRV2_d_node* const o = zrv2_find_equal_d_node_between(x, l);
              // The last gap closes the loop: it must share its number with the gap of a, where
              // the chain began, and only then is it released.
              if (o != nullptr && number_of(o) == number_of(m1)) count += release(o);
            }
          }
        }
      }
    }
  }
  return count;
}

// ---- a ring point mirrored across an axis square to a tangent ----

int zrv2_prune_mirrored_ring_point(ZRV2_g_node* x) {
  // x touches l at p0, and the point image on the ring a lies on a line j parallel to l at the
  // same gap, so it sits straight out from p0. Its mirror point pt then lies at that gap from u,
  // the mirror of p0. With radii 10 and 12, p0 (0,10) and the axis at 20, image is (0,12), u
  // (40,10) and pt (40,12), which is 2 from u. So pt on a2 is implied.
  if (!is_circle(x)) return 0;
  const Links t = links_of(x, TANGENT);
  if (t.empty()) return 0;
  int count = 0;
  for (const Link& km : equality_links_of(x)) {
    ZRV2_g_node* const a = km.far;
    if (!is_circle(a) || same(a, x) || !concentric(a, x)) continue;
    // One equality group must own three distances: x to a, u to a2, and l to j. It is fixed here
    // and compared twice below.
    ZRV2_g_node* const g = group_of(km.d);
    for (const Link& kl : t) {
      ZRV2_g_node* const l = kl.far;
      if (!is_line(l)) continue;
      ZRV2_g_node* const p0 = zrv2_find_common_coincident_point(x, l, nullptr, nullptr, nullptr);
      if (p0 == nullptr) continue;
      for (const Link& s : links_of(p0, SYMMETRY)) {
        ZRV2_g_node* const axis = s.d->star_end_forward();
        // The axis has to be square to l, so that mirroring keeps the distance from l and carries
        // p0 along l to u.
        if (!is_line(axis) || !perpendicular(axis, l) || !in_state_3(s.d)) continue;
        ZRV2_g_node* const u = s.link->star_partner();
        if (u == nullptr) continue;
        for (const Link& ku : equality_links_of(u)) {
          ZRV2_g_node* const a2 = ku.far;
          // a2 is centred on u, so its equality link to u stands for its radius, which must belong
          // to the gap's group.
          if (!is_circle(a2) || !concentric(a2, u) || !distinct(a2, {x, a}) || group_of(ku.d) != g) continue;
          for (const Link& kg : links_of(a2, COINCIDENT)) {
            ZRV2_g_node* const pt = kg.far;
            if (!is_point(pt)) continue;
            ZRV2_d_node* spoke = nullptr;
            ZRV2_g_node* const image = zrv2_find_mirror_image(pt, axis, 0, &spoke);
            // A point on the axis is its own image and has no symmetry to read: no figure there.
            if (image == nullptr || spoke == nullptr || !in_state_3(spoke)) continue;
            if (!lies_on(image, a)) continue;
            ZRV2_g_node* const j = line_through(image, pt);
            if (j == nullptr || !parallel(j, l)) continue;
            ZRV2_d_node* const gap = zrv2_find_equal_d_node_between(l, j);
            if (gap != nullptr && group_of(gap) == g) count += release(kg.d);
          }
        }
      }
    }
  }
  return count;
}

// ---- the centre of a tangent circle on a concentric circle ----

int zrv2_prune_tangent_circle_centre_track(ZRV2_g_node* x) {
  // The tangency of x and y, with z at a gap equal to y's radius, already puts y's centre on z.
  // With x of radius 4 and y of radius 2 touching from outside, the centres are 4 + 2 = 6 apart,
  // which is also the radius of z. The lines l1, l2 and w complete the figure the rule asks for.
  ZRV2_g_node* const c0 = centre_of(x);
  if (c0 == nullptr) return 0;
  const Links t = links_of(x, TANGENT);
  // Besides y, x must touch the line l2, hence two tangencies. The equality test leaves early when
  // x has no equal constraints at all.
  if (t.size() < 2 || !zrv2_has_equal_constraints(x)) return 0;
  int count = 0;
  for (const Link& ky : t) {
    ZRV2_g_node* const y = ky.far;
    if (!is_circle(y) || concentric(y, x)) continue;
    ZRV2_g_node* const cy = centre_of(y);
    // The equality between y and its own centre stands for y's radius.
    ZRV2_d_node* const e = cy != nullptr ? zrv2_find_equal_d_node_between(cy, y) : nullptr;
    if (e == nullptr) continue;
    const Links ty = links_of(y, TANGENT);
    const Links at_cy = links_of(cy, COINCIDENT);
    // y needs tangencies to x and l1, and its centre needs coincidences with z and w.
    if (ty.size() < 2 || at_cy.size() < 2) continue;
    for (const Link& kz : at_cy) {
      ZRV2_g_node* const z = kz.far;
      if (!is_circle(z) || !distinct(z, {x, y}) || !concentric(z, x)) continue;
      ZRV2_d_node* const o = zrv2_find_equal_d_node_between(x, z);
      // The gap from x to z must have the same number as y's radius; otherwise the tangency would
      // say nothing about z.
      if (o == nullptr || number_of(o) != number_of(e)) continue;
      bool released = false;
      for (const Link& k1 : ty) {
        ZRV2_g_node* const l1 = k1.far;
        if (released || !is_line(l1) || !lies_on(c0, l1)) continue;
        for (const Link& k2 : t) {
          ZRV2_g_node* const l2 = k2.far;
          if (released || !is_line(l2) || same(l2, l1) || !parallel(l2, l1)) continue;
          for (const Link& kw : equality_links_of(l2)) {
            ZRV2_g_node* const w = kw.far;
            // In the example above, l1 runs through the centre of x at height 0, l2 touches x at
            // height 4, and w lies 2 from l2 at height 2, where y's centre is.
            if (!is_line(w) || same(w, l1) || number_of(kw.d) != number_of(o) || !lies_on(cy, w)) continue;
            count += release(kz.d);
            // The flag allows one release per z: break leaves only the innermost loop, and the two
            // loops around it skip their remaining turns by testing the flag.
            released = true;
            break;
          }
        }
      }
    }
  }
  return count;
}

// ---- parallel chords of concentric circles joined by equal paths ----

int zrv2_prune_parallel_chord_paths(ZRV2_g_node* x) {
  // Parallel chords of concentric circles share the perpendicular through the common centre as
  // their axis, so they are symmetric about it. If steps of equal distances lead from one end of
  // the first chord to an end of the second, the matching steps at the other end follow, and one
  // member of that second path can go.
  if (!is_circle(x) || x->context == nullptr) return 0;
  const Links c = links_of(x, COINCIDENT);
  if (c.size() < 2) return 0;
  ZRV2_stack<ZRV2_g_node> rings;
  x->collect_concentric_group(1, rings);
  if (rings.count() < 2) return 0;
  // The two path searches and the group marks all draw on this one flag pool.
  std::uint32_t* const pool = &x->context->flag_pool;
  const double angular = angular_of(x);
  const auto unit_between = [](ZRV2_g_node* a, ZRV2_g_node* b) {
    V d = minus(point_of(b), point_of(a));
    // Coinciding points give the zero vector instead of a division by zero; its dot product is 0,
    // so such chords are not taken as opposite.
    const double l = std::sqrt(dot(d, d));
    return l > 0.0 ? V(d.x / l, d.y / l) : V(0.0, 0.0);
  };
  int count = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    ZRV2_g_node* const p1 = c[i].far;
    if (!is_point(p1)) continue;
    // Starting after i takes each pair of links once. The order of the ends is then arbitrary,
    // which is why the directions are compared further down.
    for (std::size_t j = i + 1; j < c.size(); ++j) {
      ZRV2_g_node* const p2 = c[j].far;
      if (!is_point(p2) || same(p2, p1)) continue;
      ZRV2_g_node* const d = line_through(p1, p2);
      if (d == nullptr) continue;
      for (std::size_t r = 0; r < rings.count(); ++r) {
        ZRV2_g_node* const y = rings.at(r);
        if (!is_circle(y) || same(y, x)) continue;
        const Links cy = links_of(y, COINCIDENT);
        if (cy.size() < 2) continue;
        for (std::size_t a = 0; a < cy.size(); ++a) {
          ZRV2_g_node* const g = cy[a].far;
          if (!is_point(g) || !distinct(g, {p1, p2})) continue;
          for (std::size_t b = a + 1; b < cy.size(); ++b) {
            ZRV2_g_node* const tp = cy[b].far;
            if (!is_point(tp) || !distinct(tp, {p1, p2, g})) continue;
            ZRV2_g_node* const v = line_through(g, tp);
            if (v == nullptr || !parallel(v, d)) continue;
            // Chords drawn against each other pair P1 with t and P2 with g.
            const bool opposite = dot(unit_between(p1, p2), unit_between(g, tp)) < -angular;
            // With p1 to p2 along (1,0) and g to tp along (-1,0) the dot product is -1, so p1 is
            // paired with tp and p2 with g. Without the swap the paths would join ends that are
            // not mirror images.
            ZRV2_g_node* const partner1 = opposite ? tp : g;
            ZRV2_g_node* const partner2 = opposite ? g : tp;
            // Each search sits in a block of its own, so it is destroyed before the next user of
            // the pool begins; only the path outlives it.
            ZRV2_stack<ZRV2_d_node> path1;
            { zrv2_staircase_search search(p1, partner1, d, pool, path1); }
            if (path1.count() == 0) continue;
            ZRV2_stack<ZRV2_d_node> path2;
            { zrv2_staircase_search search(p2, partner2, d, pool, path2); }
            // An empty path means no figure. Both paths must also have the same number of steps
            // before their groups are compared.
            if (path2.count() == 0 || path2.count() != path1.count()) continue;
            // Marks the groups that own the first path's equalities, so the second path can be
            // tested by membership alone; the order of the steps plays no part.
            ZRV2_auto_reset_flag groups(pool);
            for (std::size_t k = 0; k < path1.count(); ++k)
              if (ZRV2_g_node* const owner = group_of(path1.at(k))) groups.mark(owner);
            bool all = true;
            for (std::size_t k = 0; k < path2.count() && all; ++k) {
              ZRV2_g_node* const owner = group_of(path2.at(k));
              // A step without an owning group fails the whole path, since nothing would tie its
              // length to the first path.
              all = owner != nullptr && groups.is_marked(owner);
            }
            // The member that reaches Y's point is the last of the path: on top of the stack.
            if (all) count += release(path2.at(0));
          }
        }
      }
    }
  }
  return count;
}

// ---- a chain of equal chords and the tangent at its middle point ----

int zrv2_prune_symmetric_chord_chain(ZRV2_g_node* x) {
  if (!is_circle(x)) return 0;
  const Links cx = links_of(x, COINCIDENT);
  // The chain runs a, b, h, f, j, so five points on x are needed.
  if (cx.size() < 5) return 0;
  const Links tx = links_of(x, TANGENT);
  if (tx.empty()) return 0;
  int count = 0;
  for (const Link& ka : cx) {
    // Equal chords turn by equal angles, and three steps lead from ab to fj. Parallel end chords
    // allow 60 degrees per step: on a unit circle h is (1,0), b (0.5,0.866) and a (-0.5,0.866). So
    // ab is horizontal, the tangent d square to it is the vertical at 1, and it touches the circle
    // exactly at h. The coincidence of h with d is implied.
    ZRV2_g_node* const a = ka.far;
    if (!is_point(a)) continue;
    for (const Link& m1 : equality_links_of(a)) {
      ZRV2_g_node* const b = m1.far;
      if (!is_point(b) || !lies_on(b, x)) continue;
      ZRV2_d_node *ak = nullptr, *bk = nullptr;
      // The two coincidences ak and bk are kept because the mirror pass at the end starts from
      // them.
      ZRV2_g_node* const k = zrv2_common_coincident_line(a, b, &ak, &bk);
      if (k == nullptr) continue;
      const Links at_b = equality_links_of(b);
      if (at_b.size() < 2) continue;
      for (const Link& m2 : at_b) {
        ZRV2_g_node* const h = m2.far;
        // b, as an inner point of the chain, has one equality back to a and one on to h, and both
        // must carry the same number.
        if (!is_point(h) || same(h, a) || number_of(m2.d) != number_of(m1.d) || !lies_on(h, x)) continue;
        const Links at_h = equality_links_of(h);
        if (at_h.size() < 2) continue;
        for (const Link& kd : tx) {
          ZRV2_g_node* const d = kd.far;
          ZRV2_d_node* kc = nullptr;
          // d must touch x, stand square to the first chord and hold h. The constraint kc found
          // here is the one that may be released.
          if (!is_line(d) || !perpendicular(d, k) || h->find_coincident_constraint(d, &kc, nullptr) == 0) continue;
          bool done = false;
          for (const Link& m3 : at_h) {
            ZRV2_g_node* const f = m3.far;
            if (done || !is_point(f) || !distinct(f, {a, b}) || number_of(m3.d) != number_of(m2.d) || !lies_on(f, x))
              continue;
            const Links at_f = equality_links_of(f);
            if (at_f.size() < 2) continue;
            for (const Link& m4 : at_f) {
              ZRV2_g_node* const j = m4.far;
              // Leaving out h as well as a and b stops the chain from running back along a link it
              // has already used.
              if (!is_point(j) || !distinct(j, {a, b, h}) || number_of(m4.d) != number_of(m3.d) || !lies_on(j, x))
                continue;
              ZRV2_d_node *fj = nullptr, *jj = nullptr;
              ZRV2_g_node* const fl = zrv2_common_coincident_line(f, j, &fj, &jj);
              if (fl == nullptr || !parallel(fl, k)) continue;
              count += release(kc);
              ZRV2_stack<ZRV2_node> start;
              zrv2_fig::start_list(start, {ak, bk, fj, jj});
              zrv2_mirror_prune_same_kind(kc, &start, zrv2_fig::context_of(kc), 1);
              // One release per tangent line is enough; done makes the loop over m3 skip its
              // remaining turns.
              done = true;
              break;
            }
          }
        }
      }
    }
  }
  return count;
}

// ---- equal circles at a corner of two tangents ----

int zrv2_prune_equal_circle_corner_tangency(ZRV2_g_node* x) {
  const Links t = links_of(x, TANGENT);
  // x must touch both sides of the corner, l1 and l2.
  if (t.size() < 2) return 0;
  ZRV2_g_node* const c0 = centre_of(x);
  if (c0 == nullptr) return 0;
  int count = 0;
  // Take l1 and l2 as the axes and radius 1: x has its centre at (1,1) and y at (5,1), 4 apart.
  // The point j lies at 5 across, and g is 4 away along a tangent of z parallel to l1, so g is at
  // 1 across. g is the contact point, so z's centre is at 1 across too, and z touches l2. That
  // tangency is implied.
  for (const Link& k1 : t) {
    ZRV2_g_node* const l1 = k1.far;
    if (!is_line(l1)) continue;
    const Links on_l1 = links_of(l1, TANGENT);
    if (on_l1.size() < 2) continue;
    for (const Link& ky : on_l1) {
      ZRV2_g_node* const y = ky.far;
      if (!is_circle(y) || same(y, x) || !same_radius(y, x)) continue;
      ZRV2_g_node* const cy = centre_of(y);
      // The distance between the centres of x and y is the one that g to j has to repeat.
      ZRV2_d_node* const w = cy != nullptr ? zrv2_find_equal_d_node_between(c0, cy) : nullptr;
      if (w == nullptr) continue;
      for (const Link& k3 : t) {
        ZRV2_g_node* const l2 = k3.far;
        if (!is_line(l2) || !perpendicular(l2, l1)) continue;
        const Links on_l2 = links_of(l2, TANGENT);
        if (on_l2.size() < 2) continue;
        for (const Link& kz : on_l2) {
          ZRV2_g_node* const z = kz.far;
          if (!is_circle(z) || !distinct(z, {x, y}) || !same_radius(z, x)) continue;
          bool done = false;
          for (const Link& kg : links_of(z, COINCIDENT)) {
            ZRV2_g_node* const g = kg.far;
            if (done || !is_point(g)) continue;
            for (const Link& kj : equality_links_of(g)) {
              ZRV2_g_node* const j = kj.far;
              // The group is compared, not the constraint itself, because g to j is a separate
              // equality of the same length as w.
              if (group_of(kj.d) != group_of(w) || !is_point(j)) continue;
              ZRV2_g_node* const gj = line_through(g, j);
              if (gj == nullptr || !parallel(gj, l1)) continue;
              // The tangency of the line gj to z makes g the contact point. It is fetched as a
              // constraint because the mirror pass needs it as a starting point.
              ZRV2_d_node* const tg = tangent_constraint(gj, z);
              if (tg == nullptr) continue;
              ZRV2_g_node* const yj = line_through(cy, j);
              // j must lie straight across from y's centre, parallel to l2; otherwise the equal
              // distance would not carry the position of x over to z.
              if (yj == nullptr || !parallel(yj, l2)) continue;
              count += release(kz.d);
              ZRV2_stack<ZRV2_node> start;
              zrv2_fig::start_list(start, {k1.d, k3.d, ky.d, tg});
              zrv2_mirror_prune_same_kind(kz.d, &start, zrv2_fig::context_of(kz.d), 1);
              // One release per circle z: its tangency to l2 is gone now, so further points on z
              // would only repeat the case.
              done = true;
              break;
            }
          }
        }
      }
    }
  }
  return count;
}

// ---- the circle passes of the point-circle pass ----

int zrv2_circle_centre_tangent_equalities(ZRV2_g_node* circle) { return zrv2_prune_equal_ring_gaps(circle); }
// Like its neighbours, this entry adds no test of its own and hands back the sum of what the
// rule's releases returned.
int zrv2_circle_symmetric_tangent_equalities(ZRV2_g_node* circle) { return zrv2_prune_mirrored_ring_point(circle); }
int zrv2_circle_centre_coincident_equalities(ZRV2_g_node* circle) {
  return zrv2_prune_tangent_circle_centre_track(circle);
}
int zrv2_circle_concentric_path_equalities(ZRV2_g_node* circle) { return zrv2_prune_parallel_chord_paths(circle); }
int zrv2_circle_coincident_line_equalities(ZRV2_g_node* circle) { return zrv2_prune_symmetric_chord_chain(circle); }
int zrv2_circle_tangent_circle_equalities(ZRV2_g_node* circle) {
  return zrv2_prune_equal_circle_corner_tangency(circle);
}
