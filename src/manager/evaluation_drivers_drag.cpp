// The drivers of dynamic evaluation and of the older re-evaluate and transform-and-evaluate entries.

#include "evaluate/call_partitions.h"
#include "interface/manager_globals.h"
#include "manager/checker.h"
#include "manager/driver_scopes.h"
#include "manager/evaluation_drivers.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/repeat_call_checkers.h"
#include "zrv/zrv_enums.h"

namespace {

// Resets the context's mark state before a call's work. The partition built later is given the
// address of this same flag_pool, so the reset has to come before it. Needs a non-null context,
// which the dynamic driver checks first.
void clear_mark_pool(ZRV2_manager_globals* context) {
  context->flag_pool = 0;
  context->pass_switch = 0;
}

// A negative count or a null array becomes 0, so later code can test the count alone: a count of 5
// with a null array gives 0.
int sanitised_count(int count, ZRV2_g_node* const* nodes) { return count > 0 && nodes != nullptr ? count : 0; }

// The start snapshot condition of the drag and older drivers: journal on with snapshots, and
// snapshots of every call or some system without a completed evaluation.
bool wants_start_snapshot(std::uint32_t options, const ZRV2_node_list* systems) {
  if ((options & ZRV_JOU_OPT_ON) == 0 || (options & ZRV_JOU_OPT_XMIT) == 0) return false;
  if ((options & ZRV_JOU_OPT_XMIT_INC) != 0) return true;
  // With no systems listed this is false, so without ZRV_JOU_OPT_XMIT_INC no snapshot is taken.
  return zrv2_any_system(systems, [](ZRV2_idimension_system* s) { return s->cache_state != 1; });
}

}  // namespace

// ---- Dynamic evaluation ----

int ZRV2_manager::dynamic_evaluateg(int n, ZRV2_g_node* const* g_nodes, const double* const* transforms,
                                    const double* values, const int* kinds, int* drag_outcome, int request, int mode) {
  // With partitions 0 the driver picks the systems from the repeat count of the call.
  return dynamic_evaluate_driver(0, 0, nullptr, n, g_nodes, transforms, values, kinds, drag_outcome, request, mode);
}

int ZRV2_manager::dynamic_evaluate_partitionsg(int np, ZRV2_g_node* const* partition_nodes, int n,
                                               ZRV2_g_node* const* g_nodes, const double* const* transforms,
                                               const double* values, const int* kinds, int* drag_outcome, int request,
                                               int mode) {
  // The 1 asks for the systems of the partition nodes. It takes effect only with at least one such
  // node; a null array or zero np falls back to the choice made for a plain call.
  return dynamic_evaluate_driver(1, np, partition_nodes, n, g_nodes, transforms, values, kinds, drag_outcome, request,
                                 mode);
}

int ZRV2_manager::dynamic_evaluate_driver(int partitions, int np, ZRV2_g_node* const* partition_nodes, int n,
                                          ZRV2_g_node* const* g_nodes, const double* const* transforms,
                                          const double* values, const int* kinds, int* drag_outcome, int request,
                                          int mode) {
  // The plain drag step of every system: its own dynamic evaluation with the call's request and mode.
  struct plain_step final : zrv2_dynamic_system_step {
    // Held as members because run() has no parameters for the request and mode of the call.
    int request;
    int mode;
    plain_step(int r, int m) : request(r), mode(m) {}
    int run(ZRV2_idimension_system* s, int k, ZRV2_g_node* const* nodes, const double* const* matrices,
            const double* first_values, const int* drag_kinds, int* status) override {
      return s->dynamic_evaluate(k, nodes, matrices, first_values, drag_kinds, status, request, mode);
    }
  } step(request, mode);
  return zrv2_run_dynamic_evaluation(this, partitions, np, partition_nodes, n, g_nodes, transforms, values, kinds,
                                     request, mode, step, drag_outcome);
}

// Runs one dynamic evaluation in a fixed order: abort checks and re-partitioning, repeat
// detection, splitting the targets by system, preparation, one step per system, then output and
// settling. An abort seen before the last step is counted returns early, with no output, the
// outcome left at ZRV_DRAG_FAILED and, once the manager is known, last_evaluation_type at
// ZRV_EVAL_ABORTED.
int zrv2_run_dynamic_evaluation(ZRV2_manager* m, int partitions, int np, ZRV2_g_node* const* partition_nodes, int n,
                                ZRV2_g_node* const* g_nodes, const double* const* transforms, const double* values,
                                const int* kinds, int request, int mode, zrv2_dynamic_system_step& step,
                                int* drag_outcome) {
  // Written before the first check, so every early return already reports failure.
  if (drag_outcome != nullptr) *drag_outcome = ZRV_DRAG_FAILED;
  if (m == nullptr || m->context == nullptr) return ZRV_EVAL_ABORTED;
  ZRV2_manager_globals* const context = m->context;
  n = sanitised_count(n, g_nodes);
  np = sanitised_count(np, partition_nodes);
  // The kinds take part in the checker's comparison, so with no nodes they are dropped and calls
  // that differ only in this pointer compare alike.
  if (n == 0) kinds = nullptr;
  clear_mark_pool(context);
  ZRV2_statistics_scope statistics(context);
  // The repeat count below builds up only if dynamic_checker outlives this call from one
  // evaluation to the next.
  m->discard_checkers_except(1);
  m->last_evaluation_type = ZRV_EVAL_ABORTED;
  if (m->evaluation_aborted(1)) return ZRV_EVAL_ABORTED;
  m->repartition();
  // Asked again because re-partitioning has run since the first check; nothing has been
  // partitioned or prepared for the drag yet.
  if (m->evaluation_aborted(0)) return ZRV_EVAL_ABORTED;

  if (m->change_state != 0 || m->previous_change_state != 0) m->recount_change_state();
  // The values and transforms are not compared, so a drag that moves the same nodes to new
  // positions still counts as a repeat. A change in nodes, kinds, request or mode starts a new
  // checker and thus a new count.
  if (m->dynamic_checker != nullptr && !m->dynamic_checker->matches(n, g_nodes, kinds, request, mode)) {
    delete m->dynamic_checker;
    m->dynamic_checker = nullptr;
  }
  if (m->dynamic_checker == nullptr)
    m->dynamic_checker = new ZRV2_dynamic_evaluate_checker(n, g_nodes, kinds, request, mode);
  const int repeat = ++m->dynamic_checker->count;
  // Stays 0 when there is no changed_checker; the value is used only for the settling at the end.
  const int changed_count = m->changed_checker != nullptr ? ++m->changed_checker->count : 0;
  // Read after the recount, so the partition sees the up-to-date state.
  const bool changes = m->change_state != 0 || m->previous_change_state != 0;

  // Declared before the partition, which is given pointers from carry(), so that it is destroyed
  // after it.
  zrv2_matrix_carrier carrier;
  ZRV2_partition_dragged partition(n, n > 0 ? g_nodes : nullptr, m->systems, &context->flag_pool, changes ? 1 : 0,
                                   carrier.carry(n, transforms), values, kinds);
  // The number of entries is known only once the partition has been built, and the buffer must be
  // sized before the first matrices() call in the loop.
  carrier.reserve(partition.entry_count);

  // With the partition form only the systems of the partition nodes; on a repeat the systems the
  // dragged geometry lies in, in the order met; else every system, last of the list first.
  ZRV2_stack<ZRV2_idimension_system> collected;
  // Three cases: partition nodes given, a repeat count above 2, or neither. With partitions 1 but
  // np 0 the first is passed over, so a call whose count is 2 still collects every system, and one
  // whose count is 3 takes only those of the dragged geometry.
  if (partitions != 0 && np != 0)
    m->collect_systems(np, partition_nodes, &collected, context, 1, ZRV_FULLY_INCREMENTAL_EVAL);
  else if (repeat > 2)
    for (std::size_t i = 0; i < partition.systems.count(); ++i) collected.push(partition.systems.at(i));
  else zrv2_for_each_system(m->systems, [&](ZRV2_idimension_system* s) { collected.push(s); });
  m->prepare_systems(&collected, 4);
  // Decided once and kept, because the evaluation may alter the cache_state it depends on; the
  // closing snapshot then matches the opening one.
  const bool snapshot_taken = wants_start_snapshot(m->journal_options, m->systems);
  if (snapshot_taken) m->journal_xmit_snapshot(6);

  zrv2_incremental_count count;
  int drag_failed = 0;
  for (std::size_t i = 0; i < collected.count(); ++i) {
    ZRV2_idimension_system* s = collected.at(i);
    // An empty system is neither stepped nor counted, so it cannot lower the evaluation type.
    if (s->is_empty()) continue;
    // The count is not tested: a collected system is stepped whatever its share of the targets.
    const int k = partition.node_count(s);
    // A step that leaves the status alone is taken as having reached its targets.
    int status = ZRV_DRAG_SUCCEEDED;
    const int result = step.run(s, k, partition.nodes(s), carrier.matrices(partition.transforms(s), k),
                                partition.values(s), partition.drag_kinds(s), &status);
    // Checked before the result is counted, so an interrupted system's result is not used. The
    // return skips the output, the closing snapshot and the settling.
    if (m->evaluation_aborted(0)) return ZRV_EVAL_ABORTED;
    count.add(m, s, result);
    // One miss marks the whole call, but the remaining systems still run.
    if (status == ZRV_DRAG_FAILED) drag_failed = 1;
  }

  // Output comes before the closing snapshot, so that the snapshot is taken with the results
  // written out.
  m->output(&collected, 1);
  if (snapshot_taken) m->journal_xmit_snapshot(7);
  if (drag_outcome != nullptr) *drag_outcome = drag_failed != 0 ? ZRV_DRAG_FAILED : ZRV_DRAG_SUCCEEDED;
  // For example, three counted systems of which two were incremental give 1; all three give 2; no
  // counted system gives 0.
  m->last_evaluation_type = count.type();
  // The fields are read afresh instead of using the earlier `changes`. The argument is 0 only when
  // changed_count is exactly 1: counts of 0 and 2 both give 1.
  if (m->change_state != 0 || m->previous_change_state != 0) m->settle_change_state(changed_count != 1 ? 1 : 0);
  return m->last_evaluation_type;
}

// ---- Older entries ----

int ZRV2_manager::old_re_evaluate(int n, ZRV2_g_node* const* g_nodes, int flag, int mode) {
  // Re-evaluates every listed system and answers 1 only for a fully incremental evaluation. An
  // abort and a lesser evaluation both give 0; last_evaluation_type tells them apart.
  n = sanitised_count(n, g_nodes);
  clear_mark_pool(context);
  ZRV2_statistics_scope statistics(context);
  discard_checkers();
  last_evaluation_type = ZRV_EVAL_ABORTED;
  if (evaluation_aborted(1)) return 0;
  repartition();
  if (evaluation_aborted(0)) return 0;

  prepare_all_systems(1);
  const bool snapshot_taken = wants_start_snapshot(journal_options, systems);
  if (snapshot_taken) journal_xmit_snapshot(2);
  ZRV2_partition partition(n, n > 0 ? g_nodes : nullptr, systems, &context->flag_pool, 0);
  // Lives until the function returns, so the output and the closing snapshot still run inside it.
  ZRV2_setup_scope setup(this, n);

  zrv2_incremental_count count;
  // The list walk cannot be left early, so after an abort this flag makes each remaining visit
  // return at once.
  bool aborted = false;
  zrv2_for_each_system(systems, [&](ZRV2_idimension_system* s) {
    if (aborted) return;
    // The older entry has no one-system operation of its own: the re-evaluation serves it.
    const int result = s->re_evaluate(partition.node_count(s), partition.nodes(s), flag, mode);
    aborted = evaluation_aborted(0);
    if (!aborted) count.add(this, s, result);
  });
  if (aborted) return 0;

  output_all_systems(1);
  if (snapshot_taken) journal_xmit_snapshot(3);
  last_evaluation_type = count.type();
  return last_evaluation_type == ZRV_FULLY_INCREMENTAL_EVAL ? 1 : 0;
}

int ZRV2_manager::old_transform_and_evaluate3(int n, ZRV2_g_node* const* g_nodes, const double* const* transforms,
                                              const double* values, const int* kinds, int request, int* drag_outcome,
                                              int mode) {
  // Form 3 has a matrix and a drag kind per node.
  return old_transform_and_evaluate_driver(3, n, g_nodes, transforms, nullptr, values, kinds, request, drag_outcome,
                                           mode);
}

int ZRV2_manager::old_transform_and_evaluate2(int n, ZRV2_g_node* const* g_nodes, const double* const* transforms,
                                              const double* values, int request, int* drag_outcome, int mode) {
  // Form 2 has a matrix per node but no drag kinds.
  return old_transform_and_evaluate_driver(2, n, g_nodes, transforms, nullptr, values, nullptr, request, drag_outcome,
                                           mode);
}

int ZRV2_manager::old_transform_and_evaluate_mode(int n, ZRV2_g_node* const* g_nodes, const double* one_transform,
                                                  const double* values, int request, int* drag_outcome, int mode) {
  // Form 0 passes a single matrix, which goes undivided to each system.
  return old_transform_and_evaluate_driver(0, n, g_nodes, nullptr, one_transform, values, nullptr, request,
                                           drag_outcome, mode);
}

// Shared body of the three older transform entries; form selects which system operation runs and
// which arguments count. It returns 1 only for a fully incremental evaluation, and 0 otherwise,
// aborts included.
int ZRV2_manager::old_transform_and_evaluate_driver(int form, int n, ZRV2_g_node* const* g_nodes,
                                                    const double* const* transforms, const double* one_transform,
                                                    const double* values, const int* kinds, int request,
                                                    int* drag_outcome, int mode) {
  n = sanitised_count(n, g_nodes);
  if (form != 3 || n == 0) kinds = nullptr;
  // A null array makes the carrier give null, so the partition holds no matrices for this form.
  if (form == 0) transforms = nullptr;
  clear_mark_pool(context);
  ZRV2_statistics_scope statistics(context);
  // Stays this way if one of the abort checks ends the call.
  if (drag_outcome != nullptr) *drag_outcome = ZRV_DRAG_FAILED;
  last_evaluation_type = ZRV_EVAL_ABORTED;
  if (evaluation_aborted(1)) return 0;
  repartition();
  if (evaluation_aborted(0)) return 0;

  zrv2_matrix_carrier carrier;
  ZRV2_partition_dragged partition(n, n > 0 ? g_nodes : nullptr, systems, &context->flag_pool, 0,
                                   carrier.carry(n, transforms), values, kinds);
  carrier.reserve(partition.entry_count);
  prepare_all_systems(2);
  ZRV2_setup_scope setup(this, n);
  const bool snapshot_taken = wants_start_snapshot(journal_options, systems);
  if (snapshot_taken) journal_xmit_snapshot(6);

  zrv2_incremental_count count;
  int drag_failed = 0;
  bool aborted = false;
  zrv2_for_each_system(systems, [&](ZRV2_idimension_system* s) {
    // Covers both the visits left after an abort and the empty systems, which are not counted.
    if (aborted || s->is_empty()) return;
    const int k = partition.node_count(s);
    ZRV2_g_node* const* nodes = partition.nodes(s);
    int status = ZRV_DRAG_SUCCEEDED;
    int result = 0;
    // Each form calls a different operation of the system, but all three report through the same
    // status and result, so the counting below is common to them.
    if (form == 3)
      result =
          s->old_transform_and_evaluate(k, nodes, carrier.matrices(partition.transforms(s), k), partition.values(s),
                                        partition.drag_kinds(s), request, &status, mode, 0, 0, 0);
    else if (form == 2)
      result = s->transform_and_evaluate_by_values(k, nodes, carrier.matrices(partition.transforms(s), k),
                                                   partition.values(s), request, &status, mode, 0);
    else
      result =
          s->transform_and_evaluate_one_matrix(k, nodes, one_transform, partition.values(s), request, &status, mode);
    aborted = evaluation_aborted(0);
    if (aborted) return;
    count.add(this, s, result);
    if (status == ZRV_DRAG_FAILED) drag_failed = 1;
  });
  if (aborted) return 0;

  output_all_systems(1);
  if (snapshot_taken) journal_xmit_snapshot(7);
  if (drag_outcome != nullptr) *drag_outcome = drag_failed;
  last_evaluation_type = count.type();
  return last_evaluation_type == ZRV_FULLY_INCREMENTAL_EVAL ? 1 : 0;
}
