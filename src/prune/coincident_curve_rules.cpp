// Coincident splines and conics (L53, L54 and T45). A COINCIDENT between two splines, or between two
// conics, makes them one curve. In the loop the pair is either declared NOT_RESOLVABLE (the curves
// cannot coincide, or joining them would over-fix them) or their defining points are made identical;
// after the loop the COINCIDENT itself goes (the identities carry it), two rigid curves get an
// internal PARALLEL for their orientation, and duplicate natural end conditions of coincident
// splines go.

#include <cmath>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/closure_passes_common.h"
#include "prune/coincident_curve_rules.h"
#include "prune/over_definition_rules.h"
#include "splines/ic_node.h"
#include "splines/spline_definition.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_closure;

namespace {

// The shape search through identity links ends here even on a broken graph (marks already end it).
constexpr std::size_t kShapeSearchBudget = 4096;

// Null gives false, so the end nodes of a constraint can be tested without a check of their own.
bool is_spline_node(ZRV2_g_node* g) { return g != nullptr && g->as_spline_g_node_const() != nullptr; }
bool is_conic_node(ZRV2_g_node* g) { return g != nullptr && g->as_conic_g_node_const() != nullptr; }

// Works for a circular list and for one that ends in null: the walk stops at null or on coming
// back to the head it started from. A null or empty list visits nothing.
template <class F>
void for_each_node(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    // Read before the callback, because the callback may take `n` out of the list and change its
    // links.
    ZRV2_node* const next = n->next;
    f(n);
    n = next;
  } while (n != nullptr && n != head);
}

// The defining points of a spline (relative to its partner) or the control points of a conic.
int point_count(ZRV2_g_node* a, ZRV2_g_node* b, bool spline) {
  // A spline's points are counted against its partner, so both curves are needed. For a conic `b`
  // is not read and the count comes from `a` alone.
  return spline ? zrv2_spline_defining_point_count(a, b) : a->control_point_total();
}
// Index i on `a` with partner `b` corresponds to index i on `b` with partner `a`. Callers that
// compare the two curves must swap the arguments in this way, or they pair points that do not
// belong together.
ZRV2_g_node* point_at(ZRV2_g_node* a, int i, ZRV2_g_node* b, bool spline) {
  return spline ? zrv2_spline_defining_point(a, i, b) : a->get_control_point_node(i);
}

// Refuses one node in the identity walks.
class RejectNode : public ZRV2_g_node_filter {
 public:
  explicit RejectNode(ZRV2_g_node* node) : node_(node) {}
  // A null node is not rejected, and a filter built on null rejects nothing.
  int rejects(ZRV2_g_node* node) override { return node != nullptr && node == node_ ? 1 : 0; }

 private:
  ZRV2_g_node* node_;
};

// Asks whether `from` is held by fixed geometry on its own account. Without the filter, two nodes
// that are already identical would each find the fixed geometry of the other, and one fixing would
// be counted as two.
ZRV2_g_node* fixed_avoiding(ZRV2_g_node* from, ZRV2_g_node* avoid) {
  if (from == nullptr) return nullptr;
  RejectNode filter(avoid);
  return from->find_fixed_through_identities(nullptr, &filter);
}

// The curve itself or the first curve reached through identity links (skipping `avoid`) that `test`
// accepts.
template <class Test>
ZRV2_g_node* find_shape(ZRV2_g_node* curve, ZRV2_g_node* avoid, Test&& test) {
  if (curve == nullptr) return nullptr;
  if (test(curve)) return curve;
  ZRV2_auto_reset_flag seen(curve);
  // Without a usable flag the walk could not tell visited nodes, so the answer is "not found", and
  // over_fixed then does not refuse the pair on this ground.
  if (!zrv2_walk::usable(seen)) return nullptr;
  std::vector<ZRV2_g_node*> queue{curve};
  seen.mark(curve);
  // Breadth-first: the queue grows while it is read, so it is indexed and not iterated. The budget
  // limits the nodes whose links are expanded, not the nodes queued.
  for (std::size_t i = 0; i < queue.size() && i < kShapeSearchBudget; ++i) {
    ZRV2_g_node* found = nullptr;
    zrv2_walk::for_all_links(queue[i]->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      // The return leaves only this callback, so once a curve is found the remaining links are
      // still visited and must be passed over by the first test.
      if (found != nullptr || !zrv2_walk::is_identity(d) || far == nullptr || far == avoid || seen.is_marked(far))
        return;
      // Marked when queued, not when expanded, so that a node reached over two links enters the
      // queue once.
      seen.mark(far);
      if (test(far)) found = far;
      queue.push_back(far);
    });
    if (found != nullptr) return found;
  }
  return nullptr;
}

// The status goes to both curves, to the set containing each of them where there is one, and to
// the constraint. Both curves must be non-null, which the family test in for_each_coincidence
// ensures.
void set_not_resolvable(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node* d) {
  for (ZRV2_g_node* g : {a, b}) {
    g->set_status(NOT_RESOLVABLE, 0);
    if (ZRV2_g_node* const set = g->containing_set(0)) set->set_status(NOT_RESOLVABLE, 0);
  }
  d->set_status(NOT_RESOLVABLE, 0);
}

// The curve's shape is settled up to place, turn and perhaps size, so joining one or two points is
// enough. Unlike both_held this also accepts a scalable curve.
bool shape_bound(ZRV2_g_node* g) { return zrv2_is_rigid_curve(g) || zrv2_is_scalable_curve(g) || g->is_fixed_direct(); }

// Each curve is RIGID or fixed: making them one curve takes a point identity and a PARALLEL for the
// orientation.
bool both_held(ZRV2_g_node* a, ZRV2_g_node* b) {
  return (zrv2_is_rigid_curve(a) || a->is_fixed_direct()) && (zrv2_is_rigid_curve(b) || b->is_fixed_direct());
}

// True only when a constraint came back, so callers report a change for a real addition.
bool add_identical(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_d_node_list* list) {
  return p->add_constraint(IDENTICAL, q, list, nullptr, nullptr) != nullptr;
}

// A COINCIDENT of the list between two curves of the family, not PRUNED.
template <class F>
void for_each_coincidence(ZRV2_d_node_list* constraints, bool (*family)(ZRV2_g_node*), F&& f) {
  // The matches are gathered first and handled afterwards, because `f` adds and releases
  // constraints, which could disturb a list still being walked. A constraint's status is read
  // while gathering and not again before `f` runs.
  std::vector<ZRV2_d_node*> found;
  for_each_node(constraints, [&](ZRV2_node* n) {
    ZRV2_d_node* const d = n->as_d_node();
    if (d == nullptr || d->kind != COINCIDENT || d->status == PRUNED) return;
    // The family tests are false for a missing end node, so `f` receives two non-null curves.
    if (family(d->first_end_node()) && family(d->second_end_node())) found.push_back(d);
  });
  for (ZRV2_d_node* d : found) f(d, d->first_end_node(), d->second_end_node());
}

int join_points(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list, bool spline) {
  // One common point leaves a rigid curve only its turn, which the PARALLEL of the tail step
  // holds. A scalable curve can also change size, so a second point is needed, and that one
  // settles turn and size together.
  int needed = zrv2_is_scalable_curve(a) || zrv2_is_scalable_curve(b) ? 2 : 1;
  const int count = point_count(a, b, spline);
  for (int i = 0; i < count && needed > 0; ++i) {
    ZRV2_g_node* const p = point_at(a, i, b, spline);
    ZRV2_g_node* const q = point_at(b, i, a, spline);
    // Pairs that are already one count towards the need. For a scalable curve with pair 0 joined
    // earlier, `needed` drops from 2 to 1 here, and the next loop skips pair 0 and joins pair 1.
    // With two joined pairs nothing is added and the result is 0.
    if (is_point(p) && is_point(q) && one_class(p, q)) --needed;
  }
  int added = 0;
  for (int i = 0; i < count && needed > 0; ++i) {
    ZRV2_g_node* const p = point_at(a, i, b, spline);
    ZRV2_g_node* const q = point_at(b, i, a, spline);
    if (!is_point(p) || !is_point(q) || one_class(p, q)) continue;
    if (add_identical(p, q, list)) added = 1;
    // Counted whether or not a constraint came back, so the loop tries no more than `needed`
    // pairs.
    --needed;
  }
  return added;
}

// Number of different points of `a` that reach fixed geometry without passing through their
// counterpart on `b`. A point held only by way of its counterpart belongs to the other curve's
// count.
int count_fixed_points(ZRV2_g_node* a, ZRV2_g_node* b, bool spline) {
  std::vector<ZRV2_g_node*> counted;
  const int count = point_count(a, b, spline);
  for (int i = 0; i < count; ++i) {
    ZRV2_g_node* const p = point_at(a, i, b, spline);
    if (p == nullptr || fixed_avoiding(p, point_at(b, i, a, spline)) == nullptr) continue;
    bool seen = false;
    // A node that stands at several indexes counts once; it takes away freedom only once.
    for (ZRV2_g_node* c : counted) seen = seen || c == p;
    if (!seen) counted.push_back(p);
  }
  return static_cast<int>(counted.size());
}

int over_fixed(ZRV2_g_node* a, ZRV2_g_node* b, bool spline) {
  // Two directly fixed curves have nothing left to move, so this test does not refuse them.
  if (a->is_fixed_direct() && b->is_fixed_direct()) return 0;
  ZRV2_g_node* const fa = fixed_avoiding(a, b);
  ZRV2_g_node* const fb = fixed_avoiding(b, a);
  // Points are counted only on a curve that reaches no fixed curve itself. If both do, n is 0 and
  // the pair passes.
  const int n =
      (fa != nullptr ? 0 : count_fixed_points(a, b, spline)) + (fb != nullptr ? 0 : count_fixed_points(b, a, spline));
  // One curve is to be laid on fixed geometry while the other is pinned by a point of its own. A
  // single such point is already too much.
  if (n > 0 && (fa != nullptr || fb != nullptr)) return 1;
  const auto rigid = [](ZRV2_g_node* g) { return zrv2_is_rigid_curve(g); };
  const auto scalable = [](ZRV2_g_node* g) { return zrv2_is_scalable_curve(g); };
  // A rigid shape in the plane has three freedoms and two fixed points take four. One fixed point
  // on each curve gives n = 1 + 1 = 2, which is refused when either curve reaches a rigid shape.
  if (n >= 2 && (find_shape(a, b, rigid) != nullptr || find_shape(b, a, rigid) != nullptr)) return 1;
  // A scalable shape has four freedoms. Two fixed points use up exactly these, so n = 2 passes and
  // n = 3 is refused.
  if (n >= 3 && (find_shape(a, b, scalable) != nullptr || find_shape(b, a, scalable) != nullptr)) return 1;
  return 0;
}

// An IDENTICAL between such a pair would tie together two places that are each fixed without the
// other. If only p is held, q can still move onto it and the pair is accepted.
int points_over_fixed(ZRV2_g_node* a, ZRV2_g_node* b, bool spline) {
  if (a->is_fixed_direct() && b->is_fixed_direct()) return 0;
  const int count = point_count(a, b, spline);
  for (int i = 0; i < count; ++i) {
    ZRV2_g_node* const p = point_at(a, i, b, spline);
    ZRV2_g_node* const q = point_at(b, i, a, spline);
    if (p != nullptr && q != nullptr && fixed_avoiding(p, q) != nullptr && fixed_avoiding(q, p) != nullptr) return 1;
  }
  return 0;
}

// The far node is compared by identity class, so an angular constraint to a curve identical with
// `b` counts too.
bool has_angular_constraint_to(ZRV2_g_node* a, ZRV2_g_node* b) {
  for (const int kind : {ANGLE, PARALLEL, PERPENDICULAR})
    for (const Incidence& c : collect(a, kind))
      if (one_class(c.far, b)) return true;
  return false;
}

bool splines_family(ZRV2_g_node* g) { return is_spline_node(g); }
bool conics_family(ZRV2_g_node* g) { return is_conic_node(g); }

// Two curves made one run the same way whatever the drawing shows: the PARALLEL that keeps their
// orientation is pinned to "same direction" so that a start turned by more than a right angle is
// not solved antiparallel.
void pin_same_direction(ZRV2_d_node* parallel) {
  parallel->set_alignment(1, 1, 0);
  // Not every constraint need carry dimension data; where it exists it gets the same alignment,
  // and the flag is set after the attribute is written.
  if (ZRV2_dimension_data* const data = parallel->dimension_data_) {
    data->set_alignment_attribute(1, 1, 0);
    data->set_flag(ZRV2_dimension_data::kAttributesFrozen);
  }
}

// The tail step over one family: the COINCIDENT goes when the identities carry it, and two rigid or
// fixed curves keep their relative orientation by an internal PARALLEL.
void release_carried_coincidences(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal, bool spline) {
  for_each_coincidence(
      constraints, spline ? splines_family : conics_family, [&](ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b) {
        const bool same = spline ? zrv2_spline_same_definition(a, b) == 1 : zrv2_coincident_conics_compatible(d);
        // With both curves directly fixed, or with definitions that do not match, the COINCIDENT
        // stays.
        if (!same || (a->is_fixed_direct() && b->is_fixed_direct())) return;
        // These are the tests by which the loop refuses a pair. A refused pair got no identities,
        // so releasing its COINCIDENT would lose the relation altogether.
        if (over_fixed(a, b, spline) != 0 || points_over_fixed(a, b, spline) != 0) return;
        d->release_with_status(PRUNED);
        // One joined point leaves two held curves free to turn against each other. An ANGLE,
        // PARALLEL or PERPENDICULAR already between them settles the turn, and a second constraint
        // would repeat it. Scalable curves are not included, since their two joined points give
        // the direction.
        if (both_held(a, b) && !has_angular_constraint_to(a, b))
          if (ZRV2_d_node* const p = a->add_constraint(PARALLEL, b, internal, nullptr, nullptr)) pin_same_direction(p);
      });
}

}  // namespace

// Null and nodes of other kinds give false before the rigidity is asked for.
bool zrv2_is_rigid_curve(ZRV2_g_node* g) { return (is_spline_node(g) || is_conic_node(g)) && g->is_rigidity_0() != 0; }
bool zrv2_is_scalable_curve(ZRV2_g_node* g) {
  return (is_spline_node(g) || is_conic_node(g)) && g->is_rigidity_1() != 0;
}

void zrv2_tie_conic_rho(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_g_node* const ca = a != nullptr ? a->as_conic_g_node() : nullptr;
  ZRV2_g_node* const cb = b != nullptr ? b->as_conic_g_node() : nullptr;
  if (ca == nullptr || cb == nullptr) return;
  static_cast<ZRV2_conic_g_node*>(ca)->add_rho_equation(static_cast<ZRV2_conic_g_node*>(cb));
}

// The last argument of the shared helper selects spline defining points (true) or conic control
// points (false) in this and the following wrappers.
int zrv2_splines_over_fixed(ZRV2_g_node* a, ZRV2_g_node* b) { return over_fixed(a, b, true); }
int zrv2_conics_over_fixed(ZRV2_g_node* a, ZRV2_g_node* b) { return over_fixed(a, b, false); }
int zrv2_spline_points_over_fixed(ZRV2_g_node* a, ZRV2_g_node* b) { return points_over_fixed(a, b, true); }
int zrv2_conic_control_points_over_fixed(ZRV2_g_node* a, ZRV2_g_node* b) { return points_over_fixed(a, b, false); }
int zrv2_join_coincident_spline_points(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  return join_points(a, b, list, true);
}
int zrv2_join_coincident_conic_points(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  return join_points(a, b, list, false);
}

bool zrv2_coincident_conics_compatible(ZRV2_d_node* d) {
  ZRV2_g_node* const a = d != nullptr ? d->first_end_node() : nullptr;
  ZRV2_g_node* const b = d != nullptr ? d->second_end_node() : nullptr;
  ZRV2_geometry* const ga = a != nullptr ? a->geometry_object() : nullptr;
  ZRV2_geometry* const gb = b != nullptr ? b->geometry_object() : nullptr;
  if (ga == nullptr || gb == nullptr || a->context == nullptr) return false;
  // The angular resolution serves here as the tolerance for rho, which is a pure number.
  const double angular = a->context->angular_resolution;
  // After ordering, each mixed pair needs one case only. The cases rely on the type codes rising
  // from BEZIER through FIXED_SHAPE_BEZIER to FIXED_RHO_BEZIER; with another order a mixed pair
  // could reach the final false.
  int ta = ga->conic_type();
  int tb = gb->conic_type();
  ZRV2_geometry* x = ga;
  ZRV2_geometry* y = gb;
  // Order the pair so that the first has the smaller type code.
  if (ta > tb) {
    std::swap(ta, tb);
    std::swap(x, y);
  }
  // A BEZIER conic goes with each other type, except that a fixed shape must be a parabola.
  if (ta == ZRV_CONIC_TYPE_BEZIER)
    return tb != ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER || y->conic_shape() == ZRV_CONIC_SHAPE_PARABOLA;
  if (ta == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER && tb == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER)
    return x->conic_shape() == y->conic_shape();
  // The shape allows a range of rho, widened by the tolerance at both ends. For a range of 0 to
  // 0.5, a rho of 0.5 passes and 0.6 fails.
  if (ta == ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER && tb == ZRV_CONIC_TYPE_FIXED_RHO_BEZIER) {
    double lower = 0.0;
    double upper = 0.0;
    x->conic_rho_range(lower, upper);
    const double rho = y->conic_rho();
    return lower - angular < rho && rho < upper + angular;
  }
  if (ta == ZRV_CONIC_TYPE_FIXED_RHO_BEZIER && tb == ZRV_CONIC_TYPE_FIXED_RHO_BEZIER)
    return std::fabs(x->conic_rho() - y->conic_rho()) < angular;
  return false;
}

// Returns 1 when an identity was added or a pair of conditions was newly related, otherwise 0. A
// refused pair changes statuses but does not count as a change.
int zrv2_prune_coincident_splines(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal) {
  int changed = 0;
  for_each_coincidence(constraints, splines_family, [&](ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b) {
    const bool bound = shape_bound(a) && shape_bound(b);
    // The definitions are compared first, since the two point tests pair the curves index by index
    // and mean something only when the definitions correspond.
    if (zrv2_spline_same_definition(a, b) != 1 || over_fixed(a, b, true) != 0 || points_over_fixed(a, b, true) != 0) {
      set_not_resolvable(a, b, d);
      return;
    }
    // The shapes are already settled, so one or two joined points carry the rest. Joining all of
    // them would state the same thing many times over.
    if (bound) {
      if (join_points(a, b, internal, true) != 0) changed = 1;
      return;
    }
    // Only when both splines are interpolated can their conditions be related directly. Otherwise
    // the defining points are joined.
    const bool by_conditions = a->is_interpolated_spline() != 0 && b->is_interpolated_spline() != 0;
    const int count = zrv2_spline_defining_point_count(a, b);
    for (int i = 0; i < count; ++i) {
      if (by_conditions) {
        ZRV2_ic_node* const c1 = a->get_interp_condition(i, 1);
        ZRV2_ic_node* const c2 = b->get_interp_condition(i, 1);
        if (c1 != nullptr && c2 != nullptr) {
          // Conditions of different type at one index cannot be made identical. Both curves are
          // marked and the remaining indexes are still visited.
          if (c1->type() != c2->type()) {
            a->set_status(NOT_RESOLVABLE, 0);
            b->set_status(NOT_RESOLVABLE, 0);
          } else if (c1->relate_identical(c2) == 1) {
            changed = 1;
          }
          // The conditions stand for this index, so no point identity is added for it. If either
          // condition is missing, the index falls through to the points below.
          continue;
        }
      }
      ZRV2_g_node* const p = zrv2_spline_defining_point(a, i, b);
      ZRV2_g_node* const q = zrv2_spline_defining_point(b, i, a);
      // A pair that is already one class is passed over, so a repeated run adds nothing for it and
      // can report 0.
      if (p == nullptr || q == nullptr || p->all_fixed_or_any_movable(q) == 0 || one_class(p, q)) continue;
      if (add_identical(p, q, internal)) changed = 1;
    }
  });
  return changed;
}

int zrv2_prune_coincident_curves(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal) {
  int changed = 0;
  for_each_coincidence(constraints, conics_family, [&](ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b) {
    if (!zrv2_coincident_conics_compatible(d) || over_fixed(a, b, false) != 0 || points_over_fixed(a, b, false) != 0) {
      set_not_resolvable(a, b, d);
      return;
    }
    if (shape_bound(a) && shape_bound(b)) {
      if (join_points(a, b, internal, false) != 0) changed = 1;
      return;
    }
    // The count comes from `a`; an index without a node on either conic is skipped below.
    const int count = a->control_point_total();
    for (int i = 0; i < count; ++i) {
      ZRV2_g_node* const p = a->get_control_point_node(i);
      ZRV2_g_node* const q = b->get_control_point_node(i);
      if (p == nullptr || q == nullptr || p->all_fixed_or_any_movable(q) == 0 || one_class(p, q)) continue;
      if (add_identical(p, q, internal)) changed = 1;
    }
    // Equal control points do not yet make equal conics, because rho sets how full the curve is
    // between them. The tie does not count as a change.
    zrv2_tie_conic_rho(a, b);
  });
  return changed;
}

ZRV2_d_node* zrv2_natural_end_condition_at(ZRV2_g_node* spline, double t) {
  ZRV2_geometry* const curve = spline != nullptr ? spline->geometry_object() : nullptr;
  if (curve == nullptr || spline->context == nullptr) return nullptr;
  const double tolerance = curve->parameter_tolerance();
  const double relative = spline->context->relative_tolerance;
  ZRV2_d_node* found = nullptr;
  // The cast relies on this list holding interpolation conditions only.
  for_each_node(spline->get_interp_condition_list(), [&](ZRV2_node* n) {
    auto* const c = static_cast<ZRV2_ic_node*>(n);
    // The first match is kept; the walk cannot be cut short, so later nodes fall out here.
    if (found != nullptr || c->type() != ZRV_BS_ITYPE_DERIV2) return;
    ZRV2_d_node* const d = c->d_node();
    if (d == nullptr || d->status == PRUNED || std::fabs(c->parameter() - t) > tolerance) return;
    ZRV2_vector_2d v;
    c->position(v, spline->solve_state());
    // Natural means a second derivative of zero length within the relative tolerance. The
    // parameter above is compared with the curve's own parameter tolerance instead.
    if (std::hypot(v.x, v.y) <= relative) found = d;
  });
  return found;
}

void zrv2_prune_duplicate_natural_ends(ZRV2_stack<ZRV2_g_node>& group) {
  std::vector<ZRV2_g_node*> ordered;
  // Pass 0 takes the splines without a dependent shape and pass 1 those with one, each from the
  // top of the stack down. With A (dependent), B and C pushed in that order the result is C, B, A,
  // so an independent spline's condition is the one that stays.
  for (int pass = 0; pass < 2; ++pass)
    for (std::size_t i = group.count(); i-- > 0;) {
      ZRV2_g_node* const s = group.at(i);
      if (s == nullptr || s->is_copy_g_node() != 0) continue;
      if ((s->has_dependent_shape() != 0) == (pass == 1)) ordered.push_back(s);
    }
  if (ordered.empty()) return;
  ZRV2_geometry* const first = ordered[0]->geometry_object();
  if (first == nullptr || ordered[0]->context == nullptr) return;
  const double relative = ordered[0]->context->relative_tolerance;
  double e0 = 0.0;
  double s0 = 0.0;
  // The first value is used as the end and the second as the start. The call inside the loop must
  // keep this order.
  if (!first->limits(e0, s0)) return;
  bool kept_start = false;
  bool kept_end = false;
  for (std::size_t i = 0; i < ordered.size(); ++i) {
    ZRV2_g_node* const s = ordered[i];
    // An interpolated spline keeps its conditions, and they do not count as the one that is kept
    // for the group.
    if (s->is_interpolated_spline() != 0) continue;
    if (i > 0) {
      ZRV2_geometry* const g = s->geometry_object();
      double e = 0.0;
      double b = 0.0;
      // On another range s0 and e0 would not be this spline's ends. Against a reference of 0 to 1,
      // a spline running from 0 to 2 is left alone.
      if (g == nullptr || !g->limits(e, b) || std::fabs(b - s0) > relative || std::fabs(e - e0) > relative) continue;
    }
    // Start and end are tracked apart. Three splines natural at both ends have six conditions, of
    // which the first start and the first end stay and four are released.
    if (ZRV2_d_node* const at_start = zrv2_natural_end_condition_at(s, s0)) {
      if (kept_start) at_start->release_with_status(PRUNED);
      kept_start = true;
    }
    if (ZRV2_d_node* const at_end = zrv2_natural_end_condition_at(s, e0)) {
      if (kept_end) at_end->release_with_status(PRUNED);
      kept_end = true;
    }
  }
}

void zrv2_prune_coincidence_lists_spline_groups(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) {
  if (context == nullptr) return;
  ZRV2_auto_reset_flag handled(&context->flag_pool);
  if (!zrv2_walk::usable(handled)) return;
  std::vector<ZRV2_g_node*> splines;
  for_each_node(unknown, [&](ZRV2_node* n) {
    ZRV2_g_node* const g = n->as_g_node();
    if (is_spline_node(g)) splines.push_back(g);
  });
  for (ZRV2_g_node* s : splines) {
    if (handled.is_marked(s)) continue;
    ZRV2_stack<ZRV2_g_node> cluster;
    zrv2_collect_identity_cluster_all(s, cluster);
    ZRV2_stack<ZRV2_g_node> group;
    bool has_s = false;
    for (std::size_t i = cluster.count(); i-- > 0;) {
      ZRV2_g_node* const g = cluster.at(i);
      if (g == s) has_s = true;
      // Being in one cluster is not enough: the definition must also match that of `s`, because
      // the ends are compared by parameter.
      if (is_spline_node(g) && (g == s || zrv2_spline_same_definition(s, g) == 1)) group.push(g);
    }
    // The group must contain `s` even when the cluster walk did not return it.
    if (!has_s) group.push(s);
    if (group.count() <= 1) continue;
    zrv2_prune_duplicate_natural_ends(group);
    // Marks the whole group, so that its other splines do not start the same work again.
    for (std::size_t i = 0; i < group.count(); ++i) handled.mark(group.at(i));
  }
}

void zrv2_prune_coincidence_lists_splines(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal) {
  release_carried_coincidences(constraints, internal, true);
}

void zrv2_prune_coincidence_lists_conics(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal) {
  release_carried_coincidences(constraints, internal, false);
}

int zrv2_prune_coincidence_lists(ZRV2_d_node_list* constraints, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                 ZRV2_manager_globals* context) {
  // Runs first, so its cluster walk reads the graph before the next two steps release any
  // COINCIDENT.
  zrv2_prune_coincidence_lists_spline_groups(unknown, context);
  zrv2_prune_coincidence_lists_splines(constraints, internal);
  zrv2_prune_coincidence_lists_conics(constraints, internal);
  // The tail reads no answer from this rule.
  return 0;
}
