// Move-and-evaluate and the drag step of one system, with the entry variants of the drag step.

#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kTimerLevelEvaluation = 0;
constexpr int kDragTransformAndRadius = 8;  // moves a circle and sets its radius in one step
constexpr int kDragTransformOnly = 9;       // the older entries' default
constexpr double kDefaultLinearResolution = 1e-8;

}  // namespace

// PROVISIONAL: move-and-evaluate of one system is not built; nothing is moved and the answer is
// ZRV_M_AND_E_FAILED.
int ZRV2_idimension_system::move_and_evaluate(int, ZRV2_g_node* const*, const double* const*, const double*,
                                              const double*, int) {
  return ZRV_M_AND_E_FAILED;
}

// PROVISIONAL: the drag step of one system (drag record, set-up, trial and transform passes) is not
// built; nothing is moved, the drag is reported failed and the answer is 0 (not incremental).
int ZRV2_idimension_system::old_transform_and_evaluate(int, ZRV2_g_node* const*, const double* const*, const double*,
                                                       const int*, int, int* out, int, int, int, int) {
  if (out != nullptr) *out = ZRV_DRAG_FAILED;
  return 0;
}

int ZRV2_idimension_system::dynamic_evaluate(int count, ZRV2_g_node* const* nodes, const double* const* matrices,
                                             const double* values, const int* drag_types, int* out,
                                             int drag_request, int mode) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::dynamic_evaluate", kTimerLevelEvaluation, false);
  return old_transform_and_evaluate(count, nodes, matrices, values, drag_types, drag_request, out, mode, 0,
                                    cache_state != 2 ? 1 : 0, 1);
}

int ZRV2_idimension_system::transform_and_evaluate_by_values(int count, ZRV2_g_node* const* nodes,
                                                             const double* const* matrices, const double* values,
                                                             int drag_request, int* out, int mode, int fixed_jiggle) {
  const int n = count > 0 && nodes != nullptr ? count : 0;
  const ZRV2_manager_globals* const ctx = context();
  const double linear = ctx != nullptr ? ctx->linear_resolution : kDefaultLinearResolution;
  std::vector<int> types(static_cast<std::size_t>(n), kDragTransformOnly);
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* node = nodes[i];
    if (node == nullptr || values == nullptr || !(values[i] > linear)) continue;
    const int kind = node->kind();
    if (kind != kGKindCircle && kind != kGKindFixedRadiusCircle) continue;
    const bool moved = matrices != nullptr && matrices[i] != nullptr;
    types[static_cast<std::size_t>(i)] = moved ? kDragTransformAndRadius : ZRV_DT_RADIUS;
  }
  return old_transform_and_evaluate(n, n > 0 ? nodes : nullptr, matrices, values, n > 0 ? types.data() : nullptr,
                                    drag_request, out, mode, fixed_jiggle, 0, 0);
}

int ZRV2_idimension_system::transform_and_evaluate_one_matrix(int count, ZRV2_g_node* const* nodes,
                                                              const double* matrix, const double* values,
                                                              int drag_request, int* out, int mode) {
  if (zrv2_poll_abort_by_option(context(), 0) != 0) return 0;
  const int n = count > 0 && nodes != nullptr ? count : 0;
  std::vector<const double*> matrices(static_cast<std::size_t>(n), matrix);
  return transform_and_evaluate_by_values(n, n > 0 ? nodes : nullptr, n > 0 ? matrices.data() : nullptr, values,
                                          drag_request, out, mode, 1);
}
