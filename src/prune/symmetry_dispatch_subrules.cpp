// Sub-rules of the symmetry dispatcher for two mirrored points A and B about an axis X. A and B lie
// on a line across X (their joining line, perpendicular to the axis); circles, ellipses and further
// mirrored pairs around them repeat what the symmetry already fixes, and the constraint that repeats
// it is released with status PRUNED. A constraint that the node model holds (pruned for good) is
// never chosen.

#include "prune/symmetry_dispatch_subrules.h"

#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "prune/equal_distance_common.h"
#include "prune/symmetry_point_passes.h"

using namespace zrv2_eqd;

namespace {

bool releasable(const ZRV2_d_node* d) { return d != nullptr && !d->test_flag(ZRV2_d_node::kHeld); }

// Accepts null for either end and answers null, so the rules may pass a partner or centre they
// have not checked.
ZRV2_d_node* coincidence_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* d = nullptr;
  if (a == nullptr || b == nullptr || a->find_coincident_constraint(b, &d, nullptr) == 0) return nullptr;
  return d;
}

// The mirrored points and axis of an AXIS_SYMMETRY spoke; false when the star is incomplete.
bool star_ends(ZRV2_d_node* s, ZRV2_g_node*& a, ZRV2_g_node*& b, ZRV2_g_node*& x) {
  // A wrong kind leaves a, b and x unwritten, and the rules declare them uninitialised, so a false
  // return has to end the rule before they are read.
  if (s == nullptr || s->kind != AXIS_SYMMETRY) return false;
  a = s->get_star_first_end();
  b = s->get_star_second_end();
  x = s->get_star_third_end();
  return a != nullptr && b != nullptr && x != nullptr;
}

ZRV2_g_node* line_of(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node** ca = nullptr, ZRV2_d_node** cb = nullptr) {
  return zrv2_common_coincident_line(a, b, ca, cb);
}

}  // namespace

// Adds to whatever the stack already holds; the return value counts the lines pushed by this call
// alone.
int zrv2_collect_lines_through(ZRV2_g_node* p, ZRV2_stack<ZRV2_g_node>& stack) {
  if (p == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_active_constraints_of_kind(p, COINCIDENT, links);
  int pushed = 0;
  for (const Link& l : from_stack(links)) {
    if (!is_line(l.far)) continue;
    stack.push(l.far);
    ++pushed;
  }
  return pushed;
}

// A is the midpoint of h and n, and B that of w and cw, since each pair lies on a line through the
// point its axis passes through. Let AB be the x-axis with A = (0,0), B = (6,0), h = (1,2), n =
// (-1,-2), w = (5,2), cw = (7,-2). The lines y = 2 and y = -2 are parallel to AB; once h, n and w
// are on them, cw must be at height -2, so one of the four coincidences repeats the others.
void zrv2_prune_symmetry_coincident_lines(ZRV2_d_node* s) {
  ZRV2_g_node *a, *b, *x;
  if (!star_ends(s, a, b, x)) return;
  ZRV2_g_node* l0 = nullptr;
  if (!zrv2_common_line_of(a, b, &l0, 1, 1)) return;
  ZRV2_stack<ZRV2_g_node> through_a;
  ZRV2_stack<ZRV2_g_node> through_b;
  // A count of one is just the joining line l0; each point needs a further line to act as the axis
  // of its own pair.
  if (zrv2_collect_lines_through(a, through_a) <= 1 || zrv2_collect_lines_through(b, through_b) <= 1) return;
  for (std::size_t i = 0; i < through_a.count(); ++i) {
    ZRV2_g_node* const c = through_a.at(i);
    if (one_class(c, l0)) continue;
    for (const Link& cs : links_of(c, AXIS_SYMMETRY)) {
      ZRV2_g_node* const h = cs.d->get_star_first_end();
      ZRV2_g_node* const n = cs.d->get_star_second_end();
      ZRV2_g_node* ah = nullptr;
      if (!is_point(h) || n == nullptr || !zrv2_common_line_of(a, h, &ah, 1, 0) || !lies_on(n, ah)) continue;
      const Links of_h = links_of(h, COINCIDENT);
      const Links of_n = links_of(n, COINCIDENT);
      if (of_h.size() < 2 || of_n.size() < 2) continue;
      for (std::size_t j = 0; j < through_b.count(); ++j) {
        ZRV2_g_node* const p = through_b.at(j);
        if (one_class(p, l0)) continue;
        for (const Link& ps : links_of(p, AXIS_SYMMETRY)) {
          ZRV2_g_node* const w = ps.d->get_star_first_end();
          ZRV2_g_node* const cw = ps.d->get_star_second_end();
          ZRV2_g_node* bw = nullptr;
          if (!is_point(w) || cw == nullptr || !zrv2_common_line_of(b, w, &bw, 1, 0) || !lies_on(cw, bw)) continue;
          for (const Link& k1 : of_h) {
            if (!parallel(k1.far, l0)) continue;
            ZRV2_g_node* remaining = nullptr;
            // The parallel through h may carry either end of the second pair. The end found there
            // decides which one, remaining, must sit on the parallel through n; with neither there
            // the figure is incomplete.
            ZRV2_d_node* k2 = coincidence_between(cw, k1.far);
            if (k2 != nullptr) {
              remaining = w;
            } else if ((k2 = coincidence_between(w, k1.far)) != nullptr) {
              remaining = cw;
            } else {
              continue;
            }
            for (const Link& k3 : of_n) {
              if (!parallel(k3.far, l0)) continue;
              ZRV2_d_node* const k4 = coincidence_between(remaining, k3.far);
              if (k4 == nullptr) continue;
              // The order is a preference: the first constraint that is not held is released and
              // the break stops there, since three of the four are needed to imply the one that
              // goes.
              for (ZRV2_d_node* d : {k4, k2, k3.d, k1.d}) {
                if (!releasable(d)) continue;
                d->release_with_status(PRUNED);
                break;
              }
            }
          }
        }
      }
    }
  }
}

// A circle through A that touches AB touches it at A, so its centre is straight above or below A.
// With the axis at x = 0, A = (-3,0), B = (3,0) and a first centre (-3,2), line d is x = -3 and
// its image h is x = 3. The circle through B touching AB has its centre on x = 3 as well, whatever
// its radius, so that coincidence adds nothing.
void zrv2_prune_symmetry_tangent_circle_centres(ZRV2_d_node* s) {
  ZRV2_g_node *a, *b, *x;
  if (!star_ends(s, a, b, x)) return;
  ZRV2_g_node* const l = line_of(a, b);
  if (l == nullptr || !perpendicular(l, x)) return;
  const Links on_a = links_of(a, COINCIDENT);
  const Links on_b = links_of(b, COINCIDENT);
  if (on_a.size() <= 1 || on_b.size() <= 1) return;
  for (const Link& aa : on_a) {
    ZRV2_g_node* const circle = aa.far;
    if (!is_circle(circle)) continue;
    ZRV2_g_node* const c = circle->find_centre_point(0);
    if (c == nullptr || zrv2_find_tangent_in_class(l, circle, nullptr, nullptr) == 0) continue;
    if (circle->is_coincident_with(x, 0, nullptr) != 0) continue;
    for (const Link& cd : links_of(c, COINCIDENT)) {
      ZRV2_g_node* const d = cd.far;
      if (!is_line(d) || !parallel(d, x)) continue;
      for (const Link& ds : links_of(d, SYMMETRY)) {
        if (!one_class(ds.d->star_end_forward(), x)) continue;
        ZRV2_g_node* const h = ds.link->star_partner();
        if (h == nullptr) continue;
        for (const Link& bo : on_b) {
          ZRV2_g_node* const o = bo.far;
          if (!is_circle(o) || one_class(o, circle) || zrv2_find_tangent_in_class(l, o, nullptr, nullptr) == 0)
            continue;
          ZRV2_g_node* const u = o->find_centre_point(0);
          ZRV2_d_node* const k = coincidence_between(h, u);
          if (k != nullptr) k->release_with_status(PRUNED);
        }
      }
    }
  }
}

// An ellipse has two tangents in a given direction, at equal distances on either side of its
// centre. Take w = (0,0), A = (2,1), B = (-2,-1), centre q = (5,0) and the tangent y = 1 through
// A: the other horizontal tangent is y = -1, which passes through B.
void zrv2_prune_symmetry_ellipse_tangents(ZRV2_d_node* s) {
  ZRV2_g_node *a, *b, *x;
  if (!star_ends(s, a, b, x)) return;
  ZRV2_g_node* const l = line_of(a, b);
  ZRV2_g_node* const w = l != nullptr ? x->common_coincident_point(l) : nullptr;
  if (w == nullptr) return;
  for (const Link& ab : links_of(a, COINCIDENT)) {
    ZRV2_g_node* const line = ab.far;
    if (!is_line(line)) continue;
    for (const Link& be : links_of(line, TANGENT)) {
      ZRV2_g_node* const e = be.far;
      if (kind_or_none(e) != kGKindEllipse) continue;
      ZRV2_g_node* const q = e->find_centre_point(0);
      ZRV2_g_node* const d = q != nullptr ? line_of(q, w) : nullptr;
      if (d == nullptr || !parallel(d, line)) continue;
      for (const Link& t : links_of(e, TANGENT)) {
        if (is_line(t.far) && parallel(t.far, d) && lies_on(t.far, b)) t.d->release_with_status(PRUNED);
      }
    }
  }
}

// A circle through A that touches AB has its centre on the perpendicular at A, and a concentric
// circle touching the parallel v touches it on that same perpendicular. With A = (-3,0), B =
// (3,0), centres (-3,2) and (3,5) and v at y = 1, g is (-3,1) and its image h is (3,1). The circle
// of radius 4 about (3,5) touches v at exactly (3,1), so h lies on it without being told.
void zrv2_prune_symmetry_concentric_tangent_pairs(ZRV2_d_node* s) {
  ZRV2_g_node *a, *b, *x;
  if (!star_ends(s, a, b, x) || !is_point(a)) return;
  ZRV2_g_node* const l = line_of(a, b);
  if (l == nullptr || !perpendicular(l, x)) return;
  const Links on_l = links_of(l, TANGENT);
  const Links pairs = links_of(x, AXIS_SYMMETRY);
  if (on_l.size() <= 1 || pairs.size() <= 1) return;
  for (const Link& la : on_l) {
    ZRV2_g_node* const ca = la.far;
    if (!is_circle(ca) || !lies_on(a, ca)) continue;
    for (const Link& ld : on_l) {
      ZRV2_g_node* const cd = ld.far;
      if (!is_circle(cd) || !lies_on(b, cd)) continue;
      for (const Link& pair : pairs) {
        if (pair.d == s) continue;
        ZRV2_g_node* g = pair.d->get_star_first_end();
        ZRV2_g_node* h = pair.d->get_star_second_end();
        if (!is_point(g) || h == nullptr) continue;
        if (one_class(g, a) || one_class(g, b) || one_class(h, a) || one_class(h, b)) continue;
        ZRV2_g_node* const v = line_of(g, h);
        if (v == nullptr || !parallel(v, l)) continue;
        const Links on_v = links_of(v, TANGENT);
        if (on_v.size() <= 1) continue;
        ZRV2_g_node* w = nullptr;
        for (const Link& vw : on_v) {
          ZRV2_g_node* const c = vw.far;
          if (!is_circle(c) || !concentric(c, ca) || one_class(c, ca) || one_class(c, cd)) continue;
          // g is made the end that lies on the circle concentric with ca. When that is h, the two
          // swap, because the coincidence sought below is that of the other end with the circle
          // concentric with cd.
          if (lies_on(g, c)) {
            w = c;
          } else if (lies_on(h, c)) {
            w = c;
            ZRV2_g_node* const t = g;
            g = h;
            h = t;
          }
          if (w != nullptr) break;
        }
        if (w == nullptr) continue;
        for (const Link& vc : on_v) {
          ZRV2_g_node* const c = vc.far;
          if (!is_circle(c) || !concentric(c, cd) || one_class(c, cd) || one_class(c, ca) || one_class(c, w)) continue;
          ZRV2_d_node* const k = coincidence_between(h, c);
          if (k != nullptr) k->release_with_status(PRUNED);
        }
      }
    }
  }
}

// When t, q, u, p form a parallelogram with t and p on v and u and q on w, the midpoints of t-u
// and p-q coincide; that midpoint lies on both axes g and d, which meet at f. A half turn about f
// then carries v to w and A to B. With f = (0,0), v at y = 1, w at y = -1, t = (2,1), u = (-2,-1),
// p = (-1,1), q = (1,-1) and A = (-3,1), B is (3,-1), on w.
void zrv2_prune_symmetry_crossing_axes(ZRV2_d_node* s) {
  ZRV2_g_node *a, *b, *x;
  if (!star_ends(s, a, b, x) || !is_point(a)) return;
  ZRV2_d_node* ca = nullptr;
  ZRV2_d_node* cb = nullptr;
  ZRV2_g_node* const l = line_of(a, b, &ca, &cb);
  if (l == nullptr) return;
  for (const Link& xf : links_of(x, COINCIDENT)) {
    ZRV2_g_node* const f = xf.far;
    if (!is_point(f) || one_class(f, a) || one_class(f, b) || count_of(f, COINCIDENT) <= 3) continue;
    ZRV2_d_node* const c2 = coincidence_between(f, l);
    if (c2 == nullptr) continue;
    const Links on_f = links_of(f, COINCIDENT);
    for (const Link& fg : on_f) {
      ZRV2_g_node* const g = fg.far;
      if (!is_line(g) || one_class(g, x) || one_class(g, l)) continue;
      for (const Link& gs : links_of(g, AXIS_SYMMETRY)) {
        ZRV2_g_node* const first = gs.d->get_star_first_end();
        ZRV2_g_node* const second = gs.d->get_star_second_end();
        if (!is_point(first) || second == nullptr) continue;
        // The star does not tell which end joins A, so both assignments are tried.
        for (int order = 0; order < 2; ++order) {
          ZRV2_g_node* const t = order == 0 ? first : second;
          ZRV2_g_node* const u = order == 0 ? second : first;
          ZRV2_d_node *c4 = nullptr, *c5 = nullptr, *cbw = nullptr, *c6 = nullptr;
          ZRV2_g_node* const v = line_of(a, t, &c4, &c5);
          if (v == nullptr || one_class(v, x) || one_class(v, g)) continue;
          ZRV2_g_node* const w = line_of(b, u, &cbw, &c6);
          if (w == nullptr || cbw == nullptr || !parallel(w, v) || one_class(w, v) || one_class(w, x) ||
              one_class(w, g))
            continue;
          for (const Link& fd : on_f) {
            ZRV2_g_node* const d = fd.far;
            if (!is_line(d) || one_class(d, g)) continue;
            bool done = false;
            for (const Link& ds : links_of(d, AXIS_SYMMETRY)) {
              ZRV2_g_node* p = ds.d->get_star_first_end();
              ZRV2_g_node* q = ds.d->get_star_second_end();
              // p has to be the end on v; if q is found there instead, the two swap before q is
              // tested against w.
              ZRV2_d_node* c8 = coincidence_between(p, v);
              if (c8 == nullptr) {
                c8 = coincidence_between(q, v);
                if (c8 == nullptr) continue;
                ZRV2_g_node* const swap = p;
                p = q;
                q = swap;
              }
              ZRV2_d_node* const c9 = coincidence_between(q, w);
              if (c9 == nullptr) continue;
              ZRV2_d_node *c10 = nullptr, *c11 = nullptr, *c12 = nullptr, *c13 = nullptr;
              ZRV2_g_node* const tq = line_of(t, q, &c10, &c11);
              ZRV2_g_node* const up = line_of(u, p, &c12, &c13);
              if (tq == nullptr || up == nullptr || !parallel(tq, up)) continue;
              // Bu is the mirror image of At about the second axis: B on it follows.
              cbw->release_with_status(PRUNED);
              // cbw is released first and stays out of the list, which holds coincidences the
              // conclusion rests on; the mirror pruning then starts from cbw with these at hand.
              ZRV2_stack<ZRV2_node> start;
              for (ZRV2_d_node* kept : {ca, cb, xf.d, c2, fg.d, c4, c5, c6, fd.d, c8, c9, c10, c11, c12, c13})
                if (kept != nullptr) start.push(kept);
              zrv2_mirror_prune_same_kind(cbw, &start, a->context, 1);
              done = true;
              break;
            }
            if (done) break;
          }
        }
      }
    }
  }
}
