// Factories of the dimension system for equation nodes, variable nodes and equation terms. Equations
// are made in the system's equation list and variables in its unknown list, each drawing its visit
// marks from the context's pool. The term factories toggle: a term that exists is removed instead.

#include "nodes/node_factories.h"

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/constraints/inequality_e_node.h"
#include "nodes/e_node.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/p_node.h"

namespace {

ZRV2_manager_globals* context_of(const ZRV2_idimension_system* system) {
  return system->manager != nullptr ? system->manager->context : nullptr;
}

std::uint32_t* pool_of(const ZRV2_idimension_system* system) {
  ZRV2_manager_globals* const ctx = context_of(system);
  return ctx != nullptr ? &ctx->flag_pool : nullptr;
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
  if (ZRV2_manager_globals* const ctx = context_of(system)) {
    node->mark_pool = &ctx->flag_pool;
    // Equations made over a constant carry no context of their own; without one their erasure
    // could not reach the application's erased_node.
    if (node->kit_context() == nullptr) node->set_kit_context(ctx);
  }
  return node;
}

// The system's reset (0, 0, 1, 0): its cached evaluation results are dropped.
// A new variable or term changes the model only where the next evaluation looks anyway: the held
// results of an evaluation are dropped, and with none held only the balance and the caches are
// forgotten, so a host adding N variables or terms one by one pays for N, not for N walks.
void drop_cached_results(ZRV2_idimension_system* system) { zrv2_drop_cached_results_on_add(system); }

// The manager's stack of nodes whose destruction is under way holds the node.
bool is_erasing(ZRV2_idimension_system* system, const ZRV2_node* node) {
  return system->manager != nullptr && system->manager->is_erasing_node(node);
}

ZRV2_variable_g_node* as_variable_node(ZRV2_g_node* g) {
  return g != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(g->as_variable()) : nullptr;
}

}  // namespace

// ---- Equations ----

ZRV2_e_node* ZRV2_idimension_system::new_equation(double value) {
  return make_equation(this, [&](ZRV2_node_list* list) { return new ZRV2_e_node(list, value); });
}

ZRV2_e_node* ZRV2_idimension_system::new_equation_for(double value, void* pointer) {
  return make_equation(this, [&](ZRV2_node_list* list) { return new ZRV2_e_node(list, value, pointer); });
}

ZRV2_e_node* ZRV2_idimension_system::new_application_equation(void* pointer, int arg) {
  ZRV2_manager_globals* const ctx = context_of(this);
  if (zrv2_dispatch_equation_type(pointer, 0, ctx) == kEquationTypeInequality) {
    return make_equation(
        this, [&](ZRV2_node_list* list) { return new ZRV2_inequality_e_node(pointer, list, pool_of(this), ctx); });
  }
  return make_equation(this, [&](ZRV2_node_list* list) { return new ZRV2_e_node(list, pointer, arg, ctx); });
}

// ---- Variables ----

ZRV2_g_node* ZRV2_idimension_system::new_variable(void* variable) {
  drop_cached_results(this);
  return new ZRV2_variable_g_node(variable, &unknown_list, nullptr, &counts, context_of(this));
}

ZRV2_g_node* ZRV2_idimension_system::variable_for_value_node(void* variable, ZRV2_v_node* value_node) {
  if (value_node == nullptr) return nullptr;
  if (ZRV2_g_node* const existing = value_node->variable_g_node()) return existing;
  drop_cached_results(this);
  if (value_node->is_hxb_loop() != 0) return static_cast<ZRV2_hxb_loop_d_node*>(value_node)->loop_variable_node();
  return new ZRV2_variable_g_node(variable, &unknown_list, value_node, &counts, context_of(this));
}

// ---- Term toggles ----

int ZRV2_idimension_system::toggle_variable_term(double coefficient, ZRV2_e_node* equation, ZRV2_g_node* variable) {
  ZRV2_variable_g_node* const node = as_variable_node(variable);
  if (equation == nullptr || node == nullptr || is_erasing(this, node)) return 0;
  drop_cached_results(this);
  if (equation->equation == nullptr) return 0;  // an equation without its record takes no terms
  if (ZRV2_ap_node* const existing = node->find_link_of(equation)) {
    equation->release_variable_link(existing);
    existing->erase();
    return 0;
  }
  if (node->add_equation_term(equation, coefficient) == nullptr) return 0;
  note_changed(equation, 0);  // changed until the next re-evaluation
  return 1;
}

int ZRV2_idimension_system::toggle_geometry_term(void* term_owner, ZRV2_e_node* equation, ZRV2_g_node* g_node) {
  if (equation == nullptr || g_node == nullptr || is_erasing(this, g_node)) return 0;
  drop_cached_results(this);
  bool removed = false;
  while (g_node->cf_links != nullptr && g_node->cf_links->head != nullptr) {
    ZRV2_ap_node* link = nullptr;
    ZRV2_node* n = g_node->cf_links->head;
    do {
      if (static_cast<ZRV2_ap_node*>(n)->node() == equation) link = static_cast<ZRV2_ap_node*>(n);
      n = n->next;
    } while (link == nullptr && n != g_node->cf_links->head);
    if (link == nullptr) break;
    equation->release_variable_link(link);
    link->erase();
    removed = true;
  }
  if (removed) return 0;
  if (g_node->add_to_equation(equation, term_owner) == 0) return 0;
  note_changed(equation, 0);  // changed until the next re-evaluation
  return 1;
}

int ZRV2_idimension_system::toggle_parameter_term(void* pointer, ZRV2_e_node* equation, ZRV2_p_node* p_node) {
  if (equation == nullptr || p_node == nullptr || is_erasing(this, p_node)) return 0;
  if (p_node->pncf_list != nullptr) {
    if (ZRV2_pncf_node* const existing = p_node->pncf_list->find_term_of(equation)) {
      existing->erase();
      return 0;
    }
  } else {
    p_node->pncf_list = new ZRV2_pncf_node_list(p_node);
  }
  new ZRV2_pncf_node(p_node->pncf_list, equation, pointer, pool_of(this));
  note_changed(equation, 0);  // changed until the next re-evaluation
  return 1;
}

// ---- Help-point terms ----

ZRV2_pncf_node::ZRV2_pncf_node(ZRV2_pncf_node_list* list, ZRV2_e_node* equation, void* pointer, std::uint32_t* pool)
    : ZRV2_ap_node(equation, list, pool), application_pointer(pointer) {
  if (equation != nullptr) equation->parameter_links.push_back(this);
}

ZRV2_e_node* ZRV2_pncf_node::equation_node() const {
  return linked_node != nullptr ? linked_node->to_e_node() : nullptr;
}

void ZRV2_pncf_node::erase() {
  if (ZRV2_e_node* const e = equation_node()) {
    for (auto it = e->parameter_links.begin(); it != e->parameter_links.end(); ++it)
      if (*it == this) {
        e->parameter_links.erase(it);
        break;
      }
  }
  ZRV2_ap_node::erase();
}

ZRV2_pncf_node_list::~ZRV2_pncf_node_list() {
  while (head != nullptr) static_cast<ZRV2_pncf_node*>(head)->erase();
}

ZRV2_pncf_node* ZRV2_pncf_node_list::find_term_of(const ZRV2_e_node* equation) const {
  if (head == nullptr || equation == nullptr) return nullptr;
  ZRV2_node* n = head;
  do {
    if (static_cast<ZRV2_ap_node*>(n)->node() == equation) return static_cast<ZRV2_pncf_node*>(n);
    n = n->next;
  } while (n != head);
  return nullptr;
}
