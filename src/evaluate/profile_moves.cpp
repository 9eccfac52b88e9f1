// The move of one dimension system that the profile component asks for: the dragged geometry moves
// rigidly by its entry's transform and takes its entry's sizes, measured against the position the
// profile drag captured; the system is then re-solved about it with one compute pass and the
// profile's tidy-up. With `transform_only` the cached resolution is kept and only the geometry is
// placed again.

#include "evaluate/dimension_system.h"
#include "evaluate/pending_move_scope.h"
#include "foundation/values/transform_2d.h"
#include "geometry/caches/simple_position_caches.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/choice_refresh.h"
#include "nodes/geometry_node.h"
#include "resolve/size_tests.h"

namespace {

// A size held in the geometry's position cache (the initial copy, which the profile drag captured);
// the current size when the geometry has no cache of its own data.
double cached_size(ZRV2_geometry* geometry, int which) {
  const auto* const cache = dynamic_cast<const ZRV2_data_position_cache*>(geometry->position_cache());
  if (cache != nullptr) return which == 0 ? cache->initial_copy().size1 : cache->initial_copy().size2;
  if (geometry->kind() == kGKindEllipse)
    return which == 0 ? geometry->ellipse_major_radius(1) : geometry->ellipse_minor_radius(1);
  return geometry->circle_radius(1);
}

}  // namespace

bool ZRV2_idimension_system::record_profile_moves(int count, ZRV2_g_node* const* nodes,
                                                  const ZRV2_transform_2d* transforms,
                                                  const unsigned char* has_transform, const double* first,
                                                  const double* second, int transform_only) {
  ZRV2_manager_globals* const ctx = context();
  freedoms_valid = 0;
  resume_curve_caches();
  if (transform_only != 0) {
    set_evaluation_kind(kEvaluationMove);
    set_solve_phase(1);
    copy_current_to_previous_bits();
  } else {
    reset(0, 0, 0, 0);
    set_evaluation_kind(kEvaluationMove);
    set_solve_phase(1);
    clear_state_flags();
    prepare_lists(1);
  }
  free_move_records();
  move_matrix_rejected = 0;
  const int n = count > 0 && nodes != nullptr ? count : 0;
  if (n == 0) return true;

  const double linear = zrv2_linear_resolution(ctx);
  const double relative = zrv2_relative_tolerance(ctx);
  allocate_move_records(n);
  for (int i = 0; i < n; ++i) {
    ZRV2_transform_2d& t = move_transforms[i];
    ZRV2_g_node* const g = open_move_record(i, nodes[i]);
    if (g == nullptr) continue;
    const bool given = has_transform != nullptr && has_transform[i] != 0 && transforms != nullptr;
    if (given) {
      // Only the rigid part of the entry's transform moves the geometry: its radius changes and its
      // scale part are dropped.
      const ZRV2_transform_2d& entry = transforms[i];
      t.set_rotation(entry.rotation_angle(relative));
      t.set_translation_xy(entry.tx, entry.ty);
    }
    const int kind = g->kind();
    ZRV2_geometry* const geometry = g->geometry_object();
    const double v = first != nullptr ? first[i] : 0.0;
    const double w = second != nullptr ? second[i] : 0.0;
    const int sized = given ? kMoveTransformAndSize : kMoveSize;
    const bool radius = geometry != nullptr && zrv2_kinds::is_circle_kind(kind) && zrv2_is_positive_size(geometry, v);
    const bool major = geometry != nullptr && kind == kGKindEllipse && v > linear;
    const bool minor = geometry != nullptr && kind == kGKindEllipse && w > linear;
    if (radius) {
      t.rc1 = v - cached_size(geometry, 0);
      move_codes[i] = sized;
    } else if (major || minor) {
      if (major) t.rc1 = v - cached_size(geometry, 0);
      if (minor) t.rc2 = w - cached_size(geometry, 1);
      move_codes[i] = sized;
    } else if (!given && (kind == kGKindParametric || kind == kGKindSpline || kind == kGKindConic)) {
      // The profile component reshaped the curve itself: it is regenerated, never asked to undo.
      move_codes[i] = kMoveRegenerate;
      g->flags &= ~ZRV2_g_node::kUndoRefusedFlag;
    }
  }
  return true;
}

bool ZRV2_idimension_system::profile_move_and_evaluate(int count, ZRV2_g_node* const* nodes,
                                                       const ZRV2_transform_2d* transforms,
                                                       const unsigned char* has_transform, const double* first,
                                                       const double* second, int mode, int transform_only,
                                                       int choice_flag) {
  const int n = count > 0 && nodes != nullptr ? count : 0;
  ZRV2_g_node* const* const given = n > 0 ? nodes : nullptr;
  const bool full = transform_only == 0;
  const auto failed = [this] {
    discard_evaluation();
    return false;
  };
  // 1-2.
  solving_mode = mode;
  if (deduction_helper != nullptr) deduction_helper->run_word = 1;  // deductions are stale
  if (!record_profile_moves(n, given, transforms, has_transform, first, second, transform_only)) return failed();
  // 3-5.
  if (full && resolve_geometries(n, moved_nodes, 0, 0, 0) == 0) return failed();
  if (!process_soft_references(n, given)) return failed();
  // The choice refresh asks the profile provider; without one there is nothing to refresh.
  ZRV2_manager_globals* const ctx = context();
  if (full && ctx != nullptr && ctx->provider != nullptr && !zrv2_refresh_choices(this, choice_flag)) return failed();
  // 6-11.
  ZRV2_scoped_phase phase(full ? 4 : 5, &statistics.solve_state, 1);
  if (sort_lists_for_compute(1) == 0 || !hand_back_curve_transforms(0) || apply_pending_moves() == 0)
    return failed();
  if (!full) {
    // The geometry that this move carries stands where the move put it: the jiggle of the compute
    // set-up passes it by, so that the transform-only stage holds the requested position exactly
    // and the geometry placed from it is placed from there.
    bool prepared = false;
    if (ctx == nullptr) {
      prepared = prepare_compute() != 0;
    } else {
      ZRV2_auto_reset_flag moved(&ctx->flag_pool);
      for (int i = 0; i < move_count && moved_nodes != nullptr; ++i)
        if (moved_nodes[i] != nullptr && move_codes[i] != kMoveRegenerate) moved.mark(moved_nodes[i]);
      prepared = prepare_compute(&moved) != 0;
    }
    if (!prepared) return failed();
  }
  if (!compute_resolved(full ? 0 : 1, 0, 0)) return failed();
  if (full) {
    if (apply_soft_references(0, nullptr, 1) == 0) return failed();
    // Once more the regeneration of the cached curve data with which the application ends.
    if (statistics.splines > 0 || statistics.conics > 0) refresh_curve_data(0, 1);
  }
  profile_tidy_up(nullptr, 0);
  return true;
}
