#pragma once
// Pattern node: the geometry node of a linear or circular pattern, whose members are tied to each
// other by PATTERN constraints that count instance steps. The node compares instance offsets: a
// circular pattern of n instances wraps round, so offsets equal modulo n denote the same instance.
// Owned by the list it is linked into, like every geometry node.

#include <cstdint>

#include "nodes/geometry_node.h"

class ZRV2_pattern_node : public ZRV2_g_node {
 public:
  // An unlinked pattern node without geometry; circular 1 for a circular pattern.
  ZRV2_pattern_node(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context, int circular,
                    std::int32_t instance_count);

  ZRV2_g_node* as_pattern_node() override { return this; }
  ZRV2_g_node* as_linear_pattern_node() override { return circular_ != 0 ? nullptr : this; }
  ZRV2_g_node* as_circular_pattern_node() override { return circular_ != 0 ? this : nullptr; }

  // Linear: a == b. Circular: a and b equal modulo the instance count after adding the count to
  // negative values; a count of 0 (or below) compares a == b.
  bool same_instance(std::int32_t a, std::int32_t b) const;

  // The g_node the pattern holds as its reference (null when none was given).
  ZRV2_g_node* reference_node() const { return reference_; }
  void set_reference_node(ZRV2_g_node* node) { reference_ = node; }

  bool is_circular() const { return circular_ != 0; }
  std::int32_t instance_count() const { return instance_count_; }
  void set_instance_count(std::int32_t count) { instance_count_ = count; }

 private:
  std::int32_t circular_ = 0;
  std::int32_t instance_count_ = 0;  // circular patterns: instances round the full turn
  ZRV2_g_node* reference_ = nullptr;  // not owned
};
