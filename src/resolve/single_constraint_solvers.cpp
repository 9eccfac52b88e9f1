#include "resolve/single_constraint_solvers.h"

int zrv2_single_constraint_solver_applies(ZRV2_g_node*) {
  // PROVISIONAL: the dedicated single-constraint solvers of closed-form resolution are not built; no
  // node is offered to one.
  return 0;
}

int zrv2_place_by_single_constraint_solver(ZRV2_g_node*) {
  // PROVISIONAL: the dedicated single-constraint solvers are not built; nothing is placed.
  return 0;
}
