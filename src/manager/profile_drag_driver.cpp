// The driver of the drag evaluation that the profile component asks for: the manager's drag request
// spread over the dimension systems, each dragging its share from its cached evaluation when it can.

#include <vector>

#include "evaluate/call_partitions.h"
#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "interface/manager_globals.h"
#include "manager/driver_scopes.h"
#include "manager/evaluation_drivers.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/repeat_call_checkers.h"
#include "profile/drag_to_position.h"
#include "zrv/zrv_enums.h"

namespace {

// The request's form code whose drag runs the extended step.
constexpr int kExtendedDragForm = 5;

}  // namespace

int ZRV2_manager::profile_dynamic_evaluate(int mode, int* drag_outcome, int choice_flag) {
  // The caller (the profile interface) holds position_caches_active for the call. No visit mark
  // lives across interface calls.
  context->flag_pool = 0;
  context->pass_switch = 0;
  discard_checkers_except(1);
  if (drag_outcome != nullptr) *drag_outcome = ZRV_DRAG_FAILED;
  last_evaluation_type = ZRV_EVAL_ABORTED;
  if (evaluation_aborted(1) || drag_state == nullptr) return ZRV_EVAL_ABORTED;

  // 1. The request, entry by entry; the second values are not read by a drag.
  const ZRV2_drag_data& request = *drag_state;
  const int n = request.target_count > 0 ? request.target_count : 0;
  const int request_kind = request.mode == ZRV_DRAG_SPECIFIC ? ZRV_DRAG_SPECIFIC : ZRV_DRAG_POSSIBLE;
  std::vector<ZRV2_g_node*> nodes(static_cast<std::size_t>(n));
  std::vector<ZRV2_transform_2d> transforms(static_cast<std::size_t>(n));
  std::vector<double> values(static_cast<std::size_t>(n));
  std::vector<int> codes(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    nodes[k] = request.dragged_node(i);
    request.target_transform(i, &transforms[k]);
    values[k] = request.first_value(i);
    codes[k] = request.target_kind(i);
  }
  ZRV2_g_node* const* const given = n > 0 ? nodes.data() : nullptr;
  repartition();

  // 2-3. The checker counts an unbroken run of the same drag (count, kind, mode, nodes in order).
  const ZRV2_partition_dragged call(n, request_kind, given, n > 0 ? codes.data() : nullptr);
  if (dynamic_checker != nullptr && !dynamic_checker->matches_partition(&call, mode)) {
    delete dynamic_checker;
    dynamic_checker = nullptr;
  }
  if (dynamic_checker == nullptr)
    dynamic_checker = ZRV2_dynamic_evaluate_checker::construct_from_partition(&call, mode).release();
  const int repeat = ++dynamic_checker->count;

  // 4-6.
  ZRV2_partition_dragged partition(n, given, systems, &context->flag_pool, 0, n > 0 ? transforms.data() : nullptr,
                                   n > 0 ? values.data() : nullptr, n > 0 ? codes.data() : nullptr);
  ZRV2_setup_scope setup(this, n);
  ZRV2_stack<ZRV2_idimension_system> chosen;
  if (repeat >= 3) {
    // The same drag repeated twice before: only the systems that own dragged geometry, in the order
    // the partition met them (its stack holds the last met on top).
    for (std::size_t i = 0; i < partition.systems.count(); ++i) chosen.push(partition.systems.at(i));
  } else {
    // Every system; off the stack, so the last system of the list first.
    zrv2_for_each_system(systems, [&](ZRV2_idimension_system* s) { chosen.push(s); });
  }

  // 7-8.
  const int extended_form = request.request_kind == kExtendedDragForm ? 1 : 0;
  zrv2_incremental_count counted;
  bool failed_drag = false;
  for (std::size_t i = 0; i < chosen.count(); ++i) {
    ZRV2_idimension_system* const s = chosen.at(i);
    if (s->is_empty()) continue;
    int outcome = ZRV_DRAG_FAILED;
    const bool incremental = s->profile_dynamic_evaluate(
        partition.node_count(s), partition.nodes(s), partition.transform_records(s), partition.values(s),
        partition.drag_kinds(s), &outcome, request_kind, mode, request.shared_transform, extended_form, choice_flag);
    counted.add(this, s, incremental ? 1 : 0);
    if (outcome != ZRV_DRAG_SUCCEEDED) failed_drag = true;
  }
  if (drag_outcome != nullptr) *drag_outcome = failed_drag ? ZRV_DRAG_FAILED : ZRV_DRAG_SUCCEEDED;

  // 9-10.
  if (!evaluation_aborted(0)) last_evaluation_type = counted.type();
  return last_evaluation_type;
}
