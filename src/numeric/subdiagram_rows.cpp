// Geometry records and row lists of a subdiagram, as the equation rows read them.

#include "nodes/geometry_node.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"

namespace {

ZRV2_subdiagram_g_record* find_in(const std::vector<std::unique_ptr<ZRV2_subdiagram_g_record>>& records,
                                  const ZRV2_g_node* g) {
  for (const auto& r : records)
    if (r != nullptr && r->g_node == g) return r.get();
  return nullptr;
}

}  // namespace

ZRV2_subdiagram::~ZRV2_subdiagram() { delete_rows(); }

void ZRV2_subdiagram::delete_rows() {
  rows.erase_all();
  rows_second.erase_all();
  inequalities.erase_all();
  objective_rows.erase_all();
  dependences.erase_all();
}

int ZRV2_subdiagram::contains_g_node(ZRV2_g_node* g, int search_secondary, int search_primary) {
  if (g == nullptr) return 0;
  if (search_primary != 0 && find_in(primary_records, g) != nullptr) return 1;
  if (search_secondary != 0 && find_in(secondary_records, g) != nullptr) return 1;
  return 0;
}

ZRV2_subdiagram_g_record* ZRV2_subdiagram::own_record_of(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  if (ZRV2_subdiagram_g_record* const r = find_in(primary_records, g)) return r;
  return find_in(secondary_records, g);
}

ZRV2_subdiagram_g_record* ZRV2_subdiagram::record_of(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  if (ZRV2_subdiagram_g_record* const r = own_record_of(g)) return r;
  ZRV2_g_node* const set = g->containing_set(0);
  return set != nullptr && set != g ? own_record_of(set) : nullptr;
}

int ZRV2_subdiagram::freedom_count(ZRV2_g_node* g) {
  ZRV2_subdiagram_g_record* const r = own_record_of(g);
  return r != nullptr ? r->freedom_count : 0;
}

// PROVISIONAL: the choice of the two scale columns (the first free scale freedoms of the first two
// suitable geometry records) belongs to the subdiagram's column numbering, which is not built; no
// pair is named, so a scale row adds no entry.
int ZRV2_subdiagram::scale_columns(int*, int*) { return 0; }

ZRV2_derivative_context* zrv2_g_node_derivative_context(ZRV2_subdiagram* subdiagram, ZRV2_g_node* g) {
  if (subdiagram == nullptr) return nullptr;
  ZRV2_subdiagram_g_record* const r = subdiagram->own_record_of(g);
  return r != nullptr ? r->derivative_context.get() : nullptr;
}
