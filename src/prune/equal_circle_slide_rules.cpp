// Equal circles slid along a normal by one or two equal steps.

#include "prune/equal_circle_slide_rules.h"

#include "nodes/constraints/mirror_pruning.h"
#include "prune/constraint_link_record.h"
#include "prune/equal_distance_common.h"
#include "prune/equal_distance_neighbour_rules.h"
#include "prune/figure_rule_steps.h"
#include "resolve/resolve_record.h"

using namespace zrv2_eqd;
using zrv2_fig::distinct;
using zrv2_fig::release;
using zrv2_fig::same;

namespace {

// The tangency of `link` (a TANGENT end link at a circle) described with the circle as geometry A.
bool describe(ZRV2_h_node* link, ZRV2_resolve_record& record) {
  // The comma operator drops the call's own result; the record counts as usable when its
  // geometry_a has been filled in.
  return zrv2_describe_constraint_link(link, &record), record.geometry_a != nullptr;
}

// The last step of both walks: X's tangent lines R parallel to `normal` against the second circle's
// tangent lines V parallel to R. `h` is the coincidence of the walk's last point with the second circle.
int close_walk(ZRV2_g_node* x, const Links& tx, ZRV2_g_node* normal, const Links& tn, ZRV2_d_node* h, ZRV2_d_node* ca,
               ZRV2_d_node_list* list) {
  // In linking mode the count is of new constraints and all pairs of lines are tried. In pruning
  // mode it comes from the one release of h.
  int count = 0;
  for (const Link& kr : tx) {
    ZRV2_g_node* const r = kr.far;
    if (!is_line(r) || !parallel(r, normal)) continue;
    for (const Link& kv : tn) {
      ZRV2_g_node* const v = kv.far;
      if (!is_line(v) || !parallel(v, r)) continue;
      if (list != nullptr) {
        // Lines that are already one need no joining.
        if (same(v, r)) continue;
        ZRV2_resolve_record first(nullptr, nullptr, nullptr);
        ZRV2_resolve_record second(nullptr, nullptr, nullptr);
        // Parallel tangents on opposite sides are different lines. For circles of radius 3 centred
        // on x = 0 they lie at x = -3 and x = 3, and joining one of each would force the figure to
        // collapse. Only tangencies on the same side of their centres are paired.
        if (!describe(kr.link, first) || !describe(kv.link, second) ||
            !zrv2_tangencies_same_side_of_centres(first, second))
          continue;
        if (r->new_constraint(v, COINCIDENT, list, nullptr, 1, nullptr) != nullptr) ++count;
      } else if (same(v, r)) {
        // A shared tangent line already holds the second circle in place, so h is released. The
        // walk ends here because h can be given up only once.
        count += release(h);
        zrv2_mirror_prune_same_kind_at(h, x->context, ca, nullptr);
        return count;
      }
    }
  }
  return count;
}

}  // namespace

// Walks from A on X to B along tangent T, then along V at a right angle to T to E, and from E to G
// by the same distance parallel to T. With A (0,0), B (4,0), E (4,10) and G (0,10), the circle N
// at G is X moved by 10 along V, and for radius 3 both have the tangents x = -3 and x = 3.
int zrv2_prune_equal_circle_slid_one_step(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  if (!is_circle(x)) return 0;
  const Links cx = links_of(x, COINCIDENT);
  if (cx.empty()) return 0;
  const Links tx = links_of(x, TANGENT);
  // One tangent is T itself and another is needed for the closing step, so a single one cannot
  // match.
  if (tx.size() < 2) return 0;
  int count = 0;
  for (const Link& ka : cx) {
    ZRV2_g_node* const a = ka.far;
    if (!is_point(a)) continue;
    for (const Link& m1 : equality_links_of(a)) {
      ZRV2_g_node* const b = m1.far;
      if (!is_point(b)) continue;
      ZRV2_g_node* const t = line_through(a, b);
      if (t == nullptr || !tangent_to(x, t)) continue;
      for (const Link& kv : links_of(b, COINCIDENT)) {
        ZRV2_g_node* const v = kv.far;
        if (!is_line(v) || !perpendicular(v, t)) continue;
        const Links on_v = links_of(v, COINCIDENT);
        // V must hold a point besides B for the walk to go on.
        if (on_v.size() <= 1) continue;
        for (const Link& ke : on_v) {
          ZRV2_g_node* const e = ke.far;
          if (!is_point(e) || !distinct(e, {a, b})) continue;
          for (const Link& kg : equality_links_of(e)) {
            ZRV2_g_node* const g = kg.far;
            // Membership of the same equality group is what makes the distance from E to G equal
            // to that from A to B.
            if (group_of(kg.d) != group_of(m1.d) || !is_point(g) || !distinct(g, {a, b})) continue;
            ZRV2_g_node* const l = line_through(e, g);
            if (l == nullptr || !parallel(l, t)) continue;
            for (const Link& kn : links_of(g, COINCIDENT)) {
              ZRV2_g_node* const n = kn.far;
              // N must have X's radius and touch the line through E and G, just as X touches T at
              // A. Otherwise the two circles would not be copies of each other.
              if (!is_circle(n) || same(n, x) || !same_radius(n, x) || !tangent_to(n, l)) continue;
              const Links tn = links_of(n, TANGENT);
              if (tn.size() <= 1) continue;
              // V is handed on as the normal, the incidence of G with N as the constraint that may
              // be released, and the incidence of A with X for the mirror pass.
              count += close_walk(x, tx, v, tn, kn.d, ka.d, list);
            }
          }
        }
      }
    }
  }
  return count;
}

// The same idea with two outward steps that are undone in reverse order. With A (0,0), B (4,0), K
// (6,3), L (6,13), N (4,10) and S (0,10), the steps A to B and N to S are equal, as are B to K and
// L to N, so S ends up above A and circle Z is X moved by 10 along J.
int zrv2_prune_equal_circle_slid_two_steps(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  if (!is_circle(x)) return 0;
  const Links cx = links_of(x, COINCIDENT);
  if (cx.empty()) return 0;
  const Links tx = links_of(x, TANGENT);
  if (tx.size() < 2) return 0;
  int count = 0;
  for (const Link& ka : cx) {
    ZRV2_g_node* const a = ka.far;
    if (!is_point(a)) continue;
    for (const Link& m1 : equality_links_of(a)) {
      ZRV2_g_node* const b = m1.far;
      if (!is_point(b)) continue;
      ZRV2_g_node* const t = line_through(a, b);
      if (t == nullptr || !tangent_to(x, t)) continue;
      for (const Link& m2 : equality_links_of(b)) {
        ZRV2_g_node* const k = m2.far;
        if (!is_point(k) || same(k, a)) continue;
        ZRV2_g_node* const hl = line_through(b, k);
        if (hl == nullptr) continue;
        for (const Link& kj : links_of(k, COINCIDENT)) {
          ZRV2_g_node* const j = kj.far;
          // J is perpendicular to the tangent T, not to the second step, which may run in any
          // direction.
          if (!is_line(j) || !perpendicular(j, t)) continue;
          const Links on_j = links_of(j, COINCIDENT);
          if (on_j.size() <= 1) continue;
          for (const Link& kl : on_j) {
            ZRV2_g_node* const l = kl.far;
            if (!is_point(l) || !distinct(l, {a, b, k})) continue;
            for (const Link& kn : equality_links_of(l)) {
              ZRV2_g_node* const n = kn.far;
              // The step from L must repeat the one from B to K, so it is looked up in the group
              // of m2. The parallel test on its line then settles the direction.
              if (group_of(kn.d) != group_of(m2.d) || !is_point(n) || !distinct(n, {a, b, k})) continue;
              ZRV2_g_node* const ln = line_through(l, n);
              if (ln == nullptr || !parallel(ln, hl)) continue;
              const Links at_n = equality_links_of(n);
              // N needs one equality that leads back to L and another that leads on to S.
              if (at_n.size() <= 1) continue;
              for (const Link& ks : at_n) {
                ZRV2_g_node* const s = ks.far;
                // The last step belongs to the group of m1. If both steps happen to share one
                // group, the link back to L would fit as well, so L is excluded along with the
                // earlier points.
                if (group_of(ks.d) != group_of(m1.d) || !is_point(s) || !distinct(s, {a, b, k, l})) continue;
                ZRV2_g_node* const w = line_through(n, s);
                if (w == nullptr || !parallel(w, t)) continue;
                for (const Link& kz : links_of(s, COINCIDENT)) {
                  ZRV2_g_node* const z = kz.far;
                  if (!is_circle(z) || same(z, x) || !same_radius(z, x) || !tangent_to(z, w)) continue;
                  const Links tz = links_of(z, TANGENT);
                  if (tz.size() <= 1) continue;
                  count += close_walk(x, tx, j, tz, kz.d, ka.d, list);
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

// The null list is what selects pruning mode, here and in the two-step form below.
int zrv2_prune_equal_circle_slid_one_step_pruning(ZRV2_g_node* circle) {
  return zrv2_prune_equal_circle_slid_one_step(circle, nullptr);
}
int zrv2_prune_equal_circle_slid_two_steps_pruning(ZRV2_g_node* circle) {
  return zrv2_prune_equal_circle_slid_two_steps(circle, nullptr);
}

// ---- the per-circle forwarders: linking with a list, pruning without ----

int zrv2_circle_coincidence_pass_one(ZRV2_g_node* circle, ZRV2_d_node_list* internal) {
  return zrv2_prune_equal_circle_slid_one_step(circle, internal);
}
int zrv2_circle_coincidence_pass_two(ZRV2_g_node* circle, ZRV2_d_node_list* internal) {
  return zrv2_prune_equal_circle_slid_two_steps(circle, internal);
}
