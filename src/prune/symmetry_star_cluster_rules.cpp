// Prune-mode sub-rules of the symmetry dispatcher: each finds a COINCIDENT constraint that the
// symmetric constraints around it already imply and releases it with status PRUNED.
//
// - Star clusters: the symmetric copies of a point (its cluster through identities and symmetry
//   spokes about axes of one direction) lie on lines; the lines whose incidence a mirrored chain
//   already implies are released.
// - Crossing lines: the line through a mirrored pair meets the axis at Q; a second line S1 through Q,
//   with a line through A parallel to it and mirrored pairs about lines through a point of S1,
//   makes one incidence with S1 implied.
// - Ellipse points: two mirrored points on one ellipse centred on the axis: the second point's
//   incidence follows from the first.

#include <cstdint>

#include "evaluate/dimension_system.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/geometry/star_node.h"
#include "nodes/node_reads.h"
#include "prune/recursion_budget_level.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_pass_common.h"

using namespace zrv2_symmetry_pass;

namespace {

// Budget units one level of the star-cluster walk takes from the system's recursion budget.
constexpr std::int32_t kStarClusterBudget = 60;

// Null stands for "no star here" as well as for a null argument. The cast is made only after
// as_star_node has answered a node.
ZRV2_g_node* axis_of_star(ZRV2_g_node* star) {
  ZRV2_g_node* const node = star != nullptr ? star->as_star_node() : nullptr;
  return node != nullptr ? static_cast<ZRV2_star_node*>(node)->third_end() : nullptr;
}

ZRV2_g_node* axis_of_spoke(ZRV2_d_node* spoke) { return spoke != nullptr ? spoke->get_star_third_end() : nullptr; }

// Collects from p into `out` under a fresh mark and clears the marks again by the same walk.
void star_cluster_lines(ZRV2_g_node* p, ZRV2_stack<ZRV2_h_node>& out) {
  ZRV2_auto_reset_flag mark(p);
  // Without a usable flag nothing is pushed; the rule below then finds too few lines, or an empty
  // second cluster, and releases nothing.
  if (!zrv2_walk::usable(mark)) return;
  zrv2_collect_star_cluster_lines(p, &out, mark, nullptr, nullptr, nullptr);
  zrv2_collect_star_cluster_lines(p, nullptr, mark, nullptr, nullptr, nullptr);
}

// Accepts the two ends in either order. The outputs are written only when the answer is true, so a
// caller must test it before reading them.
bool point_on_line(ZRV2_d_node* c, ZRV2_g_node** p, ZRV2_g_node** m) {
  ZRV2_g_node* const e1 = c->first_end_node();
  ZRV2_g_node* const e2 = c->second_end_node();
  if (is_point(e1) && is_line(e2)) {
    *p = e1;
    *m = e2;
    return true;
  }
  if (is_point(e2) && is_line(e1)) {
    *p = e2;
    *m = e1;
    return true;
  }
  return false;
}

using zrv2_node_reads::context_of;

}  // namespace

// Depth-first walk with two modes: with a stack it enters unmarked nodes, marks them and pushes
// incidences; without one it enters marked nodes and clears them. Outer calls pass null for
// origin, skip and reference_axis; the walk fills them in as it descends.
void zrv2_collect_star_cluster_lines(ZRV2_g_node* n, ZRV2_stack<ZRV2_h_node>* stack, ZRV2_flag& mark,
                                     ZRV2_g_node* origin, ZRV2_h_node* skip, ZRV2_g_node* reference_axis) {
  if (n == nullptr) return;
  if (stack != nullptr) {
    if (mark.is_marked(n)) return;
    mark.mark(n);
  } else {
    // The mark changes before the direction test below, so a star rejected there is still cleared
    // by the second walk.
    if (!mark.is_marked(n)) return;
    mark.clear_mark(n);
  }
  // The marks end the walk on any graph; the budget keeps a long chain of copies from exhausting the
  // stack.
  ZRV2_recursion_budget_level level(n->dimension_system(), kStarClusterBudget);
  if (!level.ok()) return;
  if (origin == nullptr) origin = n;
  if (n->as_symmetry_star() != nullptr) {
    ZRV2_g_node* const ax = axis_of_star(n);
    // The first star met on a path fixes the direction, and a star about an axis of another
    // direction is not expanded. Reflections about parallel axes move a point only across them:
    // about x=0 and then x=5, (1,2) goes to (-1,2) and (11,2), so y stays 2.
    if (reference_axis != nullptr && !same_direction(ax, reference_axis)) return;
    if (reference_axis == nullptr) reference_axis = ax;
  }
  zrv2_walk::for_active_links(n->end_links, [&](ZRV2_h_node* link) {
    if (link == skip) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (d == nullptr || far == nullptr) return;
    // Spokes to the axis have the kind AXIS_SYMMETRY and are not followed, so the walk passes
    // between copies and does not stray onto the axis. Passing the partner link as skip keeps the
    // next level from stepping straight back.
    if (zrv2_walk::is_identity(d) || d->kind == SYMMETRY) {
      zrv2_collect_star_cluster_lines(far, stack, mark, origin, link->partner, reference_axis);
      return;
    }
    // At the starting point every line counts. At a copy only a line across the axes does, since
    // that is the line the copies share; a line in another direction through a copy says nothing
    // about the starting point.
    if (stack != nullptr && d->kind == COINCIDENT && is_line(far) &&
        (one_class(n, origin) || n == origin || opposite_direction(far, reference_axis)))
      stack->push(link);
  });
}

// Seeks a line L midway between parallel lines H and J through two points that mirror each other
// about N3. With P at the origin, M as y=0 and N3 as x=0, the points (1,0) and (-1,0) carry H:
// y=x-1 and J: y=x+1; their axis L: y=x passes through P, so the incidence with L is released.
void zrv2_prune_symmetry_star_coincidences(ZRV2_d_node* c) {
  ZRV2_g_node* p = nullptr;
  ZRV2_g_node* m = nullptr;
  if (c == nullptr || !point_on_line(c, &p, &m)) return;
  ZRV2_stack<ZRV2_h_node> found;
  star_cluster_lines(p, found);
  // The deduction needs M, a line across it and a third line to release, so two lines cannot be
  // enough.
  if (found.count() <= 2) return;
  const Links f = from_stack(found);
  const Links on_m = active_links_of(m, COINCIDENT);
  for (const Link& cluster : f) {
    ZRV2_g_node* const n3 = cluster.far;
    if (!is_line(n3) || !opposite_direction(n3, m)) continue;
    for (const Link& point : on_m) {
      ZRV2_g_node* const n4 = point.far;
      for (const Link& spoke : active_links_of(n4, SYMMETRY)) {
        if (!one_class(axis_of_spoke(spoke.d), n3)) continue;
        ZRV2_g_node* const d = spoke.link->star_partner();
        // A point on N3 is its own image and gives no second point to carry J.
        if (d == nullptr || one_class(d, n4)) continue;
        ZRV2_stack<ZRV2_h_node> second;
        star_cluster_lines(n4, second);
        for (const Link& s2 : from_stack(second)) {
          ZRV2_g_node* const h = s2.far;
          // H along N3 would make L equal to N3 (x=1 and x=-1 have the axis x=0), and the
          // incidence with N3 is a premise of the deduction.
          if (!is_line(h) || same_direction(h, m) || same_direction(h, n3)) continue;
          for (const Link& h_spoke : links_of(h, SYMMETRY)) {
            ZRV2_g_node* const j = h_spoke.link->star_partner();
            ZRV2_g_node* const l = axis_of_spoke(h_spoke.d);
            if (!same_direction(j, h) || !same_direction(l, h)) continue;
            bool chained = false;
            for (const Link& on_j : active_links_of(j, COINCIDENT))
              if (one_class(on_j.far, d)) chained = true;
            if (!chained) continue;
            // The list was gathered before any release, and several chains can lead to the same L,
            // so each constraint is checked again for being active.
            for (const Link& implied : f)
              if (first_link_active(implied.d) && one_class(implied.far, l)) implied.d->release_with_status(PRUNED);
          }
        }
      }
    }
  }
}

// Shows that U is the midpoint of X1 and V, which lie on opposite sides of S1 at equal distances.
// With S1 as y=0, Q=(0,0), A=(1,2), B=(-1,-2), X1=(5,2) and V=(3,-2), U is (4,0) and so lies on
// S1. Answers 1 when at least one incidence was released, not their number.
int zrv2_prune_symmetry_crossing_lines(ZRV2_d_node* spoke) {
  if (spoke == nullptr) return 0;
  ZRV2_g_node* const a = spoke->first_end_node();
  ZRV2_g_node* const b = a != nullptr ? spoke->get_star_other_end(a) : nullptr;
  ZRV2_g_node* const x = spoke->get_star_third_end();
  if (a == nullptr || b == nullptr || x == nullptr) return 0;
  ZRV2_d_node* ca = nullptr;
  ZRV2_d_node* cb = nullptr;
  ZRV2_g_node* const l0 = line_of(a, b, &ca, &cb);
  if (l0 == nullptr) return 0;
  int result = 0;
  for (const Link& c1 : links_of(l0, COINCIDENT)) {
    ZRV2_g_node* const q = c1.far;
    if (one_class(q, a) || one_class(q, b)) continue;
    const Links at_q = links_of(q, COINCIDENT);
    for (const Link& c2 : at_q) {
      // Q lies on both line AB and the axis, which makes it the midpoint of A and B; S1 through Q
      // therefore has them at equal distances on either side.
      if (!one_class(c2.far, x)) continue;
      for (const Link& c3 : at_q) {
        ZRV2_g_node* const s1 = c3.far;
        if (!is_line(s1) || one_class(s1, x) || one_class(s1, l0)) continue;
        for (const Link& c4 : links_of(a, COINCIDENT)) {
          ZRV2_g_node* const m = c4.far;
          // M runs through A parallel to S1, so X1 on it is as far from S1 as A is.
          if (!same_direction(m, s1)) continue;
          for (const Link& c5 : links_of(m, COINCIDENT)) {
            ZRV2_g_node* const x1 = c5.far;
            if (one_class(x1, a)) continue;
            for (const Link& c6 : links_of(s1, COINCIDENT)) {
              ZRV2_g_node* const u = c6.far;
              // The incidence of Q with S1 is a premise and must stay; any other active one is a
              // candidate for release.
              if (one_class(u, q) || !first_link_active(c6.d)) continue;
              const Links at_u = links_of(u, COINCIDENT);
              bool done = false;
              for (const Link& c7 : at_u) {
                if (done) break;
                ZRV2_g_node* const l = c7.far;
                if (!is_line(l) || one_class(l, s1)) continue;
                for (const Link& pair : links_of(l, AXIS_SYMMETRY)) {
                  if (done) break;
                  ZRV2_g_node* const e = pair.d->get_star_first_end();
                  ZRV2_g_node* const f = pair.d->get_star_second_end();
                  ZRV2_g_node* v = nullptr;
                  if (one_class(e, x1)) v = f;
                  else if (one_class(f, x1)) v = e;
                  if (v == nullptr) continue;
                  for (const Link& c8 : at_u) {
                    if (done) break;
                    ZRV2_g_node* const k = c8.far;
                    if (!opposite_direction(k, l)) continue;
                    for (const Link& c9 : active_links_of(k, COINCIDENT)) {
                      // K passes through U across L, and X1 and V mirror each other about L. One
                      // of them on K therefore puts both there, with U, where K meets L, halfway
                      // between.
                      if (!one_class(c9.far, x1) && !one_class(c9.far, v)) continue;
                      ZRV2_d_node* c10 = nullptr;
                      ZRV2_d_node* c11 = nullptr;
                      // V must be as far from S1 as B is, on B's side: either it is B, or the line
                      // BV runs parallel to S1.
                      bool joined = one_class(v, b);
                      if (!joined) {
                        ZRV2_g_node* const bv = line_of(b, v, &c10, &c11);
                        joined = bv != nullptr && same_direction(bv, s1);
                      }
                      if (!joined) continue;
                      c6.d->release_with_status(PRUNED);
                      ZRV2_stack<ZRV2_node> evidence;
                      // These are the incidences the deduction used. The last two stay null when V
                      // is in B's class, hence the test.
                      for (ZRV2_d_node* w : {ca, cb, c1.d, c2.d, c3.d, c4.d, c5.d, c7.d, c8.d, c9.d, c10, c11})
                        if (w != nullptr) evidence.push(w);
                      zrv2_mirror_prune_same_kind(c6.d, &evidence, context_of(a), 1);
                      result = 1;
                      // One proof is enough for this incidence; the flag ends the loops over U's
                      // lines, and the search goes on with the next point of S1.
                      done = true;
                      break;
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
  return result;
}

// The roles are not symmetric: the incidence at the spoke's first end is kept and handed on as the
// reason, while the one at the other end is released.
void zrv2_prune_symmetry_ellipse_points(ZRV2_d_node* spoke) {
  if (spoke == nullptr) return;
  ZRV2_g_node* const a = spoke->first_end_node();
  ZRV2_g_node* const b = a != nullptr ? spoke->get_star_other_end(a) : nullptr;
  ZRV2_g_node* const x = spoke->get_star_third_end();
  if (a == nullptr || b == nullptr || x == nullptr) return;
  for (const Link& on_a : active_links_of(a, COINCIDENT)) {
    ZRV2_g_node* const e = on_a.far;
    if (!is_kind(e, kGKindEllipse)) continue;
    ZRV2_d_node* cb = nullptr;
    // The constraint itself is needed, not just the fact of the incidence, because it is what gets
    // released.
    if (b->find_coincident_constraint(e, &cb, nullptr) == 0 || cb == nullptr) continue;
    ZRV2_g_node* const centre = e->find_centre_point(0);
    if (centre == nullptr || !lies_on(centre, x)) continue;
    // An incidence that is already inactive, or whose release answers 0, is passed over, so the
    // call below gets only constraints released here.
    if (!first_link_active(cb) || cb->release_with_status(PRUNED) == 0) continue;
    zrv2_mirror_prune_same_kind_at(cb, context_of(a), on_a.d, nullptr);
  }
}
