// Temporary bodies of the propagation engine's names that the transfer rules call; the engine's own
// definitions replace them when its work is merged.

#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/position_propagation.h"

// PROVISIONAL: built by the position propagation engine
std::uint32_t zrv2_known_mask(const ZRV2_g_node* node) { return node != nullptr ? static_cast<std::uint32_t>(node->order_number) : 0u; }
// PROVISIONAL: built by the position propagation engine
int zrv2_mask_test(const ZRV2_g_node* node, std::uint32_t test) { return test == 0 ? (zrv2_known_mask(node) == 0 ? 1 : 0) : ((zrv2_known_mask(node) & test) != 0 ? 1 : 0); }
// PROVISIONAL: built by the position propagation engine
int zrv2_is_known(const ZRV2_g_node* node) { const std::uint32_t m = zrv2_known_mask(node); const int k = node != nullptr ? node->kind() : -1; return node != nullptr && ((m & KNOWN_ALL) != 0 || ((k == kGKindPoint || k == kGKindFixedRadiusCircle) && (m & KNOWN_POSITION) != 0) || ((k == kGKindLine || k == kGKindScalableSet || k == kGKindUniScalableSet || k == kGKindSet) && m == 68) || (k == kGKindCircle && m == 10) || (k == kGKindEllipse && m == 54) || (k == kGKindLinearPattern && m == 132) || (k == kGKindCircularPattern && m == 130)) ? 1 : 0; }
// PROVISIONAL: built by the position propagation engine
void zrv2_set_known_mask(ZRV2_g_node* node, std::uint32_t mask, ZRV2_known_record* record) { if (record != nullptr) record->add_known(node, mask); else if (node != nullptr) node->order_number = static_cast<std::int32_t>(mask); }
// PROVISIONAL: built by the position propagation engine
ZRV2_known_record::ZRV2_known_record(std::uint32_t* pool) : mark_(pool) {}
// PROVISIONAL: built by the position propagation engine
ZRV2_known_record::~ZRV2_known_record() { for (std::size_t i = 0; i < flagged.count(); ++i) mark_.clear_mark(flagged.at(i)); }
// PROVISIONAL: built by the position propagation engine (the marks of nodes that became known); sets the mask and notes the node.
void ZRV2_known_record::add_known(ZRV2_g_node* node, std::uint32_t mask) { if (node != nullptr) { node->order_number = static_cast<std::int32_t>(mask); known.push(node); } }
// PROVISIONAL: built by the position propagation engine
void ZRV2_known_record::note_constraint(ZRV2_d_node* constraint) { if (constraint != nullptr) constraints.push(constraint); }
// PROVISIONAL: built by the position propagation engine
void zrv2_mark_constraint_used(ZRV2_d_node* constraint, ZRV2_known_record* record) { if (constraint != nullptr) { constraint->order_number = 1; if (record != nullptr) record->note_constraint(constraint); } }
// PROVISIONAL: built by the position propagation engine
void zrv2_add_constraint_order_bits(ZRV2_d_node* constraint, std::int32_t bits, ZRV2_known_record* record) { if (constraint != nullptr) { constraint->order_number |= bits; if (record != nullptr) record->note_constraint(constraint); } }
// PROVISIONAL: built by the position propagation engine (the help points' PARAMETER_VALUE test); the constraint's own test only.
int zrv2_constraint_holds_now(ZRV2_d_node* constraint) { return constraint != nullptr && constraint->check_satisfied(constraint->kit_context(), 0) != 0 ? 1 : 0; }
// PROVISIONAL: built by the position propagation engine (the walk over the relation); only the start node learns the bit.
int zrv2_flood_relation(ZRV2_g_node* start, int, zrv2_snap_operation, std::uint32_t mask_bit, ZRV2_known_record* record) { if (start == nullptr) return 0; const std::uint32_t m = zrv2_known_mask(start); zrv2_set_known_mask(start, m | mask_bit, record); return (m & mask_bit) != mask_bit ? 1 : 0; }
// PROVISIONAL: built by the position propagation engine (the snap operations); no snap.
zrv2_snap_operation zrv2_relation_snap(int) { return nullptr; }
// PROVISIONAL: built by the per-node propagation step (the constraint order); no link goes before another.
int zrv2_compare_constraint_order(ZRV2_h_node*, ZRV2_h_node*) { return 0; }
// PROVISIONAL: built by the position propagation engine (the rigid-angle case); the relation bit only.
int zrv2_passes_relation(ZRV2_d_node* constraint, int relation) { return constraint != nullptr && relation > 0 && relation < 32 && (constraint->relation_bits & (1u << relation)) != 0 ? 1 : 0; }
