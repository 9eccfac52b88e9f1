// Temporary bodies of the propagation engine's names used by the transfer rules; the engine's own
// definitions replace them.

#include "prune/pending_from_pe.h"

#include "nodes/d_node.h"
#include "nodes/geometry_node.h"

// PROVISIONAL: built by the position propagation engine (the undo stacks of the record); sets the mask.
void ZRV2_known_record::add_known(ZRV2_g_node* node, std::int32_t mask) { if (node != nullptr) node->order_number = mask; }
// PROVISIONAL: built by the position propagation engine (the record's constraint stack); notes nothing.
void ZRV2_known_record::push_constraint(ZRV2_d_node*) {}

bool zrv2_mask_test(ZRV2_g_node* node, std::int32_t test) { return node != nullptr && (node->order_number & test) != 0; }

bool zrv2_is_known(ZRV2_g_node* node) {
  if (node == nullptr) return false;
  const std::int32_t m = node->order_number;
  if ((m & KNOWN_ALL) != 0) return true;
  switch (node->kind()) {
    case kGKindPoint:
    case kGKindFixedRadiusCircle:
      return (m & KNOWN_POSITION) != 0;
    case kGKindLine:
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet:
      return m == 68;
    case kGKindCircle:
      return m == 10;
    case kGKindEllipse:
      return m == 54;
    case kGKindLinearPattern:
      return m == 132;
    case kGKindCircularPattern:
      return m == 130;
    default:
      return false;
  }
}

void zrv2_mark_constraint_used(ZRV2_d_node* d, ZRV2_known_record* record) {
  if (d == nullptr) return;
  d->order_number = 1;
  if (record != nullptr) record->push_constraint(d);
}

// PROVISIONAL: built by the position propagation engine (the help points' PARAMETER_VALUE test); the constraint's own test only.
bool zrv2_constraint_holds_now(ZRV2_d_node* d) { return d != nullptr && d->check_satisfied(d->kit_context(), 0) != 0; }

// PROVISIONAL: built by the position propagation engine (the walk over the relation); only the start node learns the bit.
void zrv2_flood_relation(ZRV2_g_node* start, int, std::int32_t mask_bit, ZRV2_known_record* record, ZRV2_stack<ZRV2_g_node>* learned) {
  if (start == nullptr || (start->order_number & mask_bit) == mask_bit) return;
  if (learned != nullptr && mask_bit != 0) learned->push(start);
  if (record != nullptr) record->add_known(start, start->order_number | mask_bit); else start->order_number |= mask_bit;
}

// PROVISIONAL: built by the per-node propagation step (the priority table); every constraint ranks alike.
int zrv2_constraint_priority(ZRV2_h_node*) { return 0; }
