// Node refresh after a regeneration, help-point refresh, visits with members and small node tests
// of closed-form resolution.

#include "resolve/node_refresh.h"

#include "foundation/containers/flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "resolve/resolve_record.h"

// PROVISIONAL: not built yet.
int ZRV2_g_node::refresh_from_application(int, int) { return 0; }
// PROVISIONAL: not built yet.
void ZRV2_g_node::refresh_help_points(ZRV2_subdiagram*) {}
// PROVISIONAL: not built yet.
void ZRV2_d_node::refresh_end_help_parameter(int) {}
// PROVISIONAL: not built yet.
void ZRV2_g_node::register_dependence_partners() {}
// PROVISIONAL: not built yet.
void ZRV2_g_node::visit_with_members(ZRV2_flag&, int) {}
// PROVISIONAL: not built yet.
ZRV2_d_node* ZRV2_g_node::renormalise_tie_in_set() { return nullptr; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::only_concentric_constraints(int) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_g_node::is_free_loop_element() { return 0; }
// PROVISIONAL: not built yet.
ZRV2_resolve_record* zrv2_equal_pair_axis_record(ZRV2_resolve_record* record, ZRV2_geometry*, ZRV2_geometry*,
                                                 ZRV2_h_node*, ZRV2_h_node*) {
  return record;
}
// PROVISIONAL: not built yet.
int zrv2_partner_points_coincide(ZRV2_h_node*, ZRV2_h_node*, ZRV2_manager_globals*) { return 0; }
