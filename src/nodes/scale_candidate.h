#pragma once
// Whether a geometry node may carry the one size freedom that a floating numerical group fixes.

#include "nodes/geometry_node.h"

// Kinds the scalable-set searches take: POINT, LINE, CIRCLE, ELLIPSE, SCALABLE_SET, NUMBER, VECTOR,
// STAR_NODE, LINEAR_PATTERN, CIRCULAR_PATTERN, OFFSET_ELLIPSE and NOT_GEOMETRY.
inline bool zrv2_is_scalable_search_kind(int kind) {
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
      return true;
    default:
      return false;
  }
}

// Kinds the affine-set searches take: POINT, LINE, NUMBER, VECTOR, LINEAR_PATTERN, CIRCULAR_PATTERN
// and NOT_GEOMETRY.
inline bool zrv2_is_affine_search_kind(int kind) {
  switch (kind) {
    case kGKindPoint:
    case kGKindLine:
    case kGKindNumber:
    case kGKindVector:
    case kGKindLinearPattern:
    case kGKindCircularPattern:
    case kGKindNotGeometry:
      return true;
    default:
      return false;
  }
}

// The node is free (internal kinds skip this test), not NOT_RESOLVABLE, not a set member, and of a
// scalable-search kind. Null: 0.
int zrv2_g_node_is_scale_candidate(ZRV2_g_node* node);
