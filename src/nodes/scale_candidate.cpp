/*
 * Tests run from null through fixity and status to kind, and the first one that fails settles the
 * answer as 0.
 */
#include "nodes/scale_candidate.h"

#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

int zrv2_g_node_is_scale_candidate(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  const int kind = node->kind();
  if (!zrv2_is_internal_kind(kind) && node->effective_fixity() != kFixityFree) return 0;
  if (node->status == NOT_RESOLVABLE || node->containing_set(0) != nullptr) return 0;
  return zrv2_is_scalable_search_kind(kind) ? 1 : 0;
}
