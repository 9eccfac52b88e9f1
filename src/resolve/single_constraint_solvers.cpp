// Dedicated solvers for a node held by exactly one constraint.
//
// The resolution protocol asks a variable whether a dedicated solver takes it before the general
// method choice (method 18). No configuration has such a solver: the only constraints that may end at
// a variable (ZRV_add_dv) are DEPENDENCE and SIMPLE_DEPENDENCE from a parametric curve or spline, and
// their value for the variable is the curve's, which no closed-form routine gives apart from the curve
// function links the general method already follows. The test therefore declines every node, and a
// variable held by such a constraint goes to the general method choice (which leaves it to the
// numerical solver with its curve).

#include "resolve/single_constraint_solvers.h"

int zrv2_single_constraint_solver_applies(ZRV2_g_node*) { return 0; }

// Reached only for a node the test above took; none is taken, so nothing is placed and the caller
// sees "cannot resolve", never a placement that did not happen.
int zrv2_place_by_single_constraint_solver(ZRV2_g_node*) { return 0; }
