#include "resolve/level_one_value.h"

#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "resolve/resolve_record.h"

// PROVISIONAL: not built yet.
void zrv2_dimension_side_record_init(ZRV2_resolve_record* record, ZRV2_geometry* geometry_a,
                                     ZRV2_geometry* geometry_b, ZRV2_dimension_data* data, int a_first,
                                     std::uint32_t help_point_flags, double value) {
  if (record == nullptr) return;
  record->value = value;
  record->geometry_a = geometry_a;
  record->geometry_b = geometry_b;
  record->data = data;
  record->a_first = a_first;
  record->help_point_flags = help_point_flags;
  record->geometry_c = nullptr;
}
// PROVISIONAL: not built yet.
int zrv2_dimension_side_record(ZRV2_h_node*, ZRV2_resolve_record*, int) { return 0; }
// PROVISIONAL: not built yet.
int zrv2_inputs_share_location(ZRV2_h_node*, ZRV2_h_node*) { return 0; }
// PROVISIONAL: not built yet.
int zrv2_inputs_share_location_plain(ZRV2_h_node*, ZRV2_h_node*) { return 0; }
// PROVISIONAL: not built yet.
double zrv2_star_pair_weight(ZRV2_h_node*, ZRV2_h_node*) { return 2.0; }
// PROVISIONAL: not built yet.
int zrv2_star_spoke_measure(ZRV2_h_node*, int*, int*) { return 0; }
// PROVISIONAL: not built yet.
double zrv2_midstar_pair_weight(ZRV2_h_node*, ZRV2_h_node*) { return 2.0; }
// PROVISIONAL: not built yet.
double zrv2_two_spoke_pairs_weight(ZRV2_stack<ZRV2_h_node>&) { return 0.0; }
// PROVISIONAL: not built yet.
double zrv2_equal_pair_weight(ZRV2_g_node*) { return 2.0; }

// PROVISIONAL: not built yet.
bool ZRV2_g_node::tangent_lines_meet_on_point() { return false; }
// PROVISIONAL: not built yet.
bool ZRV2_g_node::two_points_and_tangent_curve() { return false; }
// PROVISIONAL: not built yet.
void ZRV2_g_node::collect_weight_inputs(ZRV2_stack<ZRV2_h_node>&, int) {}
