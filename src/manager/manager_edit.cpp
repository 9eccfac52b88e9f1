// The manager's model edits: which system receives each addition, erasure, pointer change, change
// note and fixity change, which systems are queued for re-partitioning, and the dropping of the
// cached call checkers.

#include "manager/manager.h"

#include "manager/checker.h"

void ZRV2_manager::note_value_change(int persistence) {
  // Persistence 1 lasts until the next evaluate, 0 until the next re-evaluate.
  if (change_state == 0)
    change_state = persistence == 1 ? 1 : 2;
  else if (change_state == 1 && persistence == 0)
    change_state = 3;
  else if (change_state == 2 && persistence == 1)
    change_state = 3;
  if (change_state >= 1 && change_state <= 3 && changed_checker == nullptr) changed_checker = new ZRV2_changed_checker();
}
