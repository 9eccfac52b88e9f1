#include "resolve/special_resolution.h"

int zrv2_can_resolve_specially(ZRV2_g_node*) {
  // PROVISIONAL: the special single-constraint solvers of closed-form resolution are not built; no
  // node is offered to one.
  return 0;
}

int zrv2_resolve_specially(ZRV2_g_node*) {
  // PROVISIONAL: the special single-constraint solvers are not built; nothing is placed.
  return 0;
}
