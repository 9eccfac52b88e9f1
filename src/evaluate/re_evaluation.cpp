// Re-evaluation of one dimension system: the decision between reusing the cached resolution of the
// previous evaluation (only the compute passes run again) and evaluating from scratch.

#include "evaluate/dimension_system.h"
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

// PROVISIONAL: the phases of other topics (preparation, resolution, tidy-up) are wired when merged;
// until then nothing is re-evaluated and the answer is 0.
int ZRV2_idimension_system::re_evaluate_body(int, ZRV2_g_node* const*, int, int, int) { return 0; }
