/*
 * Answers small questions about the constraint graph and carries out two releases for the
 * redundancy rules. The lookups walk the links of one node and compare far ends by identity class,
 * so a constraint that ends on a coincident twin of the wanted node still matches. Where several
 * links fit, the first one met decides. The history test hands the group owner of each matching
 * member to the group walk, which looks for the second pair there.
 */
#include "prune/redundancy_shared_queries.h"

#include "nodes/constraints/equal_size.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/end_link_walk.h"
#include "prune/equal_distance_common.h"

using namespace zrv2_eqd;

int zrv2_has_equal_radius_constraint(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (!same_radius(a, b)) return 0;
  // Sharing a radius class is not enough: with links A-B and B-C only, A and C get 0.
  for (const Link& k : links_of(a, EQUAL_RADIUS))
    if (one_class(k.far, b)) return 1;
  return 0;
}

ZRV2_d_node* zrv2_equal_member_in_same_group(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* g, ZRV2_g_node* h) {
  if (a == nullptr || b == nullptr || g == nullptr || h == nullptr) return nullptr;
  ZRV2_g_node* group = nullptr;
  for (const Link& k : equality_links_of(a)) {
    if (!one_class(k.far, b)) continue;
    group = group_of(k.d);
    // The first member reaching B's class fixes the group; a further A-B member in another group
    // is not tried.
    break;
  }
  if (group == nullptr) return nullptr;
  for (const Link& k : equality_links_of(g))
    if (group_of(k.d) == group && one_class(k.far, h)) return k.d;
  return nullptr;
}

ZRV2_g_node* zrv2_line_fixed_point(ZRV2_g_node* line) {
  if (line == nullptr) return nullptr;
  for (const Link& k : links_of(line, COINCIDENT)) {
    if (!is_point(k.far)) return nullptr;
    // Link order matters: a fixed point listed behind a partner that is not a point is not
    // reached.
    if (ZRV2_g_node* const fixed = k.far->find_fixed_through_identities(nullptr, nullptr)) return fixed;
  }
  return nullptr;
}

void zrv2_prune_with_mirror_images(ZRV2_d_node* d, ZRV2_node* /*unused*/) {
  if (d == nullptr) return;
  d->release_with_status(PRUNED);
  if (d->as_equal_d_node() != nullptr) return;
  ZRV2_g_node* const first = d->first_end_node();
  ZRV2_manager_globals* const context = first != nullptr ? first->context : nullptr;
  // By now d is released; a missing context skips only the search for images.
  if (context == nullptr) return;
  zrv2_mirror_prune_same_kind_at(d, context, nullptr, nullptr);
  zrv2_mirror_prune_equal_distances_at(d, context, nullptr);
}

int zrv2_prune_second_member(ZRV2_g_node* f, ZRV2_g_node* n, ZRV2_g_node* m) {
  if (f == nullptr || n == nullptr || m == nullptr) return 0;
  const Links distances = links_of(n, DISTANCE);
  for (const Link& first : distances) {
    if (!is_member(first.d) || !one_class(first.far, f)) continue;
    for (const Link& second : distances) {
      // If first (N-F) and second (N-M) share a group, N-M goes and N-F stays as the evidence for
      // it.
      if (second.d == first.d || !is_member(second.d) || !one_class(second.far, m)) continue;
      if (!same_group(first.d, second.d)) continue;
      second.d->release_with_status(PRUNED);
      // Returning at once means one release per call, and the collected links are not read after
      // it.
      return 1;
    }
  }
  return 0;
}

bool zrv2_group_holds_pair(ZRV2_g_node* group_node, ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_g_node* const as_size = group_node != nullptr ? group_node->as_equal_size() : nullptr;
  ZRV2_equal_size* const group = static_cast<ZRV2_equal_size*>(as_size);
  // Covers both a null argument and a node that is not an equal-size group.
  if (group == nullptr) return false;
  // The member count bounds the walk over the group's ring of member links.
  const int bound = group->member_count();
  ZRV2_hes_node* link = group->first_member_link();
  for (int n = 0; link != nullptr && n < bound; ++n, link = group->next_member_link(link)) {
    ZRV2_d_node* const m = link->member();
    ZRV2_g_node* const x = m != nullptr ? m->first_end_node() : nullptr;
    ZRV2_g_node* const y = m != nullptr ? m->second_end_node() : nullptr;
    if (x == nullptr || y == nullptr) continue;
    // A member may store its ends in either order, so both pairings are tried.
    if ((one_class(x, a) && one_class(y, b)) || (one_class(x, b) && one_class(y, a))) return true;
  }
  return false;
}

bool zrv2_pairs_ever_grouped(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
  if (a == nullptr || b == nullptr) return false;
  bool found = false;
  // A's own end links, released ones included (an active-only lookup misses the members that the
  // release of their partners took with them).
  zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
    // The callback cannot stop the walk, so the remaining links are passed over once a match is
    // found.
    if (found) return;
    ZRV2_d_node* const m = zrv2_walk::constraint_of(link);
    if (!is_member(m) || !one_class(zrv2_walk::far_node(link), b)) return;
    found = zrv2_group_holds_pair(m->get_equal_group_owner(), c, d);
  });
  return found;
}
