// Weak stand-ins for subdiagram members that the column passes call and that other files of the
// solver define (Jacobian queries, analysis tests, coincidence passes, records). Each is replaced at
// link time by its owner's definition; the file goes once those definitions are in.

#include <vector>

#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "zrv/zrv_enums.h"

#define ZRV2_WEAK __attribute__((weak))

// PROVISIONAL: the Jacobian queries are not in this branch; the rotational freedom of the kind.
ZRV2_WEAK int ZRV2_subdiagram::direction_freedom_index(ZRV2_g_node* g) {
  return g != nullptr ? zrv2_rotation_freedom_index(g->kind()) : -1;
}

// PROVISIONAL: dependence-driven curves are not told apart in this branch; none is.
ZRV2_WEAK bool ZRV2_subdiagram::is_dependence_driven(ZRV2_g_node*) { return false; }

// PROVISIONAL: the translation test of the Jacobian queries is not in this branch; the freedoms
// before the rotational one (the first two for kinds without one) of a proper geometry.
ZRV2_WEAK bool zrv2_is_translation_freedom(ZRV2_subdiagram*, ZRV2_g_node* g, int index) {
  if (g == nullptr || zrv2_is_internal_kind(g->kind()) || index < 0) return false;
  const int rotation = zrv2_rotation_freedom_index(g->kind());
  return index < (rotation >= 0 ? rotation : 2);
}

// PROVISIONAL: the scale freedom of sets is not in this branch; sets of the two scalable kinds have
// it at index 3.
ZRV2_WEAK int ZRV2_subdiagram::scale_freedom_index(ZRV2_g_node* g) {
  if (g == nullptr) return -1;
  return g->kind() == kGKindScalableSet || g->kind() == kGKindUniScalableSet ? 3 : -1;
}

// PROVISIONAL: the analysis tests are not in this branch; a relation holds when a chain of the
// subdiagram's constraints whose relation bits carry it joins the two nodes.
ZRV2_WEAK bool ZRV2_subdiagram::class_relation_holds(ZRV2_g_node* from, ZRV2_g_node* to, int relation) {
  if (from == nullptr || to == nullptr) return false;
  if (from == to) return true;
  const std::uint32_t bit = 1u << relation;
  std::vector<ZRV2_g_node*> reached{from};
  for (std::size_t i = 0; i < reached.size(); ++i) {
    for (auto& c : constraint_records) {
      ZRV2_d_node* const d = c->node != nullptr ? c->node->as_d_node() : nullptr;
      if (d == nullptr || (d->relation_bits & bit) == 0) continue;
      ZRV2_g_node* const a = d->first_end_node();
      ZRV2_g_node* const b = d->second_end_node();
      ZRV2_g_node* next = a == reached[i] ? b : (b == reached[i] ? a : nullptr);
      if (next == nullptr) continue;
      if (next == to) return true;
      bool seen = false;
      for (ZRV2_g_node* r : reached) seen = seen || r == next;
      if (!seen) reached.push_back(next);
    }
  }
  return false;
}

// PROVISIONAL: the analysis tests are not in this branch; the same chain search as for primaries.
ZRV2_WEAK bool ZRV2_subdiagram::class_relation_holds_secondary(ZRV2_g_node* a, ZRV2_g_node* b, int relation) {
  return class_relation_holds(a, b, relation);
}

// PROVISIONAL: the location-cluster test is not in this branch; no cluster counts as tight, so a
// point-like owner shares its location only in a one-record group.
ZRV2_WEAK bool ZRV2_subdiagram::location_cluster_is_tight(ZRV2_subdiagram_g_record*) { return false; }

// PROVISIONAL: the fixed-direction consistency check is not in this branch; nothing is reported.
ZRV2_WEAK void ZRV2_subdiagram::check_fixed_directions(ZRV2_g_node*, ZRV2_g_node*, int) {}

// PROVISIONAL: the duplicate-direction pass is not in this branch; no direction constraint is marked.
ZRV2_WEAK void ZRV2_subdiagram::mark_duplicate_directions() {}
