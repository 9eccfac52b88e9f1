#include "resolve/resolution_level.h"

#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"

// PROVISIONAL: not built yet (every configuration answers not resolvable now).
int ZRV2_g_node::constructive_resolution_level(ZRV2_stack<ZRV2_h_node>&, int) { return -1; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::two_line_point_level(ZRV2_g_node*, ZRV2_g_node*) { return -1; }
// PROVISIONAL: not built yet.
bool ZRV2_g_node::is_tangency_point(ZRV2_g_node*, ZRV2_g_node*, ZRV2_d_node*, ZRV2_d_node*, ZRV2_d_node*) {
  return false;
}
// PROVISIONAL: not built yet.
int zrv2_circle_contacts_distinct(ZRV2_h_node*, ZRV2_h_node*) { return 0; }
// PROVISIONAL: not built yet.
int zrv2_line_contacts_distinct(ZRV2_h_node*, ZRV2_h_node*) { return 0; }
// PROVISIONAL: not built yet.
int zrv2_point_contacts_distinct(ZRV2_h_node*, ZRV2_h_node*) { return 0; }
// PROVISIONAL: not built yet.
void zrv2_midpoint_star_prerequisites(ZRV2_g_node*, ZRV2_g_node* s, ZRV2_g_node** x, ZRV2_g_node** y) {
  if (x != nullptr) *x = s;
  if (y != nullptr) *y = nullptr;
}
// PROVISIONAL: not built yet.
int zrv2_midpoint_star_pending(ZRV2_g_node*, ZRV2_g_node*) { return 1; }
// PROVISIONAL: not built yet.
int zrv2_equal_distance_degenerate(ZRV2_h_node*, ZRV2_h_node*, ZRV2_h_node*) { return 1; }
// PROVISIONAL: not built yet.
int zrv2_nodes_anchored(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*) { return 0; }
