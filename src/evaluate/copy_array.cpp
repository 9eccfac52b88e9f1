/*
 * Forwards queries and edits of partition copies to the representative that keeps them, reading a
 * null representative as one without copies.
 */
#include "evaluate/copy_array.h"

#include "nodes/geometry_node.h"

std::int32_t zrv2_partition_copy_count(const ZRV2_g_node* representative) {
  return representative != nullptr ? representative->partition_copy_count() : 0;
}

ZRV2_g_node* zrv2_partition_copy_at(const ZRV2_g_node* representative, std::int32_t index) {
  return representative != nullptr ? representative->partition_copy(index) : nullptr;
}

void zrv2_register_partition_copy(ZRV2_g_node* representative, ZRV2_g_node* copy) {
  if (representative != nullptr) representative->add_partition_copy(copy);
}

bool zrv2_unregister_partition_copy(ZRV2_g_node* representative, ZRV2_g_node* copy) {
  // The array is only made with the first copy, so there may be none to search.
  if (representative == nullptr || representative->partition_copies == nullptr) return false;
  return representative->partition_copies->remove(copy);
}
