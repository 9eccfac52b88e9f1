#pragma once
// The scoped timer of one phase method of a dimension system, named after the method.

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"

class zrv2_phase_timer {
 public:
  static constexpr int kSolverTimers = 1;  // "ZRV2_timer <"
  static constexpr int kResolveLevel = 1;  // the resolution phases
  static constexpr int kSeekLevel = 2;     // the numerical seek inside them

  zrv2_phase_timer(const ZRV2_idimension_system* system, const char* name, int level = kResolveLevel)
      : timer_(kSolverTimers, system->context() != nullptr ? system->context()->timer_manager : nullptr, name,
               level, false) {}

 private:
  R8K_scoped_timer timer_;
};
