// Tangent circles on a common normal (sub-rules of the circle rule set): two circles tangent to one
// line whose centres lie on a common perpendicular to it touch each other; equal circles tangent to
// a circle on one side have their centres on one concentric circle; equal circles tangent to a line
// with their centres on a parallel to it are all at one distance from it. These sub-rules collect
// with the release mark R, so a constraint released earlier in the same run still completes a
// configuration.

#include <cmath>

#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "prune/circle_rule_set.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
// Matches by pointer or by identity class, so a line merged with another still matches. A null G
// answers false, which lets callers pass a link's far end untested.
bool in_class_of(const ZRV2_g_node* g, const ZRV2_g_node* of) {
  return g != nullptr && (g == of || same_identity_class(g, of));
}

// Null counts as released, as does a constraint with no first link or with both links inactive, so
// a missing constraint is skipped by the same test.
bool released(const ZRV2_d_node* d) {
  if (d == nullptr) return true;
  const ZRV2_h_node* const first = d->first_link();
  return first == nullptr || both_links_inactive(first);
}

using zrv2_node_reads::context_of;

void prune_with_mirrors(ZRV2_d_node* d, ZRV2_manager_globals* context, ZRV2_node* start) {
  if (d == nullptr) return;
  d->release_with_status(PRUNED);
  zrv2_mirror_prune_same_kind_at(d, context, start, nullptr);
  zrv2_mirror_prune_equal_distances_at(d, context, start);
}

}  // namespace

// Intersects the COINCIDENT links of A and B and answers the first line found on both, as the node
// reached from A; B may reach another node of its identity class. AT_A and AT_B receive the links
// that hold the two points on the line. They are written only on success, and either may be null.
ZRV2_g_node* zrv2_find_line_through_centres(ZRV2_g_node* a, ZRV2_g_node* b, const ZRV2_flag& r, ZRV2_h_node** at_a,
                                            ZRV2_h_node** at_b) {
  if (a == nullptr || b == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> from_a;
  ZRV2_stack<ZRV2_h_node> from_b;
  a->collect_constraints_of_kind_marked(COINCIDENT, r, from_a);
  b->collect_constraints_of_kind_marked(COINCIDENT, r, from_b);
  while (ZRV2_h_node* la = from_a.pop()) {
    ZRV2_g_node* const m = far_node(la);
    if (!is_line(m)) continue;
    for (std::size_t i = 0; i < from_b.count(); ++i) {
      if (!in_class_of(far_node(from_b.at(i)), m)) continue;
      if (at_a != nullptr) *at_a = la;
      if (at_b != nullptr) *at_b = from_b.at(i);
      return m;
    }
  }
  return nullptr;
}

// Compares both centres' distances from C0's centre with C0's radius. With radius 10, centres at
// 12 and 13 agree, while 12 and 8 do not. Missing geometry answers false, which makes the caller
// skip the pair.
bool zrv2_centres_on_same_side(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c0) {
  ZRV2_geometry* const circle = c0 != nullptr ? c0->geometry_object() : nullptr;
  ZRV2_geometry* const ga = a != nullptr ? a->geometry_object() : nullptr;
  ZRV2_geometry* const gb = b != nullptr ? b->geometry_object() : nullptr;
  if (circle == nullptr || ga == nullptr || gb == nullptr) return false;
  const double eps = zrv2_linear_resolution(c0->context);
  V o;
  V pa;
  V pb;
  circle->reference_point(o, 1);
  ga->reference_point(pa, 1);
  gb->reference_point(pb, 1);
  const double r = circle->circle_radius(1);
  // A centre on the circle counts as outside: a distance short of the radius by half of eps gives
  // -eps/2, which is still above -eps.
  const bool a_out = std::hypot(pa.x - o.x, pa.y - o.y) - r > -eps;
  const bool b_out = std::hypot(pb.x - o.x, pb.y - o.y) - r > -eps;
  return a_out == b_out;
}

// Looks for C0 and a circle touching each other and both touching line L, with their centres on a
// line M square to L. Of the circles' tangency T and the incidences E and G that hold the centres
// on M, one follows from the rest, so one is released.
void zrv2_prune_tangent_pair_on_common_normal(ZRV2_g_node* c0, const ZRV2_flag& r,
                                              ZRV2_stack<ZRV2_d_node>* third_released) {
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> tangents;
  c0->collect_constraints_of_kind_marked(TANGENT, r, tangents);
  if (tangents.count() < 2) return;
  ZRV2_g_node* const centre = c0->find_centre_point(1);
  if (centre == nullptr) return;
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_g_node* const d_circle = far_node(tangents.at(i));
    ZRV2_d_node* const t = constraint_of(tangents.at(i));
    if (!is_circle(d_circle) || t == nullptr) continue;
    for (std::size_t j = 0; j < tangents.count(); ++j) {
      ZRV2_g_node* const l = far_node(tangents.at(j));
      if (!is_line(l)) continue;
      ZRV2_stack<ZRV2_h_node> d_tangents;
      d_circle->collect_constraints_of_kind(TANGENT, d_tangents);
      for (std::size_t k = 0; k < d_tangents.count(); ++k) {
        if (!in_class_of(far_node(d_tangents.at(k)), l)) continue;
        ZRV2_g_node* const d_centre = d_circle->find_centre_point(1);
        if (d_centre == nullptr) continue;
        ZRV2_h_node* e_link = nullptr;
        ZRV2_h_node* g_link = nullptr;
        ZRV2_g_node* const m = zrv2_find_line_through_centres(centre, d_centre, r, &e_link, &g_link);
        if (m == nullptr || m->opposite_direction_class(l) == 0) continue;
        ZRV2_d_node* const e = constraint_of(e_link);
        ZRV2_d_node* const g = constraint_of(g_link);
        // Null counts as released here too, so a configuration with two of T, E and G gone or
        // absent is left alone.
        if ((released(t) ? 1 : 0) + (released(e) ? 1 : 0) + (released(g) ? 1 : 0) >= 2) continue;
        ZRV2_d_node* const chosen = !r.is_marked(t) ? t : (!r.is_marked(e) ? e : g);
        if (chosen == nullptr) continue;
        if (third_released != nullptr) third_released->push(chosen);
        prune_with_mirrors(chosen, context_of(c0), nullptr);
      }
    }
  }
}

// Equal circles touching C0 from one side have their centres equally far from its centre: around
// radius 10, circles of radius 2 sit at 12 outside and at 8 inside. Once one centre is held on a
// circle K concentric with C0, the others' incidences on K add nothing. Popping one circle and
// scanning those left tries each pair once.
void zrv2_prune_equal_circles_around_circle(ZRV2_g_node* c0, const ZRV2_flag& r) {
  if (c0 == nullptr) return;
  ZRV2_stack<ZRV2_h_node> tangents;
  c0->collect_constraints_of_kind_marked(TANGENT, r, tangents);
  while (ZRV2_h_node* t = tangents.pop()) {
    ZRV2_g_node* const d_circle = far_node(t);
    if (!is_circle(d_circle)) continue;
    ZRV2_g_node* const d = d_circle->find_centre_point(1);
    if (d == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> on_d;
    d->collect_constraints_of_kind(COINCIDENT, on_d);
    ZRV2_h_node* k_link = nullptr;
    while (ZRV2_h_node* link = on_d.pop()) {
      ZRV2_g_node* const k = far_node(link);
      if (is_circle(k) && k->same_location_class(c0) != 0) {
        k_link = link;
        break;
      }
    }
    if (k_link == nullptr) continue;
    ZRV2_g_node* const k = far_node(k_link);
    for (std::size_t i = 0; i < tangents.count(); ++i) {
      ZRV2_g_node* const e_circle = far_node(tangents.at(i));
      if (!is_circle(e_circle) || e_circle->same_radius_class(d_circle) == 0) continue;
      ZRV2_g_node* const e = e_circle->find_centre_point(1);
      if (e == nullptr || !zrv2_centres_on_same_side(d, e, c0)) continue;
      ZRV2_stack<ZRV2_h_node> on_e;
      e->collect_constraints_of_kind(COINCIDENT, on_e);
      while (ZRV2_h_node* link = on_e.pop()) {
        if (!in_class_of(far_node(link), k)) continue;
        // The first centre's incidence on K is kept and serves as the start for the mirror
        // pruning.
        prune_with_mirrors(constraint_of(link), context_of(c0), constraint_of(k_link));
        break;
      }
    }
  }
}

// The popped tangency is kept and those of equal circles with centres on a parallel of L are
// released. Such a parallel lies wholly on one side of L, so no side test is needed as it is
// around a circle.
void zrv2_prune_equal_circles_along_line(ZRV2_g_node* l, const ZRV2_flag& r) {
  if (l == nullptr) return;
  ZRV2_stack<ZRV2_h_node> tangents;
  l->collect_constraints_of_kind(TANGENT, tangents);
  while (ZRV2_h_node* t = tangents.pop()) {
    ZRV2_d_node* const td = constraint_of(t);
    ZRV2_g_node* const d_circle = far_node(t);
    // The stack is filled once before the loop, so tangencies released for an earlier group can
    // still be in it and are passed over here.
    if (released(td) || !is_circle(d_circle)) continue;
    ZRV2_g_node* const d = d_circle->find_centre_point(1);
    if (d == nullptr) continue;
    ZRV2_stack<ZRV2_node> group;
    group.push(td);
    for (std::size_t i = 0; i < tangents.count(); ++i) {
      ZRV2_d_node* const t2 = constraint_of(tangents.at(i));
      ZRV2_g_node* const e_circle = far_node(tangents.at(i));
      if (released(t2) || !is_circle(e_circle) || e_circle->same_radius_class(d_circle) == 0) continue;
      ZRV2_g_node* const e = e_circle->find_centre_point(1);
      if (e == nullptr) continue;
      ZRV2_g_node* const m = zrv2_find_line_through_centres(d, e, r, nullptr, nullptr);
      if (m != nullptr && m->same_direction_class(l) != 0) group.push(t2);
    }
    // Every member but the first, from the second pushed to the newest.
    for (std::size_t i = group.count() - 1; i-- > 0;) {
      ZRV2_d_node* const x = static_cast<ZRV2_d_node*>(group.at(i));
      if (released(x)) continue;
      x->release_with_status(PRUNED);
      zrv2_mirror_prune_same_kind(x, &group, context_of(l), 1);
      zrv2_mirror_prune_equal_distances(x, &group, context_of(l));
    }
  }
}
