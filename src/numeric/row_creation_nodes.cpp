#include "numeric/row_creation_nodes.h"

#include <unordered_map>

#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "numeric/dependent_first_ends.h"
#include "numeric/subdiagram.h"
#include "resolve/method_choice.h"
#include "zrv/zrv_enums.h"

namespace {

// One registration per kit context at a time (row creation does not nest across contexts, but a
// nested creation in the same context hides the outer one until it ends).
std::unordered_map<const ZRV2_manager_globals*, ZRV2_stack<ZRV2_g_node>*>& registrations() {
  // Per thread: models evaluated on different threads never see each other's registration.
  thread_local std::unordered_map<const ZRV2_manager_globals*, ZRV2_stack<ZRV2_g_node>*> table;
  return table;
}

bool holds(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_g_node* g) {
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (stack.at(i) == g) return true;
  return false;
}

}  // namespace

ZRV2_row_creation_registration::ZRV2_row_creation_registration(ZRV2_manager_globals* context,
                                                               ZRV2_stack<ZRV2_g_node>* nodes)
    : context_(context), previous_(zrv2_row_creation_nodes(context)) {
  if (context_ != nullptr) registrations()[context_] = nodes;
}

ZRV2_row_creation_registration::~ZRV2_row_creation_registration() {
  if (context_ == nullptr) return;
  if (previous_ != nullptr) registrations()[context_] = previous_;
  else registrations().erase(context_);
}

ZRV2_stack<ZRV2_g_node>* zrv2_row_creation_nodes(const ZRV2_manager_globals* context) {
  if (context == nullptr) return nullptr;
  const auto found = registrations().find(context);
  return found != registrations().end() ? found->second : nullptr;
}

void zrv2_register_dependee_curve(ZRV2_subdiagram* sub, ZRV2_g_node* g) {
  if (sub == nullptr || g == nullptr || sub->context == nullptr) return;
  ZRV2_stack<ZRV2_g_node>* const list = zrv2_row_creation_nodes(sub->context);
  if (list == nullptr || holds(*list, g)) return;
  if (sub->contains_g_node(g, 0, 1) == 0 || zrv2_is_curve_node(g) == 0 || !zrv2_is_dependence_first_end(g)) return;
  // The hand-back walk: from a curve to the holders of its dependence group, and on to every
  // dependence-first-end curve driven by one of them; the mark makes it end, the work stack
  // replaces recursion.
  ZRV2_auto_reset_flag visited(&sub->context->flag_pool);
  ZRV2_auto_reset_flag holders_seen(&sub->context->flag_pool);
  ZRV2_stack<ZRV2_g_node> work;
  visited.mark(g);
  work.push(g);
  while (work.count() != 0) {
    ZRV2_g_node* const node = work.pop();
    if (!holds(*list, node)) list->push(node);
    zrv2_for_each_dependent_first_end(node, [&](ZRV2_g_node* first) {
      if (visited.is_marked(first)) return;
      visited.mark(first);
      work.push(first);
    }, &holders_seen);
  }
}
