// Re-evaluation of one dimension system: the decision between reusing the cached resolution of the
// previous evaluation (only the compute passes run again) and evaluating from scratch.

#include "evaluate/dimension_system.h"
#include "numeric/evaluation_call_memory.h"
#include "evaluate/evaluation_setup.h"
#include "evaluate/post_solve.h"
#include "graph/split_reducible.h"
#include "interface/option_table.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "interface/timers.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kTimerLevelEvaluation = 0;

}  // namespace

int ZRV2_idimension_system::re_evaluate(int count, ZRV2_g_node* const* nodes, int two_pass, int mode) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::re_evaluate", kTimerLevelEvaluation, false);
  statistics.solve_state.reevaluation = 0;
  const int result = re_evaluate_body(count, nodes, two_pass, mode, cache_state != 2 ? 1 : 0);
  statistics.solve_state.reevaluation = 0;
  return result;
}

namespace {

constexpr std::uint32_t kIncrementalGeometryMark =
    ZRV2_g_node::kIncrementalMark;  // g and p nodes: reused by the last re-evaluation
constexpr std::uint32_t kIncrementalConstraintMark = ZRV2_d_node::kIncrementalMark;  // application d nodes
constexpr std::uint32_t kIncrementalValueMark = 0x1;                                 // r and e nodes

bool soft_reference_management_on(ZRV2_manager_globals* ctx) {
  return zrv2_option(ctx, ZRV2_option_table::MANAGE_CHANGING_SOFT_REFERENCES) ==
         ZRV_OP_MANAGE_CHANGING_SOFT_REFERENCES_ON;
}

void mark_help_points(ZRV2_g_node* g) {
  ZRV2_node_list* const help_points = g->help_point_list();
  if (help_points == nullptr || help_points->head == nullptr) return;
  ZRV2_node* node = help_points->head;
  for (int remaining = help_points->count(); remaining > 0 && node != nullptr; --remaining, node = node->next)
    static_cast<ZRV2_p_node*>(node)->flags |= kIncrementalGeometryMark;
}

}  // namespace

void ZRV2_idimension_system::finish_re_evaluation(int two_pass, bool incremental) {
  second_alternative_due = 1;
  first_alternative_due = two_pass == 0 ? 1 : 0;
  if (manager != nullptr) manager->checks_numbered = 0;
  consume_change_notes(1, 0);
  if (!incremental) return;
  const auto mark = [](ZRV2_g_node* g) {
    g->flags |= kIncrementalGeometryMark;
    mark_help_points(g);
  };
  unknown_list.for_each_deep(mark);
  resolved_list.for_each_deep(mark);
  unresolved_list.for_each_deep(mark);
  d_list.for_each_flat([](ZRV2_v_node* v) {
    if (ZRV2_d_node* d = v->to_d_node()) d->d_flags |= kIncrementalConstraintMark;
  });
  r_list.for_each_flat([](ZRV2_v_node* v) { v->flags |= kIncrementalValueMark; });
  e_list.for_each_flat([](ZRV2_v_node* v) { v->flags |= kIncrementalValueMark; });
}

int ZRV2_idimension_system::re_evaluate_body(int count, ZRV2_g_node* const* nodes, int two_pass, int mode,
                                             int not_after_re_evaluate) {
  ZRV2_manager_globals* const ctx = context();
  const int n = count > 0 && nodes != nullptr ? count : 0;
  ZRV2_g_node* const* const given = n > 0 ? nodes : nullptr;
  // 1. What changed in the request.
  const int change = evaluation_request != nullptr ? evaluation_request->compare(mode, n, given) : 0;
  if (change == 1) {
    if (cache_state != 0) zrv2_drop_cached_results(this);
    forget_incremental_state(0);
    evaluation_kind = kEvaluationNone;
    evaluation_request->clear();
    balance_valid = 0;
    change_state = kChangeUnknown;
    freedoms_valid = 0;
    evaluation_request->store(mode, n, given);
  } else if (change == 2 && soft_reference_management_on(ctx)) {
    resolved_list.restore_geometry_all();
    evaluation_request->store(mode, n, given);
  }
  // 2.
  solving_mode = mode;
  if (deduction_helper != nullptr) deduction_helper->run_word = 1;
  if (change_state == kChangeUnknown) recount_change_state();
  previous_change_state = change_state;
  // 3. Preparation.
  int reuse = 0;
  int phase = 4;
  bool cached = false;
  if (not_after_re_evaluate == 0) {
    if (prepare_evaluation(kEvaluationReEvaluate, &reuse, 0) == 0) return 0;
    phase = statistics.solve_state.reevaluation != 0 ? 4 : 1;
    cached = cache_state == 2;
  } else {
    if (prepare_evaluation(kEvaluationReEvaluateAfterMove, &reuse, 0) == 0) return 0;
    cached = cache_state == 1;
  }
  if (cached) {
    // 4. Incremental path: the resolution records stand; only the compute passes run again. A
    // pass that fails discards the evaluation, and a discarded evaluation was not made from the
    // cached state: it answers 0, so that the manager never counts it as incremental.
    const auto discarded = [this] {
      discard_evaluation();
      return 0;
    };
    if (zrv2_post_resolve_step(this) == 0) return discarded();
    count_flagged_nodes();
    if (statistics.circles > 0) refresh_circle_choices();
    bool recomputed = false;
    if (two_pass != 0) {
      set_solve_phase(phase == 4 || phase == 5 || phase == 8 ? 5 : 2);
      sort_lists_for_compute(0);
      make_stepped_plans(1);
      prepare_compute();
      if (!compute_resolved(1, 0, 0)) return discarded();
      set_solve_phase(phase);
    } else if (only_evaluate_notes()) {
      set_solve_phase(phase);
      make_stepped_plans(0);
      if (quick_recompute() == 0) return discarded();
      recomputed = true;
    }
    if (!recomputed) {
      set_solve_phase(phase);
      sort_lists_for_compute(0);
      make_stepped_plans(1);
      if (!compute_resolved(0, 0, 0)) return discarded();
    }
    check_re_evaluated_constraints(2);
    if (two_pass != 0) zrv2_post_solve_update(this);
    apply_soft_references(n, given, 0);
    if (tidy_up(nullptr, reuse, nullptr) == 0) return discarded();
    finish_re_evaluation(two_pass, true);
    return 1;
  }
  // 5. Full path. Nothing of an earlier evaluation stands (a system never evaluated, or one whose
  // cache an edit or a failure dropped), so every phase of a full evaluation runs: the first compute
  // pass with its preparation and the help-point update after the solve are not left to the
  // two-pass flag, which only chooses how much a cached resolution recomputes.
  const unsigned long splits_before = zrv2_split_count();
  if (resolve_geometries(n, given, 0, 0, 0) == 0 || !process_soft_references(n, given) ||
      zrv2_post_resolve_step(this) == 0 || reset_transforms_and_data() == 0) {
    discard_evaluation();
    return 0;
  }
  set_solve_phase(5);
  sort_lists_for_compute(0);
  make_stepped_plans(1);
  prepare_compute();
  if (!compute_resolved(1, 0, 0)) {
    discard_evaluation();
    return 0;
  }
  check_re_evaluated_constraints(1);
  set_solve_phase(4);
  sort_lists_for_compute(0);
  make_stepped_plans(1);
  refresh_limit_handlers();
  if (!compute_resolved(0, 0, 0)) {
    discard_evaluation();
    return 0;
  }
  check_re_evaluated_constraints(2);
  // A split that left constraints unmet is not kept (as in a full evaluation).
  if (zrv2_split_left_constraints_unmet(this, splits_before)) {
    discard_evaluation();
    ZRV2_split_refusal refuse(this);
    return re_evaluate_body(count, nodes, two_pass, mode, not_after_re_evaluate);
  }
  zrv2_post_solve_update(this);
  apply_soft_references(0, nullptr, 1);
  if (tidy_up(nullptr, reuse, nullptr) == 0) {
    discard_evaluation();
    return 0;
  }
  finish_re_evaluation(two_pass, false);
  return 0;
}
