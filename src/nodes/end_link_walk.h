#pragma once
// Small inline steps shared by the constraint collectors and the graph walks of the geometry node:
// the constraint and far node of an end link, the list scans, the inactivity and class tests, and a
// chain of path frames that lets walks without visit marks refuse to re-enter a node on their path.

#include <cstdint>
#include <type_traits>

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace zrv2_walk {

// Links a search for a simple path (marks held only along the current path) may look at before it
// gives way to a search whose marks stay: the simple-path form is for small relation classes, and
// the number of simple paths through a cyclic class grows exponentially with its size.
inline constexpr std::int32_t kPathSearchStepBudget = 1 << 16;

// The dimension node behind an end link; null for a link of any other node.
inline ZRV2_d_node* constraint_of(const ZRV2_ap_node* link) {
  return link != nullptr && link->node() != nullptr ? link->node()->as_d_node() : nullptr;
}

// The g_node holding the partner link; null without a partner.
inline ZRV2_g_node* far_node(const ZRV2_h_node* link) {
  return link != nullptr && link->partner != nullptr ? link->partner->owner_node() : nullptr;
}

inline bool is_identity(const ZRV2_d_node* d) { return d != nullptr && d->test_flag(ZRV2_d_node::kIdentity); }

inline bool both_links_inactive(const ZRV2_h_node* link) {
  return !link->is_active() && (link->partner == nullptr || !link->partner->is_active());
}

// A constraint that does not count (its ends differ in the excluded flag, or it is not held and its
// status is BETWEEN_FIXED, BETWEEN_SET_MEMBERS or REDUNDANT).
inline bool is_inactive(const ZRV2_d_node* d) { return zrv2_d_node_is_inactive(const_cast<ZRV2_d_node*>(d)) != 0; }

// Two identity classes are the same when equal and positive.
inline bool same_identity_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}

// The class test: a constraint from `g` to `far` inside g's positive identity class is never pushed.
inline bool passes_class_test(const ZRV2_g_node* g, const ZRV2_g_node* far) { return !same_identity_class(g, far); }

// A DISTANCE that belongs to an equal-distance group.
inline bool is_equal_distance_member(ZRV2_d_node* d) { return zrv2_is_equal_distance_member(d); }

// Kinds that carry a value.
inline bool is_valued_kind(int kind) { return zrv2_is_valued_kind(kind) != 0; }

// One step of a walk that takes no visit mark: the node entered and the step that led to it.
struct PathFrame {
  const ZRV2_g_node* node;
  const PathFrame* up;
};

inline bool on_path(const PathFrame* frame, const ZRV2_g_node* node) {
  for (; frame != nullptr; frame = frame->up)
    if (frame->node == node) return true;
  return false;
}

// The link type a list holds, read from the list's own type: end links in a constraint list, radius
// links in a radius list, renormalise links in a renormalise list, the common link base in any other
// list. A walk hands its callback links of this type unless the caller names a type.
template <class List>
struct link_type_of {
  using type = ZRV2_ap_node;
};
template <>
struct link_type_of<ZRV2_h_node_list> {
  using type = ZRV2_h_node;
};
template <>
struct link_type_of<ZRV2_hr_node_list> {
  using type = ZRV2_hr_node;
};
template <>
struct link_type_of<ZRV2_hren_node_list> {
  using type = ZRV2_hren_node;
};

// The link type a walk over a List hands out: `Link` when the caller names one (it must lie on the
// same line of descent as the list's own link type: a list's links are never taken for a kind they
// are not), else the list's own link type.
template <class Link, class List>
using walk_link_t = std::conditional_t<std::is_void_v<Link>, typename link_type_of<List>::type, Link>;

template <class Link, class List>
constexpr bool names_compatible_link() {
  static_assert(std::is_base_of_v<ZRV2_ap_node_list, List>, "a link walk runs over a link list");
  using Own = typename link_type_of<List>::type;
  using Walked = walk_link_t<Link, List>;
  return std::is_base_of_v<Walked, Own> || std::is_base_of_v<Own, Walked>;
}

// The first n links of the list (n read again at every step), in list order.
template <class Link = void, class List, class F>
void for_active_links(const List* list, F&& f) {
  static_assert(names_compatible_link<Link, List>(), "the named link type is not what the list holds");
  using Walked = walk_link_t<Link, List>;
  if (list == nullptr) return;
  ZRV2_node* link = list->head;
  for (int i = 0; link != nullptr && i < list->active_count; ++i) {
    ZRV2_node* const next = link->next;
    f(static_cast<Walked*>(link));
    link = next;
  }
}

// for_active_links taken one step at a time, for walks that keep their levels on a work stack and
// come back to a node's links after the deeper levels are done: next() answers the link the loop
// would give next (n read again at every step), or null at the end.
template <class List>
struct active_link_cursor {
  active_link_cursor() = default;
  explicit active_link_cursor(const List* l) : list(l), link(l != nullptr ? l->head : nullptr) {}
  ZRV2_h_node* next() {
    if (list == nullptr || link == nullptr || i >= list->active_count) return nullptr;
    ZRV2_node* const current = link;
    link = link->next;
    ++i;
    return static_cast<ZRV2_h_node*>(current);
  }
  const List* list = nullptr;
  ZRV2_node* link = nullptr;
  int i = 0;
};

// for_all_links taken one step at a time (see active_link_cursor): the total is read once.
template <class List>
struct all_link_cursor {
  all_link_cursor() = default;
  explicit all_link_cursor(const List* l)
      : list(l),
        link(l != nullptr ? l->head : nullptr),
        total(l != nullptr && l->head != nullptr ? l->total_count : 0) {}
  ZRV2_h_node* next() {
    if (list == nullptr || link == nullptr || i >= total) return nullptr;
    ZRV2_node* const current = link;
    ZRV2_node* const following = link->next;
    link = following != list->head ? following : nullptr;
    ++i;
    return static_cast<ZRV2_h_node*>(current);
  }
  const List* list = nullptr;
  ZRV2_node* link = nullptr;
  int total = 0;
  int i = 0;
};

// Every link of the circular list, from the head, once.
template <class Link = void, class List, class F>
void for_all_links(const List* list, F&& f) {
  static_assert(names_compatible_link<Link, List>(), "the named link type is not what the list holds");
  using Walked = walk_link_t<Link, List>;
  if (list == nullptr || list->head == nullptr) return;
  const int total = list->total_count;
  ZRV2_node* link = list->head;
  for (int i = 0; i < total && link != nullptr; ++i) {
    ZRV2_node* const next = link->next;
    f(static_cast<Walked*>(link));
    if (next == list->head) break;
    link = next;
  }
}

// The pool word a walk from `g` takes its visit mark from: the node's own, else its kit context's.
inline std::uint32_t* pool_of(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  if (g->mark_pool != nullptr) return g->mark_pool;
  return g->context != nullptr ? &g->context->flag_pool : nullptr;
}

// A mark that holds a bit; a walk with a mark that holds none could not tell visited nodes.
inline bool usable(const ZRV2_flag& mark) { return mark.bit() != 0; }

}  // namespace zrv2_walk
