#pragma once
// The requeue of an offset family after a neighbour of one of its members resolved, without asking
// again the members whose answer cannot have moved. A member is parked after an ask when its own
// active links alone make its method search answer nothing: no more than one distance that counts
// toward a placement, and a constraint whose kind stops the search. It stays parked until one of
// its links is made, moved, activated, deactivated or erased, or it changes lists (a set takes it
// in); then it is listed to be asked again. A member found RESOLVED whose links do not park it is
// set aside: asking it does nothing while it stays RESOLVED, so the set-aside members are listed
// again, all of them, as soon as any node's status leaves RESOLVED (nodes/resolved_leave_count.h).
// The root owns the memo: the family in the order a walk over it gives (each offset after its own
// offsets, the root last), the listed slots, and what it holds for (one family shape, one system's
// resolution run, one queue).

#include <cstdint>
#include <vector>

#include "nodes/geometry_node.h"

class ZRV2_node_list;

struct ZRV2_offset_family_memo {
  std::uint64_t shape = 0;  // zrv2_offset_family_shape() when the order was walked
  const ZRV2_idimension_system* system = nullptr;
  std::uint32_t run = 0;                    // the system's offset_requeue_run when built
  const ZRV2_node_list* unknown = nullptr;  // the queue the requeues go to
  std::vector<ZRV2_g_node*> order;          // slot -> member
  std::vector<std::uint8_t> listed;         // 1: the slot is asked at the next requeue
  std::vector<std::int32_t> pending;        // the listed slots, in no order
  std::vector<std::int32_t> resolved;       // the slots set aside as RESOLVED (not listed)
  std::uint64_t leaves = 0;                 // zrv2_resolved_leave_count() when last looked at
  bool busy = false;                        // a requeue is running over it
};

// Moves on whenever an offset is built on a node or leaves its base, in any context.
std::uint64_t zrv2_offset_family_shape();
void zrv2_note_offset_family_shape_change();

// Requeues the members of the family rooted at `root` that are not RESOLVED and not on `unknown`
// yet, in family order, as asking every member would: parked members are passed over.
void zrv2_requeue_offset_family(ZRV2_g_node* root, ZRV2_node_list* unknown);

// Lists a parked member to be asked again (its links or its list changed).
void zrv2_unpark_offset_member(ZRV2_g_node* member);
inline void zrv2_note_offset_member_change(ZRV2_g_node* g) {
  if (g != nullptr && g->offset_family_slot >= 0) zrv2_unpark_offset_member(g);
}
