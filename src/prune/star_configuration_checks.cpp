#include "prune/star_configuration_checks.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "prune/cluster_memo.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

// Largest absolute cross product of unit directions at which a line still counts as running along
// the symmetry axis: two mirror points held on such lines slide along the axis together, so the
// mirror condition does not fix them.
constexpr double kAlongAxisCross = 0.2;

struct point_on_line {
  ZRV2_g_node* point;
  ZRV2_g_node* line;
};

// The point and the line of a COINCIDENT link between a POINT and a LINE (either end owning it).
bool point_on_line_of(ZRV2_h_node* link, point_on_line* out) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || d->kind != COINCIDENT) return false;
  ZRV2_g_node* const a = link->owner_node();
  ZRV2_g_node* const b = far_node(link);
  if (a == nullptr || b == nullptr) return false;
  if (a->kind() == kGKindPoint && b->kind() == kGKindLine) {
    *out = {a, b};
    return true;
  }
  if (a->kind() == kGKindLine && b->kind() == kGKindPoint) {
    *out = {b, a};
    return true;
  }
  return false;
}

bool unit_fixed_direction(ZRV2_g_node* line, ZRV2_vector_2d* unit) {
  ZRV2_vector_2d d;
  if (line->implied_fixed_direction(&d) == 0) return false;
  const double length = std::hypot(d.x, d.y);
  if (!(length > 0.0)) return false;
  *unit = ZRV2_vector_2d(d.x / length, d.y / length);
  return true;
}

bool one_direction_class(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a == b || (a->direction_class != 0 && a->direction_class == b->direction_class);
}

// A CIRCLE partner whose three freedoms are all still open (no radius or help node attached).
bool free_circle_partner(ZRV2_g_node* g) { return g->kind() == kGKindCircle && g->remaining_freedoms() == 3; }

// A public geometry held fixed: the clusters stop at such nodes and are anchored by them.
bool fixed_public(ZRV2_g_node* g) { return g->is_fixed(); }

}  // namespace

bool zrv2_symmetry_parallel_degenerate(ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* axis) {
  if (axis == nullptr || axis->kind() != kGKindLine) return false;
  ZRV2_vector_2d along;
  if (!unit_fixed_direction(axis, &along)) return false;
  for (std::size_t i = 0; i < links.count(); ++i) {
    point_on_line first{};
    if (!point_on_line_of(links.at(i), &first)) continue;
    ZRV2_vector_2d u;
    if (!unit_fixed_direction(first.line, &u) || std::fabs(u.x * along.y - u.y * along.x) > kAlongAxisCross) continue;
    for (std::size_t j = i + 1; j < links.count(); ++j) {
      point_on_line second{};
      if (!point_on_line_of(links.at(j), &second)) continue;
      if (second.point == first.point || zrv2_walk::same_identity_class(second.point, first.point)) continue;
      if (one_direction_class(first.line, second.line)) return true;
    }
  }
  return false;
}

// The linked groups of the two partners are collected with the owners marked first, so that neither
// group runs back through the node being placed; then the non-angular constraints from the first
// group into the second are pushed, and both groups are searched for a fixed public node.
bool zrv2_constraints_between_clusters(ZRV2_g_node* own_1, ZRV2_g_node* own_2, ZRV2_g_node* partner_1,
                                       ZRV2_g_node* partner_2, ZRV2_stack<ZRV2_d_node>& out) {
  if (own_1 == nullptr || own_2 == nullptr || partner_1 == nullptr || partner_2 == nullptr) return false;
  // Within a pass over the unknown list, clusters that no constraint joins are answered from the
  // pass's memory: a grid placing every point between the same two clusters walks them once.
  if (!free_circle_partner(partner_1) && !free_circle_partner(partner_2))
    if (ZRV2_cluster_memo* const memo = ZRV2_cluster_memo::running_for(own_1->dimension_system())) {
      bool anchored = false;
      if (memo->answer_unjoined(own_1, own_2, partner_1, partner_2, &anchored)) return anchored;
    }
  ZRV2_auto_reset_flag in_first(zrv2_walk::pool_of(own_1));
  ZRV2_auto_reset_flag in_second(zrv2_walk::pool_of(own_1));
  if (!zrv2_walk::usable(in_first) || !zrv2_walk::usable(in_second)) return false;
  in_first.mark(own_1);
  in_second.mark(own_2);
  ZRV2_stack<ZRV2_g_node> first_cluster;
  ZRV2_stack<ZRV2_g_node> second_cluster;
  partner_1->collect_linked_group(in_first, first_cluster);
  partner_2->collect_linked_group(in_second, second_cluster);
  in_first.clear_mark(own_1);
  in_second.clear_mark(own_2);
  // A free circle's cluster counts only through its own equivalence class: its radius is open, so
  // what hangs on the circle elsewhere does not move rigidly with its centre.
  const bool circle_1 = free_circle_partner(partner_1);
  const bool circle_2 = free_circle_partner(partner_2);
  bool anchored_1 = false;
  for (std::size_t i = 0; i < first_cluster.count(); ++i) {
    ZRV2_g_node* const x = first_cluster.at(i);
    if (circle_1 && !zrv2_walk::same_identity_class(x, partner_1)) continue;
    if (fixed_public(x)) anchored_1 = true;
    zrv2_walk::for_active_links(x->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d->is_angular() != 0) return;
      ZRV2_g_node* const y = far_node(link);
      if (y == nullptr || !in_second.is_marked(y)) return;
      if (circle_2 && !zrv2_walk::same_identity_class(y, partner_2)) return;
      out.push(d);
    });
  }
  bool anchored_2 = false;
  for (std::size_t i = 0; i < second_cluster.count() && !anchored_2; ++i)
    anchored_2 = fixed_public(second_cluster.at(i));
  return anchored_1 && anchored_2;
}
