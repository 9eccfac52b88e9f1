// Helpers of the under-definition analysis: gathering the constraints that remove freedoms of a node
// and its identity cluster, telling equivalent restrictions apart, the special configurations that
// reduce the gathered stack, group freedom counts and the local decision for circles.

#include "nodes/underdefined_helpers.h"
#include "nodes/node_reads.h"
#include "prune/constraint_census.h"
#include "resolve/resolved_set.h"
#include "sets/symmetric_resolved_sets.h"

#include <cmath>
#include <vector>

#include "geometry/objects/geometry.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_factories.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"

using namespace zrv2_walk;
using namespace zrv2_underdef;

// ---- Shared tests ----

bool zrv2_underdef::is_well_defined(ZRV2_g_node* g) {
  // A fixed or frozen node counts as well defined whatever its status says, and a null node counts
  // as not well defined, so callers can pass an end node without checking it first.
  if (g == nullptr) return false;
  return g->status == WELL_DEF || g->is_fixed_or_frozen() != 0;
}

// Four tests widen the match from cheap to broad: same pointer, same original, same identity
// class, then the same class between the originals. The last one catches copies whose originals
// were identified while the copies themselves were not.
bool zrv2_underdef::in_class_of(ZRV2_g_node* o, ZRV2_g_node* x) {
  if (o == nullptr || x == nullptr) return false;
  return x == o || x->get_original() == o->get_original() || same_identity_class(o, x) ||
         same_identity_class(o->get_original(), x->get_original());
}

// Returns the original of the end opposite g. The first end is tested first, so when both ends
// belong to g's class the second end is returned. Null means that neither end is in g's class or
// that the opposite end is missing; callers treat both as "nothing to compare".
ZRV2_g_node* zrv2_underdef::far_end(ZRV2_d_node* d, ZRV2_g_node* g) {
  if (d == nullptr) return nullptr;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (in_class_of(g, a)) return b != nullptr ? b->get_original() : nullptr;
  if (in_class_of(g, b)) return a != nullptr ? a->get_original() : nullptr;
  return nullptr;
}

// A constraint stops restricting anything once it is PRUNED or REDUNDANT, and renormalising and
// scaling equations are left out whatever their status.
bool zrv2_underdef::still_counts(ZRV2_v_node* v) {
  if (v == nullptr || v->status == PRUNED || v->status == REDUNDANT) return false;
  return v->is_renormalise() == 0 && v->is_scaling() == 0;
}

// True means skip. An equation that is not a d_node has no ends to check, so it passes once
// still_counts accepts it. A d_node must also be active and join two different nodes of different
// identity classes, which leaves out constraints lying wholly inside one class.
bool zrv2_underdef::fails_skip_test(ZRV2_v_node* v) {
  if (!still_counts(v)) return true;
  ZRV2_d_node* const d = v->to_d_node();
  if (d == nullptr) return false;
  if (is_inactive(d)) return true;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  return a == nullptr || b == nullptr || a == b || same_identity_class(a, b);
}

namespace {

using Vec = ZRV2_vector_2d;

double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y; }
double cross(const Vec& a, const Vec& b) { return a.x * b.y - a.y * b.x; }
double length(const Vec& a) { return std::hypot(a.x, a.y); }
// A zero vector stays zero instead of dividing by zero. Its dot and cross with anything are then
// 0, so it would read as parallel and perpendicular at once; curve_straight_along_line tests for
// zero length for this reason.
Vec unit(const Vec& a) {
  const double n = length(a);
  return n > 0.0 ? Vec(a.x / n, a.y / n) : Vec(0.0, 0.0);
}

// The linear resolution is compared with lengths, the angular one with the dot or cross of unit
// vectors, that is with cosines and sines rather than angles.
double linear_of(const ZRV2_g_node* g) { return zrv2_linear_resolution(g->context); }
double angular_of(const ZRV2_g_node* g) { return zrv2_angular_resolution(g->context); }

using zrv2_node_reads::is_public;

// A node that is not public or has no geometry leaves the default-constructed vector in place, and
// the caller gets no signal that this is not a real position.
Vec reference_point(ZRV2_g_node* g) {
  Vec p;
  if (is_public(g))
    if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reference_point(p, 1);
  return p;
}

// Starts from the x axis, so a node without usable geometry reads as a line along (1, 0). The
// result is normalised, which lets callers compare its cross products directly with the angular
// resolution.
Vec line_direction(ZRV2_g_node* g) {
  Vec d(1.0, 0.0);
  if (is_public(g))
    if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->line_direction(d, 1);
  return unit(d);
}

// Distance of point p from the infinite line g.
double line_distance(ZRV2_g_node* line, const Vec& p) {
  const Vec base = reference_point(line);
  const Vec dir = line_direction(line);
  // The direction has unit length, so the cross product is the perpendicular offset. With base (0,
  // 0), direction (1, 0) and p = (3, 4) it gives 1 * 4 - 0 * 3 = 4.
  return std::fabs(cross(dir, Vec(p.x - base.x, p.y - base.y)));
}

// Same node, or the node's own identity-or-shape test (a non-geometry kind is identical only by class).
bool identical_by_class_or_shape(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return false;
  if (a == b || same_identity_class(a, b)) return true;
  return is_public(a) && is_public(b) && a->kind() == b->kind() && a->is_identical_by_class_or_shape(b);
}

bool parallel_by_class_or_shape(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && a->is_parallel_by_class_or_shape(b);
}

// The constraint stack as a list of d_nodes at g's links, for lookups by kind.
template <class F>
void for_each_d(ZRV2_stack<ZRV2_v_node>& stack, F&& f) {
  // Index 0 is the newest entry, so this runs from newest to oldest. Null entries and equations
  // that are not d_nodes are skipped, but the index passed to f is still the real stack index,
  // usable for at() or a drop flag.
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (ZRV2_d_node* const d = stack.at(i) != nullptr ? stack.at(i)->to_d_node() : nullptr) f(d, i);
}

bool on_stack(ZRV2_stack<ZRV2_v_node>& stack, ZRV2_v_node* v) {
  for (std::size_t i = 0; i < stack.count(); ++i)
    if (stack.at(i) == v) return true;
  return false;
}

// Keeps the entries whose `drop` flag is clear, in their order.
void remove_marked(ZRV2_stack<ZRV2_v_node>& stack, const std::vector<bool>& drop) {
  // `drop` must hold one flag per stack entry. Copying from the highest index down and pushing in
  // that order restores the layout: with C, B, A at indexes 0, 1, 2 and B dropped, A is pushed
  // first and C ends on top again.
  std::vector<ZRV2_v_node*> kept;
  for (std::size_t i = stack.count(); i-- > 0;)
    if (!drop[i]) kept.push_back(stack.at(i));  // oldest first
  stack.clear();
  for (ZRV2_v_node* v : kept) stack.push(v);
}

// The cluster of the collectors: identity links active at least at one end, and linked_nodes.
void collect_cluster(ZRV2_g_node* g, ZRV2_auto_reset_flag& mark, ZRV2_stack<ZRV2_g_node>& cluster) {
  zrv2_collect_rigidly_connected(g, mark, cluster, nullptr, 1, 0, 0, 1);
}

// Every cluster node's constraints in order: `all_links` walks every end link and r_link, else the
// links up to the first inactive one; then the equations of every curve-function term.
template <class F>
void for_cluster_constraints(ZRV2_g_node* g, int all_links, F&& f) {
  // When the pool yields no usable flag, no constraint is visited at all. The collector then
  // leaves its stack as it was and the counter returns 0, the same result as for a cluster without
  // constraints.
  ZRV2_auto_reset_flag mark(pool_of(g));
  if (!usable(mark)) return;
  ZRV2_stack<ZRV2_g_node> cluster;
  collect_cluster(g, mark, cluster);
  // Oldest first: the node itself, then the nodes reached from it.
  for (std::size_t k = cluster.count(); k-- > 0;) {
    ZRV2_g_node* const n = cluster.at(k);
    // f receives the cluster node together with the constraint, because the same constraint can
    // take a different number of freedoms at different nodes.
    auto visit = [&](ZRV2_ap_node* link) {
      if (link != nullptr && link->node() != nullptr) f(n, link->node());
    };
    if (all_links != 0) {
      for_all_links(n->end_links, visit);
      zrv2_walk::for_all_links<ZRV2_ap_node>(n->r_links, visit);
    } else {
      for_active_links(n->end_links, visit);
      for_active_links<ZRV2_ap_node>(n->r_links, visit);
    }
    // The curve-function equations are visited in both modes; `all_links` affects just the two
    // link lists.
    for_each_cf_constraint(n, [&](ZRV2_v_node* v) { f(n, v); });
  }
}

}  // namespace

// ---- Gathering ----

void ZRV2_g_node::collect_cluster_freedom_constraints(ZRV2_stack<ZRV2_v_node>& stack) {
  // The contribution is measured at the cluster node n that holds the link, while equivalence is
  // judged at this node, so constraints attached to different members of the cluster can still be
  // recognised as one restriction. A constraint reached twice is pushed once, since
  // has_related_pair also matches the same pointer.
  for_cluster_constraints(this, 1, [&](ZRV2_g_node* n, ZRV2_v_node* v) {
    if (fails_skip_test(v) || n->constraint_contribution(v) <= 0) return;
    if (has_related_pair(v, stack) == 0) stack.push(v);
  });
}

int ZRV2_g_node::count_cluster_freedom_constraints(ZRV2_stack<ZRV2_v_node>& stack) {
  int sum = 0;
  // Unlike the collector, this applies no equivalence test: two constraints restricting the same
  // direction with a contribution of 1 each add 2 here, while the collector keeps one of them.
  // Entries already on the stack at the call are not counted, so a caller can preload constraints
  // to be ignored.
  for_cluster_constraints(this, 0, [&](ZRV2_g_node* n, ZRV2_v_node* v) {
    if (fails_skip_test(v) || on_stack(stack, v)) return;
    const int c = n->constraint_contribution(v);
    sum += c;
    if (c > 0) stack.push(v);
  });
  return sum;
}

void zrv2_collect_open_freedom_constraints(ZRV2_stack<ZRV2_g_node>& nodes, ZRV2_stack<ZRV2_v_node>& constraints) {
  // Walks from the oldest node to the newest. The order matters because of two equivalent
  // constraints the first one met is kept and the later one is rejected.
  for (std::size_t k = nodes.count(); k-- > 0;) {
    ZRV2_g_node* const n = nodes.at(k);
    if (n == nullptr) continue;
    auto take = [&](ZRV2_v_node* v) {
      if (v == nullptr || fails_skip_test(v) || n->constraint_contribution(v) <= 0) return;
      if (n->has_related_pair_2(v, constraints) == 0) constraints.push(v);
    };
    // End links up to the first inactive one whose far link is inactive too.
    for_all_links(n->end_links, [&, stop = false](ZRV2_h_node* link) mutable {
      // The callback cannot end the walk, so this flag turns the remaining calls into no-ops. A
      // link that is inactive while its far link is active does not set it and is still offered to
      // take().
      if (stop) return;
      if (both_links_inactive(link)) {
        stop = true;
        return;
      }
      take(link->node());
    });
    for_active_links<ZRV2_ap_node>(n->r_links, [&](ZRV2_ap_node* link) { take(link->node()); });
    for_each_cf_constraint(n, take);
  }
}

// Pointer identity is tested first and is the sole test for equations that are not d_nodes. For
// d_nodes, one equivalent entry in the list is enough; after the first match the remaining entries
// are no longer compared.
int ZRV2_g_node::has_related_pair(ZRV2_v_node* constraint, ZRV2_stack<ZRV2_v_node>& list) {
  if (constraint == nullptr) return 0;
  if (on_stack(list, constraint)) return 1;
  ZRV2_d_node* const d = constraint->to_d_node();
  if (d == nullptr) return 0;
  int related = 0;
  for_each_d(list, [&](ZRV2_d_node* other, std::size_t) {
    if (related == 0 && constraints_equivalent_at(other, d) != 0) related = 1;
  });
  return related;
}

// Same flow as has_related_pair, but through constraints_equivalent_2, which compares identity
// classes and not shapes. Two far lines that merely happen to be parallel therefore stay separate
// restrictions here.
int ZRV2_g_node::has_related_pair_2(ZRV2_v_node* constraint, ZRV2_stack<ZRV2_v_node>& list) {
  if (constraint == nullptr) return 0;
  if (on_stack(list, constraint)) return 1;
  ZRV2_d_node* const d = constraint->to_d_node();
  if (d == nullptr) return 0;
  int related = 0;
  for_each_d(list, [&](ZRV2_d_node* other, std::size_t) {
    if (related == 0 && constraints_equivalent_2(other, d) != 0) related = 1;
  });
  return related;
}

// ---- Equivalence at a node ----

int zrv2_kind_counts_for_equivalence(int constraint_kind) {
  // Constraints of these kinds are not matched with a different constraint in
  // constraints_equivalent_at; they are equivalent there only to themselves, because the pointer
  // test runs before this one. constraints_equivalent_2 does not consult this list.
  switch (constraint_kind) {
    case SYMMETRY:
    case PATTERN:
    case MIDSTAR_END:
    case MIDSTAR_CEN:
    case PATT2D_INT:
      return 0;
    default:
      return 1;
  }
}

int ZRV2_g_node::constraints_equivalent_at(ZRV2_d_node* c1, ZRV2_d_node* c2) {
  // One constraint is equivalent to itself, but two null pointers are not equivalent to each
  // other.
  if (c1 == nullptr || c2 == nullptr || c1 == c2) return c1 != nullptr && c1 == c2 ? 1 : 0;
  if (zrv2_kind_counts_for_equivalence(c1->kind) == 0 || zrv2_kind_counts_for_equivalence(c2->kind) == 0) return 0;
  ZRV2_g_node* const o = get_original();
  ZRV2_g_node* const f1 = far_end(c1, o);
  ZRV2_g_node* const f2 = far_end(c2, o);
  // Without a far end for both constraints there is nothing to compare, so they are kept as
  // separate restrictions.
  if (f1 == nullptr || f2 == nullptr) return 0;
  // 1. Two angular constraints restrict the same direction.
  if (c1->is_angular() != 0 && c2->is_angular() != 0) return 1;
  // 2. The same far geometry by the same kind.
  if (is_public(f1) && is_public(f2) && c1->kind == c2->kind && identical_by_class_or_shape(f1, f2)) return 1;
  // The remaining cases depend on what kind of node is restricted, since the same two constraints
  // can be redundant for one kind and independent for another.
  const double angular = angular_of(o);
  switch (o->kind()) {
    // Two parallel lines such as y = 0 and y = 5 both restrict the y coordinate of the point and
    // leave x free, so the second removes no further freedom. Crossing lines would fix both
    // coordinates and are not equivalent.
    case kGKindPoint: {
      if (f1->kind() == kGKindLine && f2->kind() == kGKindLine && parallel_by_class_or_shape(f1, f2)) return 1;
      // One reaches a LINE, the other is a DISTANCE: the distance's reference decides.
      for (int pass = 0; pass < 2; ++pass) {
        ZRV2_g_node* const l = pass == 0 ? f1 : f2;
        ZRV2_d_node* const other = pass == 0 ? c2 : c1;
        ZRV2_g_node* const other_far = pass == 0 ? f2 : f1;
        if (l->kind() != kGKindLine) continue;
        if (other->kind == DISTANCE) {
          ZRV2_vector_2d direction;
          ZRV2_g_node* reference = nullptr;
          // A distance restricts the same offset as the line when its direction is square to the
          // line. For a line along (1, 0), direction (0, 1) gives a dot of 0 and the two are
          // equivalent; direction (1, 0) gives 1 and they are independent. Codes 2 and 3 deliver a
          // reference node instead, compared through direction classes rather than coordinates.
          switch (other->distance_reference(&direction, &reference)) {
            case 1:
              return std::fabs(dot(unit(direction), line_direction(l))) < angular ? 1 : 0;
            case 2:
              return reference != nullptr && reference->same_direction_class(l) != 0 ? 1 : 0;
            case 3:
              return reference != nullptr && reference->opposite_direction_class(l) != 0 ? 1 : 0;
            default:
              return 0;
          }
        }
        // A curve counts like a parallel line if it runs straight along l around its contact,
        // which needs the geometric test because curve and line share no direction class here.
        if (is_curve_kind(other_far->kind())) return l->curve_straight_along_line(other_far, other);
      }
      return 0;
    }
    case kGKindLine:
      // Rule 2 above asks for equal constraint kinds; here the kinds may differ. A COINCIDENT and
      // a DISTANCE from the line to one and the same point both fix the line's offset from that
      // point.
      return f1->kind() == kGKindPoint && f2->kind() == kGKindPoint && identical_by_class_or_shape(f1, f2) ? 1 : 0;
    case kGKindCircle: {
      if (c1->kind != TANGENT || c2->kind != TANGENT) return 0;
      // With a held radius r, tangency puts the centre at distance r from the line, so a second
      // parallel line restricts the same coordinate: for r = 5, y = 0 and y = 10 both ask for a
      // centre at y = 5. With a free radius the two lines fix the radius as well and are separate
      // restrictions.
      const bool radius_held = (known_flags(o) & kRadiusFree) == 0;
      if (f1->kind() == kGKindLine && f2->kind() == kGKindLine)
        return identical_by_class_or_shape(f1, f2) || (radius_held && parallel_by_class_or_shape(f1, f2)) ? 1 : 0;
      if (is_circle_kind(f1->kind()) && is_circle_kind(f2->kind())) {
        if (identical_by_class_or_shape(f1, f2)) return 1;
        if (!radius_held) return 0;
        // With the radius held, tangency to either of two concentric circles restricts the
        // centre's distance from the same place. The location class is tried first; the measured
        // centre distance is the fallback.
        if (f1->same_location_class(f2) != 0) return 1;
        const Vec p1 = reference_point(f1), p2 = reference_point(f2);
        return length(Vec(p1.x - p2.x, p1.y - p2.y)) < linear_of(o) ? 1 : 0;
      }
      return 0;
    }
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
      // Either constraint may be the angular one, hence two passes. The pair is equivalent here
      // when the parameter p belonging to the PARAMETER_VALUE is already WELL_DEF; a missing or
      // unsettled p leaves them as two restrictions. The first pass that fits decides.
      for (int pass = 0; pass < 2; ++pass) {
        ZRV2_d_node* const angular_c = pass == 0 ? c1 : c2;
        ZRV2_d_node* const value_c = pass == 0 ? c2 : c1;
        ZRV2_g_node* const value_far = pass == 0 ? f2 : f1;
        if (angular_c->is_angular() == 0 || value_c->kind != PARAMETER_VALUE || value_far->kind() != kGKindLine)
          continue;
        ZRV2_p_node* const p = zrv2_find_p_node(o, value_c);
        return p != nullptr && p->status == WELL_DEF ? 1 : 0;
      }
      return 0;
    default:
      return 0;
  }
}

int ZRV2_g_node::constraints_equivalent_2(ZRV2_d_node* c1, ZRV2_d_node* c2) {
  if (c1 == nullptr || c2 == nullptr) return 0;
  if (c1 == c2) return 1;
  ZRV2_g_node* const o = get_original();
  // A far end lies on o's side when it is in o's class or shares o's resolving owner.
  auto on_side = [&](ZRV2_g_node* x) {
    if (x == nullptr) return false;
    if (in_class_of(o, x)) return true;
    // The null test is essential: without it, two nodes that both lack a resolving owner would
    // compare equal and be taken for members of one resolved set.
    return o->resolving_owner != nullptr && x->get_original()->resolving_owner == o->resolving_owner;
  };
  auto far = [&](ZRV2_d_node* d) -> ZRV2_g_node* {
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if (on_side(a)) return b != nullptr ? b->get_original() : nullptr;
    if (on_side(b)) return a != nullptr ? a->get_original() : nullptr;
    return nullptr;
  };
  ZRV2_g_node* const f1 = far(c1);
  ZRV2_g_node* const f2 = far(c2);
  if (f1 == nullptr || f2 == nullptr) return 0;
  // Any two angular constraints match here even when their far ends are unrelated, because both
  // restrict the single direction of the group.
  if (c1->is_angular() != 0 && c2->is_angular() != 0) return 1;
  return is_public(f1) && is_public(f2) && same_identity_class(f1, f2) && c1->kind == c2->kind ? 1 : 0;
}

// ---- Special configurations ----

int ZRV2_g_node::tangent_distance_pair_test(ZRV2_g_node* point, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node* tangent,
                                            ZRV2_d_node* distance) {
  // The tangent and the distance are required to be present but their values are not read; the
  // answer depends solely on whether a and b have the same reference point within the linear
  // resolution.
  if (!is_circle_kind(kind()) || point == nullptr || point->kind() != kGKindPoint || a == nullptr || b == nullptr ||
      tangent == nullptr || distance == nullptr)
    return 0;
  const Vec pa = reference_point(a), pb = reference_point(b);
  return length(Vec(pa.x - pb.x, pa.y - pb.y)) < linear_of(this) ? 1 : 0;
}

// Tangency to a circle and a distance from a point at its centre both state the line's distance
// from one place, so one of them can go. For a circle of radius 5 around (0, 0), both constraints
// hold the line's offset from (0, 0). It works only on a stack of exactly two entries, in either
// order.
int ZRV2_g_node::reduce_line_tangent_pair(ZRV2_stack<ZRV2_v_node>& stack) {
  if (kind() != kGKindLine || stack.count() != 2) return 0;
  ZRV2_d_node* const d0 = stack.at(0)->to_d_node();
  ZRV2_d_node* const d1 = stack.at(1)->to_d_node();
  if (d0 == nullptr || d1 == nullptr) return 0;
  for (int pass = 0; pass < 2; ++pass) {
    ZRV2_d_node* const t = pass == 0 ? d0 : d1;
    ZRV2_d_node* const d = pass == 0 ? d1 : d0;
    ZRV2_g_node* const circle = far_end(t, this);
    ZRV2_g_node* const point = far_end(d, this);
    if (t->kind != TANGENT || d->kind != DISTANCE || circle == nullptr || point == nullptr) continue;
    if (!is_circle_kind(circle->kind()) || point->kind() != kGKindPoint) continue;
    if (circle->tangent_distance_pair_test(point, circle, point, t, d) == 0) continue;
    // The newer entry survives, whether it is the tangency or the distance. It must be read before
    // clear() empties the stack.
    ZRV2_v_node* const top = stack.at(0);
    stack.clear();
    stack.push(top);
    return 1;
  }
  return 0;
}

namespace {

// The TANGENT lines of the ellipse, reached through its identity cluster, outside its class.
void tangent_lines(ZRV2_g_node* e, std::vector<ZRV2_g_node*>& out) {
  // A line with two TANGENT constraints may be listed twice. Its direction has a dot of 1 with
  // itself, so the caller's search for perpendicular lines does not pair it with itself.
  ZRV2_stack<ZRV2_h_node> links;
  e->collect_constraints_of_kind(TANGENT, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_g_node* const far = far_node(links.at(i));
    if (far != nullptr && far->kind() == kGKindLine && !in_class_of(e, far)) out.push_back(far->get_original());
  }
}

// The distance value one of the line's DISTANCE or PATTERN constraints states to a geometry located
// at m; false when none does.
bool line_offset_to(ZRV2_g_node* line, const Vec& m, double* out) {
  // The first fitting constraint in link order supplies the value; `found` makes the rest of the
  // walk a no-op. When nothing fits, *out is left untouched, so the return value must be checked
  // before using it.
  bool found = false;
  for_all_links(line->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (found || d == nullptr || far == nullptr || (d->kind != DISTANCE && d->kind != PATTERN)) return;
    // A distance driven by a variable states no fixed value, so it cannot prove that two offsets
    // are equal.
    if (d->has_variable_link() != 0) return;
    const Vec p = reference_point(far);
    if (length(Vec(p.x - m.x, p.y - m.y)) >= linear_of(line)) return;
    *out = d->required_value();
    found = true;
  });
  return found;
}

}  // namespace

int ZRV2_g_node::reduce_ellipse_constraints(ZRV2_stack<ZRV2_v_node>& stack) {
  if (kind() != kGKindEllipse) return 0;
  ZRV2_geometry* const geometry = geometry_object();
  if (geometry == nullptr) return 0;
  const double linear = linear_of(this);
  const double angular = angular_of(this);
  // 1. The centre from the first gathered CONCENTRIC (oldest first).
  ZRV2_g_node* centre_node = nullptr;
  for (std::size_t i = stack.count(); i-- > 0 && centre_node == nullptr;) {
    ZRV2_d_node* const d = stack.at(i)->to_d_node();
    if (d != nullptr && d->kind == CONCENTRIC) centre_node = far_end(d, this);
  }
  // Without a gathered CONCENTRIC there is no held centre to measure directions from, and the
  // stack is left alone.
  if (centre_node == nullptr) return 0;
  const Vec m = reference_point(centre_node);
  // These flags are indexed like the stack, so the stack must not change until remove_marked runs
  // at the end.
  std::vector<bool> drop(stack.count(), false);
  bool symmetric_pair = false;
  // 2. A circle-shaped ellipse held symmetrically about its centre.
  if (std::fabs(geometry->ellipse_major_radius(1) - geometry->ellipse_minor_radius(1)) < linear) {
    // Holds the stack indexes of fixed-value DISTANCE constraints to lines passing through the
    // centre, the candidates for a symmetric pair of radii.
    std::vector<std::size_t> distances;
    for_each_d(stack, [&](ZRV2_d_node* d, std::size_t i) {
      ZRV2_g_node* const far = far_end(d, this);
      if (d->kind == DISTANCE && d->has_variable_link() == 0 && far != nullptr && far->kind() == kGKindLine &&
          line_distance(far, m) < linear)
        distances.push_back(i);
    });
    for (std::size_t a = 0; a < distances.size() && !symmetric_pair; ++a)
      for (std::size_t b = a + 1; b < distances.size() && !symmetric_pair; ++b) {
        // Two such distances form a symmetric pair when their lines are related by
        // opposite_direction_class and their values agree within the linear resolution, as 20 and
        // 20 do while 20 and 25 do not.
        ZRV2_d_node* const da = stack.at(distances[a])->to_d_node();
        ZRV2_d_node* const db = stack.at(distances[b])->to_d_node();
        if (far_end(da, this)->opposite_direction_class(far_end(db, this)) != 0 &&
            std::fabs(da->required_value() - db->required_value()) < linear)
          symmetric_pair = true;
      }
    if (!symmetric_pair) {
      // Fallback when the stack itself holds no such pair: tangent lines at equal offsets from the
      // centre. These are read from the links of the identity cluster, so they may include
      // constraints that were not gathered.
      std::vector<ZRV2_g_node*> lines;
      tangent_lines(this, lines);
      for (std::size_t a = 0; a < lines.size() && !symmetric_pair; ++a)
        for (std::size_t b = a + 1; b < lines.size() && !symmetric_pair; ++b) {
          // Only perpendicular tangent lines are paired. Two parallel ones restrict the same
          // extent of the ellipse twice and say nothing about the other.
          if (std::fabs(dot(line_direction(lines[a]), line_direction(lines[b]))) >= angular) continue;
          double va = 0.0, vb = 0.0;
          // Offsets are compared by absolute value because the sign only tells the side of the
          // line: 10 and -10 describe the same extent.
          if (line_offset_to(lines[a], m, &va) && line_offset_to(lines[b], m, &vb) &&
              std::fabs(std::fabs(va) - std::fabs(vb)) < linear)
            symmetric_pair = true;
        }
    }
  }
  // 3. Directions of COINCIDENT points and TANGENT lines; a repeated direction adds nothing.
  struct Kept {
    Vec direction;
    int far_kind;
  };
  std::vector<Kept> kept;
  // Goes from oldest to newest, so of several constraints with one direction the oldest stays and
  // the later ones are dropped.
  for (std::size_t i = stack.count(); i-- > 0;) {
    ZRV2_d_node* const d = stack.at(i)->to_d_node();
    ZRV2_g_node* const far = d != nullptr ? far_end(d, this) : nullptr;
    if (far == nullptr || !is_public(far)) continue;
    Vec direction;
    if (d->kind == COINCIDENT && far->kind() == kGKindPoint) {
      const Vec p = reference_point(far);
      direction = unit(Vec(p.x - m.x, p.y - m.y));
    } else if (d->kind == TANGENT && far->kind() == kGKindLine) {
      const Vec t = line_direction(far);
      // A tangent line is represented by its normal, the direction in which it limits the ellipse:
      // a line along (1, 0) gives (0, 1).
      direction = Vec(-t.y, t.x);
    } else {
      continue;
    }
    // Once a symmetric pair is found, every entry that gets this far is dropped. Otherwise it is
    // compared with the kept directions of the same far kind. The cross product ignores
    // orientation, so points at (3, 0) and (-3, 0) from the centre count as one direction: an
    // ellipse is symmetric about its centre.
    bool repeated = symmetric_pair;
    for (const Kept& k : kept)
      if (k.far_kind == far->kind() && std::fabs(cross(k.direction, direction)) < angular) repeated = true;
    if (repeated) drop[i] = true;
    else kept.push_back({direction, far->kind()});
  }
  bool removed = false;
  for (bool b : drop) removed = removed || b;
  if (removed) remove_marked(stack, drop);
  return removed ? 1 : 0;
}

namespace {

// The far POINT of the circle's first CONCENTRIC (links not both inactive) that leads to an
// UNDER_DEF POINT; a CONCENTRIC to another circle or to a settled point is passed over.
ZRV2_g_node* first_open_concentric_point(ZRV2_g_node* circle) {
  ZRV2_g_node* found = nullptr;
  for_all_links(circle->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (found != nullptr || d == nullptr || d->kind != CONCENTRIC || both_links_inactive(link)) return;
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && far->kind() == kGKindPoint && far->status == UNDER_DEF) found = far;
  });
  return found;
}

// Far nodes of g's end links of the kind that are WELL_DEF and of `far_kind`, in list order.
std::vector<ZRV2_g_node*> settled_partners(ZRV2_g_node* g, int constraint_kind, int far_kind) {
  // List order matters to the caller, which uses just the first two entries of its tangent lines
  // and points and the first line through the centre point for the chord test.
  std::vector<ZRV2_g_node*> out;
  for_all_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d != nullptr && d->kind == constraint_kind && far != nullptr && far->kind() == far_kind && is_well_defined(far))
      out.push_back(far);
  });
  return out;
}

// Intersection of two lines; false when parallel within the angular resolution.
bool intersect(ZRV2_g_node* a, ZRV2_g_node* b, double angular, Vec* out) {
  const Vec pa = reference_point(a), da = line_direction(a);
  const Vec pb = reference_point(b), db = line_direction(b);
  const double c = cross(da, db);
  if (std::fabs(c) < angular) return false;
  // Solves for the step t along line a. With a through (0, 0) along (1, 0) and b through (4, 3)
  // along (0, 1), c = 1 and t = 4 * 1 - 3 * 0 = 4, giving (4, 0). The parallel test above keeps c
  // away from zero, and on that path *out stays unset.
  const double t = cross(Vec(pb.x - pa.x, pb.y - pa.y), db) / c;
  *out = Vec(pa.x + t * da.x, pa.y + t * da.y);
  return true;
}

}  // namespace

int ZRV2_g_node::centre_point_determined() {
  // At least one link besides the CONCENTRIC is needed, since the concentricity alone only ties
  // the centre to the point without placing either.
  if (!is_circle_kind(kind()) || end_links == nullptr || end_links->total_count <= 1) return 0;
  // That first CONCENTRIC alone decides: later ones are not tried when it fails.
  ZRV2_g_node* const point = first_open_concentric_point(this);
  if (point == nullptr) return 0;
  if (point->end_links == nullptr || point->end_links->total_count == 0) return 0;
  const double linear = linear_of(this);
  const double angular = angular_of(this);
  const Vec centre = reference_point(this);
  const std::vector<ZRV2_g_node*> point_lines = settled_partners(point, COINCIDENT, kGKindLine);
  // (a) Tangent to two settled lines; the point's line is not the bisector through the centre.
  const std::vector<ZRV2_g_node*> tangents = settled_partners(this, TANGENT, kGKindLine);
  // The centre of a circle tangent to two lines lies on a bisector, so a line through the point
  // that crosses it pins the centre. With tangents x = 0 and y = 0 and centre (2, 2) the corner is
  // (0, 0): the line y = x is the bisector itself and adds nothing, while y = 2 crosses it and
  // settles the centre. For parallel tangents the bisector takes their common direction.
  if (tangents.size() >= 2) {
    Vec corner;
    Vec bisector;
    if (intersect(tangents[0], tangents[1], angular, &corner))
      bisector = unit(Vec(corner.x - centre.x, corner.y - centre.y));
    else bisector = line_direction(tangents[0]);
    for (ZRV2_g_node* l : point_lines) {
      const bool on_bisector =
          std::fabs(cross(line_direction(l), bisector)) < angular && line_distance(l, centre) < linear;
      if (!on_bisector) return 1;
    }
  }
  // (b) Through two settled points apart; the point's first line is not across their chord.
  const std::vector<ZRV2_g_node*> points = settled_partners(this, COINCIDENT, kGKindPoint);
  if (points.size() >= 2 && !point_lines.empty()) {
    // The centre lies on the perpendicular bisector of the chord. For points (0, 0) and (4, 0) a
    // line along (0, 1) is parallel to that bisector, gives a dot of 0 and settles nothing; a line
    // along (1, 0) gives 1 and crosses it at one place. The length test rejects coinciding points,
    // whose chord has no usable direction.
    const Vec a = reference_point(points[0]), b = reference_point(points[1]);
    const Vec chord(b.x - a.x, b.y - a.y);
    if (length(chord) >= linear && std::fabs(dot(unit(chord), line_direction(point_lines[0]))) >= angular) return 1;
  }
  return 0;
}

int zrv2_ellipse_nearly_circular(ZRV2_g_node* ellipse, double size) {
  if (ellipse == nullptr || ellipse->kind() != kGKindEllipse) return 0;
  ZRV2_geometry* const g = ellipse->geometry_object();
  if (g == nullptr) return 0;
  const double major = g->ellipse_major_radius(1);
  const double minor = g->ellipse_minor_radius(1);
  // The radii must agree within a factor of 0.9 either way. With minor = 100, major = 95 passes
  // since it lies between 90 and 111.1, while 80 does not.
  if (major > 0.9 * minor && major < minor / 0.9) return 1;
  // An ellipse with one radius very small against `size` is also accepted, whatever its ratio: for
  // size = 1000 the limit is 4.
  return major < 0.004 * size || minor < 0.004 * size ? 1 : 0;
}

void zrv2_line_direction_through_chain(ZRV2_vector_2d* out, ZRV2_g_node* line, ZRV2_d_node* const* constraints) {
  if (out == nullptr) return;
  Vec d;
  if (is_public(line))
    if (ZRV2_geometry* const g = line->geometry_object()) g->reference_direction(d, 1);
  // The array must end with a null pointer; a null array means an empty chain and returns the
  // line's own reference direction. The turns are applied in array order and d is not normalised.
  for (; constraints != nullptr && *constraints != nullptr; ++constraints) {
    if ((*constraints)->kind != PARALLEL) d = Vec(d.y, -d.x);  // a quarter turn clockwise
    // The reversal follows the quarter turn of the same constraint. Starting from (1, 0), a
    // constraint other than PARALLEL gives (0, -1), and a sense of 2 then turns it into (0, 1).
    if (zrv2_d_node_sense(*constraints, 2) == 2) d = Vec(-d.x, -d.y);
  }
  *out = d;
}

// ---- Group counts and local decisions ----

namespace {

// Freedoms of a group tied by one relation: the first gathered node's freedoms, and for each further
// node its size parameters plus one for a direction.
int relation_group_freedoms(ZRV2_stack<ZRV2_g_node>& group) {
  if (group.count() == 0) return 0;
  const std::size_t first = group.count() - 1;  // the oldest entry
  int freedoms = group.at(first)->freedom_count;
  for (std::size_t i = 0; i < first; ++i) {
    ZRV2_g_node* const n = group.at(i);
    // With 3 freedoms at the oldest node and two further nodes that each have one size parameter
    // and a direction, the result is 3 + 2 + 2 = 7. The position of the further nodes is not
    // counted, as the relation ties it to the first.
    freedoms += zrv2_size_parameter_count(n) + (n->has_direction(0) != 0 ? 1 : 0);
  }
  return freedoms;
}

}  // namespace

int ZRV2_g_node::resolving_group_freedoms(ZRV2_stack<ZRV2_g_node>& stack) {
  // The kind of the resolving group selects the count. A result of -1 means that no count could be
  // made, for an unhandled kind, an owner of another type or no usable flag; it must not be
  // confused with 0, which is a real count of no freedoms. The passed stack is read in case 5
  // alone.
  switch (resolving_group_kind()) {
    case 0:
      return freedom_count;
    case 6: {
      // The star's first end, plus the g_node at the first end of the spoke when not WELL_DEF.
      auto* const pair = dynamic_cast<ZRV2_symmetric_pair*>(resolving_owner);
      ZRV2_g_node* const first = pair != nullptr ? pair->first_geometry() : nullptr;
      if (first == nullptr) return -1;
      int freedoms = first->freedom_count;
      ZRV2_g_node* const second = pair->second_geometry();
      // The first geometry's count is taken whatever its status; the second adds its freedoms only
      // while it is not WELL_DEF.
      if (second != nullptr && second->status != WELL_DEF) freedoms += second->freedom_count;
      return freedoms;
    }
    case 5: {
      auto* const set = dynamic_cast<ZRV2_resolved_set*>(resolving_owner);
      if (set == nullptr) return -1;
      // A translating set is answered with this node's own freedoms and the gathered stack is
      // ignored.
      if (set->translating != 0) return freedom_count;
      return relation_group_freedoms(stack);
    }
    case 7: {
      auto* const set = dynamic_cast<ZRV2_symmpatt_res_set*>(resolving_owner);
      if (set == nullptr || set->members == nullptr) return -1;
      ZRV2_g_node* const first =
          set->member_count > 0 && set->members[0] != nullptr ? set->members[0]->owner_node() : nullptr;
      int freedoms = 0;
      // The support kind picks the base count. Kind 0 gathers the relation group of the first
      // member into a local stack, so the caller's stack is not touched; kinds 1 and 3 take the
      // first member's freedoms; other kinds start from 0.
      switch (set->support_kind) {
        case 0:
          if (first != nullptr) {
            ZRV2_auto_reset_flag mark(pool_of(first));
            if (!usable(mark)) return -1;
            ZRV2_stack<ZRV2_g_node> group;
            first->collect_relation_group(group, 0, mark, nullptr);
            freedoms = relation_group_freedoms(group);
          }
          break;
        case 1:
        case 3:
          freedoms = first != nullptr ? first->freedom_count : 0;
          break;
        default:
          break;
      }
      // Every member node that is not settled adds its own freedoms, once.
      ZRV2_auto_reset_flag seen(pool_of(this));
      // Several members can belong to one node, hence the mark. Members owned by A, A and B,
      // unsettled with 2 and 3 freedoms, add 2 + 3 and not 2 + 2 + 3.
      if (!usable(seen)) return -1;
      for (int j = 0; j < set->member_count; ++j) {
        ZRV2_g_node* const owner = set->members[j] != nullptr ? set->members[j]->owner_node() : nullptr;
        if (owner == nullptr || seen.is_marked(owner)) continue;
        seen.mark(owner);
        if (owner->status != WELL_DEF) freedoms += owner->freedom_count;
      }
      return freedoms;
    }
    default:
      return -1;
  }
}

int ZRV2_g_node::can_decide_locally(ZRV2_stack<ZRV2_g_node>& stack) {
  if (is_curve_kind(kind()) || kind() == kGKindScalableSet || kind() == kGKindUniScalableSet || kind() == kGKindSet ||
      zrv2_is_internal_kind(kind()))
    return 0;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return 0;
  ZRV2_stack<ZRV2_h_node> boundary;
  // New entries go on top, so after the collection the region occupies the lowest indexes. With 2
  // entries before and 5 after, the loop below visits 0, 1 and 2 and leaves the caller's older
  // entries alone. The region stays on the stack even when the answer is 0.
  const std::size_t first = stack.count();
  collect_identity_region(mark, stack, boundary);
  int reductions = 0;
  for (std::size_t i = 0; i + first < stack.count(); ++i) {
    ZRV2_g_node* const n = stack.at(i);
    if (n->containing_set(0) != nullptr) continue;
    if (n->has_curve_function_list()) return 0;
    // A free node with a settled verdict: fixed or frozen nodes have no verdict to change.
    if (n->is_fixed_or_frozen() != 0 || (n->status != WELL_DEF && n->status != UNDER_DEF)) return 0;
    // A circle with open r_nodes and a line with a resolved angle each have one freedom already
    // spoken for, so it is taken off before the comparison with the boundary.
    if (is_circle_kind(n->kind()) && n->open_r_node_count() > 0) ++reductions;
    if (n->kind() == kGKindLine && n->is_angle_resolved() != 0) ++reductions;
  }
  const int a = freedom_count - reductions;
  const int links = static_cast<int>(boundary.count());
  // A cheap first test with one freedom per link; the exact equation counts follow. With
  // freedom_count 4 and one reduction, a = 3: two boundary links pass here, and they also pass
  // below if they carry 1 + 2 = 3 equations, but not with 4.
  if (a < links) return 0;
  int removed = 0;
  for (std::size_t i = 0; i < boundary.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(boundary.at(i));
    ZRV2_g_node* const far = far_node(boundary.at(i));
    // A direction taken over from a node whose angle is already resolved is imposed from outside
    // the region, so it cannot be decided here.
    if (d != nullptr && (d->kind == PARALLEL || d->kind == PERPENDICULAR) && far != nullptr &&
        far->is_angle_resolved() != 0)
      return 0;
    if (boundary.at(i)->node() != nullptr) removed += boundary.at(i)->node()->equation_count();
  }
  if (a < removed) return 0;
  // Having enough freedoms is not sufficient: at least one plain neighbour must still be UNDER_DEF
  // with change code 2. A region without boundary links therefore returns 0.
  for (std::size_t i = 0; i < boundary.count(); ++i) {
    ZRV2_g_node* const far = far_node(boundary.at(i));
    if (far == nullptr || !is_public(far) || far->is_internal()) continue;
    const int k = far->kind();
    if (is_curve_kind(k) || k == kGKindScalableSet || k == kGKindUniScalableSet || k == kGKindSet) continue;
    if (zrv2_change_code_for_mode(far) == 2 && far->status == UNDER_DEF) return 1;
  }
  return 0;
}

int zrv2_same_shared_partner(ZRV2_g_node* node, ZRV2_v_node** partner, ZRV2_g_node* a, ZRV2_g_node* b) {
  (void)node;
  // Cleared first so that the early returns leave a defined value; when a and b are the same node
  // the function returns 1 with a null partner.
  if (partner != nullptr) *partner = nullptr;
  if (a == nullptr || b == nullptr) return 0;
  if (a == b) return 1;
  ZRV2_v_node* const shared = zrv2_find_shared_constraint_partner(a, b, 1);
  if (partner != nullptr) *partner = shared;
  // Without a shared partner the two nodes can only be tied together by both being fixed or
  // frozen.
  if (shared == nullptr) return a->is_fixed_or_frozen() != 0 && b->is_fixed_or_frozen() != 0 ? 1 : 0;
  // The test bites only for a circle that still has all 3 freedoms: something must be attached to
  // it. One active EQUAL_RADIUS link is enough, even when count_attached_dofs reports 0.
  auto free_enough = [](ZRV2_g_node* g) {
    if (!is_circle_kind(g->kind()) || g->freedom_count != 3) return true;
    int attached = g->count_attached_dofs();
    for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d != nullptr && d->kind == EQUAL_RADIUS) ++attached;
    });
    return attached > 0;
  };
  return free_enough(a) && free_enough(b) ? 1 : 0;
}

// ---- Equality groups and curve terms ----

int ZRV2_d_node::equal_group_state() {
  // The group's closing member decides. Without one (no group, or a group not yet settled) only
  // this member's own two settled ends hold it: a plain distance beside it says nothing of the group.
  ZRV2_hes_node* const leader = zrv2_equal_group_last_member(get_equal_group_node());
  ZRV2_d_node* const member = leader != nullptr && leader->node() != nullptr ? leader->node()->to_d_node() : nullptr;
  if (member == nullptr) return is_well_defined(first_end_node()) && is_well_defined(second_end_node()) ? 1 : 0;
  ZRV2_g_node* const a = member->first_end_node();
  ZRV2_g_node* const b = member->second_end_node();
  if (a == nullptr || b == nullptr) return 0;
  if (is_well_defined(a) && is_well_defined(b)) return 1;
  // Looks for a plain DISTANCE between the same two ends, outside the equality group, that could
  // give the group its value. If several exist, the last one in link order is used, because each
  // match overwrites the previous one.
  ZRV2_d_node* last = nullptr;
  for_active_links(a->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d == member || d->kind != DISTANCE || zrv2_is_equal_distance_member(d)) return;
    if (d->is_renormalise() != 0 || far_node(link) != b) return;
    last = d;
  });
  if (last == nullptr) return 0;
  ZRV2_g_node* const variable = last->variable_g_node();
  // A distance without a variable has a fixed value; with one, the value is known only when the
  // variable is WELL_DEF.
  return variable == nullptr || variable->status == WELL_DEF ? 1 : 0;
}

int ZRV2_g_node::curve_terms_settled(ZRV2_v_node* value_node) {
  if (value_node == nullptr) return 0;
  ZRV2_e_node* const e = value_node->to_e_node();
  if (e == nullptr) return 1;  // no terms and no help-parameter terms
  // An unsettled node is acceptable as long as the equation's terms involve no node outside its
  // own identity class. A single term on a foreign node gives 0, even if that foreign node is
  // itself WELL_DEF.
  if (status != WELL_DEF) {
    bool own = true;
    for_each_term_node(e, [&](ZRV2_g_node* g) {
      if (g != this && !same_identity_class(this, g)) own = false;
    });
    if (!own) return 0;
  }
  // Each parameter in the equation must be WELL_DEF. A term without a list or without an owner
  // counts as unsettled, so incomplete links give 0 rather than a false yes.
  for (ZRV2_pncf_node* term : e->parameter_links) {
    auto* const list = term != nullptr ? static_cast<ZRV2_pncf_node_list*>(term->link_list()) : nullptr;
    ZRV2_p_node* const p = list != nullptr ? list->owner : nullptr;
    if (p == nullptr || p->status != WELL_DEF) return 0;
  }
  return 1;
}

// Tests whether the curve keeps the line's direction at the constraint's point and at one linear
// resolution to either side. One matching tangent is not enough, since a curved arc can be
// parallel to the line at a single point.
int ZRV2_g_node::curve_straight_along_line(ZRV2_g_node* curve, ZRV2_d_node* constraint) {
  if (kind() != kGKindLine || curve == nullptr || constraint == nullptr || !is_public(curve)) return 0;
  ZRV2_geometry* const g = curve->geometry_object();
  if (g == nullptr || context == nullptr) return 0;
  const double linear = context->linear_resolution;
  const double tolerance = context->relative_tolerance;
  const Vec line = line_direction(this);
  const double t0 = zrv2_d_node_help_point_at(constraint, curve);
  Vec p, d1, d2;
  g->evaluate(t0, &p, &d1, &d2, 1, 2);
  const Vec tangent = unit(d1);
  // The cross of two unit vectors is the sine of the angle between them, so opposite directions
  // also count as parallel. A vanishing derivative gives no direction and is refused.
  if (length(tangent) == 0.0 || std::fabs(cross(tangent, line)) >= tolerance) return 0;
  // The curve points nearest to p +- linear along the tangent, by Newton steps from t0.
  constexpr double kConvergedStep = 1e-15;  // a parameter step below this ends the Newton iteration
  for (int side = -1; side <= 1; side += 2) {
    const Vec target(p.x + side * linear * tangent.x, p.y + side * linear * tangent.y);
    double t = t0;
    Vec q, e1, e2;
    // At most 20 steps are taken. Running out of them is not treated as a failure; the last t is
    // used for the direction test.
    for (int step = 0; step < 20; ++step) {
      g->evaluate(t, &q, &e1, &e2, 1, 2);
      const Vec r(q.x - target.x, q.y - target.y);
      // f is half the derivative of the squared distance to the target and df is the derivative of
      // f. For a straight curve (t, 0), target (0.01, 0) and t = 0, f = -0.01 and df = 1, so the
      // first step lands on t = 0.01.
      const double f = dot(r, e1);
      const double df = dot(e1, e1) + dot(r, e2);
      // A non-positive df means the squared distance has no minimum nearby; a step would divide by
      // zero or head for a maximum, so the current t is kept.
      if (df <= 0.0) break;
      const double dt = f / df;
      t -= dt;
      if (std::fabs(dt) < kConvergedStep) break;
    }
    // t has usually moved since the last evaluation, so the derivative is fetched again before its
    // direction is compared. A bend on either side is enough to return 0.
    g->evaluate(t, &q, &e1, &e2, 1, 2);
    const Vec u = unit(e1);
    if (length(u) == 0.0 || std::fabs(cross(u, line)) >= tolerance) return 0;
  }
  return 1;
}
