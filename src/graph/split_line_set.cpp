// The line-set form of the split: the lines of one direction class behave as one direction, and the
// search looks for pieces that hang on the rest only through one vertex and such a set of parallel
// lines. Set lines are leaves of the graph; the vertices keep their build numbers.

#include <vector>

#include "geometry/objects/geometry_kinds.h"
#include "graph/split_graph.h"
#include "interface/timers.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// A missing vertex counts as 0, so a null lowpoint can be compared without a test of its own.
std::int32_t num(const ZRV2_split_vertex* v) { return v != nullptr ? v->number : 0; }

using zrv2_kinds::is_set_kind;

// For a set, `f` also gets the links of the member geometries, before the set's own. Such a link
// is owned by the member, not by `node`. The next member is read after `f` returns, so `f` must
// not take members out of the list.
template <class F>
void for_node_links(ZRV2_g_node* node, F&& f) {
  if (is_set_kind(node->kind())) {
    ZRV2_node_list* const members = node->member_list();
    if (members != nullptr && members->head != nullptr) {
      ZRV2_node* m = members->head;
      do {
        if (ZRV2_g_node* const g = m->as_g_node()) for_active_links(g->end_links, f);
        m = m->next;
      } while (m != nullptr && m != members->head);
    }
  }
  for_active_links(node->end_links, f);
}

// The arcs are gathered first because callers move them to the front while visiting. Index 0 of
// the stack is the newest entry, so counting down visits the arcs in list order.
template <class F>
void for_arcs(ZRV2_split_vertex* v, F&& f) {
  ZRV2_stack<ZRV2_split_edge> arcs;
  if (v->arcs.head != nullptr) {
    ZRV2_node* a = v->arcs.head;
    do {
      arcs.push(static_cast<ZRV2_split_edge*>(a));
      a = a->next;
    } while (a != v->arcs.head);
  }
  for (std::size_t i = arcs.count(); i-- > 0;) f(arcs.at(i));
}

}  // namespace

// The class is compared with its sign: with `line_class` 3, a line of class -3 is not in the set.
// A `line_class` of 0 means that no set is chosen.
int ZRV2_split_line_set::is_set_line(ZRV2_split_vertex* v) {
  return v != nullptr && v->node != nullptr && v->node->kind() == kGKindLine && line_class != 0 &&
                 v->node->direction_class == line_class
             ? 1
             : 0;
}

// Here `lowpt2` holds a set line reached from `v`, not a second lowest vertex, and `lowpt2 == v`
// means none was found. Set lines stay out of `lowpt1`: with `lowpt1` at number 5, an ordinary `w`
// numbered 3 replaces it, a set line numbered 3 goes to `lowpt2`.
void ZRV2_split_line_set::update_lowpoints_frond(ZRV2_split_vertex* v, ZRV2_split_vertex* w) {
  if (is_set_line(w) != 0) v->lowpt2 = w;
  else if (num(w) < num(v->lowpt1)) v->lowpt1 = w;
}

void ZRV2_split_line_set::update_lowpoints_tree(ZRV2_split_vertex* v, ZRV2_split_vertex* w) {
  if (is_set_line(w) != 0) {
    v->lowpt2 = w;
    return;
  }
  if (num(w->lowpt1) < num(v->lowpt1)) v->lowpt1 = w->lowpt1;
  // A set line found deeper down is taken over only while `v` has none, so it never displaces one
  // that `v` already holds.
  if (v->lowpt2 == v && w->lowpt2 != w) v->lowpt2 = w->lowpt2;
}

// The second pass puts its arcs ahead of those of the first, giving: targets whose lowpoint lies
// below `v`, then set lines, then the rest. The third pass reads that new order. For `v` = 4 with
// child 5 (lowpoint 2), a set line and child 9 (lowpoint 4), the order is 5, line, 9, and
// `last_low_child` becomes 9. It needs the lowpoints to be final.
void ZRV2_split_line_set::sort_arcs() {
  if (vertices.head == nullptr) return;
  ZRV2_node* x = vertices.head;
  do {
    auto* const v = static_cast<ZRV2_split_vertex*>(x);
    for_arcs(v, [&](ZRV2_split_edge* e) {
      if (is_set_line(e->target) != 0) e->move_to_front();
    });
    for_arcs(v, [&](ZRV2_split_edge* e) {
      if (is_set_line(e->target) == 0 && num(e->target->lowpt1) < num(v)) e->move_to_front();
    });
    for_arcs(v, [&](ZRV2_split_edge* e) {
      if (num(e->target) > num(v) && is_set_line(e->target) == 0) v->last_low_child = e->target;
    });
    x = x->next;
  } while (x != vertices.head);
}

// Two different set lines count as one end of a pair, since the set stands for one direction.
// Ground vertices are excepted and keep their identity.
int ZRV2_split_line_set::same_vertex(ZRV2_split_vertex* a, ZRV2_split_vertex* b) {
  return is_set_line(a) != 0 && is_set_line(b) != 0 && a != ground_a && a != ground_b && b != ground_a && b != ground_b
             ? 1
             : 0;
}

int ZRV2_split_line_set::is_cut_arc(ZRV2_split_vertex* v, ZRV2_split_vertex* w) {
  return num(v) == 1 && num(w) == 2 ? 1 : 0;
}

void ZRV2_split_line_set::check_separation_pairs(ZRV2_split_vertex* v, ZRV2_split_vertex* w) {
  // 1.
  if (zrv2_can_copy_for_split(v->node, ignores_angles()) == 0) return;
  ZRV2_split_vertex* const parent = parent_of(v);
  if (num(v) != 1) {
    if (is_set_line(parent) != 0 && w == v->last_low_child) return;
  } else if (w == v->last_low_child) {
    return;
  }
  // The subtree of `w` must not reach below `v` and must touch a set line. With `v` = 4, a
  // `lowpt1` numbered 4 passes and one numbered 3 does not, as the piece would then hang on a
  // third place.
  if (num(w->lowpt1) < num(v) || w->lowpt2 == w) return;
  // 2.
  ZRV2_split_component* const c = new_component(kSplitPolygon, kSplitOriginSeparation);
  // Takes the edges that start in the subtree of `w`, and those that end at `w`, such as the arc
  // from `v`. The loop stops at the first other edge, so the piece's edges must lie together on
  // top of the stack.
  while (!edge_stack.empty()) {
    ZRV2_split_edge* const top = edge_stack.at(0);
    if (!in_subtree(top->source, w) && top->target != w) break;
    c->add_edge(edge_stack.pop());
  }
  // 3.
  ZRV2_split_vertex* const x = w->lowpt2;
  ZRV2_split_edge* e_virtual = nullptr;
  // One half closes the piece, the other stands for it in the rest. It is added last because
  // `make_two_point_marker` looks for the twinned edge on top of the component and folds the
  // component back without one.
  c->add_edge(make_virtual_pair(v, x, v, x, &e_virtual));
  // 4.
  if (is_set_line(parent) != 0 && num(parent) == 1 && num(v) == 2) {
    // No child equals `v`, so the test against `last_low_child` above no longer holds back any
    // later child of `v`.
    v->last_low_child = v;
    edge_stack.push(e_virtual);
    return;
  }
  // 5.
  if (!(num(v) == 1 && v->last_low_child == v)) {
    // An arc from `v` to any set line, not just `x`, runs parallel to the virtual edge. Both go
    // into a bond, whose new virtual edge replaces them in the rest.
    if (!edge_stack.empty() && edge_stack.at(0)->source == v && is_set_line(edge_stack.at(0)->target) != 0) {
      ZRV2_split_edge* const parallel = edge_stack.pop();
      ZRV2_split_component* const bond = new_component(kSplitBond, kSplitOriginSeparation);
      bond->add_edge(parallel);
      bond->add_edge(e_virtual);
      ZRV2_split_edge* next_virtual = nullptr;
      bond->add_edge(make_virtual_pair(v, x, v, x, &next_virtual));
      e_virtual = next_virtual;
      // The parent arc also leads to a set line, so it is parallel too. The closing bond is tied
      // to the rest by the twin of the parent edge, hence nothing is pushed.
      if (is_set_line(parent) != 0 && v->parent_edge != nullptr) {
        ZRV2_split_component* const closing = new_component(kSplitBond, kSplitOriginSeparation);
        closing->add_edge(copy_of_parent_arc(v));
        closing->add_edge(e_virtual);
        closing->add_edge(make_twin(v->parent_edge));
        return;
      }
    }
  }
  // 6.
  edge_stack.push(e_virtual);
}

namespace {

// Clears `mark` from the node's part over constraints that are not angular (PARALLEL included),
// offsets and shared equations included; an explicit stack, so long chains cannot overflow.
void unmark_component(ZRV2_g_node* start, const ZRV2_flag& mark) {
  // The mark doubles as the record of what is still to visit: it is cleared before a node is
  // pushed, so cycles end.
  ZRV2_stack<ZRV2_g_node> work;
  mark.clear_mark(start);
  work.push(start);
  while (!work.empty()) {
    ZRV2_g_node* const g = work.pop();
    auto visit = [&](ZRV2_g_node* other) {
      if (other != nullptr && mark.is_marked(other)) {
        mark.clear_mark(other);
        work.push(other);
      }
    };
    for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || (d->is_angular() != 0 && d->kind != PARALLEL)) return;
      if (link->partner != nullptr) visit(link->partner->owner_solving_node());
    });
    ZRV2_stack<ZRV2_g_node> derived;
    g->collect_derived_nodes(derived);
    for (std::size_t i = 0; i < derived.count(); ++i) visit(derived.at(i));
    if (ZRV2_g_node* const root = g->get_offset_root(); root != g) visit(root);
    visit(g->containing_set(0));
  }
}

}  // namespace

void ZRV2_split_line_set::split_connected_component(ZRV2_g_node* start, ZRV2_flag& mark) {
  R8K_scoped_timer timer(kSplitTimerKind, timer_manager, "ZRV2_split_line_set::split_connected_component",
                         kSplitTimerLevel, false);
  if (start == nullptr || zrv2_is_internal_kind(start->kind())) return;
  // 2.
  if (start->end_links == nullptr || start->end_links->total_count == 0) {
    mark.mark(start);
    return;
  }
  // A line with a qualifying constraint hands the start to the geometry at the other end, unless
  // that is a line too. A line without one is marked and left alone.
  ZRV2_g_node* s = start;
  if (start->kind() == kGKindLine) {
    ZRV2_h_node* first = nullptr;
    for_active_links(start->end_links, [&](ZRV2_h_node* link) {
      if (first == nullptr && zrv2_split_link_qualifies(link) != 0 && is_edge_constraint(link) != 0) first = link;
    });
    ZRV2_g_node* const far = first != nullptr ? far_node(first) : nullptr;
    if (far == nullptr) {
      mark.mark(start);
      return;
    }
    if (far->kind() != kGKindLine) s = far;
  }
  // 3-4. One walk: the largest direction class, the nodes in the order they finish.
  std::vector<ZRV2_g_node*> reached;
  std::int32_t d = 0;
  {
    // A separate flag steers this walk, so marks already set in the caller's `mark` do not cut it
    // short.
    ZRV2_auto_reset_flag seen(pool_of(s));
    ZRV2_stack<ZRV2_g_node> work;
    seen.mark(s);
    work.push(s);
    while (!work.empty()) {
      ZRV2_g_node* const g = work.pop();
      reached.push_back(g);
      mark.mark(g);
      if (g->kind() == kGKindLine) d = std::max(d, g->direction_class < 0 ? -g->direction_class : g->direction_class);
      for_node_links(g, [&](ZRV2_h_node* link) {
        if (zrv2_split_link_qualifies(link) == 0 || is_edge_constraint(link) == 0) return;
        ZRV2_g_node* const other = link->partner->owner_solving_node();
        if (other == nullptr || seen.is_marked(other) || other->status == RESOLVED) return;
        seen.mark(other);
        work.push(other);
      });
    }
  }
  if (d == 0) return;
  // Class `k` is counted at index `k + d`: with `d` = 3 there are 7 slots, -3 at 0 and 3 at 6.
  std::vector<int> counts(2 * static_cast<std::size_t>(d) + 1, 0);
  ZRV2_stack<ZRV2_g_node> nodes;
  ZRV2_stack<ZRV2_g_node> fixed;
  // Filling the stack backwards leaves the first node reached on top. If `s` is a line it is
  // missing from `nodes`, and the test below adds it.
  for (auto it = reached.rbegin(); it != reached.rend(); ++it) {
    ZRV2_g_node* const g = *it;
    if (g->kind() == kGKindLine) ++counts[static_cast<std::size_t>(g->direction_class + d)];
    else nodes.push(g);
    if (g->is_fixed_or_frozen() != 0) fixed.push(g);
  }
  // 5.
  if (nodes.empty()) return;
  if (nodes.at(0) != s) nodes.push(s);
  // Fixed nodes go on top and are tried first. Those listed twice do no harm, as `fresh` stops a
  // second start.
  for (std::size_t i = 0; i < fixed.count(); ++i) nodes.push(fixed.at(i));
  ZRV2_auto_flag fresh(pool_of(s));
  for (std::int32_t k = -d; k <= d; ++k) {
    // A class with a single line forms no set of parallels and is passed over.
    if (counts[static_cast<std::size_t>(k + d)] <= 1) continue;
    // Must be set before the search runs, because `is_set_line` reads it.
    line_class = k;
    ZRV2_stack<ZRV2_g_node> started;
    for (std::size_t i = 0; i < nodes.count(); ++i) {
      ZRV2_g_node* const g = nodes.at(i);
      if ((g->kind() == kGKindLine && g->direction_class == k) || fresh.is_marked(g)) continue;
      started.push(g);
      ZRV2_split::split_connected_component(g, fresh);
    }
    // Without this, nodes marked for one class would be skipped as starts for the next.
    for (std::size_t i = 0; i < started.count(); ++i) unmark_component(started.at(i), fresh);
    // Couplings may have reached past the non-angular constraints: no node keeps the bit.
    for (ZRV2_node_list* list : {unresolved, unknown, unresolvable})
      if (list != nullptr) list->clear_flag(&fresh);
  }
  // With no class chosen, `is_set_line` answers 0 again.
  line_class = 0;
}
