// Constraint collection over a geometry node and the geometry rigidly identified with it. The kind
// collectors follow identity links and enter each node once: the host's coincidences can close
// cycles among active identity links (until the duplicate rules release the links that close them),
// and a walk of paths would take each path through them. The cluster and relation-class collectors
// take a visit mark of their own and release it on every exit.

#include <algorithm>
#include <vector>

#include "foundation/containers/inline_vector.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/cluster_collect.h"
#include "nodes/geometry_node.h"
#include "sets/patt2d_queries.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// The class test of a link from g, reading the far end only when it matters: a node of no positive
// identity class passes whatever the far end is.
inline bool passes_class_test_of_link(const ZRV2_g_node* g, const ZRV2_h_node* link) {
  return g->identity_class <= 0 || passes_class_test(g, far_node(link));
}

// One level of an identity walk: the node, the identity constraint the walk came by, and the node's
// links still to take.
template <class Cursor>
struct identity_level {
  ZRV2_g_node* g;
  ZRV2_v_node* excluded;
  Cursor links;
};

// The loop of identity_step_walk over levels already begun (see there).
template <class Cursor, class Enter, class Step, class Leave>
void run_identity_levels(ZRV2_inline_vector<identity_level<Cursor>, 8>& levels, Enter& enter, Step& step,
                         Leave& leave) {
  while (!levels.empty()) {
    identity_level<Cursor>& l = levels.back();
    ZRV2_h_node* const link = l.links.next();
    if (link == nullptr) {
      ZRV2_g_node* const done = l.g;
      levels.pop_back();
      leave(done);
      continue;
    }
    ZRV2_g_node* const here = l.g;
    ZRV2_d_node* const d = constraint_of(link);
    if (ZRV2_g_node* const far = step(here, link, d, l.excluded)) {
      enter(far);
      levels.push_back({far, d, Cursor(far->end_links)});
    }
  }
}

// The walk of the collectors through identity links, on a work stack (an identity class can hold the
// whole model): enter(g) at each node reached, then step(g, link, d, excluded) for each of its links
// in list order, where `excluded` is the identity constraint the walk came by; step answers the far
// node to go into next (its whole walk ends before the next link here), or null. leave(g) when a
// node's links are done. The order is that of a call per node. The first levels live in the walk
// itself: nearly every walk ends where it starts or one identity step away, and the collectors run
// for every node at every pass.
template <class Cursor, class Enter, class Step, class Leave>
void identity_step_walk(ZRV2_g_node* g, ZRV2_v_node* excluded, Enter&& enter, Step&& step, Leave&& leave) {
  ZRV2_inline_vector<identity_level<Cursor>, 8> levels;
  enter(g);
  levels.push_back({g, excluded, Cursor(g->end_links)});
  run_identity_levels(levels, enter, step, leave);
}

// The collectors that follow identity links enter each node once. A walk that avoided only the nodes
// on its current path walked a node again for every other path to it: time doubling with each rung of
// a ladder of coincident points, and every link collected once per path. Without cycles the two are
// the same walk in the same order. The nodes entered are kept as a visit mark (cleared when the walk
// ends); without a free mark bit they are searched in a list. A walk can only leave its start node
// by an identity constraint, and most nodes have none: their walk is the start node's own links, with
// no node to tell apart from another and so no mark. `take` answers a node to go into only for a
// link of an identity constraint, so the start node's links before its first identity link are
// taken as they come, in one pass over the list; the marked walk begins at that link, if any.
template <class Cursor, class Enter, class Take>
void path_identity_walk(ZRV2_g_node* g, ZRV2_v_node* excluded, Enter&& enter, Take&& take) {
  enter(g);
  Cursor links(g->end_links);
  ZRV2_h_node* first_identity = nullptr;
  ZRV2_d_node* identity = nullptr;
  while (ZRV2_h_node* const link = links.next()) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && is_identity(d)) {
      first_identity = link;
      identity = d;
      break;
    }
    (void)take(g, link, d, excluded);
  }
  if (first_identity == nullptr) return;
  ZRV2_auto_reset_flag seen(pool_of(g));
  std::vector<ZRV2_g_node*> seen_list;
  const bool marked = usable(seen);
  auto note = [&](ZRV2_g_node* n) {
    if (marked) seen.mark(n);
    else seen_list.push_back(n);
  };
  auto seen_before = [&](ZRV2_g_node* far) {
    if (marked) return seen.is_marked(far);
    return std::find(seen_list.begin(), seen_list.end(), far) != seen_list.end();
  };
  auto enter_new = [&](ZRV2_g_node* n) {
    note(n);
    enter(n);
  };
  auto step = [&](ZRV2_g_node* n, ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_v_node* came_by) -> ZRV2_g_node* {
    ZRV2_g_node* const far = take(n, link, d, came_by);
    return far != nullptr && !seen_before(far) ? far : nullptr;
  };
  auto leave = [](ZRV2_g_node*) {};
  note(g);
  // The start node's level resumes after its first identity link, which is stepped here.
  ZRV2_inline_vector<identity_level<Cursor>, 8> levels;
  levels.push_back({g, excluded, links});
  if (ZRV2_g_node* const far = step(g, first_identity, identity, excluded)) {
    enter_new(far);
    levels.push_back({far, identity, Cursor(far->end_links)});
  }
  run_identity_levels(levels, enter_new, step, leave);
}

using active_cursor = active_link_cursor<ZRV2_h_node_list>;
using all_cursor = all_link_cursor<ZRV2_h_node_list>;
auto no_enter = [](ZRV2_g_node*) {};

// The active-link collector: identity links lead to the same step at the far node with the identity
// constraint excluded; other constraints are pushed when `accept` takes them and the class test passes.
template <class Accept, class Enter = decltype(no_enter)&>
void collect_active_links(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded, Accept& accept,
                          Enter&& enter = no_enter) {
  path_identity_walk<active_cursor>(g, excluded, enter,
                                    [&](ZRV2_g_node* n, ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_v_node* came_by) {
                                      if (d == nullptr || d == came_by) return static_cast<ZRV2_g_node*>(nullptr);
                                      if (is_identity(d)) return far_node(link);
                                      if (accept(d) && passes_class_test_of_link(n, link)) stack.push(link);
                                      return static_cast<ZRV2_g_node*>(nullptr);
                                    });
}

// The all-link collector that skips inactive constraints: an identity link is followed unless both
// of its links are inactive; such an identity link is then treated like any other constraint.
template <class Accept, class Enter = decltype(no_enter)&>
void collect_all_links_active(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded, Accept& accept,
                              Enter&& enter = no_enter) {
  path_identity_walk<all_cursor>(g, excluded, enter,
                                 [&](ZRV2_g_node* n, ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_v_node* came_by) {
                                   if (d == nullptr || d == came_by || is_inactive(d))
                                     return static_cast<ZRV2_g_node*>(nullptr);
                                   if (is_identity(d) && !both_links_inactive(link)) return far_node(link);
                                   if (accept(d) && passes_class_test_of_link(n, link)) stack.push(link);
                                   return static_cast<ZRV2_g_node*>(nullptr);
                                 });
}

void collect_if_step(ZRV2_g_node* g, ZRV2_link_test& test, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded) {
  path_identity_walk<all_cursor>(g, excluded, no_enter,
                                 [&](ZRV2_g_node* n, ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_v_node* came_by) {
                                   if (d == nullptr || d == came_by) return static_cast<ZRV2_g_node*>(nullptr);
                                   if (is_identity(d) && !both_links_inactive(link)) return far_node(link);
                                   if (test.accepts(link) != 0 && passes_class_test_of_link(n, link)) stack.push(link);
                                   return static_cast<ZRV2_g_node*>(nullptr);
                                 });
}

void linked_step(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded) {
  path_identity_walk<all_cursor>(g, excluded, no_enter,
                                 [&](ZRV2_g_node* n, ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_v_node* came_by) {
                                   if (d == nullptr || d == came_by) return static_cast<ZRV2_g_node*>(nullptr);
                                   if (!link->is_active() || (link->partner != nullptr && !link->partner->is_active()))
                                     return static_cast<ZRV2_g_node*>(nullptr);
                                   if (is_identity(d)) return far_node(link);
                                   if (d->kind == kind && passes_class_test_of_link(n, link)) stack.push(link);
                                   return static_cast<ZRV2_g_node*>(nullptr);
                                 });
}

void r_links_step(ZRV2_g_node* g, ZRV2_stack<ZRV2_hr_node>& stack, ZRV2_v_node* excluded) {
  path_identity_walk<active_cursor>(
      g, excluded,
      [&](ZRV2_g_node* n) {
        for_active_links<ZRV2_hr_node>(n->r_links, [&](ZRV2_hr_node* link) { stack.push(link); });
      },
      [&](ZRV2_g_node*, ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_v_node* came_by) {
        if (d == nullptr || d == came_by || !is_identity(d)) return static_cast<ZRV2_g_node*>(nullptr);
        return far_node(link);
      });
}

// Visits of the two marked cluster collectors: the node is marked and recorded on a private stack;
// the caller's auto-reset mark clears every mark when it ends.
void inactive_cluster_step(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded,
                           ZRV2_stack<ZRV2_g_node>& visited) {
  identity_step_walk<all_cursor>(
      g, excluded,
      [&](ZRV2_g_node* n) {
        mark.mark(n);
        visited.push(n);
      },
      [&](ZRV2_g_node* n, ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_v_node*) -> ZRV2_g_node* {
        // Every level excludes the constraint the whole collection excludes.
        if (d == nullptr || d == excluded) return nullptr;
        ZRV2_g_node* const far = far_node(link);
        if (far == nullptr || mark.is_marked(far)) return nullptr;
        if (is_identity(d)) return far;
        if (!link->is_active() && passes_class_test(n, far)) stack.push(link);
        return nullptr;
      },
      no_enter);
}

// A PARALLEL with an angle-resolved end that joins originals of one positive identity class.
bool is_resolved_parallel_in_class(ZRV2_d_node* d, ZRV2_g_node* g, ZRV2_g_node* far) {
  if (d->kind != PARALLEL || far == nullptr) return false;
  if (g->is_angle_resolved() == 0 && far->is_angle_resolved() == 0) return false;
  return same_identity_class(g->get_original(), far->get_original());
}

void active_cluster_step(ZRV2_g_node* g, int kind, ZRV2_flag& mark, ZRV2_stack<ZRV2_h_node>& stack,
                         ZRV2_stack<ZRV2_g_node>& visited) {
  identity_step_walk<all_cursor>(
      g, nullptr,
      [&](ZRV2_g_node* n) {
        mark.mark(n);
        visited.push(n);
      },
      [&](ZRV2_g_node* n, ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_v_node*) -> ZRV2_g_node* {
        if (d == nullptr || is_inactive(d)) return nullptr;
        ZRV2_g_node* const far = far_node(link);
        if (far == nullptr || mark.is_marked(far)) return nullptr;
        const bool joins = is_identity(d) || is_resolved_parallel_in_class(d, n, far);
        if (!joins || both_links_inactive(link)) {
          if (d->kind == kind && passes_class_test(n, far)) stack.push(link);
          return nullptr;
        }
        return far;
      },
      no_enter);
}

// Collect pass of a relation-class boundary: pushes, from each member, the links to unmarked far
// nodes whose constraint passes `push`, then enters the far nodes of the constraints carrying bit r.
// The relation class of `g` (the geometry reached over active constraints that carry `bit`), walked
// depth first in list order without recursion: a class can hold the whole model. At each node's
// first visit, every link (active only, or all when `all_links`) whose constraint lacks `bit` and
// whose far end is not yet visited goes to `take`; the walk stops early when `take` answers false.
// The order of visits and of the links handed out is that of a recursive walk over the same lists.
// `stop(x)`, asked of each member as it is entered, ends the walk there when it answers true.
template <class Take, class Stop>
void boundary_walk(ZRV2_g_node* g, std::uint32_t bit, ZRV2_flag& mark, bool all_links, Take& take, Stop&& stop) {
  ZRV2_stack<ZRV2_g_node> work;
  ZRV2_stack<ZRV2_g_node> children;
  work.push(g);
  ZRV2_g_node* x = nullptr;
  while (work.pop(&x)) {
    if (mark.is_marked(x)) continue;
    mark.mark(x);
    if (stop(x)) return;
    bool go_on = true;
    auto consider = [&](ZRV2_h_node* link) {
      if (!go_on) return;
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr) return;
      if (all_links && is_inactive(d)) return;
      ZRV2_g_node* const far = far_node(link);
      if (far != nullptr && mark.is_marked(far)) return;
      if ((d->relation_bits & bit) == 0 && !take(link, d)) go_on = false;
    };
    if (all_links) for_all_links(x->end_links, consider);
    else for_active_links(x->end_links, consider);
    if (!go_on) return;
    // The class neighbours go on the work stack in reverse list order, so the first is walked next.
    children.clear();
    for_active_links(x->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || (d->relation_bits & bit) == 0) return;
      if (ZRV2_g_node* const far = far_node(link); far != nullptr && !mark.is_marked(far)) children.push(far);
    });
    ZRV2_g_node* child = nullptr;
    while (children.pop(&child)) work.push(child);
  }
}

template <class Take>
void boundary_walk(ZRV2_g_node* g, std::uint32_t bit, ZRV2_flag& mark, bool all_links, Take& take) {
  boundary_walk(g, bit, mark, all_links, take, [](ZRV2_g_node*) { return false; });
}

template <class Push>
void boundary_step(ZRV2_g_node* g, std::uint32_t bit, ZRV2_flag& mark, ZRV2_stack<ZRV2_h_node>& stack, bool all_links,
                   Push& push) {
  auto take = [&](ZRV2_h_node* link, ZRV2_d_node* d) {
    if (push(d)) stack.push(link);
    return true;
  };
  boundary_walk(g, bit, mark, all_links, take);
}

template <class Push>
void relation_boundary(ZRV2_g_node* g, int relation, ZRV2_stack<ZRV2_h_node>& stack, bool all_links, Push push) {
  if (relation < 0 || relation > 31) return;
  ZRV2_auto_reset_flag mark(pool_of(g));
  if (!usable(mark)) return;
  boundary_step(g, 1u << relation, mark, stack, all_links, push);
}

}  // namespace

// ---- Kind-filtered collectors over active links ----

void ZRV2_g_node::collect_constraints_of_kind(int kind, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded) {
  auto accept = [kind](ZRV2_d_node* d) { return d->kind == kind; };
  collect_active_links(this, stack, excluded, accept);
}

void ZRV2_g_node::collect_constraints_of_kinds(int kind1, int kind2, ZRV2_stack<ZRV2_h_node>& stack,
                                               ZRV2_v_node* excluded) {
  auto accept = [=](ZRV2_d_node* d) { return d->kind == kind1 || d->kind == kind2; };
  collect_active_links(this, stack, excluded, accept);
}

void ZRV2_g_node::collect_constraints_of_three_kinds(int kind1, int kind2, int kind3, ZRV2_stack<ZRV2_h_node>& stack,
                                                     ZRV2_v_node* excluded) {
  auto accept = [=](ZRV2_d_node* d) { return d->kind == kind1 || d->kind == kind2 || d->kind == kind3; };
  collect_active_links(this, stack, excluded, accept);
}

void ZRV2_g_node::collect_equality_constraints(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded) {
  auto accept = [](ZRV2_d_node* d) { return is_equal_distance_member(d); };
  collect_active_links(this, stack, excluded, accept);
}

void zrv2_collect_cluster_constraints(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded) {
  if (g == nullptr) return;
  auto accept = [](ZRV2_d_node*) { return true; };
  collect_active_links(g, stack, excluded, accept);
}

void zrv2_collect_constraints_with_relation(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_g_node* g, int relation) {
  if (g == nullptr || relation < 0 || relation > 31) return;
  const std::uint32_t bit = 1u << relation;
  auto accept = [bit](ZRV2_d_node* d) { return (d->relation_bits & bit) != 0; };
  collect_active_links(g, stack, nullptr, accept);
}

// ---- Collector that sees constraints released under a mark ----

namespace {

// Identity links are followed on the path walk (an identity chain is as long as the host makes it).
void collect_marked_links(ZRV2_g_node* g, int kind, const ZRV2_flag& release_mark, ZRV2_stack<ZRV2_h_node>& stack,
                          ZRV2_v_node* excluded) {
  path_identity_walk<all_cursor>(g, excluded, no_enter,
                                 [&](ZRV2_g_node* n, ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_v_node* came_by) {
                                   if (d == nullptr || d == came_by || is_inactive(d))
                                     return static_cast<ZRV2_g_node*>(nullptr);
                                   const bool released = both_links_inactive(link);
                                   ZRV2_g_node* const far = far_node(link);
                                   if (is_identity(d) && !released) return far;
                                   const bool present = !released || release_mark.is_marked(d);
                                   if (present && far != nullptr && !same_identity_class(far, n) && d->kind == kind)
                                     stack.push(link);
                                   return static_cast<ZRV2_g_node*>(nullptr);
                                 });
}

}  // namespace

void ZRV2_g_node::collect_constraints_of_kind_marked(int kind, const ZRV2_flag& release_mark,
                                                     ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded) {
  collect_marked_links(this, kind, release_mark, stack, excluded);
}

// ---- Collectors over all links that skip inactive constraints ----

void ZRV2_g_node::collect_active_constraints(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded) {
  auto accept = [](ZRV2_d_node*) { return true; };
  collect_all_links_active(this, stack, excluded, accept);
}

void ZRV2_g_node::collect_active_constraints_of_kinds(int kind1, int kind2, ZRV2_stack<ZRV2_h_node>& stack,
                                                      ZRV2_v_node* excluded) {
  auto accept = [=](ZRV2_d_node* d) { return d->kind == kind1 || d->kind == kind2; };
  collect_all_links_active(this, stack, excluded, accept);
}

void zrv2_collect_active_constraints_of_kind(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack,
                                             ZRV2_v_node* excluded) {
  if (g == nullptr) return;
  auto accept = [kind](ZRV2_d_node* d) { return d->kind == kind; };
  collect_all_links_active(g, stack, excluded, accept);
}

void zrv2_collect_active_constraints_of_kind_in_cluster(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack,
                                                        std::vector<ZRV2_g_node*>& members) {
  if (g == nullptr) return;
  auto accept = [kind](ZRV2_d_node* d) { return d->kind == kind; };
  collect_all_links_active(g, stack, nullptr, accept, [&](ZRV2_g_node* n) { members.push_back(n); });
}

void zrv2_collect_constraints_of_kind_marking_cluster(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack,
                                                      ZRV2_flag& members) {
  if (g == nullptr) return;
  auto accept = [kind](ZRV2_d_node* d) { return d->kind == kind; };
  collect_active_links(g, stack, nullptr, accept, [&](ZRV2_g_node* n) {
    if (!members.is_marked(n)) members.mark(n);
  });
}

void zrv2_collect_constraints_of_kind_noting_cluster(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack,
                                                     std::vector<ZRV2_g_node*>& members) {
  if (g == nullptr) return;
  auto accept = [kind](ZRV2_d_node* d) { return d->kind == kind; };
  collect_active_links(g, stack, nullptr, accept, [&](ZRV2_g_node* n) {
    if (n != g) members.push_back(n);
  });
}

bool ZRV2_quiet_clusters::holds(const ZRV2_g_node* g) const { return marks_ && marks_->is_marked(g); }

void ZRV2_quiet_clusters::collect(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack) {
  if (g == nullptr) return;
  if (!marks_) marks_.emplace(g);
  noted_before_ = marks_->marked().count();
  zrv2_collect_constraints_of_kind_marking_cluster(g, kind, stack, *marks_);
}

void ZRV2_quiet_clusters::found() {
  if (!marks_) return;
  const std::size_t noted = marks_->marked().count();
  for (std::size_t i = 0; i + noted_before_ < noted; ++i) marks_->clear_mark(marks_->marked().at(i));
}

// ---- Other members ----

void ZRV2_g_node::collect_constraints_if(ZRV2_link_test& test, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded) {
  collect_if_step(this, test, stack, excluded);
}

// The active links the query accepts, gathered as collect_constraints_of_kind gathers its kind: the
// walk follows active identity links and enters each node once, so a long identity chain or a
// ladder of coincident geometry costs one visit per node.
void ZRV2_g_node::collect_constraints_by_query(ZRV2_h_node_query& query, ZRV2_stack<ZRV2_h_node>& stack) {
  path_identity_walk<active_cursor>(this, nullptr, no_enter,
                                    [&](ZRV2_g_node* n, ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_v_node* came_by) {
                                      if (d == nullptr || d == came_by) return static_cast<ZRV2_g_node*>(nullptr);
                                      if (is_identity(d)) return far_node(link);
                                      if (query.accepts(link) && passes_class_test_of_link(n, link)) stack.push(link);
                                      return static_cast<ZRV2_g_node*>(nullptr);
                                    });
}

void ZRV2_g_node::collect_own_active_constraints_of_kind(int kind, ZRV2_stack<ZRV2_h_node>& stack) {
  for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->kind == kind && !is_inactive(d)) stack.push(link);
  });
}

void ZRV2_g_node::collect_linked_constraints_of_kind(int kind, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded) {
  linked_step(this, kind, stack, excluded);
}

void ZRV2_g_node::collect_cluster_r_node_links(ZRV2_stack<ZRV2_hr_node>& stack, ZRV2_v_node* excluded) {
  r_links_step(this, stack, excluded);
}

void ZRV2_g_node::collect_inactive_cluster_constraints(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded) {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  ZRV2_stack<ZRV2_g_node> visited;
  inactive_cluster_step(this, mark, stack, excluded, visited);
}

void ZRV2_g_node::collect_active_cluster_constraints_of_kind(int kind, ZRV2_stack<ZRV2_h_node>& stack) {
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  ZRV2_stack<ZRV2_g_node> visited;
  active_cluster_step(this, kind, mark, stack, visited);
}

// ---- Relation-class boundaries ----

void ZRV2_g_node::collect_relation_boundary(int relation, ZRV2_stack<ZRV2_h_node>& stack) {
  relation_boundary(this, relation, stack, false, [](ZRV2_d_node*) { return true; });
}

void ZRV2_g_node::collect_relation_boundary_of_kind(int relation, int kind, ZRV2_stack<ZRV2_h_node>& stack) {
  relation_boundary(this, relation, stack, false, [kind](ZRV2_d_node* d) { return d->kind == kind; });
}

void ZRV2_g_node::collect_relation_boundary_if(int relation, zrv2_constraint_mark_test test,
                                               ZRV2_stack<ZRV2_h_node>& stack) {
  if (test == nullptr || relation < 0 || relation > 31) return;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  auto push = [&](ZRV2_d_node* d) { return test(d, mark) != 0; };
  boundary_step(this, 1u << relation, mark, stack, false, push);
}

zrv2_class_fixity zrv2_collect_relation_boundary_noting_fixed(ZRV2_g_node* g, int relation,
                                                              zrv2_constraint_mark_test test,
                                                              ZRV2_stack<ZRV2_h_node>& stack,
                                                              std::vector<ZRV2_g_node*>* members) {
  if (g == nullptr || test == nullptr || relation < 0 || relation > 31) return zrv2_class_fixity::kUnknown;
  ZRV2_auto_reset_flag mark(pool_of(g));
  if (!usable(mark)) return zrv2_class_fixity::kUnknown;
  auto take = [&](ZRV2_h_node* link, ZRV2_d_node* d) {
    if (test(d, mark) != 0) stack.push(link);
    return true;
  };
  bool met = false;
  boundary_walk(g, 1u << relation, mark, false, take, [&](ZRV2_g_node* x) {
    if (members != nullptr) members->push_back(x);
    return met = x->is_fixed();
  });
  return met ? zrv2_class_fixity::kFixedMet : zrv2_class_fixity::kNoneFixed;
}

int ZRV2_g_node::count_relation_boundary_if(int relation, zrv2_boundary_count_test test, const void* data, int cap) {
  if (test == nullptr || relation < 0 || relation > 31 || cap < 0) return 0;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return 0;
  int count = 0;
  auto take = [&](ZRV2_h_node*, ZRV2_d_node* d) {
    if (test(d, data) != 0) ++count;
    return count <= cap;
  };
  boundary_walk(this, 1u << relation, mark, false, take);
  return count;
}

void ZRV2_g_node::collect_active_relation_boundary(int relation, ZRV2_stack<ZRV2_h_node>& stack) {
  relation_boundary(this, relation, stack, true, [](ZRV2_d_node*) { return true; });
}

void ZRV2_g_node::collect_active_relation_boundary_of_kind(int relation, int kind, ZRV2_stack<ZRV2_h_node>& stack) {
  relation_boundary(this, relation, stack, true, [kind](ZRV2_d_node* d) { return d->kind == kind; });
}

// ---- Finders ----

int zrv2_find_tangent_in_class(ZRV2_g_node* curve, ZRV2_g_node* g, ZRV2_h_node** out,
                               ZRV2_stack<ZRV2_h_node>* tangents) {
  if (curve == nullptr || g == nullptr || g->identity_class <= 0) return 0;
  ZRV2_stack<ZRV2_h_node> own;
  if (tangents == nullptr) {
    curve->collect_constraints_of_kind(TANGENT, own, nullptr);
    tangents = &own;
  }
  for (std::size_t i = 0; i < tangents->count(); ++i) {
    ZRV2_h_node* const link = tangents->at(i);
    if (!same_identity_class(far_node(link), g)) continue;
    if (out != nullptr) *out = link;
    return 1;
  }
  return 0;
}

ZRV2_g_node* ZRV2_g_node::find_shared_coincident_point(ZRV2_g_node* other, ZRV2_stack<ZRV2_h_node>* coincident_links) {
  if (other == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> own;
  if (coincident_links == nullptr) {
    collect_constraints_of_kind(COINCIDENT, own, nullptr);
    coincident_links = &own;
  }
  if (coincident_links->empty()) return nullptr;
  ZRV2_stack<ZRV2_h_node> others;
  other->collect_constraints_of_kind(COINCIDENT, others, nullptr);
  if (others.empty()) return nullptr;
  for (std::size_t i = 0; i < coincident_links->count(); ++i) {
    ZRV2_g_node* const point = far_node(coincident_links->at(i));
    if (point == nullptr || point->kind() != kGKindPoint || point->identity_class <= 0) continue;
    for (std::size_t j = 0; j < others.count(); ++j)
      if (same_identity_class(far_node(others.at(j)), point)) return point;
  }
  return nullptr;
}
