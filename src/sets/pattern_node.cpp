#include "sets/pattern_node.h"

ZRV2_pattern_node::ZRV2_pattern_node(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context,
                                     int circular, std::int32_t instance_count)
    : ZRV2_g_node(statistics, context), circular_(circular != 0 ? 1 : 0), instance_count_(instance_count) {}

bool ZRV2_pattern_node::same_instance(std::int32_t a, std::int32_t b) const {
  if (circular_ == 0 || instance_count_ <= 0) return a == b;
  const std::int64_t n = instance_count_;
  std::int64_t x = a % n;
  std::int64_t y = b % n;
  if (x < 0) x += n;
  if (y < 0) y += n;
  return x == y;
}
