// Collecting the equal-parameter groups reached through PARAMETER_VALUE constraints.

#include "nodes/constraints/parameter_value_collector.h"

bool zrv2_parameter_value_collector::collect(int) { return false; }  // PROVISIONAL: not built yet
void zrv2_parameter_value_collector::flush() { groups.clear(); }
