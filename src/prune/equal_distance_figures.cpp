// Figures of equal lengths on a grid of parallel and perpendicular lines (translated pairs, step
// chains, squares, congruent right-angled chains, frames on a diagonal, hexagons with parallel
// opposite sides), recognised from one POINT through class numbers, COINCIDENT constraints and
// equal-distance members alone. Each releases the member (or merges the groups) the figure implies.

#include "evaluate/model_statistics.h"
#include "prune/point_figure_common.h"
#include "prune/point_figure_rules.h"

using namespace zrv2_eqd;
using namespace zrv2_figure;

namespace {

// The far end of a member w-x seen from h: x when the line through h and w crosses L at right
// angles, w when the line through h and x does; null otherwise.
ZRV2_g_node* far_end_across(ZRV2_g_node* h, ZRV2_g_node* w, ZRV2_g_node* x, ZRV2_g_node* l) {
  if (perpendicular(line_through(h, w), l)) return x;
  if (perpendicular(line_through(h, x), l)) return w;
  return nullptr;
}

// Both ends of a member are POINTs on a line parallel to L other than L.
bool ends_on_parallel(ZRV2_d_node* m, ZRV2_g_node* l, ZRV2_g_node*& y, ZRV2_g_node*& z) {
  y = m->first_end_node();
  z = m->second_end_node();
  if (!is_point(y) || !is_point(z)) return false;
  ZRV2_g_node* const yz = line_through(y, z);
  return yz != nullptr && differs(yz, l) && parallel(yz, l);
}

}  // namespace

// Two equal-length pairs laid off from P along L are each copied onto a parallel line at the foot of
// a perpendicular: the copy of the second pair is implied.
std::uint32_t zrv2_prune_translated_equal_distances(ZRV2_g_node* p) {
  if (p == nullptr) return 0;
  const Links e = oldest_first(equality_links_of(p));
  if (e.size() < 2) return 0;
  std::uint32_t count = 0;
  for (const Link& a : e) {
    ZRV2_g_node* const q = a.far;
    if (!is_point(q)) continue;
    ZRV2_g_node* const l = line_through(p, q);
    if (l == nullptr) continue;
    for (ZRV2_d_node* m1 : open_members(group_of(a.d))) {
      ZRV2_g_node *y = nullptr, *z = nullptr;
      if (!ends_on_parallel(m1, l, y, z)) continue;
      ZRV2_g_node* const f = far_end_across(q, y, z, l);
      if (f == nullptr) continue;
      for (const Link& b : e) {
        ZRV2_g_node* const h = b.far;
        if (!is_point(h) || !differs(h, q) || !lies_on(h, l)) continue;
        for (ZRV2_d_node* m2 : open_members(group_of(b.d))) {
          ZRV2_g_node *w = nullptr, *x = nullptr;
          if (!ends_on_parallel(m2, l, w, x)) continue;
          ZRV2_g_node* const far = far_end_across(h, w, x, l);
          if (far == nullptr || !perpendicular(line_through(f, far), l)) continue;
          m2->release_with_status(PRUNED);
          ++count;
        }
      }
    }
  }
  return count;
}

// Five members of one group step P-Q, Q-R, R-S, S-U, U-W with P-R and S-W along one direction and
// R-S, Q-U and P-W across it: the fifth step is implied.
std::uint32_t zrv2_prune_equal_step_chain(ZRV2_g_node* p) {
  if (p == nullptr) return 0;
  std::uint32_t count = 0;
  for (const Link& a : links_of(p, DISTANCE)) {
    ZRV2_g_node* const q = a.far;
    ZRV2_g_node* const g = group_of(a.d);
    if (g == nullptr || !is_point(q) || open_count_of(a.d) <= 4) continue;
    for (const Link& b : links_of(q, DISTANCE)) {
      ZRV2_g_node* const r = b.far;
      if (group_of(b.d) != g || !is_point(r) || !differs(r, p)) continue;
      ZRV2_g_node* const l1 = line_through(p, r);
      if (l1 == nullptr) continue;
      for (const Link& c : links_of(r, DISTANCE)) {
        ZRV2_g_node* const s = c.far;
        if (group_of(c.d) != g || !is_point(s) || !differs(s, q, p)) continue;
        ZRV2_g_node* const l2 = line_through(r, s);
        if (!perpendicular(l2, l1)) continue;
        for (const Link& d : links_of(s, DISTANCE)) {
          ZRV2_g_node* const u = d.far;
          if (group_of(d.d) != g || !is_point(u) || !differs(u, r, q, p)) continue;
          if (!parallel(line_through(q, u), l2)) continue;
          for (const Link& k : links_of(u, DISTANCE)) {
            ZRV2_g_node* const w = k.far;
            if (group_of(k.d) != g || !is_point(w) || !differs(w, s, r, q, p)) continue;
            if (parallel(line_through(s, w), l1) && parallel(line_through(p, w), l2)) count += release(k.d);
          }
        }
      }
    }
  }
  return count;
}

// A rectangle P, Q, R, S whose diagonals are perpendicular is a square: its sides and the gaps
// between opposite sides are one length, its diagonals another; of the members stating them, one per
// group stays.
std::uint32_t zrv2_prune_square_distances(ZRV2_g_node* p) {
  if (p == nullptr || !zrv2_has_equal_constraints(p)) return 0;
  std::uint32_t count = 0;
  for (const Link& k1 : links_of(p, COINCIDENT)) {
    ZRV2_g_node* const l1 = k1.far;
    if (!is_line(l1)) continue;
    for (const Link& kq : links_of(l1, COINCIDENT)) {
      ZRV2_g_node* const q = kq.far;
      if (!is_point(q) || !differs(q, p)) continue;
      for (const Link& k2 : links_of(q, COINCIDENT)) {
        ZRV2_g_node* const l2 = k2.far;
        if (!is_line(l2) || !perpendicular(l2, l1)) continue;
        for (const Link& kr : links_of(l2, COINCIDENT)) {
          ZRV2_g_node* const r = kr.far;
          if (!is_point(r) || !differs(r, p, q)) continue;
          if (zrv2_find_equal_d_node_between(p, q) == nullptr && zrv2_find_equal_d_node_between(p, r) == nullptr)
            continue;
          ZRV2_g_node* const m = line_through(p, r);
          if (m == nullptr) continue;
          for (const Link& k3 : links_of(r, COINCIDENT)) {
            ZRV2_g_node* const l3 = k3.far;
            if (!is_line(l3) || !parallel(l3, l1) || !differs(l3, l1)) continue;
            for (const Link& ks : links_of(l3, COINCIDENT)) {
              ZRV2_g_node* const s = ks.far;
              if (!is_point(s) || !differs(s, p, q, r)) continue;
              ZRV2_g_node* const l4 = line_through(s, p);
              if (l4 == nullptr || !parallel(l4, l2) || !differs(l4, l2)) continue;
              if (!perpendicular(line_through(q, s), m)) continue;
              ZRV2_d_node* sides[6] = {zrv2_find_equal_d_node_between(p, q),   zrv2_find_equal_d_node_between(q, r),
                                       zrv2_find_equal_d_node_between(r, s),   zrv2_find_equal_d_node_between(s, p),
                                       zrv2_find_equal_d_node_between(l1, l3), zrv2_find_equal_d_node_between(l4, l2)};
              count += zrv2_release_group_duplicates(6, sides);
              ZRV2_d_node* diagonals[2] = {zrv2_find_equal_d_node_between(p, r), zrv2_find_equal_d_node_between(q, s)};
              count += zrv2_release_group_duplicates(2, diagonals);
            }
          }
        }
      }
    }
  }
  return count;
}

// Two chains P-Q-R-S and P-T-U-V leave P along L and N, turn at right angles and come back to their
// line, with their three lengths in matching groups: the last length of the second chain is implied.
std::uint32_t zrv2_prune_congruent_right_chains(ZRV2_g_node* p) {
  if (p == nullptr) return 0;
  const Links e = equality_links_of(p);
  if (e.size() < 4) return 0;
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const Link& a = e[i];
    ZRV2_g_node* const q = a.far;
    if (!is_active(a.link) || !is_point(q)) continue;
    ZRV2_g_node* const l = line_through(p, q);
    if (l == nullptr) continue;
    ZRV2_g_node* const g1 = group_of(a.d);
    const Links at_q = equality_links_of(q);
    if (at_q.size() < 2) continue;
    for (const Link& b : at_q) {
      ZRV2_g_node* const r = b.far;
      if (!is_point(r) || !differs(r, p) || !perpendicular(line_through(q, r), l)) continue;
      ZRV2_g_node* const g2 = group_of(b.d);
      const Links at_r = equality_links_of(r);
      if (at_r.size() < 2) continue;
      for (const Link& c : at_r) {
        ZRV2_g_node* const s = c.far;
        if (!is_point(s) || !differs(s, q, p) || !lies_on(s, l)) continue;
        ZRV2_g_node* const g3 = group_of(c.d);
        for (std::size_t j = i + 1; j < e.size(); ++j) {
          const Link& d = e[j];
          ZRV2_g_node* const t = d.far;
          if (!is_active(d.link) || !is_point(t) || !differs(t, q, r, s) || group_of(d.d) != g1) continue;
          ZRV2_g_node* const n = line_through(p, t);
          if (n == nullptr) continue;
          const Links at_t = equality_links_of(t);
          if (at_t.size() < 2) continue;
          for (const Link& f : at_t) {
            ZRV2_g_node* const u = f.far;
            if (!is_point(u) || !differs(u, p) || group_of(f.d) != g2) continue;
            if (!perpendicular(line_through(t, u), n)) continue;
            const Links at_u = equality_links_of(u);
            if (at_u.size() < 2) continue;
            for (const Link& h : at_u) {
              ZRV2_g_node* const v = h.far;
              if (!is_point(v) || !differs(v, t) || group_of(h.d) != g3) continue;
              if (lies_on(v, n)) count += release(h.d);
            }
          }
        }
      }
    }
  }
  return count;
}

// P, Q, R with |PQ| = |QR|, and the frame on the diagonal P-R (K through R across the diagonal, S on
// K with P-S across P-Q, J through S along the diagonal, U on J closing the frame): |QR| is implied.
std::uint32_t zrv2_prune_diagonal_frame_distance(ZRV2_g_node* p) {
  if (p == nullptr || count_of(p, COINCIDENT) < 4) return 0;
  std::uint32_t count = 0;
  for (const Link& a : equality_links_of(p)) {
    ZRV2_g_node* const q = a.far;
    if (!is_point(q)) continue;
    ZRV2_g_node* const l = line_through(p, q);
    if (l == nullptr) continue;
    const Links at_q = equality_links_of(q);
    if (at_q.size() < 2) continue;
    for (const Link& b : at_q) {
      if (!is_active(a.link)) break;
      if (!is_active(b.link)) continue;
      ZRV2_g_node* const r = b.far;
      if (!is_point(r) || !differs(r, p) || number_of(b.d) != number_of(a.d)) continue;
      ZRV2_g_node* const m = line_through(q, r);
      ZRV2_g_node* const n = line_through(p, r);
      if (m == nullptr || n == nullptr || count_of(r, COINCIDENT) < 4) continue;
      for (const Link& kk : links_of(r, COINCIDENT)) {
        if (!is_active(b.link)) break;
        ZRV2_g_node* const k = kk.far;
        if (!is_line(k) || !perpendicular(k, n) || !differs(k, m) || count_of(k, COINCIDENT) < 2) continue;
        for (const Link& ks : links_of(k, COINCIDENT)) {
          if (!is_active(b.link)) break;
          ZRV2_g_node* const s = ks.far;
          if (!is_point(s) || !differs(s, r, q, p)) continue;
          if (!perpendicular(line_through(p, s), l) || count_of(s, COINCIDENT) < 3) continue;
          for (const Link& kj : links_of(s, COINCIDENT)) {
            if (!is_active(b.link)) break;
            ZRV2_g_node* const j = kj.far;
            if (!is_line(j) || !differs(j, k) || !parallel(j, n) || count_of(j, COINCIDENT) < 2) continue;
            for (const Link& ku : links_of(j, COINCIDENT)) {
              if (!is_active(b.link)) break;
              ZRV2_g_node* const u = ku.far;
              if (!is_point(u) || !differs(u, p, q, r, s)) continue;
              if (perpendicular(line_through(r, u), m) && parallel(line_through(p, u), k)) count += release(b.d);
            }
          }
        }
      }
    }
  }
  return count;
}

// ---- hexagons with parallel opposite sides ----

namespace {

bool merge_groups(ZRV2_d_node* into_member, ZRV2_d_node* from_member) {
  ZRV2_equal_size* const into = group_object(group_of(into_member));
  ZRV2_equal_size* const from = group_object(group_of(from_member));
  if (into == nullptr || from == nullptr || into == from) return false;
  zrv2_merge_equal_groups(into, from);
  return true;
}

}  // namespace

// A hexagon P, Q, R, S, T, U with opposite sides on parallel lines and |PQ| = |ST| (one group) has
// |QR| = |TU| and |RS| = |UP|. Release mode drops the member of T-U and of U-P when its pair is
// already in one group; merge mode puts each pair into one group.
std::uint32_t zrv2_parallel_hexagon_equalities(ZRV2_g_node* p, const void* mode) {
  if (p == nullptr) return 0;
  const bool merging = mode != nullptr;
  std::uint32_t count = 0;
  for (const Link& a : equality_links_of(p)) {
    ZRV2_g_node* const q = a.far;
    if (!is_point(q)) continue;
    ZRV2_g_node* const l1 = line_through(p, q);
    if (l1 == nullptr) continue;
    ZRV2_d_node* const da = a.d;
    const Links at_q = equality_links_of(q);
    if (at_q.size() < 2) continue;
    for (const Link& b : at_q) {
      if (!holds(da)) break;
      ZRV2_g_node* const r = b.far;
      if (!is_point(r)) continue;
      ZRV2_g_node* const l2 = line_through(q, r);
      if (l2 == nullptr || !differs(l2, l1)) continue;
      ZRV2_d_node* const db = b.d;
      if (count_of(r, COINCIDENT) < 2) continue;
      for (const Link& k3 : links_of(r, COINCIDENT)) {
        if (!holds(da)) break;
        ZRV2_g_node* const l3 = k3.far;
        if (!is_line(l3) || !differs(l3, l2, l1) || count_of(l3, COINCIDENT) < 2) continue;
        for (const Link& ks : links_of(l3, COINCIDENT)) {
          if (!holds(da)) break;
          ZRV2_g_node* const s = ks.far;
          if (!is_point(s) || !differs(s, r, q, p)) continue;
          for (const Link& h : equality_links_of(s)) {
            if (!holds(da)) break;
            ZRV2_g_node* const t = h.far;
            if (!is_point(t) || !differs(t, r, q, p)) continue;
            ZRV2_g_node* const l4 = line_through(s, t);
            if (l4 == nullptr || !parallel(l4, l1) || !differs(l4, l1, l2, l3) || !same_group(h.d, da)) continue;
            const Links at_t = equality_links_of(t);
            if (at_t.size() < 2) continue;
            for (const Link& e : at_t) {
              ZRV2_g_node* const u = e.far;
              if (!is_point(u) || !differs(u, s, r, q, p)) continue;
              ZRV2_g_node* const l5 = line_through(t, u);
              if (l5 == nullptr || !parallel(l5, l2) || !differs(l5, l2, l1, l3, l4)) continue;
              ZRV2_g_node* const l6 = line_through(p, u);
              if (l6 == nullptr || !parallel(l6, l3) || !differs(l6, l3, l1, l2, l4) || !differs(l6, l5)) continue;
              ZRV2_d_node* const de = e.d;
              ZRV2_d_node* const m_rs = zrv2_find_equal_d_node_between(r, s);
              ZRV2_d_node* const m_pu = zrv2_find_equal_d_node_between(p, u);
              if (!merging) {
                if (same_group(db, de) && holds(db) && holds(de)) count += release(de);
                if (m_rs != nullptr && m_pu != nullptr && same_group(m_rs, m_pu) && holds(m_rs) && holds(m_pu))
                  count += release(m_pu);
              } else {
                if (merge_groups(db, de)) ++count;
                if (m_rs != nullptr && m_pu != nullptr && merge_groups(m_rs, m_pu)) ++count;
              }
              if (!holds(da) || !holds(h.d)) break;
            }
          }
        }
      }
    }
  }
  return count;
}

std::uint32_t zrv2_prune_parallel_hexagons(ZRV2_g_node* p) {
  if (p == nullptr || p->global_data == nullptr || p->global_data->equal_distances == 0) return 0;
  return zrv2_parallel_hexagon_equalities(p, nullptr);
}
