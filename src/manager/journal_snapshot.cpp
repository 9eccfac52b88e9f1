// Journal snapshots of the model.

#include "manager/manager.h"

int ZRV2_manager::journal_xmit_snapshot(int /*event*/) {
  // PROVISIONAL: the snapshot (dump to a temporary file copied into the journal) is not built; no
  // snapshot is written.
  return 0;
}
