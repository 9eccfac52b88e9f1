// State upkeep of a geometry node across evaluations: the internal status lowered, the per-record
// change states, the well/under-defined decision after a solve, the transform bias and transforms
// passed on to linked nodes.

#include <algorithm>

#include "foundation/containers/small_array.h"
#include "geometry/analysis/free_quantity_test.h"
#include "geometry/objects/geometry.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kNoGroupVerdict = 0x2000;  // dependence-group check: run the perturbation test instead

int record_index(const ZRV2_g_node* g) {
  const ZRV2_solve_state* state = g->solve_state();
  return ZRV2_geometry::phase_record_index(state != nullptr ? state->phase : 0);
}

// A curve whose shape follows other geometry: it depends on at least one non-parametric node.
bool has_dependent_shape(ZRV2_g_node* g) {
  switch (g->kind()) {
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse: {
      ZRV2_stack<ZRV2_g_node> dependent;
      g->collect_dependent_nodes(dependent, 1);
      return dependent.count() > 0;
    }
    default:
      return false;
  }
}

// The perturbation test over the node's dependence group (the node included).
int group_perturbation_bits(ZRV2_g_node* g, ZRV2_solve_state* state, double linear, double angular) {
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(g));
  if (!zrv2_walk::usable(mark)) return 0;
  ZRV2_stack<ZRV2_g_node> group;
  mark.mark(g);
  group.push(g);
  g->collect_dependence_group(group, mark);
  ZRV2_free_quantity_test::group_array geometries;
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_geometry* geometry = group.at(i)->geometry_object();
    if (geometry == nullptr) continue;
    const int n = geometries.count();
    geometries.resize(n + 1);
    geometries[n] = geometry;
  }
  if (geometries.count() == 0) return 0;
  return ZRV2_free_quantity_test(state, g->context, nullptr, &geometries, linear, angular).result();
}

}  // namespace

// ---- Statuses ----

int ZRV2_g_node::lower_status(int new_status) {
  if (new_status >= status) return 0;
  set_status(new_status, 0);
  return 1;
}

bool ZRV2_g_node::public_codes_unknown() const {
  return public_status == 0 && public_status_saved_1 == 0 && public_status_saved_2 == 0;
}

// ---- Change states ----

void ZRV2_g_node::set_change_state(int value) { change_states[record_index(this)] = value; }

void ZRV2_g_node::lower_change_state(int value) {
  std::int32_t& state = change_states[record_index(this)];
  state = std::min(state, static_cast<std::int32_t>(value));
}

int zrv2_change_code_for_mode(ZRV2_g_node* node) {
  return node != nullptr ? node->change_states[record_index(node)] : 2;
}

int zrv2_change_state_at(ZRV2_g_node* node, int index) {
  if (node == nullptr || index < 0 || index > 3) return 2;
  return node->change_states[index];
}

// ---- Definedness after a solve ----

void ZRV2_g_node::update_after_solve(int final_flag) {
  if (zrv2_is_internal_kind(kind())) return;
  ZRV2_geometry* const g = geometry_object();
  ZRV2_solve_state* const state = solve_state();
  if (g == nullptr || state == nullptr || context == nullptr) return;
  double angular = std::min(1000.0 * context->relative_tolerance, context->angular_resolution);
  double linear = std::max(10.0 * state->linear_tolerance, angular);
  if (final_flag != 0 || std::min(change_states[0], change_states[2]) == 1) {
    linear = std::max(linear, context->linear_resolution);
    angular = std::max(angular, context->angular_resolution);
  }
  int bits = 0;
  if (has_dependent_shape(this)) {
    bits = check_dependence_group();
    if ((bits & kNoGroupVerdict) != 0) bits |= group_perturbation_bits(this, state, linear, angular);
  } else {
    bits = ZRV2_free_quantity_test(state, context, g, nullptr, linear, angular).result();
  }
  set_status(bits > 0 ? UNDER_DEF : WELL_DEF, 0);
  underdefined_flags = bits;
}

// ---- Transform bias ----

int ZRV2_g_node::get_value_state(double* out) {
  if (out != nullptr) *out = 0.0;
  if (is_fixed()) return 1;
  if (context == nullptr || context->read_from_owner == 0 || is_internal()) {
    if (value_state == nullptr) return 1;
    if (out != nullptr) *out = value_state->value;
    return value_state->state;
  }
  double weight = 0.0;
  switch (ZRV_g_transform_bias(application_pointer(), &weight, context)) {
    case ZRV_TRANSFORM_BIAS_CHANGE:
      if (out != nullptr) *out = weight;
      return 0;
    case ZRV_TRANSFORM_BIAS_DONT_CHANGE:
      if (out != nullptr) *out = weight;
      return 2;
    default:
      return 1;
  }
}

// ---- Geometry upkeep ----

void ZRV2_g_node::transform_geometry(const ZRV2_transform_2d& transform) {
  if (ZRV2_geometry* g = geometry_object()) g->store_transform(transform, 1);
  if (is_fixed_or_frozen() != 0 || linked_nodes == nullptr) return;
  for (ZRV2_g_node** linked = linked_nodes; *linked != nullptr; ++linked) (*linked)->transform_geometry(transform);
}

int ZRV2_g_node::matches_regeneration_code(int code) {
  if (zrv2_is_internal_kind(kind()) || code == 0) return 1;
  ZRV2_geometry* g = geometry_object();
  const bool needs = g != nullptr && g->needs_regeneration();
  return (code == 1 && needs) || (code == 2 && !needs) ? 1 : 0;
}
