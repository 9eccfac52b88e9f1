/*
 * Fills up to two anchor slots in order of arrival, until close freezes the record, even when it
 * is empty.
 */
#include "numeric/anchor_pair_record.h"

#include "nodes/geometry_node.h"

void ZRV2_anchor_pair_record::record(ZRV2_g_node* node, const ZRV2_transform_2d* transform) {
  if (node == nullptr || closed != 0) return;
  if (first == nullptr) {
    first = node;
    if (transform != nullptr) first_transform = *transform;
    return;
  }
  // A repeat of the first node is dropped before the coincidence check runs.
  if (second != nullptr || node == first || node->coincides_with(first)) return;
  second = node;
  if (transform != nullptr) second_transform = *transform;
}

void ZRV2_anchor_pair_record::close() {
  found = 1;
  closed = 1;
}
