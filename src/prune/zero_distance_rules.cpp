// Zero distances and circle coincidences: the plainest redundancies among points, lines and circles.
//  - L04: a rigid DISTANCE of zero between geometries the graph already holds together goes
//    (PRUNED); between two points or lines it becomes an IDENTICAL, between a point and a line a
//    COINCIDENT, and goes too.
//  - L60: a circle whose centre lies on the circle has radius zero, so every point on it is its
//    centre.
//  - L62/T02: a circle K centred on a circle G1, at the foot of G1's normal G3 (perpendicular to a
//    tangent G2 of G1), through a point G4 of G3 that lies on a circle G5 concentric with G1: K's
//    radius is the radial gap between G1 and G5 and K touches G5. The loop adds that TANGENT; the
//    tail then drops the coincidence of G4 with K, which the TANGENT and the rest imply.
//  - L63: the equal-offset circle rule, once per group of identical circles.

#include <cmath>

#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/redundancy_neighbour_passes.h"
#include "prune/closure_passes_common.h"
#include "prune/over_definition_rules.h"
#include "prune/zero_distance_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_closure;

namespace {

// The configuration of L62 needs K, G1 and G5: three circles.
constexpr int kCentredCircleMinimum = 3;
// P must lie on G1, G2 and G3.
constexpr int kCentreIncidenceMinimum = 3;

double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }

// Every node of a circular list, from the head, once; the next node is read before the callback.
template <class F>
void for_each_node(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    f(n);
    n = next;
  } while (n != nullptr && n != head);
}

// Runs `step` on the first circle (list order) of every identity group of the unknown list, under a
// scoped mark that is cleared from every group before it is given back.
template <class Step>
void once_per_circle_group(ZRV2_g_node_list* unknown, Step&& step) {
  ZRV2_g_node* first = nullptr;
  for_each_node(unknown, [&](ZRV2_node* n) {
    if (first == nullptr) first = n->as_g_node();
  });
  if (first == nullptr) return;
  ZRV2_auto_reset_flag mark(first);
  ZRV2_stack<ZRV2_g_node> groups;
  for_each_node(unknown, [&](ZRV2_node* n) {
    ZRV2_g_node* const g = n->as_g_node();
    if (!is_circle(g) || (zrv2_walk::usable(mark) && mark.is_marked(g))) return;
    if (zrv2_walk::usable(mark)) g->mark_identity_group(mark, &groups, nullptr);
    step(g);
  });
  while (ZRV2_g_node* g = groups.pop())
    if (mark.is_marked(g)) g->unmark_identity_group(mark, nullptr);
}

bool link_active(const ZRV2_h_node* link) { return link != nullptr && link->is_active(); }

}  // namespace

int zrv2_join_zero_distance_ends(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* internal) {
  if (a == nullptr || b == nullptr) return 0;
  if ((is_point(a) && is_point(b)) || (is_line(a) && is_line(b))) {
    if (one_class(a, b)) return 0;
    return a->add_constraint(IDENTICAL, b, internal, nullptr, nullptr) != nullptr ? 1 : 0;
  }
  if ((is_point(a) && is_line(b)) || (is_line(a) && is_point(b))) {
    if (lies_on(a, b)) return 0;
    return a->add_constraint(COINCIDENT, b, internal, nullptr, nullptr) != nullptr ? 1 : 0;
  }
  return 0;
}

int zrv2_prune_zero_distances(ZRV2_d_node_list* list, ZRV2_d_node_list* internal) {
  int pruned = 0;
  int added = 0;
  for_each_node(list, [&](ZRV2_node* n) {
    ZRV2_d_node* const d = n->as_d_node();
    if (d == nullptr) return;
    ZRV2_h_node* const first = d->first_link();
    ZRV2_h_node* const second = d->second_link();
    if (!link_active(first) && !link_active(second)) return;
    if (!d->test_flag(ZRV2_d_node::kRigidDimension) || d->kind != DISTANCE) return;
    // A minimum distance asks its ends to come as near as the other constraints let them, which is
    // no identity: joining them would over-define wherever they cannot meet.
    if (d->is_minimum_d_node() != 0) return;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (a == nullptr || b == nullptr) return;
    const double value = d->required_value();
    // A NaN value is no zero distance: the strict comparison refuses it.
    if (!(linear_of(a) > std::fabs(value))) return;
    if (d->is_directed() != 0 && !(is_line(a) && is_line(b))) return;
    if (one_class(a, b) || lies_on(a, b)) {
      if (d->release_with_status(PRUNED) != 0) ++pruned;
      return;
    }
    if (zrv2_join_zero_distance_ends(a, b, internal) != 0) {
      ++added;
      if (d->release_with_status(PRUNED) != 0) ++pruned;
    }
  });
  return pruned > 0 || added > 0 ? 1 : 0;
}

int zrv2_join_points_on_zero_circle(ZRV2_g_node* circle, ZRV2_g_node* centre, ZRV2_d_node_list* internal) {
  int added = 0;
  for (const Incidence& c : coincidences(circle)) {
    ZRV2_g_node* const g = c.far;
    if (!is_point(g) || one_class(g, centre) || g->all_fixed_or_any_movable(centre) == 0) continue;
    if (g->add_constraint(IDENTICAL, centre, internal, nullptr, nullptr) != nullptr) added = 1;
  }
  return added;
}

int zrv2_prune_circle_centre_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                    ZRV2_manager_globals* context) {
  if (unknown == nullptr || context == nullptr) return 0;
  ZRV2_auto_flag mark(&context->flag_pool);
  if (!zrv2_walk::usable(mark)) return 0;
  ZRV2_stack<ZRV2_g_node> remembered;
  int result = 0;
  for_each_node(unknown, [&](ZRV2_node* n) {
    ZRV2_g_node* const k = n->as_g_node();
    if (!is_circle(k) || mark.is_marked(k)) return;
    k->mark_identity_group(mark, nullptr, nullptr);
    remembered.push(k);
    if (ZRV2_g_node* const fixed = k->find_fixed_through_identities(nullptr, nullptr)) {
      ZRV2_geometry* const g = fixed->geometry_object();
      // A fixed circle of true size keeps its radius: its centre cannot lie on it.
      if (g != nullptr && std::fabs(g->circle_radius(1)) > context->linear_resolution) return;
    }
    ZRV2_g_node* const centre = k->find_centre_point(0);
    if (centre != nullptr && lies_on(centre, k) && zrv2_join_points_on_zero_circle(k, centre, internal) != 0)
      result = 1;
  });
  while (ZRV2_g_node* k = remembered.pop())
    if (mark.is_marked(k)) k->unmark_identity_group(mark, nullptr);
  return result;
}

int zrv2_prune_point_circle_coincidences_at_circle(ZRV2_g_node* k, ZRV2_d_node_list* internal) {
  if (k == nullptr || k->global_data == nullptr || k->global_data->circles < kCentredCircleMinimum) return 0;
  ZRV2_g_node* const p = k->find_centre_point(0);
  if (p == nullptr) return 0;
  const Incidences s1 = coincidences(p);
  const Incidences s2 = coincidences(k);
  if (s1.size() < static_cast<std::size_t>(kCentreIncidenceMinimum) || s2.empty()) return 0;
  int changed = 0;
  for (const Incidence& e1 : s1) {
    ZRV2_g_node* const g1 = e1.far;
    if (!is_circle(g1) || one_class(g1, k)) continue;
    for (const Incidence& e2 : s1) {
      ZRV2_g_node* const g2 = e2.far;
      if (!is_line(g2) || zrv2_find_tangent_in_class(g2, g1, nullptr, nullptr) == 0) continue;
      for (const Incidence& e3 : s1) {
        ZRV2_g_node* const g3 = e3.far;
        if (!is_line(g3) || !perpendicular_by_class(g3, g2)) continue;
        for (const Incidence& e4 : s2) {
          ZRV2_g_node* const g4 = e4.far;
          if (!link_active(e4.link) || !is_point(g4) || one_class(g4, p)) continue;
          ZRV2_d_node* const d34 = coincident_between(g4, g3);
          if (d34 == nullptr) continue;
          for (const Incidence& e5 : coincidences(g4)) {
            ZRV2_g_node* const g5 = e5.far;
            if (!is_circle(g5) || one_class(g5, k) || one_class(g5, g1) || !in_location_class(g5, g1)) continue;
            const bool tangent = zrv2_find_tangent_in_class(k, g5, nullptr, nullptr) != 0;
            if (internal != nullptr) {
              if (tangent) continue;
              ZRV2_d_node* const t = k->new_constraint(g5, TANGENT, internal, nullptr, 1, nullptr);
              if (t == nullptr) continue;
              t->reset_for_evaluation(0);
              t->compute_alignment();
              changed = 1;
              continue;
            }
            if (!tangent) continue;
            if (e4.d->release_with_status(PRUNED) != 0) changed = 1;
            ZRV2_stack<ZRV2_node> evidence;
            for (ZRV2_d_node* d : {e4.d, e1.d, e2.d, e3.d, e5.d, d34}) push_if(evidence, d);
            zrv2_mirror_prune_same_kind(e4.d, &evidence, k->context, 1);
            break;
          }
        }
      }
    }
  }
  return changed;
}

int zrv2_prune_point_circle_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                         ZRV2_manager_globals* /*context*/) {
  int result = 0;
  once_per_circle_group(unknown, [&](ZRV2_g_node* k) {
    if (zrv2_prune_point_circle_coincidences_at_circle(k, internal) != 0) result = 1;
  });
  return result;
}

int zrv2_prune_circle_rule(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_manager_globals* /*context*/) {
  int result = 0;
  once_per_circle_group(unknown, [&](ZRV2_g_node* k) {
    if (zrv2_circle_equal_offset_rule(k, internal) > 0) result = 1;
  });
  return result;
}
