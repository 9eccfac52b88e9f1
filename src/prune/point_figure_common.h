#pragma once
// Small steps the point figure rules share on top of the equal-distance vocabulary: the open members
// of a group, the release of one constraint, and "differs from" over identity classes.

#include <vector>

#include "nodes/constraints/equal_size.h"
#include "prune/equal_distance_common.h"

namespace zrv2_figure {

using zrv2_eqd::Link;
using zrv2_eqd::Links;

// The group object behind a group node; null for any other node.
inline ZRV2_equal_size* group_object(ZRV2_g_node* group) {
  return group != nullptr && group->as_equal_size() != nullptr ? static_cast<ZRV2_equal_size*>(group->as_equal_size())
                                                               : nullptr;
}

// The open (not released) members of a group node, in member-list order, read once. A released
// member is never taken as evidence: what released it may itself be the next thing released.
inline std::vector<ZRV2_d_node*> open_members(ZRV2_g_node* group) {
  std::vector<ZRV2_d_node*> out;
  ZRV2_equal_size* const g = group_object(group);
  if (g == nullptr) return out;
  const int open = g->open_count();
  out.reserve(open > 0 ? static_cast<std::size_t>(open) : 0u);
  ZRV2_hes_node* link = g->first_member_link();
  for (int n = 0; link != nullptr && n < open; ++n, link = g->next_member_link(link))
    if (ZRV2_d_node* const m = link->member(); m != nullptr && zrv2_eqd::is_active(m->first_link())) out.push_back(m);
  return out;
}
// The number of open members of the group of `member` (0 for a constraint outside any group).
inline int open_count_of(ZRV2_d_node* member) {
  ZRV2_equal_size* const g = group_object(zrv2_eqd::group_of(member));
  return g != nullptr ? g->open_count() : 0;
}

// A member holds while its first end link is active.
inline bool holds(ZRV2_d_node* d) { return d != nullptr && zrv2_eqd::is_active(d->first_link()); }

// x differs from a: its identity class is not positive or not a's.
inline bool differs(const ZRV2_g_node* x, const ZRV2_g_node* a) { return !zrv2_eqd::one_class(x, a); }
inline bool differs(const ZRV2_g_node* x, const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return differs(x, a) && differs(x, b);
}
inline bool differs(const ZRV2_g_node* x, const ZRV2_g_node* a, const ZRV2_g_node* b, const ZRV2_g_node* c) {
  return differs(x, a, b) && differs(x, c);
}
inline bool differs(const ZRV2_g_node* x, const ZRV2_g_node* a, const ZRV2_g_node* b, const ZRV2_g_node* c,
                    const ZRV2_g_node* d) {
  return differs(x, a, b, c) && differs(x, d);
}

// Releases d with PRUNED; 1 when the release answered nonzero.
inline int release(ZRV2_d_node* d) { return d != nullptr && d->release_with_status(PRUNED) != 0 ? 1 : 0; }

// The links read oldest first (the order they were gathered in).
inline Links oldest_first(Links links) { return Links(links.rbegin(), links.rend()); }

}  // namespace zrv2_figure
