#pragma once
// Small helpers shared by the row-creation and preparation sources of the subdiagram: kind tests,
// the end nodes of a constraint and the record node that carries a geometry.

#include <cstdint>

#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"

namespace zrv2_subdiagram_rows {

using zrv2_kinds::is_set_kind;

using zrv2_kinds::is_circle_kind;

using zrv2_node_reads::kind_or_none;

// The geometry node at an end of the constraint: the owner of the end link's list, else the home end.
inline ZRV2_g_node* end_node(ZRV2_d_node* d, int second) {
  ZRV2_g_node* const g = second != 0 ? d->second_end_node() : d->first_end_node();
  if (g != nullptr) return g;
  return second != 0 ? d->second_end : d->first_end;
}

// The g_node of the record that carries `g` (its own, or its set's); null without a record.
inline ZRV2_g_node* record_node_of(ZRV2_subdiagram& s, ZRV2_g_node* g) {
  ZRV2_subdiagram_g_record* const record = s.record_of(g);
  return record != nullptr ? record->g_node : nullptr;
}

// The kit context's visit-mark pool; null without a context.
inline std::uint32_t* mark_pool(ZRV2_subdiagram& s) { return s.context != nullptr ? &s.context->flag_pool : nullptr; }

}  // namespace zrv2_subdiagram_rows
