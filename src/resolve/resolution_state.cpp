// The resolution state machine of geometry nodes: classification into queue levels, resolution,
// and the re-queueing of the neighbours of a resolved node. Resolution decides and records; it
// moves no geometry.

#include "resolve/resolution_state.h"

#include <vector>

#include "geometry/objects/geometry_kinds.h"
#include "resolve/offset_family_requeue.h"
#include "resolve/rigid_cluster.h"
#include "resolve/support_transform_saver.h"

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/geometry/chain_g_node.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/parameter_value_collector.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "numeric/local_subdiagram.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::for_active_links;

// Below this level-1 value a node counts as negligible while the freedom analysis runs.
constexpr double kFreedomAnalysisNegligible = 1e-8;
// Flag word bit: classified only after pulling in parameter-value groups.
constexpr std::uint32_t kPulledParameterGroups = 0x2u;

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_curve_kind;

// Pulls in the parameter-value groups of the node and asks again; the level found (or -1). The
// flag bit is set when the retry classified the node.
int retry_with_parameter_groups(ZRV2_g_node* node, ZRV2_g_node** node_out, int look_ahead) {
  zrv2_parameter_value_collector collector(node);
  int level = -1;
  if (collector.collect(1)) {
    level = node->mark_resolved(node_out, look_ahead, 0);
    if (level != -1) node->flags |= kPulledParameterGroups;
  }
  collector.flush();
  return level;
}

ZRV2_node_list* system_list(ZRV2_g_node* node, ZRV2_node_list* given, int which) {
  if (given != nullptr) return given;
  ZRV2_idimension_system* const system = node->dimension_system();
  if (system == nullptr) return nullptr;
  switch (which) {
    case 0:
      return &system->resolved_list;
    case 1:
      return &system->unknown_list;
    default:
      return system->kit_made_list;
  }
}

// A CIRCLE or FIXED_RADIUS_CIRCLE with exactly two active links, one TANGENT and one CONCENTRIC.
bool tangent_and_concentric(ZRV2_g_node* g) {
  if (g == nullptr || !is_circle_kind(g->kind()) || g->end_links == nullptr || g->end_links->active_count != 2)
    return false;
  int tangent = 0;
  int concentric = 0;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) return;
    if (d->kind == TANGENT) ++tangent;
    if (d->kind == CONCENTRIC) ++concentric;
  });
  return tangent == 1 && concentric == 1;
}

// Moves the dependants of `node` (nodes attached to it, and theirs) that have a dependent shape and
// whose outer node has a method to the unknown list: depth first in attachment order, on a stack of
// levels of its own, so that a chain of offsets of offsets as long as a host likes costs no call depth.
void requeue_dependants(ZRV2_g_node* node, ZRV2_node_list* unknown, ZRV2_flag& mark) {
  struct level {
    ZRV2_g_node* g;
    int next;
  };
  std::vector<level> levels{{node, 0}};
  while (!levels.empty()) {
    level& top = levels.back();
    ZRV2_g_node* const attached = top.g->attached_node(top.next++);
    if (attached == nullptr) {
      levels.pop_back();
      continue;
    }
    if (mark.is_marked(attached)) continue;
    mark.mark(attached);
    ZRV2_g_node* const outer = attached->outer_node();
    if (attached->has_dependent_shape() && outer->find_resolution_method(nullptr, nullptr, 1) != 0 &&
        unknown != nullptr)
      outer->move_to_list(unknown, nullptr);
    levels.push_back({attached, 0});
  }
}

}  // namespace

// ---- classification ----

int ZRV2_g_node::mark_resolved(ZRV2_g_node** node_out, int look_ahead, int retry) {
  weight_valid = 0;
  if (containing_set(0) != nullptr) return -1;  // sets are classified as a whole
  ZRV2_stack<ZRV2_h_node> inputs;
  const int m = find_resolution_method(node_out, &inputs, look_ahead);
  resolution_method = m;
  flags &= ~kPulledParameterGroups;
  switch (m) {
    case 0:
      return retry != 0 ? retry_with_parameter_groups(this, node_out, look_ahead) : -1;
    case 1:
      if (is_curve_kind(kind())) return 0;
      break;
    case 2: {
      int level = 0;
      for_active_links(end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        if (level != 0 || d == nullptr || d->kind != COINCIDENT) return;
        ZRV2_g_node* const other = zrv2_walk::far_node(link);
        if (other != nullptr && other->find_resolution_method(nullptr, nullptr, 1) != 0) level = 2;
      });
      return level;
    }
    case 3:
    case 17:
    case 18:
    case 19:
      return 0;
    case 6:
      return star_resolution_level();
    case 7:
    case 8:
      return support_resolution_level();
    case 15:
    case 16: {
      ZRV2_local_subdiagram subdiagram(this, context, global_data);
      const int solved = subdiagram.solve(&cached_method_weight, m == 15 ? 1 : 0);
      int level = solved == 1 ? (look_ahead != 0 ? 1 : 0) : -1;
      if (level == -1 && retry != 0) {
        zrv2_parameter_value_collector collector(this);
        if (collector.collect(1)) {
          const int again = mark_resolved(node_out, look_ahead, 0);
          if (again != level) {
            level = again;
            flags |= kPulledParameterGroups;
          }
        }
        collector.flush();
      }
      return level;
    }
    default:
      break;
  }
  // The constructive methods: 1 (not a curve), 4, 5, 9 to 14, 20 and above.
  zrv2_drop_unused_inputs(inputs);
  ZRV2_g_node* target = this;
  if (node_out != nullptr && *node_out != nullptr) {
    (*node_out)->resolution_method = resolution_method;
    target = *node_out;
  }
  const int level = target->constructive_resolution_level(inputs, look_ahead);
  // A rigid cluster moves its members as one when its set is placed, after everything resolved
  // later. A kit-made node still hanging on a member is resolved first, so that it is placed from
  // the member's final position: until then the cluster waits in the level-1 queue.
  if (m == 5 && look_ahead != 0 && (level == 0 || level == 3) &&
      zrv2_cluster_awaits_kit_nodes(target, target->support_relation))
    return 1;
  return level;
}

// ---- resolution ----

int ZRV2_g_node::resolve(ZRV2_node_list* resolved, ZRV2_node_list* unknown, ZRV2_node_list* kit_constraints) {
  resolved = system_list(this, resolved, 0);
  unknown = system_list(this, unknown, 1);
  kit_constraints = system_list(this, kit_constraints, 2);
  if ((flags & kPulledParameterGroups) != 0) {
    zrv2_parameter_value_collector collector(this);
    collector.collect(0);
    flags &= ~kPulledParameterGroups;
    collector.flush();
  }
  ZRV2_stack<ZRV2_h_node> inputs;
  const int m = find_resolution_method(nullptr, &inputs, 1);
  resolution_method = m;
  const int k = kind();
  switch (m) {
    case 0:
      return 0;
    case 1:
      if (k == kGKindLine || is_curve_kind(k)) {
        hand_off_direction(unknown, kit_constraints);
      } else if (is_circle_kind(k)) {
        hand_off_radius(unknown, kit_constraints, 1);
      }
      break;
    case 2:
      hand_off_centre(unknown, kit_constraints);
      break;
    case 3:
      hand_off_ellipse_shape(unknown, kit_constraints);
      break;
    case 5:
      return resolve_as_resolved_set(resolved, unknown, inputs);
    case 6:
      return resolve_as_symmetric_pair(resolved, unknown);
    case 7:
    case 8:
      return resolve_as_support_set(resolved, unknown, kit_constraints);
    case 15:
      hand_off_direction(unknown, kit_constraints);
      return resolve_by_local_subdiagram(resolved, unknown);
    case 16:
      return resolve_by_local_subdiagram(resolved, unknown);
    case 18:
      return resolve_as_spline_set(resolved, unknown, inputs);
    case 19:
      return resolve_chain(resolved, unknown);
    default:
      break;
  }
  // Generic path. The solution code is read from the current positions; in a drag evaluation the
  // partners with a support mode are taken back to their untransformed positions for the choice.
  ZRV2_idimension_system* const system = dimension_system();
  ZRV2_stack<ZRV2_g_node> partners;
  if (system != nullptr && (system->evaluation_kind == 3 || system->evaluation_kind == 5)) {
    for_active_links(end_links, [&](ZRV2_h_node* link) {
      ZRV2_g_node* const partner = zrv2_walk::far_node(link);
      if (partner != nullptr && partner->support_mode() != 0) partners.push(partner);
    });
  }
  int code_valid = 1;
  int code = -1;
  {
    ZRV2_support_transform_saver saver(partners, 1);
    code = choose_solution(&code_valid);
    if (saver.restore() > 0 && code < 0) code = choose_solution(&code_valid);
  }
  if (code < 0) return 0;
  set_solve_mark(code);
  if (code_valid == 0) {
    for (std::size_t i = 0; i < inputs.count(); ++i) {
      ZRV2_h_node* const link = inputs.at(i);
      if (ZRV2_g_node* const own = link->owner_node()) own->set_reset_flag(0, 0, 1);
      if (ZRV2_v_node* const constraint = link->node()) constraint->set_data_option(0);
    }
  }
  zrv2_resolve_complete_equal_groups(inputs, resolved, unknown);
  set_status(RESOLVED, 0);
  mark_dimensions_resolved();
  if (resolved != nullptr) move_to_list(resolved, nullptr);
  if (system != nullptr) resolve_index = system->take_resolution_number();
  on_resolved(resolve_index);
  update_neighbours(unknown);
  return 1;
}

void ZRV2_g_node::on_resolved(int) {
  for_active_links<ZRV2_ap_node>(r_links, [](ZRV2_ap_node* link) {
    ZRV2_v_node* const value = link->node();
    ZRV2_r_node* const r_node = value != nullptr ? value->to_r_node() : nullptr;
    if (r_node != nullptr) r_node->resolve_and_release_variable();
  });
}

// ---- re-queueing ----

ZRV2_g_node* ZRV2_g_node::requeue_for_resolution(ZRV2_node_list* unknown) {
  unknown = system_list(this, unknown, 1);
  ZRV2_g_node* out = nullptr;
  if (find_resolution_method(&out, nullptr, 1) != 0) {
    if (out == nullptr) return nullptr;
    out->get_system_or_move(unknown, 1);
    out->weight_valid = 0;
    return out;
  }
  if (unresolved_members != nullptr)
    for (ZRV2_g_node** member = unresolved_members; *member != nullptr; ++member)
      if ((*member)->status != RESOLVED) (*member)->get_system_or_move(unknown, 1);
  return nullptr;
}

void ZRV2_g_node::update_neighbours(ZRV2_node_list* unknown) {
  unknown = system_list(this, unknown, 1);
  for_active_links<ZRV2_ap_node>(r_links, [](ZRV2_ap_node* link) {
    if (link->node() != nullptr) link->node()->requeue_variable();
  });
  ZRV2_auto_reset_flag handled(zrv2_walk::pool_of(this));
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->test_flag(ZRV2_d_node::kHeld)) return;
    if (d->kind == PARAMETER_VALUE) {
      if (d->get_equal_group_node() != nullptr || d->has_variable_link() != 0) d->requeue_variable();
      return;
    }
    d->requeue_variable();
    ZRV2_g_node* const y = link->partner != nullptr ? link->partner->owner_solving_node() : nullptr;
    if (y == nullptr) return;
    if (y->requeue_for_resolution(unknown) != nullptr && tangent_and_concentric(y)) {
      ZRV2_auto_reset_flag centre_mark(zrv2_walk::pool_of(y));
      if (ZRV2_g_node* const centre = y->find_unresolved_centre_point(centre_mark))
        centre->requeue_for_resolution(unknown);
    }
    if ((y->is_offset_g_node() != 0 || zrv2_offset_count(y) > 0) && !handled.is_marked(y)) {
      handled.mark(y);
      ZRV2_g_node* const root = y->get_offset_root();
      if (ZRV2_g_node* const set = root->containing_set(0)) {
        set->requeue_for_resolution(unknown);
      } else {
        root->requeue_offset_family(unknown);
      }
    }
  });
  if (is_curve_kind(kind()) && !has_dependent_shape()) {
    ZRV2_auto_reset_flag visited(zrv2_walk::pool_of(this));
    requeue_dependants(get_original(), unknown, visited);
  }
}

void ZRV2_g_node::requeue_offset_family(ZRV2_node_list* unknown) { zrv2_requeue_offset_family(this, unknown); }

// Depth first in link order over concentric and identity constraints between points and circles, the
// first unresolved point outside any set; on a stack of levels of its own, so that a concentric chain
// as long as a host likes costs no call depth.
ZRV2_g_node* ZRV2_g_node::find_unresolved_centre_point(ZRV2_flag& mark) {
  const auto answers = [](ZRV2_g_node* g) {
    return g->kind() == kGKindPoint && g->status == UNRESOLVED && g->containing_set(0) == nullptr;
  };
  if (answers(this)) return this;
  mark.mark(this);
  using cursor = zrv2_walk::active_link_cursor<ZRV2_h_node_list>;
  std::vector<cursor> levels{cursor(end_links)};
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    if (link->partner == nullptr || !link->partner->is_active()) continue;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const other = zrv2_walk::far_node(link);
    if (d == nullptr || other == nullptr || mark.is_marked(other)) continue;
    const int k = other->kind();
    if (k != kGKindPoint && !is_circle_kind(k)) continue;
    if (d->kind != CONCENTRIC && !zrv2_walk::is_identity(d)) continue;
    if (answers(other)) return other;
    mark.mark(other);
    levels.emplace_back(other->end_links);
  }
  return nullptr;
}

// ---- constraints of a resolved node ----

void ZRV2_g_node::mark_dimensions_resolved() {
  if (end_links != nullptr && end_links->active_count > 1) {
    ZRV2_g_node* const set = containing_set(0);
    const bool fixed_public = !zrv2_is_internal_kind(kind()) && effective_fixity() != kFixityFree;
    if (fixed_public || (set != nullptr && set->is_fixed())) transfer_to_fixed_partner();
  }
  for_active_links(end_links, [](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) return;
    if (!d->test_flag(ZRV2_d_node::kHeld)) d->set_status(RESOLVED, 0);
    if (d->is_set_internal_dimension() == 0 && link->partner != nullptr) link->partner->deactivate();
    d->release_variable();
  });
}

void ZRV2_g_node::transfer_to_fixed_partner() {
  // 1. An identity constraint names the partner that takes over.
  ZRV2_d_node* identity = nullptr;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (identity == nullptr && zrv2_walk::is_identity(d)) identity = d;
  });
  if (identity != nullptr) {
    ZRV2_g_node* const f = identity->other_end(this);
    const int a = zrv2_d_node_sense(identity, 2);
    ZRV2_stack<ZRV2_h_node> moving;
    for_active_links(end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d == identity || (d->d_flags & ZRV2_d_node::kHelpParameterStates) != 0 ||
          zrv2_walk::far_node(link) == f)
        return;
      moving.push(link);
    });
    for (std::size_t i = moving.count(); i-- > 0;) {
      ZRV2_h_node* const link = moving.at(i);
      ZRV2_d_node* const d = constraint_of(link);
      link->move_to_g_node(f);
      const bool parallel_or_identity = d->kind == PARALLEL || zrv2_walk::is_identity(d);
      if (!parallel_or_identity) {
        if (d->kind == PERPENDICULAR && a == 2) {
          d->set_alignment(4 - zrv2_d_node_sense(d, 2), 1, 2);
        } else {
          d->compute_alignment();
        }
      } else if (a == 2) {
        d->set_alignment(3 - zrv2_d_node_sense(d, 2), 1, 2);
      }
    }
    return;
  }
  // 2. A fixed public partner of the same reference class takes over implied copies of the ties.
  ZRV2_geometry* const own = geometry_object();
  if (own == nullptr) return;
  ZRV2_g_node* f = nullptr;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_g_node* const partner = zrv2_walk::far_node(link);
    if (f != nullptr || partner == nullptr || partner->geometry_object() == nullptr) return;
    if (partner->geometry_object()->reference_kind() == own->reference_kind() && partner->is_fixed()) f = partner;
  });
  if (f == nullptr) return;
  ZRV2_manager_globals* const ctx = context;
  const double linear = zrv2_linear_resolution(ctx);
  const double angular = zrv2_angular_resolution(ctx);
  ZRV2_g_node* const f_set = f->containing_set(0);
  ZRV2_stack<ZRV2_h_node> collected;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_g_node* const p = zrv2_walk::far_node(link);
    ZRV2_d_node* const d = constraint_of(link);
    if (p == nullptr || d == nullptr || p == f || zrv2_is_internal_kind(p->kind()) || p->is_fixed()) return;
    if (f_set != nullptr && p->containing_set(0) == f_set) return;
    collected.push(link);
    ZRV2_geometry* const gf = f->geometry_object();
    ZRV2_geometry* const gp = p->geometry_object();
    if (gf == nullptr || gp == nullptr) return;
    ZRV2_d_node* made = nullptr;
    if (f->has_direction(0) != 0 && (d->kind == PARALLEL || d->kind == PERPENDICULAR)) {
      if (gf->is_parallel_to(gp, angular)) {
        made = f->new_constraint(p, PARALLEL, nullptr, nullptr, 0, nullptr);
      } else if (gf->is_perpendicular_to(gp, angular)) {
        made = f->new_constraint(p, PERPENDICULAR, nullptr, nullptr, 0, nullptr);
      }
      if (made != nullptr) made->compute_alignment();
    } else if (zrv2_has_centre_kind(f) && d->kind == CONCENTRIC) {
      if (gf->reference_points_coincide(gp, linear))
        made = f->new_constraint(p, CONCENTRIC, nullptr, nullptr, 0, nullptr);
    } else if (d->kind == EQUAL_RADIUS && is_circle_kind(f->kind()) && is_circle_kind(p->kind())) {
      if (gf->equal_radii(gp, linear)) made = f->new_constraint(p, EQUAL_RADIUS, nullptr, nullptr, 0, nullptr);
    }
    if (made != nullptr) made->d_flags |= ZRV2_d_node::kHeld;
  });
  // The ties handed over leave this node: the application's constraints (and equal-distance
  // members) are only deactivated; kit-made ones are erased.
  for (std::size_t i = collected.count(); i-- > 0;) {
    ZRV2_d_node* const d = constraint_of(collected.at(i));
    if (d == nullptr) continue;
    if (zrv2_is_equal_distance_member(d) || d->on_main_list()) {
      d->deactivate_ends();
    } else {
      d->erase();
    }
  }
}

// ---- level-1 value ----

int ZRV2_g_node::ensure_level_1_value() {
  if (weight_valid == 0) set_solve_value(method_weight());
  return 1;
}

int ZRV2_g_node::level_1_value_negligible() {
  ZRV2_idimension_system* const system = dimension_system();
  if (system != nullptr && system->foa_flag() != 0) return cached_method_weight < kFreedomAnalysisNegligible ? 1 : 0;
  const double angular = zrv2_angular_resolution(context);
  return cached_method_weight < angular ? 1 : 0;
}

int ZRV2_g_node::resolvable_at_level_0() {
  ZRV2_g_node* out = this;
  if (mark_resolved(&out, 0, 1) != 0 || resolution_method == 2) return 0;
  ZRV2_idimension_system* const system = dimension_system();
  if (system == nullptr || system->foa_flag() == 0) return 1;
  if (out == nullptr) out = this;
  out->ensure_level_1_value();
  return out->level_1_value_negligible() == 0 ? 1 : 0;
}

// ---- small node-model services ----

ZRV2_idimension_system* ZRV2_g_node::get_system_or_move(ZRV2_node_list* list, int flag) {
  // A chain brings its members along first.
  if (kind() == kGKindChain)
    if (auto* const chain = dynamic_cast<ZRV2_chain_g_node*>(this)) return chain->chain_system_or_move(list, flag);
  if (list != nullptr && owner_list != list) move_to_list(list, nullptr);
  return dimension_system();
}

int ZRV2_g_node::radius_input_count() {
  int count = count_attached_dofs();
  bool equal_radius = false;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->kind == EQUAL_RADIUS) equal_radius = true;
  });
  return equal_radius ? count + 1 : count;
}

int ZRV2_g_node::find_common_set(ZRV2_g_node** node_out, void* a, void* b) {
  if (node_out == nullptr || kind() != kGKindPoint) return 0;
  // With no equality member alive no link answers a group; the walk over the identity class (a hub
  // point of a mirror chain holds one link to each point of its class) would find none.
  if (zrv2_live_equal_member_count() == 0) return 0;
  // The node's equal-distance members (its other constraints do not matter) must share one group.
  ZRV2_stack<ZRV2_h_node> members;
  collect_equality_constraints(members);
  ZRV2_g_node* group = nullptr;
  for (std::size_t i = 0; i < members.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(members.at(i));
    ZRV2_g_node* const g = d != nullptr ? d->get_equal_group_node() : nullptr;
    if (g == nullptr) continue;
    if (group != nullptr && g != group) return 0;
    group = g;
  }
  if (group == nullptr || group == this) return 0;
  return group->find_common_set(node_out, a, b);
}

// ---- free steps ----

void zrv2_resolve_complete_equal_groups(ZRV2_stack<ZRV2_h_node>& inputs, ZRV2_node_list* resolved,
                                        ZRV2_node_list* unknown) {
  ZRV2_stack<ZRV2_d_node> members;  // oldest input first at the bottom
  for (std::size_t i = inputs.count(); i-- > 0;) {
    ZRV2_d_node* const d = constraint_of(inputs.at(i));
    if (d != nullptr && zrv2_is_equal_distance_member(d)) members.push(d);
  }
  const std::size_t n = members.count();
  if (n < 2) return;
  // Walk in input order (oldest first); count this member and the later ones of its group.
  for (std::size_t i = n; i-- > 0;) {
    ZRV2_g_node* const group = members.at(i)->equal_dist_group_node();
    if (group == nullptr || group->status == RESOLVED) continue;
    int count = 0;
    for (std::size_t j = i + 1; j-- > 0;)
      if (members.at(j)->equal_dist_group_node() == group) ++count;
    if (count == zrv2_equal_group_open_count(members.at(i))) group->resolve(resolved, unknown, nullptr);
  }
}

void zrv2_drop_unused_inputs(ZRV2_stack<ZRV2_h_node>& inputs) {
  ZRV2_stack<ZRV2_h_node> kept;  // newest kept link first at the bottom
  while (ZRV2_h_node* const link = inputs.pop()) {
    ZRV2_d_node* const d = constraint_of(link);
    const bool drop =
        d != nullptr &&
        (d->kind == EQUAL_RADIUS ||
         (d->kind == PARAMETER_VALUE && !zrv2_is_equal_parameter_value_member(d) && d->is_variable_parameter() == 0));
    if (!drop) kept.push(link);
  }
  while (ZRV2_h_node* const link = kept.pop()) inputs.push(link);
}
