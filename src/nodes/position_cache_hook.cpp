// Position caches of geometry nodes. A set's cache fits the set's movement from its members, so it
// must know them when it is made; a member whose shape other geometry fixes moves with that geometry,
// which is what the set cache follows instead.

#include "nodes/position_cache_hook.h"

#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "geometry/dimensions/variable.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node.h"

namespace {

// Pushes the geometry of `g` once; the mark records that it was taken and is cleared by its scope.
void take(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_stack<ZRV2_geometry>* stack) {
  if (g == nullptr || mark.is_marked(g)) return;
  mark.mark(g);
  if (ZRV2_geometry* const geometry = g->geometry_object()) stack->push(geometry);
}

}  // namespace

bool zrv2_collect_set_members_for_cache(ZRV2_node_list* members, ZRV2_stack<ZRV2_geometry>* stack,
                                        ZRV2_manager_globals* context, int follow_dependants) {
  if (members == nullptr || stack == nullptr || context == nullptr) return false;
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  ZRV2_stack<ZRV2_g_node> group;
  ZRV2_node* node = members->head;
  // A member list is circular; the walk ends when it is back at the head.
  while (node != nullptr) {
    ZRV2_g_node* const g = node->as_g_node();
    if (g != nullptr && !zrv2_is_internal_kind(g->kind())) {
      if (follow_dependants != 0 && g->has_dependent_shape()) {
        g->collect_dependent_nodes(group, 0);
        for (std::size_t i = 0; i < group.count(); ++i) take(group.at(i), mark, stack);
      } else {
        take(g, mark, stack);
      }
    }
    node = node->next;
    if (node == members->head) break;
  }
  return true;
}

bool zrv2_make_position_cache(ZRV2_g_node* node, ZRV2_position_cache_list* store) {
  if (node == nullptr) return false;
  // A variable node is of an internal kind, yet its value is reset and restored through a cache
  // like any position: the variable gets one here, so that a variable loaded before caching began
  // is not left without.
  if (ZRV2_g_node* const v = node->as_variable()) {
    ZRV2_variable* const variable = static_cast<ZRV2_variable_g_node*>(v)->variable_object();
    if (variable == nullptr) return true;
    if (store == nullptr) return false;
    return store->create_variable_cache(variable);
  }
  if (zrv2_is_internal_kind(node->kind())) return true;
  if (store == nullptr) return false;
  ZRV2_geometry* const geometry = node->geometry_object();
  if (geometry == nullptr || geometry->position_cache() != nullptr) return true;
  if (ZRV2_node_list* const members = node->member_list()) {
    ZRV2_stack<ZRV2_geometry> stack;
    if (!zrv2_collect_set_members_for_cache(members, &stack, node->context, 1)) return false;
    return store->create_cache(geometry, &stack, 0);
  }
  const int kind = node->kind();
  int keeps_shape = 0;
  if (kind == kGKindSpline) keeps_shape = node->is_rigidity_0() != 0 || !node->has_dependent_shape() ? 1 : 0;
  else if (kind == kGKindParametric) keeps_shape = node->has_dependent_shape() ? 0 : 1;
  return store->create_cache(geometry, nullptr, keeps_shape);
}
