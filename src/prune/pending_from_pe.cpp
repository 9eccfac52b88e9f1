// Temporary bodies of the position propagation engine's operations that the set and rigid-dimension
// rules call, until the engine's own definitions are merged. The mask words are read and written as
// the engine keeps them; every walk of the engine learns nothing; the record remembers what it was
// given and undoes it.

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/position_propagation.h"

// PROVISIONAL: built by the position propagation engine rules
ZRV2_known_record::ZRV2_known_record(std::uint32_t* pool) : mark_(pool) {}
// PROVISIONAL: built by the position propagation engine rules
ZRV2_known_record::~ZRV2_known_record() { while (ZRV2_node* n = flagged.pop()) mark_.clear_mark(n); }
// PROVISIONAL: built by the position propagation engine rules
void ZRV2_known_record::add_known(ZRV2_g_node* node, std::uint32_t mask) { if (node != nullptr) { node->order_number = static_cast<std::int32_t>(mask); known.push(node); } }
// PROVISIONAL: built by the position propagation engine rules
void ZRV2_known_record::restore(int* context_word) { while (ZRV2_g_node* n = known.pop()) { n->order_number = 0; if (ZRV2_geometry* g = n->geometry_object()) g->reset_current_transform(0); } while (ZRV2_d_node* d = constraints.pop()) d->order_number = 0; if (context_word != nullptr) *context_word = 0; }
// PROVISIONAL: built by the position propagation engine rules
void zrv2_flood_all_relations(ZRV2_g_node* /*node*/, ZRV2_known_record* /*record*/) {}
// PROVISIONAL: built by the position propagation engine rules
void zrv2_propagate_known(ZRV2_g_node_list* /*list*/, ZRV2_known_record* /*record*/, ZRV2_g_node* /*reference_set*/, ZRV2_g_node* /*start*/, ZRV2_flag* /*exclusion*/) {}
// PROVISIONAL: built by the position propagation engine rules
std::uint32_t zrv2_known_mask(const ZRV2_g_node* node) { return node != nullptr ? static_cast<std::uint32_t>(node->order_number) : 0u; }
// PROVISIONAL: built by the position propagation engine rules
void zrv2_set_known_mask(ZRV2_g_node* node, std::uint32_t mask, ZRV2_known_record* record) { if (node == nullptr) return; if (record != nullptr) record->add_known(node, mask); else node->order_number = static_cast<std::int32_t>(mask); }
// PROVISIONAL: built by the position propagation engine rules
int zrv2_mask_test(const ZRV2_g_node* node, std::uint32_t test) { const std::uint32_t m = zrv2_known_mask(node); return test == 0 ? (m == 0 ? 1 : 0) : ((m & test) != 0 ? 1 : 0); }
// PROVISIONAL: built by the position propagation engine rules
int zrv2_is_known(const ZRV2_g_node* node) { if (node == nullptr) return 0; const std::uint32_t m = zrv2_known_mask(node); if ((m & KNOWN_ALL) != 0) return 1; switch (node->kind()) { case kGKindPoint: case kGKindFixedRadiusCircle: return (m & KNOWN_POSITION) != 0 ? 1 : 0; case kGKindLine: case kGKindScalableSet: case kGKindUniScalableSet: case kGKindSet: return m == 68u ? 1 : 0; case kGKindCircle: return m == 10u ? 1 : 0; default: return 0; } }
// PROVISIONAL: built by the position propagation engine rules
void zrv2_mark_constraint_used(ZRV2_d_node* constraint, ZRV2_known_record* record) { if (constraint == nullptr) return; constraint->order_number = kConstraintUsed; if (record != nullptr) record->constraints.push(constraint); }
// PROVISIONAL: built by the position propagation engine rules
int zrv2_constraint_holds_now(ZRV2_d_node* constraint) { return constraint != nullptr && constraint->check_satisfied(constraint->kit_context(), 0) != 0 ? 1 : 0; }
// PROVISIONAL: built by the position propagation engine rules
int zrv2_constraint_consumed(ZRV2_d_node* constraint) { return constraint != nullptr && constraint->order_number != 0 ? 1 : 0; }
// PROVISIONAL: built by the position propagation engine rules
int zrv2_passes_relation(ZRV2_d_node* /*constraint*/, int /*relation*/) { return 0; }
// PROVISIONAL: built by the position propagation engine rules
zrv2_snap_operation zrv2_relation_snap(int /*relation*/) { return nullptr; }
// PROVISIONAL: built by the position propagation engine rules
int zrv2_flood_relation(ZRV2_g_node* /*start*/, int /*relation*/, zrv2_snap_operation /*snap*/, std::uint32_t /*mask_bit*/, ZRV2_known_record* /*record*/) { return 0; }
// PROVISIONAL: built by the position propagation engine rules
void zrv2_seed_known_from_fixed(ZRV2_node_list* /*list*/, ZRV2_known_record* /*record*/, int /*all_fixed*/) {}
// PROVISIONAL: built by the position propagation engine rules
void zrv2_announce_known_contacts(ZRV2_g_node* /*node*/, ZRV2_stack<ZRV2_d_node>& /*used*/) {}
