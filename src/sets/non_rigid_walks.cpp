// Shared steps of the non-rigid set walks.

#include "sets/non_rigid_walks.h"

#include "nodes/p_node.h"

namespace zrv2_sets {

bool is_curve_length_parameter_value(ZRV2_d_node* d) {
  if (d == nullptr || d->kind != PARAMETER_VALUE) return false;
  for (int end = 0; end < 2; ++end) {
    ZRV2_g_node* const g = end == 0 ? d->first_end_node() : d->second_end_node();
    // A missing end is passed over, not treated as failure, since the other end alone can still
    // match.
    if (g == nullptr) continue;
    bool tied = false;
    // Walks inactive links too, so a CURVE_LENGTH whose link has been deactivated still counts.
    for_all_links(g, [&](ZRV2_h_node* link) {
      const ZRV2_d_node* const other = zrv2_walk::constraint_of(link);
      if (other != nullptr && other->kind == CURVE_LENGTH && other->test_flag(ZRV2_d_node::kHelpParameterLinks))
        tied = true;
    });
    if (tied) return true;
  }
  return false;
}

bool help_parameter_driven(ZRV2_h_node* link) {
  ZRV2_g_node* const end = link != nullptr ? link->owner_node() : nullptr;
  // Looked up at the link's own end only, so the two links of one constraint can give different
  // answers.
  ZRV2_p_node* const help = end != nullptr ? zrv2_find_p_node_of_link(end, link) : nullptr;
  return help != nullptr && help->fixity != kFixityFree;
}

// Counts by walking the whole list on each call; a null or empty set gives 0.
int member_count(ZRV2_g_node* set) {
  int n = 0;
  for_each_member(set, [&](ZRV2_g_node*) { ++n; });
  return n;
}

}  // namespace zrv2_sets
