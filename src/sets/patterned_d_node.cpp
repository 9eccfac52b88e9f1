#include "sets/patterned_d_node.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/value_holders.h"
#include "nodes/constraints/pattern_star.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

ZRV2_d_node* zrv2_add_patterned_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* third, double value,
                                       ZRV2_node_list* list) {
  if (a == nullptr || b == nullptr || third == nullptr || list == nullptr || !std::isfinite(value)) return nullptr;
  auto* holder = new ZRV2_patterned_dimension(PATTERNED, 0.0);
  holder->multiplier = static_cast<std::int32_t>(std::lround(value));
  // The node owns the holder from its construction on (also when the construction fails).
  auto* d = new ZRV2_patterned_d_node(holder, a, b, third, list, nullptr, 0);
  third->ensure_dependencies().add_constraint(d);
  d->refresh_dimension_data();
  d->reset_for_evaluation(0);
  return d;
}
