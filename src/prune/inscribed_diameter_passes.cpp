// Circle passes on inscribed figures and diameters. Points on a circle joined by lines or by
// equal-distance members form figures whose sides the circle already fixes: an inscribed rectangle
// (by distances or by lines), the equal chords between the ends of two diameters, parallel chords
// from the ends of a diameter, and chords mirrored across a diameter. The constraint a figure
// repeats (a member, or the fourth point's incidence with the circle) is released PRUNED.

#include <vector>

#include "nodes/node_reads.h"
#include "prune/circle_pass_steps.h"
#include "prune/equal_distance_common.h"
#include "prune/redundancy_neighbour_passes.h"
#include "prune/redundancy_release_routines.h"

using namespace zrv2_cps;
using zrv2_eqd::centre_of;
using zrv2_eqd::is_circle;
using zrv2_eqd::is_line;
using zrv2_eqd::is_point;
using zrv2_eqd::parallel;
using zrv2_eqd::perpendicular;

namespace {

using zrv2_node_reads::context_of;

// x lies on m by its own COINCIDENT constraints.
bool lies_on(ZRV2_g_node* x, ZRV2_g_node* m) {
  return x != nullptr && m != nullptr && x->find_coincident_constraint(m, nullptr, nullptr) != 0;
}

// The first two points of the circle's links on a line, in stack order: `first` the first point on
// it, `second` the first point on it outside first's identity class. They give the first pair (A, B)
// of the diameter searches (A = first, B = second: an A in first's class has no B outside it, so the
// first A with a B is `first`) and the ends K, J of the mirror search. One scan of the links per line.
struct EndsOnLine {
  ZRV2_g_node* first = nullptr;
  ZRV2_g_node* second = nullptr;
  bool pair() const { return second != nullptr; }
};

EndsOnLine ends_on(const ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* m) {
  EndsOnLine ends;
  for (std::size_t i = 0; i < links.count() && ends.second == nullptr; ++i) {
    ZRV2_g_node* const x = far_of(links, i);
    if (!is_point(x) || x == ends.first || !lies_on(x, m)) continue;
    if (ends.first == nullptr) ends.first = x;
    else if (apart(x, ends.first)) ends.second = x;
  }
  return ends;
}

// The ends on every line of the centre's COINCIDENT links, looked up once per pass: the passes
// release members only, so the incidences they read stay as they were.
// Each line's ends are looked up the first time a search asks for them (the table itself is made
// at the first question).
class EndsOnCentreLines {
 public:
  EndsOnCentreLines(const ZRV2_stack<ZRV2_h_node>& links, const Around& lines) : links_(links), lines_(lines) {}
  const EndsOnLine& at(std::size_t i) {
    if (ends_.empty()) {
      ends_.resize(lines_.size());
      known_.assign(lines_.size(), false);
    }
    if (!known_[i]) {
      ends_[i] = ends_on(links_, lines_.far(i));
      known_[i] = true;
    }
    return ends_[i];
  }

 private:
  const ZRV2_stack<ZRV2_h_node>& links_;
  const Around& lines_;
  std::vector<EndsOnLine> ends_;
  std::vector<bool> known_;
};

// The active COINCIDENT links of a node over all links of its cluster.
class ActiveAround {
 public:
  explicit ActiveAround(ZRV2_g_node* g) {
    if (g != nullptr) zrv2_collect_active_constraints_of_kind(g, COINCIDENT, links_);
  }
  std::size_t size() const { return links_.count(); }
  ZRV2_g_node* far(std::size_t i) const { return far_of(links_, i); }
  const ZRV2_stack<ZRV2_h_node>& stack() const { return links_; }

 private:
  ZRV2_stack<ZRV2_h_node> links_;
};

}  // namespace

int zrv2_prune_inscribed_quadrilateral_points(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  if (circle == nullptr) return 0;
  int released = 0;
  const std::size_t n = links.count();
  for (std::size_t i = 0; i < n; ++i) {
    if (!active_at(links, i)) continue;
    ZRV2_g_node* const q = far_of(links, i);
    if (q == nullptr) continue;
    // Each point's members are collected once for its lookups; a hit is checked again by group()
    // before anything is released.
    const MembersOf at_q(q);
    if (at_q.empty()) continue;
    for (std::size_t j = i + 1; j < n; ++j) {
      if (!active_at(links, j)) continue;
      ZRV2_g_node* const r = far_of(links, j);
      if (r == nullptr || !apart(r, q) || at_q.number_to(r) == 0) continue;
      const int b = group(q, r);
      if (b == 0) continue;
      const MembersOf at_r(r);
      for (std::size_t k = 0; k < n; ++k) {
        if (!active_at(links, k)) continue;
        ZRV2_g_node* const p3 = far_of(links, k);
        if (p3 == nullptr || !apart(p3, q) || !apart(p3, r)) continue;
        if (at_q.number_to(p3) == 0 || at_r.number_to(p3) == 0) continue;
        const int d = group(q, p3);
        const int e = group(r, p3);
        if (d == 0 || e == 0) continue;
        const MembersOf at_p3(p3);
        for (std::size_t l = k + 1; l < n; ++l) {
          if (!active_at(links, l)) continue;
          ZRV2_g_node* const nn = far_of(links, l);
          if (nn == nullptr || !apart(nn, q) || !apart(nn, r) || !apart(nn, p3)) continue;
          if (at_p3.number_to(nn) != b || at_q.number_to(nn) != e || at_r.number_to(nn) != d) continue;
          if (group(p3, nn) != b || group(q, nn) != e || group(r, nn) != d) continue;
          // Opposite sides and diagonals pairwise equal: Q, R, P3, N is a rectangle inscribed in
          // the circle with the first three, so N lies on it anyway.
          zrv2_prune_link_constraint(links.at(l));
          ++released;
        }
      }
    }
  }
  return released;
}

int zrv2_prune_inscribed_rectangle_corners(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  if (circle == nullptr) return 0;
  ZRV2_manager_globals* const context = context_of(circle);
  int released = 0;
  for (std::size_t vi = 0; vi < links.count(); ++vi) {
    if (!active_at(links, vi)) continue;
    ZRV2_h_node* const v = links.at(vi);
    ZRV2_g_node* const p1 = far_of(links, vi);
    const ActiveAround at_p1(p1);
    if (at_p1.size() <= 2) continue;
    for (std::size_t a = 0; a < at_p1.size(); ++a) {
      ZRV2_g_node* const m1 = at_p1.far(a);
      if (!is_line(m1)) continue;
      const ActiveAround on_m1(m1);
      for (std::size_t b = 0; b < on_m1.size(); ++b) {
        ZRV2_g_node* const p2 = on_m1.far(b);
        if (p2 == nullptr || !apart(p2, p1) || zrv2_find_link_to_class(links, p2, 1) == nullptr) continue;
        const int side = group(p1, p2);
        if (side == 0) continue;
        const ActiveAround at_p2(p2);
        for (std::size_t c = 0; c < at_p2.size(); ++c) {
          ZRV2_g_node* const m2 = at_p2.far(c);
          if (!is_line(m2) || !apart(m2, m1) || !perpendicular(m2, m1)) continue;
          const ActiveAround on_m2(m2);
          for (std::size_t d = 0; d < on_m2.size(); ++d) {
            ZRV2_g_node* const p3 = on_m2.far(d);
            if (p3 == nullptr || !apart(p3, p1) || !apart(p3, p2) || zrv2_find_link_to_class(links, p3, 1) == nullptr)
              continue;
            const ActiveAround at_p3(p3);
            for (std::size_t e = 0; e < at_p3.size(); ++e) {
              ZRV2_g_node* const m3 = at_p3.far(e);
              if (!is_line(m3) || !parallel(m3, m1) || !apart(m3, m1) || !apart(m3, m2)) continue;
              const ActiveAround on_m3(m3);
              bool next_m3 = false;
              for (std::size_t f = 0; f < on_m3.size() && !next_m3; ++f) {
                ZRV2_g_node* const p4 = on_m3.far(f);
                if (p4 == nullptr || !apart(p4, p1) || !apart(p4, p2) || !apart(p4, p3)) continue;
                ZRV2_h_node* const u = zrv2_find_link_to_class(links, p4, 1);
                if (u == nullptr) continue;
                const ActiveAround at_p4(p4);
                for (std::size_t g = 0; g < at_p4.size(); ++g) {
                  ZRV2_g_node* const m4 = at_p4.far(g);
                  if (!is_line(m4) || !parallel(m4, m2) || !apart(m4, m1) || !apart(m4, m2) || !apart(m4, m3)) continue;
                  if (zrv2_find_link_to_class(at_p1.stack(), m4, 0) == nullptr) continue;
                  // P1, P2, P3, P4 is a rectangle of lines with three corners on the circle.
                  const int x = group(p3, p4);
                  if (x == 0) continue;
                  ZRV2_d_node* const corner = zrv2_walk::constraint_of(u);
                  if (x == side) {
                    // Opposite sides equal: the fourth corner's incidence follows.
                    corner->release_with_status(PRUNED);
                    if (context != nullptr) {
                      zrv2_mirror_prune_same_kind_at(corner, context, zrv2_walk::constraint_of(v), nullptr);
                      zrv2_mirror_prune_equal_distances_at(corner, context, nullptr);
                    }
                    ++released;
                    next_m3 = true;
                    break;
                  }
                  const int across = group(p2, p3);
                  const int back = group(p4, p1);
                  if (across == 0 || back == 0) continue;
                  if ((back == side && across == x) || (across == side && x == back)) {
                    zrv2_prune_link_constraint(u);
                    ++released;
                    next_m3 = true;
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
  return released;
}

int zrv2_prune_crossed_diameter_chords(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  if (circle == nullptr) return 0;
  ZRV2_g_node* const centre = centre_of(circle);
  if (centre == nullptr) return 0;
  ZRV2_manager_globals* const context = context_of(circle);
  const Around through_centre(centre, COINCIDENT);
  EndsOnCentreLines ends(links, through_centre);
  int released = 0;
  for (std::size_t i = 0; i < through_centre.size(); ++i) {
    ZRV2_g_node* const m1 = through_centre.far(i);
    if (!is_line(m1) || !ends.at(i).pair()) continue;
    ZRV2_g_node* const a = ends.at(i).first;
    ZRV2_g_node* const b = ends.at(i).second;
    if (!zrv2_has_equal_constraints(a) || !zrv2_has_equal_constraints(b)) continue;
    for (std::size_t j = 0; j < through_centre.size(); ++j) {
      ZRV2_g_node* const m2 = through_centre.far(j);
      if (!is_line(m2) || !apart(m2, m1) || !ends.at(j).pair()) continue;
      ZRV2_g_node* const p = ends.at(j).first;
      ZRV2_g_node* const q = ends.at(j).second;
      // A-B and P-Q are diameters: A-P equals B-Q and A-Q equals B-P by the half turn about the centre.
      ZRV2_d_node* const ap = member(a, p);
      ZRV2_d_node* const aq = member(a, q);
      ZRV2_d_node* const bp = member(b, p);
      ZRV2_d_node* const bq = member(b, q);
      if (ap != bq && one_group(ap, bq)) released += release_distance_mirrored(bq, context, bq, ap);
      if (aq != bp && one_group(aq, bp)) released += release_distance_mirrored(bp, context, bp, aq);
    }
  }
  return released;
}

int zrv2_prune_diameter_parallel_chords(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  if (!is_circle(circle)) return 0;
  ZRV2_g_node* const centre = centre_of(circle);
  if (centre == nullptr) return 0;
  ZRV2_manager_globals* const context = context_of(circle);
  const Around through_centre(centre, COINCIDENT);
  int released = 0;
  for (std::size_t i = 0; i < through_centre.size(); ++i) {
    ZRV2_g_node* const m1 = through_centre.far(i);
    if (!is_line(m1)) continue;
    const EndsOnLine ends = ends_on(links, m1);
    if (!ends.pair()) continue;
    ZRV2_g_node* const a = ends.first;
    ZRV2_g_node* const b = ends.second;
    if (!zrv2_has_equal_constraints(a) || !zrv2_has_equal_constraints(b)) continue;
    const Around at_a(a, COINCIDENT);
    const Around at_b(b, COINCIDENT);
    for (std::size_t na = 0; na < at_a.size(); ++na) {
      ZRV2_g_node* const nl = at_a.far(na);
      if (!is_line(nl) || !apart(nl, m1)) continue;
      const Around on_n(nl, COINCIDENT);
      for (std::size_t nb = 0; nb < at_b.size(); ++nb) {
        ZRV2_g_node* const n2 = at_b.far(nb);
        if (!is_line(n2) || !apart(n2, m1) || !apart(n2, nl) || !parallel(n2, nl)) continue;
        const Around on_n2(n2, COINCIDENT);
        for (std::size_t fi = 0; fi < on_n.size(); ++fi) {
          ZRV2_g_node* const f = on_n.far(fi);
          if (f == nullptr || !apart(f, a) || !zrv2_has_equal_constraints(f) || !lies_on(f, circle)) continue;
          for (std::size_t hi = 0; hi < on_n2.size(); ++hi) {
            ZRV2_g_node* const hp = on_n2.far(hi);
            if (hp == nullptr || !apart(hp, b) || !zrv2_has_equal_constraints(hp) || !lies_on(hp, circle)) continue;
            // A, F, B, H is a rectangle: A-F equals B-H and A-H equals B-F.
            ZRV2_d_node* const af = member(a, f);
            ZRV2_d_node* const ah = member(a, hp);
            ZRV2_d_node* const bf = member(b, f);
            ZRV2_d_node* const bh = member(b, hp);
            if (af != bh && one_group(af, bh)) released += release_distance_mirrored(bh, context, af, bh);
            if (ah != bf && one_group(ah, bf)) released += release_distance_mirrored(bf, context, bf, ah);
          }
        }
      }
    }
  }
  return released;
}

int zrv2_prune_diameter_mirror_chords(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  if (!is_circle(circle)) return 0;
  ZRV2_g_node* const centre = centre_of(circle);
  if (centre == nullptr) return 0;
  ZRV2_manager_globals* const context = context_of(circle);
  const Around through_centre(centre, COINCIDENT);
  EndsOnCentreLines ends(links, through_centre);
  int released = 0;
  for (std::size_t i = 0; i < through_centre.size(); ++i) {
    ZRV2_g_node* const m1 = through_centre.far(i);
    if (!is_line(m1)) continue;
    const Around on_m1(m1, COINCIDENT);
    if (on_m1.size() <= 2) continue;
    for (std::size_t fi = 0; fi < on_m1.size(); ++fi) {
      ZRV2_g_node* const f = on_m1.far(fi);
      if (!is_point(f) || !apart(f, centre) || !lies_on(f, circle)) continue;
      const Around at_f(f, COINCIDENT);
      for (std::size_t ni = 0; ni < at_f.size(); ++ni) {
        ZRV2_g_node* const nl = at_f.far(ni);
        if (!is_line(nl) || !apart(nl, m1)) continue;
        const Around on_n(nl, COINCIDENT);
        for (std::size_t vi = 0; vi < on_n.size(); ++vi) {
          ZRV2_g_node* const v = on_n.far(vi);
          if (!is_point(v) || !apart(v, centre) || !apart(v, f) || !lies_on(v, circle)) continue;
          for (std::size_t di = 0; di < on_m1.size(); ++di) {
            ZRV2_g_node* const d = on_m1.far(di);
            if (!is_point(d) || !apart(d, centre) || !apart(d, f) || !lies_on(d, circle)) continue;
            // F-D is a diameter and F-V a chord; K-J is the diameter parallel to F-V.
            for (std::size_t hi = 0; hi < through_centre.size(); ++hi) {
              ZRV2_g_node* const hl = through_centre.far(hi);
              if (!is_line(hl) || !apart(hl, m1) || !parallel(hl, nl)) continue;
              ZRV2_g_node* const k = ends.at(hi).first;
              if (k == nullptr) continue;
              ZRV2_g_node* const j = ends.at(hi).second;
              if (!zrv2_has_equal_constraints(k) && j != nullptr && !zrv2_has_equal_constraints(j)) continue;
              // Each end of K-J is as far from V as from D.
              ZRV2_d_node* const kv = member(k, v);
              ZRV2_d_node* const kd = member(k, d);
              if (kv != kd && one_group(kv, kd)) released += release_distance_mirrored(kv, context, kv, kd);
              if (j == nullptr) continue;
              ZRV2_d_node* const jv = member(j, v);
              ZRV2_d_node* const jd = member(j, d);
              if (jv != jd && one_group(jv, jd)) released += release_distance_mirrored(jv, context, jv, jd);
            }
          }
        }
      }
    }
  }
  return released;
}
