// Settledness of a node's value and the order of two value states (the transform-bias records that
// the evaluation levels write).

#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/geometry_node.h"

namespace {

// Judges whether a node's value is settled and which of two value states goes first. Both
// questions read records through state_of, so a node without a record counts as state 0 with value
// 0.0. Settledness comes from the node itself or, failing that, from its dependants.
constexpr int kSettledState = 2;

// 1 when a is taken first, -1 when b is, 0 when they tie.
int compare_value_states(int state_a, double value_a, int state_b, double value_b, double tolerance) {
  if (state_a < state_b) return 1;
  if (state_a > state_b) return -1;
  // The two states are equal from here on. With tolerance 0.1, values 5 and 3 give 1 in state 0,
  // where the larger goes first, and -1 in state 2, where the smaller does.
  switch (state_a) {
    case 1:
      return 0;
    case 0:
      if (value_a < value_b - tolerance) return -1;
      if (value_a > value_b + tolerance) return 1;
      return 0;
    case 2:
      if (value_a < value_b - tolerance) return 1;
      if (value_a > value_b + tolerance) return -1;
      return 0;
    default:
      return -1;
  }
}

int state_of(const ZRV2_g_node* g, double* value) {
  const zrv2_value_state* record = g->value_state_record();
  *value = record != nullptr ? record->value : 0.0;
  return record != nullptr ? record->state : 0;
}

}  // namespace

int ZRV2_g_node::is_value_settled() {
  double value = 0.0;
  if (is_fixed_or_frozen() != 0 || state_of(this, &value) == kSettledState) return 1;
  ZRV2_stack<ZRV2_g_node> dependants;
  collect_dependent_nodes(dependants, 0);
  // No dependants means not settled, yet a list whose entries are all skipped below ends in 1.
  if (dependants.empty()) return 0;
  for (std::size_t i = 0; i < dependants.count(); ++i) {
    ZRV2_g_node* const d = dependants.at(i);
    if (d == nullptr || (d->is_fixed_direct() && !d->is_internal())) continue;
    if (state_of(d, &value) != kSettledState) return 0;
  }
  return 1;
}

int ZRV2_g_node::compare_value_state(ZRV2_g_node* other) {
  if (other == nullptr) return 1;
  double value_a = 0.0;
  double value_b = 0.0;
  const int state_a = state_of(this, &value_a);
  const int state_b = state_of(other, &value_b);
  const double tolerance = zrv2_linear_resolution(context);
  return compare_value_states(state_a, value_a, state_b, value_b, tolerance);
}
