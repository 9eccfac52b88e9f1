// The prune rule of equal-parameter groups.

#include "prune/equal_parameter_group_rules.h"

#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/curves/curve_members.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/heap.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

constexpr std::uint32_t kFreeParameterLink = ZRV2_d_node::kHelpParameterLinks;
constexpr std::uint32_t kGroupedParameter = ZRV2_d_node::kParameterValueMember;
constexpr std::uint32_t kVariableParameter = ZRV2_d_node::kParameterVariable;
// Cap on the steps of one Newton search; a start that has not come within tolerance by then counts
// as a failure.
constexpr int kNewtonSteps = 50;
// Two measured values within this share of the first are one value.
constexpr double kEqualValueShare = 1e-4;

bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && (a == b || zrv2_walk::same_identity_class(a, b));
}
// Null is not free, so a negative answer does not prove that a node is there; callers test for
// null separately.
bool is_free(const ZRV2_p_node* p) { return p != nullptr && p->fixity == 0; }
using zrv2_node_reads::is_circle;
// Public kinds: not 11-13, not 18-20.
using zrv2_node_reads::is_public_kind;
using zrv2_node_reads::set_of;
bool same_set(ZRV2_g_node* a, ZRV2_g_node* b) {
  // Two nodes outside a set both read null here, and the null test keeps them from counting as
  // members of one set.
  ZRV2_g_node* const set = set_of(a);
  return set != nullptr && set == set_of(b);
}

// Visits the links of g of `kind` (all links or the active ones) with their constraint and far end.
template <class F>
void for_links_of_kind(ZRV2_g_node* g, int kind, bool active_only, F&& f) {
  // The walk has no way to stop early, so callbacks that want a single hit keep a flag of their
  // own and return at once when it is set.
  auto step = [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || d->kind != kind) return;
    f(link, d, far);
  };
  if (active_only) zrv2_walk::for_active_links(g->end_links, step);
  else zrv2_walk::for_all_links(g->end_links, step);
}

// The group number of an equality member (0 for other constraints).
int group_number_of(ZRV2_d_node* member) { return member->equal_group_size(); }

}  // namespace

// ---- order of the groups ----

bool zrv2_equal_parameter_group_order(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  // Keys are whole numbers held as doubles; adding 0.5 before the cast rounds them, 7.0 becoming
  // 7. The answer is true for the larger key and, on equal keys, for the larger id, so groups with
  // different ids are never tied.
  const long ka = static_cast<long>(a->key + 0.5);
  const long kb = static_cast<long>(b->key + 0.5);
  if (ka != kb) return kb < ka;
  const int ia = static_cast<ZRV2_node*>(a->payload)->get_id();
  const int ib = static_cast<ZRV2_node*>(b->payload)->get_id();
  return ib <= ia;
}

// ---- identical points ----

bool zrv2_curve_meets_line_once(ZRV2_g_node* curve, ZRV2_g_node* line, double a, double f, double b) {
  // Judges from three starts: Newton runs from the parameters a, f and b, and the answer is true
  // when all three arrive at the same parameter. Missing geometry, a line without direction or a
  // failed search answers false, and the caller then keeps its constraints.
  ZRV2_geometry* const c = curve != nullptr ? curve->geometry_object() : nullptr;
  ZRV2_geometry* const l = line != nullptr ? line->geometry_object() : nullptr;
  if (c == nullptr || l == nullptr) return false;
  ZRV2_vector_2d origin;
  ZRV2_vector_2d direction;
  l->reference_point(origin, 1);
  l->reference_direction(direction, 1);
  const double length = std::hypot(direction.x, direction.y);
  // Written as a negation so that a length of NaN is refused along with zero.
  if (!(length > 0.0)) return false;
  // The unit normal turns the products below into real distances that can be compared with the
  // linear tolerance: direction (3,4) has length 5 and normal (-0.8, 0.6).
  const ZRV2_vector_2d normal(-direction.y / length, direction.x / length);
  const double tolerance = zrv2_linear_resolution(curve->context);
  // Newton on the signed distance of the curve point from the line.
  auto intersect = [&](double t, double* out) {
    for (int i = 0; i < kNewtonSteps; ++i) {
      ZRV2_vector_2d p;
      ZRV2_vector_2d d1;
      c->evaluate(t, &p, &d1, nullptr, 1, 0);
      const double value = normal.x * (p.x - origin.x) + normal.y * (p.y - origin.y);
      // Tested before the slope, so a start at a touching point is accepted although the slope
      // there is zero. The caller passes such a start as b, the parameter of a tangency.
      if (std::fabs(value) < tolerance) {
        *out = t;
        return std::isfinite(t);
      }
      const double slope = normal.x * d1.x + normal.y * d1.y;
      if (!(std::fabs(slope) > 0.0)) return false;
      // A signed distance of 0.5 with slope 2 moves t back by 0.25.
      t -= value / slope;
      if (!std::isfinite(t)) return false;
    }
    return false;
  };
  double ta = 0.0;
  double tf = 0.0;
  double tb = 0.0;
  if (!intersect(a, &ta) || !intersect(f, &tf) || !intersect(b, &tb)) return false;
  return c->parameters_coincide(ta, tf) && c->parameters_coincide(ta, tb);
}

// Looks for a point q that lies, like p, on the curve and on a line l tangent to it. If the
// searches from both points and from the tangency end at one parameter, p and q are made IDENTICAL
// and q's own coincidence with the curve is released. At most one q is taken for each visit of p.
int zrv2_prune_identical_curve_points(ZRV2_g_node* curve, ZRV2_d_node_list* internal) {
  if (curve == nullptr) return 0;
  ZRV2_auto_reset_flag marked(zrv2_walk::pool_of(curve));
  // Sets the marks that the test on inactive links reads. The matching unmark call at the end
  // takes them off again, so a return added in between would skip it.
  curve->mark_tangent_partners(marked);
  int result = 0;
  ZRV2_stack<ZRV2_h_node> coincidences;
  zrv2_collect_active_constraints_of_kind(curve, COINCIDENT, coincidences);
  for (std::size_t i = coincidences.count(); i-- > 0;) {
    ZRV2_h_node* const link = coincidences.at(i);
    ZRV2_d_node* const c = constraint_of(link);
    ZRV2_g_node* const p = far_node(link);
    // The links were gathered beforehand, so a coincidence pruned for an earlier point can still
    // turn up here and has to be skipped.
    if (c == nullptr || p == nullptr || p->kind() != kGKindPoint || c->status == PRUNED) continue;
    if (!link->is_active() ? !marked.is_marked(p) : !c->test_flag(kFreeParameterLink | kGroupedParameter)) continue;
    const double a = zrv2_d_node_help_point_at(c, curve);
    bool done = false;
    for_links_of_kind(p, COINCIDENT, true, [&](ZRV2_h_node*, ZRV2_d_node*, ZRV2_g_node* l) {
      if (done || l->kind() != kGKindLine) return;
      ZRV2_h_node* tangent = nullptr;
      if (zrv2_find_tangent_in_class(curve, l, &tangent, nullptr) == 0 || tangent == nullptr) return;
      const double b = zrv2_d_node_help_point_at(constraint_of(tangent), curve);
      for_links_of_kind(l, COINCIDENT, true, [&](ZRV2_h_node*, ZRV2_d_node* lq, ZRV2_g_node* q) {
        // A member of p's own identity class is already one point with it and gives nothing to
        // merge.
        if (done || in_class(q, p) || q->kind() != kGKindPoint) return;
        if (lq->test_flag(kFreeParameterLink | kGroupedParameter) || lq->has_variable_link() != 0) return;
        ZRV2_d_node* cq = nullptr;
        if (q->find_coincident_constraint(curve, &cq, nullptr) == 0 || cq == nullptr || cq->status == PRUNED) return;
        const double f = zrv2_d_node_help_point_at(cq, curve);
        if (!zrv2_curve_meets_line_once(curve, l, a, f, b)) return;
        // p keeps its coincidence with the curve, so through this identity q stays on the curve
        // after its own coincidence is released.
        p->add_constraint(IDENTICAL, q, internal, nullptr, nullptr);
        cq->release_with_status(PRUNED);
        result = 1;
        done = true;
      });
    });
  }
  curve->unmark_tangent_partners(marked);
  return result;
}

// ---- tangency points ----

namespace {

// The radius of the circle is given: a radius dimension on it, or a plain DISTANCE to a like circle
// that carries one.
bool radius_given(ZRV2_g_node* circle) {
  auto has_radius_link = [](ZRV2_g_node* g) { return g->r_links != nullptr && g->r_links->active_count > 0; };
  if (has_radius_link(circle)) return true;
  bool found = false;
  for_links_of_kind(circle, DISTANCE, true, [&](ZRV2_h_node*, ZRV2_d_node* d, ZRV2_g_node* other) {
    if (!found && zrv2_is_equal_distance_member(d) == false && other->kind() == circle->kind() &&
        has_radius_link(other))
      found = true;
  });
  return found;
}

// A DISTANCE that is neither an equality member, nor renormalising, nor variable-driven.
bool plain_distance(ZRV2_d_node* d) {
  return d->kind == DISTANCE && d->get_equal_group_node() == nullptr && d->is_renormalise() == 0 &&
         d->has_variable_link() == 0;
}

// The two links act at one point of the curve: their help points on it coincide.
bool zrv2_links_act_at_same_point(ZRV2_g_node* curve, ZRV2_d_node* a, ZRV2_d_node* t) {
  ZRV2_geometry* const c = curve->geometry_object();
  if (c == nullptr) return false;
  const double ta = zrv2_d_node_help_point_at(a, curve);
  const double tt = zrv2_d_node_help_point_at(t, curve);
  // Equal parameters settle the question at once; otherwise the positions decide, as at the two
  // ends of a closed curve, where different parameters give one point.
  if (c->parameters_coincide(ta, tt)) return true;
  ZRV2_vector_2d pa;
  ZRV2_vector_2d pt;
  c->evaluate(ta, &pa, nullptr, nullptr, 1, 0);
  c->evaluate(tt, &pt, nullptr, nullptr, 1, 0);
  const double linear = zrv2_linear_resolution(curve->context);
  return std::hypot(pa.x - pt.x, pa.y - pt.y) <= linear;
}

// Some member of the node's group is in state 0.
bool group_has_free_member(ZRV2_p_node* p) { return zrv2_find_fixed_p_node(p, 0) != nullptr; }

}  // namespace

// Among the coincidences whose point is related to the tangency's far node, the one with the help
// parameter closest to the tangency wins. The answer is true when that is the given coincidence,
// and also when no candidate qualifies.
bool zrv2_is_closest_coincidence(ZRV2_g_node* curve, ZRV2_h_node* coincidence, ZRV2_h_node* tangency) {
  ZRV2_d_node* const a = constraint_of(coincidence);
  ZRV2_d_node* const t = constraint_of(tangency);
  ZRV2_g_node* const tangent_far = far_node(tangency);
  ZRV2_geometry* const c = curve->geometry_object();
  if (a == nullptr || t == nullptr || c == nullptr) return false;
  ZRV2_auto_reset_flag marked(zrv2_walk::pool_of(curve));
  curve->mark_tangent_partners(marked);
  const double target = zrv2_d_node_help_point_at(t, curve);
  const double tolerance = c->parameter_tolerance();
  ZRV2_d_node* winner = nullptr;
  double best = 0.0;
  for_links_of_kind(curve, COINCIDENT, false, [&](ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_g_node* q) {
    ZRV2_dimension_data* const data = d->dimension_data();
    if (data == nullptr || data->has_help_point_on(c) == 0) return;
    // An inactive link still competes when its point was marked through the curve's tangent
    // partners.
    if (!link->is_active() && !marked.is_marked(q)) return;
    if (!q->find_point_relation(tangent_far, nullptr, nullptr, nullptr)) return;
    const double distance = std::fabs(zrv2_d_node_help_point_at(d, curve) - target);
    // A later candidate must be closer by more than the tolerance: with best 0.5 and tolerance
    // 0.001, 0.4995 does not replace it and 0.498 does. Near ties thus stay with the link met
    // first.
    if (winner == nullptr || distance < best - tolerance) {
      winner = d;
      best = distance;
    }
  });
  curve->unmark_tangent_partners(marked);
  return winner == nullptr || winner == a;
}

// Follows a chain from the circle: a tangent line b other than `other`, a plain distance from b to
// a line e, and a point f on e, outside the class of `point`, whose coincidence with the curve
// carries kFreeParameterLink. A circle without a given radius answers false at once.
bool zrv2_has_mirrored_tangent_distance(ZRV2_g_node* curve, ZRV2_g_node* point, ZRV2_g_node* other,
                                        ZRV2_g_node* circle) {
  if (circle == nullptr || !radius_given(circle)) return false;
  bool found = false;
  for_links_of_kind(circle, TANGENT, true, [&](ZRV2_h_node*, ZRV2_d_node*, ZRV2_g_node* b) {
    if (found || b->kind() != kGKindLine || in_class(b, other)) return;
    for_links_of_kind(b, DISTANCE, true, [&](ZRV2_h_node*, ZRV2_d_node* distance, ZRV2_g_node* e) {
      if (found || !plain_distance(distance) || e->kind() != kGKindLine) return;
      for_links_of_kind(e, COINCIDENT, true, [&](ZRV2_h_node*, ZRV2_d_node*, ZRV2_g_node* f) {
        if (found || f->kind() != kGKindPoint || in_class(f, point)) return;
        ZRV2_d_node* on_curve = nullptr;
        if (f->find_coincident_constraint(curve, &on_curve, nullptr) != 0 && on_curve != nullptr &&
            on_curve->test_flag(kFreeParameterLink))
          found = true;
      });
    });
  });
  return found;
}

// Looks for a node b that has a plain distance to the ellipse and lies on two fixed tangent lines,
// and for two points on the ellipse, one on each line, whose distances from b agree. On a true
// answer the caller joins no tangency points on this ellipse.
bool zrv2_ellipse_has_equal_tangent_lengths(ZRV2_g_node* ellipse) {
  if (ellipse == nullptr || ellipse->kind() != kGKindEllipse) return false;
  int tangents = 0;
  int distances = 0;
  int coincidences = 0;
  zrv2_walk::for_active_links(ellipse->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) return;
    tangents += d->kind == TANGENT ? 1 : 0;
    distances += d->kind == DISTANCE ? 1 : 0;
    coincidences += d->kind == COINCIDENT ? 1 : 0;
  });
  // These counts rule out an ellipse that cannot meet the conditions before the nested searches
  // start.
  if (tangents < 2 || distances < 1 || coincidences < 2) return false;
  ZRV2_manager_globals* const context = ellipse->context;
  // The tangent lines that reach fixed geometry through identity links, in link order.
  ZRV2_g_node* lines[2] = {nullptr, nullptr};
  int count = 0;
  for_links_of_kind(ellipse, TANGENT, true, [&](ZRV2_h_node*, ZRV2_d_node*, ZRV2_g_node* l) {
    // The first two tangent lines tied to fixed geometry are examined; a third is ignored.
    if (count < 2 && l->kind() == kGKindLine && l->find_fixed_through_identities(nullptr, nullptr) != nullptr)
      lines[count++] = l;
  });
  if (count < 2) return false;
  bool equal = false;
  for_links_of_kind(ellipse, DISTANCE, true, [&](ZRV2_h_node*, ZRV2_d_node* d, ZRV2_g_node* b) {
    if (equal || !plain_distance(d)) return;
    if (b->find_coincident_constraint(lines[0], nullptr, nullptr) == 0) return;
    if (b->find_coincident_constraint(lines[1], nullptr, nullptr) == 0) return;
    ZRV2_stack<ZRV2_h_node> measures;
    zrv2_walk::for_active_links(b->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const m = constraint_of(link);
      if (m != nullptr && m->kind == DISTANCE) measures.push(link);
    });
    // Three distances are the least that leave two for points beside the one to the ellipse.
    if (measures.count() <= 2) return;
    // A point on the ellipse and the first line, and one on the ellipse and the second line.
    for (std::size_t i = measures.count(); i-- > 0 && !equal;) {
      ZRV2_g_node* const p1 = far_node(measures.at(i));
      if (p1 == nullptr || p1->kind() != kGKindPoint) continue;
      if (p1->find_coincident_constraint(ellipse, nullptr, nullptr) == 0) continue;
      if (p1->find_coincident_constraint(lines[0], nullptr, nullptr) == 0) continue;
      for (std::size_t j = measures.count(); j-- > 0 && !equal;) {
        ZRV2_g_node* const p2 = far_node(measures.at(j));
        if (j == i || p2 == nullptr || p2->kind() != kGKindPoint || in_class(p1, p2)) continue;
        if (p2->find_coincident_constraint(ellipse, nullptr, nullptr) == 0) continue;
        if (p2->find_coincident_constraint(lines[1], nullptr, nullptr) == 0) continue;
        ZRV2_dimension_data* const d1 = constraint_of(measures.at(i))->dimension_data();
        ZRV2_dimension_data* const d2 = constraint_of(measures.at(j))->dimension_data();
        if (d1 == nullptr || d2 == nullptr) continue;
        const double v1 = d1->value(context);
        const double v2 = d2->value(context);
        // The share is taken from v1: at v1 = 100 the two values may differ by 0.01, while at v1 =
        // 0 nothing but an exact 0 matches.
        if (std::fabs(v1 - v2) <= kEqualValueShare * std::fabs(v1)) equal = true;
      }
    }
  });
  return equal;
}

int zrv2_join_tangency_point(ZRV2_g_node* curve, ZRV2_g_node* point, ZRV2_g_node* other, ZRV2_h_node* coincidence,
                             ZRV2_h_node* tangency, ZRV2_d_node* dependence, ZRV2_g_node_list* unknown,
                             ZRV2_d_node_list* internal, std::int32_t* group_counter) {
  ZRV2_d_node* const a = constraint_of(coincidence);
  ZRV2_d_node* const t = constraint_of(tangency);
  if (curve == nullptr || a == nullptr || t == nullptr || other == nullptr) return 0;
  // 1.-2.
  ZRV2_p_node* const hp = zrv2_find_p_node(curve, dependence != nullptr ? dependence : a);
  // When a dependence is given, its help node on the curve is used in place of the coincidence's
  // own. Both help nodes must exist, or nothing is joined.
  ZRV2_p_node* const ht = zrv2_find_p_node(curve, t);
  if (hp == nullptr || ht == nullptr) return 0;
  // At most one side may be free, and then the other side's group must not yet hold a member in
  // state 0. A free hp, for example, can join a non-free ht as long as no member of ht's group is
  // in that state.
  if (is_free(hp) && is_free(ht)) return 0;
  if (is_free(hp) && group_has_free_member(ht)) return 0;
  if (is_free(ht) && group_has_free_member(hp)) return 0;
  // 3.-5.
  if (!zrv2_links_act_at_same_point(curve, a, t)) return 0;
  ZRV2_geometry* const c = curve->geometry_object();
  // Help points can coincide by position while their parameters differ. If the curve is straight
  // over the stretch between the two parameters, the join with a tangent line is refused; ellipses
  // and partners other than lines skip this test.
  if (curve->kind() != kGKindEllipse && other->kind() == kGKindLine && c != nullptr) {
    const double ta = hp->current_parameter();
    const double tt = ht->current_parameter();
    if (!c->parameters_coincide(ta, tt) && c->is_straight_between(ta, tt)) return 0;
  }
  if (!zrv2_is_closest_coincidence(curve, coincidence, tangency)) return 0;
  // 6.-7.
  if (curve->kind() != kGKindSpline) {
    bool refused = false;
    // The join is refused when `point` also lies on a circle z tangent to `other` and
    // find_resolution_method answers a negative number for z. For a point and a line on a
    // parametric curve, the mirrored distance chain lifts that refusal.
    for_links_of_kind(other, TANGENT, true, [&](ZRV2_h_node*, ZRV2_d_node*, ZRV2_g_node* z) {
      if (refused || !is_circle(z)) return;
      if (point->find_coincident_constraint(z, nullptr, nullptr) == 0) return;
      if (z->find_resolution_method() >= 0) return;
      if (!(curve->kind() == kGKindParametric && point->kind() == kGKindPoint && other->kind() == kGKindLine))
        refused = true;
      else if (!zrv2_has_mirrored_tangent_distance(curve, point, other, z)) refused = true;
    });
    if (refused) return 0;
  }
  return curve->join_equal_parameters(hp, ht, group_counter, unknown, internal);
}

// Pairs a point on the curve with the active tangencies whose far node x is related to that point,
// and joins the two parameters on the curve. Inactive coincidences need extra support before they
// count. The answer is the number of joins.
int zrv2_join_tangency_points(ZRV2_g_node* curve, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                              std::int32_t* group_counter) {
  if (curve == nullptr) return 0;
  if (curve->kind() == kGKindEllipse && zrv2_ellipse_has_equal_tangent_lengths(curve)) return 0;
  ZRV2_auto_reset_flag marked(zrv2_walk::pool_of(curve));
  ZRV2_g_node* const curve_set = set_of(curve);
  ZRV2_geometry* const c = curve->geometry_object();
  const double linear = zrv2_linear_resolution(curve->context);
  int joins = 0;
  for_links_of_kind(curve, COINCIDENT, false, [&](ZRV2_h_node* a, ZRV2_d_node* coincidence, ZRV2_g_node* p) {
    // Points of one identity group are tried once, through the first of them that gets as far as
    // the marking below.
    if (p->kind() != kGKindPoint || marked.is_marked(p) || same_set(p, curve)) return;
    ZRV2_d_node* dependence = nullptr;
    // An inactive coincidence counts for one of two reasons: an active dependence leads from the
    // curve to p, or a node of p's identity cluster belongs to the curve's set and lies on the
    // curve within the linear resolution.
    if (!a->is_active()) {
      bool counts = false;
      if (coincidence->status != REDUNDANT) {
        zrv2_walk::for_active_links(curve->end_links, [&](ZRV2_h_node* link) {
          ZRV2_d_node* const d = constraint_of(link);
          if (dependence != nullptr || d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE)) return;
          // The direction matters: the curve must be the first end, and p itself rather than a
          // node of its class the second.
          if (d->first_end == curve && d->second_end == p) dependence = d;
        });
        counts = dependence != nullptr;
      }
      if (!counts && curve_set != nullptr && c != nullptr) {
        ZRV2_stack<ZRV2_g_node> cluster;
        zrv2_collect_identity_cluster_all(p, cluster);
        for (std::size_t i = 0; i < cluster.count() && !counts; ++i) {
          ZRV2_g_node* const member = cluster.at(i);
          ZRV2_geometry* const geometry = member->geometry_object();
          if (set_of(member) != curve_set || geometry == nullptr) continue;
          ZRV2_vector_2d position;
          geometry->reference_point(position, 1);
          ZRV2_vector_2d foot;
          double t = 0.0;
          if (zrv2_project_point_to_curve(c, position, zrv2_d_node_help_point_at(coincidence, curve), &t, &foot) != 0 &&
              std::hypot(foot.x - position.x, foot.y - position.y) <= linear)
            counts = true;
        }
      }
      if (!counts) return;
    }
    // Marking comes after the checks, so an inactive point that was turned away does not block
    // another point of its class.
    p->mark_identity_group(marked, nullptr, nullptr);
    zrv2_walk::for_active_links(curve->end_links, [&](ZRV2_h_node* t) {
      ZRV2_d_node* const tangency = constraint_of(t);
      ZRV2_g_node* const x = far_node(t);
      if (tangency == nullptr || x == nullptr || tangency->kind != TANGENT) return;
      if (same_set(x, curve) || same_set(x, p)) return;
      // With a dependence in place of the coincidence, the partner x is limited to lines and
      // circles.
      if (dependence != nullptr && x->kind() != kGKindLine && !is_circle(x)) return;
      ZRV2_d_node* found = nullptr;
      ZRV2_d_node* symmetry = nullptr;
      int code = 0;
      if (!p->find_point_relation(x, &found, &symmetry, &code)) return;
      // A relation that carries kHeld is left alone unless a symmetry came with it.
      if (found != nullptr && found->test_flag(ZRV2_d_node::kHeld) && symmetry == nullptr) return;
      if (curve->fixity == kFixityFixed && tangency->test_flag(kFreeParameterLink) &&
          p->find_fixed_through_identities(nullptr, nullptr) != nullptr)
        return;
      if (zrv2_join_tangency_point(curve, p, x, a, t, dependence, unknown, internal, group_counter) == 0) return;
      // The symmetry is reduced after a successful join, never before, in the way that the code
      // from find_point_relation selects; codes other than 1 and 2 leave it as it is.
      if (symmetry != nullptr) {
        if (code == 1) symmetry->star_reduce_by_end_kind();
        if (code == 2) symmetry->star_reduce_once();
      }
      ++joins;
    });
  });
  return joins;
}

// ---- tangent chains ----

namespace {

// An internal TANGENT between the curve and g with help points on the curve at t and on g at the
// parameter `g_parameter` (a curve g) or the foot of `position` (a line or circle g).
ZRV2_d_node* new_chain_tangency(ZRV2_g_node* curve, double t, ZRV2_g_node* g, double g_parameter,
                                const ZRV2_vector_2d* position, ZRV2_d_node_list* internal) {
  ZRV2_d_node* const tangency = zrv2_new_constraint_at_parameter(TANGENT, curve, g, t, internal);
  if (tangency == nullptr) return nullptr;
  ZRV2_dimension_data* const data = tangency->dimension_data();
  ZRV2_geometry* const geometry = g->geometry_object();
  if (data != nullptr && geometry != nullptr) {
    // The argument 1 goes with the parameter setter and 0 with the position setter below, so the
    // two choices on `position` have to stay in step.
    std::unique_ptr<ZRV2_help_point> help =
        ZRV2_help_point::construct_on_geometry(geometry, position == nullptr ? 1 : 0, g->context);
    if (help != nullptr) {
      if (position != nullptr) help->set_position(*position, g->solve_state());
      else help->set_parameter(g_parameter);
      data->copy_help_point_on(geometry, help.get());
    }
  }
  // The tangency is handed back even when no help point could be placed on g, so a non-null answer
  // does not promise one.
  return tangency;
}

}  // namespace

// The new groups take the system's group counter, which is the one the rule is given.
int zrv2_prune_tangent_chain(ZRV2_g_node* curve, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                             std::int32_t* /*group_counter*/) {
  // The figure is a curve touching b at p, with g also tangent to b and passing through p. The
  // curve and g then share b's direction at p and touch each other there, so the two constraints
  // that tie g to p and to b are replaced by one direct tangency between the curve and g.
  if (curve == nullptr) return 0;
  ZRV2_auto_reset_flag marked(zrv2_walk::pool_of(curve));
  curve->mark_tangent_partners(marked);
  int result = 0;
  for_links_of_kind(curve, COINCIDENT, false, [&](ZRV2_h_node* link, ZRV2_d_node* coincidence, ZRV2_g_node* p) {
    if (p->kind() != kGKindPoint || !coincidence->test_flag(kGroupedParameter)) return;
    if (zrv2_walk::both_links_inactive(link) && !marked.is_marked(p)) return;
    ZRV2_p_node* const hc = zrv2_find_p_node(curve, coincidence);
    if (hc == nullptr) return;
    for_links_of_kind(curve, TANGENT, false, [&](ZRV2_h_node*, ZRV2_d_node* kb, ZRV2_g_node* b) {
      if (!kb->test_flag(kGroupedParameter) || (b->kind() != kGKindLine && !is_circle(b))) return;
      ZRV2_p_node* const hb = zrv2_find_p_node(curve, kb);
      // Membership in one equal-parameter group is what places the tangency with b at the same
      // curve point as p.
      if (hb == nullptr || hb->same_equal_parameter_group(hc, 0) == 0) return;
      bool replaced = false;
      for_links_of_kind(b, TANGENT, true, [&](ZRV2_h_node*, ZRV2_d_node* bg, ZRV2_g_node* g) {
        const int kind = g->kind();
        if (replaced || !((kind >= kGKindLine && kind <= kGKindConic) || kind == kGKindFixedRadiusCircle)) return;
        if (in_class(g, curve) || marked.is_marked(g)) return;
        ZRV2_d_node* pg = nullptr;
        ZRV2_p_node* m = nullptr;
        if (kind == kGKindLine || is_circle(g)) {
          if (p->find_coincident_constraint(g, &pg, nullptr) == 0 || pg == nullptr) return;
        } else {
          if (!bg->test_flag(kGroupedParameter) || bg->test_flag(kVariableParameter)) return;
          // For a curve g, its tangency with b and its incidence with p must have non-free help
          // nodes in one group on g; otherwise g could touch b away from p. For a line or circle
          // g, the coincidence with p is enough.
          m = zrv2_find_p_node(g, bg);
          if (m == nullptr || is_free(m)) return;
          // A curve g that is already tangent to the curve needs no second tangency.
          if (zrv2_find_tangent_in_class(curve, g, nullptr, nullptr) != 0) return;
          if (p->find_coincident_constraint(g, &pg, nullptr) == 0 || pg == nullptr) return;
          if (pg->test_flag(kVariableParameter)) return;
          ZRV2_p_node* const on_g = zrv2_find_p_node(g, pg);
          if (on_g == nullptr || is_free(on_g) || on_g->same_equal_parameter_group(m, 0) == 0) return;
        }
        pg->release_with_status(PRUNED);
        bg->release_with_status(PRUNED);
        ZRV2_vector_2d position;
        ZRV2_geometry* const point_geometry = p->geometry_object();
        if (point_geometry != nullptr) point_geometry->reference_point(position, 1);
        ZRV2_d_node* const direct =
            new_chain_tangency(curve, hc->current_parameter(), g, m != nullptr ? m->current_parameter() : 0.0,
                               m != nullptr ? nullptr : &position, internal);
        if (direct == nullptr) return;
        direct->reset_for_evaluation(0);
        ZRV2_p_node* on_curve = nullptr;
        zrv2_find_help_point(curve, direct, &on_curve);
        // The new tangency's help point joins the group of hc, so g touches the curve at the
        // parameter shared by p and b, now without passing through b.
        if (on_curve != nullptr) {
          auto* const equal = new ZRV2_equal_parameter_d_node(hc, on_curve, internal, nullptr);
          equal->reset_for_evaluation(0);
          equal->merge_into_group(unknown, internal);
        }
        result = 1;
        replaced = true;
      });
    });
  });
  curve->unmark_tangent_partners(marked);
  return result;
}

// ---- pairs of members ----

int zrv2_prune_by_dependence(ZRV2_g_node* x, ZRV2_g_node* y) {
  // Handles a pair made of a curve v and a point or line q, where an active dependence leads from
  // v to a node of q's class. If both nodes are of a curve kind, x becomes v and y then fails the
  // test on q, so the answer is 0.
  if (x == nullptr || y == nullptr) return 0;
  auto is_curve_kind = [](ZRV2_g_node* g) {
    const int k = g->kind();
    return k == kGKindParametric || k == kGKindSpline || k == kGKindConic;
  };
  ZRV2_g_node* v = nullptr;
  ZRV2_g_node* q = nullptr;
  if (is_curve_kind(x)) {
    v = x;
    q = y;
  } else if (is_curve_kind(y)) {
    v = y;
    q = x;
  }
  if (v == nullptr || (q->kind() != kGKindPoint && q->kind() != kGKindLine)) return 0;
  ZRV2_idimension_system* const system = v->dimension_system();
  int done = 0;
  zrv2_walk::for_active_links(v->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const e = far_node(link);
    if (done != 0 || d == nullptr || e == nullptr) return;
    if ((d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE) || d->second_end != e || !in_class(e, q)) return;
    // When the dependence ends at q itself there is no identity to cut. Instead, q's links to v
    // move to a new concentric point, whose own class number keeps it apart from q.
    if (e == q) {
      ZRV2_g_node* const concentric =
          system != nullptr ? e->make_concentric_point(e->level, &system->unknown_list) : nullptr;
      if (concentric == nullptr) return;
      if (system != nullptr) concentric->set_identity_class(system->new_class_number(), 0, nullptr);
      ZRV2_stack<ZRV2_h_node> moving;
      // The links are gathered before the first one moves, so that the list being walked does not
      // change underway.
      zrv2_walk::for_all_links(e->end_links, [&](ZRV2_h_node* l) {
        if (far_node(l) == v) moving.push(l);
      });
      for (std::size_t i = moving.count(); i-- > 0;) moving.at(i)->move_to_g_node(concentric);
      done = 1;
      return;
    }
    ZRV2_stack<ZRV2_h_node> path;
    if (q->find_identity_path(e, &path, nullptr) == 0 || path.empty()) return;
    // The dependence ends at another node of q's class. Releasing one identity on the path between
    // them separates the two, and e gets a new class number because its old one would still name
    // it as one with q.
    ZRV2_d_node* const first = constraint_of(path.at(path.count() - 1));
    if (first == nullptr || first->release_with_status(PRUNED) == 0) return;
    if (system != nullptr) e->set_identity_class(system->new_class_number(), 0, first);
    done = 1;
  });
  return done;
}

// y is preferred as the point or line q, and x is used only if y is neither. The coincidence must
// have a free help node on the other member v and must end at a different node of q's class, since
// without such a node there is no identity path to cut.
int zrv2_prune_by_identity_path(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_d_node* coincidence) {
  if (x == nullptr || y == nullptr || coincidence == nullptr || !coincidence->test_flag(kFreeParameterLink)) return 0;
  auto point_or_line = [](ZRV2_g_node* g) { return g->kind() == kGKindPoint || g->kind() == kGKindLine; };
  ZRV2_g_node* q = point_or_line(y) ? y : x;
  if (!point_or_line(q)) return 0;
  ZRV2_g_node* const v = q == y ? x : y;
  ZRV2_p_node* const help = zrv2_find_p_node(v, coincidence);
  if (help == nullptr || !is_free(help)) return 0;
  ZRV2_g_node* end = nullptr;
  for (ZRV2_g_node* candidate : {coincidence->first_end, coincidence->second_end})
    if (end == nullptr && candidate != q && in_class(candidate, q)) end = candidate;
  if (end == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> path;
  if (q->find_identity_path(end, &path, nullptr) == 0 || path.empty()) return 0;
  ZRV2_d_node* const first = constraint_of(path.at(path.count() - 1));
  if (first == nullptr || first->release_with_status(PRUNED) == 0) return 0;
  ZRV2_idimension_system* const system = q->dimension_system();
  // Here the new class number goes to q, whereas the dependence rule gives it to the far node e.
  if (system != nullptr) q->set_identity_class(system->new_class_number(), 0, first);
  return 1;
}

// The coincidence is released before its ends are examined, so a non-null argument answers 1 even
// if nothing else is found. Two sorts of members may follow: one that joins the classes of both
// ends, and one at the second end whose group, other than group_number, also has a member at the
// first end.
int zrv2_prune_coincidence_and_members(ZRV2_d_node* coincidence, int group_number) {
  if (coincidence == nullptr) return 0;
  coincidence->release_with_status(PRUNED);
  ZRV2_g_node* const first = coincidence->first_end;
  ZRV2_g_node* const second = coincidence->second_end;
  if (first != nullptr) {
    zrv2_mirror_prune_same_kind_at(coincidence, first->context, nullptr, nullptr);
    zrv2_mirror_prune_equal_distances_at(coincidence, first->context, nullptr);
  }
  if (first == nullptr || second == nullptr) return 1;
  ZRV2_stack<ZRV2_d_node> at_first;
  ZRV2_stack<ZRV2_d_node> at_second;
  for (const auto& [g, stack] : {std::pair{first, &at_first}, std::pair{second, &at_second}}) {
    ZRV2_stack<ZRV2_d_node>* const members = stack;  // a lambda may not capture a structured binding
    zrv2_walk::for_all_links(g->end_links, [members](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d != nullptr && zrv2_is_equal_parameter_value_member(d)) members->push(d);
    });
  }
  if (at_first.count() <= 1 || at_second.count() <= 1) return 1;
  for (std::size_t i = at_first.count(); i-- > 0;) {
    ZRV2_d_node* const member = at_first.at(i);
    ZRV2_g_node* const far = member->first_end == first ? member->second_end : member->first_end;
    if (in_class(far, second)) {
      member->release_with_status(PRUNED);
      continue;
    }
    const int number = group_number_of(member);
    // With group_number 4 and groups 4 and 7 present at both ends, the members of 4 stay and the
    // second end's member of 7 goes. The first end's member remains to state group 7.
    if (number == group_number) continue;
    for (std::size_t j = at_second.count(); j-- > 0;) {
      ZRV2_d_node* const other = at_second.at(j);
      if (other->status != PRUNED && group_number_of(other) == number) other->release_with_status(PRUNED);
    }
  }
  return 1;
}

// Compares members of one group pair by pair through their second ends x and y. Unrelated ends go
// to the dependence rule. Ends related by a coincidence first try the identity path, and if that
// answers 0 the coincidence itself is released together with the members it makes redundant.
int zrv2_prune_equal_parameter_pairs(ZRV2_g_node* curve) {
  if (curve == nullptr) return 0;
  ZRV2_stack<ZRV2_d_node> members;
  zrv2_walk::for_all_links(curve->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    // The curve must be the first end, because the second ends are what the pairs below compare.
    if (d == nullptr || !zrv2_is_equal_parameter_value_member(d) || d->first_end != curve) return;
    ZRV2_p_node* const p = static_cast<ZRV2_p_node*>(d->get_equal_para_node());
    ZRV2_v_node* const owner = p != nullptr ? p->constraint() : nullptr;
    ZRV2_d_node* const owner_d = owner != nullptr ? owner->to_d_node() : nullptr;
    // Members whose help node belongs to an equal-derivative constraint stay out of the pairing.
    if (owner_d != nullptr && owner_d->as_equal_der_d_node() != nullptr) return;
    members.push(d);
  });
  int result = 0;
  for (std::size_t i = members.count(); i-- > 0;) {
    for (std::size_t j = members.count(); j-- > 0;) {
      ZRV2_d_node* const m = members.at(i);
      ZRV2_d_node* const n = members.at(j);
      // Status is read anew for each pair, as an earlier pair may have pruned one of the two. Each
      // pair comes up in both orders.
      if (i == j || m->status == PRUNED || n->status == PRUNED) continue;
      const int number = group_number_of(m);
      if (number != group_number_of(n)) continue;
      ZRV2_g_node* const x = m->second_end;
      ZRV2_g_node* const y = n->second_end;
      if (x == nullptr || y == nullptr) continue;
      ZRV2_d_node* coincidence = nullptr;
      if (!x->find_point_relation(y, &coincidence, nullptr, nullptr)) {
        if (zrv2_prune_by_dependence(x, y) != 0) result = 1;
        continue;
      }
      // A relation that rests on no live coincidence leaves nothing to release.
      if (coincidence == nullptr || coincidence->status == PRUNED) continue;
      if (zrv2_prune_by_identity_path(x, y, coincidence) != 0) {
        result = 1;
        continue;
      }
      if (zrv2_prune_coincidence_and_members(coincidence, number) != 0) result = 1;
    }
  }
  return result;
}

// ---- the rule ----

int zrv2_prune_equal_parameter_groups(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                      ZRV2_model_statistics* counts, std::int32_t* group_counter) {
  if (unknown == nullptr || counts == nullptr) return 0;
  // Without parametrics, ellipses, splines and conics in the model there is nothing to do, and the
  // walks are saved.
  if (counts->parametrics == 0 && counts->ellipses == 0 && counts->splines + counts->conics == 0) return 0;
  // The order of the stages counts: tangency joins and tangent chains can add to the
  // equal-parameter groups, so the groups are collected after both have run.
  int result = 0;
  // 1. Identical points.
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    const int kind = g->kind();
    if (kind == kGKindParametric || kind == kGKindSpline || kind == kGKindConic)
      result |= zrv2_prune_identical_curve_points(g, internal);
  });
  // 2. Tangency points.
  auto root_is_curve = [](ZRV2_g_node* g) {
    ZRV2_geometry* const geometry = g->get_offset_root() != nullptr ? g->get_offset_root()->geometry_object() : nullptr;
    return geometry != nullptr && geometry->reference_kind() == 3;
  };
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    const int kind = g->kind();
    // Curves inside a set are reached through its member list; the set node itself is not tried as
    // a curve.
    if (kind == kGKindScalableSet || kind == kGKindUniScalableSet || kind == kGKindSet) {
      ZRV2_node_list* const members = g->member_list();
      if (members == nullptr || members->is_g_node_list() == 0) return;
      static_cast<ZRV2_g_node_list*>(members)->for_each_flat([&](ZRV2_g_node* member) {
        if (root_is_curve(member) && zrv2_join_tangency_points(member, unknown, internal, group_counter) > 0)
          result = 1;
      });
    } else if (root_is_curve(g) && zrv2_join_tangency_points(g, unknown, internal, group_counter) > 0) {
      result = 1;
    }
  });
  // 3. Tangent chains.
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (zrv2_is_curve_node(g) != 0) result |= zrv2_prune_tangent_chain(g, unknown, internal, group_counter);
  });
  // 4. The groups.
  ZRV2_g_node* const first = static_cast<ZRV2_g_node*>(unknown->head);
  // The mark pool is taken from the first node, so an empty list has to end here.
  if (first == nullptr) return result;
  ZRV2_auto_reset_flag marked(zrv2_walk::pool_of(first));
  ZRV2_stack<ZRV2_g_node> groups;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (g->as_equal_para() == nullptr) return;
    groups.push(g);
    g->mark_identity_group(marked, nullptr, nullptr);
  });
  if (groups.empty()) return result;
  // 5. Entries in collection order.
  ZRV2_heap heap(zrv2_equal_parameter_group_order);
  ZRV2_stack<ZRV2_g_heap_object> entries;
  for (std::size_t i = groups.count(); i-- > 0;) {
    ZRV2_g_node* const group = groups.at(i);
    ZRV2_stack<ZRV2_d_node> members;
    zrv2_collect_group_members(group, members);
    // Doubling leaves room for the bonus of a fixed head curve to break ties without outweighing a
    // member: 3 members give 6, or 7 with the bonus, and 4 members give 8.
    double key = 2.0 * static_cast<double>(members.count());
    ZRV2_d_node* const head = members.empty() ? nullptr : members.at(members.count() - 1);
    ZRV2_g_node* const head_curve = head != nullptr ? head->first_end : nullptr;
    if (head_curve != nullptr && is_public_kind(head_curve->kind()) && head_curve->fixity == kFixityFixed) key += 1.0;
    group->unmark_identity_group(marked, nullptr);
    // `entries` keeps each object for the deletion after the last pop; the heap serves the order
    // alone.
    auto* const entry = new ZRV2_g_heap_object(group, key, 0, 0.0);
    entries.push(entry);
    heap.insert(entry, zrv2_walk::pool_of(first));
  }
  // 6. Curves of the groups in order.
  ZRV2_stack<ZRV2_g_node> remembered;
  while (ZRV2_heap_object* const popped = heap.pop()) {
    auto* const group = static_cast<ZRV2_g_node*>(static_cast<ZRV2_node*>(popped->payload));
    // The members are collected again because pairs handled for an earlier group may have released
    // some of them.
    ZRV2_stack<ZRV2_d_node> members;
    zrv2_collect_group_members(group, members);
    for (std::size_t i = members.count(); i-- > 0;) {
      ZRV2_g_node* const curve = members.at(i)->first_end;
      // A curve that occurs in several groups is handled once, together with its identity class,
      // at the first popped group that names it.
      if (curve == nullptr || marked.is_marked(curve)) continue;
      result |= zrv2_prune_equal_parameter_pairs(curve);
      curve->mark_identity_group(marked, nullptr, nullptr);
      remembered.push(curve);
    }
  }
  // 7.
  for (std::size_t i = 0; i < remembered.count(); ++i) remembered.at(i)->unmark_identity_group(marked, nullptr);
  for (std::size_t i = 0; i < entries.count(); ++i) delete entries.at(i);
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    // The consistency check comes last, so it sees the groups as the releases left them.
    if (auto* const group = static_cast<ZRV2_equal_size*>(g->as_equal_size())) group->check_consistency();
  });
  return result;
}
