#include "numeric/last_chance_subdiag.h"

// PROVISIONAL: the last-chance variant of the numerical solver is not built; every attempt gives up
// (outcome 3 with the give-up flag), so the node is not placed.
void ZRV2_last_chance_subdiag::run(int, int, int, int, zrv2_last_chance_result* result) {
  if (result == nullptr) return;
  result->outcome = 3;
  result->give_up = 1;
}
