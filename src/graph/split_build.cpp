// The split graph: construction of one connected part by a depth-first search that numbers the
// vertices and computes descendants, degrees and low points on the way, and the list and reset
// services of the split object.

#include "geometry/objects/geometry_kinds.h"
#include "graph/split_graph.h"

#include "evaluate/dimension_system.h"
#include "evaluate/recursion_budget.h"
#include "foundation/containers/flag.h"
#include "graph/rigid_collection.h"
#include "interface/timers.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/d_node.h"
#include "nodes/derivative_kinds.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Taken from the system's budget on entry to build_vertex and given back on both ways out, so it
// bounds the depth of the recursion, not the number of vertices: 50 nested calls hold 5000, 50
// calls made one after another hold 100 at a time.
constexpr std::int32_t kBuildStepCost = 100;

using zrv2_kinds::is_set_kind;

using zrv2_constraint_kinds::is_plain_dependence_kind;

// The node itself, or the members of a set, handed to f one by one.
template <class F>
void for_walked_members(ZRV2_g_node* node, F&& f) {
  // A set hands over its members first and its own node last; any other kind is handed over alone.
  // The successor is read before f runs.
  if (is_set_kind(node->kind())) {
    ZRV2_node_list* const members = node->member_list();
    if (members != nullptr && members->head != nullptr) {
      ZRV2_node* m = members->head;
      do {
        ZRV2_node* const next = m->next;
        if (ZRV2_g_node* const g = m->as_g_node()) f(g);
        m = next;
      } while (m != nullptr && m != members->head);
    }
  }
  f(node);
}

// A distinct non-null arrival for couplings that do not come through a link: a link in no list,
// never walked and never compared with anything but arrivals.
ZRV2_h_node* coupling_arrival() {
  // build_vertex reads a null arrival as the start of the part, so a coupling has to pass
  // something else. This one object equals no link met in an end-link walk.
  static ZRV2_h_node placeholder(nullptr, static_cast<ZRV2_g_node*>(nullptr));
  return &placeholder;
}

// A flexible conic's rho variable is a freedom of the conic alone, like a circle's radius: it is no
// vertex of the graph. As a vertex it hung on the conic by its one dependence, and the path search
// over such a pendant vertex left no sound pieces, so no cut was made at all. It goes with the conic
// into whichever piece holds the conic.
bool is_own_rho_variable(ZRV2_g_node* conic, ZRV2_g_node* rho) {
  ZRV2_conic_g_node* const c = zrv2_as_conic_node(conic);
  return c != nullptr && rho != nullptr && c->rho_variable == rho;
}

}  // namespace

// ---- graph objects ----

ZRV2_split_vertex::ZRV2_split_vertex(ZRV2_node_list* list, ZRV2_g_node* node_, std::int32_t number_)
    : ZRV2_node(list, nullptr),
      node(node_),
      number(number_),
      lowpt1(this),
      lowpt2(this),
      first_child(this),
      last_low_child(this) {}

void ZRV2_split_vertex::erase() {
  while (arcs.head != nullptr) arcs.head->erase();
  ZRV2_node::erase();
}

ZRV2_split_edge::ZRV2_split_edge(ZRV2_node_list* list, ZRV2_split_vertex* source_, ZRV2_split_vertex* target_,
                                 ZRV2_ap_node* link_, std::int32_t kind_)
    : ZRV2_node(list, nullptr), link(link_), source(source_), target(target_), kind(kind_) {}

ZRV2_split_component::ZRV2_split_component(ZRV2_node_list* list, std::int32_t type_, std::int32_t origin_)
    : ZRV2_node(list, nullptr), type(type_), origin(origin_) {}

// A fourth edge turns a polygon into a triconnected piece; a bond keeps its type at any count.
// merge_into_neighbour pushes edges without coming through here, so two merged triangles stay a
// polygon of four edges.
void ZRV2_split_component::add_edge(ZRV2_split_edge* e) {
  ++edge_count;
  edges.push(e);
  e->component = this;
  if (type == kSplitPolygon && edge_count > 3) type = kSplitTriconnected;
}

// ---- split object ----

ZRV2_split::ZRV2_split(ZRV2_node_list* solver_constraints_, ZRV2_node_list* radius_nodes_, ZRV2_node_list* unresolved_,
                       ZRV2_node_list* unknown_, ZRV2_node_list* resolved_, ZRV2_node_list* unresolvable_, int mode_,
                       ZRV2_stack<ZRV2_g_node>* markers_)
    : markers(markers_),
      unresolved(unresolved_),
      unknown(unknown_),
      resolved(resolved_),
      unresolvable(unresolvable_),
      solver_constraints(solver_constraints_),
      radius_nodes(radius_nodes_),
      mode(mode_) {
  reset();
}

ZRV2_split::~ZRV2_split() { reset(); }

ZRV2_split_vertex* ZRV2_split::vertex_of(const ZRV2_g_node* node) {
  // While a part is split, a node's vertex lives in its resolution scratch word (nothing else uses
  // that word while the resolution is stuck); reset clears it.
  return node != nullptr ? static_cast<ZRV2_split_vertex*>(node->resolution_scratch) : nullptr;
}

ZRV2_idimension_system* ZRV2_split::system_of(ZRV2_g_node* node) const {
  return node != nullptr ? node->dimension_system() : nullptr;
}

void ZRV2_split::reset() {
  // Vertices newest first: each clears its group's vertex field, then goes with its arcs.
  while (vertices.head != nullptr) {
    auto* const v = static_cast<ZRV2_split_vertex*>(vertices.head);
    // Both ground vertices name the start node, but its scratch word holds the ordinary vertex
    // built for it, so the clearing is left to that vertex. Clearing runs through the whole group
    // and must come before the vertex is erased, or nodes would keep a dangling pointer.
    if (v != ground_a && v != ground_b) assign_vertex(v->node, nullptr, 0);
    v->erase();
  }
  while (virtual_edges.head != nullptr) virtual_edges.head->erase();
  while (retired_edges.head != nullptr) retired_edges.head->erase();
  while (components.head != nullptr) components.head->erase();
  edge_stack.clear();
  triple_stack.clear();
  deferred_links.clear();
  next_number = 0;
  ground_a = ground_b = nullptr;
  new_path = 1;
  aborted = 0;
}

// Decides whether a constraint may be looked at by the search at all; is_edge_constraint then
// decides whether it makes an arc. A link passes only if its partner is active too, since
// build_vertex goes straight on to the partner's node.
int zrv2_split_link_qualifies(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return 0;
  const int kind = d->kind;
  if (kind == EQUAL_RADIUS || kind == CURVE_LENGTH || kind == RESOLVING_DEPENDENCE) return 0;
  // Both ends on one node would make a loop, which joins no two vertices.
  if (zrv2_is_derivative_kind(kind) && d->first_end_node() == d->second_end_node()) return 0;
  if (d->is_internal_to_set() != 0) return 0;
  if (d->status == NON_ALGEBRAIC) return 0;
  // Implied constraints (flag 2) stand for what the classes already say, unless they merge centres.
  if (d->test_flag(ZRV2_d_node::kHeld) && zrv2_d_node_merges_centres(d) == 0) return 0;
  if (link->partner == nullptr || !link->partner->is_active()) return 0;
  return 1;
}

int ZRV2_split::is_edge_constraint(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || d->status == NON_ALGEBRAIC) return 0;
  if (d->is_size_relation() != 0 && d->as_equal_der_d_node() == nullptr) return 0;
  if (d->is_angular() != 0 && d->as_equal_der_d_node() == nullptr) return 0;
  return 1;
}

// The same test as the base class without the angular exclusion, so an angular constraint that is
// not a size relation makes an arc here.
int ZRV2_split_with_angles::is_edge_constraint(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || d->status == NON_ALGEBRAIC) return 0;
  if (d->is_size_relation() != 0 && d->as_equal_der_d_node() == nullptr) return 0;
  return 1;
}

int ZRV2_split_without_angles::is_edge_constraint(ZRV2_h_node* link) { return ZRV2_split::is_edge_constraint(link); }

// Writes the vertex into the scratch word of the node and of each node reached from it over active
// centre-merging constraints, so that one vertex stands for the whole group. A null vertex clears
// the group the same way. The result is 1 as soon as one node of the group is fixed or frozen.
int ZRV2_split::assign_vertex(ZRV2_g_node* node, ZRV2_split_vertex* vertex, int copy_marks) {
  if (node == nullptr) return 0;
  // An explicit work stack: groups can be long chains of identities.
  ZRV2_stack<ZRV2_g_node> work;
  int fixed = 0;
  const std::uint32_t marks = node->mark_word;
  node->resolution_scratch = vertex;
  work.push(node);
  while (!work.empty()) {
    ZRV2_g_node* const g = work.pop();
    if (g->is_fixed_or_frozen() != 0) fixed = 1;
    for_walked_members(g, [&](ZRV2_g_node* member) {
      for_active_links(member->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        if (d == nullptr || zrv2_d_node_merges_centres(d) == 0) return;
        if (link->partner == nullptr || !link->partner->is_active()) return;
        ZRV2_g_node* const other = link->partner->owner_solving_node();
        // A node that already carries the vertex is not pushed again; this ends the walk on cycles
        // of merged nodes.
        if (other == nullptr || other->resolution_scratch == vertex) return;
        // Clearing: only nodes that still carry a vertex are walked.
        if (vertex == nullptr && other->resolution_scratch == nullptr) return;
        other->resolution_scratch = vertex;
        if (copy_marks != 0) other->mark_word = marks;
        work.push(other);
      });
    });
  }
  return fixed;
}

// Only arc_count is raised here. The degrees of both ends are the caller's business, because
// build_vertex counts an edge at each end as it meets the link there.
ZRV2_split_edge* ZRV2_split::add_arc(ZRV2_split_vertex* from, ZRV2_split_vertex* to, ZRV2_ap_node* link,
                                     std::int32_t kind) {
  auto* const e = new ZRV2_split_edge(&from->arcs, from, to, link, kind);
  // Arcs keep their creation order: the new one goes to the tail.
  e->move_to_back();
  ++from->arc_count;
  return e;
}

// Ground vertices are never walked, so nothing else would count this edge at the ground end; both
// degrees are raised here.
void ZRV2_split::add_ground_edge(ZRV2_split_vertex* v, ZRV2_split_vertex* ground) {
  ++v->degree;
  ++ground->degree;
  update_lowpoints_frond(v, ground);
  add_arc(v, ground, nullptr, kSplitEdgeConstraint);
}

// One step of the depth-first search. A node without a vertex gets the next number; a node whose
// group already has one adds its links to that same vertex. Mark therefore says which nodes have
// been walked, and the scratch word which vertex they belong to. Arrival is the link on this
// node's side by which the parent came, null for the start.
ZRV2_split_vertex* ZRV2_split::build_vertex(ZRV2_g_node* node, ZRV2_flag& mark, ZRV2_h_node* arrival) {
  // 1.
  mark.mark(node);
  ZRV2_split_vertex* v = vertex_of(node);
  if (v == nullptr) {
    v = new ZRV2_split_vertex(&vertices, node, ++next_number);
    const int fixed = assign_vertex(node, v, 0);
    if (is_set_line(v) != 0 && arrival != nullptr) assign_vertex(node, v, 1);
    // In a part started from a fixed node, each further fixed vertex is joined to both ground
    // vertices. Vertex 7, for instance, gets arcs to 1 and 2 and so low points 1 and 2. The start
    // gets only the arc to ground_a, as build_from_fixed adds its arc from ground_b. Without a
    // ground_a no such arcs are made.
    if (fixed != 0 && is_set_line(v) == 0 && ground_a != nullptr) {
      add_ground_edge(v, ground_a);
      if (arrival != nullptr && ground_b != nullptr) {
        add_ground_edge(v, ground_b);
        if (is_set_line(ground_b) != 0) v->lowpt1 = ground_b;
      }
    }
  }
  // 2.
  if (is_set_line(v) != 0) return v;
  // 3.
  ZRV2_idimension_system* const system = system_of(node);
  if (system != nullptr) system->take_budget(kBuildStepCost);
  if (aborted != 0 || (system != nullptr && system->budget_spent())) {
    if (aborted == 0) {
      // Only the first call that runs out flags the lists, which keeps split_all from trying the
      // remaining starts. Callers further up still finish their loops, but each new build_vertex
      // or couple returns at once, and build_graph gives back null.
      for (ZRV2_node_list* list : {unknown, unresolved, unresolvable}) {
        if (list != nullptr && list->is_g_node_list() != 0) static_cast<ZRV2_g_node_list*>(list)->set_flag_all(mark);
      }
      aborted = 1;
    }
    if (system != nullptr) zrv2_recursion_budget_restore(system, kBuildStepCost);
    return v;
  }
  // 4.
  const std::size_t scope = deferred_links.count();
  for_walked_members(node, [&](ZRV2_g_node* member) {
    for_active_links(member->end_links, [&](ZRV2_h_node* link) {
      if (zrv2_split_link_qualifies(link) == 0) return;
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const other = link->partner->owner_solving_node();
      if (other == nullptr || is_own_rho_variable(member, other)) return;
      if (zrv2_d_node_merges_centres(d) != 0) {
        // The other node shares this vertex, so no arc is made; its own links are walked into the
        // same vertex unless that has been done.
        if (!mark.is_marked(other)) build_vertex(other, mark, link->partner);
        return;
      }
      if (is_edge_constraint(link) == 0) return;
      ZRV2_split_vertex* w = vertex_of(other);
      if (w == v) return;
      if ((is_plain_dependence_kind(d->kind) && zrv2_dependence_second_end(d) == member) ||
          zrv2_is_derivative_kind(d->kind))
        deferred_links.push(link);
      // Counted before the tests below, because an edge yields one arc but is seen from both
      // walked ends. For a tree arc from 3 to 5, vertex 3 counts it here on the way down and
      // vertex 5 when it meets its arrival link.
      ++v->degree;
      if (link == arrival) return;
      // The higher vertex has already made this arc from its side. A set-line vertex is excepted:
      // it returns before walking its links, so the arc must be made from here.
      if (w != nullptr && is_set_line(w) == 0 && w->number > v->number) return;
      if (w != nullptr) {
        update_lowpoints_frond(v, w);
        add_arc(v, w, link, kSplitEdgeConstraint);
      } else {
        w = build_vertex(other, mark, link->partner);
        // Descendants and low points of the child are final only once its call has returned, so
        // they are taken over here and not before.
        v->descendants += w->descendants;
        update_lowpoints_tree(v, w);
        ZRV2_split_edge* const e = add_arc(v, w, link, kSplitEdgeConstraint);
        w->parent_edge = e;
      }
    });
  });
  while (deferred_links.count() > scope) {
    ZRV2_h_node* const link = deferred_links.pop();
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const first = zrv2_is_derivative_kind(d->kind) ? d->first_end_node() : zrv2_dependence_first_end(d);
    if (first != nullptr) add_dependence_edges(v, node, first, mark);
  }
  for_walked_members(node, [&](ZRV2_g_node* member) { add_offset_edges(v, member, mark); });
  if (zrv2_cf_node_count(node) > 0) add_equation_edges(v, node, mark);
  // 5.
  if (system != nullptr) zrv2_recursion_budget_restore(system, kBuildStepCost);
  return v;
}

void ZRV2_split::couple(ZRV2_split_vertex* v, ZRV2_g_node* other, ZRV2_flag& mark, ZRV2_h_node* arrival,
                        std::int32_t kind) {
  if (other == nullptr || aborted != 0) return;
  ZRV2_g_node* const outer = other->outer_node();
  if (outer == nullptr || zrv2_is_internal_kind(outer->kind())) return;
  ZRV2_split_vertex* x = vertex_of(outer);
  if (x == nullptr) {
    // No constraint link of x stands for this coupling, so x's own walk cannot count it; both
    // degrees are raised in this function.
    ++v->degree;
    x = build_vertex(outer, mark, arrival);
    v->descendants += x->descendants;
    update_lowpoints_tree(v, x);
    ZRV2_split_edge* const e = add_arc(v, x, nullptr, kind);
    if (x->parent_edge == nullptr) x->parent_edge = e;
    ++x->degree;
    return;
  }
  if (x == v) return;
  for (const ZRV2_split_vertex* from : {v, x}) {
    const ZRV2_split_vertex* const to = from == v ? x : v;
    ZRV2_node* a = from->arcs.head;
    // An arc already made in either direction is enough, whatever its kind; a coupling adds
    // nothing to it.
    if (a == nullptr) continue;
    do {
      if (static_cast<ZRV2_split_edge*>(a)->target == to) return;
      a = a->next;
    } while (a != from->arcs.head);
  }
  // Arcs that are not tree arcs run from the higher number to the lower. sort_arcs and the path
  // search tell the two sorts apart by that alone.
  ZRV2_split_vertex* const high = x->number > v->number ? x : v;
  ZRV2_split_vertex* const low = high == v ? x : v;
  ++high->degree;
  update_lowpoints_frond(high, low);
  add_arc(high, low, nullptr, kind);
  ++low->degree;
}

// Couples v with the other nodes that depend on the same driver, using the first two dependents as
// hubs. With dependents A to E, A and B are coupled with all the others, while C, D and E stop at
// the third one counted and reach only A and B. That gives 7 pairs instead of 10 and still ties
// all five together.
void ZRV2_split::add_dependence_edges(ZRV2_split_vertex* v, ZRV2_g_node* node, ZRV2_g_node* driver, ZRV2_flag& mark) {
  if (driver == nullptr) return;
  int counted = 0;
  ZRV2_g_node* seen[2] = {nullptr, nullptr};
  bool stop = false;
  for_active_links(driver->end_links, [&](ZRV2_h_node* link) {
    if (stop) return;
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) return;
    ZRV2_g_node* const far = far_node(link);
    if (far == nullptr || far == driver) return;
    if (is_plain_dependence_kind(d->kind)) {
      if (zrv2_dependence_second_end(d) != far) return;
    } else if (!zrv2_is_derivative_kind(d->kind)) {
      return;
    }
    ++counted;
    if (counted == 3 && seen[0] != node && seen[1] != node) {
      stop = true;
      return;
    }
    if (counted <= 2) seen[counted - 1] = far->outer_node();
    couple(v, far, mark, link, kSplitEdgeDependence);
  });
}

void ZRV2_split::add_offset_edges(ZRV2_split_vertex* v, ZRV2_g_node* node, ZRV2_flag& mark) {
  if (node->is_offset_g_node() == 0 && zrv2_offset_count(node) == 0) return;
  ZRV2_g_node* const root = node->get_offset_root();
  if (root == nullptr) return;
  ZRV2_stack<ZRV2_g_node> derived;
  root->collect_derived_nodes(derived);
  for (std::size_t i = 0; i < derived.count(); ++i)
    couple(v, derived.at(i), mark, coupling_arrival(), kSplitEdgeOffset);
}

void ZRV2_split::add_equation_edges(ZRV2_split_vertex* v, ZRV2_g_node* node, ZRV2_flag& mark) {
  // The equations reached through the node's curve-function links, then their variables' nodes.
  ZRV2_stack<ZRV2_g_node> found;
  ZRV2_auto_flag seen(pool_of(node));
  seen.mark(node);
  for_all_links(node->cf_links, [&](ZRV2_ap_node* cf) {
    ZRV2_e_node* const e = cf->node() != nullptr ? cf->node()->to_e_node() : nullptr;
    if (e == nullptr) return;
    for (std::size_t i = 0; i < e->term_count(); ++i) {
      ZRV2_cf_node* const term = e->term(i);
      ZRV2_g_node* const g = term != nullptr ? term->owner_node() : nullptr;
      if (g == nullptr || g->is_variable() != nullptr || seen.is_marked(g)) continue;
      seen.mark(g);
      found.push(g);
    }
  });
  // The marks come off before any coupling, since couple can recurse into build_vertex and so into
  // this function for other nodes.
  seen.clear_mark(node);
  for (std::size_t i = found.count(); i-- > 0;) seen.clear_mark(found.at(i));
  for (std::size_t i = found.count(); i-- > 0;) couple(v, found.at(i), mark, coupling_arrival(), kSplitEdgeEquation);
}

// After a reset ground_a is 1, ground_b is 2 and the start is 3. The arcs from 1 to 2, from 2 to 3
// and from 3 back to 1 close a triangle that the other fixed vertices hang on. The tree arcs are
// added from the bottom up, because each update reads the finished low points and descendants of
// the child.
ZRV2_split_vertex* ZRV2_split::build_from_fixed(ZRV2_g_node* start, ZRV2_flag& mark) {
  ground_a = new ZRV2_split_vertex(&vertices, start, ++next_number);
  ground_b = new ZRV2_split_vertex(&vertices, start, ++next_number);
  ZRV2_split_vertex* const s = build_vertex(start, mark, nullptr);
  update_lowpoints_tree(ground_b, s);
  ZRV2_split_edge* const bs = add_arc(ground_b, s, nullptr, kSplitEdgeConstraint);
  s->parent_edge = bs;
  ++ground_b->degree;
  ++s->degree;
  ground_b->descendants += s->descendants;
  update_lowpoints_tree(ground_a, ground_b);
  ZRV2_split_edge* const ab = add_arc(ground_a, ground_b, nullptr, kSplitEdgeConstraint);
  ground_b->parent_edge = ab;
  ++ground_a->degree;
  ++ground_b->degree;
  ground_a->descendants += ground_b->descendants;
  return ground_a;
}

ZRV2_split_vertex* ZRV2_split::build_graph(ZRV2_g_node* start, ZRV2_flag& mark) {
  if (start == nullptr || zrv2_is_internal_kind(start->kind())) return nullptr;
  ZRV2_split_vertex* const root =
      start->is_fixed_or_frozen() != 0 ? build_from_fixed(start, mark) : build_vertex(start, mark, nullptr);
  return aborted != 0 ? nullptr : root;
}

void ZRV2_split::split_connected_component(ZRV2_g_node* start, ZRV2_flag& mark) {
  R8K_scoped_timer timer(kSplitTimerKind, timer_manager, "ZRV2_split::split_connected_component", kSplitTimerLevel,
                         false);
  if (start == nullptr || zrv2_is_internal_kind(start->kind())) return;
  ZRV2_split_vertex* const root = build_graph(start, mark);
  if (root != nullptr && aborted == 0 && decompose(root) != 0) make_markers();
  // Runs on failure too: scratch words must not keep pointing at vertices of this part. The marks
  // stay, so split_all does not start the same part twice.
  reset();
}

void ZRV2_split::split_all(ZRV2_flag& mark) {
  // Starts are gathered first: splitting moves nodes between lists.
  ZRV2_stack<ZRV2_g_node> starts;
  // Fixed starts go first, because only a part started from a fixed node gets ground vertices. The
  // second pass takes whatever is still unmarked.
  for (int pass = 0; pass < 2; ++pass) {
    starts.clear();
    if (unresolved != nullptr && unresolved->head != nullptr) {
      ZRV2_node* n = unresolved->head;
      do {
        ZRV2_g_node* const g = n->as_g_node();
        if (g != nullptr && (pass == 1 || g->is_fixed_or_frozen() != 0)) starts.push(g);
        n = n->next;
      } while (n != nullptr && n != unresolved->head);
    }
    for (std::size_t i = starts.count(); i-- > 0;) {
      ZRV2_g_node* const g = starts.at(i);
      // An earlier split may have moved the node to another list or already walked it.
      if (g->owner_list == unresolved && !mark.is_marked(g)) split_connected_component(g, mark);
    }
  }
  while (copies.head != nullptr) copies.head->move_to_list(unresolved, nullptr);
  for (ZRV2_node_list* list : {unresolved, unknown, unresolvable})
    if (list != nullptr) list->clear_flag(&mark);
}

void zrv2_split_clear_list_marks(ZRV2_node_list* unresolved, ZRV2_node_list* unknown, ZRV2_node_list* resolved,
                                 ZRV2_node_list* unresolvable, const ZRV2_flag& mark) {
  // Only the split's own bit: marks that other walks hold stay as they are.
  for (ZRV2_node_list* list : {unresolved, unknown, resolved, unresolvable}) {
    if (list == nullptr || list->head == nullptr) continue;
    ZRV2_node* n = list->head;
    do {
      if (ZRV2_g_node* const g = n->as_g_node()) {
        mark.clear_mark(g);
        for_walked_members(g, [&](ZRV2_g_node* member) {
          mark.clear_mark(member);
          for_all_links(member->end_links, [&](ZRV2_h_node* link) {
            if (ZRV2_d_node* const d = constraint_of(link)) mark.clear_mark(d);
          });
        });
      }
      n = n->next;
    } while (n != nullptr && n != list->head);
  }
}
