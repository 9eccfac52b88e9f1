// The re-evaluation of one dimension system that the profile component asks for: the cached
// resolution is reused when the system's last evaluation allows it, else the system is resolved
// afresh; one compute pass, the profile's tidy-up, and no output step (the component reads the
// positions and statuses through its interface).

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/choice_refresh.h"
#include "manager/position_cache_services.h"

bool ZRV2_idimension_system::prepare_profile_re_evaluate() {
  // The re-evaluation after a move takes up the cache of an evaluate or re-evaluate (evaluation kind
  // 1, 2 or 6, cache_state 1 afterwards), or prepares the lists afresh (kind 1) when there is none.
  int reuse = 0;
  return prepare_evaluation(kEvaluationReEvaluateAfterMove, &reuse, 1) != 0;
}

bool ZRV2_idimension_system::profile_re_evaluate(int count, ZRV2_g_node* const* nodes, int mode, int transform_only,
                                                 int curve_flag, int choice_flag) {
  const int n = count > 0 && nodes != nullptr ? count : 0;
  ZRV2_g_node* const* const given = n > 0 ? nodes : nullptr;
  // 1.
  solving_mode = mode;
  if (deduction_helper != nullptr) deduction_helper->run_word = 1;
  if (change_state == kChangeUnknown) recount_change_state();
  previous_change_state = change_state;
  output_flag = 1;
  const bool was_cached = cache_state == 1;
  // 2.
  if (!prepare_profile_re_evaluate()) {
    discard_evaluation();
    return was_cached;
  }
  // 3.
  const bool full = evaluation_kind == kEvaluationEvaluate;
  const bool incremental = !full;
  if (full && resolve_geometries(n, given, 0, 0, 0) == 0) {
    discard_evaluation();
    return false;
  }
  // 4-11: the first failure discards the evaluation and answers the path taken.
  const auto failed = [this, incremental] {
    discard_evaluation();
    return incremental;
  };
  // The choice refresh asks the profile provider; without one there is nothing to refresh.
  ZRV2_manager_globals* const ctx = context();
  if (transform_only == 0 && ctx != nullptr && ctx->provider != nullptr && !zrv2_refresh_choices(this, choice_flag))
    return failed();
  if (full && (!process_soft_references(n, given) || reset_transforms_and_data() == 0)) return failed();
  {
    ZRV2_scoped_phase phase(transform_only != 0 ? 5 : 4, &statistics.solve_state, 1);
    if (sort_lists_for_compute(1) == 0 || make_stepped_plans(1) == 0 || !hand_back_curve_transforms(curve_flag))
      return failed();
    if (transform_only != 0 && prepare_compute() == 0) return failed();
    if (!compute_resolved(transform_only != 0 ? 1 : 0, 0, 0)) return failed();
    if (transform_only == 0) {
      // After a full path the soft references just built are applied as they are; after the
      // incremental path they are rebuilt first when they are not current for the nodes.
      const int applied = full ? apply_soft_references(0, nullptr, 1) : apply_soft_references(n, given, 0);
      if (applied == 0) return failed();
    }
    profile_tidy_up(nullptr, transform_only);
  }
  // 12-13. Alternatives due (first 0, second 1), the changes that last until a re-evaluate consumed,
  // and on the incremental path the incremental marks.
  finish_re_evaluation(1, incremental);
  return incremental;
}
