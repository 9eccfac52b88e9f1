// Collecting the equal-parameter groups reached through PARAMETER_VALUE constraints.

#include "nodes/constraints/parameter_value_collector.h"

#include "geometry/objects/geometry.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"

// Answers whether a group took part. With mode 0 the groups found are only reported, not stacked,
// so a later flush has nothing to release for them.
bool zrv2_parameter_value_collector::collect(int mode) {
  if (node == nullptr) return false;
  ZRV2_geometry* const geometry = node->geometry_object();
  const bool on_curve = geometry != nullptr && geometry->reference_kind() == 3;
  const bool on_circle = node->kind() == kGKindCircle || node->kind() == kGKindFixedRadiusCircle;
  if (!on_curve) {
    // Without a curve geometry, only a circle with exactly three active links goes on.
    if (!on_circle || node->end_links == nullptr || node->end_links->active_count != 3) return false;
  }
  ZRV2_stack<ZRV2_h_node> links;
  node->collect_constraints_of_kind(PARAMETER_VALUE, links);
  // A second link makes a circle ambiguous, while a curve may have many.
  if (!on_curve && links.count() > 1) return false;
  bool found = false;
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_d_node* const member = zrv2_walk::constraint_of(links.at(i));
    if (member == nullptr || !zrv2_is_equal_parameter_value_member(member)) continue;
    // A circle skips this test because the constraint's first end may be another node, from which
    // absorption then starts.
    if (!on_circle && member->first_end_node() != node) continue;
    ZRV2_g_node* const owner = member->get_equal_group_owner();
    auto* const group = owner != nullptr ? static_cast<ZRV2_equal_para*>(owner->as_equal_para()) : nullptr;
    if (group == nullptr) continue;
    if (!group->absorb_coincident_members(member->first_end_node(), mode)) continue;
    found = true;
    if (mode != 0) groups.push(group);
  }
  return found;
}

void zrv2_parameter_value_collector::flush() {
  // Popping empties the stack, so a second flush does nothing.
  while (ZRV2_g_node* const g = groups.pop()) {
    if (auto* const group = static_cast<ZRV2_equal_para*>(g->as_equal_para())) group->release_absorbed_members();
  }
}
