#pragma once
// Shared helpers of the profile entry interface's implementation: the bracket around every
// operation, the walks over a manager's systems and lists, and small node services.

#include "evaluate/dimension_system.h"
#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "interface/scoped_flag.h"
#include "manager/manager.h"
#include "nodes/node.h"
#include "nodes/typed_node_lists.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_p_node;
class ZRV2_s_node;

// Owner flag of the creating operations: the new item is profile-owned.
inline constexpr int kProfileOwned = 1;

// The bracket of an operation: the current-system scope of the owning handle and, for a cache-scope
// operation, position_caches_active (the context's cache_in_use byte) set to 1 while the context
// holds a position-cache store, else 0. Both are restored in reverse order, also when unwinding.
class ZRV2_profile_bracket {
 public:
  explicit ZRV2_profile_bracket(ZRV2_manager* manager, bool cache_scope = false) : scope_(manager->context->owner) {
    if (!cache_scope) return;
    flag_ = &manager->context->cache_in_use;
    saved_ = *flag_;
    *flag_ = manager->context->position_caches != nullptr ? 1 : 0;
  }
  // The switch first, then the current system (the scope member ends after this body).
  ~ZRV2_profile_bracket() {
    if (flag_ != nullptr) *flag_ = saved_;
  }
  ZRV2_profile_bracket(const ZRV2_profile_bracket&) = delete;
  ZRV2_profile_bracket& operator=(const ZRV2_profile_bracket&) = delete;

 private:
  ZRV2_current_system_scope scope_;
  unsigned char* flag_ = nullptr;  // position_caches_active while the operation is a cache scope
  unsigned char saved_ = 0;        // its value before
};

// Every system of the manager's system list, in list order.
template <class F>
void zrv2_profile_for_each_system(ZRV2_manager* manager, F&& f) {
  ZRV2_node_list* const list = manager->systems;
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  do {
    ZRV2_node* const next = n->next;
    f(static_cast<ZRV2_idimension_system*>(n));
    n = next;
  } while (n != nullptr && n != list->head);
}

// Every system of the manager, from the last one of the list back to the first.
template <class F>
void zrv2_profile_for_each_system_backwards(ZRV2_manager* manager, F&& f) {
  ZRV2_node_list* const list = manager->systems;
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const last = list->head->prev;
  ZRV2_node* n = last;
  for (int remaining = list->count(); remaining > 0 && n != nullptr; --remaining) {
    ZRV2_node* const before = n->prev;
    f(static_cast<ZRV2_idimension_system*>(n));
    if (before == last) break;
    n = before;
  }
}

// Every member of a list (flat), as T.
template <class T, class F>
void zrv2_profile_for_each(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  do {
    ZRV2_node* const next = n->next;
    f(static_cast<T*>(n));
    n = next;
  } while (n != nullptr && n != list->head);
}

// Every member of a geometry list, set members included.
template <class F>
void zrv2_profile_for_each_deep(ZRV2_g_node_list* list, F&& f) {
  if (list != nullptr) list->for_each_deep([&](auto* g) { f(g); });
}

// The system's geometry lists (unknown, level-1, resolved, unresolved, unresolvable), deep.
template <class F>
void zrv2_profile_for_each_g_node(ZRV2_idimension_system* s, F&& f) {
  for (ZRV2_g_node_list* list :
       {static_cast<ZRV2_g_node_list*>(&s->unknown_list), static_cast<ZRV2_g_node_list*>(&s->level_1_list),
        static_cast<ZRV2_g_node_list*>(&s->resolved_list), static_cast<ZRV2_g_node_list*>(&s->unresolved_list),
        static_cast<ZRV2_g_node_list*>(&s->unresolvable_list)})
    zrv2_profile_for_each_deep(list, f);
}

// The system's value and parameter lists (d, set-aside d, internal d, r, internal r, e, internal e).
template <class F>
void zrv2_profile_for_each_value_node(ZRV2_idimension_system* s, F&& f) {
  for (ZRV2_node_list* list :
       {static_cast<ZRV2_node_list*>(&s->d_list), static_cast<ZRV2_node_list*>(&s->set_aside_d_list),
        static_cast<ZRV2_node_list*>(&s->set_aside_internal_d_list), static_cast<ZRV2_node_list*>(&s->internal_d_list),
        static_cast<ZRV2_node_list*>(&s->r_list), static_cast<ZRV2_node_list*>(&s->internal_r_list),
        static_cast<ZRV2_node_list*>(&s->e_list), static_cast<ZRV2_node_list*>(&s->internal_e_list)})
    zrv2_profile_for_each<ZRV2_s_node>(list, f);
}

// Every node of every list of the system (set members included), as an s_node.
template <class F>
void zrv2_profile_for_each_node(ZRV2_idimension_system* s, F&& f) {
  zrv2_profile_for_each_g_node(s, [&](auto* g) { f(g); });
  zrv2_profile_for_each_value_node(s, f);
}

// Suppression of a d_node: status REDUNDANT, the switched-off mark and both end links deactivated;
// undone with status UNKNOWN and both links active again.
void zrv2_profile_suppress(ZRV2_d_node* node, bool suppress);
bool zrv2_profile_is_suppressed(ZRV2_d_node* node);
// Whether a bare dimension item is the profile component's: while a provider is installed the
// component's own interface passes its own items.
int zrv2_profile_item_is_profile(ZRV2_manager_globals* context);
// The help point of the d_node's first (or second) end takes the parameter when it is a parameter
// help point; false otherwise.
bool zrv2_profile_set_end_parameter(ZRV2_d_node* node, bool first_end, double value);
// The help point of the d_node on `on` takes the parameter when it is a parameter help point; its
// owner is told. False otherwise.
bool zrv2_profile_set_parameter_on(ZRV2_d_node* node, ZRV2_g_node* on, double value);
// A constraint attached to `g` whose flag summary is 0 and whose dimension data lacks the transient
// mark (bit 0x20).
bool zrv2_profile_has_lasting_constraint(ZRV2_g_node* g);
bool zrv2_profile_has_constraint_kind(ZRV2_g_node* g, int kind);
// Whether one of the d_node's (at most four) dependency g_nodes is `g` or, with `group`, of g's
// identity group.
bool zrv2_profile_d_node_touches(ZRV2_d_node* node, ZRV2_g_node* g, bool group);
// The help-point p_node of the d_node on g when g is one of its ends; null otherwise.
ZRV2_p_node* zrv2_profile_own_help_p_node(ZRV2_d_node* node, ZRV2_g_node* g);
// The checks of the help-point enquiries: a geometry of one of the four curve kinds (or, without
// `curve`, of none of them), a parameter help point for the constraint, a constraint with exactly
// `g_count` g_nodes, and a constraint kind that accepts the pair.
bool zrv2_profile_help_enquiry_allowed(ZRV2_g_node* g, ZRV2_d_node* node, int g_count, bool curve);
