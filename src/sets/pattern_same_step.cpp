// Whether two step counts of a pattern reach the same instance.

#include "sets/pattern_node.h"

bool ZRV2_pattern_node::same_step(std::int32_t s1, std::int32_t s2) const {
  const std::int32_t n = is_circular() ? instance_count() : 0;
  if (n <= 0) return s1 == s2;
  // Steps of a circular pattern go round: reduce both into 0 .. n - 1 (negative steps raised by n).
  std::int32_t a = s1 % n;
  std::int32_t b = s2 % n;
  if (a < 0) a += n;
  if (b < 0) b += n;
  return a == b;
}
