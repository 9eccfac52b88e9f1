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
