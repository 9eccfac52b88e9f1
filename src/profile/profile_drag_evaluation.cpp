// The drag step of the profile component's drag request. It follows the manager's dynamic evaluation
// (re-partitioning, the repeat checker, the system order, snapshots and output), but hands each system
// the request's own fixed-jiggle and extended-step settings, which the plain dynamic evaluation has no
// way to carry.

#include "profile/profile_drag_evaluation.h"

#include "evaluate/call_partitions.h"
#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/checker.h"
#include "manager/driver_scopes.h"
#include "manager/evaluation_drivers.h"
#include "manager/manager.h"
#include "nodes/repeat_call_checkers.h"
#include "profile/drag_to_position.h"
#include "zrv/zrv_enums.h"

namespace {

// The request kind whose drag step stays in the dynamic phase throughout.
constexpr int kExtendedDragRequestKind = 5;
// Journal snapshot events around a dynamic evaluation.
constexpr int kSnapshotStartDynamic = 6;
constexpr int kSnapshotEndDynamic = 7;
// The system order of a repeated drag of the same targets: the systems of the dragged geometry only.
constexpr int kRepeatsBeforeNarrowing = 2;

bool wants_start_snapshot(std::uint32_t options, const ZRV2_node_list* systems) {
  if ((options & ZRV_JOU_OPT_ON) == 0 || (options & ZRV_JOU_OPT_XMIT) == 0) return false;
  if ((options & ZRV_JOU_OPT_XMIT_INC) != 0) return true;
  return zrv2_any_system(systems, [](ZRV2_idimension_system* s) { return s->cache_state != 1; });
}

}  // namespace

zrv2_drag_request_settings zrv2_drag_settings_of(const ZRV2_drag_data& request, int solving_mode) {
  zrv2_drag_request_settings s;
  s.drag_request = request.mode == ZRV_DRAG_SPECIFIC ? ZRV_DRAG_SPECIFIC : ZRV_DRAG_POSSIBLE;
  s.solving_mode = solving_mode;
  s.fixed_jiggle = request.shared_transform != 0 ? 1 : 0;
  s.extended = request.request_kind == kExtendedDragRequestKind ? 1 : 0;
  return s;
}

int zrv2_drag_request_evaluate(ZRV2_manager* manager, int n, ZRV2_g_node* const* nodes,
                               const double* const* matrices, const double* values, const int* kinds,
                               const zrv2_drag_request_settings& settings, int* outcome) {
  if (outcome != nullptr) *outcome = ZRV_DRAG_FAILED;
  if (manager == nullptr || manager->context == nullptr) return ZRV_EVAL_ABORTED;
  ZRV2_manager_globals* const context = manager->context;
  if (n <= 0 || nodes == nullptr) {
    n = 0;
    kinds = nullptr;
  }
  context->flag_pool = 0;
  context->pass_switch = 0;
  ZRV2_statistics_scope statistics(context);
  manager->discard_checkers_except(1);
  manager->last_evaluation_type = ZRV_EVAL_ABORTED;
  if (manager->evaluation_aborted(1)) return ZRV_EVAL_ABORTED;
  manager->repartition();
  if (manager->evaluation_aborted(0)) return ZRV_EVAL_ABORTED;

  if (manager->change_state != 0 || manager->previous_change_state != 0) manager->recount_change_state();
  ZRV2_dynamic_evaluate_checker*& checker = manager->dynamic_checker;
  if (checker != nullptr && !checker->matches(n, nodes, kinds, settings.drag_request, settings.solving_mode)) {
    delete checker;
    checker = nullptr;
  }
  if (checker == nullptr)
    checker = new ZRV2_dynamic_evaluate_checker(n, nodes, kinds, settings.drag_request, settings.solving_mode);
  const int repeat = ++checker->count;
  const int changed_count = manager->changed_checker != nullptr ? ++manager->changed_checker->count : 0;
  const bool changes = manager->change_state != 0 || manager->previous_change_state != 0;

  zrv2_matrix_carrier carrier;
  ZRV2_partition_dragged partition(n, n > 0 ? nodes : nullptr, manager->systems, &context->flag_pool,
                                   changes ? 1 : 0, carrier.carry(n, matrices), values, kinds);
  carrier.reserve(partition.entry_count);

  ZRV2_stack<ZRV2_idimension_system> collected;
  if (repeat > kRepeatsBeforeNarrowing)
    for (std::size_t i = 0; i < partition.systems.count(); ++i) collected.push(partition.systems.at(i));
  else
    zrv2_for_each_system(manager->systems, [&](ZRV2_idimension_system* s) { collected.push(s); });
  manager->prepare_systems(&collected, 4);
  const bool snapshot_taken = wants_start_snapshot(manager->journal_options, manager->systems);
  if (snapshot_taken) manager->journal_xmit_snapshot(kSnapshotStartDynamic);

  zrv2_incremental_count count;
  int drag_failed = 0;
  for (std::size_t i = 0; i < collected.count(); ++i) {
    ZRV2_idimension_system* const s = collected.at(i);
    if (s->is_empty()) continue;
    const int k = partition.node_count(s);
    int status = ZRV_DRAG_SUCCEEDED;
    // A system prepared for re-evaluation (cache state 2) normally takes the plain transform step; the
    // extended request keeps it in the dynamic phase like every other system.
    const int dynamic = settings.extended != 0 || s->cache_state != 2 ? 1 : 0;
    const int result = s->old_transform_and_evaluate(k, partition.nodes(s), carrier.matrices(partition.transforms(s), k),
                                                     partition.values(s), partition.drag_kinds(s),
                                                     settings.drag_request, &status, settings.solving_mode,
                                                     settings.fixed_jiggle, dynamic, 1);
    if (manager->evaluation_aborted(0)) return ZRV_EVAL_ABORTED;
    count.add(manager, s, result);
    if (status == ZRV_DRAG_FAILED) drag_failed = 1;
  }

  manager->output(&collected, 1);
  if (snapshot_taken) manager->journal_xmit_snapshot(kSnapshotEndDynamic);
  if (outcome != nullptr) *outcome = drag_failed != 0 ? ZRV_DRAG_FAILED : ZRV_DRAG_SUCCEEDED;
  manager->last_evaluation_type = count.type();
  if (manager->change_state != 0 || manager->previous_change_state != 0)
    manager->settle_change_state(changed_count != 1 ? 1 : 0);
  return manager->last_evaluation_type;
}
