// Star sub-rules of the symmetry tail for line stars: families of parallel lines touching concentric
// circles, tangent feet carried across a parallel axis, crossing pairs of mirrored lines, fixed
// points at mirrored places, and mirrored tangent contacts of circles between parallel lines.

#include <cmath>
#include <cstdint>

#include "evaluate/dimension_system.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/symmetry_queries.h"
#include "prune/recursion_budget_level.h"
#include "prune/symmetry_link_stack.h"
#include "prune/symmetry_tail_stars.h"

using namespace zrv2_symmetry_links;
using V = ZRV2_vector_2d;

namespace {

// Budget spent per level of the family walk; its marks end the walk, the budget bounds its depth.
constexpr std::int32_t kFamilyWalkBudget = 60;

struct Star {
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  ZRV2_g_node* x = nullptr;
  ZRV2_g_node* node = nullptr;
};
// `a` is the owner of the link handed in and `b` the far side, so the result depends on which end
// of the spoke is given. A link without a constraint yields all nulls, which the rules below catch
// with one test of a, b and x.
Star star_at(ZRV2_h_node* link) {
  Star s;
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  if (d == nullptr) return s;
  s.a = link->owner_node();
  s.b = link->star_partner();
  s.x = axis_of(d);
  s.node = d->get_star_node();
  return s;
}

double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
V position_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}
using zrv2_vec::length;
using zrv2_vec::minus;
// A POINT of an application kind whose fixity is fixed (not frozen, not free).
bool is_fixed_point(const ZRV2_g_node* g) { return is_point(g) && g->fixity == kFixityFixed; }

}  // namespace

// ---- families of parallel lines touching concentric circles ----

void zrv2_prune_tail_parallel_families(ZRV2_d_node* spoke, ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& marked) {
  // Circles K1, K2 and K3 round one centre touch A, B and their axis X. If a second mirrored
  // parallel pair G and K touches K1 and K2 as well, its axis X2 touches K3 too, so one of the two
  // axis tangencies is spare. Example: A at distance 5 from the centre and B at 1 on the same side
  // put X at 3, and G and K at 5 and 1 put X2 at 3.
  if (spoke == nullptr) return;
  const Star s = star_at(spoke->first_link());
  if (s.a == nullptr || s.b == nullptr || s.x == nullptr) return;
  if (mark.is_marked(s.a) || !same_direction(s.a, s.b)) return;
  ZRV2_recursion_budget_level level(s.a->dimension_system(), kFamilyWalkBudget);
  if (!level.ok()) return;
  // Marking A's group first means a family is never entered twice, which ends the recursion.
  s.a->mark_identity_group(mark, &marked, nullptr);
  // B and the axis are marked too, so the search for G below passes over lines of all three groups
  // and moves on to a new family.
  s.b->mark_identity_group(mark, &marked, nullptr);
  s.x->mark_identity_group(mark, &marked, nullptr);
  const Links a_touching(s.a, TANGENT);
  for (std::size_t i = 0; i < a_touching.size(); ++i) {
    ZRV2_g_node* const k1 = a_touching.far(i);
    if (!is_circle(k1)) continue;
    bool done = false;
    const Links b_touching(s.b, TANGENT);
    for (std::size_t j = 0; j < b_touching.size() && !done; ++j) {
      ZRV2_g_node* const k2 = b_touching.far(j);
      if (!is_circle(k2) || !same_location(k2, k1)) continue;
      const Links x_touching(s.x, TANGENT);
      for (std::size_t t = 0; t < x_touching.size() && !done; ++t) {
        ZRV2_g_node* const k3 = x_touching.far(t);
        ZRV2_d_node* const h = x_touching.constraint(t);
        if (!is_circle(k3) || !same_location(k3, k1)) continue;
        const Links k1_touching(k1, TANGENT);
        for (std::size_t u = 0; u < k1_touching.size() && !done; ++u) {
          ZRV2_g_node* const g = k1_touching.far(u);
          if (!is_line(g) || in_class(g, s.a) || mark.is_marked(g)) continue;
          const Links g_mirrors(g, SYMMETRY);
          for (std::size_t m = 0; m < g_mirrors.size() && !done; ++m) {
            ZRV2_g_node* const k = g_mirrors.far(m);
            if (!same_direction(k, g)) continue;
            ZRV2_d_node* const g_spoke = g_mirrors.constraint(m);
            ZRV2_g_node* const x2 = axis_of(g_spoke);
            const Links k_touching(k, TANGENT);
            for (std::size_t v = 0; v < k_touching.size() && !done; ++v) {
              if (!in_class(k_touching.far(v), k2)) continue;
              const Links x2_touching(x2, TANGENT);
              ZRV2_d_node* p = nullptr;
              for (std::size_t w = 0; w < x2_touching.size() && p == nullptr; ++w) {
                ZRV2_d_node* const candidate = x2_touching.constraint(w);
                // Released tangencies may still serve as facts here, but one of the pair must be
                // active or nothing is left to release.
                if (!in_class(x2_touching.far(w), k3) || (!is_active(candidate) && !is_active(h))) continue;
                p = candidate;
              }
              if (p == nullptr) continue;
              // The deeper family is walked before the release, and `h` is read again afterwards:
              // if a nested call has released it, `p` goes instead. Choosing before the call could
              // name a tangency that is already gone.
              zrv2_prune_tail_parallel_families(g_spoke, mark, marked);
              prune(is_active(h) ? h : p);
              done = true;
            }
          }
        }
      }
    }
  }
}

// ---- tangent feet carried across a parallel axis ----

int zrv2_prune_tail_line_point_circles(ZRV2_h_node* link) {
  const Star s = star_at(link);
  // Q on both A and a circle K touching A is K's contact foot, and its image Q' on a circle D
  // touching B is D's. The centres then face each other across the axis, so if the line N holds Z,
  // it holds H as well. Example: A y=4, X y=0, K round (2,6) with radius 2 has Q (2,4); D round
  // (2,-7) with radius 3 has Q' (2,-4); N is x=2.
  if (s.a == nullptr || s.b == nullptr || s.x == nullptr || !same_direction(s.a, s.x)) return 0;
  const Links on_a(s.a, COINCIDENT);
  const Links a_touching(s.a, TANGENT);
  if (a_touching.empty()) return 0;
  int result = 0;
  for (std::size_t i = 0; i < on_a.size(); ++i) {
    ZRV2_g_node* const q = on_a.far(i);
    ZRV2_g_node* const q_image = zrv2_find_mirror_image(q, s.x, 1, nullptr);
    if (q_image == nullptr) continue;
    for (std::size_t j = 0; j < a_touching.size(); ++j) {
      ZRV2_g_node* const k = a_touching.far(j);
      ZRV2_g_node* const z = is_circle(k) ? k->find_centre_point(0) : nullptr;
      if (z == nullptr) continue;
      const Links on_k(k, COINCIDENT);
      for (std::size_t c = 0; c < on_k.size(); ++c) {
        if (!in_class(on_k.far(c), q)) continue;
        const Links on_z(z, COINCIDENT);
        for (std::size_t e = 0; e < on_z.size(); ++e) {
          ZRV2_g_node* const n = on_z.far(e);
          if (!is_line(n) || !opposite_direction(n, s.x)) continue;
          const Links b_touching(s.b, TANGENT);
          for (std::size_t t = 0; t < b_touching.size(); ++t) {
            ZRV2_g_node* const d = b_touching.far(t);
            if (!is_circle(d)) continue;
            const Links on_image(q_image, COINCIDENT);
            for (std::size_t u = 0; u < on_image.size(); ++u) {
              if (!in_class(on_image.far(u), d)) continue;
              ZRV2_g_node* const h = d->find_centre_point(0);
              if (h == nullptr || zrv2_has_symmetry_between(h, z, s.x) != 0) continue;
              const Links on_h(h, COINCIDENT);
              for (std::size_t v = 0; v < on_h.size(); ++v) {
                if (!in_class(on_h.far(v), n)) continue;
                ZRV2_d_node* const implied = on_h.constraint(v);
                // The two mirror calls below run even when prune returns 0, but only prune's
                // answer reaches the result.
                if (prune(implied) != 0) result = 1;
                zrv2_mirror_prune_same_kind_at(implied, s.a->context, nullptr, nullptr);
                zrv2_mirror_prune_equal_distances_at(implied, s.a->context, nullptr);
                break;
              }
            }
          }
        }
      }
    }
  }
  return result;
}

// ---- crossing pairs of mirrored lines ----

int zrv2_prune_point_coincidences_with(ZRV2_g_node* point, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3) {
  // All matching coincidences are tried, not just the first. A caller with fewer than three lines
  // repeats one.
  int result = 0;
  const Links on_point(point, COINCIDENT);
  for (std::size_t i = 0; i < on_point.size(); ++i) {
    ZRV2_g_node* const far = on_point.far(i);
    if ((in_class(far, g1) || in_class(far, g2) || in_class(far, g3)) && prune(on_point.constraint(i)) != 0) result = 1;
  }
  return result;
}

// The first symmetry whose axis is in y's class decides; later ones are not looked at.
ZRV2_g_node* zrv2_mirror_partner_about(ZRV2_g_node* g, ZRV2_g_node* y) {
  const Links mirrors(g, SYMMETRY);
  for (std::size_t i = 0; i < mirrors.size(); ++i)
    if (in_class(axis_of(mirrors.constraint(i)), y)) return mirrors.far(i);
  return nullptr;
}

// A and B cross at O and mirror about X, while a second star mirrors B to `a` about Y. O lies on
// B, so its image O1 about Y lies on `a`, and the direction test of Y against A keeps O1 on A. O1
// on A in turn puts its image O2 about X on B. Coincidences that repeat these facts are released.
int zrv2_prune_tail_crossing_lines(ZRV2_h_node* link) {
  const Star s = star_at(link);
  if (s.a == nullptr || s.b == nullptr || s.x == nullptr) return 0;
  ZRV2_g_node* const o = s.a->common_coincident_point(s.b);
  if (o == nullptr) return 0;
  int result = 0;
  const Links b_mirrors(s.b, SYMMETRY);
  for (std::size_t i = 0; i < b_mirrors.size(); ++i) {
    ZRV2_d_node* const spoke = b_mirrors.constraint(i);
    // The star of `link` itself is also among B's symmetries and would otherwise be matched with
    // itself.
    if (spoke == nullptr || spoke->get_star_node() == s.node) continue;
    ZRV2_g_node* const a = b_mirrors.far(i);
    ZRV2_g_node* const y = axis_of(spoke);
    if (!opposite_direction(a, s.x) || !opposite_direction(y, s.a)) continue;
    ZRV2_g_node* const o1 = zrv2_mirror_partner_about(o, y);
    if (o1 == nullptr) continue;
    if (zrv2_prune_point_coincidences_with(o1, s.a, a, a) != 0) result = 1;
    ZRV2_g_node* const o2 = zrv2_mirror_partner_about(o1, s.x);
    if (o2 != nullptr && zrv2_prune_point_coincidences_with(o2, s.b, a, y) != 0) result = 1;
  }
  return result;
}

// ---- fixed points at mirrored places ----

int zrv2_fixed_axis_line(ZRV2_g_node* axis, V& point, V& direction) {
  // A fixed axis line supplies its own point and direction; otherwise two fixed points on the axis
  // do. The direction has unit length, which the mirror test relies on to read its products as a
  // cosine and a height. On a return of 0, `direction` is untouched but `point` may have been
  // written.
  if (axis == nullptr) return 0;
  ZRV2_geometry* const geometry = axis->geometry_object();
  if (geometry != nullptr && axis->is_fixed() && is_line(axis)) {
    V d;
    geometry->line_point(point, 1);
    geometry->reference_direction(d, 1);
    const double l = length(d);
    if (!(l > 0.0)) return 0;
    direction = V(d.x / l, d.y / l);
    return 1;
  }
  ZRV2_stack<ZRV2_h_node> on_axis;
  zrv2_collect_active_constraints_of_kind(axis, COINCIDENT, on_axis);
  if (on_axis.count() < 2) return 0;
  ZRV2_g_node* base = nullptr;
  for (std::size_t i = 0; i < on_axis.count(); ++i) {
    ZRV2_g_node* const g = zrv2_walk::far_node(on_axis.at(i));
    if (!is_fixed_point(g)) continue;
    if (base == nullptr) {
      base = g;
      continue;
    }
    if (in_class(g, base)) continue;
    const V v = minus(position_of(base), position_of(g));
    const double l = length(v);
    // Points closer than the resolution would give a direction made of rounding noise. Example:
    // base (0,0) and g (3,4) give v (-3,-4), l 5 and direction (-0.6,-0.8); the sign does not
    // matter, since the mirror test takes magnitudes.
    if (l < linear_of(axis)) continue;
    point = position_of(base);
    direction = V(v.x / l, v.y / l);
    return 1;
  }
  return 0;
}

// Distinct points are images when the line joining them runs square to the axis and their signed
// heights over it cancel. Example: p (0,0), d (1,0), points (3,2) and (3,-2): the dot product is 0
// and the heights 2 and -2 sum to 0, so the result is 1. With (3,-1) as the second point the pair
// is refused.
int zrv2_are_mirror_points(ZRV2_g_node* f1, ZRV2_g_node* f2, const V& p, const V& d) {
  if (f1 == nullptr || f2 == nullptr) return 0;
  const double e = linear_of(f1);
  const V a = position_of(f1);
  const V b = position_of(f2);
  const V v = minus(a, b);
  const double l = length(v);
  if (l >= e && !in_class(f1, f2)) {
    const V u(v.x / l, v.y / l);
    if (std::fabs(V::dot(u, d)) > 2.0 * e) return 0;
    return std::fabs(V::cross(d, minus(a, p)) + V::cross(d, minus(b, p))) <= e ? 1 : 0;
  }
  // The two points coincide: they are their own mirror images only on the axis. The height is
  // taken as a magnitude, so a point off the axis on either side is refused.
  const V from_axis = minus(a, p);
  const double r = length(from_axis);
  // This exit also keeps r away from zero in the division below. The quotient there is the sine of
  // the angle seen from p, not a distance: (3,4) seen from (0,0) along (1,0) gives 4 / 5 = 0.8.
  if (r < e) return 1;
  return 2.0 * e > std::fabs(V::cross(from_axis, d)) / r ? 1 : 0;
}

// With the axis fixed and F1 and F2 fixed at mirrored places, B passing through F2 already sends A
// through F1, so F1's coincidence with A goes. The one on B stays as support, and the search ends
// at the first release that prune accepts.
int zrv2_prune_tail_fixed_mirror_points(ZRV2_h_node* link) {
  const Star s = star_at(link);
  if (s.a == nullptr || s.b == nullptr || s.x == nullptr) return 0;
  V p;
  V d;
  if (zrv2_fixed_axis_line(s.x, p, d) == 0) return 0;
  const Links on_a(s.a, COINCIDENT);
  const Links on_b(s.b, COINCIDENT);
  for (std::size_t i = 0; i < on_a.size(); ++i) {
    ZRV2_g_node* const f1 = on_a.far(i);
    if (!is_fixed_point(f1)) continue;
    for (std::size_t j = 0; j < on_b.size(); ++j) {
      ZRV2_g_node* const f2 = on_b.far(j);
      if (!is_fixed_point(f2) || in_class(f2, f1) || zrv2_are_mirror_points(f1, f2, p, d) == 0) continue;
      if (prune(on_a.constraint(i)) != 0) return 1;
    }
  }
  return 0;
}

// ---- mirrored tangent contacts between parallel lines ----

int zrv2_prune_tail_parallel_tangent_circles(ZRV2_h_node* link) {
  // K touches A at G and a further parallel line O at J. If D touches B and W, the images of A and
  // O, and passes through G's image H, it also passes through J's image L. Example: A y=0, O y=4,
  // K of radius 2 round (0,2), G (0,0), J (0,4). X y=-1 gives B y=-2 and H (0,-2); Y y=5 gives W
  // y=6 and L (0,6); D has radius 4 round (0,2).
  const Star s = star_at(link);
  if (s.a == nullptr || s.b == nullptr || s.x == nullptr) return 0;
  if (!same_direction(s.a, s.b) || !same_direction(s.x, s.a)) return 0;
  const Links b_touching(s.b, TANGENT);
  if (b_touching.empty()) return 0;
  int result = 0;
  const Links a_touching(s.a, TANGENT);
  for (std::size_t i = 0; i < a_touching.size(); ++i) {
    ZRV2_g_node* const k = a_touching.far(i);
    if (!is_circle(k)) continue;
    const Links on_k(k, COINCIDENT);
    const Links k_touching(k, TANGENT);
    if (on_k.size() < 2 || k_touching.size() < 2) continue;
    for (std::size_t j = 0; j < k_touching.size(); ++j) {
      ZRV2_g_node* const o = k_touching.far(j);
      if (o == nullptr || in_class(o, s.a) || in_class(o, s.b) || !same_direction(o, s.a)) continue;
      const Links o_mirrors(o, SYMMETRY);
      for (std::size_t m = 0; m < o_mirrors.size(); ++m) {
        ZRV2_g_node* const w = o_mirrors.far(m);
        ZRV2_g_node* const y = axis_of(o_mirrors.constraint(m));
        if (!same_direction(w, o) || !same_direction(y, o)) continue;
        for (std::size_t t = 0; t < b_touching.size(); ++t) {
          ZRV2_g_node* const d = b_touching.far(t);
          if (!is_circle(d) || in_class(d, k) || zrv2_find_tangent_in_class(d, w, nullptr, nullptr) == 0) continue;
          for (std::size_t c = 0; c < on_k.size(); ++c) {
            ZRV2_d_node* const k_on_g = on_k.constraint(c);
            ZRV2_g_node* const g = on_k.far(c);
            // A released coincidence must not support a new release, hence the activity tests on
            // both contacts of K.
            if (!is_active(k_on_g) || !is_point(g)) continue;
            ZRV2_g_node* const h = zrv2_find_mirror_image(g, s.x, 1, nullptr);
            // One side is enough: H is G's image and B is A's, so either statement carries the
            // other.
            if (h == nullptr || !(lies_on(h, s.b) || lies_on(g, s.a))) continue;
            ZRV2_d_node* const c1 = coincidence(h, d);
            if (c1 == nullptr) continue;
            for (std::size_t e = 0; e < on_k.size(); ++e) {
              ZRV2_d_node* const k_on_j = on_k.constraint(e);
              ZRV2_g_node* const jp = on_k.far(e);
              if (!is_active(k_on_j) || !is_point(jp) || in_class(jp, g) || in_class(jp, h)) continue;
              ZRV2_g_node* const l = zrv2_find_mirror_image(jp, y, 1, nullptr);
              if (l == nullptr || !(lies_on(l, w) || lies_on(jp, o))) continue;
              ZRV2_d_node* const c2 = coincidence(l, d);
              if (c2 == nullptr) continue;
              if (prune(c2) != 0) result = 1;
              // The mirror pass starts from the three coincidences this release rests on.
              ZRV2_stack<ZRV2_node> start;
              start.push(k_on_j);
              start.push(k_on_g);
              start.push(c1);
              zrv2_mirror_prune_same_kind(c2, &start, s.a->context, 1);
            }
          }
        }
      }
    }
  }
  return result;
}
