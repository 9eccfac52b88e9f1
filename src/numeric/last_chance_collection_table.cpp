// The first-group collection (visit_for_collection) of the compound geometry nodes: a failed compound
// node brings in its constituents instead of itself.

#include "foundation/containers/flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/affine_g_node.h"
#include "nodes/geometry/equal_dist_chain_g_node.h"
#include "nodes/geometry/numerical_g_node.h"
#include "nodes/geometry/scalable_g_node.h"
#include "nodes/geometry_node.h"
#include "numeric/subdiagram.h"
#include "resolve/resolved_set.h"

namespace {

// A missing node counts as a failure, the same as a node that refuses the visit.
bool collect(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed = nullptr) {
  return g != nullptr && g->visit_for_collection(mark, stack, seed) != 0;
}

// Stops at the first end that fails; what the first end has already put on the stack is not taken
// back here. The ends get no seed pointer, so they cannot overwrite the seed chosen by the caller.
bool collect_ends(ZRV2_d_node* d, ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack) {
  return d != nullptr && collect(d->first_end_node(), mark, stack) && collect(d->second_end_node(), mark, stack);
}

}  // namespace

int ZRV2_affine_g_node::visit_for_collection(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) {
  // Null entries are passed over, so the seed comes from the first constraint that exists; a list
  // with none fails before the seed is touched.
  ZRV2_d_node* first = nullptr;
  for (ZRV2_d_node* d : defining_constraints)
    if (first == nullptr && d != nullptr) first = d;
  if (first == nullptr) return 0;
  if (seed != nullptr) *seed = first->first_end_node();
  for (ZRV2_d_node* d : defining_constraints)
    if (d != nullptr && !collect_ends(d, mark, stack)) return 0;
  return 1;
}

int ZRV2_d_scalable_g_node::visit_for_collection(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) {
  if (defining_constraint == nullptr) return 0;
  if (seed != nullptr) *seed = defining_constraint->first_end_node();
  return collect_ends(defining_constraint, mark, stack) ? 1 : 0;
}

// The first link stands for the geometry across from it, the partner's owner, while the later
// links stand for their own owners. With three links, the nodes collected are the far node of link
// 0 and the owners of links 1 and 2.
int ZRV2_equal_dist_chain_g_node::visit_for_collection(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack,
                                                       ZRV2_g_node** seed) {
  const int n = link_count();
  ZRV2_h_node* const first = chain_link(0);
  if (n <= 0 || first == nullptr || first->partner == nullptr) return 0;
  ZRV2_g_node* const far = first->partner->owner_node();
  if (seed != nullptr) *seed = far;
  if (!collect(far, mark, stack)) return 0;
  for (int k = 1; k < n; ++k) {
    ZRV2_h_node* const link = chain_link(k);
    if (link == nullptr || !collect(link->owner_node(), mark, stack)) return 0;
  }
  return 1;
}

// The seed pointer is passed on to each primary node instead of being set here, so a later node
// that writes it replaces an earlier choice. Null nodes are skipped, and a subdiagram without
// primary nodes succeeds with nothing collected.
int ZRV2_numerical_g_node::visit_for_collection(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) {
  if (subdiagram == nullptr) return 0;
  for (int i = 0, n = subdiagram->primary_count(); i < n; ++i) {
    ZRV2_g_node* const g = subdiagram->primary_node(i);
    if (g != nullptr && !collect(g, mark, stack, seed)) return 0;
  }
  return 1;
}

int ZRV2_resolved_set::visit_for_collection(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) {
  if (governing_count <= 0 || governing_links == nullptr) return 0;
  for (int i = 0; i < governing_count; ++i) {
    ZRV2_g_node* const member = governing_links[i] != nullptr ? governing_links[i]->owner_node() : nullptr;
    // Unlike a null primary node of a numerical node, a governing link without an owner fails the
    // whole visit.
    if (member == nullptr) return 0;
    // Written before the member is visited, so the seed stays set even if the collection then
    // fails.
    if (i == 0 && seed != nullptr) *seed = member;
    if (!collect(member, mark, stack)) return 0;
  }
  return 1;
}
