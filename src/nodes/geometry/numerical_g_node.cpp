#include "nodes/geometry/numerical_g_node.h"

#include "numeric/subdiagram.h"

namespace {
constexpr int kResolved = 10;
}  // namespace

ZRV2_numerical_g_node::ZRV2_numerical_g_node(ZRV2_subdiagram* subdiagram_, ZRV2_node_list* resolved,
                                             ZRV2_model_statistics* statistics, ZRV2_manager_globals* context)
    : ZRV2_g_node(nullptr, resolved, kGKindNotGeometry, statistics, context, 0, 0, 0, 0), subdiagram(subdiagram_) {
  // PROVISIONAL: the group resolution of the numerical node kind (its variable geometries placed
  // from the subdiagram's solution at compute time) is not built; the node only stands for the
  // group on the resolved list.
  set_status(kResolved, 0);
}

ZRV2_numerical_g_node::~ZRV2_numerical_g_node() { delete subdiagram; }

ZRV2_part_od_sub_g_node::ZRV2_part_od_sub_g_node(ZRV2_subdiagram* subdiagram_, ZRV2_node_list* resolved,
                                                 ZRV2_node_list* unresolvable, ZRV2_model_statistics* statistics,
                                                 ZRV2_manager_globals* context)
    : ZRV2_g_node(nullptr, resolved, kGKindNotGeometry, statistics, context, 0, 0, 0, 0),
      subdiagram(subdiagram_),
      unresolvable_list(unresolvable) {
  // PROVISIONAL: the over-definition analysis of a partly over-defined subdiagram (its geometry
  // split between solved and over-defined statuses) is not built; the node keeps the subdiagram.
  set_status(kResolved, 0);
}

ZRV2_part_od_sub_g_node::~ZRV2_part_od_sub_g_node() { delete subdiagram; }
