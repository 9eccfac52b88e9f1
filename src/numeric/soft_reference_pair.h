#pragma once
// The references of a soft reference: up to two geometries and the placements recorded for them when
// the soft reference was made. The group of the soft reference follows the rigid transform that puts
// the first reference back where it was recorded; the second guides the rotation when one of the two
// is point-like. The pair refers to its nodes; it owns nothing.

#include <cstdint>

#include "foundation/values/transform_2d.h"

class ZRV2_g_node;

class ZRV2_soft_reference_pair {
 public:
  // An empty pair with two identity transforms.
  ZRV2_soft_reference_pair() = default;
  ZRV2_soft_reference_pair(const ZRV2_soft_reference_pair&) = default;
  ZRV2_soft_reference_pair& operator=(const ZRV2_soft_reference_pair&) = default;

  // Offers `node` as a reference placed by `transform` (null: none). A complete pair, or a null node,
  // ignores the offer. The first offer is the first reference (complete at once for kinds with three
  // positional freedoms); a later one that coincides with the first is ignored; otherwise a point,
  // line or circle becomes the second reference and completes the pair, curves and sets complete it
  // without being kept, a relative transform completes it only when fixed or frozen.
  void add(ZRV2_g_node* node, const ZRV2_transform_2d* transform);
  // The rigid transform that puts the first reference where it was recorded, the second guiding the
  // rotation when either reference is point-like; the coincidence answer (1 the placement fits). 0,
  // with `out` untouched, without a first reference. `guided` is handed to the coincidence transform.
  int transform(ZRV2_transform_2d& out, int guided) const;
  // No further reference is taken.
  void close() {
    started = 1;
    complete = 1;
  }
  bool is_complete() const { return started != 0 && complete != 0; }
  // The node is the first or the second reference (false for null).
  bool contains(const ZRV2_g_node* node) const { return node != nullptr && (node == first || node == second); }
  // For each reference found among the `count` nodes, the transform at the same index becomes its
  // recorded placement, radius changes included. Nothing for null arrays or a count below 1.
  void update_transforms(int count, ZRV2_g_node* const* nodes, const ZRV2_transform_2d* transforms);

  ZRV2_g_node* first = nullptr;        // not owned; null while empty
  ZRV2_g_node* second = nullptr;       // not owned
  std::int32_t started = 0;            // 1 once the first reference is set
  std::int32_t complete = 0;           // 1 when no further reference is taken
  ZRV2_transform_2d first_transform;   // recorded placement of the first reference
  ZRV2_transform_2d second_transform;  // recorded placement of the second reference
};

// The node's geometry kind has three positional freedoms (one such reference fixes a rigid motion).
bool zrv2_has_full_rigid_freedom(ZRV2_g_node* node);
