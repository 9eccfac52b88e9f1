#include "nodes/geometry/conic_setup.h"

#include "evaluate/dimension_system.h"

void zrv2_conic_setup(ZRV2_idimension_system* system) {
  if (system == nullptr || system->counts.conics == 0) return;
  // PROVISIONAL: the conic set-up belongs to the geometry node kinds, which are not built; conic
  // nodes stay as the list preparation left them.
}
