// Points at twice a radius from a circle's centre and diametral tangent points.

#include "prune/diametral_point_rules.h"

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "prune/equal_distance_common.h"
#include "prune/equal_distance_neighbour_rules.h"
#include "prune/figure_rule_steps.h"
#include "prune/redundancy_neighbour_passes.h"
#include "prune/redundancy_shared_queries.h"

using namespace zrv2_eqd;
using zrv2_fig::distinct;
using zrv2_fig::release;
using zrv2_fig::same;

namespace {

// Gives the constraint itself rather than a yes or no, so that the caller can release it. Null
// means that a node is missing or that no coincidence was found.
ZRV2_d_node* coincident_constraint(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* d = nullptr;
  if (a == nullptr || b == nullptr || a->find_coincident_constraint(b, &d, nullptr) == 0) return nullptr;
  return d;
}

}  // namespace

// ---- points at twice the radius ----

int zrv2_prune_double_radius_points(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  // In both modes the figure needs an equality to start from and two circles: X and the concentric
  // one through v.
  const ZRV2_model_statistics* const counts = x != nullptr ? x->global_data : nullptr;
  if (counts == nullptr || counts->equal_distances == 0 || counts->circles < 2) return 0;
  const Links cx = links_of(x, COINCIDENT);
  // A and O are different points and both lie on X, so fewer than two coincidences cannot make the
  // figure.
  if (cx.size() < 2) return 0;
  int count = 0;
  for (const Link& ka : cx) {
    ZRV2_g_node* const a = ka.far;
    if (!is_point(a)) continue;
    const Links at_a = equality_links_of(a);
    if (at_a.size() <= 1) continue;
    for (const Link& m1 : at_a) {
      ZRV2_g_node* const b = m1.far;
      if (!is_point(b) || !concentric(b, x)) continue;
      // A lies on X and b is concentric with it, so the length A-b is the radius. The group g1
      // stands for that length in the search for E.
      ZRV2_g_node* const g1 = group_of(m1.d);
      const Links at_b = equality_links_of(b);
      if (at_b.size() <= 1) continue;
      for (const Link& me : at_a) {
        ZRV2_g_node* const e = me.far;
        // Sharing group g1 makes A-E as long as A-b. Excluding b itself leaves E on the far side
        // of A once b, A and E are in line.
        if (me.d == m1.d || !is_point(e) || same(e, b) || group_of(me.d) != g1) continue;
        ZRV2_g_node* const g = line_through(a, e);
        if (g == nullptr) continue;
        for (const Link& m : at_b) {
          ZRV2_g_node* const o = m.far;
          if (!is_point(o) || !distinct(o, {a, e}) || !lies_on(o, x)) continue;
          // b-O is a radius too, because O lies on X. Its group may differ from g1: the two halves
          // of the figure are tied by the circle, not by a common group.
          ZRV2_g_node* const g2 = group_of(m.d);
          const Links at_o = equality_links_of(o);
          if (at_o.size() <= 1) continue;
          for (const Link& mv : at_o) {
            ZRV2_g_node* const v = mv.far;
            if (!is_point(v) || !distinct(v, {b, a, e}) || group_of(mv.d) != g2) continue;
            ZRV2_g_node* const n = line_through(o, v);
            if (n == nullptr) continue;
            ZRV2_g_node* const d = x->find_concentric_circle_through(v);
            // k holds E on the concentric circle through v, which says that b-E equals b-v. Both
            // modes need it: linking draws a conclusion from it, pruning releases it.
            ZRV2_d_node* const k = d != nullptr ? coincident_constraint(e, d) : nullptr;
            if (k == nullptr) continue;
            const bool on_g = lies_on(b, g);
            const bool on_n = lies_on(b, n);
            // One half must already be straight. With radius 5 and b on the line A-E, b-E is 5 + 5
            // = 10, and k makes b-v 10 as well. As b-O and O-v are 5 each, b, O and v can only be
            // in line. With neither half straight nothing follows.
            if (!on_g && !on_n) continue;
            if (list != nullptr) {
              // Exactly one of the two coincidences is absent when something is added here, since
              // the case with neither has been skipped. When both hold, linking adds nothing.
              if (!on_g && gate(b, g) && b->add_constraint(COINCIDENT, g, list, nullptr, nullptr) != nullptr) ++count;
              if (!on_n && gate(b, n) && b->add_constraint(COINCIDENT, n, list, nullptr, nullptr) != nullptr) ++count;
            } else if (on_g && on_n) {
              // With both halves straight, b-E and b-v are each twice the radius without k, so k
              // carries no information of its own.
              count += release(k);
            }
          }
        }
      }
    }
  }
  return count;
}

// The null list selects pruning. A null x gives null counts and ends here with 0.
int zrv2_prune_double_radius_points_pruning(ZRV2_g_node* x) {
  const ZRV2_model_statistics* const counts = x != nullptr ? x->global_data : nullptr;
  if (counts == nullptr || counts->equal_distances < 1 || counts->circles < 2) return 0;
  return zrv2_prune_double_radius_points(x, nullptr);
}

// ---- diametral tangent points ----

namespace {

// Records F-I = F-M as an equality of its own: a REDUNDANT constraint whose two members carry it.
int add_equal_offsets(ZRV2_g_node* x, ZRV2_g_node* f, ZRV2_g_node* i, ZRV2_g_node* m, ZRV2_d_node_list* list) {
  ZRV2_idimension_system* const system = x->dimension_system();
  if (system == nullptr) return 0;
  // Recorded on an earlier pass and a member since released (which dissolves a group of two): the
  // equality stands, and recording it again would restart the loop on every pass.
  if (zrv2_pairs_ever_grouped(f, i, f, m)) return 0;
  // The order matters: the node is expanded into its group while it is still in force, then
  // released, and REDUNDANT is set last so that it replaces the PRUNED status of the release.
  auto* const e = new ZRV2_equal_distance_d_node(f, i, f, m, list, nullptr, 0);
  e->reset_for_evaluation(0);
  e->expand_into_group(&system->unknown_list, list, &system->equal_group_counter, 0);
  e->release_with_status(PRUNED);
  e->set_status(REDUNDANT, 0);
  return 1;
}

}  // namespace

int zrv2_prune_diametral_tangent_points(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  if (!is_circle(x)) return 0;
  Links t;
  for (const Link& k : links_of(x, TANGENT))
    if (is_line(k.far)) t.push_back(k);
  if (t.size() < 2) return 0;
  const Links cx = links_of(x, COINCIDENT);
  if (cx.size() < 2) return 0;
  ZRV2_g_node* const c0 = centre_of(x);
  if (c0 == nullptr) return 0;
  const Links at_c0 = links_of(c0, COINCIDENT);
  if (at_c0.empty()) return 0;
  int count = 0;
  for (std::size_t ip = 0; ip < cx.size(); ++ip) {
    ZRV2_g_node* const p = cx[ip].far;
    if (!is_point(p) || !lies_on(p, x)) continue;
    const Links cp = links_of(p, COINCIDENT);
    if (cp.size() <= 1) continue;
    // Starting at ip visits each pair of links in one order only. The pair of a link with itself
    // is dropped by the same-point test, and the tangent loops below work alike.
    for (std::size_t iq = ip; iq < cx.size(); ++iq) {
      const Link& o = cx[iq];
      ZRV2_g_node* const q = o.far;
      if (!is_point(q) || same(q, p)) continue;
      const Links cq = links_of(q, COINCIDENT);
      if (cq.size() <= 1) continue;
      for (std::size_t a = 0; a < t.size(); ++a) {
        for (std::size_t b = a; b < t.size(); ++b) {
          ZRV2_g_node* const t1 = t[a].far;
          ZRV2_g_node* const t2 = t[b].far;
          if (same(t1, t2) || !parallel(t1, t2)) continue;
          ZRV2_g_node *tp = nullptr, *tq = nullptr;
          // Since pairs come in one order, both ways of matching tangents to points are tried.
          // Afterwards tp is the tangent through P and tq the one through Q.
          if (lies_on(q, t1) && lies_on(p, t2)) {
            tp = t2, tq = t1;
          } else if (lies_on(p, t1) && lies_on(q, t2)) {
            tp = t1, tq = t2;
          } else {
            continue;
          }
          for (const Link& kf : at_c0) {
            ZRV2_g_node* const f = kf.far;
            if (!is_line(f) || !distinct(f, {tp, tq})) continue;
            for (const Link& ki : cp) {
              ZRV2_g_node* const i = ki.far;
              if (!is_line(i) || !distinct(i, {f, tp}) || !parallel(i, f)) continue;
              for (const Link& km : cq) {
                ZRV2_g_node* const m = km.far;
                if (!is_line(m) || !distinct(m, {f, i, tq}) || !parallel(m, f)) continue;
                // The equality decides the work: pruning acts only where it is already held,
                // linking only where it is not.
                const bool s = zrv2_same_equal_group(f, i, f, m);
                if (list == nullptr && s) {
                  ZRV2_d_node* u = nullptr;
                  // Looks for the link that puts P on X. It can go because P is still fixed as the
                  // crossing of tp and I, which mirror tq and M in the centre, so P mirrors Q and
                  // stays on the circle.
                  for (const Link& k : cp)
                    if (one_class(k.far, x)) {
                      u = k.d;
                      break;
                    }
                  if (u == nullptr) continue;
                  count += release(u);
                  // What this call does is not added to count, which takes only the result of
                  // releasing u.
                  zrv2_mirror_prune_same_kind_at(u, x->context, o.d, nullptr);
                } else if (list != nullptr && !s) {
                  count += add_equal_offsets(x, f, i, m, list);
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

// Pruning relies on an equality that is already there, hence the test on the counts. Linking calls
// the rule directly, since it may be the one to create the first equality.
int zrv2_prune_diametral_tangent_points_pruning(ZRV2_g_node* x) {
  const ZRV2_model_statistics* const counts = x != nullptr ? x->global_data : nullptr;
  if (counts == nullptr || counts->equal_distances < 1) return 0;
  return zrv2_prune_diametral_tangent_points(x, nullptr);
}

// ---- the per-circle forwarders: linking with a list, pruning without ----

int zrv2_circle_coincidence_rule(ZRV2_g_node* circle, ZRV2_d_node_list* internal) {
  return internal != nullptr ? zrv2_prune_double_radius_points(circle, internal)
                             : zrv2_prune_double_radius_points_pruning(circle);
}

int zrv2_circle_equal_offset_rule(ZRV2_g_node* circle, ZRV2_d_node_list* internal) {
  return internal != nullptr ? zrv2_prune_diametral_tangent_points(circle, internal)
                             : zrv2_prune_diametral_tangent_points_pruning(circle);
}
