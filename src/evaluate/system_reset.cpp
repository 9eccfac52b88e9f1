// Reset of one dimension system and its state-word setters.

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"

namespace {

// A profile-component evaluation is in progress: its chirality requests stay.
bool profile_evaluation_running(const ZRV2_manager_globals* context) {
  return context != nullptr && context->profile_block != 0;
}

}  // namespace

void ZRV2_idimension_system::reset(int drop_f_nodes, int drop_caches, int forget_changes, int clear_notes) {
  if (drop_f_nodes != 0 && !profile_evaluation_running(context())) erase_f_nodes();
  if (cache_state != 0 || drop_caches != 0) zrv2_drop_cached_results(this);
  if (forget_changes != 0) {
    forget_incremental_state(clear_notes);
    evaluation_kind = kEvaluationNone;
    if (evaluation_request != nullptr) evaluation_request->clear();
  }
  balance_valid = 0;
  change_state = kChangeUnknown;
  freedoms_valid = 0;
}

int ZRV2_idimension_system::set_solve_phase(int phase) {
  previous_solve_phase = statistics.solve_state.phase;
  statistics.solve_state.set_phase(phase);
  return 1;
}

ZRV2_cyclic_counter* ZRV2_idimension_system::secondary_jiggle_counter() {
  if (manager == nullptr) return &secondary_fallback;
  if (manager->secondary_counter == nullptr) {
    auto* counter = new ZRV2_cyclic_counter;
    zrv2_cycle_counter_init(*counter, 11);
    manager->secondary_counter = counter;
  }
  return manager->secondary_counter;
}
