#include "sets/patt2d_setup.h"

#include "evaluate/dimension_system.h"

void zrv2_patt2d_setup(ZRV2_idimension_system* system) {
  if (system == nullptr || system->counts.patt2d_patterns == 0) return;
  // PROVISIONAL: the two-dimensional pattern set-up belongs to the sets subsystem, which is not
  // built; the PATT2D nodes stay as the list preparation left them.
}
