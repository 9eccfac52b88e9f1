#pragma once
// Small shared steps of the set propagation and the rigid set placement: link ends, member walks,
// and the services these rules call that other parts of the solver provide.

#include <cstddef>
#include <cstdint>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry_kinds.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"

struct ZRV2_set_placement_lists;
class ZRV2_known_record;

namespace zrv2_set_rules {

inline ZRV2_d_node* constraint_of(ZRV2_h_node* link) {
  ZRV2_v_node* const v = link != nullptr ? link->node() : nullptr;
  return v != nullptr ? v->as_d_node() : nullptr;
}

inline ZRV2_g_node* far_end(ZRV2_h_node* link) {
  return link != nullptr && link->partner != nullptr ? link->partner->owner_node() : nullptr;
}

// The counter-clockwise turn by the angle of cosine c and sine s about p. (The transform record keeps
// the sine of the inverse sense, hence -s.)
inline ZRV2_transform_2d rotation_about(const ZRV2_vector_2d& p, double c, double s) {
  const ZRV2_vector_2d t(p.x - (c * p.x - s * p.y), p.y - (s * p.x + c * p.y));
  return ZRV2_transform_2d(0.0, 0.0, c, -s, t);
}

using zrv2_kinds::is_set_kind;

// f(member) for every member of the set, in member order (nothing for a node without members). The
// walk reads the next member first, so f may not unlink members.
template <class F>
void for_each_member(ZRV2_g_node* set, F&& f) {
  ZRV2_node_list* const members = set != nullptr ? set->member_list() : nullptr;
  ZRV2_node* node = members != nullptr ? members->head : nullptr;
  ZRV2_node* const last = node != nullptr ? node->prev : nullptr;
  while (node != nullptr) {
    ZRV2_node* const following = node->next;
    const bool done = node == last;
    if (ZRV2_g_node* const g = node->as_g_node()) f(g);
    if (done) break;
    node = following;
  }
}

// The node's own active end links, in list order (active links stand first in the list).
void collect_active_links(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& out);
// The constraints that hold the node rigidly to the rest of its identity cluster.
void collect_rigid_constraints(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& out);
// The numerical placement of a scalable set occurrence from its deferred constraints: -1 conflict,
// else 0 or 1.
int solve_scalable_set_occurrence(ZRV2_g_node* set, int fixed_from_lines, ZRV2_stack<ZRV2_d_node>& used,
                                  ZRV2_set_placement_lists& lists, ZRV2_known_record* record);

}  // namespace zrv2_set_rules
