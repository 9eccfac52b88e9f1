// Temporary bodies of the position propagation names that the point and line position rules call,
// until the propagation engine's own definitions are merged.

#include "prune/position_propagation.h"

// PROVISIONAL: built by the position propagation engine rules
int zrv2_is_known(const ZRV2_g_node* /*node*/) { return 0; }
// PROVISIONAL: built by the position propagation engine rules
int zrv2_mask_test(const ZRV2_g_node* /*node*/, std::uint32_t /*test*/) { return 0; }
// PROVISIONAL: built by the position propagation engine rules
zrv2_snap_operation zrv2_relation_snap(int /*relation*/) { return nullptr; }
// PROVISIONAL: built by the position propagation engine rules
int zrv2_flood_relation(ZRV2_g_node* /*start*/, int /*relation*/, zrv2_snap_operation /*snap*/, std::uint32_t /*mask_bit*/,
                        ZRV2_known_record* /*record*/) { return 0; }
// PROVISIONAL: built by the position propagation engine rules
void zrv2_mark_constraint_used(ZRV2_d_node* /*constraint*/, ZRV2_known_record* /*record*/) {}
// PROVISIONAL: built by the position propagation engine rules
void zrv2_add_constraint_order_bits(ZRV2_d_node* /*constraint*/, std::int32_t /*bits*/, ZRV2_known_record* /*record*/) {}
// PROVISIONAL: built by the position propagation engine rules
void zrv2_collect_propagation_cluster(ZRV2_g_node* /*node*/, ZRV2_stack<ZRV2_g_node>& /*cluster*/) {}
