// Collecting the equal-parameter groups reached through PARAMETER_VALUE constraints.

#include "nodes/constraints/parameter_value_collector.h"

// PROVISIONAL: the equal-parameter group constraints (and with them the groups' member update) are
// not built, so no PARAMETER_VALUE constraint leads to a group and none is ever found.
bool zrv2_parameter_value_collector::collect(int) { return false; }
void zrv2_parameter_value_collector::flush() { groups.clear(); }
