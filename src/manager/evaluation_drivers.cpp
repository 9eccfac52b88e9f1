// The drivers of evaluate, re-evaluate and move-and-evaluate, the prediction of the next
// re-evaluation, the shared steps and the bookkeeping of pending value changes.

#include "manager/evaluation_drivers.h"

#include <vector>

#include "evaluate/call_partitions.h"
#include "foundation/values/transform_2d.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/checker.h"
#include "manager/driver_scopes.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/repeat_call_checkers.h"
#include "profile/drag_to_position.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

// ---- Shared pieces ----

void zrv2_incremental_count::add(const ZRV2_manager* manager, const ZRV2_idimension_system* system, int result) {
  if (manager->partitioning != 0 && system == manager->root_system) return;
  ++counted;
  if (result != 0) ++incremental;
}

ZRV2_transform_2d* const* zrv2_matrix_carrier::carry(int count, const double* const* matrices) {
  if (matrices == nullptr || count <= 0) return nullptr;
  carried_.resize(static_cast<std::size_t>(count));
  // The partition only copies the entries; they are turned back into matrices before use.
  for (int i = 0; i < count; ++i)
    carried_[static_cast<std::size_t>(i)] = reinterpret_cast<ZRV2_transform_2d*>(const_cast<double*>(matrices[i]));
  return carried_.data();
}

void zrv2_matrix_carrier::reserve(int entry_count) {
  if (entry_count > 0 && slice_.size() < static_cast<std::size_t>(entry_count))
    slice_.resize(static_cast<std::size_t>(entry_count));
}

const double* const* zrv2_matrix_carrier::matrices(ZRV2_transform_2d* const* slice, int count) {
  if (slice == nullptr || count <= 0) return nullptr;
  reserve(count);
  for (int i = 0; i < count; ++i) slice_[static_cast<std::size_t>(i)] = reinterpret_cast<const double*>(slice[i]);
  return slice_.data();
}

namespace {

// Step 1 of every driver: no visit mark may live across interface calls.
void clear_mark_pool(ZRV2_manager_globals* context) {
  context->flag_pool = 0;
  context->pass_switch = 0;
}

bool journal_on_with_xmit(std::uint32_t options) {
  return (options & ZRV_JOU_OPT_ON) != 0 && (options & ZRV_JOU_OPT_XMIT) != 0;
}

bool some_system_not_evaluated(const ZRV2_node_list* systems) {
  return zrv2_any_system(systems, [](ZRV2_idimension_system* s) { return s->cache_state != 1; });
}

// The fold of change states: 4 wins; 0 takes the other side; equal or 0 keep; different ones give 3.
int fold_change_state(int running, int value) {
  if (running == kChangeUnknown || value == kChangeUnknown) return kChangeUnknown;
  if (running == kChangeNone) return value;
  if (value == kChangeNone || value == running) return running;
  return kChangeBothNotes;
}

int sanitised_count(int count, ZRV2_g_node* const* nodes) { return count > 0 && nodes != nullptr ? count : 0; }

// The repeat rule of re-evaluation: from the third identical call on, while some system holds
// change notes, a system whose cached evaluation stands twice over, that holds no notes now or
// before, and that has no chirality request pending cannot have changed and is left out.
bool left_out_by_repeat_rule(const ZRV2_manager* manager, const ZRV2_idimension_system* s, int repeat) {
  return repeat >= 3 && manager->changes_pending == 1 && s->cache_state == 1 && s->previous_cache_state == 1 &&
         s->change_state == 0 && s->previous_change_state == 0 && s->f_list.head == nullptr;
}

}  // namespace

bool ZRV2_manager::evaluation_aborted(int reset) {
  return zrv2_poll_abort(abort_enabled() ? 1 : 0, context, reset) != 0;
}

// ---- Evaluate ----

int ZRV2_manager::evaluate(int n, ZRV2_g_node* const* g_nodes, int mode) {
  return evaluate_driver(0, 0, nullptr, n, g_nodes, mode);
}

int ZRV2_manager::evaluate_partitions(int np, ZRV2_g_node* const* partition_nodes, int n, ZRV2_g_node* const* g_nodes,
                                      int mode) {
  return evaluate_driver(1, np, partition_nodes, n, g_nodes, mode);
}

int ZRV2_manager::evaluate_driver(int partitions, int np, ZRV2_g_node* const* partition_nodes, int n,
                                  ZRV2_g_node* const* g_nodes, int mode) {
  n = sanitised_count(n, g_nodes);
  np = sanitised_count(np, partition_nodes);
  clear_mark_pool(context);
  ZRV2_statistics_scope statistics(context);
  discard_checkers();
  last_evaluation_type = ZRV_EVAL_ABORTED;
  if (evaluation_aborted(1)) return ZRV_EVAL_ABORTED;
  repartition();
  if (evaluation_aborted(0)) return ZRV_EVAL_ABORTED;

  const bool by_partitions = partitions != 0 && np != 0;
  ZRV2_stack<ZRV2_idimension_system> collected;
  if (by_partitions) collect_systems(np, partition_nodes, &collected, context, 1, ZRV_FULL_EVAL);
  else zrv2_for_each_system(systems, [&](ZRV2_idimension_system* s) { collected.push(s); });
  prepare_systems(&collected, 0);
  if (journal_xmit()) journal_xmit_snapshot(0);

  ZRV2_partition partition(n, g_nodes, systems, &context->flag_pool, 0);
  ZRV2_setup_scope setup(this, n);
  bool aborted = false;
  const auto run = [&](ZRV2_idimension_system* s) {
    if (aborted) return;
    s->evaluate(partition.node_count(s), partition.nodes(s), mode);
    aborted = evaluation_aborted(0);
  };
  if (by_partitions)
    for (std::size_t i = 0; i < collected.count() && !aborted; ++i) run(collected.at(i));
  else zrv2_for_each_system(systems, run);
  if (aborted) return ZRV_EVAL_ABORTED;

  output(&collected, 1);
  if (journal_xmit()) journal_xmit_snapshot(1);
  last_evaluation_type = ZRV_FULL_EVAL;
  return ZRV_FULL_EVAL;
}

// ---- Re-evaluate ----

int ZRV2_manager::re_evaluate(int n, ZRV2_g_node* const* g_nodes, int flag, int mode) {
  return re_evaluate_driver(0, 0, nullptr, n, g_nodes, flag, mode);
}

void ZRV2_manager::update_changes_pending() {
  changes_pending =
      zrv2_any_system(systems,
                      [](ZRV2_idimension_system* s) {
                        return s->change_state >= kChangeEvaluateNotes && s->change_state <= kChangeBothNotes;
                      })
          ? 1
          : 0;
}

int ZRV2_manager::profile_re_evaluate(int count, ZRV2_g_node* const* nodes, int mode, int transform_only,
                                      int curve_flag, int choice_flag) {
  count = sanitised_count(count, nodes);
  // The caller (the profile interface) holds position_caches_active and the help-point values for
  // the call. No solve statistics, journal snapshot or output step: the profile component reads
  // the results through its interface.
  clear_mark_pool(context);
  discard_checkers_except(0);
  last_evaluation_type = ZRV_EVAL_ABORTED;
  repartition();
  // The checker is shared with the interface's re-evaluate; a profile call's first mode word is 0.
  if (re_evaluate_checker != nullptr && !re_evaluate_checker->matches(count, nodes, 0, mode)) {
    delete re_evaluate_checker;
    re_evaluate_checker = nullptr;
  }
  if (re_evaluate_checker == nullptr) re_evaluate_checker = new ZRV2_re_evaluate_checker(count, nodes, 0, mode);
  const int repeat = ++re_evaluate_checker->count;
  update_changes_pending();

  // The counting rule is the interface re-evaluation's, so that both answer alike for one model.
  zrv2_incremental_count counted;
  ZRV2_stack<ZRV2_idimension_system> collected;
  ZRV2_auto_flag mark(&context->flag_pool);
  zrv2_for_each_system(systems, [&](ZRV2_idimension_system* s) {
    if (left_out_by_repeat_rule(this, s, repeat)) {
      counted.add(this, s, 1);
      return;
    }
    mark.mark(s);
    collected.push(s);
  });
  std::vector<ZRV2_g_node*> kept;
  kept.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    if (nodes[i] != nullptr && mark.is_marked(nodes[i]->dimension_system())) kept.push_back(nodes[i]);
  const int kept_count = static_cast<int>(kept.size());
  ZRV2_partition partition(kept_count, kept_count > 0 ? kept.data() : nullptr, systems, &context->flag_pool, 0);
  for (std::size_t i = 0; i < collected.count(); ++i) mark.clear_mark(collected.at(i));
  mark.release();
  ZRV2_setup_scope setup(this, kept_count);

  // From the top of the stack: the last system of the list first. No abort poll between systems;
  // each preparation polls.
  for (std::size_t i = 0; i < collected.count(); ++i) {
    ZRV2_idimension_system* const s = collected.at(i);
    const bool incremental = s->profile_re_evaluate(partition.node_count(s), partition.nodes(s), mode, transform_only,
                                                    curve_flag, choice_flag);
    counted.add(this, s, incremental ? 1 : 0);
  }
  if (!evaluation_aborted(0)) last_evaluation_type = counted.type();
  return last_evaluation_type;
}

int ZRV2_manager::re_evaluate_partitions(int np, ZRV2_g_node* const* partition_nodes, int n,
                                         ZRV2_g_node* const* g_nodes, int flag, int mode) {
  return re_evaluate_driver(1, np, partition_nodes, n, g_nodes, flag, mode);
}

int ZRV2_manager::re_evaluate_driver(int partitions, int np, ZRV2_g_node* const* partition_nodes, int n,
                                     ZRV2_g_node* const* g_nodes, int flag, int mode) {
  n = sanitised_count(n, g_nodes);
  np = sanitised_count(np, partition_nodes);
  clear_mark_pool(context);
  ZRV2_statistics_scope statistics(context);
  discard_checkers_except(0);
  last_evaluation_type = ZRV_EVAL_ABORTED;
  if (evaluation_aborted(1)) return ZRV_EVAL_ABORTED;
  repartition();
  if (evaluation_aborted(0)) return ZRV_EVAL_ABORTED;

  // The checker tells a repeat of the same call from a new one.
  bool mode_changed = false;
  if (re_evaluate_checker != nullptr && !re_evaluate_checker->matches(n, g_nodes, flag, mode)) {
    mode_changed = re_evaluate_checker->mode_b != mode;
    delete re_evaluate_checker;
    re_evaluate_checker = nullptr;
  }
  if (re_evaluate_checker == nullptr) re_evaluate_checker = new ZRV2_re_evaluate_checker(n, g_nodes, flag, mode);
  const int repeat = ++re_evaluate_checker->count;
  update_changes_pending();

  // Collect under a visit mark; from the third identical call on, systems whose cached evaluation
  // stands and that hold no notes are left out while some other system holds notes.
  zrv2_incremental_count count;
  ZRV2_stack<ZRV2_idimension_system> collected;
  ZRV2_auto_flag mark(&context->flag_pool);
  if (partitions != 0 && np != 0) {
    collect_systems(np, partition_nodes, &collected, context, 1, ZRV_PARTIALLY_INCREMENTAL_EVAL);
    for (std::size_t i = 0; i < collected.count(); ++i) mark.mark(collected.at(i));
  } else {
    zrv2_for_each_system_backwards(systems, [&](ZRV2_idimension_system* s) {
      if (left_out_by_repeat_rule(this, s, repeat)) {
        ++count.counted;
        ++count.incremental;
        return;
      }
      mark.mark(s);
      collected.push(s);
    });
  }
  prepare_systems(&collected, 5);
  bool snapshot_taken = false;
  if (journal_on_with_xmit(journal_options) &&
      ((journal_options & ZRV_JOU_OPT_XMIT_INC) != 0 || some_system_not_evaluated(systems) || mode_changed)) {
    journal_xmit_snapshot(2);
    snapshot_taken = true;
  }

  // Only geometry of a taking-part system (or shared by several partitions) goes on.
  std::vector<ZRV2_g_node*> kept;
  kept.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* g = g_nodes[i];
    if (g == nullptr) continue;
    if (mark.is_marked(g->dimension_system()) || g->partition_copy_count() > 0) kept.push_back(g);
  }
  const int kept_count = static_cast<int>(kept.size());
  ZRV2_partition partition(kept_count, kept_count > 0 ? kept.data() : nullptr, systems, &context->flag_pool, 0);
  for (std::size_t i = 0; i < collected.count(); ++i) mark.clear_mark(collected.at(i));
  mark.release();
  ZRV2_setup_scope setup(this, kept_count);

  for (std::size_t i = 0; i < collected.count(); ++i) {
    ZRV2_idimension_system* s = collected.at(i);
    const int result = s->re_evaluate(partition.node_count(s), partition.nodes(s), flag, mode);
    if (evaluation_aborted(0)) return ZRV_EVAL_ABORTED;
    count.add(this, s, result);
  }

  output(&collected, 1);
  if (snapshot_taken) journal_xmit_snapshot(3);
  last_evaluation_type = count.type();
  return last_evaluation_type;
}

// ---- Move and evaluate ----

void ZRV2_manager::prepare_moved_geometries(int n, ZRV2_g_node* const* g_nodes, const double* const* transforms) {
  ZRV2_stack<ZRV2_g_node> moved_points;
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* g = g_nodes[i];
    if (g == nullptr) continue;
    const double* matrix = transforms != nullptr ? transforms[i] : nullptr;
    const int kind = g->kind();
    if (kind == kGKindPoint && matrix != nullptr) {
      const ZRV2_transform_2d transform(matrix, context->relative_tolerance, nullptr, nullptr, nullptr);
      if (ZRV2_idimension_system* s = g->dimension_system()) s->statistics.solve_state.set_phase(1);
      g->transform_geometry(transform);
      moved_points.push(g);
    } else if (kind == kGKindConic && matrix == nullptr) {
      // A conic moved by the application reports its whole data, as the current and as the saved
      // state.
      g->notify_conic_update(1, 1);
      g->notify_conic_update(1, 0);
    } else if (kind == kGKindSpline && matrix == nullptr) {
      // A spline moved by the application: its parameter snapshot is dropped, the application hands
      // over its data (which creates the snapshot), then the snapshot is taken without asking again.
      if (ZRV2_spline_g_node* const spline = zrv2_as_spline_node(g)) {
        spline->discard_parameter_snapshot();
        spline->notify_spline_update(1, 1);
        spline->notify_spline_update(1, 0);
      }
    }
  }
  while (ZRV2_g_node* point = moved_points.pop()) point->reset_current_transform(0);
}

int ZRV2_manager::move_and_evaluate(int n, ZRV2_g_node* const* g_nodes, const double* const* transforms,
                                    const double* values, const double* values2, int mode) {
  n = sanitised_count(n, g_nodes);
  clear_mark_pool(context);
  ZRV2_statistics_scope statistics(context);
  discard_checkers();
  last_evaluation_type = ZRV_EVAL_ABORTED;
  if (evaluation_aborted(1)) return ZRV_M_AND_E_ABORTED;
  prepare_moved_geometries(n, g_nodes, transforms);
  if (evaluation_aborted(1)) return ZRV_M_AND_E_ABORTED;
  repartition();
  if (evaluation_aborted(0)) return ZRV_M_AND_E_ABORTED;

  zrv2_matrix_carrier carrier;
  ZRV2_partition_moved partition(n, n > 0 ? g_nodes : nullptr, systems, &context->flag_pool, 0,
                                 carrier.carry(n, transforms), values, values2);
  carrier.reserve(partition.entry_count);
  prepare_all_systems(0);
  if (journal_xmit()) journal_xmit_snapshot(4);
  ZRV2_setup_scope setup(this, n);

  int outcome = ZRV_M_AND_E_SOLVED_EXACTLY;
  bool aborted = false;
  zrv2_for_each_system(systems, [&](ZRV2_idimension_system* s) {
    if (aborted) return;
    const int k = partition.node_count(s);
    const int e = s->move_and_evaluate(k, partition.nodes(s), carrier.matrices(partition.transforms(s), k),
                                       partition.first_sizes(s), partition.second_sizes(s), mode);
    if (evaluation_aborted(0)) {
      aborted = true;
      return;
    }
    // The outcome only moves up the order SOLVED_EXACTLY, SOLVED, FAILED, ABORTED.
    if (e == ZRV_M_AND_E_SOLVED && outcome == ZRV_M_AND_E_SOLVED_EXACTLY) outcome = ZRV_M_AND_E_SOLVED;
    else if (e == ZRV_M_AND_E_FAILED && outcome != ZRV_M_AND_E_ABORTED) outcome = ZRV_M_AND_E_FAILED;
    else if (e == ZRV_M_AND_E_ABORTED) outcome = ZRV_M_AND_E_ABORTED;
  });
  if (aborted) return ZRV_M_AND_E_ABORTED;

  output_all_systems(1);
  if (journal_xmit()) journal_xmit_snapshot(5);
  last_evaluation_type = ZRV_FULL_EVAL;
  return outcome;
}

// ---- Profile move and evaluate ----

int ZRV2_manager::profile_move_and_evaluate(int mode, int transform_only, int choice_flag) {
  // The caller (the profile interface) holds position_caches_active and, with transform_only, the
  // help-point values for the call. No solve statistics, journal snapshot or output step: the
  // profile component reads the results through its interface.
  clear_mark_pool(context);
  discard_checkers();
  last_evaluation_type = ZRV_EVAL_ABORTED;
  if (evaluation_aborted(1) || drag_state == nullptr) return ZRV_EVAL_ABORTED;

  const ZRV2_drag_data& request = *drag_state;
  const int n = request.target_count > 0 ? request.target_count : 0;
  std::vector<ZRV2_g_node*> nodes(static_cast<std::size_t>(n));
  std::vector<ZRV2_transform_2d> transforms(static_cast<std::size_t>(n));
  std::vector<unsigned char> has_transform(static_cast<std::size_t>(n));
  std::vector<double> first(static_cast<std::size_t>(n));
  std::vector<double> second(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    nodes[k] = request.dragged_node(i);
    has_transform[k] = request.target_transform(i, &transforms[k]) ? 1 : 0;
    first[k] = request.first_value(i);
    second[k] = request.second_value(i);
  }
  repartition();
  ZRV2_partition_moved_hxb partition(n, n > 0 ? nodes.data() : nullptr, systems, &context->flag_pool, 0,
                                     n > 0 ? transforms.data() : nullptr, n > 0 ? has_transform.data() : nullptr,
                                     n > 0 ? first.data() : nullptr, n > 0 ? second.data() : nullptr);
  ZRV2_setup_scope setup(this, n);
  // Off a stack of every system: the last system of the list first. A failing system has discarded
  // its own evaluation; the others go on.
  zrv2_for_each_system_backwards(systems, [&](ZRV2_idimension_system* s) {
    if (s->is_empty()) return;
    (void)s->profile_move_and_evaluate(partition.node_count(s), partition.nodes(s), partition.transforms(s),
                                       partition.has_transform(s), partition.first_sizes(s),
                                       partition.second_sizes(s), mode, transform_only, choice_flag);
  });
  if (!evaluation_aborted(0)) last_evaluation_type = ZRV_FULL_EVAL;
  return last_evaluation_type;
}

// ---- Prediction ----

int ZRV2_manager::next_re_evaluate_type(int mode) {
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  // Systems that re-partitioning will change cannot be re-used.
  if (partitioning != 0 && (!repartition_queue.empty() || (root_system != nullptr && !root_system->is_empty()))) {
    mark.mark(root_system);
    for (std::size_t i = 0; i < repartition_queue.count(); ++i) mark.mark(repartition_queue.at(i));
  }
  int total = 0;
  int incremental = 0;
  zrv2_for_each_system_backwards(systems, [&](ZRV2_idimension_system* s) {
    if (s->is_empty()) return;
    ++total;
    if (!mark.is_marked(s) && s->same_mode_as_last_evaluation(mode)) ++incremental;
  });
  if (incremental == 0) return ZRV_FULL_EVAL;
  return incremental < total ? ZRV_PARTIALLY_INCREMENTAL_EVAL : ZRV_FULLY_INCREMENTAL_EVAL;
}

// ---- Pending value changes ----

void ZRV2_manager::recount_change_state() {
  int folded = kChangeNone;
  zrv2_for_each_system(systems, [&](ZRV2_idimension_system* s) {
    s->recount_change_state();
    folded = fold_change_state(folded, s->change_state);
  });
  change_state = folded;
}

void ZRV2_manager::settle_change_state(int first_settle) {
  int folded = kChangeNone;
  zrv2_for_each_system(systems, [&](ZRV2_idimension_system* s) {
    s->consume_change_notes(first_settle, 1);
    folded = fold_change_state(folded, s->change_state);
  });
  previous_change_state = change_state;
  change_state = folded;
  if (change_state == 0 && previous_change_state == 0) {
    delete changed_checker;
    changed_checker = nullptr;
  }
}
