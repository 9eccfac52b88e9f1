#include "resolve/split_off_copies.h"

#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"

// PROVISIONAL: not built yet.
int zrv2_links_share_equal_group(ZRV2_stack<ZRV2_h_node>&) { return 0; }
// PROVISIONAL: not built yet.
void ZRV2_g_node::hand_off_direction(ZRV2_node_list*, ZRV2_node_list*) {}
// PROVISIONAL: not built yet.
void ZRV2_g_node::hand_off_ellipse_shape(ZRV2_node_list*, ZRV2_node_list*) {}
// PROVISIONAL: not built yet.
void ZRV2_g_node::hand_off_radius(ZRV2_node_list*, ZRV2_node_list*, int) {}
// PROVISIONAL: not built yet.
void ZRV2_g_node::hand_off_centre(ZRV2_node_list*, ZRV2_node_list*) {}
// PROVISIONAL: not built yet.
int ZRV2_g_node::resolve_by_local_subdiagram(ZRV2_node_list*, ZRV2_node_list*) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::resolve_as_spline_set(ZRV2_node_list*, ZRV2_node_list*, ZRV2_stack<ZRV2_h_node>&) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::collect_scaling_constraints(ZRV2_stack<ZRV2_h_node>&) { return 0; }
// PROVISIONAL: not built yet.
ZRV2_g_node* ZRV2_g_node::split_off_fix_copy(ZRV2_node_list*, ZRV2_node_list*) { return nullptr; }
