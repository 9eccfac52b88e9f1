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
