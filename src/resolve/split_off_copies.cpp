// Partial resolutions (methods 1 to 3): the constraints that settle the other part of a node go to
// a copy node on the unknown list, which is resolved later and so placed earlier; the node is tied
// to its copy by an internal constraint. Also the numerical and spline-set resolutions (methods 15,
// 16 and 18) and the collecting operations of the state machine.

#include <cmath>

#include "resolve/split_off_copies.h"

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/numerical_g_node.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "numeric/local_subdiagram.h"
#include "graph/rigid_collection.h"
#include "resolve/level_services.h"
#include "resolve/rigid_cluster.h"
#include "resolve/spline_resolved_set.h"
#include "foundation/containers/flag.h"
#include "sets/patterned_d_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

constexpr int kMergeIdentity = 1;

// The node's active links as they stand now, in list order (index 0 the last).
void snapshot_active_links(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& out) {
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) { out.push(link); });
}

bool is_star_hand_off_kind(int kind) {
  return kind == SYMMETRY || kind == AXIS_SYMMETRY || kind == PATTERN || kind == EQUAL_RELATIVE_TRANSFORM_END;
}

// The star a replacement constraint was expanded into when it was made (SYMMETRIC, PATTERNED and
// EQUAL_RELATIVE_TRANSFORM each name theirs by their own accessor); null for any other constraint.
ZRV2_star_node* replacement_star(ZRV2_d_node* d) {
  switch (d->kind) {
    case SYMMETRIC:
      return zrv2_as_star(d->star_forward());
    case PATTERNED:
      return zrv2_as_star(d->star_forward_2());
    case EQUAL_RELATIVE_TRANSFORM:
      return zrv2_as_star(d->star_forward_3());
    default:
      return nullptr;
  }
}

// The replacement repeats the source's star on the node, whose direction now comes from the copy:
// its star drops the directional part, or the relation would state the direction twice (once
// through the copy, once through the node) and the group left over would be over-defined.
void reduce_star_once(ZRV2_d_node* d) {
  if (d == nullptr) return;
  if (ZRV2_star_node* const star = replacement_star(d)) star->reduce_once();
}

}  // namespace

int zrv2_links_share_equal_group(ZRV2_stack<ZRV2_h_node>& links) {
  const std::size_t n = links.count();
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    ZRV2_g_node* const group = d != nullptr ? d->equal_dist_group_node() : nullptr;
    if (group == nullptr) continue;
    // Later links sit at lower indices.
    for (std::size_t j = 0; j < i; ++j) {
      ZRV2_d_node* const e = constraint_of(links.at(j));
      if (e != nullptr && e->equal_dist_group_node() == group) return 1;
    }
  }
  return 0;
}

void ZRV2_g_node::hand_off_direction(ZRV2_node_list* unknown, ZRV2_node_list* kit_constraints) {
  // A copy proxies the node's geometry: a node without one has nothing to hand off.
  if (geometry_object() == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  snapshot_active_links(this, links);
  auto* const copy = new ZRV2_angular_g_node(this, unknown);
  // The last star constraint of each kind, with the partner its link saw before the move.
  ZRV2_d_node* symmetry = nullptr;
  ZRV2_g_node* symmetry_partner = nullptr;
  ZRV2_g_node* axis_star = nullptr;
  ZRV2_d_node* pattern = nullptr;
  ZRV2_g_node* pattern_partner = nullptr;
  ZRV2_d_node* relative = nullptr;
  ZRV2_g_node* relative_partner = nullptr;
  bool axis_found = false;
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    if (d->is_angular() != 0) {
      link->move_to_g_node(copy);
      continue;
    }
    if (!is_star_hand_off_kind(d->kind) || d->equation_count() != 2) continue;
    d->star_state_test();
    ZRV2_g_node* const partner = link->star_partner();
    link->move_to_g_node(copy);
    switch (d->kind) {
      case SYMMETRY:
        symmetry = d;
        symmetry_partner = partner;
        break;
      case AXIS_SYMMETRY:
        axis_star = d->star_forward();
        axis_found = true;
        break;
      case PATTERN:
        pattern = d;
        pattern_partner = partner;
        break;
      default:
        relative = d;
        relative_partner = partner;
        break;
    }
  }
  // The source's first link after the moves, before any reproduced star constraint joins it.
  copy->source_link = end_links != nullptr ? static_cast<ZRV2_h_node*>(end_links->first_link()) : nullptr;
  if (symmetry != nullptr) {
    reduce_star_once(new_constraint(symmetry_partner, SYMMETRIC, kit_constraints, symmetry->star_end_forward(),
                                    kMergeIdentity, nullptr));
  } else if (axis_found) {
    // Neither the tie nor the spokes its star gets hold a help point, and the moved axis symmetry keeps its own
    // on the copy, which proxies this node's geometry: no help point is left to drop.
    ZRV2_g_node* const a = zrv2_star_first_end(axis_star);
    ZRV2_g_node* const b = zrv2_star_second_end(axis_star);
    if (a != nullptr && b != nullptr)
      reduce_star_once(a->new_constraint(b, SYMMETRIC, kit_constraints, this, kMergeIdentity, nullptr));
  } else if (pattern != nullptr) {
    ZRV2_d_node* made = nullptr;
    zrv2_add_patterned_d_node(this, pattern_partner, pattern->star_end_forward(),
                              static_cast<int>(std::lround(pattern->pattern_value_between(this, pattern_partner))),
                              kit_constraints, &made);
    reduce_star_once(made);
  } else if (relative != nullptr) {
    ZRV2_g_node* const first_end = zrv2_star_first_end(relative->get_star_node());
    ZRV2_g_node* const third = relative->star_end_forward();
    if (relative_partner != nullptr) {
      ZRV2_d_node* const made = relative_partner == first_end
                                    ? relative_partner->new_constraint(this, EQUAL_RELATIVE_TRANSFORM, kit_constraints,
                                                                       third, kMergeIdentity, nullptr)
                                    : new_constraint(relative_partner, EQUAL_RELATIVE_TRANSFORM, kit_constraints, third,
                                                     kMergeIdentity, nullptr);
      reduce_star_once(made);
    }
  }
  copy->parallel_tie = new_constraint(copy, PARALLEL, kit_constraints, nullptr, kMergeIdentity, nullptr);
}

void ZRV2_g_node::hand_off_ellipse_shape(ZRV2_node_list* unknown, ZRV2_node_list* kit_constraints) {
  // A copy proxies the node's geometry: a node without one has nothing to hand off.
  if (geometry_object() == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  snapshot_active_links(this, links);
  int angular = 0;
  int major = 0;
  int minor = 0;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    if (d == nullptr) continue;
    if (d->is_angular() != 0) ++angular;
    if (d->kind == EQUAL_MAJOR_RADIUS) ++major;
    if (d->kind == EQUAL_MINOR_RADIUS) ++minor;
  }
  auto* const copy = new ZRV2_position_g_node(this, unknown);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    if ((angular > 1 && d->is_angular() != 0) || (major > 1 && d->kind == EQUAL_MAJOR_RADIUS) ||
        (minor > 1 && d->kind == EQUAL_MINOR_RADIUS))
      link->move_to_g_node(copy);
  }
  if (angular > 1) new_constraint(copy, PARALLEL, kit_constraints, nullptr, kMergeIdentity, nullptr);
  if (major > 1) new_constraint(copy, EQUAL_MAJOR_RADIUS, kit_constraints, nullptr, kMergeIdentity, nullptr);
  if (minor > 1) new_constraint(copy, EQUAL_MINOR_RADIUS, kit_constraints, nullptr, kMergeIdentity, nullptr);
}

void ZRV2_g_node::hand_off_radius(ZRV2_node_list* unknown, ZRV2_node_list* kit_constraints, int tie) {
  // A copy proxies the node's geometry: a node without one has nothing to hand off.
  if (geometry_object() == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  snapshot_active_links(this, links);
  auto* const copy = new ZRV2_position_g_node(this, unknown);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    if (d != nullptr && d->kind == EQUAL_RADIUS) links.at(i)->move_to_g_node(copy);
  }
  ZRV2_stack<ZRV2_ap_node> radius_links;
  zrv2_walk::for_active_links<ZRV2_ap_node>(r_links, [&](ZRV2_ap_node* link) { radius_links.push(link); });
  for (std::size_t i = radius_links.count(); i-- > 0;) radius_links.at(i)->move_to_r_list(copy);
  if (tie != 0)
    copy->radius_tie = new_constraint(copy, EQUAL_RADIUS, kit_constraints, nullptr, kMergeIdentity, nullptr);
}

void ZRV2_g_node::hand_off_centre(ZRV2_node_list* unknown, ZRV2_node_list* kit_constraints) {
  // A copy proxies the node's geometry: a node without one has nothing to hand off.
  if (geometry_object() == nullptr) return;
  ZRV2_stack<ZRV2_h_node> links;
  snapshot_active_links(this, links);
  auto* const copy = new ZRV2_radius_g_node(this, unknown);
  for (std::size_t i = links.count(); i-- > 0;)
    if (links.at(i)->acts_on_circle_centre() != 0) links.at(i)->move_to_g_node(copy);
  new_constraint(copy, CONCENTRIC, kit_constraints, nullptr, kMergeIdentity, nullptr);
}

int ZRV2_g_node::resolve_by_local_subdiagram(ZRV2_node_list* resolved, ZRV2_node_list* unknown) {
  auto* const local = new ZRV2_local_subdiagram(this, context, global_data);
  local->collect_nodes();
  local->remove_inactive_nodes(0);
  // The numerical node owns the subdiagram from here on.
  auto* const numerical = new ZRV2_numerical_g_node(local, resolved, global_data, context);
  local->commit_solution(resolved, unknown);
  if (ZRV2_idimension_system* const system = dimension_system())
    numerical->resolve_index = system->take_resolution_number();
  return 1;
}

int ZRV2_g_node::resolve_as_spline_set(ZRV2_node_list* resolved, ZRV2_node_list* unknown,
                                       ZRV2_stack<ZRV2_h_node>& inputs) {
  ZRV2_g_node* spline = this;
  if (kind() != kGKindSpline) {
    ZRV2_h_node* const head = end_links != nullptr ? static_cast<ZRV2_h_node*>(end_links->first_link()) : nullptr;
    ZRV2_d_node* const d = constraint_of(head);
    spline = d != nullptr ? zrv2_dependence_first_end(d) : nullptr;
  }
  if (spline == nullptr) return 0;
  ZRV2_idimension_system* const system = dimension_system();
  int* const counter = system != nullptr ? &system->resolution_counter : nullptr;
  auto* const set = new ZRV2_spline_resolved_set(spline, inputs, resolved);
  if (set->resolve(unknown, counter) == 0) {
    set->erase();
    return 0;
  }
  if (system != nullptr) set->resolve_index = system->take_resolution_number();
  return 1;
}

int ZRV2_g_node::collect_resolution_inputs(ZRV2_stack<ZRV2_node>& stack) {
  switch (resolution_method) {
    case 0:
      return 0;
    case 5: {
      ZRV2_stack<ZRV2_g_node> cluster;
      ZRV2_flag mark(zrv2_walk::pool_of(this));
      zrv2_collect_rigid_cluster(this, cluster, mark, support_relation, 0, nullptr, 0, nullptr, nullptr);
      for (std::size_t i = 0; i < cluster.count(); ++i) mark.clear_mark(cluster.at(i));
      mark.release();
      for (std::size_t i = cluster.count(); i-- > 0;) stack.push(cluster.at(i));
      return static_cast<int>(stack.count());
    }
    case 6: {
      stack.push(this);
      ZRV2_g_node* partner = nullptr;
      zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        if (partner == nullptr && d != nullptr && d->kind == SYMMETRY) partner = link->star_partner();
      });
      if (partner != nullptr) stack.push(partner);
      return static_cast<int>(stack.count());
    }
    default:
      stack.push(this);
      return static_cast<int>(stack.count());
  }
}

int ZRV2_g_node::collect_equal_constraints(ZRV2_stack<ZRV2_node>& stack) {
  ZRV2_stack<ZRV2_h_node> members;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && zrv2_is_equal_distance_member(d)) members.push(link);
  });
  for (std::size_t i = members.count(); i-- > 0;) stack.push(constraint_of(members.at(i)));
  if (members.count() < 2) return 0;
  return zrv2_links_share_equal_group(members);
}

int ZRV2_g_node::collect_scaling_constraints(ZRV2_stack<ZRV2_h_node>& stack) {
  if (global_data == nullptr || global_data->scalable_sets + global_data->uni_scalable_sets == 0) return 0;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->is_scaling() != 0) stack.push(link);
  });
  return stack.empty() ? 0 : 1;
}

namespace {

// A fix copy of `node` by the tying constructor (it takes the node's place in its set), given the
// node's links whose partner is internal and, with `moving_partners`, also those whose partner is not
// fixed; the node is tied to it by internal constraints in `kit_constraints`.
ZRV2_g_node* make_tied_fix_copy(ZRV2_g_node* node, ZRV2_node_list* list, ZRV2_node_list* kit_constraints,
                                bool moving_partners) {
  const int k = node->kind();
  if (node->geometry_object() == nullptr) return nullptr;
  auto* const copy = new ZRV2_fix_g_node(node, list);
  ZRV2_stack<ZRV2_h_node> links;
  snapshot_active_links(node, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_g_node* const partner = far_node(links.at(i));
    if (partner == nullptr) continue;
    if (zrv2_is_internal_kind(partner->kind()) || (moving_partners && !partner->is_fixed_direct()))
      links.at(i)->move_to_g_node(copy);
  }
  const auto tie = [&](int constraint_kind) {
    auto* const d = new ZRV2_d_node(nullptr, node, copy, kit_constraints, constraint_kind, nullptr, 0);
    d->reset_for_evaluation(0);
  };
  switch (k) {
    case kGKindPoint:
      tie(COINCIDENT);
      break;
    case kGKindLine:
      tie(COINCIDENT);
      tie(PARALLEL);
      break;
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      tie(CONCENTRIC);
      tie(EQUAL_RADIUS);
      break;
    default:
      break;
  }
  return copy;
}

}  // namespace

ZRV2_g_node* ZRV2_g_node::split_off_fix_copy(ZRV2_node_list* list, ZRV2_node_list* kit_constraints) {
  return make_tied_fix_copy(this, list, kit_constraints, true);
}

ZRV2_g_node* zrv2_replace_sole_set_member(ZRV2_g_node* set, ZRV2_node_list* list, ZRV2_node_list* kit_constraints) {
  if (set == nullptr || list == nullptr || kit_constraints == nullptr) return nullptr;
  ZRV2_node_list* const members = set->member_list();
  if (members == nullptr) return nullptr;
  // The member list's own count bounds the walk, so a damaged link cannot make it run on.
  ZRV2_g_node* sole = nullptr;
  const int n = members->count();
  ZRV2_node* node = members->head;
  for (int i = 0; i < n && node != nullptr; ++i, node = node->next) {
    ZRV2_g_node* const member = node->as_g_node();
    if (member == nullptr || zrv2_is_internal_kind(member->kind())) continue;
    if (sole != nullptr) return nullptr;  // more than one public member
    sole = member;
  }
  if (sole == nullptr) return nullptr;
  switch (sole->kind()) {
    case kGKindPoint:
    case kGKindLine:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      // Only the links to internal partners go to the copy; the rest stay with the member.
      return make_tied_fix_copy(sole, list, kit_constraints, false);
    default:
      return nullptr;
  }
}
