// System-wide node refreshes: passes that apply one node operation to the nodes of some of the
// system's lists, usually right before a measurement or an evaluation phase reads them; with the small
// entries and flag accessors the evaluation phases share.

#include "evaluate/dimension_system.h"
#include "evaluate/pending_move_scope.h"
#include "evaluate/system_list_services.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry_kinds.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "sets/non_rigid_set.h"
#include "sets/set_g_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"
#include "nodes/link_generation.h"

namespace {

// The circle pass compares a node's end-link count with this for equality, so a circle with two or
// four end links keeps its choice.
constexpr int kEndLinksOfARechoosableCircle = 3;
constexpr std::uint32_t kPendingMoveFlag =
    ZRV2_g_node::kPendingMoveFlag;  // g_node flags word: a move waits to be applied

// A SPLINE or CONIC node that stands for itself owns the curve data that a refresh rebuilds.
bool is_self_standing_curve(ZRV2_g_node* g) {
  // A node whose get_original() gives another node fails this test even when it is a spline or
  // conic, so a refresh that uses it works on originals only.
  return (g->is_spline() != 0 || g->is_conic() != 0) && g->get_original() == g;
}

using zrv2_kinds::is_circle_kind;

}  // namespace

// The result is true whatever the three reloads do, so a caller cannot read a failure from it.
bool ZRV2_idimension_system::load_copy_geometry() {
  unknown_list.reload_copies_from_owner();
  resolved_list.reload_copies_from_owner();
  unresolved_list.reload_copies_from_owner();
  return true;
}

// Nodes in unknown_list are not visited here, whereas refresh_splines covers all three lists but
// leaves conics alone.
void ZRV2_idimension_system::refresh_curve_nodes() {
  const auto refresh = [](ZRV2_g_node* g) {
    if (!is_self_standing_curve(g)) return;
    if (ZRV2_conic_g_node* const conic = zrv2_as_conic_node(g)) {
      conic->update_from_control_points();
      return;
    }
    if (ZRV2_spline_g_node* const spline = zrv2_as_spline_node(g)) spline->load_control_points_from_nodes(1);
  };
  unresolved_list.for_each_deep(refresh);
  resolved_list.for_each_deep(refresh);
}

// Gives resolved circles that were marked for re-choosing a new solution choice. A circle must
// pass every test below before choose_solution runs; otherwise its stored choice stays as it is.
void ZRV2_idimension_system::refresh_circle_choices() {
  if (statistics.circles == 0) return;
  resolved_list.for_each_deep([](ZRV2_g_node* g) {
    if (!is_circle_kind(g->kind())) return;
    if (g->end_links == nullptr || g->end_links->count() != kEndLinksOfARechoosableCircle) return;
    // One entry in cf_links is enough to keep the circle out of the re-choice; a missing list and
    // an empty one count the same.
    if (g->cf_links != nullptr && g->cf_links->head != nullptr) return;
    const std::int32_t old_choice = g->solution_choice;
    // The sign test has to stand beside the bit test: a negative choice such as -1 has all its
    // bits set in two's complement and would otherwise look like a request to choose again.
    if (old_choice <= 0 || (old_choice & kRechooseChoiceBit) == 0) return;
    const int new_choice = g->choose_solution();
    // A choice that again needs re-choosing is no better than the one held.
    g->solution_choice = (new_choice & kRechooseChoiceBit) == 0 ? new_choice : old_choice;
  });
}

void ZRV2_idimension_system::refresh_splines() {
  if (statistics.splines == 0) return;
  const auto refresh = [](ZRV2_g_node* g) {
    if (g->is_spline() == 0 || g->get_original() != g) return;
    if (ZRV2_spline_g_node* const spline = zrv2_as_spline_node(g)) spline->load_control_points_from_nodes(1);
  };
  unknown_list.for_each_deep(refresh);
  resolved_list.for_each_deep(refresh);
  unresolved_list.for_each_deep(refresh);
}

void ZRV2_idimension_system::count_flagged_nodes() {
  resolved_list.for_each_deep([](ZRV2_g_node* g) { g->add_flagged_statistic(0); });
}

// The hook receives the kind as an offset from kGKindScalableSet, so a scalable set passes 0 and
// the other two pass their distance from it in the enumeration. Reordering those kinds changes
// what the hook is told.
void ZRV2_idimension_system::update_unresolved_sets(ZRV2_g_node_list* list) {
  if (list == nullptr) return;
  list->for_each_deep([](ZRV2_g_node* g) {
    const int kind = g->kind();
    if (kind == kGKindScalableSet || kind == kGKindUniScalableSet || kind == kGKindSet)
      g->set_member_hook_c(kind - kGKindScalableSet);
  });
}

// ---- Set data, transforms, set-member counts and biases ----

int zrv2_refresh_rigid_curve_data(ZRV2_g_node* g) {
  // The result is 1 only when the node was asked to query its scaling centre; a null node, another
  // kind of geometry or an unsuitable rigidity gives 0.
  if (g == nullptr) return 0;
  if (g->is_spline() != 0) {
    // A scalable or uni-scalable spline asks its owner for its scaling centre: the set that scales
    // it reads the centre from the spline.
    ZRV2_spline_g_node* const spline = zrv2_as_spline_node(g);
    // A spline of any other rigidity ends here with 0 and never reaches the conic test.
    if (spline == nullptr ||
        (spline->rigidity != ZRV_BS_RIGIDITY_SCALABLE && spline->rigidity != ZRV_BS_RIGIDITY_UNI_SCALABLE))
      return 0;
    spline->query_scaling_centre(nullptr);
    return 1;
  }
  if (g->is_conic() != 0 && g->is_rigidity_1() != 0) {
    // A scalable conic asks its owner for its scaling centre.
    ZRV2_conic_g_node* const conic = zrv2_as_conic_node(g);
    if (conic == nullptr) return 0;
    conic->query_scaling_centre();
    return 1;
  }
  return 0;
}

void ZRV2_idimension_system::refresh_set_data() {
  unknown_list.for_each_deep([](ZRV2_g_node* g) {
    if (g->is_non_rigid_set() != 0) {
      if (ZRV2_non_rigid_set* const set = zrv2_as_non_rigid_set(g)) set->query_scaling_centre();
      // A non-rigid set is finished at this point, even if the cast gave null, and is not tried as
      // a curve.
      return;
    }
    zrv2_refresh_rigid_curve_data(g);
  });
}

void ZRV2_idimension_system::take_transforms_from_sources() {
  unknown_list.take_transforms_from_source_all();
  resolved_list.take_transforms_from_source_all();
  unresolved_list.take_transforms_from_source_all();
}

// A nonzero `restore` puts the geometry back, while zero accepts the present geometry as
// unchanged. The split flag is cleared either way.
void ZRV2_idimension_system::mark_unchanged_or_restore(ZRV2_g_node_list* list, int restore) {
  if (list == nullptr) return;
  list->for_each_deep([restore](ZRV2_g_node* g) {
    if (restore != 0) g->restore_geometry();
    else g->mark_geometry_unchanged();
    g->clear_split_flag();
  });
}

void ZRV2_idimension_system::count_fixed_set_members(ZRV2_g_node_list* list) {
  if (list == nullptr) return;
  list->for_each_deep([](ZRV2_g_node* g) {
    if (ZRV2_set_g_node* const set = zrv2_as_set(g)) set->count_fixed_members();
  });
}

// Returns how many unknown nodes have a value state other than 1. In autodimension and
// autoconstrain evaluations the refresh is skipped while biases_loaded is nonzero, so repeated
// trials only recount; other evaluation kinds refresh on every call.
int ZRV2_idimension_system::load_transform_biases() {
  const bool trial = evaluation_kind == kEvaluationAutodimension || evaluation_kind == kEvaluationAutoconstrain;
  if (!(trial && biases_loaded != 0)) {
    unknown_list.for_each_deep([](ZRV2_g_node* g) { g->refresh_value_state(); });
    biases_loaded = 1;
  }
  // A node without a bias record reads as state 1 (no bias).
  int unsettled = 0;
  unknown_list.for_each_deep([&unsettled](ZRV2_g_node* g) {
    const zrv2_value_state* const state = g->value_state_record();
    // For example, three nodes with state 1, state 2 and no record give a count of 1.
    if (state != nullptr && state->state != 1) ++unsettled;
  });
  return unsettled;
}

bool ZRV2_idimension_system::reusable_but_unsatisfied() {
  // The resolved list is scanned only when incremental_state is 1, because && stops at the first
  // false operand.
  return incremental_state == 1 && zrv2_unsatisfied_on_unchanged(&resolved_list);
}

int ZRV2_idimension_system::trial_phase() const {
  const int phase = statistics.solve_state.phase;
  // The conditional takes the whole || chain as its test, so phase 8 gives 5 and phase 3 gives 2.
  return phase == 4 || phase == 5 || phase == 8 ? 5 : 2;
}

void ZRV2_idimension_system::set_dimension_trial_offset(ZRV2_v_node* node, double offset) {
  if (node == nullptr) return;
  if (ZRV2_dimension_data* data = node->dimension_data()) data->set_value_offset(offset);
}

void ZRV2_idimension_system::set_equation_trial_offset(ZRV2_e_node* node, double offset) {
  // The offset replaces the one held and does not add to it, so passing 0 removes an earlier trial
  // offset.
  if (node != nullptr && node->equation != nullptr) node->equation->offset = offset;
}

void ZRV2_idimension_system::clear_g_flag(ZRV2_g_node* node, std::uint32_t bit) {
  if (node == nullptr) return;
  // The note is made while the bit is still set in the node, so this call must stay ahead of the
  // line that clears it.
  zrv2_note_flag_clear(node, bit);
  node->flags &= ~bit;
}

void ZRV2_idimension_system::set_g_flag(ZRV2_g_node* node, std::uint32_t bit) {
  if (node != nullptr) node->flags |= bit;
}

bool ZRV2_idimension_system::test_g_flag(const ZRV2_g_node* node, std::uint32_t bit) {
  // With a mask of several bits, one set bit is enough for true.
  return node != nullptr && (node->flags & bit) != 0;
}

void ZRV2_idimension_system::clear_d_flag(ZRV2_d_node* node, std::uint32_t bits) {
  if (node != nullptr) node->d_flags &= ~bits;
}

bool zrv2_is_circular_pattern(ZRV2_g_node* node) { return node != nullptr && node->kind() == kGKindCircularPattern; }

// Pushes on top of whatever the stack already holds, so the result counts this call's additions
// and can be smaller than the stack's own count.
int zrv2_collect_pattern_hubs(ZRV2_idimension_system* system, ZRV2_stack<ZRV2_g_node>& stack) {
  if (system == nullptr || system->statistics.patterned == 0) return 0;
  int pushed = 0;
  system->resolved_list.for_each_deep([&stack, &pushed](ZRV2_g_node* g) {
    // A pattern with a move still waiting to be applied is left out and not counted.
    if (!zrv2_is_circular_pattern(g) || (g->flags & kPendingMoveFlag) != 0) return;
    stack.push(g);
    ++pushed;
  });
  return pushed;
}
