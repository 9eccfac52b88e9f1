// Whether two geometries are instances of one another under a pattern by a given number of steps:
// what the tests of patterned curves ask of the pattern node for their defining points.

#include <cmath>
#include <cstdint>

#include "sets/pattern_node.h"

namespace {

// Step multipliers beyond this size name no instance of a pattern.
constexpr double kLargestMultiplier = 1.0e9;

}  // namespace

int ZRV2_pattern_node::corresponds_under_pattern(ZRV2_g_node* from, ZRV2_g_node* to, double multiplier) {
  if (from == nullptr || to == nullptr || !std::isfinite(multiplier) || std::fabs(multiplier) > kLargestMultiplier)
    return 0;
  int step = 0;
  if (from->find_constraint_path(to, this, &step, nullptr, nullptr, 0) == 0) return 0;
  return same_instance(step, static_cast<std::int32_t>(std::lround(multiplier)));
}
