// Triconnected decomposition of the split graph: one path search with an edge stack and a stack of
// (h, a, b) triples finds cut vertices and separation pairs in linear time. Cut vertices close a
// block on the spot (the graph need not be biconnected), parallel arcs are gathered into bonds
// during the search, and a final merge folds adjacent bonds, adjacent polygons, trivial bonds and
// purely virtual pieces into their neighbours. Every pop that the search expects to succeed is
// checked: a broken expectation abandons the part (aborted is set, no marker is made) rather than
// reading past the stack.

#include <algorithm>
#include <memory>

#include "graph/split_graph.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"

using namespace zrv2_walk;

namespace {

// Real numbers start at 1, so a missing vertex compares below all of them.
std::int32_t num(const ZRV2_split_vertex* v) { return v != nullptr ? v->number : 0; }

template <class F>
void for_each_arc(ZRV2_split_vertex* v, F&& f) {
  // The arcs are gathered first: the callers move arcs between lists.
  ZRV2_stack<ZRV2_split_edge> arcs;
  if (v->arcs.head != nullptr) {
    ZRV2_node* a = v->arcs.head;
    do {
      arcs.push(static_cast<ZRV2_split_edge*>(a));
      a = a->next;
    } while (a != v->arcs.head);
  }
  // Index 0 is the top of a stack, so counting down visits the arcs in list order, which after
  // sort_arcs is the order the path search depends on.
  for (std::size_t i = arcs.count(); i-- > 0;) f(arcs.at(i));
}

}  // namespace

// The root is its own parent, so comparisons with the parent's number need no null test.
ZRV2_split_vertex* ZRV2_split::parent_of(ZRV2_split_vertex* v) {
  return v->parent_edge != nullptr ? v->parent_edge->source : v;
}

// Relies on a subtree holding consecutive numbers with its root lowest, and on descendants
// counting the vertex itself: w numbered 4 with 3 descendants covers 4, 5 and 6.
bool ZRV2_split::in_subtree(const ZRV2_split_vertex* x, const ZRV2_split_vertex* w) {
  return x != nullptr && w != nullptr && x->number >= w->number && x->number < w->number + w->descendants;
}

ZRV2_split_component* ZRV2_split::twin_component(const ZRV2_split_edge* e) {
  return e != nullptr && e->twin != nullptr ? e->twin->component : nullptr;
}

ZRV2_split_component* ZRV2_split::neighbour_of(const ZRV2_split_component* c) {
  if (c == nullptr) return nullptr;
  // A separation piece finds its neighbour through the twin of its top edge. Code that builds such
  // a piece must therefore add the virtual edge leading outwards last.
  if (c->origin == kSplitOriginSeparation) return c->edge_count > 0 ? twin_component(c->top_edge()) : nullptr;
  return c->link_edge != nullptr ? c->link_edge->component : nullptr;
}

// ---- low points ----

void ZRV2_split::update_lowpoints_frond(ZRV2_split_vertex* v, ZRV2_split_vertex* w) {
  // Keeps the two lowest distinct vertices reached. Vertex 7 starts with (7, 7); arcs to 3, 5 and
  // 1 give (3, 7), (3, 5) and (1, 3). A second arc to a vertex already held as lowpt1 changes
  // nothing.
  if (num(w) < num(v->lowpt1)) {
    v->lowpt2 = v->lowpt1;
    v->lowpt1 = w;
  } else if (num(v->lowpt1) < num(w) && num(w) < num(v->lowpt2)) {
    v->lowpt2 = w;
  }
}

void ZRV2_split::update_lowpoints_tree(ZRV2_split_vertex* v, ZRV2_split_vertex* w) {
  // Merges the child's pair into the parent's and keeps the two distinct. With (3, 5) at v, a
  // child with (1, 4) gives (1, 3), one with (3, 4) gives (3, 4), and one with (4, 6) gives (3,
  // 4). The low points are vertices, not numbers, so they stay valid when number_paths renumbers.
  if (num(w->lowpt1) < num(v->lowpt1)) {
    v->lowpt2 = num(v->lowpt1) < num(w->lowpt2) ? v->lowpt1 : w->lowpt2;
    v->lowpt1 = w->lowpt1;
  } else if (num(w->lowpt1) == num(v->lowpt1)) {
    v->lowpt2 = num(v->lowpt2) < num(w->lowpt2) ? v->lowpt2 : w->lowpt2;
  } else {
    v->lowpt2 = num(v->lowpt2) < num(w->lowpt1) ? v->lowpt2 : w->lowpt1;
  }
}

// ---- sorting and numbering ----

void ZRV2_split::sort_arcs() {
  const std::int32_t n = next_number;
  const std::size_t bucket_count = 3 * static_cast<std::size_t>(n > 0 ? n : 0) + 2;
  std::unique_ptr<ZRV2_node_list[]> buckets(new ZRV2_node_list[bucket_count]);
  ZRV2_stack<ZRV2_split_vertex> order;
  if (vertices.head != nullptr) {
    ZRV2_node* x = vertices.head;
    do {
      order.push(static_cast<ZRV2_split_vertex*>(x));
      x = x->next;
    } while (x != vertices.head);
  }
  for (std::size_t i = order.count(); i-- > 0;) {
    ZRV2_split_vertex* const v = order.at(i);
    for_each_arc(v, [&](ZRV2_split_edge* e) {
      ZRV2_split_vertex* const w = e->target;
      std::int64_t phi = 0;
      // For arcs that reach vertex 2, the key is 6 for a tree arc whose subtree also reaches a
      // second vertex below v, 7 for an arc straight to 2, and 8 for a tree arc whose subtree
      // reaches nothing else below v. The last two being neighbours is what lets
      // check_separation_pairs find a parallel arc on top of the stack.
      if (num(v) >= num(w)) phi = 3 * static_cast<std::int64_t>(num(w)) + 1;
      else if (num(w->lowpt2) < num(v)) phi = 3 * static_cast<std::int64_t>(num(w->lowpt1));
      else phi = 3 * static_cast<std::int64_t>(num(w->lowpt1)) + 2;
      const std::size_t index = static_cast<std::size_t>(std::clamp<std::int64_t>(phi - 1, 0, bucket_count - 1));
      e->move_to_list(&buckets[index], nullptr);
    });
  }
  // Going through the buckets by key sorts the arcs of all vertices in one pass, without comparing
  // arcs; the source tells each arc which list it returns to.
  for (std::size_t b = bucket_count; b-- > 0;) {
    while (buckets[b].head != nullptr) {
      auto* const e = static_cast<ZRV2_split_edge*>(buckets[b].head);
      e->move_to_list(&e->source->arcs, nullptr);
    }
  }
}

// number_paths and path_search recurse along tree arcs only: the tree is no deeper than the
// construction, which the recursion budget already bounds (build_vertex aborts the part beyond it).
void ZRV2_split::number_paths(ZRV2_split_vertex* v) {
  bool settled = false;
  ZRV2_split_vertex* const parent = parent_of(v);
  for_each_arc(v, [&](ZRV2_split_edge* e) {
    ZRV2_split_vertex* const w = e->target;
    // first_child becomes the target of the first arc that does not lead to the parent; if all of
    // them do, it stays the parent.
    if (!settled) {
      v->first_child = w;
      settled = w != parent;
    }
    // A path runs down tree arcs and ends with the first arc that goes back up, so the next arc
    // met after that starts a new one. The triple functions act only on arcs that start a path.
    if (new_path != 0) {
      new_path = 0;
      e->starts_path = 1;
    }
    if (num(v) < num(w)) {
      // Tested before the recursion, while both ends still have their old numbers; afterwards the
      // child's would be new and v's still old.
      if (is_cut_arc(v, w) == 0) v->last_low_child = w;
      number_paths(w);
    } else {
      // Keeps the source of the first arc found coming back into w; later ones do not replace it.
      if (w->highpt == nullptr) w->highpt = v;
      new_path = 1;
    }
  });
  if (v->arcs.head == nullptr) new_path = 1;
  // Numbers are given out downwards and after the children, so a vertex is lower than its whole
  // subtree and the root ends at 1. Ancestors keep their old numbers until their own calls end,
  // which keeps the comparisons above consistent.
  v->number = next_number--;
}

// True when nothing below w reaches past v, so v cuts that subtree off. With v at 4, a lowpt1 of 4
// is a cut and a lowpt1 of 2 is not.
int ZRV2_split::is_cut_arc(ZRV2_split_vertex* v, ZRV2_split_vertex* w) { return num(w->lowpt1) >= num(v) ? 1 : 0; }

// ---- triples ----

void ZRV2_split::push_triple(std::int32_t h, ZRV2_split_vertex* a, ZRV2_split_vertex* b) {
  // Candidates whose a lies above the new a are absorbed: the highest h is kept, and b comes from
  // the last one removed. Pushing (6, 2, 5) onto (9, 4, 7) leaves (9, 2, 7). An empty triple is a
  // separator and stops the loop.
  while (!triple_stack.empty() && triple_stack.top().a != nullptr && num(triple_stack.top().a) > num(a)) {
    h = std::max(h, triple_stack.top().h);
    b = triple_stack.top().b;
    triple_stack.pop();
  }
  triple_stack.push(ZRV2_split_triple{h, a, b});
}

void ZRV2_split::push_tree_triple(ZRV2_split_edge* e, ZRV2_split_vertex* v, ZRV2_split_vertex* w) {
  if (e->starts_path == 0) return;
  // h is the last number in w's subtree: w at 5 with 4 descendants gives 8. The empty triple
  // pushed afterwards fences off the candidates found inside the subtree.
  if (is_cut_arc(v, w) == 0) push_triple(num(w) + w->descendants - 1, w->lowpt1, v);
  triple_stack.push(ZRV2_split_triple{});
}

void ZRV2_split::push_frond_triple(ZRV2_split_edge* e, ZRV2_split_vertex* v, ZRV2_split_vertex* w) {
  if (e->starts_path != 0) push_triple(num(v), w, v);
}

void ZRV2_split::pop_after_tree_arc(ZRV2_split_edge* e, ZRV2_split_vertex* v, ZRV2_split_vertex* w) {
  if (e->starts_path != 0) {
    // Drops what the finished path left, down to and including the separator that push_tree_triple
    // set for it.
    while (!triple_stack.empty()) {
      const bool separator = triple_stack.top().a == nullptr;
      triple_stack.pop();
      if (separator) break;
    }
  }
  if (is_cut_arc(v, w) != 0) return;
  while (!triple_stack.empty() && triple_stack.top().a != nullptr && v->highpt != nullptr) {
    const ZRV2_split_triple& t = triple_stack.top();
    // An arc from above h comes back into v, strictly between a and b, so a and b do not separate
    // that stretch. With (h 7, a 2, b 5), v at 4 and highpt at 9, the candidate goes.
    if (!(num(t.a) < num(v) && num(v) < num(t.b) && t.h < num(v->highpt))) break;
    triple_stack.pop();
  }
}

// ---- edges and components ----

ZRV2_split_component* ZRV2_split::new_component(std::int32_t type, std::int32_t origin) {
  return new ZRV2_split_component(&components, type, origin);
}

ZRV2_split_edge* ZRV2_split::make_virtual(ZRV2_split_vertex* from, ZRV2_split_vertex* to) {
  return new ZRV2_split_edge(&virtual_edges, from, to, nullptr, kSplitEdgeConstraint);
}

ZRV2_split_edge* ZRV2_split::make_virtual_pair(ZRV2_split_vertex* from, ZRV2_split_vertex* to, ZRV2_split_vertex* from2,
                                               ZRV2_split_vertex* to2, ZRV2_split_edge** second) {
  // The first edge closes the finished piece; the second goes back on the stack and stands for
  // that piece in the rest of the graph.
  ZRV2_split_edge* const first = make_virtual(from, to);
  ZRV2_split_edge* const other = make_virtual(from2, to2);
  first->twin = other;
  other->twin = first;
  *second = other;
  return first;
}

ZRV2_split_edge* ZRV2_split::make_twin(ZRV2_split_edge* e) {
  ZRV2_split_edge* const t = make_virtual(e->target, e->source);
  t->twin = e;
  e->twin = t;
  return t;
}

ZRV2_split_edge* ZRV2_split::copy_of_parent_arc(ZRV2_split_vertex* v) {
  ZRV2_split_edge* const p = v->parent_edge;
  auto* const c = new ZRV2_split_edge(&virtual_edges, p->source, p->target, p->link, p->kind);
  // The copy stands for the constraint from now on; the parent arc stands for the piece.
  p->link = nullptr;
  // The old partner is turned to the copy, which leaves the parent arc without a twin; the callers
  // then give it a new one with make_twin.
  if (p->twin != nullptr) {
    c->twin = p->twin;
    p->twin->twin = c;
    p->twin = nullptr;
  }
  // The copy takes the parent arc's place as a link edge as well.
  p->copy = c;
  return c;
}

ZRV2_split_edge* ZRV2_split::pop_any() {
  ZRV2_split_edge* e = nullptr;
  if (!edge_stack.pop(&e) || e == nullptr) {
    aborted = 1;
    return nullptr;
  }
  return e;
}

ZRV2_split_edge* ZRV2_split::pop_expected(ZRV2_split_edge* expected) {
  if (edge_stack.empty() || edge_stack.at(0) != expected) {
    aborted = 1;
    return nullptr;
  }
  return edge_stack.pop();
}

// ---- the path search ----

int ZRV2_split::path_search(ZRV2_split_vertex* v) {
  // pending says that arcs from v to previous on the stack are parallel and wait to be gathered.
  // Gathering waits until the target changes or the arcs run out, so a whole run goes into one
  // bond.
  int pending = 0;
  int ground = 0;
  ZRV2_split_vertex* previous = nullptr;
  for_each_arc(v, [&](ZRV2_split_edge* e) {
    if (aborted != 0) return;
    ZRV2_split_vertex* const w = e->target;
    // a.
    const int same = previous != nullptr ? same_vertex(w, previous) : 0;
    // b.
    if (pending != 0 && same == 0) {
      if (ground != 0) v->last_low_child = v;
      else gather_parallel_arcs(v, previous);
      pending = 0;
    }
    if (num(v) < num(w) && is_set_line(w) == 0) {
      // c.
      push_tree_triple(e, v, w);
      // The subtree comes first and its tree arc is pushed after it, so that arc lies on top of
      // the subtree's edges. Both functions called next rely on this.
      path_search(w);
      if (aborted != 0) return;
      edge_stack.push(e);
      if (is_cut_arc(v, w) != 0) split_at_cut_vertex(v, w);
      else check_separation_pairs(v, w);
      pop_after_tree_arc(e, v, w);
    } else {
      // d.
      if (num(v) == 1 && num(w) == 2) ground = 1;
      push_frond_triple(e, v, w);
      ZRV2_split_vertex* const parent = parent_of(v);
      if (same_vertex(w, parent) != 0) {
        // An arc back to the parent runs beside the parent arc. If nothing at v reaches past the
        // parent, it is not gathered here: split_at_cut_vertex takes it with the block and
        // recognises parallel arcs itself.
        if (num(v->lowpt1) < num(parent) || num(v->last_low_child) > num(v)) {
          if (num(parent) == 1 && num(v) == 2) v->last_low_child = v;
          else pending = 1;
        }
      } else {
        pending = pending != 0 || same != 0 ? 1 : 0;
      }
      edge_stack.push(e);
    }
    // e.
    previous = w;
  });
  if (aborted != 0) return 0;
  if (ground != 0) close_ground_block(v);
  else if (pending != 0 && previous != nullptr) gather_parallel_arcs(v, previous);
  return aborted == 0 ? 1 : 0;
}

void ZRV2_split::gather_parallel_arcs(ZRV2_split_vertex* v, ZRV2_split_vertex* x) {
  ZRV2_split_component* const bond = new_component(kSplitBond, kSplitOriginSeparation);
  while (!edge_stack.empty()) {
    ZRV2_split_edge* const top = edge_stack.at(0);
    if (top->source != v || same_vertex(top->target, x) == 0) break;
    edge_stack.pop();
    bond->add_edge(top);
    // Degrees follow what is left of the graph. Three parallel arcs lower each end by three, and
    // the virtual arc pushed below adds one back. Beside a parent arc nothing is added, as that
    // arc is already counted.
    --v->degree;
    --x->degree;
  }
  if (x == parent_of(v) && v->parent_edge != nullptr) {
    bond->add_edge(copy_of_parent_arc(v));
    bond->add_edge(make_twin(v->parent_edge));
  } else {
    ZRV2_split_edge* second = nullptr;
    bond->add_edge(make_virtual_pair(v, x, v, x, &second));
    edge_stack.push(second);
    ++v->degree;
    ++x->degree;
  }
}

int ZRV2_split::split_at_cut_vertex(ZRV2_split_vertex* v, ZRV2_split_vertex* w) {
  // 1.
  const std::int32_t origin = num(v) == 1 && num(w) == 2 ? kSplitOriginGround : kSplitOriginCutVertex;
  // 2. The arc just pushed must be on top.
  ZRV2_split_edge* const e = edge_stack.empty() ? nullptr : edge_stack.at(0);
  if (e == nullptr || e->source != v || e->target != w) {
    aborted = 1;
    return 0;
  }
  edge_stack.pop();
  ZRV2_split_component* const c = new_component(kSplitPolygon, origin);
  // The link edge names the arc through which the piece hangs on the rest. A block cut off at the
  // root has no parent arc, so it takes the root's arc to vertex 2.
  if (v->parent_edge != nullptr) {
    c->link_edge = v->parent_edge;
  } else if (num(v) == 1) {
    for_each_arc(v, [&](ZRV2_split_edge* a) {
      if (c->link_edge == nullptr && num(a->target) == 2) c->link_edge = a;
    });
  }
  // 3.
  int all_parallel = 1;
  while (!edge_stack.empty()) {
    ZRV2_split_edge* const top = edge_stack.at(0);
    // Edges of w's subtree lie together on top of the stack, so the first edge with neither end in
    // it ends the block. The ground block takes everything left.
    if (origin == kSplitOriginCutVertex && !in_subtree(top->source, w) && !in_subtree(top->target, w)) break;
    edge_stack.pop();
    if (!(top->source == w && top->target == v)) all_parallel = 0;
    c->add_edge(top);
    --top->source->degree;
    --top->target->degree;
  }
  // 4.
  c->add_edge(e);
  --v->degree;
  --w->degree;
  // Also holds when the loop took nothing: a single tree arc forms a bond of one edge.
  if (all_parallel != 0) c->type = kSplitBond;
  return 1;
}

void ZRV2_split::check_separation_pairs(ZRV2_split_vertex* v, ZRV2_split_vertex* w) {
  // 1. Type-2 pairs.
  for (;;) {
    if (aborted != 0) return;
    // A vertex w of degree 2 that leads on to a child x. With v, w, x at 3, 4, 5 the piece is the
    // triangle of the arcs 3 to 4 and 4 to 5 and a virtual arc, and a virtual arc from 3 to 5
    // takes its place.
    const bool case_a = w->degree == 2 && num(w->first_child) > num(w);
    const bool case_b = !triple_stack.empty() && triple_stack.top().a == v;
    if (!case_a && !case_b) break;
    // When b hangs directly below v, the candidate names only two neighbouring vertices of the
    // tree, so it is dropped and the tests start again.
    if (case_b && parent_of(triple_stack.top().b) == v) {
      triple_stack.pop();
      continue;
    }
    ZRV2_split_component* const c = new_component(kSplitPolygon, kSplitOriginSeparation);
    ZRV2_split_edge* e_ab = nullptr;
    ZRV2_split_edge* e_virtual = nullptr;
    ZRV2_split_vertex* x = nullptr;
    if (case_a) {
      // The two arcs of a path v -> w -> x: the arc into w on top, the one out of w below it.
      ZRV2_split_edge* const e1 = pop_any();
      ZRV2_split_edge* const e2 = e1 != nullptr ? pop_any() : nullptr;
      if (e2 == nullptr) return;
      if (e1->source != v || e1->target != w || e2->source != w) {
        aborted = 1;
        return;
      }
      c->add_edge(e1);
      c->add_edge(e2);
      x = e2->target;
      --v->degree;
      --x->degree;
      c->add_edge(make_virtual_pair(x, v, v, x, &e_virtual));
      if (!edge_stack.empty() && edge_stack.at(0)->source == x && edge_stack.at(0)->target == v)
        e_ab = edge_stack.pop();
    } else {
      const ZRV2_split_triple t = triple_stack.top();
      triple_stack.pop();
      while (!edge_stack.empty()) {
        ZRV2_split_edge* const top = edge_stack.at(0);
        const std::int32_t p = num(top->source);
        const std::int32_t q = num(top->target);
        // Both ends must lie within a to h. With a at 3 and h at 9, an edge from 8 to 2 ends the
        // piece.
        if (!(num(t.a) <= p && p <= t.h && num(t.a) <= q && q <= t.h)) break;
        edge_stack.pop();
        const bool joins = (top->source == t.a && top->target == t.b) || (top->source == t.b && top->target == t.a);
        if (joins) {
          // A second arc between a and b stays in the piece rather than being lost.
          if (e_ab != nullptr) {
            c->add_edge(e_ab);
            --e_ab->source->degree;
            --e_ab->target->degree;
          }
          e_ab = top;
        } else {
          c->add_edge(top);
          --top->source->degree;
          --top->target->degree;
        }
      }
      c->add_edge(make_virtual_pair(t.b, t.a, t.a, t.b, &e_virtual));
      x = t.b;
    }
    if (e_ab != nullptr) {
      ZRV2_split_component* const bond = new_component(kSplitBond, kSplitOriginSeparation);
      bond->add_edge(e_ab);
      bond->add_edge(e_virtual);
      ZRV2_split_edge* next_virtual = nullptr;
      bond->add_edge(make_virtual_pair(x, v, v, x, &next_virtual));
      e_virtual = next_virtual;
      --v->degree;
      --x->degree;
    }
    edge_stack.push(e_virtual);
    ++v->degree;
    ++x->degree;
    // The virtual arc now plays the tree arc from v to x. The parent of x, v's first child and
    // last low child, and w have to follow it, or the next round would test vertices that have
    // left the graph.
    x->parent_edge = e_virtual;
    if (in_subtree(v->first_child, v) && in_subtree(x, v->first_child)) v->first_child = x;
    if (in_subtree(x, v->last_low_child)) v->last_low_child = x;
    w = x;
  }
  // 2. Type-1 pairs.
  if (num(w->lowpt2) < num(v)) return;
  ZRV2_split_vertex* const parent = parent_of(v);
  const bool guarded = num(v->lowpt1) >= num(parent);
  // When v's part reaches no further than its parent, low is that parent. Unless another child
  // reaches above v, the pair then leaves nothing on the other side.
  if (guarded && v->last_low_child == v->first_child) return;
  ZRV2_split_vertex* const low = w->lowpt1;
  if (num(low) >= num(v)) return;  // no pair: the arc is a cut arc
  // 3.
  ZRV2_split_component* const c = new_component(kSplitPolygon, kSplitOriginSeparation);
  while (!edge_stack.empty()) {
    ZRV2_split_edge* const top = edge_stack.at(0);
    if (!in_subtree(top->source, w) && !in_subtree(top->target, w)) break;
    edge_stack.pop();
    c->add_edge(top);
    --top->source->degree;
    --top->target->degree;
  }
  ZRV2_split_edge* e_virtual = nullptr;
  c->add_edge(make_virtual_pair(v, low, v, low, &e_virtual));
  // The subtree is gone, and the virtual arc leads up to low. A first child with a lower number
  // than v also keeps the degree-2 case above from taking v for a vertex with a child.
  if (v->first_child == w) v->first_child = low;
  // 4.
  if (!guarded && !edge_stack.empty() && edge_stack.at(0)->source == v && edge_stack.at(0)->target == low) {
    ZRV2_split_edge* const parallel = edge_stack.pop();
    ZRV2_split_component* const bond = new_component(kSplitBond, kSplitOriginSeparation);
    bond->add_edge(parallel);
    bond->add_edge(e_virtual);
    ZRV2_split_edge* next_virtual = nullptr;
    bond->add_edge(make_virtual_pair(v, low, v, low, &next_virtual));
    e_virtual = next_virtual;
    --v->degree;
    --low->degree;
  }
  // 5.
  if (!guarded && low == parent && v->parent_edge != nullptr) {
    ZRV2_split_component* const bond = new_component(kSplitBond, kSplitOriginSeparation);
    bond->add_edge(copy_of_parent_arc(v));
    bond->add_edge(e_virtual);
    bond->add_edge(make_twin(v->parent_edge));
  } else {
    edge_stack.push(e_virtual);
    ++v->degree;
    ++low->degree;
  }
}

void ZRV2_split::close_ground_block(ZRV2_split_vertex*) {
  ZRV2_split_component* const c = new_component(kSplitPolygon, kSplitOriginGround);
  while (!edge_stack.empty()) c->add_edge(edge_stack.pop());
}

// ---- merging ----

void ZRV2_split::update_link_edges() {
  if (components.head == nullptr) return;
  ZRV2_node* n = components.head;
  do {
    auto* const c = static_cast<ZRV2_split_component*>(n);
    if (c->origin == kSplitOriginCutVertex && c->link_edge != nullptr) {
      // Copy chains only ever point at newer edges; the walk is bounded by the edge count anyway.
      ZRV2_split_edge* e = c->link_edge;
      for (int guard = 0; e->copy != nullptr && guard < 4 * next_number + 64; ++guard) e = e->copy;
      // copy_of_parent_arc may have replaced the link edge several times. The last copy carries
      // the constraint, and its component is the neighbour to merge with.
      c->link_edge = e;
    }
    n = n->next;
  } while (n != components.head);
}

void ZRV2_split::merge_into_neighbour(ZRV2_split_component* c) {
  ZRV2_split_component* const n = neighbour_of(c);
  if (n == nullptr || n == c) return;
  ZRV2_stack<ZRV2_split_edge> held;
  ZRV2_split_edge* r = nullptr;
  ZRV2_split_edge* q = nullptr;
  if (c->origin == kSplitOriginSeparation) {
    r = c->top_edge();
    q = r != nullptr ? r->twin : nullptr;
    // q must lie in the neighbour; look before moving anything.
    bool found = false;
    for (std::size_t i = 0; i < n->edges.count() && !found; ++i) found = n->edges.at(i) == q;
    if (!found) return;
    // c's edges go in where q was, and those above q go back on top in their old order. n's top
    // edge, by which neighbour_of finds n's own neighbour, thus stays on top unless it was q
    // itself.
    while (!n->edges.empty()) {
      ZRV2_split_edge* const e = n->edges.pop();
      if (e == q) break;
      held.push(e);
    }
    c->edges.pop();  // r
  } else {
    while (!n->edges.empty()) held.push(n->edges.pop());
  }
  while (!c->edges.empty()) {
    ZRV2_split_edge* const e = c->edges.pop();
    n->edges.push(e);
    e->component = n;
  }
  while (!held.empty()) n->edges.push(held.pop());
  n->edge_count += c->edge_count;
  if (r != nullptr) {
    // The pair is retired rather than deleted: link edges and copies may still name it.
    retire(q);
    retire(r);
    // The edge and its twin both vanish: two triangles of 3 edges make a polygon of 4.
    n->edge_count -= 2;
  }
  if (n->type != c->type) n->type = kSplitTriconnected;
  c->erase();
}

namespace {

// Counts constraint edges only: a real one against those that are virtual, twinned or without a
// link. One real arc and one virtual arc beside a dependence coupling are trivial; two real arcs
// are not. Couplings do not count either way.
bool is_trivial_bond(const ZRV2_split_component* c) {
  if (c == nullptr || c->type != kSplitBond) return false;
  int with_link = 0;
  int without_link = 0;
  for (std::size_t i = 0; i < c->edges.count(); ++i) {
    const ZRV2_split_edge* const e = c->edges.at(i);
    if (e->kind != kSplitEdgeConstraint) continue;
    if (e->link != nullptr && e->twin == nullptr) ++with_link;
    else ++without_link;
  }
  return with_link <= 1 && without_link <= 1;
}

// True when the piece holds no constraint edge of its own, couplings not counting, or when its top
// edge only ties an offset to its own root.
bool is_virtual_only(const ZRV2_split_component* c) {
  if (c == nullptr || c->edges.empty()) return false;
  const ZRV2_split_edge* const top = c->top_edge();
  if (top->kind == kSplitEdgeConstraint && top->link != nullptr) {
    ZRV2_d_node* const d = constraint_of(top->link);
    ZRV2_g_node* const a = d != nullptr ? d->first_end_node() : nullptr;
    ZRV2_g_node* const b = d != nullptr ? d->second_end_node() : nullptr;
    if (a != nullptr && b != nullptr &&
        ((a->is_offset_g_node() != 0 && a->get_offset_root() == b) ||
         (b->is_offset_g_node() != 0 && b->get_offset_root() == a)))
      return true;
  }
  for (std::size_t i = 0; i < c->edges.count(); ++i) {
    const ZRV2_split_edge* const e = c->edges.at(i);
    if (e->kind == kSplitEdgeConstraint && e->twin == nullptr) return false;
  }
  return true;
}

bool is_dependent_point_pair(const ZRV2_split_component* c) {
  if (c == nullptr || c->edges.empty()) return false;
  const ZRV2_split_edge* const top = c->top_edge();
  ZRV2_g_node* const a = top->source->node;
  ZRV2_g_node* const b = top->target->node;
  if (a == nullptr || b == nullptr) return false;
  const bool point =
      (a->kind() == kGKindPoint && a->support_mode() != 0) || (b->kind() == kGKindPoint && b->support_mode() != 0);
  return point && (a->has_dependent_shape() || b->has_dependent_shape());
}

}  // namespace

void ZRV2_split::merge_components() {
  ZRV2_stack<ZRV2_split_component> order;
  auto snapshot = [&]() {
    order.clear();
    if (components.head == nullptr) return;
    // Oldest first, the newest (the head) left out.
    ZRV2_node* n = components.head->prev;
    while (n != components.head) {
      order.push(static_cast<ZRV2_split_component*>(n));
      n = n->prev;
    }
  };
  // 1.
  snapshot();
  for (std::size_t i = order.count(); i-- > 0;) {
    ZRV2_split_component* const c = order.at(i);
    if (c->origin != kSplitOriginSeparation || c->edge_count == 0 || c->edges.empty()) continue;
    ZRV2_split_component* const n = neighbour_of(c);
    if (n == nullptr) continue;
    if ((c->type == kSplitBond && n->type == kSplitBond) || (c->type == kSplitPolygon && n->type == kSplitPolygon))
      merge_into_neighbour(c);
  }
  // 2.
  snapshot();
  for (std::size_t i = order.count(); i-- > 0;) {
    ZRV2_split_component* const c = order.at(i);
    if (c->origin == kSplitOriginGround) continue;
    ZRV2_split_component* const n = neighbour_of(c);
    if (n == nullptr) continue;
    bool merge = false;
    if (c->origin == kSplitOriginSeparation && (is_trivial_bond(c) || is_trivial_bond(n))) merge = true;
    if (!merge && (is_virtual_only(c) || is_virtual_only(n))) merge = true;
    if (!merge && c->origin == kSplitOriginCutVertex && (is_dependent_point_pair(c) || is_dependent_point_pair(n)))
      merge = true;
    if (merge) merge_into_neighbour(c);
  }
}

void ZRV2_split::retire(ZRV2_split_edge* e) {
  e->component = nullptr;
  e->twin = nullptr;
  e->link = nullptr;
  e->move_to_list(&retired_edges, nullptr);
}

int ZRV2_split::components_are_sound() {
  // Every edge of a piece names that piece, and no edge is held twice: the marker step relies on it.
  ZRV2_auto_flag held(&mark_pool);
  ZRV2_stack<ZRV2_split_edge> seen;
  int sound = 1;
  if (components.head != nullptr) {
    ZRV2_node* n = components.head;
    do {
      auto* const c = static_cast<ZRV2_split_component*>(n);
      for (std::size_t i = 0; i < c->edges.count() && sound != 0; ++i) {
        ZRV2_split_edge* const e = c->edges.at(i);
        if (e->component != c || held.is_marked(e) || e->owner_list == &retired_edges) sound = 0;
        held.mark(e);
        seen.push(e);
      }
      n = n->next;
    } while (n != components.head && sound != 0);
  }
  // The marks come off on failure too, including the edge that broke the rule.
  for (std::size_t i = 0; i < seen.count(); ++i) held.clear_mark(seen.at(i));
  return sound;
}

int ZRV2_split::decompose(ZRV2_split_vertex* root) {
  if (root == nullptr || aborted != 0) return 0;
  // The order is fixed: numbering follows the sorted arcs, and the path search reads the new
  // numbers, path starts and high points. A result of 0 means the pieces must not be used, and
  // split_connected_component then makes no markers.
  sort_arcs();
  number_paths(root);
  edge_stack.clear();
  triple_stack.clear();
  path_search(root);
  if (aborted != 0) return 0;
  // A search that closed everything leaves the stack empty; what remains forms the last piece.
  if (!edge_stack.empty()) {
    ZRV2_split_component* const c = new_component(kSplitPolygon, kSplitOriginGround);
    while (!edge_stack.empty()) c->add_edge(edge_stack.pop());
  }
  update_link_edges();
  merge_components();
  if (components_are_sound() == 0) {
    aborted = 1;
    return 0;
  }
  return 1;
}
