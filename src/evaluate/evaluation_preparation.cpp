// Preparation of an evaluation of one dimension system: the cached state of the previous evaluation
// is reused when it can be (a re-evaluation after an evaluate or re-evaluation), else the lists are
// set up for a full evaluation.

#include "auto/dof_cache.h"
#include "evaluate/dimension_system.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"

namespace {

bool reusable_kind(int kind) {
  return kind == kEvaluationEvaluate || kind == kEvaluationReEvaluate || kind == kEvaluationReEvaluateAfterMove;
}

template <class F>
void for_each_g_node(ZRV2_idimension_system* system, F&& f) {
  system->unknown_list.for_each_deep(f);
  system->resolved_list.for_each_deep(f);
  system->unresolved_list.for_each_deep(f);
}

// The twin of save_statuses: the same lists take their statuses back from the first saved copy.
void restore_statuses(ZRV2_idimension_system* system) {
  system->unresolved_list.swap_saved_state_1_all();
  system->resolved_list.swap_saved_state_1_all();
  system->unknown_list.swap_saved_state_1_all();
  system->d_list.swap_saved_1_all();
  system->r_list.swap_saved_1_all();
  system->e_list.swap_saved_1_all();
  system->hxb_d_list.swap_saved_1_all();
}

}  // namespace

int ZRV2_idimension_system::prepare_evaluation(int kind, int* reuse_positions, int list_setup) {
  freedoms_valid = 0;
  // Freedom-search results describe one evaluation only.
  for (ZRV2_dof_cache* cache : caches) {
    if (cache != nullptr) cache->clear();
  }
  ZRV2_manager_globals* const ctx = context();
  if (zrv2_poll_abort_by_option(ctx, 0) != 0) return 0;
  for_each_g_node(this, [](ZRV2_g_node* g) {
    if (g->kind() == kGKindParametric) g->resume_evaluation_cache();
  });
  if (reuse_positions != nullptr) *reuse_positions = 0;

  // A pending chirality request asks for another solution than the cached resolution holds: the
  // evaluation is prepared in full so that its set-up applies the request before the resolution.
  const bool reuse = reusable_kind(evaluation_kind) &&
                     (kind == kEvaluationReEvaluate || kind == kEvaluationReEvaluateAfterMove) &&
                     f_list.head == nullptr;
  if (!reuse) {
    if (cache_state != 0) zrv2_drop_cached_results(this);
    balance_valid = 0;
    change_state = kChangeUnknown;
    freedoms_valid = 0;
    evaluation_kind = kEvaluationEvaluate;
    set_solve_phase(1);
    clear_state_flags();
    if (ctx == nullptr || ctx->order_zrv != 0) apply_list_order();
    prepare_lists(list_setup);
    return 1;
  }

  bool switching = false;
  if ((cache_state == 1 || cache_state == 3) && kind == kEvaluationReEvaluate) {
    set_solve_phase(1);
    switching = true;
  }
  if (cache_state == 2) {
    restore_statuses(this);
    unresolved_list.for_each_flat([](ZRV2_g_node* g) { g->reload_phase_data(); });
    resolved_list.for_each_flat([](ZRV2_g_node* g) { g->reload_phase_data(); });
  }
  save_statuses();
  if (counts.splines > 0 || counts.conics > 0)
    for_each_g_node(this, [](ZRV2_g_node* g) { g->refresh_curve_snapshot(); });
  copy_current_to_previous_bits();
  if (reuse_positions != nullptr)
    *reuse_positions = cache_state == 1 || (cache_state == 3 && kind == kEvaluationReEvaluate) ? 1 : 0;
  if (switching) {
    statistics.solve_state.reevaluation = 1;
    cache_state = 2;
  }
  {
    ZRV2_scoped_phase idle(0, &statistics.solve_state, 1);
    const int full = kind != kEvaluationReEvaluate ? 1 : 0;
    resolved_list.for_each_deep([full](ZRV2_g_node* g) { g->restore_state_for_kind(full); });
    unknown_list.for_each_deep([full](ZRV2_g_node* g) { g->restore_state_for_kind(full); });
    unresolved_list.for_each_deep([full](ZRV2_g_node* g) { g->restore_state_for_kind(full); });
  }
  cache_state = kind == kEvaluationReEvaluate ? 2 : 1;
  evaluation_kind = kind;
  return 1;
}
