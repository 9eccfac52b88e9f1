#include "resolve/single_constraint_solvers.h"

int zrv2_single_constraint_solver_applies(ZRV2_g_node*) {
  // PROVISIONAL: which one-constraint configurations of a variable a dedicated solver takes, and how
  // it places them, is not designed yet; no node is offered to one.
  return 0;
}

int zrv2_place_by_single_constraint_solver(ZRV2_g_node*) {
  // PROVISIONAL: the dedicated single-constraint placements are not designed yet; nothing is placed.
  return 0;
}
