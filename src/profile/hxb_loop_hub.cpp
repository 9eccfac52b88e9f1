// The loop hub node: construction, edge sets, node collections and its part in resolution.

#include "profile/hxb_loop_hub.h"

#include <cmath>

#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/node_reads.h"
#include "nodes/node_status.h"
#include "nodes/v_node.h"
#include "profile/hxb_loop_hub_copies.h"
#include "profile/hxb_loop_hub_math.h"
#include "resolve/loop_movable.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::far_node;
using zrv2_walk::for_active_links;
using zrv2_walk::for_all_links;

namespace {

using zrv2_node_reads::is_public_kind;

// The first active COINCIDENT constraint on `curve` whose far end is `point`; null when none.
ZRV2_d_node* help_link(ZRV2_g_node* curve, ZRV2_g_node* point) {
  if (curve == nullptr || point == nullptr) return nullptr;
  ZRV2_d_node* found = nullptr;
  for_active_links(curve->end_links, [&](ZRV2_h_node* link) {
    // The walk goes on after a match, so this guard keeps the first link found instead of the
    // last.
    if (found != nullptr) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == COINCIDENT && far_node(link) == point) found = d;
  });
  return found;
}

// Resolution order is compared between owners: a node with a resolving owner takes its place in
// the order from that owner, a node without one stands for itself.
ZRV2_g_node* resolving_group(ZRV2_g_node* node) {
  return node->resolving_owner != nullptr ? node->resolving_owner : node;
}

// A node in a numerical subdiagram (resolution methods 15 and 16).
bool in_subdiagram(ZRV2_g_node* node) { return node->resolution_method == 15 || node->resolution_method == 16; }

}  // namespace

ZRV2_hxb_loop_hub_g_node* zrv2_as_loop_hub(ZRV2_g_node* node) {
  // A node of the hub kind need not be a hub (a bare internal node of kind 20 has no loop).
  return node != nullptr && node->kind() == kGKindHxbLoopHubNode ? dynamic_cast<ZRV2_hxb_loop_hub_g_node*>(node)
                                                                 : nullptr;
}

// ---- Construction and teardown ----

ZRV2_hxb_loop_hub_g_node::ZRV2_hxb_loop_hub_g_node(ZRV2_hxb_loop_d_node* loop_, ZRV2_node_list* list,
                                                   ZRV2_model_statistics* statistics, ZRV2_manager_globals* context_)
    : ZRV2_g_node(nullptr, list, kGKindHxbLoopHubNode, statistics, context_, 0, 0, 0, 0), loop(loop_) {
  edges_1.reserve(7);
  edges_2.reserve(7);
  chain_runs.reserve(7);
  arc_runs.reserve(7);
  end_runs.reserve(7);
  run_copy_builders.reserve(7);
}

ZRV2_hxb_loop_hub_g_node::~ZRV2_hxb_loop_hub_g_node() {
  free_edge_sets();
  free_run_builders();
  zrv2_hub_free_builder(loop_copy_builder);
  loop_copy_builder = nullptr;
}

// Only sets 1 and 2 are owned here; set 0 belongs to the loop and stays. The chain runs hold raw
// pointers to edges (first, last), so runs planned over the freed edges must not be walked
// afterwards.
void ZRV2_hxb_loop_hub_g_node::free_edge_sets() {
  elements.clear();
  for (ZRV2_hxb_loop_edge* e : edges_1) delete e;
  for (ZRV2_hxb_loop_edge* e : edges_2) delete e;
  edges_1.clear();
  edges_2.clear();
}

void ZRV2_hxb_loop_hub_g_node::free_run_builders() {
  for (ZRV2_ds_builder* b : run_copy_builders) zrv2_hub_free_builder(b);
  run_copy_builders.clear();
}

void ZRV2_hxb_loop_hub_g_node::erase() {
  free_edge_sets();
  movable.clear();
  fixed.clear();
  constraints.clear();
  chain_runs.clear();
  arc_runs.clear();
  end_runs.clear();
  zrv2_hub_free_builder(loop_copy_builder);
  loop_copy_builder = nullptr;
  free_run_builders();
  // The loop is detached only while it still names this hub, so a hub set on it in the meantime
  // stays in place.
  if (loop != nullptr && loop->hub == this) loop->set_hub(nullptr);
  loop = nullptr;
  ZRV2_g_node::erase();
}

// ---- Tolerances ----

double ZRV2_hxb_loop_hub_g_node::linear_resolution() const { return zrv2_linear_resolution(context); }

double ZRV2_hxb_loop_hub_g_node::angular_resolution() const { return zrv2_angular_resolution(context); }

double ZRV2_hxb_loop_hub_g_node::relative_tolerance() const { return zrv2_relative_tolerance(context); }

// A positive tolerance in the solve state wins; with no state, or with zero or less, the linear
// resolution is used. evaluate_constraints multiplies the result by the size of the target, so it
// acts there as a relative factor.
double ZRV2_hxb_loop_hub_g_node::size_tolerance() const {
  const ZRV2_solve_state* const state = solve_state();
  if (state != nullptr && state->size_tolerance > 0.0) return state->size_tolerance;
  return linear_resolution();
}

// ---- Small accessors ----

bool ZRV2_hxb_loop_hub_g_node::closed() const { return loop != nullptr && loop->closed != 0; }
// Without a loop the orientation reads 1, while the other accessors of this group read 0 or false.
int ZRV2_hxb_loop_hub_g_node::orientation() const { return loop != nullptr ? loop->orientation : 1; }
int ZRV2_hxb_loop_hub_g_node::value_from_profile() const { return loop != nullptr ? loop->third_flag : 0; }
bool ZRV2_hxb_loop_hub_g_node::is_length() const { return loop != nullptr && loop->is_length_loop() != 0; }
bool ZRV2_hxb_loop_hub_g_node::is_area() const { return loop != nullptr && loop->is_area_loop() != 0; }

ZRV2_hxb_provider* ZRV2_hxb_loop_hub_g_node::provider() const {
  return context != nullptr ? context->provider : nullptr;
}

// Marks, or with `set` false unmarks, the g node at the far end of each of the hub's links whose
// constraint is a loop spoke. Inactive links are visited too.
void ZRV2_hxb_loop_hub_g_node::mark_spoke_nodes(ZRV2_flag& flag, bool set) {
  for_all_links(end_links, [&](ZRV2_h_node* link) {
    if (link->node() == nullptr || link->node()->is_loop_spoke() == 0) return;
    ZRV2_g_node* const far = far_node(link);
    if (far == nullptr) return;
    if (set) flag.mark(far);
    else flag.clear_mark(far);
  });
}

// When the hub has no builder of its own, a node counts as its own copy; edge set 2 then names the
// same nodes as set 1.
ZRV2_g_node* ZRV2_hxb_loop_hub_g_node::copy_of(ZRV2_g_node* node) {
  ZRV2_ds_builder* const own = zrv2_hub_own_builder(this);
  if (own == nullptr || node == nullptr) return node;
  return zrv2_hub_find_copy(own, node);
}

// Only the head of r_links is looked at: an inactive head gives null even if links behind it are
// active. find_resolution_method tests the same head to choose kModeVariable.
ZRV2_g_node* ZRV2_hxb_loop_hub_g_node::variable_node() {
  if (r_links == nullptr || r_links->head == nullptr) return nullptr;
  auto* const link = static_cast<ZRV2_ap_node*>(r_links->head);
  if (!link->is_active() || link->node() == nullptr) return nullptr;
  return link->node()->variable_g_node();
}

// ---- Edge sets ----

std::vector<ZRV2_hxb_loop_edge*>* ZRV2_hxb_loop_hub_g_node::edge_set(int set) {
  // Set 0 is the loop's own edges, set 1 the same edges expressed in spoke nodes, set 2 the copies
  // of set 1. rebuild_edges fills 1 and 2 in step, so one index means the same edge in all three
  // until the loop's edges change.
  switch (set) {
    case 0:
      return loop != nullptr ? &loop->loop_edges : nullptr;
    case 1:
      return &edges_1;
    case 2:
      return &edges_2;
    default:
      return nullptr;
  }
}

void ZRV2_hxb_loop_hub_g_node::link_edges(std::vector<ZRV2_hxb_loop_edge*>& set) {
  const std::size_t n = set.size();
  for (std::size_t i = 0; i < n; ++i) {
    set[i]->next = i + 1 < n ? set[i + 1] : nullptr;
    set[i]->previous = i > 0 ? set[i - 1] : nullptr;
  }
  // A closed loop becomes a ring: with three edges, 2 leads on to 0 and 0 back to 2, and a single
  // edge is its own neighbour. A walk along `next` must therefore bring its own stop, since null
  // never comes.
  if (n > 0 && closed()) {
    set[n - 1]->next = set[0];
    set[0]->previous = set[n - 1];
  }
}

// Finds the marked spoke node that stands for a node of the loop, trying the closest relation
// first: the node itself, its attached nodes, its support partner, its identity cluster, the
// clusters of its attached nodes, and last the clusters of nodes reached over active links. The
// first hit wins. With no hit the result is null and the edge keeps an empty place, which the
// collecting methods skip.
ZRV2_g_node* ZRV2_hxb_loop_hub_g_node::map_to_spoke_node(ZRV2_g_node* node, ZRV2_flag& spoke_mark) {
  if (node == nullptr) return nullptr;
  if (spoke_mark.is_marked(node)) return node;
  for (int i = 0;; ++i) {
    // attached_node is read up to its first null, so nodes behind a gap in the numbering would not
    // be seen.
    ZRV2_g_node* const attached = node->attached_node(i);
    if (attached == nullptr) break;
    if (spoke_mark.is_marked(attached)) return attached;
  }
  if (ZRV2_g_node* const partner = node->support_partner(); partner != nullptr && spoke_mark.is_marked(partner))
    return partner;
  auto first_in_cluster = [&](ZRV2_g_node* g) -> ZRV2_g_node* {
    if (g == nullptr) return nullptr;
    ZRV2_stack<ZRV2_g_node> cluster;
    g->collect_identity_cluster(cluster, nullptr, 0);
    for (std::size_t i = 0; i < cluster.count(); ++i)
      if (spoke_mark.is_marked(cluster.at(i))) return cluster.at(i);
    return nullptr;
  };
  if (ZRV2_g_node* const found = first_in_cluster(node)) return found;
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = node->attached_node(i);
    if (attached == nullptr) break;
    if (ZRV2_g_node* const found = first_in_cluster(attached)) return found;
  }
  ZRV2_g_node* result = nullptr;
  for_active_links(node->end_links, [&](ZRV2_h_node* link) {
    // Later links are still visited, but the test keeps the first cluster hit and spares the
    // search for the rest.
    if (result == nullptr) result = first_in_cluster(far_node(link));
  });
  return result;
}

// Remakes sets 1 and 2 and the element table from the loop's edges. edges_built is 0 while this
// runs and becomes 1 only at the end; a hub without a loop returns true but leaves it at 0.
bool ZRV2_hxb_loop_hub_g_node::rebuild_edges() {
  edges_built = 0;
  free_edge_sets();
  if (loop == nullptr) return true;
  {
    ZRV2_auto_reset_flag spokes(this);
    mark_spoke_nodes(spokes, true);
    for (ZRV2_hxb_loop_edge* source : loop->loop_edges) {
      auto* const e1 = new ZRV2_hxb_loop_edge();
      e1->curve() = map_to_spoke_node(source->curve(), spokes);
      e1->start_point() = map_to_spoke_node(source->start_point(), spokes);
      e1->end_point() = map_to_spoke_node(source->end_point(), spokes);
      e1->sense() = source->sense();
      e1->start_link() = help_link(e1->curve(), e1->start_point());
      e1->end_link() = help_link(e1->curve(), e1->end_point());
      edges_1.push_back(e1);
      auto* const e2 = new ZRV2_hxb_loop_edge();
      // Copies are taken from the mapped nodes of e1, not from the source edge, so both sets
      // describe the same spoke nodes. The help links are searched again between the copies,
      // because a constraint found between the originals does not join them.
      e2->curve() = copy_of(e1->curve());
      e2->start_point() = copy_of(e1->start_point());
      e2->end_point() = copy_of(e1->end_point());
      e2->sense() = e1->sense();
      e2->start_link() = help_link(e2->curve(), e2->start_point());
      e2->end_link() = help_link(e2->curve(), e2->end_point());
      edges_2.push_back(e2);
    }
  }
  link_edges(edges_1);
  link_edges(edges_2);
  const std::size_t n = edges_1.size();
  // Sized in full before the loop below, which stores addresses of entries in other entries; a
  // later change of size could move the vector and leave those pointers dangling.
  elements.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_hxb_loop_edge* const e = edges_1[i];
    elements[i].curve = e->curve();
    elements[i].first_point = e->start_point();
    elements[i].second_point = e->end_point();
    // The neighbours' indices follow from the linking above (i - 1 and i + 1, round the ring when
    // closed); searching the set for each would cost the square of the loop's length.
    elements[i].first_linked = e->previous != nullptr ? &elements[i > 0 ? i - 1 : n - 1] : nullptr;
    // With four edges in a closed loop, element 3 leads on to element 0; in an open loop the last
    // edge has no next and the pointer stays null.
    elements[i].second_linked = e->next != nullptr ? &elements[i + 1 < n ? i + 1 : 0] : nullptr;
  }
  edges_built = 1;
  // Needs the finished set 1, and sets the flag on that set only; the edges of set 2 do not
  // receive it.
  mark_not_scalable_edges();
  return true;
}

void ZRV2_hxb_loop_hub_g_node::clear_edges() {
  free_edge_sets();
  edges_built = 0;
}

// Only curves with a dependent shape that are not splines are put to the trial; other edges keep
// the flag they were constructed with.
void ZRV2_hxb_loop_hub_g_node::mark_not_scalable_edges() {
  for (ZRV2_hxb_loop_edge* e : edges_1) {
    ZRV2_g_node* const curve = e->curve();
    if (curve == nullptr || !curve->has_dependent_shape() || curve->kind() == kGKindSpline) continue;
    e->not_scalable() = curve_scales_with_points(e, curve) ? 0 : 1;
  }
}

// Decides by trial whether a curve follows a stretch of its dependent nodes: sample it, move the
// nodes, refresh, sample again, move them back, compare. The trial works on the real geometry, so
// the nodes are displaced for its duration. A curve without geometry or limits cannot be sampled
// and counts as scaling.
bool ZRV2_hxb_loop_hub_g_node::curve_scales_with_points(ZRV2_hxb_loop_edge* edge, ZRV2_g_node* curve) {
  using namespace zrv2_hub;
  ZRV2_geometry* const g = curve->geometry_object();
  if (g == nullptr) return true;
  double upper = 0.0, lower = 0.0;
  if (!g->limits(upper, lower)) return true;
  constexpr int kSamples = 11;
  V before[kSamples], after[kSamples];
  // Ten steps between eleven samples, so both ends of the range are included: with limits 0 and 5
  // the samples lie at 0, 0.5, up to 5.
  const double step = (upper - lower) / 10.0;
  for (int i = 0; i < kSamples; ++i) g->evaluate(lower + i * step, &before[i], nullptr, nullptr, 1, 2);
  zrv2_run_frame frame;
  ZRV2_geometry* const sg = edge->start_point() != nullptr ? edge->start_point()->geometry_object() : nullptr;
  ZRV2_geometry* const eg = edge->end_point() != nullptr ? edge->end_point()->geometry_object() : nullptr;
  if (sg != nullptr && eg != nullptr) {
    V s, e;
    sg->point_position(s, 1);
    eg->point_position(e, 1);
    frame.point = s;
    frame.direction = unit(sub(e, s));
  } else {
    frame.point = before[0];
    // Without geometry on both end points the frame runs from the first sample to the middle one;
    // the last sample would be no use on a curve that ends where it starts.
    frame.direction = unit(sub(before[5], before[0]));
  }
  // Coinciding points give no direction, so the x axis stands in; the stretch needs some line to
  // measure from.
  if (len(frame.direction) == 0.0) frame.direction = V(1.0, 0.0);
  ZRV2_stack<ZRV2_g_node> group;
  curve->collect_dependent_nodes(group, 0);
  auto squash_group = [&](double factor) {
    bool ok = true;
    for (std::size_t i = 0; i < group.count(); ++i) {
      ZRV2_g_node* const member = group.at(i);
      ZRV2_geometry* const mg = member->geometry_object();
      if (mg == nullptr) continue;
      // The squash call stands before `&& ok` so that it runs even after an earlier failure. Every
      // point and line is then moved in both passes, and the second pass can undo the first.
      if (member->kind() == kGKindPoint) ok = squash_point(mg, frame, factor) && ok;
      else if (member->kind() == kGKindLine) ok = squash_line(mg, frame, factor) && ok;
    }
    // The members have moved but the curve has not been told; without this refresh the next
    // samples could still show the old shape.
    curve->refresh_from_application(1, 0);
    return ok;
  };
  const bool squashed = squash_group(1.5);
  for (int i = 0; i < kSamples; ++i) g->evaluate(lower + i * step, &after[i], nullptr, nullptr, 1, 2);
  // The inverse factor, since 1.5 times 2/3 is 1, takes the nodes back up to rounding. It must run
  // before any of the returns below, or the trial stretch would stay in the model.
  squash_group(2.0 / 3.0);
  if (!squashed) return false;
  const double eps = linear_resolution();
  for (int i = 0; i < kSamples; ++i) {
    const V f = foot(before[i], frame.point, frame.direction);
    // The stretch acts across the frame line only: the foot of the perpendicular stays and the
    // offset grows by half. A sample 4 away from the line is expected 6 away, on the same side.
    const V expected = add(f, mul(sub(before[i], f), 1.5));
    // Written as a negated "less than" so that a distance that is not a number also counts as a
    // failure.
    if (!(dist(expected, after[i]) < eps)) return false;
  }
  return true;
}

ZRV2_hxb_loop_edge* ZRV2_hxb_loop_hub_g_node::edge_at(int set, int i) {
  std::vector<ZRV2_hxb_loop_edge*>* const edges = edge_set(set);
  if (edges == nullptr || i < 0 || static_cast<std::size_t>(i) >= edges->size()) return nullptr;
  return (*edges)[static_cast<std::size_t>(i)];
}

int ZRV2_hxb_loop_hub_g_node::edge_index(const ZRV2_hxb_loop_edge* edge) const {
  for (std::size_t i = 0; i < edges_1.size(); ++i)
    if (edges_1[i] == edge) return static_cast<int>(i);
  return -1;
}

namespace {

// Role 0 is the curve, 1 the start point, 2 the end point; `role` is left untouched when nothing
// is found. The first edge in set order wins, so a point shared by edges 0 and 1 is reported as
// the end of edge 0, while the point closing a ring of several edges is reported as the start of
// edge 0.
ZRV2_hxb_loop_edge* find_in(const std::vector<ZRV2_hxb_loop_edge*>& edges, ZRV2_g_node* node, int* role) {
  if (node == nullptr) return nullptr;
  for (ZRV2_hxb_loop_edge* e : edges) {
    int r = -1;
    if (e->start_point() == node) r = 1;
    else if (e->curve() == node) r = 0;
    else if (e->end_point() == node) r = 2;
    if (r >= 0) {
      if (role != nullptr) *role = r;
      return e;
    }
  }
  return nullptr;
}

}  // namespace

ZRV2_hxb_loop_edge* ZRV2_hxb_loop_hub_g_node::find_edge_of_node(ZRV2_g_node* node, int* role) {
  return find_in(edges_1, node, role);
}

ZRV2_hxb_loop_edge* ZRV2_hxb_loop_hub_g_node::find_loop_edge_of_node(ZRV2_g_node* node, int* role) {
  return loop != nullptr ? find_in(loop->loop_edges, node, role) : nullptr;
}

// Empty places in an edge are skipped, but a missing edge makes the answer false. A node must be
// both fixed and of a public kind. With an edge count of zero the answer is true.
bool ZRV2_hxb_loop_hub_g_node::all_edges_fixed(int set) {
  for (int i = 0; i < edge_count(); ++i) {
    ZRV2_hxb_loop_edge* const e = edge_at(set, i);
    if (e == nullptr) return false;
    for (ZRV2_g_node* g : {e->start_point(), e->curve(), e->end_point()}) {
      if (g == nullptr) continue;
      if (g->fixity != kFixityFixed || !is_public_kind(g->kind())) return false;
    }
  }
  return true;
}

// ---- Node collections ----

void ZRV2_hxb_loop_hub_g_node::collect_loop_nodes(ZRV2_stack<ZRV2_g_node>& stack) {
  // Pushes each node once. The points and curves of all edges come first, the dependent nodes of
  // the curves after them, so a dependent node that is also a loop point keeps its place in the
  // first part.
  ZRV2_auto_reset_flag seen(this);
  for (ZRV2_hxb_loop_edge* e : edges_1)
    for (ZRV2_g_node* g : {e->start_point(), e->curve(), e->end_point()}) {
      if (g == nullptr || seen.is_marked(g)) continue;
      seen.mark(g);
      stack.push(g);
    }
  for (ZRV2_hxb_loop_edge* e : edges_1) {
    ZRV2_g_node* const curve = e->curve();
    if (curve == nullptr || !curve->has_dependent_shape()) continue;
    ZRV2_stack<ZRV2_g_node> group;
    curve->collect_dependent_nodes(group, 0);
    for (std::size_t i = 0; i < group.count(); ++i) {
      ZRV2_g_node* const g = group.at(i);
      if (g == nullptr || seen.is_marked(g)) continue;
      seen.mark(g);
      stack.push(g);
    }
  }
}

// Later means a strictly higher resolve index in another group. For a hub group at index 3, a node
// whose owner has 5 is later, one with 3 is not. Subdiagram nodes never count as later, whatever
// their index.
bool ZRV2_hxb_loop_hub_g_node::node_resolved_later(ZRV2_g_node* group, ZRV2_g_node* node) {
  if (group == nullptr || node == nullptr) return false;
  ZRV2_g_node* const own = resolving_group(node);
  return own != group && own->resolve_index > group->resolve_index && !in_subdiagram(node);
}

// An edge is later only if all the nodes it has are; one node resolved before or with the group is
// enough for false. Empty places do not count against it.
bool ZRV2_hxb_loop_hub_g_node::edge_resolved_later(ZRV2_g_node* group, int i) {
  ZRV2_hxb_loop_edge* const e = edge_at(1, i);
  if (e == nullptr) return false;
  for (ZRV2_g_node* g : {e->start_point(), e->curve(), e->end_point()})
    if (g != nullptr && !node_resolved_later(group, g)) return false;
  return true;
}

// An index below 1 gives false and leaves the stack as it was, since there is no order to compare
// with. Callers here ignore the result and then simply work on an empty list.
bool ZRV2_hxb_loop_hub_g_node::collect_nodes_resolved_no_later(ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_g_node* const group = resolving_group(this);
  if (group->resolve_index < 1) return false;
  ZRV2_stack<ZRV2_g_node> nodes;
  collect_loop_nodes(nodes);
  for (std::size_t i = 0; i < nodes.count(); ++i)
    if (!node_resolved_later(group, nodes.at(i))) stack.push(nodes.at(i));
  return true;
}

// The exact complement of collect_nodes_resolved_no_later: both split collect_loop_nodes by the
// same test, so a loop node lands in one of the two and not in both.
bool ZRV2_hxb_loop_hub_g_node::collect_nodes_resolved_later(ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_g_node* const group = resolving_group(this);
  if (group->resolve_index < 1) return false;
  ZRV2_stack<ZRV2_g_node> nodes;
  collect_loop_nodes(nodes);
  for (std::size_t i = 0; i < nodes.count(); ++i)
    if (node_resolved_later(group, nodes.at(i))) stack.push(nodes.at(i));
  return true;
}

bool ZRV2_hxb_loop_hub_g_node::constraints_satisfied() {
  for (std::size_t i = 0; i < constraints.count(); ++i)
    if (constraints.at(i)->check_satisfied(context, 0) == 0) return false;
  return true;
}

// Appends to `out` without clearing it. Without a builder the node itself is the only entry, in
// line with copy_of.
bool ZRV2_hxb_loop_hub_g_node::collect_copy_nodes(ZRV2_g_node* node, std::vector<ZRV2_g_node*>& out) {
  if (node == nullptr) return false;
  if (zrv2_hub_own_builder(this) == nullptr) {
    out.push_back(node);
    return true;
  }
  return zrv2_hub_collect_connected(node, out);
}

// Splits the loop's nodes into movable and fixed and then gathers the constraints among them. The
// three lists are the input of planning, priority, resolution and the rigid check, so those work
// on the state of the last call.
bool ZRV2_hxb_loop_hub_g_node::collect_movable_nodes() {
  movable.clear();
  fixed.clear();
  constraints.clear();
  {
    ZRV2_auto_reset_flag seen(this);
    for (ZRV2_hxb_loop_edge* e : edges_1)
      for (ZRV2_g_node* g : {e->start_point(), e->end_point(), e->curve()}) {
        if (g == nullptr || seen.is_marked(g)) continue;
        seen.mark(g);
        // The curve's class also decides for its dependent nodes, which are not tested one by one.
        // The end points of the edge come before the curve, so they are already marked and keep
        // their own class even when they belong to that group.
        ZRV2_stack<ZRV2_g_node>& target = zrv2_is_loop_movable(g) ? movable : fixed;
        target.push(g);
        if (g != e->curve() || !g->has_dependent_shape()) continue;
        ZRV2_stack<ZRV2_g_node> group;
        g->collect_dependent_nodes(group, 0);
        for (std::size_t i = 0; i < group.count(); ++i) {
          ZRV2_g_node* const member = group.at(i);
          if (member == nullptr || seen.is_marked(member)) continue;
          seen.mark(member);
          target.push(member);
        }
      }
  }
  collect_loop_constraints();
  return true;
}

void ZRV2_hxb_loop_hub_g_node::collect_loop_constraints() {
  ZRV2_auto_reset_flag free_mark(this);
  for (std::size_t i = 0; i < movable.count(); ++i) free_mark.mark(movable.at(i));
  ZRV2_auto_reset_flag pushed(this);
  auto scan = [&](ZRV2_g_node* g) {
    for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      // Left out are constraints whose links are both inactive and the spokes, which are loop
      // constraints themselves and not conditions on the nodes.
      if (d == nullptr || zrv2_walk::both_links_inactive(link) || d->is_loop_spoke() != 0) return;
      ZRV2_g_node* const far = far_node(link);
      // The far end must be movable. A constraint between a movable and a fixed node is thus found
      // from the fixed side, one between two movable nodes from either side but pushed once, and
      // one leading from a movable node out of the loop is not taken.
      if (far == nullptr || !free_mark.is_marked(far) || pushed.is_marked(d)) return;
      pushed.mark(d);
      constraints.push(d);
    });
  };
  for (std::size_t i = 0; i < movable.count(); ++i) scan(movable.at(i));
  for (std::size_t i = 0; i < fixed.count(); ++i) scan(fixed.at(i));
}

bool ZRV2_hxb_loop_hub_g_node::build_loop_copies() {
  // A builder builds once: every plan gets a fresh one, and one that fails to build is not kept
  // (the solve then works without copies).
  zrv2_hub_free_builder(loop_copy_builder);
  loop_copy_builder = zrv2_hub_make_builder(this);
  if (zrv2_hub_build_for_edges(loop_copy_builder, fixed, movable)) return true;
  zrv2_hub_free_builder(loop_copy_builder);
  loop_copy_builder = nullptr;
  return false;
}

// Makes one builder per chain run, with the run's outer points as boundary. A run that fails is
// skipped and turns the result false, while the others are still built; run_copy_builders holds
// only the successes, so its positions need not match those of chain_runs.
bool ZRV2_hxb_loop_hub_g_node::build_run_copies() {
  bool all = true;
  for (const ZRV2_hxb_loop_run& run : chain_runs) {
    ZRV2_stack<ZRV2_g_node> boundary, nodes;
    ZRV2_auto_reset_flag seen(this);
    ZRV2_g_node* const first_start = run.first != nullptr ? run.first->start_point() : nullptr;
    ZRV2_g_node* const last_end = run.last != nullptr ? run.last->end_point() : nullptr;
    const bool open = !closed();
    const bool at_first = !edges_1.empty() && run.first == edges_1.front();
    const bool at_last = !edges_1.empty() && run.last == edges_1.back();
    auto add_boundary = [&](ZRV2_g_node* g, bool skip) {
      if (g == nullptr || skip || seen.is_marked(g)) return;
      seen.mark(g);
      boundary.push(g);
    };
    // In an open loop the outermost point has no neighbouring edge, so when it can move it is not
    // held as boundary. `seen` keeps a run that starts and ends at the same point from listing it
    // twice.
    add_boundary(first_start, open && at_first && zrv2_is_loop_movable(first_start));
    add_boundary(last_end, open && at_last && zrv2_is_loop_movable(last_end));
    ZRV2_auto_reset_flag in_run(this);
    for (ZRV2_hxb_loop_edge* e = run.first; e != nullptr; e = e->next) {
      for (ZRV2_g_node* g : {e->start_point(), e->curve(), e->end_point()})
        if (g != nullptr && !in_run.is_marked(g)) {
          in_run.mark(g);
          nodes.push(g);
        }
      // Tested after the edge's nodes are taken, so the last edge is included; in a closed loop
      // this is the only way out.
      if (e == run.last) break;
    }
    ZRV2_ds_builder* const builder = zrv2_hub_make_builder(this);
    if (builder != nullptr && zrv2_hub_build_for_edges(builder, boundary, nodes)) {
      run_copy_builders.push_back(builder);
    } else {
      zrv2_hub_free_builder(builder);
      all = false;
    }
  }
  return all;
}

// The movable share of the nodes minus the number of supported nodes. With 3 movable and 1 fixed
// node the value is 0.75, and with two of them supported it is -1.25. As the share is at most 1, a
// single supported node already brings the value to 0 or below. The counts come from the last
// collect_movable_nodes.
double ZRV2_hxb_loop_hub_g_node::resolution_priority() {
  const double m = static_cast<double>(movable.count());
  const double f = static_cast<double>(fixed.count());
  // Also keeps the division below from being 0 by 0.
  if (m + f == 0.0) {
    set_solve_value(kEmptyPriority);
    return kEmptyPriority;
  }
  ZRV2_stack<ZRV2_g_node> nodes;
  collect_loop_nodes(nodes);
  int supported = 0;
  for (std::size_t i = 0; i < nodes.count(); ++i) {
    ZRV2_g_node* const g = nodes.at(i);
    if (g->support_mode() != 0 || g->support_partner() != nullptr) ++supported;
  }
  const double priority = m / (m + f) - static_cast<double>(supported);
  set_solve_value(priority);
  return priority;
}

double ZRV2_hxb_loop_hub_g_node::compute_loop_value() { return resolution_priority(); }

// ---- Resolution ----

bool ZRV2_hxb_loop_hub_g_node::node_free(ZRV2_g_node* node, ZRV2_flag& free) const {
  return node != nullptr && free.is_marked(node);
}

int ZRV2_hxb_loop_hub_g_node::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>*, int) {
  if (node_out != nullptr) *node_out = this;
  // With the first r link inactive the hub has nothing to drive: the lists are emptied, so resolve
  // moves no members, and evaluate_constraints returns 1 for this mode without solving.
  if (r_links != nullptr && r_links->head != nullptr && !static_cast<ZRV2_ap_node*>(r_links->head)->is_active()) {
    movable.clear();
    fixed.clear();
    constraints.clear();
    mode = kModeVariable;
    return kHubMethod;
  }
  if (!collect_movable_nodes()) return 0;
  // Both planners read which nodes may move from these marks, so they must be set after the
  // collection and before planning. Uniform scaling is tried first; reshaping runs are planned
  // only if it does not apply, and if they fail too no method is found.
  ZRV2_auto_reset_flag free(this);
  for (std::size_t i = 0; i < movable.count(); ++i) free.mark(movable.at(i));
  // A loop without edges plans with mode 0: the method is found, the evaluation then fails.
  // A builder that fails to build is not kept (build_loop_copies and build_run_copies free it), so
  // the solve never works over half-made copies: without them it works on the loop's own nodes.
  if (plan_uniform_scaling(free)) {
    build_loop_copies();
  } else {
    if (!plan_reshaping_runs(free)) return 0;
    build_loop_copies();
    build_run_copies();
  }
  return kHubMethod;
}

int ZRV2_hxb_loop_hub_g_node::mark_resolved(ZRV2_g_node**, int, int) { return -1; }

ZRV2_g_node* ZRV2_hxb_loop_hub_g_node::requeue_for_resolution(ZRV2_node_list*) { return nullptr; }

int ZRV2_hxb_loop_hub_g_node::resolve(ZRV2_node_list* resolved, ZRV2_node_list* unknown,
                                      ZRV2_node_list* kit_constraints) {
  // Raises the hub's resolving flag for the whole call and lowers it on every way out, the return
  // of the base call included.
  struct Resolving {
    std::uint8_t& flag;
    explicit Resolving(std::uint8_t& f) : flag(f) { flag = 1; }
    ~Resolving() { flag = 0; }
  } scope(resolving);
  // Two passes, so that all members with a dependent shape are resolved before the others. The
  // marks are reset only after both passes, and the hub itself is resolved last through the base
  // class.
  for (std::size_t i = 0; i < movable.count(); ++i)
    if (movable.at(i)->has_dependent_shape()) movable.at(i)->resolve(resolved, unknown, kit_constraints);
  for (std::size_t i = 0; i < movable.count(); ++i)
    if (!movable.at(i)->has_dependent_shape()) movable.at(i)->resolve(resolved, unknown, kit_constraints);
  for (std::size_t i = 0; i < movable.count(); ++i) {
    movable.at(i)->set_solve_mark(-1);
    movable.at(i)->set_reset_flag(0, 0, 1);
  }
  return ZRV2_g_node::resolve(resolved, unknown, kit_constraints);
}

int ZRV2_hxb_loop_hub_g_node::evaluate_constraints() {
  bool solved = false;
  double reached = 0.0;
  switch (mode) {
    case kModeVariable:
    case kModeDirect:
      return 1;
    case kModeScaling:
      solved = solve_by_scaling(1, &reached);
      break;
    case kModeReshaping:
      solved = solve_by_reshaping(1, &reached);
      break;
    default:
      solved = false;
      break;
  }
  int level = 0;
  if (solved) {
    // Level 2 means within the size tolerance, level 1 only within linear resolution. For areas
    // the roots are compared, which makes them lengths. Target 100 and reached 100.1 differ by
    // 0.1: a size tolerance of 0.02 allows 10 times 0.02, or 0.2, giving level 2. With 0.001 the
    // limit is 0.01 and fails, but the roots differ by about 0.005, so a linear resolution of 0.01
    // gives level 1.
    const double t = target_value();
    const double d = std::fabs(t - reached);
    const double s = is_area() ? std::sqrt(std::fabs(t)) : t;
    const double eps = linear_resolution();
    if (d < s * size_tolerance()) level = 2;
    else if (d < eps || (is_area() && std::fabs(std::sqrt(std::fabs(t)) - std::sqrt(std::fabs(reached))) < eps))
      level = 1;
  }
  ZRV2_stack<ZRV2_g_node> earlier;
  collect_nodes_resolved_no_later(earlier);
  // The level goes to the hub and to the loop nodes resolved before or with it; nodes resolved
  // later are left out.
  lower_mode_level(level);
  for (std::size_t i = 0; i < earlier.count(); ++i) earlier.at(i)->lower_mode_level(level);
  // A solver that reported success still fails here if the value it reached misses the target by
  // more than both tolerances.
  if (level == 0) return 0;
  mark_under_defined();
  for (std::size_t i = 0; i < earlier.count(); ++i) earlier.at(i)->mark_under_defined();
  return solved ? 1 : 0;
}

// kModeDirect makes evaluate_constraints return 1 without running a solver.
void ZRV2_hxb_loop_hub_g_node::set_resolved_directly() {
  mode = kModeDirect;
  ZRV2_g_node::set_resolved_directly();
}

// The status spreads to the loop nodes resolved before or with the hub; those resolved later keep
// theirs.
void ZRV2_hxb_loop_hub_g_node::mark_not_consistent() {
  set_status(NOT_CONSISTENT_DIMENSIONS, 0);
  ZRV2_stack<ZRV2_g_node> earlier;
  collect_nodes_resolved_no_later(earlier);
  for (std::size_t i = 0; i < earlier.count(); ++i) earlier.at(i)->set_status(NOT_CONSISTENT_DIMENSIONS, 0);
  ZRV2_g_node::mark_not_consistent();
}

// Every constraint, movable node, fixed node and r link constraint must accept the context. The
// first refusal ends the check with 0, and a null entry in one of the three lists counts as a
// refusal; members visited before it have already been handed the context.
int ZRV2_hxb_loop_hub_g_node::check_rigid_collection(ZRV2_lc_collection_context& context) {
  for (std::size_t i = 0; i < constraints.count(); ++i)
    if (constraints.at(i) == nullptr || constraints.at(i)->collect_rigid_member(context) == 0) return 0;
  for (std::size_t i = 0; i < movable.count(); ++i)
    if (movable.at(i) == nullptr || movable.at(i)->visit_for_rigid_collection(context) == 0) return 0;
  for (std::size_t i = 0; i < fixed.count(); ++i)
    if (fixed.at(i) == nullptr || fixed.at(i)->visit_for_rigid_collection(context) == 0) return 0;
  int ok = 1;
  zrv2_walk::for_all_links<ZRV2_ap_node>(r_links, [&](ZRV2_ap_node* link) {
    // The link walk cannot be left early, so `ok` keeps further members from being asked after a
    // refusal.
    if (ok != 0 && link->node() != nullptr && link->node()->collect_rigid_member(context) == 0) ok = 0;
  });
  return ok;
}
