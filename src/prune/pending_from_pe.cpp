// Temporary bodies of the position propagation engine's operations that the rigid-dimension passes
// call, until the engine's own definitions are merged. Each keeps the caller's state sound: the
// record remembers what it was given and undoes it, and the propagation learns nothing.

#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "prune/position_propagation.h"

// PROVISIONAL: built by the position propagation engine rules
ZRV2_known_record::ZRV2_known_record(std::uint32_t* pool) : mark_(pool) {}
// PROVISIONAL: built by the position propagation engine rules
ZRV2_known_record::~ZRV2_known_record() { while (ZRV2_node* n = flagged.pop()) mark_.clear_mark(n); }
// PROVISIONAL: built by the position propagation engine rules
void ZRV2_known_record::add_known(ZRV2_g_node* node, std::uint32_t mask) { if (node != nullptr) { node->order_number = static_cast<std::int32_t>(mask); known.push(node); } }
// PROVISIONAL: built by the position propagation engine rules
void ZRV2_known_record::restore(int* context_word) { while (ZRV2_g_node* n = known.pop()) { n->order_number = 0; if (ZRV2_geometry* g = n->geometry_object()) g->reset_current_transform(0); } if (context_word != nullptr) *context_word = 0; }
// PROVISIONAL: built by the position propagation engine rules
void zrv2_flood_all_relations(ZRV2_g_node* /*node*/, ZRV2_known_record* /*record*/) {}
// PROVISIONAL: built by the position propagation engine rules
void zrv2_propagate_known(ZRV2_g_node_list* /*list*/, ZRV2_known_record* /*record*/, ZRV2_g_node* /*reference_set*/, ZRV2_g_node* /*start*/, ZRV2_flag* /*exclusion*/) {}
