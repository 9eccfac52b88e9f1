#pragma once
// Reset, undo and the last-evaluation enquiries.

#include "zrv/export.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

struct ZRV_dimension_system;
class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_e_node;
class ZRV2_p_node;
class ZRV2_r_node;

// Undo of the last evaluation to a ZRV_UNDO_* target; the application is told the restored
// positions and statuses. A profile provider that handles evaluation takes the call instead. Null
// handle: nothing.
ZRV_EXPORT void ZRV_undo_evaluation(ZRV_dimension_system* system, int target);
// The same for the partitions of the given nodes (null entries skipped; a count of 0 means every
// partition). A negative count, or a null array with a positive count, is refused: both journal
// lines are written and nothing is undone. The provider receives the whole-model undo.
ZRV_EXPORT void ZRV_undo_evaluation_partitions(ZRV_dimension_system* system, int np,
                                               ZRV2_g_node* const* partition_nodes, int target);

// ZRV_EVALUATED_FULLY when every non-empty partition has been evaluated, ZRV_EVALUATED_NONE when
// none has, ZRV_EVALUATED_PARTIALLY otherwise. Null handle: ZRV_EVALUATED_NONE.
ZRV_EXPORT int ZRV_is_evaluated(ZRV_dimension_system* system);

// The model's last evaluation type (a ZRV_evaluation_type_e). Null handle: ZRV_NOT_EVAL.
ZRV_EXPORT int ZRV_last_evaluation_type(ZRV_dimension_system* system);
// The last evaluation type as the node sees it: the model's type for a null node; ZRV_NOT_EVAL for a
// node never given a status; after a partially incremental evaluation fully incremental for a node
// of an incrementally re-evaluated partition, else full. The v form takes a variable node.
ZRV_EXPORT int ZRV_last_evaluation_type_d(ZRV_dimension_system* system, ZRV2_d_node* node);
ZRV_EXPORT int ZRV_last_evaluation_type_e(ZRV_dimension_system* system, ZRV2_e_node* node);
ZRV_EXPORT int ZRV_last_evaluation_type_g(ZRV_dimension_system* system, ZRV2_g_node* node);
ZRV_EXPORT int ZRV_last_evaluation_type_p(ZRV_dimension_system* system, ZRV2_p_node* node);
ZRV_EXPORT int ZRV_last_evaluation_type_r(ZRV_dimension_system* system, ZRV2_r_node* node);
ZRV_EXPORT int ZRV_last_evaluation_type_v(ZRV_dimension_system* system, ZRV2_g_node* node);

// Drops what every partition remembers of earlier evaluations; a TRUE flag also erases the pending
// chirality-change requests. No geometry moves; the last evaluation type stays. Null handle: nothing.
ZRV_EXPORT void ZRV_reset(ZRV_dimension_system* system, int erase_requests);
// The same for the one partition that holds the node. A null node changes nothing.
ZRV_EXPORT void ZRV_reset_d(ZRV_dimension_system* system, ZRV2_d_node* node);
ZRV_EXPORT void ZRV_reset_e(ZRV_dimension_system* system, ZRV2_e_node* node);
ZRV_EXPORT void ZRV_reset_g(ZRV_dimension_system* system, ZRV2_g_node* node);
ZRV_EXPORT void ZRV_reset_p(ZRV_dimension_system* system, ZRV2_p_node* node);
ZRV_EXPORT void ZRV_reset_r(ZRV_dimension_system* system, ZRV2_r_node* node);
ZRV_EXPORT void ZRV_reset_v(ZRV_dimension_system* system, ZRV2_g_node* node);
