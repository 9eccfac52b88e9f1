// A circle concentric with a given one that passes through a point: the rules that reason about
// points at twice a radius need the circle through the point to share the centre, so the location
// classes are compared, not merely the first circle through the point taken. The location class
// says concentric whatever made it so (a CONCENTRIC constraint, a shared centre point).

#include "nodes/geometry_node.h"

#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "zrv/zrv_enums.h"

namespace {

bool is_round(const ZRV2_g_node* g) {
  return g != nullptr && (g->kind() == kGKindCircle || g->kind() == kGKindFixedRadiusCircle);
}

}  // namespace

ZRV2_g_node* ZRV2_g_node::find_concentric_circle_through(ZRV2_g_node* v) {
  if (v == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> on_v;
  v->collect_constraints_of_kind(COINCIDENT, on_v);
  for (std::size_t i = 0; i < on_v.count(); ++i) {
    ZRV2_g_node* const c = zrv2_walk::far_node(on_v.at(i));
    if (is_round(c) && same_location_class(c) != 0) return c;
  }
  return nullptr;
}
