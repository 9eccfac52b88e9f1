/*
 * Applies debug operations (numbering, clearing, sorting, shuffling) to the node lists of a
 * dimension system, and gathers application handles from some of them. Most entry points hand an
 * operation to for_debug_lists, which passes it the unknown, d, r and e lists and, through
 * for_attached_lists, the lists hanging from each unknown node. The dump's numbering and its
 * clearing also cover further g lists and the internal d and r lists, so they walk those
 * themselves. Sorting relies on order words set beforehand.
 */
#include "debug/debug_order.h"

#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"

namespace {

template <class F>
void for_each_member(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  // Collected first: the callback may reorder the list.
  std::vector<ZRV2_node*> members;
  // The list is a closed ring, so the walk ends on meeting the head again. The empty case must
  // return earlier because the do loop uses a node before testing anything.
  ZRV2_node* node = list->head;
  do {
    members.push_back(node);
    node = node->next;
  } while (node != list->head);
  for (ZRV2_node* member : members) f(member);
}

// Applies `f` to the lists attached to a g_node: its end links and r links; for a set, its member
// list and each member's two lists.
template <class F>
void for_attached_lists(ZRV2_g_node* g, F&& f) {
  // A null list pointer stays null through the cast, so the callbacks test for null themselves.
  f(static_cast<ZRV2_node_list*>(g->end_links));
  f(static_cast<ZRV2_node_list*>(g->r_links));
  ZRV2_node_list* members = g->member_list();
  if (members == nullptr) return;
  f(members);
  // Only one level is opened: a member's own member list is not visited.
  for_each_member(members, [&f](ZRV2_node* m) {
    auto* member = static_cast<ZRV2_g_node*>(m);
    f(static_cast<ZRV2_node_list*>(member->end_links));
    f(static_cast<ZRV2_node_list*>(member->r_links));
  });
}

// Applies `f` to every list of zrv2_set_debug_ints.
template <class F>
void for_debug_lists(ZRV2_idimension_system* s, F&& f) {
  f(static_cast<ZRV2_node_list*>(&s->unknown_list));
  // The unknown list itself has been handled by now, so a sort of it is complete before its
  // members are collected.
  for_each_member(&s->unknown_list, [&f](ZRV2_node* n) { for_attached_lists(static_cast<ZRV2_g_node*>(n), f); });
  f(static_cast<ZRV2_node_list*>(&s->d_list));
  f(static_cast<ZRV2_node_list*>(&s->r_list));
  f(static_cast<ZRV2_node_list*>(&s->e_list));
}

void number_from_one(ZRV2_node_list* list) {
  if (list != nullptr) list->number_members(0);
}

void clear_numbers(ZRV2_node_list* list) {
  if (list != nullptr) list->reset_order_numbers();
}

bool is_application_geometry(ZRV2_g_node* g) { return !g->is_internal() && !zrv2_is_internal_kind(g->kind()); }

}  // namespace

void zrv2_set_debug_ints(ZRV2_idimension_system* system) {
  if (system != nullptr) for_debug_lists(system, number_from_one);
}

void zrv2_reset_debug_ints(ZRV2_idimension_system* system) {
  if (system != nullptr) for_debug_lists(system, clear_numbers);
}

void zrv2_order_lists_by_debug_int(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  for_debug_lists(system, [](ZRV2_node_list* list) {
    if (list != nullptr) list->sort_by_order_number();
  });
}

void zrv2_shuffle_lists(ZRV2_idimension_system* system, int swap_serials) {
  if (system == nullptr) return;
  system->reset(0, 0, 1, 0);
  ZRV2_manager_globals* context = system->context();
  ZRV2_node_list* lists[] = {&system->unknown_list, &system->d_list, &system->r_list, &system->e_list};
  // All four lists draw on the same context, so their order here affects the result. Lists
  // attached to the g nodes keep their order.
  for (ZRV2_node_list* list : lists) list->shuffle(swap_serials, context);
}

void zrv2_number_all_debug_ints(ZRV2_idimension_system* system, int counters[4]) {
  if (system == nullptr) return;
  ZRV2_node_list* g_lists[] = {&system->unknown_list, &system->level_1_list, &system->resolved_list,
                               &system->unresolved_list, &system->unresolvable_list};
  for (ZRV2_node_list* list : g_lists) {
    // The count carries on from list to list: with counters[0] at 0 and three unknown nodes, these
    // get 1 to 3 and the next list starts at 4. Attached lists restart at 1 for each node.
    counters[0] = list->number_members(counters[0]);
    for_each_member(list, [](ZRV2_node* n) { for_attached_lists(static_cast<ZRV2_g_node*>(n), number_from_one); });
  }
  counters[1] = system->d_list.number_members(counters[1]);
  counters[1] = system->internal_d_list.number_members(counters[1]);
  counters[2] = system->r_list.number_members(counters[2]);
  counters[2] = system->internal_r_list.number_members(counters[2]);
  counters[3] = system->e_list.number_members(counters[3]);
}

void zrv2_reset_all_debug_ints(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  // These lists must match those of zrv2_number_all_debug_ints, or old order words would survive
  // the clearing.
  ZRV2_node_list* g_lists[] = {&system->unknown_list, &system->level_1_list, &system->resolved_list,
                               &system->unresolved_list, &system->unresolvable_list};
  for (ZRV2_node_list* list : g_lists) {
    list->reset_order_numbers();
    for_each_member(list, [](ZRV2_node* n) { for_attached_lists(static_cast<ZRV2_g_node*>(n), clear_numbers); });
  }
  ZRV2_node_list* lists[] = {&system->d_list, &system->internal_d_list, &system->r_list, &system->internal_r_list,
                             &system->e_list};
  for (ZRV2_node_list* list : lists) list->reset_order_numbers();
}

int zrv2_collect_application_geometry(ZRV2_idimension_system* system, void*** handles) {
  // Nulled before any return, so the caller never sees an old pointer when the count is 0.
  if (handles != nullptr) *handles = nullptr;
  if (system == nullptr) return 0;
  std::vector<ZRV2_g_node*> taken;
  ZRV2_node_list* lists[] = {&system->unknown_list, &system->resolved_list, &system->unresolved_list};
  for (ZRV2_node_list* list : lists)
    for_each_member(list, [&taken](ZRV2_node* n) {
      auto* g = static_cast<ZRV2_g_node*>(n);
      if (is_application_geometry(g)) taken.push_back(g);
    });
  const int count = static_cast<int>(taken.size());
  if (handles != nullptr && count > 0) {
    void** array = new void*[taken.size()];
    for (std::size_t i = 0; i < taken.size(); ++i) {
      ZRV2_geometry* geometry = taken[i]->geometry_object();
      // A node without a geometry object keeps its place as a null entry, so the array length
      // equals the returned count.
      array[i] = geometry != nullptr ? geometry->application_handle() : nullptr;
    }
    *handles = array;
  }
  return count;
}
