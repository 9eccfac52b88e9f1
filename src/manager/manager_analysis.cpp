// The manager's analysis and debug entries.

#include "manager/manager.h"

int ZRV2_manager::debug_xmit(const char* /*file_name*/, int /*level*/, int /*mode*/, int /*profile*/, int /*flush*/) {
  // PROVISIONAL: the debug transmit dump writer is not built; nothing is written and the dump reports
  // failure.
  return 0;
}
