#include "splines/spline_setup.h"

#include "evaluate/dimension_system.h"

void zrv2_spline_setup(ZRV2_idimension_system* system) {
  if (system == nullptr || system->counts.splines == 0) return;
  // PROVISIONAL: the spline set-up belongs to the splines subsystem, which is not built; spline
  // nodes stay as the list preparation left them.
}
