#pragma once
// The dynamic evaluation of the manager's current drag request, as the profile component asks for it:
// every system drags its share of the targets with the request's own settings.

class ZRV2_manager;
class ZRV2_drag_data;
class ZRV2_g_node;

// The settings that a drag request gives each system's drag step.
struct zrv2_drag_request_settings {
  int drag_request = 0;  // ZRV_DRAG_POSSIBLE or ZRV_DRAG_SPECIFIC: whether a target missed fails the drag
  int solving_mode = 0;  // the solving mode of the step
  int fixed_jiggle = 0;  // 1: the trial jiggle moves every target by the same step (one shared transform)
  int extended = 0;      // 1: the drag step runs in the dynamic phase even on a system prepared to re-evaluate
};

// The settings for `request` evaluated with `solving_mode`: the request's building mode chooses the drag
// request (anything but ZRV_DRAG_SPECIFIC counts as ZRV_DRAG_POSSIBLE), its shared-transform flag the
// fixed jiggle, request kind 5 the extended step.
zrv2_drag_request_settings zrv2_drag_settings_of(const ZRV2_drag_data& request, int solving_mode);

// Drags the n targets (nodes, goal matrices or null, first values, drag kinds) system by system with the
// settings. Gives the evaluation type as a re-evaluation does (0, 1, 2) or ZRV_EVAL_ABORTED; the outcome,
// when given, is ZRV_DRAG_FAILED until every system has dragged, then ZRV_DRAG_FAILED when one reported a
// failed drag, else ZRV_DRAG_SUCCEEDED.
int zrv2_drag_request_evaluate(ZRV2_manager* manager, int n, ZRV2_g_node* const* nodes, const double* const* matrices,
                               const double* values, const int* kinds, const zrv2_drag_request_settings& settings,
                               int* outcome);
