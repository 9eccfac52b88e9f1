// Resolution of star (method 6) and support (methods 7 and 8) nodes: the compound node of the sets
// subsystem that places the whole configuration is built, resolved and numbered; a failed one is
// erased at once.

#include "evaluate/dimension_system.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "resolve/star_classification.h"
#include "sets/symmetric_resolved_sets.h"

namespace {

// The dimension system's resolution counter, then incremented.
std::int32_t take_resolution_order(ZRV2_idimension_system* system) {
  if (system == nullptr) return -1;
  return system->resolution_counter++;
}

bool in_list(ZRV2_g_node* node, ZRV2_node_list* list) { return list != nullptr && node->owner_list == list; }

}  // namespace

int ZRV2_g_node::resolve_as_symmetric_pair(ZRV2_node_list* list, ZRV2_node_list* result) {
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_d_node* symmetry = nullptr;
  collect_star_pair_links(links, &symmetry, 1);
  ZRV2_g_node* const star = symmetry != nullptr ? symmetry->star_forward() : nullptr;
  auto* const pair = new ZRV2_symmetric_pair(links, star, list, dimension_system(), context);
  if (pair->resolve_pair(result) != 0) {
    pair->resolution_order = take_resolution_order(dimension_system());
    return 1;
  }
  pair->erase();
  return 0;
}

int ZRV2_g_node::resolve_as_support_set(ZRV2_node_list* list, ZRV2_node_list* result, ZRV2_node_list* second) {
  const int s = support_relation;
  ZRV2_stack<ZRV2_h_node> plain;
  ZRV2_stack<ZRV2_h_node> stars;
  collect_star_neighbourhood(&plain, &stars, zrv2_support_relation_bit(s), zrv2_support_share_index(s));
  auto* const set = new ZRV2_symmpatt_res_set(plain, stars, s, list, dimension_system(), context);
  if (set->resolve_set(result, second) != 0) {
    set->resolution_order = take_resolution_order(dimension_system());
    if (!in_list(this, result) && !in_list(this, list)) move_to_list(result, nullptr);
    return 1;
  }
  set->erase();
  return 0;
}
