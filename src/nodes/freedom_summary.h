#pragma once
// ZRV2_dof_summary: the counts a dimension system keeps for its part of the model, added up over
// all systems to estimate how many rigid-motion freedoms the model has left. A plain value record:
// records combine by addition, and the evaluation is computed once and cached until the next change.

#include <cstdint>

class ZRV2_g_node;

class ZRV2_dof_summary {
 public:
  // Value of cached_result while nothing is cached.
  static constexpr std::int32_t kNotComputed = -999;

  // All counts 0, both "every contribution" flags 1, no cached result.
  ZRV2_dof_summary() = default;
  // Every field before cached_result, rigid_freedoms given directly; the cache cleared.
  ZRV2_dof_summary(int constraint_item_count, int count_1, int equation_total, int count_3, int count_4, int count_5,
                   int geometry_count, int rigid_freedoms, int all_internal, int all_points_or_lines, int count_10,
                   int count_11);
  // As above with rigid_freedoms taken from a geometry node: its ZRV2_g_node::rigid_freedoms, 0 for a
  // null node or one of the internal kinds.
  ZRV2_dof_summary(int constraint_item_count, int count_1, int equation_total, int count_3, int count_4, int count_5,
                   int geometry_count, ZRV2_g_node* node, int all_internal, int all_points_or_lines, int count_10,
                   int count_11);
  // Copies keep the cache; assigning a record to itself changes nothing.
  ZRV2_dof_summary(const ZRV2_dof_summary&) = default;
  ZRV2_dof_summary& operator=(const ZRV2_dof_summary&) = default;

  // Sums every count and rigid_freedoms (32-bit wrap-around); the two flags stay 1 only when 1 in
  // both; the cache is cleared.
  void add(const ZRV2_dof_summary& other);
  // The cached result when present; else computes it, caches it and returns it.
  int evaluate();

  std::int32_t constraint_item_count = 0;  // constraining items that still act
  std::int32_t count_1 = 0;
  std::int32_t equation_total = 0;  // scalar equations those items impose
  std::int32_t count_3 = 0;
  std::int32_t count_4 = 0;
  std::int32_t count_5 = 0;         // 1 in a record made for one geometry
  std::int32_t geometry_count = 0;  // 1 for each geometry added
  std::int32_t rigid_freedoms = 0;
  std::int32_t all_internal = 1;         // 1 when every contribution is of an internal kind
  std::int32_t all_points_or_lines = 1;  // 1 when every contribution is a point or a line
  std::int32_t count_10 = 0;
  std::int32_t count_11 = 0;
  std::int32_t cached_result = kNotComputed;
  std::int32_t has_cached_result = 0;

 private:
  int compute() const;
};
