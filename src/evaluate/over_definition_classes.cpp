// Identity-class renumbering, class numbering and the releases of the over-definition pass.

#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "foundation/containers/short_list.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_kinds::is_curve_kind;

bool first_link_active(const ZRV2_d_node* d) {
  const ZRV2_h_node* const link = d->first_link();
  return link != nullptr && link->is_active();
}

// The dimension nodes of a list, in list order, taken before a pass that may change them.
ZRV2_short_list<ZRV2_d_node*> snapshot(ZRV2_d_node_list* list) {
  ZRV2_short_list<ZRV2_d_node*> out;
  if (list == nullptr) return out;
  list->for_each_flat([&](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->to_d_node()) out.push_back(d);
  });
  return out;
}

// The two end geometries have directions that agree within the angular resolution.
bool ends_parallel(ZRV2_d_node* d, double angular) {
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr || a->has_direction(0) == 0 || b->has_direction(0) == 0) return false;
  ZRV2_position_record pa, pb;
  a->position_record(pa, 0);
  b->position_record(pb, 0);
  const double cross = pa.direction.x * pb.direction.y - pa.direction.y * pb.direction.x;
  return std::fabs(cross) <= angular;
}

}  // namespace

// The renumbering at the top of every pass numbers without pruning: identity classes spread through
// every identity link, held or not (so that an identity a rule has just added joins its two ends),
// and a link that would close a cycle is left as it is.
constexpr int kNumberWithoutPruning = 2;

int ZRV2_idimension_system::renumber_identity_classes() {
  if (unknown_list.head == nullptr) return 0;
  unknown_list.clear_marks();
  int next = 1;
  if (counts.fixed_geometries > 0 || counts.frozen_geometries > 0) {
    // Fixed and frozen geometry first, each flooding a fresh class through its identity links.
    unknown_list.for_each_flat([&](ZRV2_g_node* g) {
      if (zrv2_is_internal_kind(g->kind())) return;
      if (g->fixity != kFixityFixed && g->fixity != kFixityFrozen) return;
      if (g->identity_class != 0) return;
      next += g->set_identity_class(next, kNumberWithoutPruning, nullptr);
    });
    unknown_list.clear_marks();
  }
  // Everything in list order; curves after all other nodes, in the order met.
  ZRV2_stack<ZRV2_g_node> curves;
  std::vector<ZRV2_g_node*> curve_order;
  unknown_list.for_each_flat([&](ZRV2_g_node* g) {
    if (is_curve_kind(g->kind())) {
      curve_order.push_back(g);
      return;
    }
    next = g->number_identity(next, kNumberWithoutPruning);
  });
  // The stack hands out its newest entry first: pushed in reverse, the first curve met goes first.
  for (std::size_t i = curve_order.size(); i-- > 0;) curves.push(curve_order[i]);
  if (!curves.empty()) next = zrv2_number_curve_identities(curves, next);
  resolved_list.for_each_flat([&](ZRV2_g_node* g) { g->identity_class = next++; });
  return next;
}

void ZRV2_idimension_system::number_geometry_classes(int mode, int* first, int* second, int* third) {
  int f = 0, s = 0, t = 0;
  if (unknown_list.head != nullptr) {
    const int include_members = mode != 0 ? 1 : 0;
    unknown_list.clear_class_numbers(0);
    if (counts.fixed_geometries > 0 || counts.frozen_geometries > 0) {
      // Numbering with removal: constraints joining two nodes of one class are released.
      int next = 1;
      int radius = 1;
      unknown_list.for_each_flat([&](ZRV2_g_node* g) {
        if (zrv2_is_internal_kind(g->kind())) return;
        int perpendicular = 0;
        next = g->number_classes(next, &radius, &perpendicular, 0, include_members);
      });
      unknown_list.clear_class_numbers(0);
    }
    // Numbering without removal: classes spread through every constraint that makes them equal
    // (PARALLEL, PERPENDICULAR, CONCENTRIC, equal sizes, identity links), held or not.
    int next = 1;
    int radius = 1;
    unknown_list.for_each_flat([&](ZRV2_g_node* g) {
      int perpendicular = 0;
      next = g->number_classes(next, &radius, &perpendicular, 2, include_members);
    });
    // Classes merged during the walk leave numbers unused: the first count is the classes in use.
    ZRV2_short_list<std::int32_t> used;
    unknown_list.for_each_deep([&](ZRV2_g_node* g) {
      if (g->direction_class != 0) used.push_back(g->direction_class < 0 ? -g->direction_class : g->direction_class);
      if (g->location_class != 0) used.push_back(g->location_class);
    });
    std::sort(used.begin(), used.end());
    f = static_cast<int>(std::unique(used.begin(), used.end()) - used.begin());
    s = radius - 1;
    t = next - 1;
  }
  if (first != nullptr) *first = f;
  if (second != nullptr) *second = s;
  if (third != nullptr) *third = t;
}

void ZRV2_idimension_system::store_class_counts(int first, int second, int third) {
  balance_extra = first + second;
  balance_reserved = third;
}

void ZRV2_idimension_system::release_by_solving_class(ZRV2_d_node_list* list, ZRV2_node_list* new_list) {
  ZRV2_manager_globals* const ctx = context();
  const double angular = zrv2_angular_resolution(ctx);
  for (ZRV2_d_node* const d : snapshot(list)) {
    if (!first_link_active(d) || d->kind == PARAMETER_VALUE) continue;
    const int solving = d->solving_class();
    int status = 0;
    if (solving == 3) continue;
    if (solving == 2) {
      if (new_list != nullptr && d->allows_fixed_parallel() != 0 && ends_parallel(d, angular))
        d->first_end_node()->add_constraint(PARALLEL, d->second_end_node(), new_list, nullptr, nullptr);
      if (d->is_valueless_type() != 0 && d->check_satisfied(ctx, 0) != 0) {
        d->d_flags |= ZRV2_d_node::kHeld;
        d->set_status(BETWEEN_FIXED, 0);
        continue;
      }
      status = BETWEEN_FIXED;
    } else if (solving == 1) {
      status = BETWEEN_FIXED;
    } else if (solving == 0) {
      status = BETWEEN_SET_MEMBERS;
    } else {
      continue;
    }
    if (d->kind == EQUAL_RADIUS && d->exempt_from_release() != 0) continue;
    d->release_with_status(PRUNED);
    ZRV2_node* target = d;
    if (d->kind == AXIS_SYMMETRY) {
      if (ZRV2_g_node* const star = d->get_star_node()) target = star;
    } else if (d->kind == EQUAL_RELATIVE_TRANSFORM_CEN) {
      if (ZRV2_d_node* const transform = d->as_equal_relative_transform()) target = transform;
    }
    target->set_status(status, 0);
    if (d->kind == CURVE_LENGTH) d->update_arc_length();
  }
}

void ZRV2_idimension_system::release_rigid_equal_distance_chains() {
  ZRV2_manager_globals* const ctx = context();
  if (ctx == nullptr) return;
  const double linear = ctx->linear_resolution;
  ZRV2_auto_reset_flag visited(&ctx->flag_pool);
  std::vector<ZRV2_d_node*> group;
  std::vector<ZRV2_d_node*> in_set;
  unknown_list.for_each_flat([&](ZRV2_g_node* g) {
    ZRV2_g_node* const node = g->as_equal_dist();
    if (node == nullptr) return;
    ZRV2_stack<ZRV2_h_node> links;
    node->collect_equality_constraints(links);
    group.clear();
    for (std::size_t i = links.count(); i-- > 0;) {
      ZRV2_v_node* const v = links.at(i)->node();
      if (ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr) group.push_back(d);
    }
    for (ZRV2_d_node* const d : group) {
      ZRV2_g_node* const a = d->first_end_node();
      ZRV2_g_node* const b = d->second_end_node();
      if (a == nullptr || b == nullptr) continue;
      ZRV2_g_node* const set = a->containing_set(1);
      if (set == nullptr || set != b->containing_set(1) || set->kind() != kGKindSet) continue;
      if (visited.is_marked(set)) continue;
      visited.mark(set);
      in_set.clear();
      for (ZRV2_d_node* const e : group) {
        ZRV2_g_node* const ea = e->first_end_node();
        ZRV2_g_node* const eb = e->second_end_node();
        if (ea != nullptr && eb != nullptr && ea->containing_set(1) == set && eb->containing_set(1) == set)
          in_set.push_back(e);
      }
      if (in_set.empty()) continue;
      ZRV2_d_node* reference = in_set.back();
      for (ZRV2_d_node* const e : in_set)
        if (e->kind != CONCENTRIC) {
          reference = e;
          break;
        }
      double reference_value = 0.0;
      if (reference->current_value(ctx, &reference_value) != 0) {
        bool agree = true;
        for (ZRV2_d_node* const e : in_set) {
          double value = 0.0;
          if (e == reference || e->current_value(ctx, &value) == 0) continue;
          if (std::fabs(value - reference_value) > linear) agree = false;
        }
        if (!agree) continue;
      }
      for (ZRV2_d_node* const e : in_set)
        if (e != reference) e->release_with_status(BETWEEN_SET_MEMBERS);
    }
  });
}

void ZRV2_idimension_system::drop_flagged_end_links(ZRV2_d_node_list* list) {
  for (ZRV2_d_node* const d : snapshot(list)) {
    if (!d->test_flag(ZRV2_d_node::kHeld) || !first_link_active(d)) continue;
    const bool coincident = d->kind == COINCIDENT && !d->test_flag(ZRV2_d_node::kIdentity);
    if (coincident || d->kind == TANGENT || d->kind == PARAMETER_VALUE) d->deactivate_ends();
  }
}
