#pragma once
// Evaluation entries: evaluate, re-evaluate, drag, move-and-evaluate and the older entries.
//
// Common rules: a null handle returns the neutral answer (ZRV_NOT_EVAL, ZRV_M_AND_E_FAILED or 0) and
// writes nothing. A negative count, or a null g_node or partition array with a positive count, is
// refused: the call is journalled, nothing is evaluated and the answer is ZRV_NOT_EVAL,
// ZRV_M_AND_E_FAILED or 0 (FALSE); a given drag outcome then receives ZRV_DRAG_FAILED. Null entries
// in a node array are skipped. An array that names a node of another dimension system is refused
// the same way, before anything changes. `transforms` (one pointer per g_node to nine doubles of a row-major
// 3 x 3 matrix, null entries allowed), `values` and `values2` may be null; a null drag kind array
// with a positive count is refused. `drag_outcome` may be null. When the profile provider takes
// evaluation over, the call (without the partition list) goes to it instead of the solver.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
class ZRV2_g_node;

// Full evaluation of every partition: ZRV_FULL_EVAL, or ZRV_EVAL_ABORTED when the application's abort
// callback stopped it. `g_nodes` singles out the geometry each partition is asked to evaluate.
ZRV_EXPORT int ZRV_evaluate(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes, int mode);
// The same over the distinct partitions of `partition_nodes` only (all partitions when np is 0).
ZRV_EXPORT int ZRV_evaluate_partitions(ZRV_dimension_system* system, int np, ZRV2_g_node* const* partition_nodes, int n,
                                       ZRV2_g_node* const* g_nodes, int mode);
// Incremental re-evaluation: ZRV_FULL_EVAL when no partition was re-evaluated from its cached state,
// ZRV_PARTIALLY_INCREMENTAL_EVAL when some were, ZRV_FULLY_INCREMENTAL_EVAL when all were, or
// ZRV_EVAL_ABORTED.
ZRV_EXPORT int ZRV_re_evaluate(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes, int flag, int mode);
ZRV_EXPORT int ZRV_re_evaluate_partitions(ZRV_dimension_system* system, int np, ZRV2_g_node* const* partition_nodes,
                                          int n, ZRV2_g_node* const* g_nodes, int flag, int mode);
// One step of a drag: evaluation type as re-evaluation; `drag_outcome` receives ZRV_DRAG_SUCCEEDED or
// ZRV_DRAG_FAILED (failed after an abort). `kinds` holds one ZRV_DT_* kind per g_node.
ZRV_EXPORT int ZRV_dynamic_evaluateg(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes,
                                     const double* const* transforms, const double* values, const int* kinds,
                                     int* drag_outcome, int request, int mode);
ZRV_EXPORT int ZRV_dynamic_evaluate_partitionsg(ZRV_dimension_system* system, int np,
                                                ZRV2_g_node* const* partition_nodes, int n, ZRV2_g_node* const* g_nodes,
                                                const double* const* transforms, const double* values, const int* kinds,
                                                int* drag_outcome, int request, int mode);
// Moves the given geometry (new radii in `values`, major radii of ellipses; minor radii in `values2`)
// and evaluates: the worst ZRV_M_AND_E_* outcome of the partitions in the order SOLVED_EXACTLY,
// SOLVED, FAILED, ABORTED.
ZRV_EXPORT int ZRV_move_and_evaluate(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes,
                                     const double* const* transforms, const double* values, const double* values2,
                                     int mode);
// The older entries: 1 (TRUE) only when the evaluation was fully incremental.
ZRV_EXPORT int ZRV_old_re_evaluate(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes, int flag,
                                   int mode);
ZRV_EXPORT int ZRV_old_transform_and_evaluate3(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes,
                                               const double* const* transforms, const double* values, const int* kinds,
                                               int request, int* drag_outcome, int mode);
ZRV_EXPORT int ZRV_old_transform_and_evaluate2(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes,
                                               const double* const* transforms, const double* values, int request,
                                               int* drag_outcome, int mode);
// `one_transform` (nine doubles, may be null) moves every given g_node.
ZRV_EXPORT int ZRV_old_transform_and_evaluate_mode(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes,
                                                   const double* one_transform, const double* values, int request,
                                                   int* drag_outcome, int mode);
// The evaluation type the next re-evaluation with this mode would give, evaluating nothing; the
// g_nodes are journalled only.
ZRV_EXPORT int ZRV_next_re_evaluate_type(ZRV_dimension_system* system, int n, ZRV2_g_node* const* g_nodes, int mode);
