// Release, spanned-circle and symmetry services shared by the redundancy passes. The circle searches
// read the tangency and coincidence topology only: a circle is evidence through its TANGENT and
// COINCIDENT links and its location class (the class its centre shares with coincident points and
// concentric circles), never through its current size.

#include "prune/redundancy_release_routines.h"

#include <cstdint>
#include <utility>

#include "foundation/containers/flag.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/d_node.h"
#include "prune/class_link_search.h"
#include "prune/equal_distance_common.h"
#include "prune/recursion_budget_level.h"
#include "prune/redundancy_shared_queries.h"

using namespace zrv2_eqd;

namespace {

// Budget of one level of the walk through symmetries from a released member's ends.
constexpr std::int32_t kMirroredMemberBudget = 60;
// Relation bit of the constraints that carry a position to fixed geometry in the equidistance test.
constexpr int kFixedPositionRelation = ZRV2_d_node::kRelationIdentity;

bool counts(const ZRV2_d_node* d, const ZRV2_flag* ignored) { return ignored == nullptr || !ignored->is_marked(d); }

// The far circles of `g`'s TANGENT links that the flag leaves as evidence, in collection order.
template <class F>
int first_tangent_circle(ZRV2_g_node* g, const ZRV2_flag* ignored, F&& accept) {
  for (const Link& k : links_of(g, TANGENT))
    if (counts(k.d, ignored) && is_circle(k.far) && accept(k.far)) return k.far->radius_class;
  return 0;
}
template <class F>
int first_coincident_circle(ZRV2_g_node* g, F&& accept) {
  for (const Link& k : links_of(g, COINCIDENT))
    if (is_circle(k.far) && accept(k.far)) return k.far->radius_class;
  return 0;
}

bool in_class_of(const ZRV2_g_node* x, const ZRV2_g_node* q) { return x == q || one_class(x, q); }

// An unflagged TANGENT of q ends in `line`'s identity class.
bool touches(ZRV2_g_node* q, ZRV2_g_node* line, const ZRV2_flag* ignored) {
  for (const Link& k : links_of(q, TANGENT))
    if (counts(k.d, ignored) && in_class_of(k.far, line)) return true;
  return false;
}

// Some COINCIDENT of `g` leads to a geometry whose location class is q's (q's centre lies on g).
bool carries_centre_of(ZRV2_g_node* g, ZRV2_g_node* q) {
  for (const Link& k : links_of(g, COINCIDENT))
    if (concentric(k.far, q)) return true;
  return false;
}

bool kind_order(ZRV2_g_node*& a, ZRV2_g_node*& b) {
  if (a == nullptr || b == nullptr) return false;
  if (kind_or_none(a) > kind_or_none(b)) std::swap(a, b);
  return true;
}

}  // namespace

// ---- releasing ----

void zrv2_prune_with_mirrors(ZRV2_d_node* d) { zrv2_prune_with_mirror_images(d); }

void zrv2_prune_link_constraint(ZRV2_h_node* link) { zrv2_prune_with_mirrors(zrv2_walk::constraint_of(link)); }

// ---- diameters ----

int zrv2_diameter_between_parallel_lines(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored) {
  if (!is_line(a) || !is_line(b) || !parallel(a, b)) return 0;
  return first_tangent_circle(a, ignored, [&](ZRV2_g_node* q) { return touches(q, b, ignored); });
}

int zrv2_diameter_from_point_to_line(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored) {
  if (!is_point(a) || b == nullptr) return 0;
  return first_tangent_circle(b, ignored, [&](ZRV2_g_node* q) {
    if (!lies_on(a, q)) return false;
    for (const Link& m : links_of(a, COINCIDENT))
      if (is_line(m.far) && perpendicular(m.far, b) && carries_centre_of(m.far, q)) return true;
    return false;
  });
}

int zrv2_diameter_on_line_through_centre(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* /*ignored*/) {
  ZRV2_g_node* const k = line_through(a, b);
  if (k == nullptr) return 0;
  return first_coincident_circle(a, [&](ZRV2_g_node* q) { return lies_on(b, q) && carries_centre_of(k, q); });
}

int zrv2_diameter_between_parallel_tangents(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored) {
  if (a == nullptr || b == nullptr) return 0;
  const Links on_a = links_of(a, COINCIDENT);
  const Links on_b = links_of(b, COINCIDENT);
  return first_coincident_circle(a, [&](ZRV2_g_node* q) {
    if (!lies_on(b, q)) return false;
    for (const Link& m1 : on_a) {
      if (!is_line(m1.far) || !touches(q, m1.far, ignored)) continue;
      for (const Link& m2 : on_b)
        if (is_line(m2.far) && !in_class_of(m2.far, m1.far) && parallel(m1.far, m2.far) && touches(q, m2.far, ignored))
          return true;
    }
    return false;
  });
}

int zrv2_spanned_diameter_class(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored) {
  if (!kind_order(a, b)) return 0;
  if (is_point(a) && is_point(b)) {
    const int k = zrv2_diameter_on_line_through_centre(a, b, ignored);
    return k != 0 ? k : zrv2_diameter_between_parallel_tangents(a, b, ignored);
  }
  if (is_point(a)) return zrv2_diameter_from_point_to_line(a, b, ignored);
  if (is_line(a)) return zrv2_diameter_between_parallel_lines(a, b, ignored);
  return 0;
}

// ---- radii ----

int zrv2_radius_between_parallel_lines(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored) {
  if (!is_line(a) || !is_line(b) || !parallel(a, b)) return 0;
  return first_tangent_circle(a, ignored, [&](ZRV2_g_node* q) { return carries_centre_of(b, q); });
}

int zrv2_radius_from_centre_to_line(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored) {
  if (a == nullptr || b == nullptr) return 0;
  return first_tangent_circle(b, ignored, [&](ZRV2_g_node* q) { return concentric(q, a); });
}

int zrv2_radius_from_centre_to_point(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* /*ignored*/) {
  if (a == nullptr || b == nullptr) return 0;
  return first_coincident_circle(a, [&](ZRV2_g_node* q) { return concentric(q, b); });
}

int zrv2_spanned_radius_class(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag* ignored) {
  if (!kind_order(a, b)) return 0;
  if (is_point(a) && is_point(b)) {
    const int k = zrv2_radius_from_centre_to_point(a, b, ignored);
    return k != 0 ? k : zrv2_radius_from_centre_to_point(b, a, ignored);
  }
  if (is_point(a) && is_line(b)) return zrv2_radius_from_centre_to_line(a, b, ignored);
  if (is_line(a)) {
    const int k = zrv2_radius_between_parallel_lines(a, b, ignored);
    return k != 0 ? k : zrv2_radius_between_parallel_lines(b, a, ignored);
  }
  return 0;
}

// ---- symmetries ----

int zrv2_prune_mirrored_equal_distances(ZRV2_g_node* a, ZRV2_g_node* b, int group, ZRV2_d_node* skip) {
  if (a == nullptr || b == nullptr || group == 0) return 0;
  // Every step releases a member, so the walk cannot return to a pair it released from; the budget
  // bounds it all the same on graphs whose symmetries chain without end.
  ZRV2_recursion_budget_level level(a->dimension_system(), kMirroredMemberBudget);
  if (!level.ok()) return 0;
  ZRV2_stack<ZRV2_h_node> symmetries;
  a->collect_constraints_of_kind(SYMMETRY, symmetries);
  int total = 0;
  for (std::size_t i = 0; i < symmetries.count(); ++i) {
    ZRV2_h_node* const link = symmetries.at(i);
    if (!is_active(link)) continue;  // released by an earlier step of this walk
    ZRV2_d_node* const star = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const a2 = link->star_partner();
    if (star == nullptr || a2 == nullptr || one_class(a2, b)) continue;
    ZRV2_g_node* const b2 = zrv2_find_mirror_image(b, star->star_end_forward(), 1, nullptr);
    if (b2 == nullptr) continue;
    ZRV2_d_node* const x = zrv2_find_equal_d_node_between(a2, b2);
    if (x == nullptr || x == skip || number_of(x) != group) continue;
    zrv2_prune_with_mirrors(x);
    total += 1 + zrv2_prune_mirrored_equal_distances(a2, b2, group, skip);
  }
  return total;
}

// ---- tests ----

bool zrv2_has_parallel_common_tangent(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* m) {
  if (x == nullptr || y == nullptr || m == nullptr) return false;
  for (const Link& k : links_of(x, TANGENT))
    if (is_line(k.far) && !in_class_of(k.far, m) && parallel(k.far, m) &&
        zrv2_find_constraint_to_class(k.far, y, TANGENT) != nullptr)
      return true;
  return false;
}

bool zrv2_equidistant_from_centre(ZRV2_g_node* o, ZRV2_g_node* h, ZRV2_g_node* u) {
  if (o == nullptr || h == nullptr || u == nullptr) return false;
  if (o->is_midpoint_of(h, u)) return true;
  if (zrv2_same_equal_group(o, h, o, u)) return true;
  // Positions count only when all three are held by fixed geometry: then the measured distances are
  // the ones the solve will keep.
  ZRV2_auto_reset_flag mark(o);
  if (mark.bit() == 0) return false;
  if (o->find_fixed_along_mask(kFixedPositionRelation, mark) == nullptr ||
      h->find_fixed_along_mask(kFixedPositionRelation, mark) == nullptr ||
      u->find_fixed_along_mask(kFixedPositionRelation, mark) == nullptr)
    return false;
  ZRV2_geometry* const go = o->geometry_object();
  ZRV2_geometry* const gh = h->geometry_object();
  ZRV2_geometry* const gu = u->geometry_object();
  return go != nullptr && gh != nullptr && gu != nullptr && gh->equidistant_from(gu, go, linear_of(o));
}
