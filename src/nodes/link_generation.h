#pragma once
// The link generation of a kit context: a count that moves on at every change that can join
// geometry nodes over constraint links where they were not joined before (an end link made, moved,
// re-partnered or activated, a constraint's relation classes recomputed, a node's walk-excluding
// flag cleared). Changes that only cut joins (a link deactivated or erased, the flag set) leave it.
// A walk that found nothing reachable stays right until the count moves, so the nodes it visited
// can remember that answer (ZRV2_g_node::find_centre_point).

#include <cstdint>

#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "resolve/offset_family_requeue.h"

// The g_node flag bit that keeps a node out of the location walks (it carries several meanings;
// any of them excludes the node).
inline constexpr std::uint32_t kWalkExcludedGFlag = 0x8000u;

inline void zrv2_note_link_change(ZRV2_g_node* g) {
  if (g != nullptr && g->context != nullptr) ++g->context->link_generation;
  zrv2_note_offset_member_change(g);  // a parked offset is asked again
}

// For a flag word about to lose `cleared` bits: notes the change when the walk-excluding bit goes.
inline void zrv2_note_flag_clear(ZRV2_g_node* g, std::uint32_t cleared) {
  if (g != nullptr && (g->flags & cleared & kWalkExcludedGFlag) != 0) zrv2_note_link_change(g);
}
