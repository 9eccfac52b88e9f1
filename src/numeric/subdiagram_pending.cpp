// Members of the subdiagram whose Parts are built in other files: the smallest honest bodies, kept
// until those files define them.

#include "nodes/geometry_node.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

// ---- subdiagram_numbering.cpp ----

// PROVISIONAL: identical links are not followed yet; the node's own record, else its set's.
ZRV2_subdiagram_g_record* ZRV2_subdiagram::record_of(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  if (ZRV2_subdiagram_g_record* const r = linked_record(g)) return r;
  ZRV2_g_node* const set = g->containing_set(0);
  return set != nullptr && set != g ? linked_record(set) : nullptr;
}

// PROVISIONAL: dependence-driven curves are not told apart yet; the record's freedom count.
int ZRV2_subdiagram::freedom_count(ZRV2_g_node* g) {
  ZRV2_subdiagram_g_record* const r = linked_record(g);
  return r != nullptr ? r->freedom_count : 0;
}

// PROVISIONAL: the activity tests of the records are not built; nothing is dropped.
void ZRV2_subdiagram::remove_inactive_nodes(int) {}

ZRV2_derivative_context* zrv2_g_node_derivative_context(ZRV2_subdiagram* subdiagram, ZRV2_g_node* g) {
  if (subdiagram == nullptr) return nullptr;
  ZRV2_subdiagram_g_record* const r = subdiagram->linked_record(g);
  return r != nullptr ? r->derivative_context.get() : nullptr;
}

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
