// The manager's side of the candidate checks: the alternative configurations of its systems and
// their seeds.

#include "evaluate/dimension_system.h"
#include "geometry/queries/help_point_placement.h"
#include "manager/manager.h"

// The due flag is cleared before the computation starts, so repeated calls do nothing until the
// flag is set again.
void ZRV2_manager::prepare_first_alternative(ZRV2_idimension_system* system, int seed) {
  if (system == nullptr || system->first_alternative_due == 0) return;
  system->first_alternative_due = 0;
  system->set_solve_phase(6);
  // The passed seed holds for this one computation; the restart with 1 afterwards keeps later
  // users of the default counter independent of it.
  zrv2_cycle_counter_restart(default_counter, seed);
  system->compute_first_alternative(1);
  zrv2_cycle_counter_restart(default_counter, 1);
  system->set_solve_phase(0);
}

void ZRV2_manager::prepare_second_alternative(ZRV2_idimension_system* system) {
  if (system == nullptr || system->second_alternative_due == 0) return;
  system->second_alternative_due = 0;
  system->set_solve_phase(9);
  system->compute_second_alternative();
  system->set_solve_phase(0);
}

void ZRV2_manager::number_systems_for_checks() {
  if (checks_numbered != 0 || systems == nullptr) return;
  int seed = 1;
  ZRV2_node* const head = systems->head;
  for (ZRV2_node* n = head; n != nullptr;) {
    auto* const system = static_cast<ZRV2_idimension_system*>(n);
    // Each system's seed continues from the value the previous one returned, plus 2, so the
    // numbering depends on list order.
    seed = system->set_jiggle_step(seed, nullptr) + 2;
    // Coming back to the head ends the walk, as a null link does.
    n = n->next != head ? n->next : nullptr;
  }
  checks_numbered = 1;
}
