// Queue levels and method weights of star (method 6) and support (methods 7 and 8) nodes.

#include "nodes/geometry_node.h"

// PROVISIONAL: not built yet (every body below).
int ZRV2_g_node::star_resolution_level() { return -1; }
int ZRV2_g_node::support_resolution_level() { return -1; }
double ZRV2_g_node::star_method_weight() { return 0.0; }
double ZRV2_g_node::support_method_weight() { return 0.0; }
int ZRV2_g_node::support_arm_separation(int, int, double*) { return 0; }
