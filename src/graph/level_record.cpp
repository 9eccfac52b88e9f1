#include "graph/level_record.h"

#include "foundation/containers/flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

ZRV2_level_record::ZRV2_level_record(ZRV2_g_node* given_, ZRV2_flag* mark) : given(given_) {
  if (given == nullptr || given->kind() != kGKindPoint) return;
  ZRV2_stack<ZRV2_h_node> links;
  given->collect_constraints_of_kind(COINCIDENT, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = link->node() != nullptr ? link->node()->to_d_node() : nullptr;
    ZRV2_g_node* const line = d != nullptr ? d->other_end(link->owner_node()) : nullptr;
    if (line == nullptr || line->kind() != kGKindLine) continue;
    if (mark != nullptr && mark->is_marked(line)) continue;
    if (line->find_fixed_direction_reference(nullptr, 0) == nullptr) continue;
    lines.push(line);
    if (mark != nullptr) line->mark_identity_group(*mark, nullptr, nullptr);
  }
}
