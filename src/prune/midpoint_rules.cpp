// The midpoint rules of the over-definition loop: duplicate and degenerate midpoint stars (L07),
// midpoints of fixed points on fixed lines (L27), the no-op position L44, stars replaced by
// symmetries (L45) and spokes or equal distances implied by symmetries (T76).

#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/values/vector_values.h"
#include "geometry/analysis/kind_counts.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/midpoint_star.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

// A null node hands a null context on, so the tolerance used in that case is the choice of
// zrv2_linear_resolution.
double linear_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

// Without a node or its geometry the result is the default-constructed vector, and the caller gets
// no sign of it. Check the geometry first where that difference matters.
V position_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}

V direction_of(ZRV2_g_node* g) {
  V d;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr)
    geometry->reference_direction(d, 1);
  return d;
}

// A zero vector comes back unchanged instead of being divided by zero, so callers that need a real
// direction must rule out coincident points first. For example (3, 4) has length 5 and gives (0.6,
// 0.8).
V unit(const V& v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0.0 ? V(v.x / n, v.y / n) : v;
}

using zrv2_vec::dot;
// Clockwise quarter turn.
using zrv2_vec::perp;

using zrv2_node_reads::is_kind;

// Every node of a circular list, from the head, in order.
template <class F>
void for_each_in(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* node = list->head;
  do {
    // The successor is read before f runs, so f may unlink the node it is given without breaking
    // the walk.
    ZRV2_node* const next = node->next;
    f(node);
    node = next;
  } while (node != list->head && node != nullptr);
}

// MIDPOINT constraints of the list that still have a star.
void push_starred_midpoints(ZRV2_node_list* list, ZRV2_stack<ZRV2_d_node>& stack) {
  for_each_in(list, [&](ZRV2_node* node) {
    // zrv2_as_midpoint answers null for a null argument and for other constraint kinds, so mixed
    // lists can be passed through without a kind test here.
    ZRV2_midpoint_d_node* const m = zrv2_as_midpoint(node->as_d_node());
    if (m != nullptr && m->star != nullptr) stack.push(m);
  });
}

// The two ends and the midpoint of a star, copied out as node pointers. The copy stays usable
// after the star is dissolved, which the rules below rely on when they add the replacement
// constraints. A missing spoke leaves its entry null and valid() false.
struct Ends {
  ZRV2_g_node* e1 = nullptr;
  ZRV2_g_node* e2 = nullptr;
  ZRV2_g_node* m = nullptr;
  bool valid() const { return e1 != nullptr && e2 != nullptr && m != nullptr; }
};

Ends ends_of(ZRV2_midpt_star* s) {
  // A null star gives three null entries, so callers can pass the result of a failed lookup and
  // test valid() alone. Index 2 is the midpoint.
  return Ends{zrv2_midpoint_star_end(s, 0), zrv2_midpoint_star_end(s, 1), zrv2_midpoint_star_end(s, 2)};
}

int active_links(ZRV2_g_node* g) { return g != nullptr && g->end_links != nullptr ? g->end_links->active_count : 0; }

// "Add an implied internal K between a and b".
ZRV2_d_node* add_implied(ZRV2_g_node* a, int kind, ZRV2_g_node* b, ZRV2_node_list* list = nullptr) {
  // Node a is dereferenced and must not be null. The new constraint goes into the given list,
  // which is null unless the caller names one.
  return a->add_constraint(kind, b, list, nullptr, nullptr);
}

// ---- L07 ----

// Test 2 found two distinct fixed geometries for the ends of a point midpoint lying on one of them.
void mark_contradictory_midpoint(ZRV2_midpoint_d_node* constraint, const Ends& s, ZRV2_g_node* f1, ZRV2_g_node* f2,
                                 ZRV2_d_node_list* internal) {
  ZRV2_g_node* const m = s.m;
  const double lin = linear_of(s.e1);
  const double ang = angular_of(s.e1);
  m->set_status(NOT_RESOLVABLE, 0);
  constraint->set_status(NOT_RESOLVABLE, 0);
  // The caller has established that M shares the identity class of at least one end, so at most
  // one IDENTICAL is added here. It is marked as well, so that the contradiction shows on the end
  // M cannot reach.
  for (ZRV2_g_node* end : {s.e1, s.e2}) {
    if (same_identity_class(m, end)) continue;
    if (ZRV2_d_node* const d = add_implied(m, IDENTICAL, end, internal)) d->set_status(NOT_RESOLVABLE, 0);
  }
  // The perpendicular bisector of F1 F2.
  const V p1 = position_of(f1);
  const V p2 = position_of(f2);
  // With F1 = (4, 0) and F2 = (0, 0) the middle is (2, 0), the unit difference is (1, 0) and its
  // clockwise quarter turn is (0, -1), which gives the vertical line x = 2.
  const V through((p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0);
  const V direction = perp(unit(V(p1.x - p2.x, p1.y - p2.y)));
  // A temporary used for the comparisons below; it gets no node and is freed on return.
  auto bisector = std::make_unique<ZRV2_line>(through, direction, m->solve_state(), m->context);
  ZRV2_stack<ZRV2_h_node> links;
  // The links are copied first, so the loop below does not walk the live list while it changes
  // statuses.
  for_active_links(m->end_links, [&](ZRV2_h_node* link) { links.push(link); });
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    ZRV2_g_node* const line = far_node(links.at(i));
    if (d == nullptr || d->kind != COINCIDENT || !is_kind(line, kGKindLine)) continue;
    ZRV2_g_node* const fixed = line->find_fixed_through_identities(nullptr, nullptr);
    ZRV2_geometry* const g = fixed != nullptr ? fixed->geometry_object() : nullptr;
    if (g == nullptr) continue;
    // A line parallel to the bisector but apart from it cannot hold the midpoint: with the
    // bisector x = 2, a fixed line x = 5 on M is marked. Lines that cross the bisector, or
    // coincide with it, keep their status.
    if (g->is_parallel_to(bisector.get(), ang) && !g->is_identical_to(bisector.get(), lin, ang))
      d->set_status(NOT_RESOLVABLE, 0);
  }
}

// Tries four cases in order, and the first that applies dissolves one star and returns true. False
// means that no star was touched. The caller has already popped this constraint, so rest holds
// other candidates and case 4 does not compare the star with itself.
bool midpoint_star_step(ZRV2_midpoint_d_node* constraint, ZRV2_stack<ZRV2_d_node>& rest, ZRV2_d_node_list* internal) {
  ZRV2_midpt_star* const star = constraint->star;
  // The ends are read before any case dissolves the star, because they can no longer be reached
  // through it afterwards.
  const Ends s = ends_of(star);
  if (!s.valid()) return false;
  // 1. Identical ends.
  if (same_identity_class(s.e1, s.e2)) {
    zrv2_dissolve_midpoint_star(star);
    // A line M midway between identical ends must pass through them: it equals the end when that
    // is a line, and contains it when it is a point.
    if (is_kind(s.m, kGKindLine)) add_implied(s.m, is_kind(s.e1, kGKindLine) ? IDENTICAL : COINCIDENT, s.e1, internal);
    return true;
  }
  // 2. A point midpoint on one of its ends.
  if (is_kind(s.e1, kGKindPoint) && (same_identity_class(s.m, s.e1) || same_identity_class(s.m, s.e2))) {
    // The test needs the fixed geometry behind each end. If both are known and differ, say (0, 0)
    // and (4, 0), a midpoint lying on one end is a contradiction. If either is unknown, the
    // condition can still be met by letting the ends coincide.
    ZRV2_g_node* const f1 = s.e1->find_fixed_through_identities(nullptr, nullptr);
    ZRV2_g_node* const f2 = s.e2->find_fixed_through_identities(nullptr, nullptr);
    ZRV2_geometry* const g1 = f1 != nullptr ? f1->geometry_object() : nullptr;
    ZRV2_geometry* const g2 = f2 != nullptr ? f2->geometry_object() : nullptr;
    if (g1 != nullptr && g2 != nullptr && !g1->is_coincident_with(g2, nullptr, linear_of(s.e1), angular_of(s.e1))) {
      mark_contradictory_midpoint(constraint, s, f1, f2, internal);
      zrv2_dissolve_midpoint_star(star);
    } else {
      zrv2_dissolve_midpoint_star(star);
      // M = (E1 + E2) / 2 together with M = E1 gives E2 = E1, so one IDENTICAL between the ends
      // carries what the star demanded.
      add_implied(s.e2, IDENTICAL, s.e1, internal);
    }
    return true;
  }
  // 3. A line midpoint coincident with a line identical to one end.
  if (is_kind(s.e1, kGKindLine)) {
    // The partner is the end opposite to the matched one: M lies on one end line already, and
    // being midway it must lie on the other too. If several links match, the last one walked
    // decides.
    ZRV2_g_node* partner = nullptr;
    for_active_links(s.m->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const other = far_node(link);
      // Lines without a positive identity class are passed over before the classes are compared.
      if (d == nullptr || d->kind != COINCIDENT || !is_kind(other, kGKindLine) || other->identity_class <= 0) return;
      if (same_identity_class(other, s.e1)) partner = s.e2;
      else if (same_identity_class(other, s.e2)) partner = s.e1;
    });
    if (partner != nullptr) {
      zrv2_dissolve_midpoint_star(star);
      add_implied(s.m, COINCIDENT, partner, internal);
      return true;
    }
  }
  // 4. A duplicate among the midpoints still waiting.
  for (std::size_t i = 0; i < rest.count(); ++i) {
    // An entry whose star an earlier step dissolved is still on the stack with a null star, and is
    // skipped.
    ZRV2_midpoint_d_node* const other = zrv2_as_midpoint(rest.at(i));
    ZRV2_midpt_star* const other_star = other != nullptr ? other->star : nullptr;
    if (other_star == nullptr) continue;
    const Ends t = ends_of(other_star);
    if (!t.valid() || t.e1->kind() != s.e1->kind() || !same_identity_class(t.m, s.m)) continue;
    // The order of the ends has no meaning for a midpoint, so a star on (A, B) duplicates one on
    // (B, A) as well as one on (A, B).
    const bool same = same_identity_class(t.e1, s.e1) && same_identity_class(t.e2, s.e2);
    const bool crossed = same_identity_class(t.e1, s.e2) && same_identity_class(t.e2, s.e1);
    if (!same && !crossed) continue;
    // The star whose midpoint node has fewer active links goes: with 2 links here and 3 there this
    // star is dissolved, and on a tie the waiting one is. A waiting star dissolved here leaves its
    // constraint on the stack, where the caller skips it.
    zrv2_dissolve_midpoint_star(active_links(s.m) < active_links(t.m) ? star : other_star);
    return true;
  }
  return false;
}

// ---- L45 ----

// Snapshot of a link list's order, so that links deactivated by the placeability search go back to
// their places.
struct ListOrder {
  // The order covers the inactive links too, since the whole list is put back.
  ZRV2_h_node_list* list;
  std::vector<ZRV2_node*> order;
};

// A trial run that asks whether M could be placed from its surroundings. A node that passes counts
// as placed, and the links it holds at its neighbours are deactivated, which may let those
// neighbours pass in turn. The destructor reactivates the links and restores their order, so the
// object must live until the answer has been computed. Copying is disabled, as a copy would
// restore the same links a second time.
class PlaceabilitySearch {
 public:
  explicit PlaceabilitySearch(ZRV2_g_node* any) : mark_(any) {}
  ~PlaceabilitySearch() { restore(); }
  PlaceabilitySearch(const PlaceabilitySearch&) = delete;
  PlaceabilitySearch& operator=(const PlaceabilitySearch&) = delete;

  bool run(ZRV2_g_node* m, ZRV2_g_node* e1, ZRV2_g_node* e2, ZRV2_g_node* line, ZRV2_d_node_list* application) {
    application_ = application;
    // Marking the ends and their line beforehand stops the search from walking through them, so M
    // has to be placed by way of its other neighbours.
    for (ZRV2_g_node* g : {e1, e2, line}) g->mark_identity_group(mark_, nullptr, nullptr);
    return visit(m, 0);
  }

 private:
  bool succeeds(ZRV2_g_node* g) {
    // The cheap count comes first: a kind with a freedom count of 2 fails at once with three
    // active links, without asking for the resolution method.
    return zrv2_geometry_freedom_count(g->kind()) >= active_links(g) && g->find_resolution_method() == 4;
  }
  // Deactivates the partners of g's active links, not the links themselves, so each affected
  // neighbour has fewer active links when succeeds() looks at it later.
  void use_up(ZRV2_g_node* g) {
    ZRV2_stack<ZRV2_h_node> links;
    for_active_links(g->end_links, [&](ZRV2_h_node* link) { links.push(link); });
    for (std::size_t i = 0; i < links.count(); ++i) {
      ZRV2_h_node* const partner = links.at(i)->partner;
      if (partner == nullptr || !partner->is_active()) continue;
      // The order must be recorded before the link is deactivated, otherwise the snapshot could
      // already show the changed list.
      remember(partner);
      partner->deactivate();
    }
  }
  void remember(ZRV2_h_node* link) {
    // Each list is captured once, before its first deactivation. A later link of the same list is
    // just added to deactivated_, because a second snapshot would record an order that the trial
    // itself had changed.
    auto* const list = static_cast<ZRV2_h_node_list*>(link->link_list());
    for (const ListOrder& o : saved_)
      if (o.list == list) {
        deactivated_.push_back(link);
        return;
      }
    ListOrder o{list, {}};
    for_all_links(list, [&](ZRV2_h_node* l) { o.order.push_back(l); });
    saved_.push_back(std::move(o));
    deactivated_.push_back(link);
  }
  void restore() {
    // Activation comes first and ordering second, so the saved order has the last word. Moving
    // each node to the back in turn rebuilds it: for a saved order a, b, c the list ends as a, b,
    // c whatever it was before.
    for (ZRV2_h_node* link : deactivated_) link->activate();
    for (const ListOrder& o : saved_)
      for (ZRV2_node* n : o.order) n->move_to_back();
    deactivated_.clear();
    saved_.clear();
  }
  // Depth-first search from g. The results of the inner calls are ignored; what counts is whether
  // they lowered g's own number of active links through use_up. The depth limit admits levels 0 to
  // 5, and a node turned away by it is left unmarked, so a shorter path may still reach it.
  bool visit(ZRV2_g_node* g, int depth) {
    if (depth >= kMaxDepth) return false;
    mark_.mark(g);
    // A node that belongs to a containing set ends this branch and is not tested by itself.
    if (g->containing_set(0) != nullptr) return false;
    if (succeeds(g)) {
      use_up(g);
      return true;
    }
    const int before = active_links(g);
    ZRV2_stack<ZRV2_h_node> links;
    for_active_links(g->end_links, [&](ZRV2_h_node* link) { links.push(link); });
    // Index 0 of a stack is the newest entry, so counting down visits the neighbours in the order
    // of the link list.
    for (std::size_t i = links.count(); i-- > 0;) {
      ZRV2_d_node* const d = constraint_of(links.at(i));
      ZRV2_g_node* const next = far_node(links.at(i));
      if (d == nullptr || next == nullptr || mark_.is_marked(next)) continue;
      const int k = d->kind;
      // Other constraint kinds are not followed. A DISTANCE counts only when it is in the
      // application list given to run(), so distances held in other lists do not open a path.
      const bool followed = k == ANGLE || k == CONCENTRIC || k == PARALLEL || k == PERPENDICULAR || k == COINCIDENT ||
                            k == TANGENT || (k == DISTANCE && d->owner_list == application_);
      if (followed) visit(next, depth + 1);
    }
    // A second test is worthwhile only after the count has dropped. With 4 active links on entry
    // and 2 of them used up by neighbours, 2 remain, which a freedom count of 2 now admits.
    if (active_links(g) < before && succeeds(g)) {
      use_up(g);
      return true;
    }
    return false;
  }

  static constexpr int kMaxDepth = 6;
  ZRV2_auto_reset_flag mark_;
  ZRV2_d_node_list* application_ = nullptr;
  std::vector<ListOrder> saved_;
  std::vector<ZRV2_h_node*> deactivated_;
};

// True leaves the star in place, false hands it over for replacement by a symmetry. The tests are
// ordered and the first one that decides ends the function; the placeability search comes last and
// runs only for point stars whose midpoint lies on the common line of the ends.
bool star_is_kept(ZRV2_midpt_star* star, ZRV2_d_node_list* application) {
  const Ends s = ends_of(star);
  if (!s.valid()) return true;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(s.m, links);
  // With a single cluster constraint on M the star stays.
  if (links.count() == 1) return true;
  ZRV2_g_node* const set = s.m->containing_set(0);
  // Only for an M outside any set: a star spoke on M whose star has both of its ends inside
  // containing sets is enough to give this star up.
  if (set == nullptr) {
    for (std::size_t i = 0; i < links.count(); ++i) {
      ZRV2_d_node* const d = constraint_of(links.at(i));
      ZRV2_star_node* const other =
          d != nullptr && d->is_star_spoke() != 0 ? zrv2_as_star(d->get_star_node()) : nullptr;
      if (other == nullptr || other->first_spoke == nullptr || other->second_spoke == nullptr) continue;
      if (other->first_end()->containing_set(0) != nullptr && other->second_end()->containing_set(0) != nullptr)
        return false;
    }
  }
  if (s.m->support_mode() != 0) return false;
  // A midpoint inside a set is solved along with it, so the set is asked for its method instead of
  // M.
  ZRV2_g_node* const solved = set != nullptr ? set : s.m;
  if (solved->find_resolution_method() != 0) return true;
  if (!is_kind(s.m, kGKindPoint) || !is_kind(s.e1, kGKindPoint) || !is_kind(s.e2, kGKindPoint)) return false;
  ZRV2_g_node* const line = zrv2_common_coincident_line(s.e1, s.e2, nullptr, nullptr);
  if (line == nullptr || s.m->find_coincident_constraint(line, nullptr, nullptr) == 0) return false;
  // The result is computed before the destructor runs, so the links switched off during the trial
  // are active again when the caller continues.
  PlaceabilitySearch search(s.m);
  return search.run(s.m, s.e1, s.e2, line, application);
}

// The axis of a midpoint replaced by a symmetry, and the COINCIDENT between it and M.
ZRV2_g_node* midpoint_axis(const Ends& s, ZRV2_d_node_list* internal, ZRV2_d_node** coincidence) {
  // Prefers a line already coincident with M over creating one. The coincidence is written through
  // the pointer in both cases, but stays untouched when the function returns null.
  const double lin = linear_of(s.e1);
  const double ang = angular_of(s.e1);
  ZRV2_g_node* const l12 = zrv2_common_coincident_line(s.e1, s.e2, nullptr, nullptr);
  if (l12 != nullptr) {
    ZRV2_g_node* found = nullptr;
    for_all_links(s.m->end_links, [&](ZRV2_h_node* link) {
      // The walk cannot be left early from inside the callback, so once a line is found the
      // remaining links fall through here and the first match wins.
      if (found != nullptr) return;
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const b = far_node(link);
      if (d == nullptr || d->kind != COINCIDENT || !is_kind(b, kGKindLine) || b->opposite_direction_class(l12) == 0)
        return;
      // For two point ends the line must also separate them. Stars with any other end are accepted
      // without this test, since a single reference point does not tell the side of a whole line.
      bool take = !is_kind(s.e1, kGKindPoint) || !is_kind(s.e2, kGKindPoint);
      if (!take) {
        const V n = perp(unit(direction_of(b)));
        const V p = position_of(b);
        const double s1 = dot(V(position_of(s.e1).x - p.x, position_of(s.e1).y - p.y), n);
        const double s2 = dot(V(position_of(s.e2).x - p.x, position_of(s.e2).y - p.y), n);
        // The signed distances must have opposite signs and a product of at least lin squared in
        // size. With lin = 0.001, distances 2 and -2 give -4 and pass; 2 and 3 give 6 and fail; 0
        // and 5 give 0, which is above -0.000001, and fail as well.
        take = s1 * s2 <= -lin * lin;
      }
      if (!take) return;
      // The walk includes inactive links, so the chosen COINCIDENT may be out of use at either
      // end. It is marked unresolved because the symmetry is going to depend on it.
      if (!link->is_active() || (link->partner != nullptr && !link->partner->is_active())) d->mark_unresolved();
      *coincidence = d;
      found = b;
    });
    if (found != nullptr) return found;
  }
  // A new axis line through M's reference point.
  int unsupported = 0;
  V q1;
  V p1;
  V q2;
  V p2;
  zrv2_closest_points(q1, p1, s.e1->geometry_object(), s.m->geometry_object(), &unsupported);
  zrv2_closest_points(q2, p2, s.e2->geometry_object(), s.m->geometry_object(), &unsupported);
  const V c = position_of(s.m);
  const V d12(p1.x - p2.x, p1.y - p2.y);
  const V dc(c.x - p1.x, c.y - p1.y);
  V direction;
  // The usual direction is perpendicular to the difference of the two points: p1 = (0, 0) and p2 =
  // (4, 0) give the unit vector (-1, 0) and the direction (0, 1). Points closer than lin define no
  // such direction, so the branch above takes the one from p1 to c when those two are far enough
  // apart.
  if (std::hypot(d12.x, d12.y) < lin && std::hypot(dc.x, dc.y) >= lin) direction = unit(dc);
  else direction = perp(unit(d12));
  ZRV2_idimension_system* const system = s.m->dimension_system();
  // Checked before anything is allocated; the caller then leaves the star as it is.
  if (system == nullptr) return nullptr;
  auto line = std::make_unique<ZRV2_line>(c, direction, s.m->solve_state(), s.m->context);
  // release() hands the line over to the new node, which is entered in the system's unknown list.
  auto* const axis = new ZRV2_g_node(line.release(), &system->unknown_list, kGKindLine, &system->counts, s.m->context,
                                     ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned,
                                     ZRV2_g_node::kNoCurveCopy);
  axis->reset_for_evaluation(0);
  // New class numbers keep the axis from being taken as identical or parallel to an existing line
  // before constraints say so.
  axis->identity_class = system->new_class_number();
  axis->direction_class = system->new_class_number();
  zrv2_cache_geometry_position(axis->geometry_object());
  *coincidence = add_implied(axis, COINCIDENT, s.m, internal);
  if (l12 != nullptr) {
    const bool loose = l12->is_internal() || s.e1->is_internal() || s.e2->is_internal() ||
                       l12->fixity != kFixityFixed || s.e1->fixity != kFixityFixed || s.e2->fixity != kFixityFixed;
    // If the common line and both ends are fixed and none is internal, the PERPENDICULAR is added
    // only when the directions already agree with it. A common line along (1, 0) and an axis along
    // (0, 1) give 0 and pass, while an axis along (0.6, 0.8) gives 0.6 and gets no constraint.
    if (loose || std::fabs(dot(unit(direction_of(l12)), direction)) <= ang)
      add_implied(l12, PERPENDICULAR, axis, internal);
  }
  return axis;
}

}  // namespace

// Returns 1 if at least one star was dissolved. Candidates are gathered before the first step,
// because the steps erase spokes from the internal list and add constraints to it.
int zrv2_prune_midpoint_stars(ZRV2_d_node_list* /*constraints*/, ZRV2_d_node_list* internal,
                              ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->midpoint_stars < 1 || internal == nullptr) return 0;
  ZRV2_stack<ZRV2_d_node> stack;
  for_each_in(internal, [&](ZRV2_node* node) {
    ZRV2_d_node* const d = node->as_d_node();
    if (d == nullptr || d->kind != MIDSTAR_CEN) return;
    ZRV2_midpt_star* const s = zrv2_as_midpoint_star(d->get_star_node());
    // The constraint is stacked rather than the star: its star pointer is cleared on dissolving,
    // so an outdated entry can be recognised when it is popped.
    if (s != nullptr && s->midpoint_constraint() != nullptr) stack.push(s->midpoint_constraint());
  });
  int acted = 0;
  while (!stack.empty()) {
    ZRV2_midpoint_d_node* const m = zrv2_as_midpoint(stack.pop());
    if (m == nullptr || m->star == nullptr) continue;
    if (midpoint_star_step(m, stack, internal)) acted = 1;
  }
  return acted;
}

// Adds a COINCIDENT between M and a fixed line when both ends are fixed points and the line is
// their perpendicular bisector within tolerance. At most one line is added per midpoint in a call,
// and the result is 1 if any was added.
int zrv2_prune_midpoint_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* constraints,
                                     ZRV2_d_node_list* internal, ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->midpoint_stars == 0 || unknown == nullptr) return 0;
  ZRV2_stack<ZRV2_d_node> midpoints;
  push_starred_midpoints(constraints, midpoints);
  push_starred_midpoints(internal, midpoints);
  ZRV2_stack<ZRV2_g_node> lines;
  for_each_in(unknown, [&](ZRV2_node* node) {
    ZRV2_g_node* const g = node->as_g_node();
    // Internal lines, lines that are not fixed and those with a support mode are left out,
    // matching the test applied to the end points below.
    if (is_kind(g, kGKindLine) && !g->is_internal() && g->fixity == kFixityFixed && g->support_mode() == 0)
      lines.push(g);
  });
  if (lines.empty()) return 0;
  int acted = 0;
  // Both stacks are read last pushed first (index 0 is the newest entry).
  for (std::size_t i = 0; i < midpoints.count(); ++i) {
    ZRV2_midpoint_d_node* const constraint = zrv2_as_midpoint(midpoints.at(i));
    if (constraint == nullptr || constraint->star == nullptr) continue;
    const Ends s = ends_of(constraint->star);
    if (!s.valid()) continue;
    const auto fixed_point = [](ZRV2_g_node* g) {
      return is_kind(g, kGKindPoint) && !g->is_internal() && g->fixity == kFixityFixed && g->support_mode() == 0;
    };
    if (!fixed_point(s.e1) || !fixed_point(s.e2) || s.m->containing_set(0) != nullptr) continue;
    const double lin = linear_of(s.e1);
    const double ang = angular_of(s.e1);
    const V p1 = position_of(s.e1);
    const V p2 = position_of(s.e2);
    const V mid((p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0);
    const V d(p1.x - p2.x, p1.y - p2.y);
    // Ends closer than the tolerance give no reliable direction for the perpendicularity test.
    if (std::hypot(d.x, d.y) < lin) continue;
    const V u = unit(d);
    for (std::size_t j = 0; j < lines.count(); ++j) {
      ZRV2_g_node* const k = lines.at(j);
      // A line already coincident with M is skipped, so repeated calls do not pile up duplicates;
      // the remaining lines are still tried.
      if (s.m->find_coincident_constraint(k, nullptr, nullptr) != 0) continue;
      if (s.m->all_fixed_or_any_movable(k) == 0) continue;
      if (zrv2_distance_point_to_line(mid, k->geometry_object()) >= lin) continue;
      // For ends (0, 0) and (4, 0) the middle is (2, 0) and u is (-1, 0). The line x = 2 gives a
      // product of 0 and is accepted, while y = 0 also holds the middle but gives 1 and is
      // refused.
      if (std::fabs(dot(u, unit(direction_of(k)))) > ang) continue;
      add_implied(s.m, COINCIDENT, k, internal);
      acted = 1;
      break;
    }
  }
  return acted;
}

// Returning 0 tells the caller that nothing changed.
int zrv2_prune_midpoint_noop(ZRV2_g_node_list* /*unknown*/) { return 0; }

// Works in two passes. All stars are judged while every one of them is still in place, and only
// then are the rejected ones replaced, so one replacement does not influence the verdict on
// another.
int zrv2_prune_midpoint_star_spokes(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal) {
  if (internal == nullptr) return 0;
  ZRV2_stack<ZRV2_d_node> stack;
  for_each_in(internal, [&](ZRV2_node* node) {
    ZRV2_d_node* const d = node->as_d_node();
    if (d == nullptr || d->kind != MIDSTAR_CEN) return;
    ZRV2_midpt_star* const s = zrv2_as_midpoint_star(d->get_star_node());
    if (s != nullptr && s->midpoint_constraint() != nullptr && !star_is_kept(s, constraints))
      stack.push(s->midpoint_constraint());
  });
  for (std::size_t i = 0; i < stack.count(); ++i) {
    ZRV2_midpoint_d_node* const m = zrv2_as_midpoint(stack.at(i));
    if (m == nullptr || m->star == nullptr) continue;
    const Ends s = ends_of(m->star);
    if (!s.valid()) continue;
    ZRV2_d_node* coincidence = nullptr;
    ZRV2_g_node* const axis = midpoint_axis(s, internal, &coincidence);
    // No axis could be made, so the star stays and the constraint gets no replacement.
    if (axis == nullptr) continue;
    ZRV2_d_node* const symmetry = s.e1->new_constraint(s.e2, SYMMETRIC, internal, axis, 1, nullptr);
    // Both pointers are kept on the midpoint constraint because combined_public_status() reads
    // them to report the state of the replacement. They are set next to the dissolving of the
    // star, which does not clear them.
    m->replacing_symmetry = symmetry;
    m->axis_coincidence = coincidence;
    zrv2_dissolve_midpoint_star(m->star);
  }
  // The stack was read by index and not popped, so empty() still tells whether any star was
  // selected.
  return stack.empty() ? 0 : 1;
}

// Handles each identity group of points once, through the first member met in the unknown list.
// First it releases stars already implied by a symmetry, then equal distances already implied by a
// star. The result is 1 only if a release reported a change.
int zrv2_prune_midpoint_distances(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                  ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->midpoint_stars == 0 || unknown == nullptr || context == nullptr) return 0;
  ZRV2_auto_flag mark(&context->flag_pool);
  ZRV2_stack<ZRV2_g_node> visited;
  int acted = 0;
  for_each_in(unknown, [&](ZRV2_node* node) {
    ZRV2_g_node* const x = node->as_g_node();
    if (!is_kind(x, kGKindPoint) || mark.is_marked(x)) return;
    x->mark_identity_group(mark, nullptr, nullptr);
    // Remembered so that the marks can be taken off the groups again at the end.
    visited.push(x);
    // Symmetric ends: a midpoint star whose ends are mirror images about an axis through M.
    ZRV2_stack<ZRV2_h_node> ends;
    ZRV2_stack<ZRV2_h_node> mirrors;
    x->collect_constraints_of_kind(MIDSTAR_END, ends);
    x->collect_constraints_of_kind(SYMMETRY, mirrors);
    if (!mirrors.empty()) {
      for (std::size_t i = 0; i < ends.count(); ++i) {
        ZRV2_h_node* const link = ends.at(i);
        ZRV2_d_node* const spoke = constraint_of(link);
        if (!link->is_active() || spoke == nullptr) continue;
        ZRV2_midpt_star* const star = zrv2_as_midpoint_star(spoke->get_star_node());
        if (star == nullptr || star->star_state == 0) continue;
        // The link's own node is used rather than x, since other_end() has to be asked with the
        // node on which the spoke actually sits.
        ZRV2_g_node* const here = link->owner_node();
        ZRV2_g_node* const y = star->other_end(here);
        ZRV2_g_node* const m = star->third_end();
        ZRV2_g_node* const line = zrv2_common_coincident_line(x, m, nullptr, nullptr);
        if (y == nullptr || m == nullptr || line == nullptr) continue;
        for (std::size_t j = 0; j < mirrors.count(); ++j) {
          ZRV2_d_node* const mirror = constraint_of(mirrors.at(j));
          ZRV2_star_node* const sym = mirror != nullptr ? zrv2_as_star(mirror->get_star_node()) : nullptr;
          if (sym == nullptr || sym->third_spoke == nullptr) continue;
          // The symmetry must join the same pair as the star, its axis must match the common line
          // by direction class, and M must lie on the axis. With X = (-2, 0), Y = (2, 0) and the
          // axis x = 0, the point (0, 0) on both lines is the middle already, so the star adds
          // nothing.
          ZRV2_g_node* const partner = sym->other_end(mirrors.at(j)->owner_node());
          ZRV2_g_node* const axis = sym->third_end();
          if (!same_identity_class(partner, y) || axis == nullptr || axis->opposite_direction_class(line) == 0)
            continue;
          if (axis->find_coincident_constraint(m, nullptr, nullptr) == 0) continue;
          if (star->release_spokes(PRUNED) != 0) acted = 1;
          // The star has been dealt with, so the other symmetries need not be tried on it.
          break;
        }
      }
    }
    // Equal half distances: E1-X and E2-X in one equal-distance group.
    if (counts->equal_distances == 0) return;
    ZRV2_stack<ZRV2_h_node> centres;
    x->collect_constraints_of_kind(MIDSTAR_CEN, centres);
    for (std::size_t i = 0; i < centres.count(); ++i) {
      ZRV2_d_node* const spoke = constraint_of(centres.at(i));
      ZRV2_midpt_star* const star = spoke != nullptr ? zrv2_as_midpoint_star(spoke->get_star_node()) : nullptr;
      const Ends s = ends_of(star);
      if (!s.valid()) continue;
      ZRV2_stack<ZRV2_h_node> from1;
      ZRV2_stack<ZRV2_h_node> from2;
      s.e1->collect_constraints_of_kind(DISTANCE, from1);
      s.e2->collect_constraints_of_kind(DISTANCE, from2);
      // The star already puts x equally far from both ends, so with ends (0, 0) and (6, 0) and x =
      // (3, 0) both distances are 3 and the second follows from the first. The distance from E1 is
      // kept and the one from E2 is released.
      for (std::size_t a = 0; a < from1.count(); ++a) {
        ZRV2_d_node* const d1 = constraint_of(from1.at(a));
        ZRV2_g_node* const t1 = far_node(from1.at(a));
        if (d1 == nullptr || !is_kind(t1, kGKindPoint) || !same_identity_class(t1, x) || !is_equal_distance_member(d1))
          continue;
        for (std::size_t b = 0; b < from2.count(); ++b) {
          ZRV2_d_node* const d2 = constraint_of(from2.at(b));
          ZRV2_g_node* const t2 = far_node(from2.at(b));
          if (d2 == nullptr || !is_kind(t2, kGKindPoint) || !same_identity_class(t2, x) ||
              !is_equal_distance_member(d2) || d1->equal_group_size() != d2->equal_group_size())
            continue;
          if (d2->release_with_status(PRUNED) != 0) acted = 1;
        }
      }
    }
  });
  // Takes the flag off the groups marked above, so that no node still carries it when the function
  // ends.
  for (std::size_t i = 0; i < visited.count(); ++i) visited.at(i)->unmark_identity_group(mark, nullptr);
  return acted;
}
