// The symmetry rule of the over-definition loop: the order of its passes, the gate on the count of
// SYMMETRIC constraints, and its first pass, which puts a circle's centre on the axis when two
// mirrored points lie on the circle (the centre of a circle through a point and its mirror image
// lies on the perpendicular bisector of the two, which is the axis).

#include <cmath>
#include <cstdint>

#include "evaluate/model_statistics.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/closure_passes_common.h"
#include "prune/over_definition_rules.h"
#include "prune/symmetry_passes.h"
#include "zrv/zrv_enums.h"

using V = ZRV2_vector_2d;
using namespace zrv2_closure;

namespace {

// Kinds that stand for no geometry of their own (numbers, vectors, stars, chains, loop hubs).
bool ordinary_kind(const ZRV2_g_node* g) {
  const int k = g->kind();
  return !(k >= kGKindNumber && k <= kGKindStarNode) && !(k >= kGKindChain && k <= kGKindHxbLoopHubNode);
}
bool fixed_ordinary(ZRV2_g_node* g) { return g != nullptr && ordinary_kind(g) && g->is_fixed(); }

double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
V reference_point_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reference_point(p, 1);
  return p;
}
using zrv2_vec::cross;

// The constraints of a list in list order; the walk reads the successor first, so a constraint the
// visitor adds (at the list's end) is not visited in this walk.
template <class F>
void for_each_constraint(ZRV2_d_node_list* list, F&& visit) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* node = head;
  do {
    ZRV2_node* const next = node->next;
    if (ZRV2_d_node* const d = node->as_d_node()) visit(d);
    node = next;
  } while (node != nullptr && node != head);
}

// -1 when the linear resolution exceeds the signed height (on the axis or on its negative side),
// else +1.
int side_sign(double height, double linear) { return linear > height ? -1 : 1; }

// The geometry whose fixed place tells whether circle C's centre can lie on the axis at all.
ZRV2_g_node* fixed_reference_of_centre(ZRV2_g_node* circle, ZRV2_g_node* centre, ZRV2_g_node* axis) {
  if (centre != nullptr && (centre->is_fixed() || centre->is_fixed_or_identified() != 0)) return centre;
  if (ZRV2_g_node* const f = zrv2_fixed_concentric_geometry(circle)) return f;
  return zrv2_fixed_concentric_mirror(circle, axis);
}

// A fixed reference of the centre lies off a positioned axis: the centre cannot be on the axis.
bool centre_ruled_out(ZRV2_g_node* circle, ZRV2_g_node* centre, ZRV2_g_node* x) {
  ZRV2_geometry* const axis = x->geometry_object();
  if (axis == nullptr || !zrv2_symmetry_axis_is_positioned(x)) return false;
  ZRV2_g_node* const f = fixed_reference_of_centre(circle, centre, x);
  return f != nullptr && zrv2_distance_point_to_geometry(reference_point_of(f), axis) > linear_of(x);
}

// The centre lies on the axis now, or the mirrored points a and b are not both on one side of it
// (a point on the axis counts with the negative side).
bool centre_on_axis_or_points_across(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* x) {
  ZRV2_geometry* const axis = x->geometry_object();
  ZRV2_geometry* const circle = c->geometry_object();
  if (axis == nullptr || circle == nullptr) return false;
  const double linear = linear_of(x);
  V p;
  V d;
  V centre;
  axis->line_point(p, 1);
  axis->reference_direction(d, 1);
  const double length = std::hypot(d.x, d.y);
  if (!(length > 0.0)) return false;
  d = V(d.x / length, d.y / length);
  circle->circle_center(centre, 1);
  if (std::fabs(cross(V(centre.x - p.x, centre.y - p.y), d)) <= linear) return true;
  const V pa = reference_point_of(a);
  const V pb = reference_point_of(b);
  const double ha = cross(V(pa.x - p.x, pa.y - p.y), d);
  const double hb = cross(V(pb.x - p.x, pb.y - p.y), d);
  return side_sign(ha, linear) != side_sign(hb, linear);
}

}  // namespace

bool zrv2_symmetry_axis_is_positioned(ZRV2_g_node* axis) {
  if (axis == nullptr) return false;
  if (fixed_ordinary(axis) || axis->is_fixed_or_identified() != 0) return true;
  ZRV2_g_node* first_fixed = nullptr;
  for (const Incidence& on : coincidences(axis)) {
    if (!is_point(on.far) || !on.far->is_fixed()) continue;
    if (first_fixed == nullptr) {
      first_fixed = on.far;
      continue;
    }
    if (!lies_on(on.far, first_fixed)) return true;  // two distinct fixed points hold the axis
  }
  return false;
}

ZRV2_g_node* zrv2_fixed_concentric_geometry(ZRV2_g_node* circle) {
  if (circle == nullptr) return nullptr;
  ZRV2_stack<ZRV2_g_node> group;
  circle->collect_concentric_group(1, group);
  for (std::size_t i = 0; i < group.count(); ++i)
    if (fixed_ordinary(group.at(i))) return group.at(i);
  return nullptr;
}

ZRV2_g_node* zrv2_fixed_concentric_mirror(ZRV2_g_node* circle, ZRV2_g_node* axis) {
  if (circle == nullptr || axis == nullptr) return nullptr;
  ZRV2_stack<ZRV2_g_node> group;
  circle->collect_concentric_group(1, group);
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const image = zrv2_find_mirror_image(group.at(i), axis, 0, nullptr);
    if (image == nullptr) continue;
    if (ZRV2_g_node* const f = zrv2_fixed_concentric_geometry(image)) return f;
  }
  return nullptr;
}

int zrv2_prune_symmetry_circle_centre_on_axis(ZRV2_g_node_list* /*unknown*/, ZRV2_d_node_list* list) {
  int result = 0;
  // Identity clusters whose incidences hold no circle: a chain of mirror images puts every other
  // point in one cluster, which is then collected once, not once per spoke.
  ZRV2_quiet_clusters without_circle;
  for_each_constraint(list, [&](ZRV2_d_node* spoke) {
    if (spoke->kind != AXIS_SYMMETRY) return;
    ZRV2_g_node* const a = spoke->get_star_first_end();
    ZRV2_g_node* const b = spoke->get_star_second_end();
    ZRV2_g_node* const x = spoke->get_star_third_end();
    if (!is_point(a) || b == nullptr || x == nullptr || one_class(a, b)) return;
    if (without_circle.holds(a)) return;
    const Incidences a_links = collect(a, COINCIDENT, without_circle);
    bool circle_met = false;
    for (const Incidence& on_a : a_links) circle_met = circle_met || is_circle(on_a.far);
    if (!circle_met) return;
    // A circle's centre may be made or put on the axis below: what was found quiet is asked again.
    without_circle.forget();
    const Incidences b_links = coincidences(b);
    for (const Incidence& on_a : a_links) {
      ZRV2_g_node* const c = on_a.far;
      if (!is_circle(c)) continue;
      for (const Incidence& on_b : b_links) {
        if (c->identity_class <= 0 || c->identity_class != on_b.far->identity_class) continue;
        ZRV2_g_node* centre = c->find_centre_point(0);
        if (centre != nullptr && lies_on(centre, x)) break;  // already on the axis
        if (centre_ruled_out(c, centre, x)) break;
        if (!centre_on_axis_or_points_across(a, b, c, x)) continue;
        if (centre == nullptr) centre = c->create_centre_point(list);
        if (centre != nullptr && x->new_constraint(centre, COINCIDENT, list, nullptr, 1, nullptr) != nullptr)
          result = 1;
        break;
      }
    }
  });
  return result;
}

int zrv2_prune_symmetry(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                        ZRV2_manager_globals* context, ZRV2_model_statistics* counts) {
  if (zrv2_prune_symmetry_circle_centre_on_axis(unknown, internal) != 0) return 1;
  if (zrv2_prune_symmetry_double_axis(unknown, internal, context) != 0) return 1;
  if (zrv2_prune_symmetry_axis_pairs(internal, internal) != 0) return 1;
  int stop = 0;
  const int star_pairs = zrv2_prune_symmetry_star_pairs(internal, context, &stop);
  if (stop != 0) return star_pairs;
  int changed = star_pairs;
  changed |= zrv2_prune_symmetry_spline_pairs(unknown, internal, context);
  changed |= zrv2_prune_symmetry_chords(unknown, internal, context);
  if (counts == nullptr || counts->symmetrics == 0) return changed != 0 ? 1 : 0;
  changed |= zrv2_prune_symmetry_colocated_pairs(internal);
  if (context != nullptr) {
    // One mark and one stack for both lists, so a constraint met in either is handled once.
    ZRV2_auto_flag mark(&context->flag_pool);
    ZRV2_stack<ZRV2_node> marked;
    changed |= zrv2_prune_symmetry_mirrored_constraints(constraints, internal, mark, marked);
    changed |= zrv2_prune_symmetry_mirrored_constraints(internal, internal, mark, marked);
    while (marked.count() > 0) mark.clear_mark(marked.pop());
  }
  changed |= zrv2_prune_symmetry_point_pairs(constraints, internal);
  changed |= zrv2_prune_symmetry_point_pairs(internal, internal);
  changed |= zrv2_prune_symmetry_shared_axis(internal);
  changed |= zrv2_prune_symmetry_direction_pairs(internal, internal);
  changed |= zrv2_prune_symmetry_dispatch(constraints, internal);
  changed |= zrv2_prune_symmetry_dispatch(internal, internal);
  changed |= zrv2_prune_symmetry_coincident_points(unknown, internal);
  changed |= zrv2_prune_symmetry_equidistant_lines(internal);
  changed |= zrv2_prune_symmetry_circles(unknown, internal, context);
  changed |= zrv2_prune_symmetry_point_distances(constraints, internal);
  changed |= zrv2_prune_symmetry_point_distances(internal, internal);
  changed |= zrv2_prune_symmetry_point_spokes(constraints, internal);
  changed |= zrv2_prune_symmetry_point_spokes(internal, internal);
  changed |= zrv2_prune_symmetry_identity_groups(unknown, internal, context);
  return changed != 0 ? 1 : 0;
}
