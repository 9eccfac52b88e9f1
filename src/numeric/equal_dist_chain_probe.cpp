/*
 * Tests whether the members of an equal-distance group join points one after another along a
 * single line or circle, and hands out the links that form the chain. The run finds a member with
 * a point used by no other member of the group, takes the carrier from the one coincidence at that
 * member's other end, and walks on from there. Each step empties the links of a point's identity
 * cluster into scratch_links and drains that stack again while sorting them. Visit marks pile up
 * over the whole walk, so it cannot turn back. The caller's stacks are written only once the final
 * counts agree.
 */
#include "numeric/equal_dist_chain_probe.h"

#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "foundation/containers/inline_vector.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

bool is_carrier_kind(int kind) { return zrv2_kinds::is_line_or_circle_kind(kind); }

bool has_cf_nodes(const ZRV2_g_node* g) { return g->cf_links != nullptr && g->cf_links->total_count > 0; }

// The active member links of the group, in list order (oldest entry first on `out`).
int active_member_links(ZRV2_g_node* group, ZRV2_stack<ZRV2_hes_node>& out) {
  ZRV2_g_node* const size = group != nullptr ? group->as_equal_size() : nullptr;
  ZRV2_hes_node_list* const list = size != nullptr ? static_cast<ZRV2_equal_size*>(size)->members() : nullptr;
  if (list == nullptr) return 0;
  zrv2_walk::for_active_links<ZRV2_hes_node>(list, [&](ZRV2_hes_node* link) { out.push(link); });
  return list->active_count;
}

}  // namespace

ZRV2_equal_dist_chain_probe::ZRV2_equal_dist_chain_probe(ZRV2_g_node* group_, ZRV2_stack<ZRV2_h_node>* chain_out,
                                                         ZRV2_stack<ZRV2_h_node>* carrier_out, std::uint32_t* pool)
    : group(group_), visited(pool) {
  run(chain_out, carrier_out);
}

void ZRV2_equal_dist_chain_probe::run(ZRV2_stack<ZRV2_h_node>* chain_out, ZRV2_stack<ZRV2_h_node>* carrier_out) {
  if (group == nullptr || visited.bit() == 0) return;
  ZRV2_stack<ZRV2_hes_node> members;
  const int member_count = active_member_links(group, members);
  if (member_count < 3) return;
  ZRV2_g_node* first = nullptr;
  ZRV2_g_node* second = nullptr;
  // Searches from the last pushed member down and stops at the first one with a chain end. A
  // closed ring has no such end, so `first` stays null and the probe gives up.
  for (std::size_t i = members.count(); i-- > 0 && first == nullptr;) {
    ZRV2_equal_d_node* const m = members.at(i)->member();
    if (m == nullptr) continue;
    ZRV2_g_node* const a = m->first_end_node();
    ZRV2_g_node* const b = m->second_end_node();
    if (is_chain_end(a) != 0) {
      first = a;
      second = b;
    } else if (is_chain_end(b) != 0) {
      first = b;
      second = a;
    }
  }
  if (first == nullptr || second == nullptr) return;
  ZRV2_stack<ZRV2_h_node> coincident;
  second->collect_constraints_of_kind(COINCIDENT, coincident);
  // The carrier has to be unambiguous: with no coincidence there is nothing to walk along, and
  // with two the choice would be arbitrary.
  if (coincident.count() != 1) return;
  carrier = far_node(coincident.at(0));
  if (carrier == nullptr || !is_carrier_kind(carrier->kind())) return;
  walk(first);
  const std::size_t links = chain_links.count();
  // A chain P0 .. P4 follows 4 member links and passes 3 interior points, each giving one carrier
  // link, so 4 must equal 3 + 1. Comparing with member_count rejects a group that has members away
  // from the walked points.
  if (start == nullptr || end == nullptr || links <= 2 || links != carrier_links.count() + 1 ||
      static_cast<std::size_t>(member_count) != links)
    return;
  is_chain = 1;
  while (!chain_links.empty()) {
    ZRV2_h_node* const link = chain_links.pop();
    if (chain_out != nullptr) chain_out->push(link);
  }
  while (!carrier_links.empty()) {
    ZRV2_h_node* const link = carrier_links.pop();
    if (carrier_out != nullptr) carrier_out->push(link);
  }
}

int ZRV2_equal_dist_chain_probe::is_chain_end(ZRV2_g_node* node) {
  if (node == nullptr || node->kind() != kGKindPoint) return 0;
  ZRV2_stack<ZRV2_h_node> equality;
  node->collect_equality_constraints(equality);
  int count = 0;
  // Two members of the group meet at an interior point, giving a count of 2. Constraints of other
  // groups at the same point are not counted.
  for (std::size_t i = 0; i < equality.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(equality.at(i));
    if (d != nullptr && d->get_equal_group_node() == group) ++count;
  }
  return count == 1 ? 1 : 0;
}

int ZRV2_equal_dist_chain_probe::collect_cluster_links(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  // Depth first over the identity links, each node once; the levels live on a work list, so an
  // identity cluster as long as the host makes it costs no machine stack, and the links come out in
  // the order a call per node gives.
  using cursor = zrv2_walk::active_link_cursor<ZRV2_h_node_list>;
  ZRV2_inline_vector<cursor, 8> levels;
  int fixed = 0;
  const auto open = [&](ZRV2_g_node* g) {
    visited.mark(g);
    if (g->is_fixed_or_frozen() != 0 || has_cf_nodes(g)) fixed = 1;
    levels.push_back(cursor(g->end_links));
  };
  open(node);
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().next();
    // This node's links are used up, so the node below resumes just after the identity link that
    // led here.
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    if (zrv2_walk::is_identity(d)) {
      ZRV2_g_node* const far = far_node(link);
      if (far != nullptr && !visited.is_marked(far)) open(far);
      continue;
    }
    scratch_links.push(link);
  }
  return fixed;
}

void ZRV2_equal_dist_chain_probe::walk(ZRV2_g_node* p) {
  while (p != nullptr) {
    const int fixed = collect_cluster_links(p);
    int member_links = 0;
    int foreign = 0;
    ZRV2_h_node* next = nullptr;
    ZRV2_h_node* carrier_link = nullptr;
    while (!scratch_links.empty()) {
      ZRV2_h_node* const link = scratch_links.pop();
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (d != nullptr && d->get_equal_group_node() == group && far != nullptr && far->kind() == kGKindPoint) {
        ++member_links;
        // The link back to the previous point counts as a member link too, but its far point is
        // already marked, so it can never become `next`.
        if (next == nullptr && !visited.is_marked(far)) next = link;
      } else if (d != nullptr && d->kind == COINCIDENT && d->is_renormalise() == 0 && far != nullptr &&
                 far->identity_class > 0 && far->identity_class == carrier->identity_class) {
        carrier_link = link;
      } else {
        ++foreign;
      }
    }
    if (carrier_link == nullptr) {
      // A fixed point off the carrier's links still counts when its fixed geometry lies on the carrier's.
      if (fixed == 0) return;
      ZRV2_g_node* const own = p->find_fixed_through_identities(nullptr, nullptr);
      ZRV2_g_node* const held = carrier->find_fixed_through_identities(nullptr, nullptr);
      ZRV2_geometry* const og = own != nullptr ? own->geometry_object() : nullptr;
      ZRV2_geometry* const cg = held != nullptr ? held->geometry_object() : nullptr;
      ZRV2_manager_globals* const context = p->context;
      const double linear = zrv2_linear_resolution(context);
      const double angular = zrv2_angular_resolution(context);
      if (og == nullptr || cg == nullptr || !og->is_coincident_with(cg, nullptr, linear, angular)) return;
    }
    // An interior point is free, has exactly two member links, nothing foreign and a way onward.
    // The first point that breaks this becomes the start, the second the end.
    if (fixed != 0 || member_links != 2 || foreign > 0 || next == nullptr) {
      if (start != nullptr) {
        end = p;
        return;
      }
      start = p;
    } else {
      // The link is not null here: a point without one got past the test above only by being
      // fixed, and a fixed point takes the other branch.
      carrier_links.push(carrier_link);
    }
    if (next == nullptr) return;
    chain_links.push(next);
    p = far_node(next);
  }
}
