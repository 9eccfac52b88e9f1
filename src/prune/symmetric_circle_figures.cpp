// Polygons drawn around a circle with equal sides on tangent lines, each side's corners mirror
// images about an axis through the centre: once a few sides are given, the next side's tangency, its
// length and the points where its axis or midpoint meets other lines follow.

#include "nodes/constraints/mirror_pruning.h"
#include "nodes/geometry/star_node.h"
#include "prune/point_figure_common.h"
#include "prune/point_figure_rules.h"

using namespace zrv2_eqd;
using namespace zrv2_figure;

namespace {

// The TANGENT constraint by which `line` touches `curve`; null when it does not.
ZRV2_d_node* tangency(ZRV2_g_node* line, ZRV2_g_node* curve) {
  ZRV2_h_node* link = nullptr;
  if (line == nullptr || curve == nullptr || zrv2_find_tangent_in_class(line, curve, &link, nullptr) == 0)
    return nullptr;
  return zrv2_walk::constraint_of(link);
}

// A member between a and b whose group number is n.
bool member_numbered(ZRV2_g_node* a, ZRV2_g_node* b, int n) {
  ZRV2_d_node* const m = zrv2_find_equal_d_node_between(a, b);
  return m != nullptr && number_of(m) == n;
}

}  // namespace

// Four equal sides P1-P2, P2-F, F-G, G-S on lines tangent to K0, P1 and P2 mirror images about an axis
// X through the centre across the first side, G and S mirror images about X: the last side's
// tangency is implied.
std::uint32_t zrv2_prune_symmetric_tangent_chain(ZRV2_g_node* k0) {
  if (k0 == nullptr) return 0;
  const Links tk = links_of(k0, TANGENT);
  if (tk.size() < 4) return 0;
  ZRV2_g_node* const cp = centre_of(k0);
  if (cp == nullptr) return 0;
  std::uint32_t count = 0;
  for (const Link& t1 : tk) {
    ZRV2_g_node* const l1 = t1.far;
    if (!is_active(t1.link) || !is_line(l1)) continue;
    for (const Link& k1 : links_of(l1, COINCIDENT)) {
      ZRV2_g_node* const p1 = k1.far;
      if (!is_point(p1) || !zrv2_has_equal_constraints(p1)) continue;
      for (const Link& s : links_of(p1, SYMMETRY)) {
        ZRV2_g_node* const p2 = s.link->star_partner();
        ZRV2_g_node* const x = s.d->star_end_forward();
        if (!lies_on(p2, l1) || !perpendicular(x, l1) || cp->find_coincident_constraint(x, nullptr, nullptr) == 0)
          continue;
        ZRV2_d_node* const m0 = zrv2_find_equal_d_node_between(p1, p2);
        if (m0 == nullptr) continue;
        const int n = number_of(m0);
        const Links at_p2 = equality_links_of(p2);
        if (at_p2.size() < 2) continue;
        for (const Link& kf : at_p2) {
          ZRV2_g_node* const f = kf.far;
          if (!is_point(f) || !differs(f, p1) || !member_numbered(p2, f, n)) continue;
          ZRV2_d_node* const t_i = tangency(line_through(p2, f), k0);
          if (t_i == nullptr) continue;
          const Links at_f = equality_links_of(f);
          if (at_f.size() < 2) continue;
          for (const Link& kg : at_f) {
            ZRV2_g_node* const g = kg.far;
            if (!is_point(g) || !differs(g, p2, p1) || !member_numbered(f, g, n)) continue;
            ZRV2_d_node* const t_j = tangency(line_through(f, g), k0);
            if (t_j == nullptr) continue;
            for (const Link& ks : equality_links_of(g)) {
              ZRV2_g_node* const sp = ks.far;
              if (!is_point(sp) || !differs(sp, f, p2, p1) || !member_numbered(g, sp, n)) continue;
              ZRV2_g_node* const y = line_through(g, sp);
              if (y == nullptr || !perpendicular(x, y)) continue;
              ZRV2_d_node* const t_y = tangency(y, k0);
              if (t_y == nullptr || g->mirrors_through(sp, x) == 0) continue;
              count += release(t_y);
              ZRV2_stack<ZRV2_node> evidence;
              evidence.push(t1.d);
              evidence.push(t_i);
              evidence.push(t_j);
              zrv2_mirror_prune_same_kind(t_y, &evidence, k0->context, 1);
            }
          }
        }
      }
    }
  }
  return count;
}

// Consecutive equal sides P-Q and Q-R on lines tangent to K, each side's ends mirror images about an
// axis through K's centre: |QR| is implied.
std::uint32_t zrv2_prune_symmetric_tangent_sides(ZRV2_g_node* p) {
  if (p == nullptr || count_of(p, SYMMETRY) == 0) return 0;
  std::uint32_t count = 0;
  for (const Link& a : equality_links_of(p)) {
    ZRV2_g_node* const q = a.far;
    if (open_count_of(a.d) <= 1 || !is_point(q)) continue;
    ZRV2_g_node* const l = line_through(p, q);
    if (l == nullptr) continue;
    const Links at_q = equality_links_of(q);
    if (at_q.size() < 2) continue;
    for (const Link& kk : links_of(l, TANGENT)) {
      ZRV2_g_node* const k = kk.far;
      ZRV2_g_node* const cp = centre_of(k);
      if (!is_circle(k) || cp == nullptr || zrv2_symmetry_axis_through(p, q, cp) == nullptr) continue;
      for (const Link& e : at_q) {
        ZRV2_g_node* const r = e.far;
        if (!same_group(e.d, a.d) || !is_point(r) || !differs(r, p) || !holds(e.d)) continue;
        if (!tangent_to(line_through(q, r), k)) continue;
        if (zrv2_symmetry_axis_through(q, r, cp) != nullptr) count += release(e.d);
      }
    }
  }
  return count;
}

// P, Q, W consecutive corners of equal sides around K, Q and W mirror images about an axis through a
// point X of K, and the next side W-Y again symmetric and tangent: X lying on the line Q-W is implied.
std::uint32_t zrv2_prune_symmetric_chord_incidence(ZRV2_g_node* p) {
  if (p == nullptr || count_of(p, SYMMETRY) == 0) return 0;
  std::uint32_t count = 0;
  for (const Link& a : links_of(p, DISTANCE)) {
    ZRV2_g_node* const group = group_of(a.d);
    ZRV2_g_node* const q = a.far;
    if (group == nullptr || open_count_of(a.d) <= 2 || !is_point(q)) continue;
    ZRV2_g_node* const l = line_through(p, q);
    if (l == nullptr || count_of(q, SYMMETRY) < 2 || count_of(q, DISTANCE) < 2) continue;
    for (const Link& kk : links_of(l, TANGENT)) {
      ZRV2_g_node* const k = kk.far;
      ZRV2_g_node* const cp = centre_of(k);
      if (!is_circle(k) || cp == nullptr || zrv2_symmetry_axis_through(p, q, cp) == nullptr) continue;
      const Links on_k = links_of(k, COINCIDENT);
      if (on_k.empty()) continue;
      for (const Link& b : links_of(q, DISTANCE)) {
        ZRV2_g_node* const w = b.far;
        if (group_of(b.d) != group || !is_point(w) || !differs(w, p)) continue;
        ZRV2_g_node* const e = line_through(q, w);
        if (e == nullptr || count_of(w, DISTANCE) < 2) continue;
        for (const Link& kx : on_k) {
          ZRV2_g_node* const x = kx.far;
          ZRV2_d_node* c_x = nullptr;
          if (!is_point(x) || !differs(x, p, q, w) || x->find_coincident_constraint(e, &c_x, nullptr) == 0) continue;
          bool released_x = false;
          for (const Link& s : links_of(q, SYMMETRY)) {
            if (released_x) break;
            ZRV2_g_node* const axis = s.d->star_end_forward();
            if (!one_class(s.link->star_partner(), w) || axis == nullptr ||
                axis->find_coincident_constraint(x, nullptr, nullptr) == 0)
              continue;
            for (const Link& c : links_of(w, DISTANCE)) {
              ZRV2_g_node* const y = c.far;
              if (group_of(c.d) != group || !is_point(y) || !differs(y, p, q, x) || !differs(y, w)) continue;
              if (!tangent_to(line_through(w, y), k) || zrv2_symmetry_axis_through(w, y, cp) == nullptr) continue;
              count += release(c_x);
              released_x = true;
              break;
            }
          }
        }
      }
    }
  }
  return count;
}

// P the common end of equal tangent segments P-Q and P-R on lines touching K, Q and R mirror images
// (or the ends of a midpoint star): the line M from P through K's centre is the bisector, so the
// axis (or the midpoint) lying on M is implied.
std::uint32_t zrv2_prune_bisector_incidence(ZRV2_g_node* p) {
  if (p == nullptr) return 0;
  const Links e = equality_links_of(p);
  if (e.size() < 2) return 0;
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    ZRV2_d_node* const da = e[i].d;
    ZRV2_g_node* const q = e[i].far;
    if (!is_point(q)) continue;
    // Pushed SYMMETRY first, then MIDSTAR_END, and read newest first.
    Links sq = links_of(q, MIDSTAR_END);
    const Links sym = links_of(q, SYMMETRY);
    sq.insert(sq.end(), sym.begin(), sym.end());
    if (sq.empty()) continue;
    ZRV2_g_node* const l = line_through(p, q);
    if (l == nullptr) continue;
    for (const Link& kk : links_of(l, TANGENT)) {
      ZRV2_g_node* const k = kk.far;
      if (!is_circle(k) || count_of(k, TANGENT) < 2) continue;
      ZRV2_stack<ZRV2_g_node> around;
      k->collect_concentric_group(1, around);
      for (std::size_t z = 0; z < around.count(); ++z) {
        ZRV2_g_node* const o = around.at(z);
        if (!is_point(o) || !differs(o, p, q)) continue;
        ZRV2_g_node* const m = line_through(p, o);
        if (m == nullptr || !differs(m, l) || count_of(m, COINCIDENT) < 3) continue;
        for (std::size_t j = i + 1; j < e.size(); ++j) {
          const Link& b = e[j];
          ZRV2_g_node* const r = b.far;
          if (!same_group(b.d, da) || !differs(r, q)) continue;
          ZRV2_g_node* const n = line_through(p, r);
          if (n == nullptr || !differs(n, l) || !tangent_to(k, n)) continue;
          for (const Link& s : sq) {
            ZRV2_g_node* const star_node = s.far->as_star_node();
            if (star_node == nullptr) continue;
            const auto* const star = static_cast<ZRV2_star_node*>(star_node);
            if (!one_class(star->other_end(s.link->owner_node()), r)) continue;
            ZRV2_g_node* const h = star->third_end();
            const bool symmetry = s.far->as_symmetry_star() != nullptr;
            if (h == nullptr || (symmetry && one_class(h, m))) continue;
            for (const Link& x : links_of(m, COINCIDENT)) {
              if (!is_active(x.link) || !is_point(x.far) || !differs(x.far, p, o)) continue;
              const bool on_axis =
                  symmetry ? x.far->find_coincident_constraint(h, nullptr, nullptr) != 0 : one_class(x.far, h);
              if (on_axis) count += release(x.d);
            }
          }
        }
      }
    }
  }
  return count;
}
