// Factories of the dimension system for equation nodes. The node is made in the system's equation
// list and draws its visit marks from the context's pool.

#include "nodes/node_factories.h"

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/e_node.h"

namespace {

ZRV2_manager_globals* context_of(const ZRV2_idimension_system* system) {
  return system->manager != nullptr ? system->manager->context : nullptr;
}

// Gives the node the context's mark pool; a failed construction yields null.
template <class Make>
ZRV2_e_node* make_equation(ZRV2_idimension_system* system, Make make) {
  if (system->equation_list == nullptr) return nullptr;
  ZRV2_e_node* node = nullptr;
  try {
    node = make(system->equation_list);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  if (ZRV2_manager_globals* const ctx = context_of(system)) node->mark_pool = &ctx->flag_pool;
  return node;
}

}  // namespace

ZRV2_e_node* ZRV2_idimension_system::new_equation(double value) {
  return make_equation(this, [&](ZRV2_node_list* list) { return new ZRV2_e_node(list, value); });
}

ZRV2_e_node* ZRV2_idimension_system::new_equation_for(double value, void* pointer) {
  return make_equation(this, [&](ZRV2_node_list* list) { return new ZRV2_e_node(list, value, pointer); });
}

ZRV2_e_node* ZRV2_idimension_system::new_application_equation(void* pointer, int arg) {
  ZRV2_manager_globals* const ctx = context_of(this);
  if (zrv2_dispatch_equation_type(pointer, 0, ctx) == kEquationTypeInequality) {
    // PROVISIONAL: the inequality equation node is not built; no node is made for an inequality
    // (the null answer of a failed construction).
    return nullptr;
  }
  return make_equation(this, [&](ZRV2_node_list* list) { return new ZRV2_e_node(list, pointer, arg, ctx); });
}
