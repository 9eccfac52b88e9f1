#include "sets/patterned_d_node.h"

#include "geometry/dimensions/value_holders.h"
#include "nodes/constraints/pattern_star.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

ZRV2_d_node* zrv2_add_patterned_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* pattern, int m,
                                       ZRV2_node_list* list, ZRV2_d_node** out) {
  if (out != nullptr) *out = nullptr;
  if (a == nullptr || b == nullptr || pattern == nullptr || list == nullptr) return nullptr;
  auto* holder = new ZRV2_patterned_dimension(PATTERNED, 0.0);
  holder->multiplier = m;
  // The node owns the holder from its construction on (also when the construction fails).
  auto* d = new ZRV2_patterned_d_node(holder, a, b, pattern, list, nullptr, 0);
  // The pattern node keeps the constraint among its dependants; the constraint's erase leaves it.
  pattern->ensure_dependencies().add_constraint(d);
  d->refresh_dimension_data(1);
  d->reset_for_evaluation(0);
  if (out != nullptr) *out = d;
  return d->star != nullptr ? d->star->third_spoke : nullptr;
}
