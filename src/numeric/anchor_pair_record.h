#pragma once
// ZRV2_anchor_pair_record: up to two anchoring nodes (with their transforms) found by a soft-reference
// search. The first node is kept; a second one is kept when it does not coincide with the first; once
// closed, nothing more is recorded. Owned by its search; the transforms' scale parts are freed with it.

#include "foundation/values/transform_2d.h"

class ZRV2_g_node;

class ZRV2_anchor_pair_record {
 public:
  ZRV2_anchor_pair_record() = default;
  ZRV2_anchor_pair_record(const ZRV2_anchor_pair_record&) = delete;
  ZRV2_anchor_pair_record& operator=(const ZRV2_anchor_pair_record&) = delete;

  // Records `node` (with `transform` when given) as the first anchor, or as the second when it does
  // not coincide with the first; nothing once closed, for null, or when both are held.
  void record(ZRV2_g_node* node, const ZRV2_transform_2d* transform);
  // Sets the found and closed flags.
  void close();
  int count() const { return (first != nullptr ? 1 : 0) + (second != nullptr ? 1 : 0); }

  ZRV2_g_node* first = nullptr;   // not owned
  ZRV2_g_node* second = nullptr;  // not owned
  ZRV2_transform_2d first_transform;
  ZRV2_transform_2d second_transform;
  int found = 0;
  int closed = 0;
};
