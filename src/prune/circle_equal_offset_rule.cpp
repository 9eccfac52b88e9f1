#include "prune/circle_equal_offset_rule.h"

// PROVISIONAL: the configurations of the equal-offset circle rule are not built; it makes no change.
int zrv2_circle_equal_offset_rule(ZRV2_g_node* /*circle*/, ZRV2_d_node_list* /*internal*/) { return 0; }
