#pragma once
// The one place that answers the tolerances of the current dimension system: the resolutions and the
// relative tolerance of its context record, and the size and linear tolerances of its solve state.
// Code never falls back to a literal of its own when the record is missing: an object that lives
// outside any dimension system (no context record, no solve state) gets the answers of a
// default-constructed system, linear resolution 1e-8 and size 1000, so angular resolution 1e-11.
//
// The context record's header includes this one, so every file that can read the record can call these.

#include "foundation/values/numeric_constants.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"

namespace zrv2_tolerance {

// The resolutions of a default-constructed dimension system.
inline constexpr double kDefaultLinearResolution = 1e-8;
inline constexpr double kDefaultSize = 1000.0;
inline constexpr double kDefaultAngularResolution = kDefaultLinearResolution / kDefaultSize;
// The size tolerance a solve state starts an evaluation with: 0.2 x relative tolerance x model size.
inline constexpr double size_tolerance_default(double linear, double angular) {
  return angular > 0.0 ? 0.2 * zrv2_numeric::kRelativeTolerance * linear / angular : 0.0;
}
inline constexpr double kDefaultSizeTolerance =
    size_tolerance_default(kDefaultLinearResolution, kDefaultAngularResolution);

}  // namespace zrv2_tolerance

// Linear resolution L: two positions closer than L are one position.
inline double zrv2_linear_resolution(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->linear_resolution : zrv2_tolerance::kDefaultLinearResolution;
}

// Angular resolution: two directions closer than this (radians) are one direction.
inline double zrv2_angular_resolution(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->angular_resolution : zrv2_tolerance::kDefaultAngularResolution;
}

// Relative tolerance: the scale of every relative test (ten machine epsilons unless the record says other).
inline double zrv2_relative_tolerance(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->relative_tolerance : zrv2_numeric::kRelativeTolerance;
}

// Model size: linear over angular resolution, the extent within which the resolutions hold.
inline double zrv2_model_size(const ZRV2_manager_globals* context) {
  const double angular = zrv2_angular_resolution(context);
  return angular > 0.0 ? zrv2_linear_resolution(context) / angular : zrv2_tolerance::kDefaultSize;
}

// Size tolerance sigma of the identity tests, set by the evaluation driver for each solve.
inline double zrv2_size_tolerance(const ZRV2_solve_state* state) {
  return state != nullptr ? state->size_tolerance : zrv2_tolerance::kDefaultSizeTolerance;
}

// Linear tolerance of the solve state (0 unless a driver sets one).
inline double zrv2_linear_tolerance(const ZRV2_solve_state* state) {
  return state != nullptr ? state->linear_tolerance : 0.0;
}

// Solve phase: 0 (the model's own positions) without a solve state.
inline int zrv2_solve_phase(const ZRV2_solve_state* state) { return state != nullptr ? state->phase : 0; }

// ---- Other fields read where a record may be missing: each answers the field's value on a freshly
// made record when there is none.

// The numerical scales of the solve state (1 on a fresh state).
inline double zrv2_angle_scale(const ZRV2_solve_state* state) { return state != nullptr ? state->angle_scale : 1.0; }
inline double zrv2_length_scale(const ZRV2_solve_state* state) { return state != nullptr ? state->length_scale : 1.0; }
inline double zrv2_curvature_scale(const ZRV2_solve_state* state) {
  return state != nullptr ? state->curvature_scale : 1.0;
}
// Placements may write alignment attributes (1 on a fresh state).
inline int zrv2_alignment_update(const ZRV2_solve_state* state) {
  return state != nullptr ? state->alignment_update : 1;
}
inline int zrv2_reevaluation(const ZRV2_solve_state* state) { return state != nullptr ? state->reevaluation : 0; }

// Switches of the context record (their construction values without one).
inline int zrv2_read_from_owner(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->read_from_owner : 0;
}
inline int zrv2_order_by_creation(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->order_by_creation : 0;
}
inline double zrv2_spline_angle_scale(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->spline_angle_scale : 1.0;
}
inline double zrv2_spline_curvature_scale(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->spline_curvature_scale : 1.0;
}

// Option word `word` (a ZRV2_option_table word index): the record's setting, or the word's default
// without a record; 0 for an index outside the table.
inline int zrv2_option(const ZRV2_manager_globals* context, int word) {
  if (word < 0 || word >= ZRV2_option_table::word_count) return 0;
  return context != nullptr ? context->option(word) : ZRV2_option_table::defaults[static_cast<unsigned>(word)];
}

// Set while a system commits its evaluation output (0 on a fresh record).
inline unsigned char zrv2_output_commit(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->output_commit : 0;
}

// ---- Further fields read where a record or solve state may be missing (fresh values without one).

// The first freedom-analysis flag word of the solve state (0 on a fresh state).
inline int zrv2_analysis_flag(const ZRV2_solve_state* state) { return state != nullptr ? state->analysis_flags[0] : 0; }
// Fewer start angles in ellipse-circle tangency placement when nonzero (0 on a fresh state).
inline int zrv2_ellipse_tangency_selector(const ZRV2_solve_state* state) {
  return state != nullptr ? state->ellipse_tangency_selector : 0;
}
// Help-point refreshes place into the current-phase offsets when nonzero (0 on a fresh record).
inline int zrv2_position_store_used(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->position_store_used : 0;
}
// Set while a profile call reads the position caches (0 on a fresh record).
inline int zrv2_cache_in_use(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->cache_in_use : 0;
}

// Squared size tolerance of the numerical solve of a subdiagram (0.01 on a fresh state).
inline double zrv2_squared_size_tolerance(const ZRV2_solve_state* state) {
  return state != nullptr ? state->squared_size_tolerance : 0.01;
}
// The older spline interpolation switch of the context record (0 without one).
inline int zrv2_splines_450(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->splines_450 : 0;
}
// Further switches of the context record read where a record may be missing (construction values).
inline int zrv2_allow_num_occ(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->allow_num_occ : 1;
}
inline int zrv2_compute_singular(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->compute_singular : 0;
}
inline int zrv2_set_search(const ZRV2_manager_globals* context) { return context != nullptr ? context->set_search : 0; }
inline int zrv2_profile_block(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->profile_block : 0;
}
// Largest number of geometries in one partition (50 on a fresh record).
inline int zrv2_max_partition_size(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->max_partition_size : 50;
}
// Set while help points are read without the phase transform (0 on a fresh record).
inline unsigned char zrv2_help_caches_rebased(const ZRV2_manager_globals* context) {
  return context != nullptr ? context->help_caches_rebased : 0;
}
