// The drag step of the profile component's drag request: the manager's dynamic evaluation driver, with
// each system handed the request's own fixed-jiggle and extended-step settings, which the plain dynamic
// evaluation has no way to carry.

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

}  // namespace

zrv2_drag_request_settings zrv2_drag_settings_of(const ZRV2_drag_data& request, int solving_mode) {
  zrv2_drag_request_settings s;
  s.drag_request = request.mode == ZRV_DRAG_SPECIFIC ? ZRV_DRAG_SPECIFIC : ZRV_DRAG_POSSIBLE;
  s.solving_mode = solving_mode;
  s.fixed_jiggle = request.shared_transform != 0 ? 1 : 0;
  s.extended = request.request_kind == kExtendedDragRequestKind ? 1 : 0;
  return s;
}

int zrv2_drag_request_evaluate(ZRV2_manager* manager, int n, ZRV2_g_node* const* nodes, const double* const* matrices,
                               const double* values, const int* kinds, const zrv2_drag_request_settings& settings,
                               int* outcome) {
  // Each system drags through its older transform-and-evaluate step, which takes the fixed jiggle and
  // the choice of phase that the plain dynamic step has no place for.
  struct request_step final : zrv2_dynamic_system_step {
    const zrv2_drag_request_settings& settings;
    explicit request_step(const zrv2_drag_request_settings& s) : settings(s) {}
    int run(ZRV2_idimension_system* s, int k, ZRV2_g_node* const* targets, const double* const* goals,
            const double* first_values, const int* drag_kinds, int* status) override {
      // A system prepared for re-evaluation (cache state 2) normally takes the plain transform step; the
      // extended request keeps it in the dynamic phase like every other system.
      const int dynamic = settings.extended != 0 || s->cache_state != 2 ? 1 : 0;
      return s->old_transform_and_evaluate(k, targets, goals, first_values, drag_kinds, settings.drag_request, status,
                                           settings.solving_mode, settings.fixed_jiggle, dynamic, 1);
    }
  } step(settings);
  return zrv2_run_dynamic_evaluation(manager, 0, 0, nullptr, n, nodes, matrices, values, kinds, settings.drag_request,
                                     settings.solving_mode, step, outcome);
}
