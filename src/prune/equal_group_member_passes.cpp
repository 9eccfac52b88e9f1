// Redundancy passes that compare the members of equality groups with one another: two members
// between the same two identity classes (the groups are one value; the second member goes), members
// of one group that each span a radius or a diameter of circles of one radius class (equal without
// the group), and the mirror images of a member through symmetries that fall in the same group.

#include <cstddef>

#include "foundation/containers/small_array.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_size.h"
#include "prune/equal_distance_common.h"
#include "prune/redundancy_direction_tests.h"
#include "prune/redundancy_neighbour_passes.h"
#include "prune/redundancy_release_routines.h"

using namespace zrv2_eqd;

namespace {

ZRV2_equal_size* equal_size_of(ZRV2_g_node* node) {
  ZRV2_g_node* const g = node != nullptr ? node->as_equal_size() : nullptr;
  return g != nullptr ? static_cast<ZRV2_equal_size*>(g) : nullptr;
}

}  // namespace

int zrv2_prune_duplicate_equal_members(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  node->collect_equality_constraints(links);
  if (links.count() < 2) return 0;
  int count = 0;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const a = links.at(i);
    if (!is_active(a)) continue;
    ZRV2_d_node* const m1 = zrv2_walk::constraint_of(a);
    ZRV2_g_node* const r = zrv2_walk::far_node(a);
    for (std::size_t j = i + 1; j < links.count(); ++j) {
      ZRV2_h_node* const b = links.at(j);
      if (!is_active(b) || !one_class(zrv2_walk::far_node(b), r)) continue;
      ZRV2_d_node* const m2 = zrv2_walk::constraint_of(b);
      if (m2 == nullptr || m2 == m1 || !zrv2_equal_members_compatible(m1, m2)) continue;
      // The two members measure one distance, so their groups hold one value: m1's group joins m2's
      // (m1's group node is erased), then m2 goes and m1 carries the equality on.
      ZRV2_equal_size* const into = equal_size_of(group_of(m2));
      ZRV2_equal_size* const from = equal_size_of(group_of(m1));
      if (into == nullptr || from == nullptr) continue;
      if (into != from) zrv2_merge_equal_groups(into, from);
      m2->release_with_status(PRUNED);
      ++count;
      // A group left with one open member releases it too; a released m1 keeps nothing that a later
      // member could be compared with, and merging another group into it would drop that group's
      // equalities along with it.
      if (!is_active(a)) break;
    }
  }
  return count;
}

int zrv2_prune_circle_spanned_members(ZRV2_g_node* group_node, ZRV2_flag& released) {
  // Only groups of equal distances: the spans are distances between the members' ends.
  ZRV2_equal_size* const group =
      group_node != nullptr && group_node->as_equal_dist() != nullptr ? equal_size_of(group_node) : nullptr;
  if (group == nullptr || group_node->context == nullptr) return 0;
  const int n = group->member_count();
  if (n < 2) return 0;
  ZRV2_small_array<ZRV2_d_node*> members(n);
  ZRV2_small_array<int> radius(n);
  ZRV2_small_array<int> diameter(n);
  int found = 0;
  ZRV2_hes_node* link = group->first_member_link();
  for (int step = 0; link != nullptr && step < n; ++step, link = group->next_member_link(link)) {
    ZRV2_d_node* const m = link->member();
    if (m == nullptr) continue;
    ZRV2_g_node* const a = m->first_end_node();
    ZRV2_g_node* const b = m->second_end_node();
    members[found] = m;
    radius[found] = zrv2_spanned_radius_class(a, b, &released);
    diameter[found] = zrv2_spanned_diameter_class(a, b, &released);
    ++found;
  }
  ZRV2_auto_flag taken(&group_node->context->flag_pool);
  if (taken.bit() == 0) return 0;
  ZRV2_stack<ZRV2_d_node> release;
  for (int j = 0; j + 1 < found; ++j) {
    if ((radius[j] == 0 && diameter[j] == 0) || taken.is_marked(members[j])) continue;
    for (int i = j + 1; i < found; ++i) {
      ZRV2_d_node* const m = members[i];
      if (!is_active(m->first_link()) || taken.is_marked(m)) continue;
      if ((radius[j] != 0 && radius[j] == radius[i]) || (diameter[j] != 0 && diameter[j] == diameter[i])) {
        release.push(m);
        taken.mark(m);
      }
    }
  }
  for (int k = 0; k < found; ++k) taken.clear_mark(members[k]);
  int count = 0;
  while (ZRV2_d_node* const m = release.pop()) {
    m->release_with_status(PRUNED);
    ++count;
  }
  return count;
}

int zrv2_prune_symmetric_equal_members(ZRV2_g_node* line) {
  if (line == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  line->collect_equality_constraints(links);
  int sum = 0;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    if (!is_active(link)) continue;
    ZRV2_d_node* const m = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const r = zrv2_walk::far_node(link);
    if (m == nullptr || r == nullptr || one_class(r, line)) continue;
    const int g = number_of(m);
    sum += zrv2_prune_mirrored_equal_distances(line, r, g, m);
    sum += zrv2_prune_mirrored_equal_distances(r, line, g, m);
  }
  return sum;
}
