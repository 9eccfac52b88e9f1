// The constraint balance of one dimension system: the freedoms of its geometry, the freedoms its
// constraints take away and the freedom summary, without solving.

#include "evaluate/dimension_system.h"
#include "geometry/queries/abort_poll.h"
#include "nodes/freedom_summary.h"

int ZRV2_idimension_system::constraint_balance(int* freedoms, int* constraints, ZRV2_dof_summary* summary) {
  if (zrv2_poll_abort_by_option(context(), 0) != 0) return 0;
  if (balance_valid == 0) {
    // PROVISIONAL: the recomputation (the pruning of implied and redundant constraints, the per-list
    // freedom analysis and the under-defined freedom count) is not built; figures that describe the
    // current model cannot be given, so none are written.
    return 0;
  }
  *freedoms = balance_freedoms;
  *constraints = balance_constraints - balance_correction;
  if (summary != nullptr) *summary = dof_summary;
  zrv2_poll_abort_by_option(context(), 0);
  return 1;
}
