// Post-solve services of geometry nodes and their lists: mode levels, the help-point and dependence
// upkeep after a solve and the per-call finish of a list.

#include "foundation/containers/flag.h"
#include "graph/rigid_collection.h"
#include "manager/stack.h"
#include "nodes/alignment_sign.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "foundation/memo_cast.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

void ZRV2_g_node::set_mode_level(int mode, int level) {
  if (mode < 0 || mode > 3) return;
  mode_levels[mode] = level;
}

int ZRV2_g_node::mode_level(int mode) const { return mode >= 0 && mode <= 3 ? mode_levels[mode] : 0; }

// Every free help parameter of the node (of each member, for a set) decides again whether the solve
// determined it; the large-change flag is the final flag of that test, which tightens its tolerance
// to the linear resolution. Fixed help parameters keep their status.
void ZRV2_g_node::replace_help_points_after_solve(int large_change) {
  if (help_points != nullptr && help_points->head != nullptr) {
    ZRV2_node* const head = help_points->head;
    ZRV2_node* n = head;
    do {
      ZRV2_node* const next = n->next;
      auto* const p = static_cast<ZRV2_p_node*>(n);
      if (!p->is_fixed()) p->decide_well_defined(large_change);
      n = next;
    } while (n != nullptr && n != head);
  }
  ZRV2_node_list* const members = member_list();
  if (members == nullptr || members->is_g_node_list() == 0) return;
  static_cast<ZRV2_g_node_list*>(members)->for_each_flat(
      [large_change](ZRV2_g_node* member) { member->replace_help_points_after_solve(large_change); });
}

// The three post-solve passes of the under-definition analysis and its optional singular step.
void ZRV2_g_node::refresh_dependence_group() { check_circle_on_two_lines(); }
// A direction copy runs its own pass in place of the analysis (the operation has no virtual slot, and
// the tidy-up reaches every resolved node through the base class).
void ZRV2_g_node::clear_dependence_marks() {
  if (auto* const copy = zrv2_memo_cast<ZRV2_angular_g_node>(this)) {
    copy->ZRV2_angular_g_node::clear_dependence_marks();
    return;
  }
  analyse_under_definition();
}
void ZRV2_g_node::refresh_help_state() { promote_end_help_points(); }
void ZRV2_g_node::identify_singular_freedoms(ZRV2_flag& flag) { mark_singular_groups(flag); }
void ZRV2_g_node::visit_with_members(ZRV2_flag& flag) { visit_with_members(flag, 1); }
void ZRV2_g_node::update_help_point_statuses() { zrv2_p_codes_from_constraints(this); }

void ZRV2_g_node_list::update_parametric_dependants(ZRV2_manager_globals* context, int mode) {
  for_each_flat([context, mode](ZRV2_g_node* g) {
    ZRV2_node_list* const members = g->member_list();
    if (members != nullptr && members->is_g_node_list() != 0) {
      static_cast<ZRV2_g_node_list*>(members)->update_parametric_dependants(context, mode);
      return;
    }
    if (g->kind() != kGKindParametric) return;
    zrv2_walk::for_active_links(g->end_links, [g, mode](ZRV2_h_node* link) {
      const ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE)) return;
      if (zrv2_dependence_second_end(d) != g) return;
      ZRV2_g_node* const dependant = zrv2_dependence_first_end(d);
      if (dependant != nullptr && dependant != g && dependant->kind() == kGKindParametric)
        dependant->regenerate(mode, 0);
    });
  });
}
// Nothing to finish per node: what a node keeps from the evaluation (support records, internal
// geometry, builders, clones, linked arrays) is what the next re-evaluation reuses once the cache is
// ready, and the full reset (reset_for_evaluation) or release_working_data frees it.
void ZRV2_g_node_list::finish_after_evaluation() {}

bool ZRV2_g_node::fixed_or_angle_to_fixed() {
  if (is_fixed_or_frozen() != 0) return true;
  if (end_links == nullptr) return false;
  ZRV2_node* const head = end_links->head;
  for (ZRV2_node* n = head; n != nullptr;) {
    auto* const link = static_cast<ZRV2_h_node*>(n);
    ZRV2_v_node* const v = link->node();
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (link->is_active() && d != nullptr && d->kind == ANGLE) {
      ZRV2_g_node* const far = d->other_end(this);
      if (far != nullptr && far != this && !zrv2_is_internal_kind(far->kind()) && far->is_fixed_or_frozen() != 0)
        return true;
    }
    n = n->next != head ? n->next : nullptr;
  }
  return false;
}

void ZRV2_node_list::apply_transform_step_all() {
  if (head == nullptr) return;
  ZRV2_node* node = head;
  do {
    ZRV2_node* const following = node->next;
    zrv2_normalise_alignment_signs(node->as_d_node());
    node = following;
  } while (node != head);
}
