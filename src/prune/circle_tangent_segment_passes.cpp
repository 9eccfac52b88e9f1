// Circle passes on tangents. The tangent lines of a circle fix figures that equal-distance members
// often state again: the rectangle between the touching points of two parallel tangents and a
// common perpendicular, equal tangent lengths from points equally far from the centre, the square of
// two perpendicular tangents with the centre, and chords mirrored across the diameter parallel to two
// tangents. The member a figure repeats is released PRUNED.

#include "manager/auto_flag.h"
#include "nodes/node_reads.h"
#include "prune/circle_pass_steps.h"
#include "prune/equal_distance_common.h"
#include "prune/redundancy_neighbour_passes.h"
#include "prune/redundancy_release_routines.h"

using namespace zrv2_cps;
using zrv2_eqd::centre_of;
using zrv2_eqd::is_line;
using zrv2_eqd::is_point;
using zrv2_eqd::line_through;
using zrv2_eqd::parallel;
using zrv2_eqd::perpendicular;

namespace {

using zrv2_node_reads::context_of;

// A line is tangent to the circle when one of the circle's TANGENT links ends in its class.
bool touches(const Around& tangents, ZRV2_g_node* line) {
  return line != nullptr && zrv2_find_link_to_class(tangents.stack(), line, 0) != nullptr;
}

}  // namespace

int zrv2_prune_circle_parallel_tangent_segments(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  if (circle == nullptr) return 0;
  const Around tangents(circle, TANGENT);
  if (tangents.size() < 2) return 0;
  ZRV2_manager_globals* const context = context_of(circle);
  int released = 0;
  const std::size_t n = links.count();
  for (std::size_t i = 0; i < n; ++i) {
    if (!active_at(links, i)) continue;
    ZRV2_g_node* const p = far_of(links, i);
    if (!is_point(p)) continue;
    ZRV2_stack<ZRV2_h_node> equalities;
    p->collect_equality_constraints(equalities);
    bool done = false;
    for (std::size_t e = 0; e < equalities.count() && !done; ++e) {
      ZRV2_d_node* const m = zrv2_walk::constraint_of(equalities.at(e));
      ZRV2_g_node* const q = far_of(equalities, e);
      if (!is_point(q)) continue;
      ZRV2_g_node* const a = line_through(p, q);
      if (a == nullptr || !touches(tangents, a)) continue;  // A touches the circle at P
      for (std::size_t j = 0; j < n && !done; ++j) {
        if (j == i || !active_at(links, j)) continue;
        ZRV2_g_node* const r = far_of(links, j);
        if (!is_point(r) || !apart(r, p)) continue;
        ZRV2_stack<ZRV2_h_node> at_r;
        r->collect_equality_constraints(at_r);
        for (std::size_t f = 0; f < at_r.count(); ++f) {
          ZRV2_d_node* const other = zrv2_walk::constraint_of(at_r.at(f));
          ZRV2_g_node* const s = far_of(at_r, f);
          if (other == m || !one_group(other, m) || !is_point(s)) continue;
          ZRV2_g_node* const b = line_through(r, s);
          if (b == nullptr || !touches(tangents, b)) continue;
          ZRV2_g_node* const cross = line_through(q, s);
          if (cross == nullptr || !perpendicular(cross, a) || !perpendicular(cross, b)) continue;
          // P, Q, S, R is a rectangle: P-Q repeats R-S.
          released += release_mirrored(m, context);
          done = true;
          break;
        }
      }
    }
  }
  return released;
}

int zrv2_prune_circle_equal_tangent_lengths(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  if (circle == nullptr) return 0;
  ZRV2_g_node* const centre = centre_of(circle);
  const Around tangents(circle, TANGENT);
  if (tangents.size() < 2) return 0;
  int released = 0;
  const std::size_t n = links.count();
  for (std::size_t j = 0; j < n; ++j) {
    if (!active_at(links, j)) continue;
    ZRV2_g_node* const p = far_of(links, j);
    if (!is_point(p) || !zrv2_has_equal_constraints(p)) continue;
    for (std::size_t ta = 0; ta < tangents.size(); ++ta) {
      ZRV2_g_node* const a = tangents.far(ta);
      if (!is_line(a) || p->find_coincident_constraint(a, nullptr, nullptr) == 0) continue;
      const Around ka(a, COINCIDENT);
      if (ka.size() < 2) continue;
      for (std::size_t k = j + 1; k < n; ++k) {
        if (!active_at(links, k)) continue;
        ZRV2_g_node* const q = far_of(links, k);
        if (!is_point(q) || !apart(q, p) || !zrv2_has_equal_constraints(q)) continue;
        for (std::size_t tb = 0; tb < tangents.size(); ++tb) {
          ZRV2_g_node* const b = tangents.far(tb);
          if (!is_line(b) || q->find_coincident_constraint(b, nullptr, nullptr) == 0) continue;
          const Around kb(b, COINCIDENT);
          for (std::size_t h = 0; h < ka.size(); ++h) {
            ZRV2_g_node* const hp = ka.far(h);
            if (!is_point(hp) || !apart(hp, p) || hp->find_coincident_constraint(circle, nullptr, nullptr) != 0)
              continue;
            ZRV2_d_node* const t = member(p, hp);
            if (t == nullptr) continue;
            for (std::size_t u = 0; u < kb.size(); ++u) {
              ZRV2_g_node* const up = kb.far(u);
              if (!is_point(up) || !apart(up, q) || up->find_coincident_constraint(circle, nullptr, nullptr) != 0)
                continue;
              ZRV2_d_node* const other = member(q, up);
              if (other == nullptr || other == t || !one_group(other, t)) continue;
              if (!zrv2_walk::same_identity_class(hp, up) &&
                  (centre == nullptr || !zrv2_equidistant_from_centre(centre, hp, up)))
                continue;
              // Tangent lengths from points equally far from the centre are equal: P-H repeats Q-U.
              // Once released, t is not looked at again.
              zrv2_prune_with_mirrors(t);
              ++released;
              break;
            }
          }
        }
      }
    }
  }
  return released;
}

int zrv2_prune_perpendicular_tangent_squares(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  if (circle == nullptr) return 0;
  ZRV2_g_node* const centre = centre_of(circle);
  if (centre == nullptr) return 0;
  ZRV2_manager_globals* const context = context_of(circle);
  const Around tangents(circle, TANGENT);
  const std::size_t n = links.count();
  for (std::size_t i = 0; i < n; ++i) {
    if (!active_at(links, i)) continue;
    ZRV2_g_node* const p = far_of(links, i);
    if (!is_point(p)) continue;
    ZRV2_g_node* const d1 = line_through(centre, p);
    const Around kp(p, COINCIDENT);
    if (kp.size() < 2) continue;
    for (std::size_t j = 0; j < n; ++j) {
      if (!active_at(links, j)) continue;
      ZRV2_g_node* const q = far_of(links, j);
      if (!is_point(q) || !apart(q, p)) continue;
      ZRV2_g_node* const d2 = line_through(centre, q);
      const Around kq(q, COINCIDENT);
      if (kq.size() < 2) continue;
      for (std::size_t f = 0; f < kp.size(); ++f) {
        ZRV2_g_node* const fl = kp.far(f);
        if (!is_line(fl) || !(touches(tangents, fl) || (d1 != nullptr && perpendicular(fl, d1)))) continue;
        for (std::size_t g = 0; g < kq.size(); ++g) {
          ZRV2_g_node* const gl = kq.far(g);
          if (!is_line(gl) || !perpendicular(gl, fl)) continue;
          if (!touches(tangents, gl) && !(d2 != nullptr && perpendicular(gl, d2))) continue;
          ZRV2_g_node* const x = fl->common_coincident_point(gl);
          if (x == nullptr) continue;
          // O, P, X, Q is a square: its four sides are all the radius.
          const int t = group(p, x);
          const int v = group(q, x);
          const auto in_t_or_v = [&](ZRV2_d_node* d) {
            return d != nullptr && (zrv2_eqd::number_of(d) == t || zrv2_eqd::number_of(d) == v);
          };
          int released = 0;
          if (ZRV2_d_node* const qx = member(q, x); qx != nullptr && t == v) released = release_mirrored(qx, context);
          if (ZRV2_d_node* const op = member(centre, p); in_t_or_v(op)) released += release_mirrored(op, context);
          if (ZRV2_d_node* const oq = member(centre, q); in_t_or_v(oq)) released += release_mirrored(oq, context);
          // The pass ends at the first crossing point, released or not; a second square on the
          // same circle is left to the next run.
          return released;
        }
      }
    }
  }
  return 0;
}

int zrv2_prune_tangent_mirror_chords(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
  if (circle == nullptr) return 0;
  Around tangents(circle, TANGENT);
  if (tangents.size() < 2) return 0;
  // W marks the geometries on the circle; it is cleared from every node it marked when it ends.
  ZRV2_auto_reset_flag on_circle(circle);
  for (std::size_t i = 0; i < links.count(); ++i)
    if (ZRV2_g_node* const g = far_of(links, i)) g->mark_identity_group(on_circle, nullptr, nullptr);
  const auto marked_point = [&](ZRV2_g_node* g) { return is_point(g) && on_circle.is_marked(g); };
  int released = 0;
  for (std::size_t a = 0; a < tangents.size(); ++a) {
    ZRV2_g_node* const f = tangents.far(a);
    if (!is_line(f)) continue;
    const Around on_f(f, COINCIDENT);
    for (std::size_t pi = 0; pi < on_f.size(); ++pi) {
      ZRV2_g_node* const p = on_f.far(pi);
      if (!marked_point(p)) continue;  // F touches the circle at P
      ZRV2_stack<ZRV2_h_node> at_p;
      p->collect_equality_constraints(at_p);
      for (std::size_t e = 0; e < at_p.count(); ++e) {
        ZRV2_d_node* const chord = zrv2_walk::constraint_of(at_p.at(e));
        ZRV2_g_node* const v = far_of(at_p, e);
        // A chord released earlier in this run states nothing any more and implies nothing.
        if (!marked_point(v) || !at_p.at(e)->is_active()) continue;
        const Around on_v(v, COINCIDENT);
        for (std::size_t al = 0; al < on_v.size(); ++al) {
          ZRV2_g_node* const across = on_v.far(al);
          if (!is_line(across) || !perpendicular(across, f)) continue;
          const Around on_across(across, COINCIDENT);
          for (std::size_t di = 0; di < on_across.size(); ++di) {
            ZRV2_g_node* const d = on_across.far(di);
            if (!marked_point(d) || !apart(d, v)) continue;
            ZRV2_stack<ZRV2_h_node> at_d;
            d->collect_equality_constraints(at_d);
            for (std::size_t ge = 0; ge < at_d.count(); ++ge) {
              ZRV2_d_node* const mirrored = zrv2_walk::constraint_of(at_d.at(ge));
              ZRV2_g_node* const ip = far_of(at_d, ge);
              // The chord itself is not its own mirror image (D = P, I = V when the chord is the
              // diameter perpendicular to F).
              if (mirrored == chord || !marked_point(ip) || !at_d.at(ge)->is_active()) continue;
              if (zrv2_eqd::number_of(mirrored) != zrv2_eqd::number_of(chord)) continue;
              const Around on_i(ip, COINCIDENT);
              for (std::size_t ki = 0; ki < on_i.size(); ++ki) {
                ZRV2_g_node* const k = on_i.far(ki);
                if (!is_line(k) || !parallel(k, f) ||
                    zrv2_find_tangent_in_class(circle, k, nullptr, &tangents.stack()) == 0)
                  continue;
                // F and K touch at P and I, the ends of a diameter: D-I mirrors P-V across the
                // diameter parallel to F. No mirror walk runs from it.
                mirrored->release_with_status(PRUNED);
                ++released;
                break;
              }
            }
          }
        }
      }
    }
  }
  return released;
}
