// The drag evaluation of one dimension system that the profile component asks for: the set-up of the
// dragged geometry, one transform pass from the cached evaluation (or from a fresh resolution), the
// profile's tidy-up, and the check whether every dragged geometry reached the position asked for.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/drag_shared.h"
#include "foundation/values/scale_trf_base.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "manager/choice_refresh.h"
#include "manager/constraint_recheck.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "numeric/drag_record.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kDragTransformAndRadius = 8;
// Evaluation kinds handed to record_profile_drag: 5 for the extended form of the call, 3 for the
// ordinary one.
constexpr int kExtendedDragKind = 5;
constexpr int kProfileDragKind = 3;

// Where the geometry stands against the position it was dragged from. While the position caches are
// active the cache fits it (raw copy onto the cached one, then, once this call left the cached
// evaluation settled, the cached copy onto the present data); otherwise the present stage's record.
ZRV2_transform_2d achieved_transform(ZRV2_geometry* geometry, bool caches_active, bool fit_present,
                                     const ZRV2_manager_globals* ctx) {
  ZRV2_transform_2d a;
  ZRV2_geometry_position_cache* const cache = geometry->position_cache();
  if (!caches_active) {
    geometry->current_transform(a);
    return a;
  }
  // With the caches active but no cache on this geometry, the default-constructed transform is the
  // answer; the stage's own record is not consulted.
  if (cache == nullptr) return a;
  cache->fit_transform(&a, 1, geometry, 0);
  if (fit_present) {
    ZRV2_transform_2d present;
    cache->fit_transform(&present, 0, geometry, 0);
    present.compose_into(a, ctx->angular_resolution, ctx->relative_tolerance);
  }
  return a;
}

// The position check of one dragged geometry against its drag transform q.
bool reached_transform(ZRV2_geometry* geometry, const ZRV2_transform_2d& q, const ZRV2_transform_2d& a,
                       const ZRV2_manager_globals* ctx) {
  const double linear = ctx->linear_resolution;
  const double angular = ctx->angular_resolution;
  const double relative = ctx->relative_tolerance;
  ZRV2_transform_2d q_inverse;
  q.inverse(q_inverse, relative);
  ZRV2_transform_2d e = a;
  // e is what remains between the position reached and the one asked for. If a and q both shift by
  // (3, 0), the inverse shifts by (-3, 0) and e is the identity, which is accepted for every kind
  // of geometry.
  q_inverse.compose_into(e, angular, relative);
  if (e.is_identity(angular, linear)) return true;
  ZRV2_vector_2d present;
  switch (geometry->kind()) {
    case kGKindLine: {
      // A line that lands on its requested line is there, however far along itself it slid.
      if (!(std::fabs(e.s) < angular) || !e.scale_part().is_identity_within(linear)) return false;
      ZRV2_vector_2d direction;
      geometry->line_direction(direction, 1);
      // Only the part of the leftover shift across the line counts. With direction (1, 0), a shift
      // of (5, 0) has cross product 0 and passes, while (0, 5) gives magnitude 5 and fails.
      const ZRV2_vector_2d shift{a.tx - q.tx, a.ty - q.ty};
      return !(std::fabs(ZRV2_vector_2d::cross(shift, direction)) > angular);
    }
    case kGKindPoint:
      geometry->point_position(present, 1);
      break;
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      // The centre test below cannot see a difference in size, so the scale parts must agree
      // first.
      if (!a.scale_part().equal_within(q.scale_part(), linear)) return false;
      geometry->circle_center(present, 1);
      break;
    default:
      return false;
  }
  // A point or centre may be in place although a and q differ, so the present position is taken
  // back through both and the two origins are compared. For a point at (0, 0), a quarter turn
  // about (0, 0) and the identity both lead back to (0, 0): distance 0, reached.
  ZRV2_transform_2d a_inverse;
  a.inverse(a_inverse, relative);
  ZRV2_vector_2d through_a = present;
  ZRV2_vector_2d through_q = present;
  a_inverse.apply_to_point(through_a, linear);
  q_inverse.apply_to_point(through_q, linear);
  return ZRV2_vector_2d::distance(through_a, through_q) < linear;
}

}  // namespace

// Brings the system into a state from which a drag can run, then stores one record per dragged
// node. Without an evaluation it prepares the lists from scratch; with one in cache state 1, 2 or
// 3 it restores or saves statuses and continues in state 1. Each path returns true, including
// those that store no records.
bool ZRV2_idimension_system::record_profile_drag(int count, ZRV2_g_node* const* nodes, const int* drag_codes,
                                                 const ZRV2_transform_2d* transforms, const double* values,
                                                 int kind) {
  freedoms_valid = 0;
  resume_curve_caches();
  free_move_records();
  if (evaluation_kind == kEvaluationNone) {
    set_evaluation_kind(kind);
    reset(0, 0, 1, 0);
    // Nothing to solve: no drag arrays, so the steps after it see no dragged nodes.
    if (unknown_list.head == nullptr) return true;
    set_solve_phase(1);
    if (manager != nullptr && manager->drag_consistent_behaviour()) apply_list_order();
    prepare_lists(1);
  } else if (cache_state == 3) {
    zrv2_swap_statuses_with_copy(*this, 1);
    zrv2_capture_curve_snapshots(this, 0);
    set_cache_state(1);
  } else if (cache_state == 1) {
    save_statuses();
    zrv2_capture_curve_snapshots(this, 0);
  } else if (cache_state == 2) {
    zrv2_swap_statuses_with_copy(*this, 2);
    if (statistics.splines != 0 || statistics.conics != 0) refresh_curve_nodes();
    refresh_curve_data(0, 1);
    // If state 2 was entered from state 3, the statuses need the same second swap that the state 3
    // branch makes; otherwise the present ones are saved.
    if (previous_cache_state == 3) zrv2_swap_statuses_with_copy(*this, 1);
    else save_statuses();
    set_cache_state(1);
  }

  set_evaluation_kind(kind);
  const int n = count > 0 && nodes != nullptr ? count : 0;
  if (n == 0) return true;
  allocate_drag_records(n);
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const g = nodes[i];
    // Missing codes default to 9, one of the codes whose transform is compared in the final
    // position check.
    const int code = drag_codes != nullptr ? drag_codes[i] : 9;
    moved_nodes[i] = g;
    move_codes[i] = code;
    if (transforms != nullptr) drag_transforms[i] = transforms[i];
    drag_values[i] = values != nullptr ? values[i] : 0.0;
    if (cache_state == 0) zrv2_record_drag_type(g, code);
  }
  // Runs after the loop because it works on the complete move_codes array.
  transfer_offset_drags(n, move_codes, nullptr);
  return true;
}

// Records the drag, resolves afresh if no cached evaluation can be used, moves the dragged nodes,
// recomputes, and then measures the result. The return value tells whether the cached evaluation
// was used, not whether the drag succeeded: a completed fresh resolution also returns false.
// Callers must read system_outcome for success.
bool ZRV2_idimension_system::profile_dynamic_evaluate(int count, ZRV2_g_node* const* nodes,
                                                      const ZRV2_transform_2d* transforms, const double* values,
                                                      const int* drag_codes, int* system_outcome, int request_kind,
                                                      int mode, int extension, int extended_form, int choice_flag) {
  ZRV2_manager_globals* const ctx = context();
  const int n = count > 0 && nodes != nullptr ? count : 0;
  ZRV2_g_node* const* const given = n > 0 ? nodes : nullptr;
  const bool extended = extended_form != 0;
  const auto failed = [this] {
    discard_evaluation();
    return false;
  };
  // 1-3.
  output_flag = 1;
  // A drag that does not match the stored record cannot reuse the evaluation. Setting the kind to
  // none sends record_profile_drag down its from-scratch path.
  if (drag_record != nullptr &&
      !drag_record->matches(evaluation_kind, cache_state, n, given, drag_codes, request_kind, mode, extension)) {
    drag_record->record(n, given, drag_codes, request_kind, mode, extension, extended ? 1 : 0);
    set_evaluation_kind(kEvaluationNone);
  }
  solving_mode = mode;
  fixed_jiggle = extension;
  // Set to failed in advance, so that every early exit below reports failure without touching it
  // again.
  if (system_outcome != nullptr) *system_outcome = ZRV_DRAG_FAILED;
  // Must be read before record_profile_drag, which changes cache_state; the choice of fit_present
  // needs the earlier value.
  const int cache_state_at_start = cache_state;

  // 4-5.
  if (!record_profile_drag(n, given, drag_codes, transforms, values, extended ? kExtendedDragKind : kProfileDragKind))
    return failed();
  const bool refresh = ctx != nullptr && ctx->provider != nullptr;
  bool incremental = true;
  if (cache_state == 0) {
    incremental = false;
    resolve_geometries(drag_count, moved_nodes, drag_count, 0, 1);
    d_list.commit_status_all(0);
    internal_d_list.commit_status_all(0);
    if (zrv2_poll_abort_by_option(ctx, 0) != 0) {
      // An aborted resolution takes the drag support off the dragged nodes before the evaluation
      // is discarded.
      for (int i = 0; i < drag_count; ++i)
        if (moved_nodes[i] != nullptr) moved_nodes[i]->drop_drag_support(move_codes[i]);
      return failed();
    }
    if (refresh && !zrv2_refresh_choices(this, choice_flag)) return failed();
    reset_transforms_and_data();
  } else if (refresh && !zrv2_refresh_choices(this, choice_flag)) {
    return failed();
  }

  // 6-9.
  if (incremental_state == 0) zrv2_mark_every_resolved_modified(*this);
  set_solve_phase(extended ? 4 : 1);
  if (prepare_drag_pass(drag_count, 1) == 0) return failed();
  // The equality leaders stay active until the dragged nodes are transformed. An exit added in
  // between must deactivate them, as the failing hand-back does.
  resolved_list.activate_equality_leaders();
  for (int i = drag_count; i-- > 0;)
    if (moved_nodes[i] != nullptr) moved_nodes[i]->refresh_dragged_shape();
  if (!hand_back_curve_transforms(extended ? 1 : 0)) {
    resolved_list.deactivate_equality_leaders();
    return failed();
  }
  if (choice_flag == 0)
    for (int i = drag_count; i-- > 0;) {
      ZRV2_g_node* const g = moved_nodes[i];
      // Only nodes that are resolved, or fixed or frozen, take the requested transform; others
      // stay where they are.
      if (g == nullptr || (g->status != RESOLVED && g->is_fixed_or_frozen() == 0)) continue;
      g->transform_to(move_codes[i], drag_transforms[i], &drag_values[i], 1);
    }
  resolved_list.deactivate_equality_leaders();
  if (!recompute_marked()) return failed();
  if (all_computed != 0 && incremental_state == 3) incremental_state = 0;

  // 10. Only a specific request measures the position reached; any request fails on a dragged node
  // whose drag support could not follow.
  const bool caches_active = ctx != nullptr && ctx->cache_in_use != 0;
  const bool fit_present = caches_active && !extended && cache_state_at_start != 2 && cache_state == 1;
  const double linear = zrv2_linear_resolution(ctx);
  bool missed = false;
  for (int i = 0; i < drag_count && !missed; ++i) {
    ZRV2_g_node* const g = moved_nodes[i];
    if (g == nullptr) continue;
    const int code = move_codes[i];
    if (g->drag_pending(code) != 0) {
      missed = true;
      break;
    }
    if (request_kind != ZRV_DRAG_SPECIFIC) continue;
    ZRV2_geometry* const geometry = g->geometry_object();
    if (geometry == nullptr) {
      missed = true;
      break;
    }
    // Starts at the requested value, so a code for which no size gets measured shows a difference
    // of 0 and passes.
    double measured = drag_values[i];
    switch (code) {
      case 0:
      case 1:
      case kDragTransformAndRadius:
      case 9: {
        const ZRV2_transform_2d a =
            achieved_transform(geometry, caches_active, fit_present && geometry->position_cache() != nullptr, ctx);
        if (!reached_transform(geometry, drag_transforms[i], a, ctx)) missed = true;
        break;
      }
      default:
        break;
    }
    zrv2_drag_measured_size(geometry, code, &measured);
    // A requested 5.0 measured as 5.2 is a miss when the linear resolution is below 0.2.
    if (std::fabs(measured - drag_values[i]) > linear) missed = true;
  }

  // 11-13.
  int repeated = 0;
  // The tidy-up also runs after a miss. Unlike the failed() exits, a miss keeps the evaluation and
  // only changes the outcome.
  profile_tidy_up(&repeated, 0);
  (void)zrv2_poll_abort_by_option(ctx, 0);
  if (system_outcome != nullptr) *system_outcome = repeated != 0 || missed ? ZRV_DRAG_FAILED : ZRV_DRAG_SUCCEEDED;
  if (incremental) zrv2_set_incremental_marks(*this);
  return incremental;
}
