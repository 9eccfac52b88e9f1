#pragma once
// Small steps shared by the figure rules of the redundancy and point-circle passes (equal-distance
// members around circles, lines and points): the sameness test of two geometries, a counted release,
// the start list handed to the mirror propagation, and the kit context of a constraint.

#include <initializer_list>

#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node.h"
#include "zrv/zrv_enums.h"

namespace zrv2_fig {

// The same geometry: one node, or one positive identity class.
inline bool same(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && (a == b || (a->identity_class > 0 && a->identity_class == b->identity_class));
}
// Distinct from every node of the list (null entries are ignored).
inline bool distinct(const ZRV2_g_node* g, std::initializer_list<const ZRV2_g_node*> others) {
  if (g == nullptr) return false;
  for (const ZRV2_g_node* o : others)
    if (same(g, o)) return false;
  return true;
}

// 1 when the release took the constraint out with PRUNED; a refused release counts 0.
inline int release(ZRV2_d_node* d) { return d != nullptr && d->release_with_status(PRUNED) == 1 ? 1 : 0; }

// The constraints the mirror propagation leaves alone (null entries skipped).
inline void start_list(ZRV2_stack<ZRV2_node>& out, std::initializer_list<ZRV2_d_node*> constraints) {
  for (ZRV2_d_node* d : constraints)
    if (d != nullptr) out.push(d);
}

// The kit context reached through the constraint's first geometry (null when there is none).
inline ZRV2_manager_globals* context_of(ZRV2_d_node* d) {
  ZRV2_g_node* const g = d != nullptr ? d->first_end_node() : nullptr;
  return g != nullptr ? g->context : nullptr;
}

}  // namespace zrv2_fig
