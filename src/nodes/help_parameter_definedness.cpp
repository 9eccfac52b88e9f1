// Promotion of under-defined help parameters once the geometry around them is settled.

#include "geometry/dimensions/dimension_data.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

bool is_real_geometry_kind(int kind) {
  switch (kind) {
    case kGKindNumber:
    case kGKindVector:
    case kGKindStarNode:
    case kGKindChain:
    case kGKindNotGeometry:
    case kGKindHxbLoopHubNode:
      return false;
    default:
      return true;
  }
}

}  // namespace

int zrv2_is_settled_g_node(ZRV2_g_node* g) {
  if (g == nullptr) return 0;
  if (g->status == WELL_DEF) return 1;
  return is_real_geometry_kind(g->kind()) && g->is_fixed_or_frozen() != 0 ? 1 : 0;
}

int ZRV2_p_node::promote_well_defined() {
  if (status != UNDER_DEF) return 0;
  ZRV2_v_node* const v = constraint();
  ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr;
  ZRV2_g_node* const a = d != nullptr ? d->first_end_node() : nullptr;
  ZRV2_g_node* const b = d != nullptr ? d->second_end_node() : nullptr;
  ZRV2_dimension_data* const data = v != nullptr ? v->dimension_data() : nullptr;
  const bool by_end = data != nullptr && data->is_single_geometry() != 0;

  bool promote = !by_end && a != nullptr && b != nullptr && zrv2_is_settled_g_node(a) != 0 &&
                 zrv2_is_settled_g_node(b) != 0 && (a->status == WELL_DEF || b->status == WELL_DEF);
  if (!promote) {
    ZRV2_stack<ZRV2_p_node> group;
    zrv2_collect_group_p_nodes(this, group, 0);
    for (std::size_t i = 0; i < group.count() && !promote; ++i)
      promote = group.at(i) != this && group.at(i)->status == WELL_DEF;
  }
  if (!promote) return 0;
  set_status(WELL_DEF, 0);
  if (a != nullptr) a->analyse_under_definition();
  if (b != nullptr && b != a) b->analyse_under_definition();
  zrv2_promote_group(this);
  return 1;
}

void zrv2_promote_group(ZRV2_p_node* node) {
  if (node == nullptr) return;
  ZRV2_stack<ZRV2_p_node> group;
  zrv2_collect_group_p_nodes(node, group, 0);
  // Each member promotes only while UNDER_DEF, so the recursion through groups ends.
  for (std::size_t i = 0; i < group.count(); ++i)
    if (group.at(i) != node) group.at(i)->promote_well_defined();
}
