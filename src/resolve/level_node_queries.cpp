// Constraint queries of the resolution levels.

#include "nodes/d_node.h"
#include "zrv/zrv_enums.h"

// Membership is tested before the owner is looked up, so any other constraint answers null and
// callers must check.
ZRV2_g_node* ZRV2_d_node::equal_dist_group_node() {
  return zrv2_is_equal_distance_member(this) ? get_equal_group_owner() : nullptr;
}

int ZRV2_d_node::is_centre_fixing_kind() {
  return kind == CONCENTRIC || kind == SYMMETRY || kind == PATTERN || kind == DIRECTED_DISTANCE ? 1 : 0;
}
