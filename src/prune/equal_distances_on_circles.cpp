// Equal distances on and around circles: points of a circle, its centre and the equal distances
// between them. Two points of a circle at one distance from a third are mirror images about the
// diameter through the third; a line through a point of the circle at the radius from a line
// through the centre touches the circle; points mirrored about an axis give mirrored circles.

#include <memory>

#include "evaluate/model_statistics.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "graph/geometry_graph_algorithms.h"
#include "nodes/constraints/symmetry_queries.h"
#include "prune/equal_distance_common.h"
#include "prune/equal_distance_geometry_tests.h"
#include "prune/equal_distance_rules.h"

using namespace zrv2_eqd;

namespace {

// Among e's equality members in the group of `member` (other than `member` itself), the far end of
// the first; null when none.
ZRV2_g_node* other_member_end_in_group(ZRV2_g_node* e, ZRV2_d_node* member) {
  for (const Link& k : equality_links_of(e))
    if (k.d != member && same_group(k.d, member)) return k.far;
  return nullptr;
}

bool new_symmetry(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis, ZRV2_d_node_list* internal) {
  if (zrv2_has_symmetry_between(a, b, axis) != 0) return false;
  return a->new_constraint(b, SYMMETRIC, internal, axis, 1, nullptr) != nullptr;
}

V centre_position(ZRV2_geometry* g) {
  V c;
  g->circle_center(c, 1);
  return c;
}

}  // namespace

// ---- coincident chord points ----

int zrv2_chord_coincidences_at(ZRV2_g_node* curve, ZRV2_d_node_list* internal) {
  if (curve == nullptr) return 0;
  int result = 0;
  for (const Link& kp : links_of(curve, COINCIDENT)) {
    ZRV2_g_node* const p = kp.far;
    if (!is_point(p)) continue;
    const Links distances = links_of(p, DISTANCE);
    for (std::size_t i = 0; i < distances.size(); ++i) {
      ZRV2_g_node* const q = distances[i].far;
      if (!is_member(distances[i].d) || !is_point(q) || !lies_on(q, curve)) continue;
      ZRV2_g_node* const l = line_through(p, q);
      if (l == nullptr) continue;
      for (std::size_t j = i + 1; j < distances.size(); ++j) {
        ZRV2_g_node* const r = distances[j].far;
        if (!same_group(distances[j].d, distances[i].d) || !is_point(r) || one_class(r, q)) continue;
        if (!lies_on(r, curve) || !lies_on(r, l)) continue;
        // A line through a point of the curve meets it at most once more: R and Q are one point.
        if (r->add_constraint(IDENTICAL, q, internal, nullptr, nullptr) == nullptr) continue;
        // P-R now repeats P-Q in the same group.
        distances[j].d->release_with_status(PRUNED);
        result = 1;
      }
    }
  }
  return result;
}

// ---- symmetric points about a diameter ----

int zrv2_symmetric_points_on_circle(ZRV2_g_node* c, ZRV2_d_node_list* internal) {
  ZRV2_g_node* const o = centre_of(c);
  if (o == nullptr) return 0;
  const Links on_c = links_of(c, COINCIDENT);
  if (on_c.size() < 3) return 0;
  int result = 0;
  for (const Link& kp : on_c) {
    ZRV2_g_node* const p = kp.far;
    if (!is_point(p)) continue;
    ZRV2_g_node* const l = line_through(p, o);
    const Links distances = links_of(p, DISTANCE);
    if (l == nullptr || distances.size() < 2) continue;
    for (std::size_t i = 0; i < distances.size(); ++i) {
      ZRV2_g_node* const q = distances[i].far;
      ZRV2_g_node* const g = group_of(distances[i].d);
      if (g == nullptr || !is_point(q) || one_class(q, p) || !lies_on(q, c)) continue;
      for (std::size_t j = i + 1; j < distances.size(); ++j) {
        ZRV2_g_node* const r = distances[j].far;
        if (group_of(distances[j].d) != g || !is_point(r) || one_class(r, p) || one_class(r, q) || !lies_on(r, c))
          continue;
        // An inscribed equilateral triangle has no axis through P to prefer.
        if (zrv2_same_equal_group(q, r, p, q) || !gate(q, r, l) || q->mirrors_through(r, l) != 0) continue;
        if (!zrv2_on_opposite_sides_of_line(q, r, l)) continue;
        if (q->new_constraint(r, SYMMETRIC, internal, l, 1, nullptr) == nullptr) continue;
        if (q->global_data != nullptr) q->global_data->count_constraint(SYMMETRIC);
        result = 1;
      }
    }
  }
  return result;
}

// ---- tangent lines at the radius distance ----

int zrv2_tangent_lines_at_radius(ZRV2_g_node* c, ZRV2_d_node_list* internal) {
  ZRV2_g_node* const o = centre_of(c);
  ZRV2_d_node* const radius = o != nullptr ? zrv2_find_equal_d_node_between(c, o) : nullptr;
  ZRV2_g_node* const g = group_of(radius);
  if (g == nullptr) return 0;
  const Links through_o = links_of(o, COINCIDENT);
  if (through_o.empty()) return 0;
  int result = 0;
  for (const Link& kp : links_of(c, COINCIDENT)) {
    ZRV2_g_node* const p = kp.far;
    if (!is_point(p)) continue;
    for (const Link& kt : links_of(p, COINCIDENT)) {
      ZRV2_g_node* const t = kt.far;
      if (!is_line(t) || tangent_to(t, c)) continue;
      for (const Link& km : through_o) {
        if (!is_line(km.far)) continue;
        ZRV2_d_node* const e = zrv2_find_equal_d_node_between(km.far, t);
        if (e == nullptr || group_of(e) != g || !gate(c, t)) continue;
        // T passes through a point of C at the radius from a line through the centre: it touches C.
        if (c->new_constraint(t, TANGENT, internal, nullptr, 1, nullptr) != nullptr) result = 1;
        break;
      }
    }
  }
  return result;
}

// ---- tangent circles at the radius distance ----

int zrv2_tangent_circles_at_radius(ZRV2_g_node* c, ZRV2_d_node_list* internal) {
  ZRV2_g_node* const o = centre_of(c);
  if (o == nullptr) return 0;
  int result = 0;
  for (const Link& kx : links_of(o, COINCIDENT)) {
    ZRV2_g_node* const x = kx.far;
    if (!is_circle(x)) continue;
    ZRV2_g_node* const d = zrv2_equal_group_partner(o, c, x);
    if (!is_circle(d) || tangent_to(d, c) || one_class(d, c) || !gate(c, d)) continue;
    // Only the gap between concentric circles is a difference of radii; a circle centred on X with
    // another gap as radius need not touch D.
    if (!concentric(x, d)) continue;
    // A point already on both circles is their contact: its two incidences hold the circles
    // together there, and a further contact equation would only repeat them.
    if (zrv2_find_common_coincident_point(c, d, nullptr, nullptr, nullptr) != nullptr) continue;
    ZRV2_geometry* const gc = c->geometry_object();
    ZRV2_geometry* const gx = x->geometry_object();
    ZRV2_geometry* const gd = d->geometry_object();
    if (gc == nullptr || gx == nullptr || gd == nullptr) continue;
    const V cc = centre_position(gc);
    const V cx = centre_position(gx);
    const V cd = centre_position(gd);
    const double rc = gc->circle_radius(1);
    const double rx = gx->circle_radius(1);
    const double rd = gd->circle_radius(1);
    V u;
    V::unit(u, minus(cc, cx));
    // The contact on C faces D's centre when D is the larger of X and D, else away from it.
    const double s = rd > rx + linear_of(c) ? 1.0 : -1.0;
    std::unique_ptr<ZRV2_help_point> on_c(gc->create_help_point_impl(0));
    std::unique_ptr<ZRV2_help_point> on_d(gd->create_help_point_impl(0));
    if (on_c == nullptr || on_d == nullptr) continue;
    on_c->set_current_position(c->solve_state(), V(cc.x + s * u.x * rc, cc.y + s * u.y * rc));
    on_d->set_current_position(c->solve_state(), V(cd.x + u.x * rd, cd.y + u.y * rd));
    auto holder = std::make_unique<ZRV2_help_point_dimension>(TANGENT);
    holder->set_help_point_a(on_c.release(), gc);
    holder->set_help_point_b(on_d.release(), gd);
    auto* const tangent = new ZRV2_d_node(holder.release(), c, d, internal, TANGENT, nullptr, 0);
    tangent->reset_for_evaluation(0);
    result = 1;
  }
  return result;
}

// ---- mirrored circles ----

int zrv2_mirrored_point_pairs(ZRV2_g_node* axis, ZRV2_g_node* b, ZRV2_g_node* g, ZRV2_g_node* r,
                              ZRV2_d_node_list* internal) {
  ZRV2_g_node* const z = axis != nullptr && r != nullptr ? axis->common_coincident_point(r) : nullptr;
  if (z == nullptr) return 0;
  int result = 0;
  const Links distances = links_of(z, DISTANCE);
  for (const Link& a : distances) {
    ZRV2_g_node* const bb = a.far;
    if (!is_member(a.d) || !lies_on(bb, r)) continue;
    ZRV2_g_node* const c = line_through(bb, b);
    if (c == nullptr || !parallel(c, axis)) continue;
    for (const Link& d : distances) {
      ZRV2_g_node* const f = d.far;
      if (d.d == a.d || number_of(d.d) != number_of(a.d) || one_class(f, bb) || !lies_on(f, r)) continue;
      ZRV2_g_node* const h = line_through(f, g);
      if (h == nullptr || one_class(h, c) || !parallel(h, axis)) continue;
      // b and f on R at one distance from Z mirror each other about the axis, and so do the
      // parallels to the axis through them.
      if (new_symmetry(c, h, axis, internal)) result = 1;
    }
  }
  return result;
}

int zrv2_mirrored_circle_configuration(ZRV2_g_node* c1, ZRV2_d_node_list* internal) {
  if (!is_circle(c1)) return 0;
  const Links on_c1 = links_of(c1, COINCIDENT);
  if (on_c1.size() < 2) return 0;
  int result = 0;
  for (const Link& kp : on_c1) {
    ZRV2_g_node* const p = kp.far;
    if (!is_point(p)) continue;
    for (const Link& ks : links_of(p, SYMMETRY)) {
      ZRV2_g_node* const q = ks.link->star_partner();
      ZRV2_g_node* const a = ks.d->star_end_forward();
      if (!is_point(q) || a == nullptr) continue;
      for (const Link& kc : links_of(q, COINCIDENT)) {
        ZRV2_g_node* const c2 = kc.far;
        if (!is_circle(c2) || one_class(c2, c1) || !same_radius(c2, c1)) continue;
        for (const Link& kb : on_c1) {
          ZRV2_g_node* const b = kb.far;
          if (!is_point(b) || one_class(b, p) || one_class(b, q)) continue;
          for (const Link& be : links_of(b, DISTANCE)) {
            ZRV2_g_node* const e = be.far;
            if (!is_member(be.d) || !is_point(e) || !lies_on(e, a)) continue;
            ZRV2_g_node* const f = line_through(b, e);
            if (f == nullptr || !perpendicular(f, a)) continue;
            // G at |BE| from E on the perpendicular through B and on C2: B's mirror image about A.
            ZRV2_g_node* const g = other_member_end_in_group(e, be.d);
            if (g == nullptr || one_class(g, b) || !lies_on(g, f) || !lies_on(g, c2)) continue;
            for (const Link& tj : links_of(c1, TANGENT)) {
              ZRV2_g_node* const j = tj.far;
              if (!is_circle(j) || one_class(j, c2) || !lies_on(b, j)) continue;
              ZRV2_g_node* const nj = centre_of(j);
              if (nj == nullptr) continue;
              for (const Link& to : links_of(c2, TANGENT)) {
                ZRV2_g_node* const oc = to.far;
                if (!is_circle(oc) || one_class(oc, j) || !lies_on(g, oc)) continue;
                ZRV2_g_node* const r = line_through(nj, centre_of(oc));
                if (r == nullptr || !perpendicular(r, a)) continue;
                if (zrv2_radius_is_dimensioned(j) && zrv2_radius_is_dimensioned(oc)) continue;
                if (new_symmetry(b, g, a, internal)) result = 1;
                if (new_symmetry(c1, c2, a, internal)) result = 1;
                if (new_symmetry(j, oc, a, internal)) result = 1;
                if (zrv2_mirrored_point_pairs(a, b, g, r, internal) != 0) result = 1;
              }
            }
          }
        }
      }
    }
  }
  return result;
}

// ---- axis points on a circle ----

int zrv2_axis_points_on_circle(ZRV2_g_node* c, ZRV2_d_node_list* internal) {
  ZRV2_g_node* const o = centre_of(c);
  if (o == nullptr) return 0;
  const Links through_o = links_of(o, COINCIDENT);
  if (through_o.empty() || count_of(c, COINCIDENT) < 3) return 0;
  int result = 0;
  for (const Link& kl : through_o) {
    ZRV2_g_node* const l = kl.far;
    if (!is_line(l)) continue;
    for (const Link& ka : links_of(l, AXIS_SYMMETRY)) {
      ZRV2_g_node* const x = ka.d->get_star_first_end();
      ZRV2_g_node* const xm = ka.d->get_star_second_end();
      if (!is_point(x) || xm == nullptr || !lies_on(x, c)) continue;
      for (const Link& ey : equality_links_of(x)) {
        ZRV2_g_node* const y = ey.far;
        if (one_class(y, xm) || !lies_on(y, c) || !gate(y, l) || lies_on(y, l)) continue;
        ZRV2_d_node* const mirrored = zrv2_find_equal_d_node_between(xm, y);
        if (mirrored == nullptr || !same_group(mirrored, ey.d)) continue;
        // Y is at one distance from X and from its mirror image: it lies on the axis.
        if (y->add_constraint(COINCIDENT, l, internal, nullptr, nullptr) != nullptr) result = 1;
      }
    }
  }
  return result;
}
