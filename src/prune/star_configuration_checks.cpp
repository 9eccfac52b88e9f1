#include "prune/star_configuration_checks.h"

#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"

bool zrv2_links_dependent(ZRV2_stack<ZRV2_h_node>& links) {
  // All members of one equality group: every link's constraint has the same group owner, and the
  // links cover the whole group.
  const std::size_t n = links.count();
  if (n >= 2) {
    ZRV2_d_node* const first = zrv2_walk::constraint_of(links.at(0));
    ZRV2_g_node* const owner = first != nullptr ? first->get_equal_group_node() : nullptr;
    bool same = owner != nullptr;
    for (std::size_t i = 1; same && i < n; ++i) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(links.at(i));
      same = d != nullptr && d->get_equal_group_node() == owner;
    }
    if (same && static_cast<std::size_t>(first->equal_group_size()) == n) return true;
  }
  // PROVISIONAL: two variable-driven constraints tied through one equation need the equation rows'
  // term tables (pruning subsystem not built); such pairs are not detected.
  return false;
}

bool zrv2_symmetry_parallel_degenerate(ZRV2_stack<ZRV2_h_node>&, ZRV2_g_node*) {
  // PROVISIONAL: the parallel-degenerate symmetry test of the over-definition pruning is not built;
  // no configuration is refused by it.
  return false;
}

bool zrv2_constraints_between_clusters(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*,
                                       ZRV2_stack<ZRV2_d_node>&) {
  // PROVISIONAL: the rigid-cluster constraint collection of the over-definition pruning is not
  // built; no constraint is found and the clusters count as not anchored.
  return false;
}
