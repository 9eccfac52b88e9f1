// Curve pair correspondence tests of the dimension node: whether a symmetry, pattern or curve
// COINCIDENT constraint between two free-form curves already holds by the curves' own definitions.
// The first and second curve are the star's spoke geometries for star spokes, else the ends; the
// axis is the star's third end. Tolerances come from the first curve's kit context.

#include <cmath>

#include "geometry/analysis/curve_mirror_pair.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/tolerances.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "splines/spline_definition.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::for_all_links;

double angular_tolerance(ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

using zrv2_constraint_kinds::is_plain_dependence;

// Calls f(far end) for every DEPENDENCE or SIMPLE_DEPENDENCE whose first end is `curve`, in list
// order, until f answers true; answers whether it did.
template <class F>
bool any_dependence_far(ZRV2_g_node* curve, F&& f) {
  bool hit = false;
  for_all_links(curve->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (hit || !is_plain_dependence(d) || d->first_end != curve) return;
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && f(far)) hit = true;
  });
  return hit;
}

int dependence_count(ZRV2_g_node* curve) {
  int n = 0;
  any_dependence_far(curve, [&](ZRV2_g_node*) {
    ++n;
    return false;
  });
  return n;
}

// Every dependence far end f of `first` (except those `skip` exempts) has a partner g among the
// dependence far ends of `second` for which `pairs(f, g)` holds.
template <class Skip, class Pairs>
bool every_dependence_paired(ZRV2_g_node* first, ZRV2_g_node* second, Skip&& skip, Pairs&& pairs) {
  bool all = true;
  any_dependence_far(first, [&](ZRV2_g_node* f) {
    if (skip(f)) return false;
    if (!any_dependence_far(second, [&](ZRV2_g_node* g) { return pairs(f, g); })) {
      all = false;
      return true;  // stop at the first unpaired point
    }
    return false;
  });
  return all;
}

bool in_class_of(const ZRV2_g_node* g, const ZRV2_g_node* reference) {
  return zrv2_walk::same_identity_class(g, reference);
}

using zrv2_node_reads::is_point;

// The pattern context of a correspondence test: the pattern node, its reference g_node and the
// multiplier between the spoke ends.
struct pattern_pairing {
  ZRV2_g_node* pattern = nullptr;
  ZRV2_g_node* reference = nullptr;
  double multiplier = 0.0;

  bool exempt(const ZRV2_g_node* g) const { return in_class_of(g, reference); }
  bool correspond(ZRV2_g_node* from, ZRV2_g_node* to) const {
    return from != nullptr && to != nullptr && pattern->corresponds_under_pattern(from, to, multiplier) != 0;
  }
};

bool make_pairing(ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b, pattern_pairing& out) {
  ZRV2_g_node* const end = d->first_end;
  out.pattern = end != nullptr ? end->as_pattern_node() : nullptr;
  if (out.pattern == nullptr || a == nullptr || b == nullptr) return false;
  out.reference = out.pattern->pattern_reference_node();
  out.multiplier = d->pattern_value_between(a, b);
  return true;
}

// The conic node's sameness: one conic type, equal shapes for FIXED_SHAPE_BEZIER, rho values no
// further apart than `tolerance` for FIXED_RHO_BEZIER.
bool same_conic_kind(ZRV2_geometry* a, ZRV2_geometry* b, double tolerance) {
  const int type = a->conic_type();
  if (type != b->conic_type()) return false;
  if (type == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER) return a->conic_shape() == b->conic_shape();
  if (type == ZRV_CONIC_TYPE_FIXED_RHO_BEZIER) return std::fabs(a->conic_rho() - b->conic_rho()) <= tolerance;
  return true;
}

ZRV2_geometry* conic_geometry(ZRV2_g_node* g) {
  if (g == nullptr || g->kind() != kGKindConic) return nullptr;
  ZRV2_geometry* const c = g->get_conic_geometry();
  return c != nullptr ? c : g->geometry_object();
}

}  // namespace

// ---- Conic match ----

int zrv2_conic_values_match(int type1, int shape1, double rho1, double low1, double high1, int type2, int shape2,
                            double rho2, double low2, double high2, double tolerance) {
  constexpr int bezier = ZRV_CONIC_TYPE_BEZIER;
  constexpr int fixed_shape = ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER;
  constexpr int fixed_rho = ZRV_CONIC_TYPE_FIXED_RHO_BEZIER;
  // Strictly inside the range widened by the tolerance on both sides (a NaN is never inside).
  auto inside = [tolerance](double rho, double low, double high) {
    return rho > low - tolerance && rho < high + tolerance;
  };
  if (type1 == bezier) {
    if (type2 == bezier || type2 == fixed_rho) return 1;
    if (type2 == fixed_shape) return shape2 == ZRV_CONIC_SHAPE_PARABOLA ? 1 : 0;
    return 0;
  }
  if (type1 == fixed_shape) {
    if (type2 == bezier) return shape1 == ZRV_CONIC_SHAPE_PARABOLA ? 1 : 0;
    if (type2 == fixed_shape) return shape1 == shape2 ? 1 : 0;
    if (type2 == fixed_rho) return inside(rho2, low1, high1) ? 1 : 0;
    return 0;
  }
  if (type1 == fixed_rho) {
    if (type2 == bezier) return 1;
    if (type2 == fixed_shape) return inside(rho1, low2, high2) ? 1 : 0;
    if (type2 == fixed_rho) return std::fabs(rho1 - rho2) < tolerance ? 1 : 0;
    return 0;
  }
  return 0;
}

int zrv2_conic_match(ZRV2_g_node* first, ZRV2_g_node* second, double tolerance) {
  ZRV2_geometry* const a = conic_geometry(first);
  ZRV2_geometry* const b = conic_geometry(second);
  if (a == nullptr || b == nullptr) return 0;
  double low1 = 0.0, high1 = 0.0, low2 = 0.0, high2 = 0.0;
  a->conic_rho_range(low1, high1);
  b->conic_rho_range(low2, high2);
  return zrv2_conic_values_match(a->conic_type(), a->conic_shape(), a->conic_rho(), low1, high1, b->conic_type(),
                                 b->conic_shape(), b->conic_rho(), low2, high2, tolerance);
}

int ZRV2_d_node::conic_match() {
  ZRV2_g_node* a = get_star_first_end();
  ZRV2_g_node* b = get_star_second_end();
  if (a == nullptr || b == nullptr) {
    a = first_end_node();
    b = second_end_node();
  }
  return zrv2_conic_match(a, b, angular_tolerance(a));
}

// ---- Correspondence under a pattern ----

int ZRV2_d_node::conic_control_points_correspond() {
  ZRV2_g_node* const a = get_star_first_end();
  ZRV2_g_node* const b = get_star_second_end();
  pattern_pairing pairing;
  if (!make_pairing(this, a, b, pairing)) return 0;
  if (a->get_copy_root() == b->get_copy_root()) return 1;
  ZRV2_geometry* const ga = conic_geometry(a);
  ZRV2_geometry* const gb = conic_geometry(b);
  if (ga == nullptr || gb == nullptr || !same_conic_kind(ga, gb, angular_tolerance(a))) return 0;
  const int count = a->control_point_total();
  for (int i = 0; i < count; ++i) {
    ZRV2_g_node* const p = a->get_control_point_node(i);
    if (!is_point(p) || pairing.exempt(p)) continue;
    ZRV2_g_node* const q = i < b->control_point_total() ? b->get_control_point_node(i) : nullptr;
    if (!is_point(q) || !pairing.correspond(p, q)) return 0;
  }
  return 1;
}

int ZRV2_d_node::spline_defining_points_correspond() {
  ZRV2_g_node* const a = get_star_first_end();
  ZRV2_g_node* const b = get_star_second_end();
  pattern_pairing pairing;
  if (!make_pairing(this, a, b, pairing)) return 0;
  if (a->get_copy_root() == b->get_copy_root()) return 1;
  ZRV2_g_node* const sa = a->as_spline_g_node();
  ZRV2_g_node* const sb = b->as_spline_g_node();
  if (zrv2_spline_same_definition(sa, sb) == 0) return 0;
  const int count = zrv2_spline_defining_point_count(sa, sb);
  for (int i = 0; i < count; ++i) {
    ZRV2_g_node* const p = zrv2_spline_defining_point(sa, i, sb);
    if (!is_point(p) || pairing.exempt(p)) continue;
    ZRV2_g_node* const q = zrv2_spline_defining_point(sb, i, sa);
    if (!is_point(q) || !pairing.correspond(p, q)) return 0;
  }
  return 1;
}

int ZRV2_d_node::dependence_points_correspond() {
  ZRV2_g_node* const a = get_star_first_end();
  ZRV2_g_node* const b = get_star_second_end();
  pattern_pairing pairing;
  if (!make_pairing(this, a, b, pairing)) return 0;
  if (dependence_count(a) != dependence_count(b)) return 0;
  const bool all = every_dependence_paired(
      a, b, [&](ZRV2_g_node* f) { return pairing.exempt(f); },
      [&](ZRV2_g_node* f, ZRV2_g_node* g) { return pairing.correspond(f, g); });
  return all ? 1 : 0;
}

// ---- Dependence points by class and by mirror ----

int ZRV2_d_node::dependence_points_share_classes() {
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (a == nullptr || b == nullptr) return 0;
  if (a->kind() == kGKindConic && b->kind() == kGKindConic) return 1;
  if (dependence_count(a) != dependence_count(b)) return 0;
  const bool all = every_dependence_paired(
      a, b, [](ZRV2_g_node*) { return false; },
      [](ZRV2_g_node* f, ZRV2_g_node* g) { return zrv2_walk::same_identity_class(f, g); });
  return all ? 1 : 0;
}

int ZRV2_d_node::dependence_points_mirror() {
  ZRV2_g_node* const a = get_star_first_end();
  ZRV2_g_node* const b = get_star_second_end();
  ZRV2_g_node* const axis = star_end_forward();
  if (a == nullptr || b == nullptr || axis == nullptr) return 0;
  if (dependence_count(a) != dependence_count(b)) return 0;
  const bool all = every_dependence_paired(
      a, b, [](ZRV2_g_node*) { return false; },
      [axis](ZRV2_g_node* f, ZRV2_g_node* g) {
        if (f->is_variable() != nullptr && g->is_variable() != nullptr)
          return zrv2_opposite_unit_coefficients(f, g) != 0;
        return f->mirrors_through(g, axis) != 0;
      });
  return all ? 1 : 0;
}

// ---- Offset roots and spline mirrors ----

int ZRV2_d_node::offset_roots_mirror() {
  ZRV2_g_node* const a = get_star_first_end();
  ZRV2_g_node* const b = get_star_second_end();
  ZRV2_g_node* const axis = star_end_forward();
  if (a == nullptr || b == nullptr || axis == nullptr) return 0;
  if (a->is_offset_g_node() == 0 || b->is_offset_g_node() == 0) return 0;
  ZRV2_g_node* const ra = a->get_offset_root();
  ZRV2_g_node* const rb = b->get_offset_root();
  if (ra == nullptr || rb == nullptr || ra->as_spline_g_node() == nullptr || rb->as_spline_g_node() == nullptr)
    return 0;
  ZRV2_g_node* const sa = ra->as_spline_g_node();
  ZRV2_g_node* const sb = rb->as_spline_g_node();
  // The test applies only when a root spline's shape depends on other geometry.
  if (!sa->has_dependent_shape() && !sb->has_dependent_shape()) return 0;
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  ZRV2_geometry* const root_a = sa->geometry_object();
  ZRV2_geometry* const root_b = sb->geometry_object();
  ZRV2_geometry* const line = axis->geometry_object();
  if (ga == nullptr || gb == nullptr || root_a == nullptr || root_b == nullptr || line == nullptr) return 0;
  if (!zrv2_offsets_mirror_compatible(root_a, ga, root_b, gb, line)) return 0;
  if (zrv2_curve_mirror_pair_check(root_a, root_b, line) == 0) return 0;
  return sa->spline_mirror(sb, axis);
}

int ZRV2_d_node::spline_roots_mirror() {
  ZRV2_g_node* const a = get_star_first_end();
  ZRV2_g_node* const b = get_star_second_end();
  ZRV2_g_node* const axis = star_end_forward();
  if (a == nullptr || b == nullptr || axis == nullptr) return 0;
  ZRV2_g_node* const sa = a->as_spline_g_node();
  return sa != nullptr ? sa->spline_mirror(b->as_spline_g_node(), axis) : 0;
}

int ZRV2_g_node::spline_mirror(ZRV2_g_node* other, ZRV2_g_node* axis) {
  if (other == nullptr || axis == nullptr) return 0;
  if (zrv2_spline_same_definition(this, other) == 0) return 0;
  const int count = zrv2_spline_defining_point_count(this, other);
  ZRV2_geometry* const line = axis->geometry_object();
  const double linear = zrv2_linear_resolution(context);
  for (int i = 0; i < count; ++i) {
    ZRV2_g_node* const p = zrv2_spline_defining_point(this, i, other);
    ZRV2_g_node* const q = zrv2_spline_defining_point(other, i, this);
    if (is_point(p) && is_point(q)) {
      if (p->mirrors_through(q, axis) == 0) return 0;
      continue;
    }
    // Another kind of geometry at the condition (a direction line) carries no place to compare.
    if ((p != nullptr && !is_point(p)) || (q != nullptr && !is_point(q))) continue;
    // A plain control vector (or a condition without geometry) has no symmetry to look up: its place
    // must be the mirror image of the partner's, or two unrelated rigid splines would count as mirrors.
    // Conditions of one definition have one type: a derivative condition on both sides has no place.
    ZRV2_vector_2d a, b, image;
    if (!zrv2_spline_defining_position(this, i, other, a) || !zrv2_spline_defining_position(other, i, this, b))
      continue;
    if (line == nullptr) return 0;
    zrv2_mirror_point_about_line(image, a, line);
    if (!(std::hypot(image.x - b.x, image.y - b.y) < 2.0 * linear)) return 0;
  }
  return 1;
}

// (ZRV2_g_node::mirrors_through lives with the symmetry queries, nodes/constraints/symmetry_queries.cpp.)
