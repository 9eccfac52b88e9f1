// Consequences of instance relations (L36, T30, T69). When one geometry is the image of another under
// a pin hub's transform, relations between geometries hold between their images too: the centres of
// two instance circles are instances, and a CONCENTRIC, PARALLEL, PERPENDICULAR, COINCIDENT or TANGENT
// between two geometries holds between their images at one instance. The rules add those relations as
// internal constraints and instance relations, and drive the pattern pipeline at its places.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "foundation/containers/rbtree.h"
#include "graph/geometry_graph_algorithms.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/pattern_star.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/relative_transform_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/constraint_link_record.h"
#include "prune/hub_image_pairs.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "prune/recursion_budget_level.h"
#include "resolve/resolve_record.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::same_identity_class;

namespace {

// Budget spent per level of the centre walk and of the relation walk.
constexpr std::int32_t kCentreWalkBudget = 80;
constexpr std::int32_t kRelationWalkBudget = 140;

template <class F>
void for_each_geometry(ZRV2_g_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    if (ZRV2_g_node* const g = n->as_g_node()) f(g);
    n = next;
  } while (n != nullptr && n != head);
}

using zrv2_node_reads::is_circle;
bool is_hub_spoke_kind(int kind) {
  return kind == PATTERN || kind == EQUAL_RELATIVE_TRANSFORM_END || kind == EQUAL_RELATIVE_TRANSFORM_CEN;
}
ZRV2_pin_hub* as_hub(ZRV2_g_node* g) {
  ZRV2_g_node* const h = g != nullptr ? g->as_pin_hub() : nullptr;
  return h != nullptr ? static_cast<ZRV2_pin_hub*>(h) : nullptr;
}

// ---- centre propagation ----

struct centre_record {
  ZRV2_pin_hub* hub;
  ZRV2_stack<ZRV2_g_node> marked;
  ZRV2_flag* mark;
  ZRV2_idimension_system* system;
};

int centre_walk(centre_record& r, ZRV2_g_node* a) {
  ZRV2_recursion_budget_level level(r.system, kCentreWalkBudget);
  if (!level.ok()) return 0;
  r.mark->mark(a);
  r.marked.push(a);
  std::vector<ZRV2_h_node*> links;
  zrv2_walk::for_active_links(a->end_links, [&](ZRV2_h_node* link) { links.push_back(link); });
  int changed = 0;
  for (ZRV2_h_node* link : links) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || !is_hub_spoke_kind(d->kind) || d->get_star_third_end() != r.hub) continue;
    ZRV2_g_node* const b = link->star_partner();
    if (!is_circle(b)) continue;
    ZRV2_g_node* const ca = a->find_centre_point(1);
    ZRV2_g_node* const cb = b->find_centre_point(1);
    std::int32_t k = 0;
    if (ca != nullptr && cb != nullptr && zrv2_find_hub_instance(a, b, r.hub, &k) != 0 &&
        zrv2_find_hub_instance(ca, cb, r.hub, nullptr) == 0 && zrv2_add_hub_instance(ca, cb, r.hub, k) != nullptr)
      changed = 1;
    if (!r.mark->is_marked(b) && centre_walk(r, b) != 0) changed = 1;
  }
  return changed;
}

int centre_propagation(ZRV2_pin_hub* hub) {
  ZRV2_auto_flag mark(zrv2_walk::pool_of(hub));
  if (mark.bit() == 0) return 0;
  centre_record r{hub, {}, &mark, hub->dimension_system()};
  std::vector<ZRV2_h_node*> links;
  zrv2_walk::for_all_links(hub->end_links, [&](ZRV2_h_node* link) { links.push_back(link); });
  int changed = 0;
  for (ZRV2_h_node* link : links) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || !is_hub_spoke_kind(d->kind)) continue;
    for (ZRV2_g_node* end : {d->get_star_first_end(), d->get_star_second_end()})
      if (is_circle(end) && !mark.is_marked(end) && centre_walk(r, end) != 0) changed = 1;
  }
  while (ZRV2_g_node* const g = r.marked.pop()) mark.clear_mark(g);
  return changed;
}

// ---- relation propagation ----

struct relation_record {
  ZRV2_d_node* source;
  int kind;
  int group_size;
  R8K_rbtree<ZRV2_int_pair, int> visited;
  ZRV2_auto_reset_flag* flag;
  ZRV2_stack<ZRV2_d_node>* made;
  ZRV2_idimension_system* system;
};

ZRV2_int_pair pair_key(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return ZRV2_int_pair{std::min(a->identity_class, b->identity_class), std::max(a->identity_class, b->identity_class)};
}

bool classes_imply(int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
  switch (kind) {
    case CONCENTRIC:
      return a->same_location_class(b) != 0;
    case PARALLEL:
      return a->same_direction_class(b) != 0;
    case PERPENDICULAR:
      return a->opposite_direction_class(b) != 0;
    default:
      return false;
  }
}

bool conflicting_directions(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_idimension_system* const system = b->dimension_system();
  if (system == nullptr) return false;
  for (const auto& p : system->direction_conflicts)
    if ((p.first == a->direction_class && p.second == b->direction_class) ||
        (p.first == b->direction_class && p.second == a->direction_class))
      return true;
  return false;
}

int relation_walk(relation_record& r, ZRV2_g_node* a, ZRV2_g_node* b);

int apply_pair(relation_record& r, ZRV2_g_node* a2, ZRV2_g_node* b2) {
  // 1.
  if (a2 == nullptr || b2 == nullptr || same_identity_class(a2, b2) || r.visited.contains(pair_key(a2, b2))) return 0;
  int changed = 0;
  // 2.
  ZRV2_d_node* e = zrv2_find_constraint_of_kind_to(a2, b2, r.kind, r.group_size);
  if (!classes_imply(r.kind, a2, b2)) {
    // 3.
    const bool both_fixed = a2->is_fixed_direct() && b2->is_fixed_direct() && !zrv2_is_internal_kind(a2->kind()) &&
                            !zrv2_is_internal_kind(b2->kind());
    const bool direction_kind = r.kind == PARALLEL || r.kind == PERPENDICULAR;
    if (!both_fixed && a2->all_fixed_or_any_movable(b2) != 0 && !(direction_kind && conflicting_directions(a2, b2))) {
      if (e == nullptr) {
        ZRV2_idimension_system* const system = b2->dimension_system();
        e = a2->add_constraint(r.kind, b2, system != nullptr ? &system->internal_d_list : nullptr, nullptr, nullptr);
        if (e != nullptr) changed = 1;
      }
      if (e != nullptr) {
        r.flag->mark(e);
        r.made->push(e);
      }
    }
  } else if (e != nullptr) {
    // 4.
    r.flag->mark(e);
    r.made->push(e);
  }
  // 5.
  if (relation_walk(r, a2, b2) != 0) changed = 1;
  return changed;
}

int relation_walk(relation_record& r, ZRV2_g_node* a, ZRV2_g_node* b) {
  // 1.
  ZRV2_recursion_budget_level level(r.system, kRelationWalkBudget);
  if (!level.ok()) return 0;
  // 2.
  r.visited.insert(pair_key(a, b), 1);
  // 3.
  const std::vector<ZRV2_h_node*> a_side = zrv2_pattern_rules::star_links_of(a);
  const std::vector<ZRV2_h_node*> b_side = zrv2_pattern_rules::star_links_of(b);
  int changed = 0;
  // 4. A on the axis of a hub of B's stars is its own image.
  for (std::size_t i = 0; i < b_side.size(); ++i) {
    ZRV2_h_node* const link = b_side[i];
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && zrv2_lies_on_hub_axis(a, d->get_star_third_end()) != 0 &&
        apply_pair(r, a, link->star_partner()) != 0)
      changed = 1;
  }
  // 5.
  for (std::size_t i = 0; i < a_side.size(); ++i) {
    ZRV2_h_node* const link = a_side[i];
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const h = d != nullptr ? d->get_star_third_end() : nullptr;
    ZRV2_pin_hub* const hub = as_hub(h);
    ZRV2_g_node* const a2 = link->star_partner();
    if (hub == nullptr || a2 == nullptr) continue;
    if (hub->kind() == kGKindLinearPattern && (r.kind == PARALLEL || r.kind == PERPENDICULAR)) continue;
    const std::int32_t k = d->is_same_transform_pair(link->owner_node(), a2);
    ZRV2_g_node* b2 = nullptr;
    if (zrv2_lies_on_hub_axis(b, h) != 0) {
      b2 = b;
    } else {
      for (std::size_t j = 0; j < b_side.size() && b2 == nullptr; ++j) {
        ZRV2_h_node* const bl = b_side[j];
        ZRV2_d_node* const bd = constraint_of(bl);
        ZRV2_g_node* const partner = bl->star_partner();
        if (bd == nullptr || partner == nullptr || bd->get_star_third_end() != h) continue;
        if (hub->same_instance(bd->is_same_transform_pair(bl->owner_node(), partner), k) != 0) b2 = partner;
      }
      if (b2 == nullptr) b2 = zrv2_hub_self_image(b, h, k);
    }
    if (b2 == nullptr) continue;
    if (apply_pair(r, a2, b2) != 0) changed = 1;
  }
  // 6.
  return changed;
}

bool propagates(ZRV2_d_node* c) {
  switch (c->kind) {
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
      return true;
    case COINCIDENT:
    case TANGENT: {
      const int configuration = c->configuration_class();
      return configuration == 0 || ((configuration == 1 || configuration == 3) && c->choice_code == 0);
    }
    default:
      return false;
  }
}

// ---- circles touching one line at instance points ----

// The tangency of `circle` to a geometry of line's identity class, described at the circle.
bool describe_tangency(ZRV2_g_node* circle, ZRV2_g_node* line, ZRV2_resolve_record& record) {
  ZRV2_h_node* link = nullptr;
  if (zrv2_find_tangent_in_class(circle, line, &link, nullptr) == 0 || link == nullptr) return false;
  return zrv2_describe_constraint_link(link, &record), record.geometry_a != nullptr;
}

// Two instance points A and B of a linear pattern on one line L along the pattern, and circles C
// through A and D through B of one radius class, both tangent to L: when they touch L on one side of
// the line of their centres, D is the image of C at the points' step.
int tangent_circles_along_line(ZRV2_pin_hub* hub) {
  // 2.
  ZRV2_model_statistics* const counts = hub->global_data;
  if (counts == nullptr || counts->circles == 0 || counts->tangents == 0) return 0;
  if (hub->kind() != kGKindLinearPattern || hub->as_pattern_node() == nullptr) return 0;
  ZRV2_g_node* const reference = static_cast<ZRV2_pattern_node*>(hub->as_pattern_node())->reference_node();
  if (reference == nullptr) return 0;
  // 3.
  std::vector<ZRV2_h_node*> links;
  std::size_t active = 0;
  zrv2_walk::for_all_links(hub->end_links, [&](ZRV2_h_node* link) {
    links.push_back(link);
    if (zrv2_is_active_link(link)) ++active;
  });
  int changed = 0;
  for (std::size_t i = 0; i < links.size() && i < active; ++i) {
    ZRV2_d_node* const spoke = constraint_of(links[i]);
    if (spoke == nullptr || spoke->kind != PATTERN) continue;
    ZRV2_g_node* const a = spoke->get_star_first_end();
    ZRV2_g_node* const b = spoke->get_star_second_end();
    if (a == nullptr || b == nullptr || a->kind() != kGKindPoint) continue;
    ZRV2_stack<ZRV2_h_node> s1;
    a->collect_constraints_of_kind(COINCIDENT, s1);
    if (s1.count() == 0) continue;
    ZRV2_stack<ZRV2_h_node> s2;
    b->collect_constraints_of_kind(COINCIDENT, s2);
    if (s2.count() == 0) continue;
    // 4. The first line along the pattern through both points.
    ZRV2_g_node* line = nullptr;
    for (std::size_t j = s1.count(); j-- > 0 && line == nullptr;) {
      ZRV2_g_node* const l = zrv2_walk::far_node(s1.at(j));
      if (l != nullptr && l->kind() == kGKindLine && l->same_direction_class(reference) != 0 &&
          b->find_coincident_constraint(l, nullptr, nullptr) != 0)
        line = l;
    }
    if (line == nullptr) continue;
    const auto k = static_cast<std::int32_t>(std::lround(spoke->pattern_value_between(a, b)));
    for (std::size_t j = s1.count(); j-- > 0;) {
      ZRV2_g_node* const c = zrv2_walk::far_node(s1.at(j));
      ZRV2_resolve_record t1(nullptr, nullptr, nullptr);
      if (!is_circle(c) || !describe_tangency(c, line, t1)) continue;
      for (std::size_t m = s2.count(); m-- > 0;) {
        ZRV2_g_node* const d = zrv2_walk::far_node(s2.at(m));
        ZRV2_resolve_record t2(nullptr, nullptr, nullptr);
        if (!is_circle(d) || d->same_radius_class(c) == 0 || !describe_tangency(d, line, t2)) continue;
        if (!zrv2_tangencies_same_side_of_centres(t1, t2) || zrv2_find_hub_instance(c, d, hub, nullptr) != 0) continue;
        if (zrv2_add_hub_instance(c, d, hub, k) != nullptr) changed = 1;
      }
    }
  }
  return changed;
}

}  // namespace

int zrv2_find_hub_instance(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* hub_node, std::int32_t* index) {
  ZRV2_pin_hub* const hub = as_hub(hub_node);
  if (a == nullptr || b == nullptr || hub == nullptr) return 0;
  if (hub->as_relative_transform_node() != nullptr) {
    // By an END star of the hub: -1 when b is the star's first end, +1 when it is the second.
    ZRV2_stack<ZRV2_h_node> links;
    a->collect_constraints_of_kind(EQUAL_RELATIVE_TRANSFORM_END, links);
    for (std::size_t i = 0; i < links.count(); ++i) {
      ZRV2_d_node* const d = constraint_of(links.at(i));
      ZRV2_g_node* const partner = links.at(i)->star_partner();
      if (d == nullptr || d->get_star_third_end() != hub_node || partner == nullptr) continue;
      if (partner != b && !same_identity_class(partner, b)) continue;
      if (index != nullptr) *index = partner == d->get_star_first_end() ? -1 : 1;
      return 1;
    }
    return 0;
  }
  // Pattern hubs: along a path of the hub's stars.
  std::int32_t k = 0;
  if (zrv2_hub_instance_index(a, b, hub_node, &k) == 0) return 0;
  if (index != nullptr) *index = k;
  return 1;
}

ZRV2_d_node* zrv2_add_hub_instance(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* hub, std::int32_t index) {
  if (a == nullptr || b == nullptr || hub == nullptr) return nullptr;
  // A pattern relation from a to b of `index` steps; for a relative transform one from a to b for
  // index 1, else from b to a.
  return zrv2_add_transform_image_constraint(a, b, hub, index);
}

int zrv2_prune_pattern_radii(int circles, int ellipses, ZRV2_g_node_list* unknown, int mode) {
  // 1.
  if ((circles == 0 && ellipses == 0) || unknown == nullptr) return 0;
  // 2.
  std::vector<ZRV2_pin_hub*> hubs;
  for_each_geometry(unknown, [&](ZRV2_g_node* g) {
    if (ZRV2_pin_hub* const hub = as_hub(g)) hubs.push_back(hub);
  });
  int changed = 0;
  for (std::size_t i = hubs.size(); i-- > 0;) {
    ZRV2_pin_hub* const hub = hubs[i];
    if (mode != 0) {
      // 3.
      if (hub->as_pattern_node() != nullptr &&
          zrv2_pattern_circle_instances(static_cast<ZRV2_pattern_node*>(hub->as_pattern_node())) != 0)
        changed = 1;
      continue;
    }
    // 4.
    if (centre_propagation(hub) != 0) changed = 1;
  }
  return changed;
}

int zrv2_prune_pattern_propagation(ZRV2_d_node_list* list, ZRV2_auto_reset_flag* flag, ZRV2_stack<ZRV2_d_node>* made) {
  if (list == nullptr || list->head == nullptr || flag == nullptr || made == nullptr || flag->bit() == 0) return 0;
  // Collected first: the walks add constraints to the internal list.
  std::vector<ZRV2_d_node*> sources;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    if (ZRV2_d_node* const d = n->as_d_node()) sources.push_back(d);
    n = n->next;
  } while (n != nullptr && n != head);
  int changed = 0;
  for (ZRV2_d_node* c : sources) {
    // 1.
    if (flag->is_marked(c) || zrv2_walk::is_identity(c)) continue;
    ZRV2_h_node* const first_link = c->first_link();
    if (first_link == nullptr || !first_link->is_active() || !propagates(c)) continue;
    // 2.
    ZRV2_g_node* const a = c->first_end;
    ZRV2_g_node* const b = c->second_end;
    if (a == nullptr || b == nullptr || same_identity_class(a, b)) continue;
    if (zrv2_is_analytic_kind(a->kind()) == 0 || zrv2_is_analytic_kind(b->kind()) == 0) continue;
    // 3.
    relation_record r{c, c->kind, c->equal_group_size(), {}, flag, made, b->dimension_system()};
    if (relation_walk(r, a, b) != 0) changed = 1;
  }
  return changed;
}

int zrv2_prune_pattern_rules(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                             ZRV2_manager_globals* context, int pattern_count, int circles, int ellipses) {
  // 1.
  if (pattern_count == 0 || unknown == nullptr || context == nullptr) return 0;
  // 2.
  ZRV2_stack<ZRV2_g_node> patterns;
  for_each_geometry(unknown, [&](ZRV2_g_node* g) {
    if ((g->kind() == kGKindLinearPattern || g->kind() == kGKindCircularPattern) && g->as_pattern_node() != nullptr)
      patterns.push(g->as_pattern_node());
  });
  if (zrv2_pattern_member_marks(&patterns, internal) != 0) return 1;
  // 3.
  int changed = 0;
  if (zrv2_prune_pattern_radii(circles, ellipses, unknown, 0) != 0) changed = 1;
  if (zrv2_prune_pattern_tangent_circles(circles, unknown, 0) != 0) changed = 1;
  if (zrv2_pattern_spline_points(unknown, internal, 0) != 0) changed = 1;
  if (zrv2_pattern_spline_defining_points(unknown, internal) != 0) changed = 1;
  ZRV2_auto_reset_flag flag(&context->flag_pool);
  ZRV2_stack<ZRV2_d_node> made;
  if (zrv2_prune_pattern_propagation(constraints, &flag, &made) != 0) changed = 1;
  if (zrv2_prune_pattern_propagation(internal, &flag, &made) != 0) changed = 1;
  return changed;
}

int zrv2_prune_pattern_tangent_circles(int circles, ZRV2_g_node_list* unknown, int mode) {
  // 1.
  if (circles < 2 || mode != 0 || unknown == nullptr) return 0;
  std::vector<ZRV2_pin_hub*> hubs;
  for_each_geometry(unknown, [&](ZRV2_g_node* g) {
    if (ZRV2_pin_hub* const hub = as_hub(g)) hubs.push_back(hub);
  });
  int changed = 0;
  for (std::size_t i = hubs.size(); i-- > 0;)
    if (tangent_circles_along_line(hubs[i]) != 0) changed = 1;
  return changed;
}

// The tail's pattern pipeline. Its constraint passes run with the internal constraint list empty:
// the internal constraints are set aside on a local list, handed to the heap pass there, and moved
// back at the end ahead of whatever the steps added meanwhile, in their earlier order.
void zrv2_prune_pattern_tail(ZRV2_g_node_list* unknown, ZRV2_d_node_list* prepared, ZRV2_d_node_list* constraints,
                             ZRV2_d_node_list* internal, int pattern_count, int patterned,
                             ZRV2_manager_globals* context) {
  // 1.
  if (unknown == nullptr || unknown->head == nullptr || pattern_count == 0) return;
  // 2.
  zrv2_pattern_pass_scope scope(unknown);
  // 3.
  zrv2_pattern_class_offset_passes(unknown, 1);
  // 4. Each moved to the head of the local list (which reverses them). The guard moves them back
  // (step 7) however the steps end, so no constraint is left on a list that goes out of scope.
  ZRV2_d_node_list local(internal != nullptr ? internal->owner : nullptr);
  struct set_aside {
    ZRV2_d_node_list* internal;
    ZRV2_d_node_list* local;
    ~set_aside() {
      if (internal != nullptr) local->move_all_to(internal);
    }
  } guard{internal, &local};
  if (internal != nullptr) internal->move_all_to(&local);
  // 5.
  zrv2_mirror_prune_temp_constraints(prepared, context);
  zrv2_pattern_constraint_heap_pass(unknown, constraints, &local, context);
  // 6.
  if (patterned != 0) {
    zrv2_pattern_loops(unknown, context);
    zrv2_pattern_spline_points(unknown, internal, 1);
    zrv2_pattern_adjacency_pass(unknown, context);
    zrv2_pattern_class_offset_passes(unknown, 0);
  }
  // 7. By the guard: reversed again onto the internal list's front, the earlier order ahead of
  // anything new.
}

// The spline and conic point steps live with the patterned-curve rules (prune/patterned_curve_rules.cpp).
