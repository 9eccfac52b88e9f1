// Tests of the release by solving class that belong to the constraint node kinds.

#include "nodes/d_node.h"

int ZRV2_d_node::allows_fixed_parallel() {
  // A distance between two lines (DISTANCE, COINCIDENT, TANGENT or NORMAL) only holds while they are
  // parallel: when it is released between fixed lines, an internal PARALLEL keeps that relation for
  // the direction classes. Not when the ends are one node or a PARALLEL already joins them.
  if (!zrv2_is_distance_line_pair(this)) return 0;
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (a == nullptr || b == nullptr || a == b) return 0;
  return existing_parallel() == nullptr ? 1 : 0;
}

int ZRV2_d_node::exempt_from_release() {
  // No EQUAL_RADIUS is kept out of the release: for every class the release handles, the two radii
  // cannot change apart (fixed or frozen circles keep their radii, circles of one set are scaled
  // together), so releasing it never drops an equation the solve needs.
  return 0;
}
