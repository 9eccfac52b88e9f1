// Under-defined freedoms of one dimension system: the freedom enquiry of a geometry after a solve.

#include "auto/underdefined_dof_search.h"
#include "evaluate/dimension_system.h"
#include "foundation/containers/dof_record.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "zrv/zrv_enums.h"

namespace {
constexpr int kTimerKindSolver = 1;
constexpr int kUnderdefinedDofTimerLevel = 1;
}  // namespace

int ZRV2_idimension_system::underdefined_dof(ZRV2_g_node* node, ZRV2_dof_record& record) {
  if (node == nullptr) return ZRV_DOF_UNKNOWN;
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::underdefined_dof", kUnderdefinedDofTimerLevel, false);
  // The freedoms describe the last solve only while no change, evaluation or undo came since.
  if (freedoms_valid == 0) return ZRV_DOF_NOT_EVALUATED;
  return zrv2_underdefined_dof_search(node, record);
}
