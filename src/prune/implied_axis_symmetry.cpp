// Symmetry stars whose symmetry has degenerated into identity, coincidence or parallelism. A line is
// its own mirror image when it is the axis or crosses it at a right angle; two mirrored geometries at
// one place are one geometry and their centre lies on the axis; a directed geometry parallel to the
// axis has an image parallel to the axis too. The simpler fact replaces the spoke that implied it.

#include "prune/implied_axis_symmetry.h"

#include "evaluate/model_statistics.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/closure_passes_common.h"
#include "prune/equal_distance_common.h"
#include "prune/over_definition_rules.h"
#include "prune/symmetry_axis_rules.h"

using namespace zrv2_closure;

namespace {

using V = ZRV2_vector_2d;

bool movable(ZRV2_g_node* a, ZRV2_g_node* b) { return a->all_fixed_or_any_movable(b) != 0; }
bool live(const ZRV2_d_node* d) { return d != nullptr && d->first_link() != nullptr && d->first_link()->is_active(); }

bool add_identical(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  return a->add_constraint(IDENTICAL, b, list, nullptr, nullptr) != nullptr;
}

// Centre Z of a circle or ellipse (made when it has none) put on the axis, unless it already lies
// there or the two cannot move. 1 when the COINCIDENT was made.
int centre_onto_axis(ZRV2_g_node* a, ZRV2_g_node* x, ZRV2_d_node_list* list) {
  ZRV2_g_node* const z = a->centre_point(list, 0);
  if (z == nullptr || z->is_coincident_with(x, 0, nullptr) != 0 || !movable(x, z)) return 0;
  return x->new_constraint(z, COINCIDENT, list, nullptr, 1, nullptr) != nullptr ? 1 : 0;
}

V mirrored_direction(const V& v, const V& axis) {
  const double k = 2.0 * zrv2_eqd::dot(v, axis);
  return V(k * axis.x - v.x, k * axis.y - v.y);
}

// The centre of a round geometry with its current transform.
V centre_of_round(ZRV2_g_node* g) {
  V c;
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->circle_center(c, 1);
  return c;
}

}  // namespace

int zrv2_mirror_side_test(ZRV2_g_node* q1, ZRV2_g_node* q2, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* axis) {
  if (q1 == nullptr || q2 == nullptr || g1 == nullptr || g2 == nullptr || axis == nullptr) return 0;
  if (is_point(g1)) return 1;
  if (!is_circle(g1) || !is_circle(g2)) return 0;
  using namespace zrv2_eqd;
  const V d1 = line_direction_of(q1);
  const V d2 = line_direction_of(q2);
  const double s = dot(d1, mirrored_direction(d2, line_direction_of(axis))) < 0.0 ? -1.0 : 1.0;
  const double e1 = cross(minus(centre_of_round(g1), line_point_of(q1)), d1);
  const double e2 = cross(minus(centre_of_round(g2), line_point_of(q2)), d2);
  const double linear = linear_of(axis);
  return e2 * e1 * s <= linear * linear ? 1 : 0;
}

int zrv2_prune_implied_axis_symmetry_star(ZRV2_d_node* spoke, ZRV2_d_node_list* internal) {
  if (spoke == nullptr || spoke->kind != AXIS_SYMMETRY || !live(spoke)) return 0;
  ZRV2_g_node* const a = spoke->get_star_first_end();
  ZRV2_g_node* const b = spoke->get_star_second_end();
  ZRV2_g_node* const x = spoke->get_star_third_end();
  if (a == nullptr || b == nullptr || x == nullptr) return 0;
  if (is_line(a)) {
    if (one_class(a, b)) {
      // The line is its own image: it is the axis (parallel by class) or crosses it.
      if (!parallel_by_class(a, x) || !movable(a, x)) return 0;
      if (a != x && !one_class(a, x)) add_identical(a, x, internal);
      spoke->release_with_status(REDUNDANT);
      return 1;
    }
    if (!parallel_by_class(a, b) || !perpendicular_by_class(a, x) || !movable(a, b)) return 0;
    // Two parallel lines across the axis that mirror each other are one line.
    add_identical(a, b, internal);
    spoke->release_with_status(REDUNDANT);
    return 1;
  }
  if (is_circle(a)) {
    if (!in_location_class(a, b) || !movable(a, b)) return 0;
    add_identical(a, b, internal);
    spoke->release_with_status(REDUNDANT);
    centre_onto_axis(a, x, internal);
    return 1;
  }
  if (!is_kind(a, kGKindEllipse) || !in_location_class(a, b) || one_class(a, b)) return 0;
  int changed = 0;
  if (parallel_by_class(a, b) && (parallel_by_class(a, x) || perpendicular_by_class(a, x)) && movable(a, b)) {
    add_identical(a, b, internal);
    spoke->release_with_status(REDUNDANT);
    changed = 1;
  }
  return centre_onto_axis(a, x, internal) != 0 ? 1 : changed;
}

int zrv2_prune_implied_axis_symmetry(ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* internal,
                                     ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->symmetrics == 0 || internal == nullptr || internal->head == nullptr) return 0;
  int result = 0;
  ZRV2_node* const head = internal->head;
  ZRV2_node* node = head;
  do {
    // The successor is read first: constraints the body adds go to the list's end and are met on
    // the loop's next pass.
    ZRV2_node* const next = node->next;
    ZRV2_d_node* const d = node->as_d_node();
    if (d != nullptr && d->kind == AXIS_SYMMETRY && live(d) && zrv2_prune_implied_axis_symmetry_star(d, internal) != 0)
      result = 1;
    node = next;
  } while (node != nullptr && node != head);
  return result;
}

int zrv2_prune_symmetry_spoke_on_axis(ZRV2_d_node* spoke, ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_d_node_list* list) {
  if (spoke == nullptr || spoke->kind != SYMMETRY || g1 == nullptr || g2 == nullptr || !live(spoke)) return 0;
  ZRV2_g_node* const x = spoke->get_star_third_end();
  if (x == nullptr) return 0;
  if (g1->is_coincident_with(x, 0, nullptr) != 0 || g2->is_coincident_with(x, 0, nullptr) != 0) {
    // A geometry on the axis is its own image: the pair is one geometry and the spoke says no more.
    bool added = false;
    // Two fixed geometries become one only where they already lie together.
    if (!one_class(g1, g2) && zrv2_may_become_one(g1, g2)) added = add_identical(g1, g2, list);
    const bool released = spoke->release_with_status(REDUNDANT) != 0;
    // A released spoke is a change too (the rule loop must see it), also when the pair was one already.
    return added || released ? 1 : 0;
  }
  if (g1->has_direction(1) == 0) return 0;
  if (one_class(g1, g2) && parallel_by_class(g1, x) && is_line(g1) && movable(g1, x)) {
    add_identical(g1, x, list);
    spoke->release_with_status(REDUNDANT);
    return 1;
  }
  if (parallel_by_class(g1, g2)) return 0;
  ZRV2_g_node* candidate = nullptr;
  if (parallel_by_class(g1, x)) candidate = g2;
  else if (parallel_by_class(g2, x)) candidate = g1;
  else return 0;
  if (!movable(candidate, x) || perpendicular_by_class(candidate, x)) return 0;
  // The image of a geometry parallel to the axis is parallel to the axis too.
  return candidate->add_constraint(PARALLEL, x, list, nullptr, nullptr) != nullptr ? 1 : 0;
}

int zrv2_join_mirrored_perpendicular_lines(ZRV2_d_node* spoke, ZRV2_d_node_list* list) {
  if (spoke == nullptr || spoke->kind != SYMMETRY || !live(spoke)) return 0;
  ZRV2_h_node* const first = spoke->first_link();
  ZRV2_g_node* const g1 = first->owner_node();
  ZRV2_g_node* const g2 = first->star_partner();
  ZRV2_g_node* const x = spoke->get_star_third_end();
  if (g1 == nullptr || g2 == nullptr || x == nullptr || one_class(g1, g2)) return 0;
  ZRV2_stack<ZRV2_h_node> of_g1;
  ZRV2_stack<ZRV2_h_node> of_g2;
  zrv2_collect_cluster_constraints(g1, of_g1);
  zrv2_collect_cluster_constraints(g2, of_g2);
  int count = 0;
  for (std::size_t i = 0; i < of_g1.count(); ++i) {
    ZRV2_d_node* const c1 = zrv2_walk::constraint_of(of_g1.at(i));
    ZRV2_g_node* const q1 = zrv2_walk::far_node(of_g1.at(i));
    if (c1 == nullptr || (c1->kind != CONCENTRIC && c1->kind != COINCIDENT && c1->kind != TANGENT)) continue;
    if (!is_line(q1) || one_class(q1, g2) || one_class(q1, x)) continue;
    for (std::size_t j = 0; j < of_g2.count(); ++j) {
      ZRV2_d_node* const c2 = zrv2_walk::constraint_of(of_g2.at(j));
      ZRV2_g_node* const q2 = zrv2_walk::far_node(of_g2.at(j));
      if (c2 == nullptr || c2->kind != c1->kind || !is_line(q2)) continue;
      if (one_class(q2, x) || one_class(q2, q1)) continue;
      if (!movable(q1, q2) || q1->same_minor_radius_class(q2) != 0) continue;
      if (!perpendicular_by_class(q1, x) || !perpendicular_by_class(q2, x)) continue;
      if (zrv2_mirror_side_test(q1, q2, g1, g2, x) == 0) continue;
      if (add_identical(q1, q2, list)) ++count;
    }
  }
  return count;
}
