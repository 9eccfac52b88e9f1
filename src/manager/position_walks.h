#pragma once
// Walks shared by the position-cache and position-reset services: the manager's systems in list
// order, the members of a plain node list, and the variable object behind a variable node. Each
// walk stops after the member that was last when it started, and reads the next member before it
// calls, so a call may take its own member out of the list.

#include <cstdint>
#include <initializer_list>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/variable.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node.h"

namespace zrv2_position_walk {

// Deepest nesting of member lists and duplicate-graph lists a walk follows. Sets of sets and a copy
// set per node stay far below it; a deeper chain can only come from a damaged graph.
constexpr int kNestingBudget = 64;

// Every member of a plain node list, flat, as T.
template <class T, class F>
void for_each_member(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  ZRV2_node* const last = n->prev;
  while (n != nullptr) {
    ZRV2_node* const next = n->next;
    const bool done = n == last;
    f(static_cast<T*>(n));
    if (done) break;
    n = next;
  }
}

// Every system of the manager's list, in list order.
template <class F>
void for_each_system(ZRV2_manager* manager, F&& f) {
  for_each_member<ZRV2_idimension_system>(manager != nullptr ? manager->systems : nullptr, f);
}

// The variable object of a variable node; null for any other node.
inline ZRV2_variable* variable_of(ZRV2_g_node* node) {
  ZRV2_g_node* const v = node != nullptr ? node->as_variable() : nullptr;
  return v != nullptr ? static_cast<ZRV2_variable_g_node*>(v)->variable_object() : nullptr;
}

// The help points of one constraint's dimension data in the data's own visiting order: a record with
// a help point on each end gives its second end's before its first end's; a record on one geometry
// its first before its second.
template <class F>
void for_each_help_point_of(ZRV2_dimension_data* data, F&& f) {
  const int n = data->help_point_count();
  const bool second_first = n == 2 && data->is_single_geometry() == 0;
  for (int k = 0; k < n; ++k)
    if (ZRV2_help_point* const h = data->help_point_at(second_first ? n - 1 - k : k)) f(h);
}

// The collection walk over the help points of the constraints of `lists` (null lists skipped) that
// carry dimension data and that `skip` does not pass over: a help point reached again through another
// constraint is not acted on again. Each newly reached help point takes the walk's visit bit and goes
// on the collector stack before `act` runs on it; when the walk ends the stack is popped and the bits
// cleared. Without a free bit in the kit context's pool every help point is acted on as reached. The
// walk never stops early: the answer is the conjunction of every action's.
template <class Skip, class Act>
bool collect_help_points(ZRV2_manager_globals* context, std::initializer_list<ZRV2_node_list*> lists, Skip&& skip,
                         Act&& act) {
  ZRV2_auto_flag mark(context != nullptr ? &context->flag_pool : nullptr);
  const std::uint32_t bit = mark.bit();
  ZRV2_stack<ZRV2_help_point> collected;
  bool all = true;
  for (ZRV2_node_list* list : lists) {
    for_each_member<ZRV2_d_node>(list, [&](ZRV2_d_node* d) {
      ZRV2_dimension_data* const data = d->dimension_data();
      if (data == nullptr || skip(d)) return;
      for_each_help_point_of(data, [&](ZRV2_help_point* h) {
        if (bit != 0) {
          if ((h->visit_marks() & bit) != 0) return;
          h->set_visit_marks(h->visit_marks() | bit);
          collected.push(h);
        }
        all = act(h) && all;
      });
    });
  }
  while (ZRV2_help_point* const h = collected.pop()) h->set_visit_marks(h->visit_marks() & ~bit);
  return all;
}

}  // namespace zrv2_position_walk
