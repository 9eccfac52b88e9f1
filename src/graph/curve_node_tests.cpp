#include "graph/curve_node_tests.h"

#include "nodes/geometry_node.h"

// PROVISIONAL: not built yet
int zrv2_is_curve_node(ZRV2_g_node*) { return 0; }
