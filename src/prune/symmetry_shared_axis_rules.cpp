// Passes of the symmetry rule that relate the pairs of one axis to each other and to nearby geometry.
//
// Shared axis: a reflection maps positions and directions one to one, so two geometries of
// different pairs about one axis that share a position have partners that share one too, and two
// that are parallel (or perpendicular) have partners that are parallel (perpendicular).
// Direction pairs: each mirrored pair with a direction is handed on to the direction images of the
// symmetry chains.
// Equidistant lines: two lines at distances of one equality group from two mirrored lines, on the
// sides that the reflection maps onto each other, are mirror images as well.
// Circle radii: two mirrored circles with centres on a line perpendicular to the axis; a circle
// centred on that line and tangent to a line parallel to it that touches the first circle has the
// radius of the first circle, which is the radius of its mirror image.

#include <cstdlib>
#include <memory>
#include <vector>

#include "foundation/containers/heap_sort.h"
#include "foundation/containers/small_array.h"
#include "geometry/objects/point_line_circle.h"
#include "manager/auto_flag.h"
#include "nodes/geometry/star_services.h"
#include "prune/symmetry_chains.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_pass_common.h"
#include "prune/symmetry_passes.h"

using namespace zrv2_symmetry_pass;
using V = ZRV2_vector_2d;

namespace {

ZRV2_d_node* add(ZRV2_g_node* u, int kind, ZRV2_g_node* v, ZRV2_d_node_list* list) {
  return u->add_constraint(kind, v, list, nullptr, nullptr);
}

// The entries of one axis: the geometry, its partner and whether it was keyed by position.
struct AxisEntries {
  explicit AxisEntries(int room) : keys(room), geometries(room), partners(room), order(room), by_position(room) {}
  ZRV2_small_array<int> keys;
  ZRV2_small_array<ZRV2_g_node*> geometries;
  ZRV2_small_array<ZRV2_g_node*> partners;
  ZRV2_small_array<int> order;
  ZRV2_small_array<int> by_position;
  int count = 0;

  void append(int key, ZRV2_g_node* g, ZRV2_g_node* partner, bool position) {
    keys[count] = key;
    geometries[count] = g;
    partners[count] = partner;
    by_position[count] = position ? 1 : 0;
    order[count] = count;
    ++count;
  }
};

bool same_set(ZRV2_g_node* w, ZRV2_g_node* w0) {
  ZRV2_g_node* const set = w->containing_set(0);
  return set != nullptr && set == w0->containing_set(0);
}

// The partner of a later entry of a run against the leader's partner.
int relate_partners(ZRV2_g_node* g, ZRV2_g_node* w, ZRV2_g_node* g0, ZRV2_g_node* w0, bool position,
                    ZRV2_d_node_list* list) {
  if (same_set(w, w0)) return 0;
  if (position) {
    if (w->same_location_class(w0) != 0 || w->all_fixed_or_any_movable(w0) == 0) return 0;
    return add(w, is_point(w) && is_point(w0) ? IDENTICAL : CONCENTRIC, w0, list) != nullptr ? 1 : 0;
  }
  if (same_direction(w, w0) || opposite_direction(w, w0)) return 0;
  return add(w, same_direction(g, g0) ? PARALLEL : PERPENDICULAR, w0, list) != nullptr ? 1 : 0;
}

int group_pairs_of_axis(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  ZRV2_auto_reset_flag mark(x);
  if (!zrv2_walk::usable(mark)) return 0;
  const Links pairs = links_of(x, AXIS_SYMMETRY);
  AxisEntries entries(2 * static_cast<int>(pairs.size()));
  for (const Link& pair : pairs) {
    ZRV2_g_node* const a = pair.d->get_star_first_end();
    ZRV2_g_node* const b = pair.d->get_star_second_end();
    if (a == nullptr || b == nullptr) continue;
    const std::pair<ZRV2_g_node*, ZRV2_g_node*> orders[2] = {{a, b}, {b, a}};
    for (auto [u, w] : orders) {
      if (mark.is_marked(u)) continue;
      u->mark_identity_group(mark, nullptr, nullptr);
      int key = 0;
      const bool position = zrv2_has_centre_kind(u);
      if (position) {
        key = u->location_class;
        if (ZRV2_g_node* const centre = u->find_centre_point(0)) u = centre;
        if (ZRV2_g_node* const centre = w->find_centre_point(0)) w = centre;
      } else {
        if (u->has_direction(1) == 0) continue;
        key = std::abs(u->direction_class);
      }
      if (key != 0) entries.append(key, u, w, position);
    }
  }
  zrv2_sort_by_int_keys(&entries.order[0], &entries.keys[0], entries.count);
  int result = 0;
  for (int start = 0; start < entries.count;) {
    int end = start + 1;
    while (end < entries.count && entries.keys[end] == entries.keys[start]) ++end;
    const int leader = entries.order[start];
    const bool position = entries.by_position[leader] != 0;
    for (int i = start + 1; i < end; ++i) {
      const int e = entries.order[i];
      // Location and direction classes are numbered apart: a key shared by one of each relates nothing.
      if ((entries.by_position[e] != 0) != position) continue;
      result |= relate_partners(entries.geometries[e], entries.partners[e], entries.geometries[leader],
                                entries.partners[leader], position, list);
    }
    start = end;
  }
  return result;
}

// Whether P (at an equal distance from A) and g (from B) lie on the sides that the reflection of A
// onto B maps onto each other.
bool on_mirrored_sides(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* p, ZRV2_g_node* g, ZRV2_g_node* x) {
  ZRV2_geometry* const axis = x->geometry_object();
  if (axis == nullptr || a->context == nullptr) return false;
  const std::unique_ptr<ZRV2_line> placed =
      ZRV2_line::construct_from_point_direction(line_point_of(b), direction_of(b), a->solve_state(), a->context);
  if (placed == nullptr) return false;
  placed->apply_placement_transform(axis);
  V placed_direction(1.0, 0.0);
  placed->reference_direction(placed_direction, 1);
  const double angular = angular_of(a);
  const double linear = linear_of(a);
  const bool kept = dot(unit(placed_direction), direction_of(a)) > -(angular * angular);
  const double e = cross(minus(line_point_of(p), line_point_of(a)), direction_of(a));
  const double i = cross(minus(line_point_of(g), line_point_of(b)), direction_of(b));
  const double j = e * i;
  return kept ? j <= -(linear * linear) : j >= linear * linear;
}

}  // namespace

// ---- Pass 10 ----

int zrv2_prune_symmetry_shared_axis(ZRV2_d_node_list* internal) {
  if (internal == nullptr || internal->head == nullptr) return 0;
  ZRV2_d_node* const first = internal->head->as_d_node();
  ZRV2_auto_reset_flag axes(first != nullptr ? first->first_end_node() : nullptr);
  if (!zrv2_walk::usable(axes)) return 0;
  int result = 0;
  walk_list(internal, [&](ZRV2_d_node* d) {
    if (d->kind != AXIS_SYMMETRY || !counts_and_active(d)) return false;
    ZRV2_g_node* const x = d->first_end_node();
    if (x == nullptr || axes.is_marked(x)) return false;
    x->mark_identity_group(axes, nullptr, nullptr);
    result |= group_pairs_of_axis(x, internal);
    return false;
  });
  return result;
}

// ---- Pass 11 ----

int zrv2_prune_symmetry_direction_pairs(ZRV2_d_node_list* walked, ZRV2_d_node_list* target) {
  int result = 0;
  walk_list(walked, [&](ZRV2_d_node* d) {
    if (d->kind != AXIS_SYMMETRY || !first_link_active(d) || d->star_in_state_2_or_3() == 0) return false;
    ZRV2_g_node* const a = d->get_star_first_end();
    ZRV2_g_node* const b = d->get_star_second_end();
    ZRV2_g_node* const x = d->first_end_node();
    if (a == nullptr || b == nullptr || x == nullptr || a->has_direction(1) == 0) return false;
    result |= zrv2_mirror_direction_images(a, x, b, target);
    result |= zrv2_mirror_direction_images(b, x, a, target);
    return false;
  });
  return result != 0 ? 1 : 0;
}

// ---- Pass 14 ----

int zrv2_prune_symmetry_equidistant_lines(ZRV2_d_node_list* internal) {
  int result = 0;
  walk_list(internal, [&](ZRV2_d_node* d) {
    if (d->kind != AXIS_SYMMETRY) return false;
    ZRV2_g_node* const star = d->get_star_node();
    ZRV2_g_node* const a = zrv2_star_first_end(star);
    ZRV2_g_node* const b = zrv2_star_second_end(star);
    ZRV2_g_node* const x = d->get_star_third_end();
    if (!is_line(a) || !is_line(b) || x == nullptr) return false;
    const Links at_b = links_of(b, DISTANCE);
    for (const Link& s : links_of(a, DISTANCE)) {
      ZRV2_g_node* const p = s.far;
      if (!zrv2_is_equal_distance_member(s.d) || !is_line(p) || one_class(p, b)) continue;
      for (const Link& t : at_b) {
        if (!zrv2_is_equal_distance_member(t.d) || t.d->get_equal_group_node() != s.d->get_equal_group_node()) continue;
        ZRV2_g_node* const g = t.far;
        if (!is_line(g) || one_class(g, a) || one_class(g, b) || one_class(g, p)) continue;
        if (p->mirrors_through(g, x) != 0 || p->all_fixed_or_any_movable_3(g, x) == 0) continue;
        if (!on_mirrored_sides(a, b, p, g, x)) continue;
        if (p->new_constraint(g, SYMMETRIC, internal, x, 1, nullptr) != nullptr) result = 1;
      }
    }
    return false;
  });
  return result;
}

// ---- Pass 15 ----

int zrv2_prune_symmetry_tangent_circle_radius(ZRV2_g_node* c, ZRV2_d_node_list* list) {
  if (c == nullptr) return 0;
  ZRV2_g_node* const z = c->find_centre_point(0);
  if (z == nullptr) return 0;
  int result = 0;
  for (const Link& spoke : links_of(c, SYMMETRY)) {
    ZRV2_g_node* const d = spoke.link->star_partner();
    ZRV2_g_node* const y = spoke.d->get_star_third_end();
    ZRV2_g_node* const zd = d != nullptr ? d->find_centre_point(0) : nullptr;
    if (zd == nullptr || y == nullptr) continue;
    ZRV2_g_node* const l = line_of(z, zd);
    if (l == nullptr || !opposite_direction(l, y)) continue;
    for (const Link& touch : links_of(c, TANGENT)) {
      ZRV2_g_node* const t = touch.far;
      if (!is_line(t) || !same_direction(t, l) || one_class(t, l)) continue;
      for (const Link& other : links_of(t, TANGENT)) {
        ZRV2_g_node* const e = other.far;
        if (!is_circle(e) || e->same_radius_class(d) != 0 || one_class(e, c) || one_class(e, d)) continue;
        ZRV2_g_node* const ze = e->find_centre_point(0);
        if (ze == nullptr || !lies_on(ze, l)) continue;
        if (add(e, EQUAL_RADIUS, d, list) != nullptr) result = 1;
      }
    }
  }
  return result;
}

int zrv2_prune_symmetry_circles(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_manager_globals* context) {
  if (unknown == nullptr || context == nullptr || unknown->head == nullptr) return 0;
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  if (!zrv2_walk::usable(mark)) return 0;
  int result = 0;
  ZRV2_node* const head = unknown->head;
  ZRV2_node* node = head;
  do {
    ZRV2_node* const next = node->next;
    ZRV2_g_node* const c = node->as_g_node();
    if (is_circle(c) && !mark.is_marked(c)) {
      c->mark_identity_group(mark, nullptr, nullptr);
      result |= zrv2_prune_symmetry_tangent_circle_radius(c, internal);
    }
    node = next;
  } while (node != nullptr && node != head);
  return result;
}
