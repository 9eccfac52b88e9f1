// Dedicated solvers for a node held by exactly one constraint. No configuration is taken yet: each of
// the two functions below says what it waits for.

#include "resolve/single_constraint_solvers.h"

int zrv2_single_constraint_solver_applies(ZRV2_g_node*) {
  // PROVISIONAL: which one-constraint configurations of a variable a dedicated solver takes is not
  // designed. The constraints that may end at a variable (ZRV_add_dv) are DEPENDENCE and
  // SIMPLE_DEPENDENCE from a parametric curve or spline, whose value for the variable only the
  // application could give (no callback answers a value that depends on a curve); no variable is
  // offered to a dedicated solver, and one held by such a constraint goes to the general method choice.
  return 0;
}

int zrv2_place_by_single_constraint_solver(ZRV2_g_node*) {
  // PROVISIONAL: waits for the dedicated solvers above (an application answer for a variable that
  // depends on a curve); reached only after they accept a node, so nothing is placed.
  return 0;
}
