// Members of the subdiagram whose Parts are built in other files: the smallest honest bodies, kept
// until those files define them.

#include "foundation/linalg/dense_matrix.h"
#include "foundation/linalg/dense_vector.h"
#include "geometry/analysis/kind_counts.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

// ---- subdiagram_solve.cpp / subdiagram_cascade.cpp ----

// PROVISIONAL: the strategy cascade is not built; nothing is solved.
int ZRV2_subdiagram::analyse_and_solve(int, int, int, int) { return kSubdiagramNotSolved; }

// PROVISIONAL: the hand-back of a solved group is not built; the seed alone is marked RESOLVED.
void ZRV2_subdiagram::commit_solution(ZRV2_node_list* resolved, ZRV2_node_list*) {
  if (seed == nullptr) return;
  seed->set_status(RESOLVED, 0);
  if (resolved != nullptr) seed->move_to_list(resolved, nullptr);
}

// PROVISIONAL: the strategy cascade is not built; the group is reported as not solved.
int ZRV2_subdiagram::compute(int, int, int, int) { return 0; }

// PROVISIONAL: the records are not released and pair mode is not dropped here yet; the rows of
// every list but the objective rows are erased.
void ZRV2_subdiagram::delete_rows() {
  rows.erase_all();
  rows_second.erase_all();
  inequalities.erase_all();
  dependences.erase_all();
}

// PROVISIONAL: the scale-freedom search is not built; no pair is named, so a scale row adds no entry.
int ZRV2_subdiagram::scale_columns(int*, int*) { return 0; }

// ---- subdiagram_solve.cpp / subdiagram_newton.cpp / subdiagram_svd.cpp ----

// PROVISIONAL: the refresh of a geometry from the solved variables is not built; it reports failure.
int ZRV2_subdiagram::update_g_node(ZRV2_g_node*, int, ZRV2_flag*, ZRV2_stack<ZRV2_g_node>*) { return 0; }

// PROVISIONAL: the rank analysis is not built; the analysis reports failure (0).
int ZRV2_subdiagram::rank_test(int*, double*, int*, int, int) { return 0; }
