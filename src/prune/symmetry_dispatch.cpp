// The symmetry dispatcher: COINCIDENT and AXIS_SYMMETRY constraints are handed to the sub-rules that
// recognise what mirrored pairs imply around them. In add mode (a target list) a sub-rule adds the
// implied internal constraint; in prune mode (no target) it releases the constraint the
// configuration makes redundant, with status PRUNED.
//
// - Point reflection: two pairs of points mirrored about perpendiculars to a line M through a point P
//   of M are related by half turns about P, so the lines joining them crosswise are parallel.
// - Perpendicular chords: a point P on M, its image u on M, and pairs of a second line through the
//   axis point: two joining lines through P and u are perpendicular.
// - Equal chord axes: two mirrored points at a distance of one equality group, and a like pair about a
//   second axis through a point of the first axis whose joining lines match: the axes are parallel.

#include <utility>

#include "nodes/constraints/equal_d_node.h"
#include "nodes/geometry/star_node.h"
#include "prune/symmetry_dispatch_subrules.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_pass_common.h"
#include "prune/symmetry_passes.h"

using namespace zrv2_symmetry_pass;
using V = ZRV2_vector_2d;

namespace {

// The point and the line of a COINCIDENT between a point and a line, in either order.
bool point_on_line(ZRV2_d_node* c, ZRV2_g_node** p, ZRV2_g_node** m) {
  if (c == nullptr) return false;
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

// Goes from a spoke to its star in two steps, since get_star_node hands back a general node that
// as_star_node must confirm before the cast; a gap at either step gives null.
ZRV2_star_node* star_of(ZRV2_d_node* spoke) {
  ZRV2_g_node* const star = spoke != nullptr ? spoke->get_star_node() : nullptr;
  ZRV2_g_node* const node = star != nullptr ? star->as_star_node() : nullptr;
  return node != nullptr ? static_cast<ZRV2_star_node*>(node) : nullptr;
}

int release_pruned(ZRV2_d_node* d) { return d != nullptr && d->release_with_status(PRUNED) != 0 ? 1 : 0; }

}  // namespace

// Takes one crosswise pair of joining lines, n to b and n_image to g. Add mode returns 1 when
// PARALLEL was really added; prune mode returns 0 even after a release, so the result tells
// callers about additions alone.
int zrv2_parallel_joining_lines(ZRV2_g_node* n, ZRV2_g_node* b, ZRV2_g_node* n_image, ZRV2_g_node* g,
                                ZRV2_d_node_list* target) {
  ZRV2_g_node* const l1 = line_of(n, b);
  ZRV2_d_node* g2 = nullptr;
  ZRV2_g_node* const l2 = line_of(n_image, g, nullptr, &g2);
  if (l1 == nullptr || l2 == nullptr) return 0;
  if (target != nullptr) {
    if (l1->angle_not_implied(l2) == 0 || l1->all_fixed_or_any_movable(l2) == 0) return 0;
    return l1->add_constraint(PARALLEL, l2, target, nullptr, nullptr) != nullptr ? 1 : 0;
  }
  // g2 is the constraint that line_of handed back for the second line; it goes once the two lines
  // already share a direction.
  if (same_direction(l1, l2)) release_pruned(g2);
  return 0;
}

// Reflecting a point of a line through P about the perpendicular at P equals a half turn about P.
// With M the x-axis, P the origin, n = (2,0) and b = (1,1), the images are n_image = (-2,0) and g
// = (-1,-1); n to b runs along (-1,1) and n_image to g along (1,-1), so they are parallel. The
// pair n to g and n_image to b gives (-3,-1) and (3,1).
int zrv2_prune_symmetry_point_reflection_lines(ZRV2_d_node* c, ZRV2_d_node_list* target) {
  ZRV2_g_node* p = nullptr;
  ZRV2_g_node* m = nullptr;
  if (!point_on_line(c, &p, &m)) return 0;
  const Links at_p = links_of(p, COINCIDENT);
  const Links at_m = links_of(m, COINCIDENT);
  // P has to carry M, y, l2 and f, and M has to carry P and n; fewer coincidences cannot hold the
  // figure, which spares the nested search.
  if (at_p.size() < 4 || at_m.size() < 2) return 0;
  int result = 0;
  for (const Link& on_m : at_m) {
    ZRV2_g_node* const n = on_m.far;
    for (const Link& spoke : links_of(n, SYMMETRY)) {
      ZRV2_g_node* const y = spoke.d->get_star_third_end();
      if (y == nullptr || !opposite_direction(y, m) || !lies_on(p, y)) continue;
      ZRV2_g_node* const n_image = spoke.link->star_partner();
      if (n_image == nullptr || one_class(n_image, n)) continue;
      for (const Link& through_p : at_p) {
        ZRV2_g_node* const l2 = through_p.far;
        // l2 has to be a further line through P; taken as M, b and g would lie on M too and the
        // joining lines would collapse onto it.
        if (!is_line(l2) || one_class(l2, m) || one_class(l2, y)) continue;
        for (const Link& on_l2 : links_of(l2, COINCIDENT)) {
          ZRV2_g_node* const b = on_l2.far;
          if (one_class(b, n) || one_class(b, n_image)) continue;
          for (const Link& b_spoke : links_of(b, SYMMETRY)) {
            ZRV2_g_node* const f = b_spoke.d->get_star_third_end();
            if (f == nullptr || !opposite_direction(l2, f) || !lies_on(p, f)) continue;
            ZRV2_g_node* const g = b_spoke.link->star_partner();
            if (g == nullptr || one_class(g, n) || one_class(g, n_image) || one_class(g, b)) continue;
            // Four points related by a half turn form a parallelogram, so both pairs of opposite
            // sides are tried.
            result |= zrv2_parallel_joining_lines(n, b, n_image, g, target);
            result |= zrv2_parallel_joining_lines(n, g, n_image, b, target);
          }
        }
      }
    }
  }
  return result;
}

// P and u are mirrored about y, so w is their midpoint; e is carried to h through P and to e2
// through u. With w = (0,0), P = (-5,0), u = (5,0) and e = (3,4), h is (-13,-4) and e2 is (7,-4).
// Line j along (16,8) is square to s along (4,-8), and uu = (-9,-12) on line d makes g along
// (4,-8) square to x along (-16,-8). The points e, h, uu, e2 form a rectangle, hence j is
// perpendicular to g.
int zrv2_prune_symmetry_perpendicular_chords(ZRV2_d_node* c, ZRV2_d_node_list* target) {
  ZRV2_g_node* p = nullptr;
  ZRV2_g_node* m = nullptr;
  if (!point_on_line(c, &p, &m)) return 0;
  for (const Link& p_spoke : links_of(p, SYMMETRY)) {
    ZRV2_g_node* const y = p_spoke.d->get_star_third_end();
    ZRV2_g_node* const u = p_spoke.link->star_partner();
    if (y == nullptr || u == nullptr || one_class(u, p) || !lies_on(u, m)) continue;
    ZRV2_g_node* const w = m->common_coincident_point(y);
    if (w == nullptr || one_class(w, p) || one_class(w, u)) continue;
    const Links at_w = links_of(w, COINCIDENT);
    if (at_w.size() <= 1) continue;
    for (const Link& through_w : at_w) {
      ZRV2_g_node* const d = through_w.far;
      if (!is_line(d) || one_class(d, m)) continue;
      const Links at_d = links_of(d, COINCIDENT);
      // d has to carry w, e and uu, so two coincidences are too few.
      if (at_d.size() <= 2) continue;
      for (const Link& on_d : at_d) {
        ZRV2_g_node* const e = on_d.far;
        if (!is_point(e) || one_class(e, w) || one_class(e, p) || one_class(e, u)) continue;
        const Links e_spokes = links_of(e, SYMMETRY);
        for (const Link& first : e_spokes) {
          ZRV2_g_node* const g_axis = first.d->get_star_third_end();
          if (g_axis == nullptr || !lies_on(p, g_axis)) continue;
          ZRV2_g_node* const h = first.link->star_partner();
          if (!is_point(h) || one_class(h, w) || one_class(h, p) || one_class(h, u) || one_class(h, e)) continue;
          ZRV2_g_node* const j = line_of(e, h);
          ZRV2_d_node* pj = nullptr;
          // P on j makes P the midpoint of e and h, because their mirror axis through P is square
          // to j. The constraint found here, pj, is the one that prune mode gives up.
          if (j == nullptr || p->find_coincident_constraint(j, &pj, nullptr) == 0) continue;
          if (one_class(j, m) || one_class(j, d)) continue;
          for (const Link& second : e_spokes) {
            ZRV2_g_node* const n_axis = second.d->get_star_third_end();
            if (n_axis == nullptr || one_class(n_axis, g_axis) || !lies_on(u, n_axis)) continue;
            ZRV2_g_node* const e2 = second.link->star_partner();
            if (!is_point(e2) || one_class(e2, w) || one_class(e2, p) || one_class(e2, u) || one_class(e2, e) ||
                one_class(e2, h))
              continue;
            ZRV2_g_node* const s = line_of(e, e2);
            if (s == nullptr || !lies_on(u, s) || one_class(s, m) || one_class(s, d) || one_class(s, j)) continue;
            for (const Link& other : at_d) {
              ZRV2_g_node* const uu = other.far;
              if (!is_point(uu) || one_class(uu, w) || one_class(uu, e) || one_class(uu, p) || one_class(uu, u) ||
                  one_class(uu, h) || one_class(uu, e2))
                continue;
              ZRV2_g_node* const g = line_of(h, uu);
              ZRV2_g_node* const x = line_of(e2, uu);
              // The right angles at e, between j and s, and at uu, between g and x, are the
              // premises; without both, nothing follows for j and g.
              if (g == nullptr || x == nullptr || !opposite_direction(j, s) || !opposite_direction(g, x)) continue;
              if (one_class(g, m) || one_class(g, d) || one_class(g, j) || one_class(g, s)) continue;
              if (one_class(x, m) || one_class(x, d) || one_class(x, j) || one_class(x, s) || one_class(x, g)) continue;
              // The first complete configuration decides.
              if (target != nullptr) {
                if (opposite_direction(j, g)) return 0;
                return j->add_constraint(PERPENDICULAR, g, target, nullptr, nullptr) != nullptr ? 1 : 0;
              }
              if (opposite_direction(j, g)) release_pruned(pj);
              return 0;
            }
          }
        }
      }
    }
  }
  return 0;
}

// Expects add mode: target goes straight to add_constraint and there is no releasing branch, which
// is why the dispatcher calls this with a target present.
int zrv2_prune_symmetry_equal_chord_axes(ZRV2_d_node* spoke, ZRV2_d_node_list* target) {
  if (spoke == nullptr) return 0;
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  ZRV2_g_node* const x = spoke->get_star_third_end();
  if (!is_point(a) || b == nullptr || !is_line(x)) return 0;
  ZRV2_d_node* const q1 = zrv2_find_equal_d_node_between(a, b);
  if (q1 == nullptr) return 0;
  const double angular = angular_of(x);
  int result = 0;
  for (const Link& on_x : links_of(x, COINCIDENT)) {
    ZRV2_g_node* const p = on_x.far;
    if (!is_point(p)) continue;
    for (const Link& through_p : links_of(p, COINCIDENT)) {
      ZRV2_g_node* const l = through_p.far;
      if (!is_line(l) || one_class(l, x) || x->all_fixed_or_any_movable(l) == 0) continue;
      // Limits each line l to one attempt per point p: the flag is set after add_constraint even
      // when that returned null, while result turns 1 on a real addition.
      bool added = false;
      for (const Link& pair : links_of(l, AXIS_SYMMETRY)) {
        if (added) break;
        ZRV2_g_node* e = pair.d->get_star_first_end();
        ZRV2_g_node* f = pair.d->get_star_second_end();
        if (e == nullptr || f == nullptr) continue;
        ZRV2_d_node* const q2 = zrv2_find_equal_d_node_between(e, f);
        if (q2 == nullptr || q2->equal_group_size() != q1->equal_group_size()) continue;
        // The star does not say which of e and f faces a. For a = (0,0), b = (4,0), e = (5,3), f =
        // (1,3) the unit vectors are (1,0) and (-1,0), the dot product is -1, and the ends swap so
        // that e pairs with a; otherwise the joining lines would cross.
        if (dot(unit(minus(point_of(b), point_of(a))), unit(minus(point_of(f), point_of(e)))) < -angular)
          std::swap(e, f);
        ZRV2_g_node* const ae = line_of(a, e);
        ZRV2_g_node* const bf = line_of(b, f);
        ZRV2_g_node* const ef = line_of(e, f);
        if (ae == nullptr || bf == nullptr || ae->mirrors_through(bf, x) == 0) continue;
        if (ef == nullptr || !lies_on(ef, p)) continue;
        if (x->add_constraint(PARALLEL, l, target, nullptr, nullptr) != nullptr) result = 1;
        added = true;
      }
    }
  }
  return result;
}

// In prune mode the result is 0 even when constraints were released, because the two coincidence
// rules return 0 there and the other return values are not stored; a nonzero result means that
// something was added.
int zrv2_prune_symmetry_dispatch(ZRV2_d_node_list* walked, ZRV2_d_node_list* target) {
  int result = 0;
  walk_list(walked, [&](ZRV2_d_node* d) {
    if (!first_link_active(d)) return false;
    if (d->kind == COINCIDENT && !zrv2_walk::is_identity(d)) {
      result |= zrv2_prune_symmetry_point_reflection_lines(d, target);
      result |= zrv2_prune_symmetry_perpendicular_chords(d, target);
      if (target == nullptr) zrv2_prune_symmetry_star_coincidences(d);
      return false;
    }
    if (d->kind != AXIS_SYMMETRY || zrv2_d_node_is_inactive(d) != 0) return false;
    // Add mode ends here for symmetries, as the rules further down take no target list to add to.
    if (target != nullptr) {
      result |= zrv2_prune_symmetry_equal_chord_axes(d, target);
      return false;
    }
    if (!is_point(d->get_star_first_end())) return false;
    ZRV2_star_node* const star = star_of(d);
    if (star == nullptr) return false;
    // The second spoke gets its turn when the first one yielded 0, so a star is not treated from
    // both sides after a success.
    if (zrv2_prune_symmetry_crossing_lines(star->first_spoke) == 0)
      zrv2_prune_symmetry_crossing_lines(star->second_spoke);
    zrv2_prune_symmetry_ellipse_points(star->first_spoke);
    zrv2_prune_symmetry_coincident_lines(d);
    zrv2_prune_symmetry_tangent_circle_centres(d);
    zrv2_prune_symmetry_ellipse_tangents(d);
    zrv2_prune_symmetry_concentric_tangent_pairs(d);
    zrv2_prune_symmetry_crossing_axes(d);
    return false;
  });
  return result;
}
