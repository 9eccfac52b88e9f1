// Members of the subdiagram whose Parts are built in other files: the smallest honest bodies, kept
// until those files define them.

#include "geometry/analysis/kind_counts.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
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

// PROVISIONAL: dependence-driven curves and copy freedoms are not told apart yet; the record's
// freedom count once it has its arrays, else the geometry kind's.
int ZRV2_subdiagram::freedom_count(ZRV2_g_node* g) {
  if (g == nullptr) return 0;
  ZRV2_subdiagram_g_record* const r = linked_record(g);
  if (r != nullptr && !r->columns.empty()) return r->freedom_count;
  return zrv2_geometry_freedom_count(g->kind());
}

// PROVISIONAL: this body stands until the numbering defines it with the record lookup by code.
ZRV2_g_node* ZRV2_subdiagram::solving_node(ZRV2_g_node* g) {
  if (g == nullptr || g->is_fixed_or_frozen() != 0 || g->containing_set(0) != nullptr) return g;
  ZRV2_subdiagram_g_record* const r = linked_record(g);
  const int link = r != nullptr ? r->identical_link : 0;
  if (link > 0 && static_cast<std::size_t>(link) <= primary_records.size())
    return primary_records[static_cast<std::size_t>(link - 1)]->g_node;
  if (link < 0 && static_cast<std::size_t>(~link) < secondary_records.size())
    return secondary_records[static_cast<std::size_t>(~link)]->g_node;
  return g;
}

// PROVISIONAL: the curvature-scale set-up is not built; the context keeps its defaults.
void ZRV2_subdiagram::set_curvature_scale(ZRV2_g_node*, ZRV2_derivative_context*) {}

// PROVISIONAL: the parameter-range set-up is not built; the context's parameter scale stays as it is.
double ZRV2_subdiagram::set_parameter_scale(ZRV2_g_node*, ZRV2_derivative_context* context_, ZRV2_flag&) {
  return context_ != nullptr ? context_->parameter_scale : 1.0;
}

// PROVISIONAL: the copy freedoms of copy geometry are not counted yet; none are added.
int ZRV2_subdiagram::copy_extra_freedoms(ZRV2_g_node*) { return 0; }

// PROVISIONAL: the activity tests of the records are not built; nothing is dropped.
void ZRV2_subdiagram::remove_inactive_nodes(int) {}

ZRV2_derivative_context* zrv2_g_node_derivative_context(ZRV2_subdiagram* subdiagram, ZRV2_g_node* g) {
  if (subdiagram == nullptr) return nullptr;
  ZRV2_subdiagram_g_record* const r = subdiagram->linked_record(g);
  return r != nullptr ? r->derivative_context.get() : nullptr;
}

// ---- subdiagram_jacobian.cpp ----

// PROVISIONAL: this body stands until the Jacobian file defines it; the kind's rotational freedom.
int ZRV2_subdiagram::direction_freedom_index(ZRV2_g_node* g) {
  return g != nullptr ? zrv2_rotation_freedom_index(g->kind()) : -1;
}

// PROVISIONAL: this body stands until the Jacobian file defines it.
int zrv2_record_index_of(ZRV2_subdiagram* subdiagram, ZRV2_g_node* g) {
  ZRV2_subdiagram_g_record* const r = subdiagram != nullptr ? subdiagram->linked_record(g) : nullptr;
  return r != nullptr ? r->own_code : 0;
}

// ---- subdiagram_numbering.cpp (record lookup) ----

// PROVISIONAL: this body stands until the numbering file defines it.
ZRV2_subdiagram_g_record* ZRV2_subdiagram::record_by_code(int code) {
  if (code > 0 && static_cast<std::size_t>(code) <= primary_records.size())
    return primary_records[static_cast<std::size_t>(code - 1)].get();
  if (code < 0 && static_cast<std::size_t>(~code) < secondary_records.size())
    return secondary_records[static_cast<std::size_t>(~code)].get();
  return nullptr;
}

// ---- subdiagram_newton.cpp ----

// PROVISIONAL: the perturbation of the free variables is not built; nothing moves.
void ZRV2_subdiagram::jiggle(double) {}
