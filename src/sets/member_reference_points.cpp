/*
 * Copies the centre of a set record's derivative context into the contexts of the member records
 * whose outer node is that set, so it has to run again whenever the set record's centre has
 * changed; members of other sets keep theirs.
 */
#include "sets/member_reference_points.h"

#include "nodes/geometry_node.h"
#include "nodes/list_snapshot.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"

void zrv2_sync_member_reference_points(ZRV2_subdiagram& subdiagram, const ZRV2_subdiagram_g_record& set_record) {
  ZRV2_g_node* const set = set_record.g_node;
  const ZRV2_derivative_context* const own = set_record.derivative_context.get();
  if (set == nullptr || own == nullptr || !zrv2_is_set_kind(set->kind())) return;
  for (const auto& r : subdiagram.member_records) {
    if (r == nullptr || r->g_node == nullptr || r->derivative_context == nullptr) continue;
    if (r->g_node->kind() == kGKindLine || r->g_node->outer_node() != set) continue;
    r->derivative_context->centre = own->centre;
  }
}
