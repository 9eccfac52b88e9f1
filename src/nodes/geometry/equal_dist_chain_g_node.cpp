// The equal-distance chain node and the chain search of an equal-distance group.

#include "nodes/geometry/equal_dist_chain_g_node.h"
#include "nodes/component_walk.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/all_connected_search.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/e_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// The method code of a group that resolves as an equal-distance chain.
constexpr int kChainMethod = 19;
// Relation bit of the identity paths between two copies of one chain point.
constexpr int kIdentityRelation = ZRV2_d_node::kRelationLocation;

// Entry k in push order (the oldest entry first).
ZRV2_h_node* in_order(const ZRV2_stack<ZRV2_h_node>& stack, int k) {
  // Index 0 of the stack is its newest entry, so push order counts from the other end: with three
  // entries, k = 0 reads at(2) and k = 2 reads at(0). A k outside the stack gives null.
  return k >= 0 && static_cast<std::size_t>(k) < stack.count() ? stack.at(stack.count() - 1 - k) : nullptr;
}

// Copies `from` into `to` keeping the push order.
void copy_in_order(const ZRV2_stack<ZRV2_h_node>& from, ZRV2_stack<ZRV2_h_node>& to) {
  // Starting at the oldest entry makes the target's push order match the source's. Entries already
  // in the target stay below the copied ones.
  for (std::size_t i = from.count(); i-- > 0;) to.push(from.at(i));
}

void clear(ZRV2_stack<ZRV2_h_node>& stack) {
  while (!stack.empty()) stack.pop();
}

ZRV2_vector_2d position_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->point_position(p, 1);
  return p;
}

ZRV2_vector_2d centre_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}

// A zero-length vector has no direction, so it gives (1, 0) instead of dividing by zero; (3, 4)
// gives (0.6, 0.8).
ZRV2_vector_2d unit(double x, double y) {
  const double length = std::hypot(x, y);
  return length > 0.0 ? ZRV2_vector_2d(x / length, y / length) : ZRV2_vector_2d(1.0, 0.0);
}

using zrv2_kinds::is_circle_kind;

// The two carrier shapes match the two placement formulas in evaluate_constraints, which treats
// every carrier that is not a line as a circle.
bool is_carrier_kind(int kind) { return kind == kGKindLine || is_circle_kind(kind); }

bool has_cf_nodes(const ZRV2_g_node* g) { return g->cf_links != nullptr && g->cf_links->total_count > 0; }

bool member_of(ZRV2_d_node* d, ZRV2_g_node* group) { return d != nullptr && d->get_equal_group_node() == group; }

// Runs over the chain links first and the carrier links after them, both in push order.
template <class F>
void for_each_link(ZRV2_equal_dist_chain_g_node* node, F&& f) {
  for (int k = 0; k < node->link_count(); ++k) f(node->chain_link(k));
  for (std::size_t k = 0; k < node->carrier_links.count(); ++k) f(node->carrier_link(static_cast<int>(k)));
}

}  // namespace

// ---- The chain node ----

ZRV2_equal_dist_chain_g_node::ZRV2_equal_dist_chain_g_node(ZRV2_node_list* list,
                                                           const ZRV2_stack<ZRV2_h_node>& chain_links_,
                                                           const ZRV2_stack<ZRV2_h_node>& carrier_links_,
                                                           ZRV2_model_statistics* statistics,
                                                           ZRV2_manager_globals* context)
    : ZRV2_g_node(nullptr, list, kGKindNotGeometry, statistics, context, 0, 0, 0, 0) {
  // The stacks are copied, so the node does not depend on the caller's stacks living on; the
  // entries remain the same link objects.
  copy_in_order(chain_links_, chain_links);
  copy_in_order(carrier_links_, carrier_links);
  // The direction is read once, from the positions at construction, and evaluate_constraints later
  // uses it to pick one of the two arcs between the end points. A line carrier keeps the value 1,
  // which its formula does not read.
  counter_clockwise = 1;
  ZRV2_g_node* const k = carrier();
  if (k == nullptr || !is_circle_kind(k->kind()) || link_count() < 1) return;
  const ZRV2_vector_2d o = centre_of(k);
  const ZRV2_vector_2d p0 = position_of(point(0));
  const ZRV2_vector_2d p1 = position_of(point(1));
  const ZRV2_vector_2d u = unit(p0.x - o.x, p0.y - o.y);
  const ZRV2_vector_2d w = unit(p1.x - o.x, p1.y - o.y);
  const double angular = zrv2_angular_resolution(this->context);
  // The cross product of the unit directions to points 0 and 1 is the sine of the angle between
  // them. From (1, 0) to (0, -1) it is -1, so the chain runs clockwise. Directions parallel within
  // the angular resolution keep the counter-clockwise default.
  if (u.x * w.y - u.y * w.x < -angular) counter_clockwise = 0;
}

ZRV2_h_node* ZRV2_equal_dist_chain_g_node::chain_link(int k) const { return in_order(chain_links, k); }

ZRV2_h_node* ZRV2_equal_dist_chain_g_node::carrier_link(int k) const { return in_order(carrier_links, k); }

// n links join n + 1 points. Points 0 to n - 1 are the owners of their links and point n is the
// far end of the last link: with three links, point 3 is the far end of link 2. This relies on
// every link having been stored from its near side, as the chain search does.
ZRV2_g_node* ZRV2_equal_dist_chain_g_node::point(int k) const {
  const int n = link_count();
  if (k < 0 || k > n || n == 0) return nullptr;
  if (k < n) return chain_link(k)->owner_node();
  return far_node(chain_link(n - 1));
}

// The first carrier link stands for all of them. The others may lead to a different copy of the
// carrier, since the search also accepts a member of its identity class.
ZRV2_g_node* ZRV2_equal_dist_chain_g_node::carrier() const { return far_node(carrier_link(0)); }

int ZRV2_equal_dist_chain_g_node::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  if (strategy == nullptr) return 0;
  const int answer = visit_without_neighbours(strategy->visitor, via);
  if (answer != 0) return answer;
  // Only the inner points 1 to n - 1 are passed on, each with the chain link it owns; the two end
  // points are left out.
  for (int k = 1; k < link_count(); ++k)
    if (ZRV2_g_node* const p = point(k)) strategy->visit_via(p, chain_link(k));
  return 0;
}

void ZRV2_equal_dist_chain_g_node::set_not_consistent_status() { set_not_consistent_code(not_consistent_code()); }

// UNKNOWN is handled by the base class alone. Any other code also lowers the status of the
// identity constraints that hold the inner points' copies together.
int ZRV2_equal_dist_chain_g_node::set_not_consistent_code(int code) {
  if (code == UNKNOWN) {
    ZRV2_g_node::set_not_consistent_status();
    return code;
  }
  for (int k = 1; k < link_count(); ++k) {
    // Two successive links may meet at different copies of one chain point: a is where link k - 1
    // arrives, b is where link k leaves. If they are the same node there is no identity path to
    // lower.
    ZRV2_g_node* const a = far_node(chain_link(k - 1));
    ZRV2_g_node* const b = chain_link(k)->owner_node();
    if (a == nullptr || b == nullptr || a == b) continue;
    // The mark lives for one junction, so the marks of one path search do not block the next.
    ZRV2_auto_reset_flag mark(pool_of(a));
    if (!usable(mark)) continue;
    ZRV2_stack<ZRV2_d_node> path;
    if (a->find_relation_path(b, kIdentityRelation, path, mark, nullptr, 0, 1) == 0) continue;
    for (std::size_t i = 0; i < path.count(); ++i) path.at(i)->lower_status(code);
  }
  return code;
}

int ZRV2_equal_dist_chain_g_node::collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) {
  // Point 1 speaks for the whole chain here and in reset_transforms. It is an inner point in every
  // chain the search accepts, because that needs more than two links.
  ZRV2_g_node* const p = point(1);
  return p != nullptr ? p->collect_not_changed_region(stack) : 0;
}

void ZRV2_equal_dist_chain_g_node::reset_transforms() {
  if (ZRV2_g_node* const p = point(1)) p->reset_transforms();
}

// Lowers the inner points first, then spreads the code from the links those points own. Link 0 is
// left out because its owner is an end point.
void ZRV2_equal_dist_chain_g_node::mark_not_consistent_region() {
  const int code = not_consistent_code();
  for (int k = 1; k < link_count(); ++k)
    if (ZRV2_g_node* const p = point(k)) p->lower_status(code);
  ZRV2_stack<ZRV2_h_node> links;
  for (int k = 1; k < link_count(); ++k) links.push(chain_link(k));
  spread_not_consistent(links, code);
}

// There is nothing to choose between, since the constructor has already settled the direction; the
// optional output reports a valid answer.
int ZRV2_equal_dist_chain_g_node::choose_solution(int* code_valid) {
  if (code_valid != nullptr) *code_valid = 1;
  return 0;
}

// The end points stay where they are and the inner points are moved to equal steps between them,
// along the line or the arc. The answer is 1 when the carrier constraints hold afterwards, and 0
// when one fails or the carrier or its geometry is absent, in which case no point has moved.
int ZRV2_equal_dist_chain_g_node::evaluate_constraints(evaluate_record& record) {
  const int n = link_count();
  ZRV2_g_node* const k_node = carrier();
  if (n < 1 || k_node == nullptr) return 0;
  // 1.
  const ZRV2_vector_2d p0 = position_of(point(0));
  const ZRV2_vector_2d pn = position_of(point(n));
  const double relative = zrv2_relative_tolerance(context);
  ZRV2_solve_state* const state = solve_state();
  const double size_tolerance = zrv2_size_tolerance(state);
  // 2-3.
  const bool line = k_node->kind() == kGKindLine;
  ZRV2_vector_2d o;
  ZRV2_vector_2d u;
  double radius = 0.0;
  double sweep = 0.0;
  if (!line) {
    ZRV2_geometry* const kg = k_node->geometry_object();
    if (kg == nullptr) return 0;
    o = centre_of(k_node);
    radius = kg->circle_radius(1);
    u = unit(p0.x - o.x, p0.y - o.y);
    const ZRV2_vector_2d w = unit(pn.x - o.x, pn.y - o.y);
    // The arctangent of cross and dot product gives the signed angle from the first end point to
    // the last, between -pi and pi. The next two steps turn it into the sweep in the chain's
    // direction. For u = (1, 0) and w = (0, -1) it is -pi/2: counter-clockwise becomes 3pi/2,
    // clockwise goes back to -pi/2.
    sweep = std::atan2(u.x * w.y - u.y * w.x, u.x * w.x + u.y * w.y);
    if (sweep < 0.0) sweep += zrv2_numeric::kTwoPi;
    if (counter_clockwise == 0) sweep -= zrv2_numeric::kTwoPi;
  }
  // 4.
  bool changed = false;
  for (int k = 1; k < n; ++k) {
    ZRV2_g_node* const p = point(k);
    if (p == nullptr) continue;
    ZRV2_vector_2d target;
    if (line) {
      // The cast keeps the division from being an integer one, which would give 0 for every inner
      // point. With n = 4 and ends (0, 0) and (8, 0), point 1 lands on (2, 0).
      const double f = static_cast<double>(k) / n;
      target = ZRV2_vector_2d(p0.x + (pn.x - p0.x) * f, p0.y + (pn.y - p0.y) * f);
    } else {
      // The product with the double sweep is formed first, so no integer division occurs. A sweep
      // of -pi/2 over three links puts the inner points at -pi/6 and -pi/3.
      const double a = sweep * k / n;
      const double c = std::cos(a);
      const double s = std::sin(a);
      // Rotates the direction of the first end point by a, then scales it by the radius and shifts
      // it to the centre.
      target = ZRV2_vector_2d(o.x + radius * (c * u.x - s * u.y), o.y + radius * (s * u.x + c * u.y));
    }
    const ZRV2_vector_2d at = position_of(p);
    ZRV2_transform_2d t;
    t.set_translation(ZRV2_vector_2d(target.x - at.x, target.y - at.y));
    ZRV2_auto_reset_flag mark(pool_of(this));
    // All identity copies of the point get the same translation; moving only p would pull it away
    // from them.
    zrv2_move_with_identity_cluster(p, t, mark);
    // Changes are recorded only when the record asks for it, and a move within the tolerances does
    // not count.
    if (record.argument != 0 && !t.is_identity(relative, size_tolerance)) changed = true;
  }
  // 5.
  int result = 1;
  // Runs after the loop above, so that every inner point is at its new place when the constraints
  // are tested. The first failure ends the test.
  for (std::size_t k = 0; k < carrier_links.count() && result != 0; ++k) {
    ZRV2_d_node* const d = constraint_of(carrier_link(static_cast<int>(k)));
    if (d != nullptr && d->check_satisfied(context, 0) == 0) result = 0;
  }
  // 6.
  mark_under_defined();
  if (changed) mark_modified();
  // 7.
  return result;
}

void ZRV2_equal_dist_chain_g_node::mark_under_defined() { notify_constraints_164(); }

void ZRV2_equal_dist_chain_g_node::notify_constraints() {
  for (int k = 0; k < link_count(); ++k)
    if (ZRV2_d_node* const d = constraint_of(chain_link(k))) d->reactivate_ends();
}

// Each link is switched off before its own constraint is notified. notify_equal_groups_2 is the
// counterpart that switches the links on again, in the same order.
void ZRV2_equal_dist_chain_g_node::notify_equal_groups_1() {
  for_each_link(this, [](ZRV2_h_node* link) {
    link->deactivate();
    if (ZRV2_d_node* const d = constraint_of(link)) d->equal_group_notify_1();
  });
}

void ZRV2_equal_dist_chain_g_node::notify_equal_groups_2() {
  for_each_link(this, [](ZRV2_h_node* link) {
    link->activate();
    if (ZRV2_d_node* const d = constraint_of(link)) d->equal_group_notify_2();
  });
}

// Compares by identity over chain and carrier links alike; a null constraint is never held.
int ZRV2_equal_dist_chain_g_node::holds_chain_constraint(ZRV2_v_node* constraint) {
  int held = 0;
  for_each_link(this, [&](ZRV2_h_node* link) {
    if (constraint != nullptr && link->node() == constraint) held = 1;
  });
  return held;
}

void ZRV2_equal_dist_chain_g_node::release_chain_nodes() {
  for_each_link(this, [](ZRV2_h_node* link) { link->deactivate(); });
}

void ZRV2_equal_dist_chain_g_node::reattach_chain_nodes() {
  for_each_link(this, [](ZRV2_h_node* link) { link->activate(); });
}

// The shared component walk knows the chain's steps (its two end points and its carrier links), so
// a chain met deep in a component and a chain the walk starts from go the same way.
int ZRV2_equal_dist_chain_g_node::collect_component(ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_g_node* from,
                                                    ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& visited, int start,
                                                    ZRV2_stack<ZRV2_h_node>* links) {
  // The walk knows this kind's steps and keeps its levels on the heap.
  return zrv2_collect_component_walk(this, boundary, from, mark, visited, start, links);
}

int ZRV2_equal_dist_chain_g_node::collect_component_flagged(ZRV2_stack<ZRV2_g_node>& boundary,
                                                            ZRV2_stack<ZRV2_h_node>* links) {
  // The visited stack and the mark belong to this call alone, so the caller gets only the boundary
  // and the links. Without a usable mark the answer is 0 and nothing is collected.
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return 0;
  ZRV2_stack<ZRV2_g_node> visited;
  return collect_component(boundary, nullptr, mark, visited, 1, links);
}

void zrv2_move_with_identity_cluster(ZRV2_g_node* node, const ZRV2_transform_2d& transform, ZRV2_flag& mark) {
  if (node == nullptr || mark.is_marked(node)) return;
  // A work stack, not recursion: an identity chain may be as long as the host makes it.
  ZRV2_stack<ZRV2_g_node> work;
  // Nodes are marked when pushed, not when popped. In a ring of identities a node can be reached
  // from two sides, and without this it would be translated twice.
  mark.mark(node);
  work.push(node);
  while (ZRV2_g_node* const g = work.pop()) {
    if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->apply_transform(transform, 1);
    for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      // Only identity constraints carry the move onward, and not across one whose two links are
      // both inactive.
      if (!is_identity(constraint_of(link)) || both_links_inactive(link)) return;
      ZRV2_g_node* const far = far_node(link);
      if (far == nullptr || mark.is_marked(far)) return;
      mark.mark(far);
      work.push(far);
    });
  }
}

// ---- The chain search ----

ZRV2_equal_distance_chain_search::ZRV2_equal_distance_chain_search(ZRV2_g_node* group_, std::uint32_t* pool)
    : group(group_), flag(pool) {}

// A chain end is a point with exactly one equality constraint belonging to this group; an inner
// point has two. Equalities of other groups are not counted.
int ZRV2_equal_distance_chain_search::is_chain_end(ZRV2_g_node* p) {
  if (p == nullptr || p->kind() != kGKindPoint) return 0;
  ZRV2_stack<ZRV2_h_node> equality;
  p->collect_equality_constraints(equality);
  int count = 0;
  for (std::size_t i = 0; i < equality.count(); ++i)
    if (member_of(constraint_of(equality.at(i)), group)) ++count;
  return count == 1 ? 1 : 0;
}

// Answers 1 when any node of the identity cluster is fixed, frozen or has cf links, and leaves the
// cluster's non-identity links in work. The marks it sets stay on for the rest of the search,
// which is how walk tells the way forward from the way back.
int ZRV2_equal_distance_chain_search::visit_cluster(ZRV2_g_node* x) {
  // Depth first over identity links in link order, with a frame per node entered (the node and the
  // next of its links to look at, null when done) on work stacks rather than the call stack: the
  // other links reach the work stack in the order a recursive visit gives them.
  ZRV2_stack<ZRV2_g_node> frames;
  ZRV2_stack<ZRV2_h_node> resume;
  int fixed = 0;
  auto enter = [&](ZRV2_g_node* g) {
    flag.mark(g);
    if (g->is_fixed_or_frozen() != 0 || has_cf_nodes(g)) fixed = 1;
    frames.push(g);
    resume.push(g->end_links != nullptr ? static_cast<ZRV2_h_node*>(g->end_links->head) : nullptr);
  };
  enter(x);
  while (frames.count() != 0) {
    // frames and resume grow and shrink together: the top of resume is the next link of the top
    // node. A null there means the node is done, and only frames still needs its pop because
    // resume has just lost its entry.
    ZRV2_g_node* const g = frames.at(0);
    ZRV2_h_node* const link = resume.pop();
    if (link == nullptr) {
      frames.pop();
      continue;
    }
    ZRV2_node* const following = link->next;
    // The link list is a ring, so arriving at the head again means the end. The successor has to
    // be pushed before enter adds the entries of a new node, or the two stacks would no longer
    // match.
    resume.push(following != nullptr && following != g->end_links->head ? static_cast<ZRV2_h_node*>(following)
                                                                        : nullptr);
    ZRV2_d_node* const d = constraint_of(link);
    // Links without a constraint never reach work, so walk can read the kind of each constraint it
    // finds there.
    if (d == nullptr) continue;
    ZRV2_g_node* const far = far_node(link);
    if (is_identity(d)) {
      if (far != nullptr && !flag.is_marked(far)) enter(far);
      continue;
    }
    work.push(link);
  }
  return fixed;
}

// Goes from cluster to cluster along the group's constraints, collecting one chain link per step
// and one carrier link per inner point. It answers 1 on reaching a second end. Visited clusters
// stay marked and are not entered again, so a closed chain runs out of next links and gives 0.
int ZRV2_equal_distance_chain_search::walk(ZRV2_g_node* start) {
  ZRV2_g_node* x = start;
  while (x != nullptr) {
    // a.
    clear(work);
    const int fixed = visit_cluster(x);
    // b.
    int group_links = 0;
    int others = 0;
    ZRV2_h_node* next = nullptr;
    ZRV2_h_node* carrier_link = nullptr;
    // Reads the oldest link first, so the first unvisited neighbour in link order becomes the next
    // step.
    for (std::size_t i = work.count(); i-- > 0;) {
      ZRV2_h_node* const link = work.at(i);
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (member_of(d, group) && far != nullptr && far->kind() == kGKindPoint) {
        ++group_links;
        // The link back to the previous point is counted but not followed, since its far point is
        // marked. An ordinary inner point thus has two group links and one candidate for next.
        if (next == nullptr && !flag.is_marked(far)) next = link;
      } else if (d->kind == COINCIDENT && d->is_renormalise() == 0 && far != nullptr &&
                 (far == carrier || same_identity_class(far, carrier))) {
        carrier_link = link;
      } else {
        ++others;
      }
    }
    clear(work);
    // c.
    if (carrier_link == nullptr) {
      // A point with no link to the carrier is accepted only if its cluster is fixed and its fixed
      // geometry coincides with that of the carrier within the resolutions.
      if (fixed == 0) return 0;
      ZRV2_g_node* const own = x->find_fixed_through_identities(nullptr, nullptr);
      ZRV2_g_node* const carried = carrier->find_fixed_through_identities(nullptr, nullptr);
      ZRV2_geometry* const og = own != nullptr ? own->geometry_object() : nullptr;
      ZRV2_geometry* const cg = carried != nullptr ? carried->geometry_object() : nullptr;
      ZRV2_manager_globals* const ctx = x->context;
      const double linear = zrv2_linear_resolution(ctx);
      const double angular = zrv2_angular_resolution(ctx);
      if (og == nullptr || cg == nullptr || !og->is_coincident_with(cg, nullptr, linear, angular)) return 0;
    }
    // d.
    if (fixed != 0 || group_links != 2 || others > 0 || next == nullptr) {
      // Anything but a free point with two group links, no other constraints and a way onward is
      // an end of the chain. The starting point has one group link and becomes first_end; the next
      // such point becomes last_end.
      if (first_end == nullptr) {
        first_end = x;
      } else {
        last_end = x;
        return 1;
      }
    } else {
      // carrier_link is not null here: a cluster without one has either made the walk give up or,
      // being fixed, been taken as an end.
      carrier_links.push(carrier_link);
    }
    // e.
    if (next == nullptr) return 0;
    chain_links.push(next);
    x = far_node(next);
  }
  return 0;
}

// Finds an end of the chain, takes the carrier from that end's neighbour, walks the chain and then
// checks that it covers the whole group. Two members or fewer are not treated as a chain.
int ZRV2_equal_distance_chain_search::run(int member_count) {
  found = 0;
  if (group == nullptr || member_count <= 2 || !usable(flag)) return 0;
  ZRV2_stack<ZRV2_d_node> members;
  zrv2_equal_group_member_constraints(group, members);
  // 1.
  ZRV2_g_node* start = nullptr;
  ZRV2_g_node* neighbour = nullptr;
  for (std::size_t i = members.count(); i-- > 0 && start == nullptr;) {
    ZRV2_h_node* const link = members.at(i)->first_link();
    ZRV2_g_node* const a = link != nullptr ? link->owner_node() : nullptr;
    ZRV2_g_node* const b = far_node(link);
    if (is_chain_end(a) != 0) {
      start = a;
      neighbour = b;
    } else if (is_chain_end(b) != 0) {
      start = b;
      neighbour = a;
    }
  }
  if (start == nullptr || neighbour == nullptr) return 0;
  // 2.
  ZRV2_stack<ZRV2_h_node> coincident;
  neighbour->collect_constraints_of_kind(COINCIDENT, coincident);
  // The neighbour must have exactly one coincidence, otherwise it would be unclear which curve
  // carries the chain.
  if (coincident.count() != 1) return 0;
  carrier = far_node(coincident.at(0));
  if (carrier == nullptr || !is_carrier_kind(carrier->kind())) return 0;
  // 3.
  walk(start);
  // 4.
  const int a = static_cast<int>(chain_links.count());
  // A chain of a links has a - 1 inner points, each with one carrier link, and must use every
  // member. For three members that means points P0 to P3, three chain links and carrier links at
  // P1 and P2. A group with a member off the chain fails the last test.
  found = first_end != nullptr && last_end != nullptr && a > 2 && static_cast<int>(carrier_links.count()) == a - 1 &&
                  a == member_count
              ? 1
              : 0;
  return found;
}

// ---- The group's operations ----

void zrv2_equal_group_member_constraints(ZRV2_g_node* group, ZRV2_stack<ZRV2_d_node>& out) {
  ZRV2_g_node* const size = group != nullptr ? group->as_equal_size() : nullptr;
  ZRV2_hes_node_list* const list = size != nullptr ? static_cast<ZRV2_equal_size*>(size)->members() : nullptr;
  // An empty list has to be caught here, because the loop below reads its head before testing for
  // the end of the ring.
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* link = list->head;
  do {
    if (ZRV2_equal_d_node* const member = static_cast<ZRV2_hes_node*>(link)->member()) out.push(member);
    link = link->next;
  } while (link != list->head);
}

int zrv2_equal_dist_find_common_set(ZRV2_g_node* group, ZRV2_g_node** out_group, ZRV2_stack<ZRV2_h_node>* chain_links,
                                    ZRV2_stack<ZRV2_h_node>* carrier_links) {
  // The outputs are emptied before any test, so a caller that gets 0 does not see links from an
  // earlier search.
  if (chain_links != nullptr) clear(*chain_links);
  if (carrier_links != nullptr) clear(*carrier_links);
  if (group == nullptr || group->is_fixed_or_frozen() != 0 || has_cf_nodes(group)) return 0;
  ZRV2_stack<ZRV2_d_node> members;
  zrv2_equal_group_member_constraints(group, members);
  const int m = static_cast<int>(members.count());
  if (m < 3) return 0;
  ZRV2_equal_distance_chain_search search(group, pool_of(group));
  if (search.run(m) == 0) return 0;
  if (chain_links != nullptr) copy_in_order(search.chain_links, *chain_links);
  if (carrier_links != nullptr) copy_in_order(search.carrier_links, *carrier_links);
  if (out_group != nullptr) *out_group = group;
  return kChainMethod;
}

// Turns a group that forms a chain into a resolved group plus a chain node that places the inner
// points. It answers 0, with nothing changed in the graph, when the search finds no chain.
int zrv2_equal_dist_resolve_chain(ZRV2_g_node* group, ZRV2_node_list* resolved, ZRV2_node_list* unknown) {
  // 1.
  ZRV2_stack<ZRV2_h_node> chain;
  ZRV2_stack<ZRV2_h_node> carriers;
  if (zrv2_equal_dist_find_common_set(group, nullptr, &chain, &carriers) != kChainMethod) return 0;
  ZRV2_idimension_system* const system = group->dimension_system();
  if (system != nullptr) {
    // The system's own lists are used only where the caller passed none.
    if (resolved == nullptr) resolved = &system->resolved_list;
    if (unknown == nullptr) unknown = &system->unknown_list;
  }
  // 2.
  ZRV2_stack<ZRV2_d_node> noted;
  for (std::size_t i = chain.count(); i-- > 0;) {
    ZRV2_d_node* const d = constraint_of(chain.at(i));
    if (d == nullptr) continue;
    // The member's link in the group's member list stops counting.
    ZRV2_g_node* const size = group->as_equal_size();
    ZRV2_hes_node_list* const list = size != nullptr ? static_cast<ZRV2_equal_size*>(size)->members() : nullptr;
    if (list != nullptr && list->head != nullptr) {
      ZRV2_node* link = list->head;
      do {
        auto* const member_link = static_cast<ZRV2_hes_node*>(link);
        if (member_link->member() == d) member_link->deactivate();
        link = link->next;
      } while (link != list->head);
    }
    // Chain and carrier constraints are gathered now so that their ends can be queued again once
    // the chain node exists.
    noted.push(d);
  }
  for (std::size_t i = carriers.count(); i-- > 0;)
    if (ZRV2_d_node* const d = constraint_of(carriers.at(i))) noted.push(d);
  // 3.
  if (resolved != nullptr) group->move_to_list(resolved, nullptr);
  // The group takes its resolution number before the chain node takes its own further down, so the
  // two are numbered in that order.
  if (system != nullptr) group->resolve_index = system->take_resolution_number();
  group->set_status(RESOLVED, 0);
  group->update_neighbours(unknown);
  // 4.
  auto* const node = new ZRV2_equal_dist_chain_g_node(resolved, chain, carriers, group->global_data, group->context);
  if (system != nullptr) node->resolve_index = system->take_resolution_number();
  // 5.
  ZRV2_auto_reset_flag mark(pool_of(group));
  for (std::size_t i = noted.count(); i-- > 0;) {
    ZRV2_h_node* const first = noted.at(i)->first_link();
    ZRV2_g_node* const ends[2] = {first != nullptr ? first->owner_node() : nullptr, far_node(first)};
    for (ZRV2_g_node* const end : ends) {
      // An inner point is an end of two chain constraints and one carrier constraint, yet must be
      // queued once. With three links, single-node points and one carrier node, the five noted
      // constraints have ten ends but only five distinct nodes.
      if (end == nullptr || mark.is_marked(end)) continue;
      mark.mark(end);
      end->requeue_for_resolution(unknown);
    }
  }
  // 6.
  return 1;
}
