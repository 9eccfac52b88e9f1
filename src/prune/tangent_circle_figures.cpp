// Figures of circles, lines that touch them and points on them with equal distances between the
// points: a corner between two tangents, equal chords laid out about a tangent's diameter, a tangent
// point matched on a parallel line, and a ring of four circles between parallel common tangents (the
// one figure here that reads positions, to tell the two ways such a ring closes).

#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "nodes/constraints/mirror_pruning.h"
#include "prune/point_figure_common.h"
#include "prune/point_figure_rules.h"

using namespace zrv2_eqd;
using namespace zrv2_figure;

// A corner P of two lines that touch one circle, with a perpendicular tangent at each far end: the
// two legs are equal.
std::uint32_t zrv2_prune_corner_tangent_distances(ZRV2_g_node* p) {
  if (p == nullptr) return 0;
  const Links e = equality_links_of(p);
  if (e.size() < 2) return 0;
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const Link& a = e[i];
    ZRV2_g_node* const q = a.far;
    if (!is_active(a.link) || !is_point(q)) continue;
    ZRV2_g_node* const l = line_through(p, q);
    if (l == nullptr) continue;
    for (const Link& kk : links_of(l, TANGENT)) {
      ZRV2_g_node* const k = kk.far;
      if (!is_circle(k)) continue;
      const Links tk = links_of(k, TANGENT);
      if (tk.size() < 4) continue;
      for (std::size_t j = i + 1; j < e.size(); ++j) {
        const Link& b = e[j];
        ZRV2_g_node* const g = b.far;
        if (!is_active(b.link) || !same_group(b.d, a.d) || !differs(g, q)) continue;
        ZRV2_g_node* const t = line_through(p, g);
        if (t == nullptr || !differs(t, l) || !tangent_to(k, l)) continue;
        bool released_b = false;
        for (const Link& kv : tk) {
          if (released_b) break;
          ZRV2_g_node* const v = kv.far;
          if (!is_line(v) || !differs(v, l, t) || !perpendicular(v, l) || !lies_on(q, v)) continue;
          for (const Link& kw : tk) {
            ZRV2_g_node* const w = kw.far;
            if (!is_line(w) || !differs(w, l, t, v) || !perpendicular(w, t) || !lies_on(g, w)) continue;
            count += release(b.d);
            released_b = true;
            break;
          }
        }
      }
    }
  }
  return count;
}

// Equal chords of a circle laid out symmetrically about the diameter through the point where a
// tangent touches: the closing chord back to P is equal too.
std::uint32_t zrv2_prune_inscribed_chain_distance(ZRV2_g_node* p) {
  if (p == nullptr || !zrv2_has_equal_constraints(p)) return 0;
  std::uint32_t count = 0;
  for (const Link& kk : links_of(p, COINCIDENT)) {
    ZRV2_g_node* const k = kk.far;
    if (!is_circle(k)) continue;
    for (const Link& kl : links_of(k, TANGENT)) {
      ZRV2_g_node* const l1 = kl.far;
      if (!is_line(l1) || !lies_on(p, l1)) continue;
      for (const Link& a : links_of(p, DISTANCE)) {
        ZRV2_g_node* const q = a.far;
        if (!is_active(a.link) || !is_member(a.d) || !is_point(q) || !lies_on(q, k)) continue;
        const int n = number_of(a.d);
        for (const Link& b : links_of(q, DISTANCE)) {
          ZRV2_g_node* const f = b.far;
          if (!is_member(b.d) || number_of(b.d) != n || !is_point(f) || !differs(f, p) || !lies_on(f, k)) continue;
          for (const Link& ki : links_of(f, COINCIDENT)) {
            ZRV2_g_node* const line_i = ki.far;
            if (!is_line(line_i) || !differs(line_i, l1) || !parallel(line_i, l1)) continue;
            for (const Link& km : links_of(line_i, COINCIDENT)) {
              ZRV2_g_node* const m = km.far;
              if (!is_point(m) || !differs(m, p, q, f) || !lies_on(m, k)) continue;
              for (const Link& c : links_of(m, DISTANCE)) {
                ZRV2_g_node* const nn = c.far;
                if (!is_member(c.d) || number_of(c.d) != n || !is_point(nn) || !differs(nn, p, q, f) || !lies_on(nn, k))
                  continue;
                for (const Link& d : links_of(nn, DISTANCE))
                  if (is_member(d.d) && number_of(d.d) == n && one_class(d.far, p)) count += release(d.d);
              }
            }
          }
        }
      }
    }
  }
  return count;
}

// Equal distances from P to the point Q where its line touches a circle K and to another point R of
// K, with a matching pair on a line parallel through the centre: Q lying on K is implied.
std::uint32_t zrv2_prune_tangent_point_incidence(ZRV2_g_node* p) {
  if (p == nullptr) return 0;
  const Links e = equality_links_of(p);
  if (e.size() < 2) return 0;
  std::uint32_t count = 0;
  for (const Link& a : e) {
    ZRV2_g_node* const q = a.far;
    if (!is_active(a.link) || !is_point(q)) continue;
    ZRV2_g_node* const l = line_through(p, q);
    if (l == nullptr || count_of(l, COINCIDENT) < 3 || count_of(q, COINCIDENT) < 2) continue;
    const int n = number_of(a.d);
    for (const Link& kq : links_of(q, COINCIDENT)) {
      ZRV2_g_node* const k = kq.far;
      if (!is_circle(k)) continue;
      ZRV2_g_node* const cp = centre_of(k);
      if (cp == nullptr || !perpendicular(line_through(q, cp), l)) continue;
      bool released_q = false;
      for (const Link& m : e) {
        if (released_q) break;
        ZRV2_g_node* const r = m.far;
        ZRV2_d_node* c_r = nullptr;
        if (!is_active(m.link) || !is_point(r) || !differs(r, q, cp)) continue;
        if (r->find_coincident_constraint(k, &c_r, nullptr) == 0 || number_of(m.d) != n) continue;
        ZRV2_g_node* const w = line_through(r, cp);
        if (w == nullptr || !differs(w, l) || !parallel(w, l)) continue;
        for (const Link& ke : links_of(l, COINCIDENT)) {
          if (released_q) break;
          ZRV2_g_node* const pe = ke.far;
          if (!is_point(pe) || !differs(pe, p, q, r, cp)) continue;
          for (const Link& kn : equality_links_of(pe)) {
            if (!is_active(m.link)) continue;
            ZRV2_g_node* const nn = kn.far;
            if (!is_point(nn) || !differs(nn, p, q, r, cp) || number_of(kn.d) != n || !lies_on(nn, w)) continue;
            if (!perpendicular(line_through(pe, nn), l)) continue;
            count += release(kq.d);
            zrv2_mirror_prune_same_kind_at(kq.d, p->context, c_r, nullptr);
            released_q = true;
            break;
          }
        }
      }
    }
  }
  return count;
}

// Four circles joined by four parallel common tangents with equal gaps between the touching points:
// the fourth gap is implied when the ring closes with K0 and K2 on one side of each closing point.
std::uint32_t zrv2_prune_circle_ring_distance(ZRV2_g_node* p) {
  if (p == nullptr || !zrv2_has_equal_constraints(p)) return 0;
  const ZRV2_model_statistics* const counts = p->global_data;
  if (counts == nullptr || counts->tangents < 8 || counts->circles < 4) return 0;
  const auto is_plain_circle = [](const ZRV2_g_node* g) { return kind_or_none(g) == kGKindCircle; };
  const auto meet = [](ZRV2_g_node* a, ZRV2_g_node* b) { return a->common_coincident_point(b); };
  const auto same_side = [](ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* at, ZRV2_g_node* along) {
    ZRV2_geometry* const ga = a->geometry_object();
    ZRV2_geometry* const gb = b->geometry_object();
    ZRV2_geometry* const gp = at->geometry_object();
    ZRV2_geometry* const gl = along->geometry_object();
    return ga != nullptr && gb != nullptr && gp != nullptr && gl != nullptr &&
           ga->centres_same_side_across(gb, gp, gl) != 0;
  };
  std::uint32_t count = 0;
  for (const Link& k0l : links_of(p, COINCIDENT)) {
    ZRV2_g_node* const k0 = k0l.far;
    if (!is_plain_circle(k0)) continue;
    for (const Link& l1l : links_of(k0, TANGENT)) {
      ZRV2_g_node* const l1 = l1l.far;
      if (!is_line(l1) || !lies_on(p, l1)) continue;
      for (const Link& k1l : links_of(l1, TANGENT)) {
        ZRV2_g_node* const k1 = k1l.far;
        if (!is_plain_circle(k1) || !differs(k1, k0)) continue;
        ZRV2_g_node* const t1 = meet(k1, l1);
        ZRV2_d_node* const t = t1 != nullptr ? zrv2_find_equal_d_node_between(p, t1) : nullptr;
        if (t == nullptr) continue;
        for (const Link& l2l : links_of(k1, TANGENT)) {
          ZRV2_g_node* const l2 = l2l.far;
          if (!is_line(l2) || !differs(l2, l1) || !parallel(l2, l1)) continue;
          ZRV2_g_node* const t2 = meet(k1, l2);
          if (t2 == nullptr || !zrv2_has_equal_constraints(t2)) continue;
          for (const Link& k2l : links_of(l2, TANGENT)) {
            ZRV2_g_node* const k2 = k2l.far;
            if (!is_plain_circle(k2) || !differs(k2, k1)) continue;
            ZRV2_g_node* const t3 = meet(k2, l2);
            if (t3 == nullptr || !same_group(zrv2_find_equal_d_node_between(t3, t2), t)) continue;
            for (const Link& l3l : links_of(k2, TANGENT)) {
              ZRV2_g_node* const l3 = l3l.far;
              if (!is_line(l3) || !differs(l3, l2) || !parallel(l3, l2)) continue;
              ZRV2_g_node* const t4 = meet(k2, l3);
              if (t4 == nullptr || !zrv2_has_equal_constraints(t4)) continue;
              for (const Link& k3l : links_of(l3, TANGENT)) {
                ZRV2_g_node* const k3 = k3l.far;
                if (!is_plain_circle(k3) || !differs(k3, k2)) continue;
                ZRV2_g_node* const t5 = meet(k3, l3);
                ZRV2_d_node* const x = t5 != nullptr ? zrv2_find_equal_d_node_between(t4, t5) : nullptr;
                if (x == nullptr) continue;
                for (const Link& l4l : links_of(k3, TANGENT)) {
                  ZRV2_g_node* const l4 = l4l.far;
                  if (!is_line(l4) || !differs(l4, l3, l1) || !parallel(l4, l3) || !tangent_to(l4, k0)) continue;
                  ZRV2_g_node* const t6 = meet(k3, l4);
                  ZRV2_g_node* const t7 = meet(k0, l4);
                  if (t6 == nullptr || t7 == nullptr) continue;
                  ZRV2_d_node* const y = zrv2_find_equal_d_node_between(t7, t6);
                  if (y == nullptr || !same_group(y, x)) continue;
                  if (same_side(k0, k2, t6, l4) && same_side(k0, k2, t1, l1)) count += release(y);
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
