#include "nodes/scale_candidate.h"

#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

int zrv2_g_node_is_scale_candidate(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  const int kind = node->kind();
  if (!zrv2_is_internal_kind(kind) && node->effective_fixity() != kFixityFree) return 0;
  if (node->status == NOT_RESOLVABLE || node->containing_set(0) != nullptr) return 0;
  switch (kind) {
    case kGKindPoint:
    case kGKindLine:
    case kGKindCircle:
    case kGKindEllipse:
    case kGKindScalableSet:
    case kGKindNumber:
    case kGKindVector:
    case kGKindStarNode:
    case kGKindLinearPattern:
    case kGKindCircularPattern:
    case kGKindOffsetEllipse:
    case kGKindNotGeometry:
      return 1;
    default:
      return 0;
  }
}
