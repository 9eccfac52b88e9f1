// The over-definition rule of equal-derivative constraints, the internal tangent points and the
// tangency that stands in for an implied equal direction.

#include <memory>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/point_line_circle.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

// Nodes of one identity class count as the same element, so the rules below also match nodes that
// are distinct objects.
bool same_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }
// A missing parameter node counts as not free.
bool is_free(const ZRV2_p_node* p) { return p != nullptr && p->fixity == 0; }

// Returns the member only when the link is its first one. A member can therefore be reached from
// one of its two links but not from the other, which keeps it from being collected twice. Other
// constraints give null.
ZRV2_equal_der_d_node* member_of_first_link(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr || d->first_link() != link) return nullptr;
  return dynamic_cast<ZRV2_equal_der_d_node*>(d->as_equal_der_d_node());
}

// The partner member: the member of the next link in the group's list.
ZRV2_equal_der_d_node* partner_of(ZRV2_equal_der_d_node* m) {
  ZRV2_d_node* const partner = zrv2_equal_group_reference(m);
  return partner != nullptr ? dynamic_cast<ZRV2_equal_der_d_node*>(partner->as_equal_der_d_node()) : nullptr;
}

// A member without an origin, or whose origin has no data, reads as not aligned. Two such members
// therefore compare as alike.
bool origin_aligned(ZRV2_equal_der_d_node* m) {
  ZRV2_d_node* const origin = m->origin_constraint;
  ZRV2_dimension_data* const data = origin != nullptr ? origin->dimension_data() : nullptr;
  return data != nullptr && data->test_flag(kEqualDerivativeAligned);
}

// Step 1: duplicated pairs at one curve.
int prune_duplicated_pairs(ZRV2_g_node* c, ZRV2_stack<ZRV2_h_node>& collected) {
  // A quick exit for curves with too few links; the exact test is the count of members kept below.
  if (collected.count() < 4) return 0;
  ZRV2_stack<ZRV2_h_node> kept;
  for (std::size_t i = collected.count(); i-- > 0;)
    if (member_of_first_link(collected.at(i)) != nullptr) kept.push(collected.at(i));
  if (kept.count() < 2) return 0;
  int count = 0;
  for (std::size_t i = kept.count(); i-- > 0;) {
    // With j below i each pair is met once: three links give (2,1), (2,0) and (1,0).
    for (std::size_t j = i; j-- > 0;) {
      ZRV2_h_node* const p = kept.at(i);
      ZRV2_h_node* const q = kept.at(j);
      // Tested anew for every pair, because an earlier pair may have released one of these
      // members.
      if (!p->is_active() || !q->is_active()) continue;
      ZRV2_g_node* const other = far_node(p);
      ZRV2_g_node* const other2 = far_node(q);
      if (!same_class(other, other2)) continue;
      ZRV2_equal_der_d_node* const m = member_of_first_link(p);
      ZRV2_equal_der_d_node* const m2 = member_of_first_link(q);
      ZRV2_equal_der_d_node* const n = partner_of(m);
      ZRV2_equal_der_d_node* const n2 = partner_of(m2);
      if (m == nullptr || m2 == nullptr || n == nullptr || n2 == nullptr) continue;
      // Two constraints are duplicates only if they meet at both ends: the members at the same
      // help point on c, and their partners at the same one on the far curve. Agreement at one end
      // alone leaves both in force.
      if (!m->same_help_point_on(m2, c) || !n->same_help_point_on(n2, other)) continue;
      const bool aligned_alike = origin_aligned(m) == origin_aligned(m2);
      // A direction and a first derivative also count as a match here, as equal first derivatives
      // include equal directions. Other mixed kinds are left alone.
      if (aligned_alike && (m->kind == m2->kind || (m->kind == DERIV1_DIR && m2->kind == DERIVATIVE1) ||
                            (m->kind == DERIVATIVE1 && m2->kind == DERIV1_DIR))) {
        ZRV2_equal_der_d_node* pruned = m;
        ZRV2_equal_der_d_node* pruned_partner = n;
        ZRV2_equal_der_d_node* kept_member = m2;
        ZRV2_equal_der_d_node* kept_partner = n2;
        // True when the second member is the one to drop. Differing kinds are decided by the lower
        // kind value, equal kinds by the smaller number of free parameters. With 1 free parameter
        // for the first pair and 0 for the second, the second is dropped; on a tie the first is
        // dropped.
        const bool lower_second =
            m->kind != m2->kind ? m2->kind < m->kind : m2->free_parameter_count(n2) < m->free_parameter_count(n);
        if (lower_second) {
          std::swap(pruned, kept_member);
          std::swap(pruned_partner, kept_partner);
        }
        // Only the member at this curve is released. The surviving pair then takes over the help
        // points at both ends, member from member and partner from partner, so the swap above must
        // exchange both together.
        pruned->release_with_status(PRUNED);
        kept_member->take_help_point_from(pruned);
        kept_partner->take_help_point_from(pruned_partner);
        ++count;
      } else if (!aligned_alike && m->kind == m2->kind) {
        // The same kind at the same points but with opposite alignments is a contradiction, so
        // neither member is preferred and both are marked. This does not raise the count, so it
        // does not show in the return value.
        m->set_status(NOT_RESOLVABLE, 0);
        m2->set_status(NOT_RESOLVABLE, 0);
      }
    }
  }
  return count;
}

// Step 2: tangencies implied at a common point.
int prune_implied_tangencies(ZRV2_g_node* c, ZRV2_stack<ZRV2_h_node>& collected, ZRV2_g_node_list* unknown,
                             ZRV2_d_node_list* internal) {
  ZRV2_stack<ZRV2_h_node> tangents;
  ZRV2_stack<ZRV2_h_node> members;
  for (std::size_t i = collected.count(); i-- > 0;) {
    ZRV2_h_node* const link = collected.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    if (d->kind == TANGENT) tangents.push(link);
    ZRV2_equal_der_d_node* const m = member_of_first_link(link);
    // Only these two kinds fix the direction of both curves, which is what a tangency at the same
    // point asks for. Equal curvature or equal second derivative alone does not imply it.
    if (m != nullptr && (m->kind == DERIV1_DIR || m->kind == DERIVATIVE1)) members.push(link);
  }
  if (tangents.empty() || members.empty()) return 0;
  int count = 0;
  for (std::size_t i = tangents.count(); i-- > 0;) {
    ZRV2_h_node* const t = tangents.at(i);
    ZRV2_d_node* const tangency = constraint_of(t);
    ZRV2_g_node* const s = far_node(t);
    // The status is checked as well as the link, so a tangency already pruned is not handled a
    // second time.
    if (!t->is_active() || tangency->status == PRUNED) continue;
    for (std::size_t j = members.count(); j-- > 0;) {
      ZRV2_h_node* const link = members.at(j);
      ZRV2_equal_der_d_node* const m = member_of_first_link(link);
      ZRV2_equal_der_d_node* const n = partner_of(m);
      if (!link->is_active() || n == nullptr || !same_class(far_node(link), s)) continue;
      // The tangency must touch c where the member sits and s where the partner sits. Otherwise
      // the curves are tangent at some other place and the tangency still carries information.
      if (!zrv2_same_help_point_on(tangency, m, c) || !zrv2_same_help_point_on(tangency, n, s)) continue;
      // Equal directions do not make the curves meet, but the tangency did. The point, coincident
      // with both curves, keeps that part, and it must be made while the tangency still has its
      // ends and help points. A null result is fine when such a point already exists.
      zrv2_make_tangent_point(tangency, unknown, internal);
      tangency->release_with_status(PRUNED);
      ++count;
      // The tangency is gone, so further members have nothing left to imply.
      break;
    }
  }
  return count;
}

}  // namespace

// Applies both pruning rules at every unknown node that is not a point. Returns 1 if something was
// pruned and otherwise 0, not the number of prunings. The rules work on members, so the
// constraints have to be expanded beforehand.
int zrv2_prune_equal_derivatives(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_model_statistics* counts) {
  if (unknown == nullptr || counts == nullptr || counts->equal_derivatives == 0) return 0;
  int sum = 0;
  unknown->for_each_flat([&](ZRV2_g_node* c) {
    if (c->kind() == kGKindPoint) return;
    ZRV2_stack<ZRV2_h_node> collected;
    zrv2_collect_cluster_constraints(c, collected);
    // Members with both ends on c, from a constraint between a curve and itself, are added by this
    // separate walk. If both of their links are pushed, member_of_first_link later accepts just
    // one.
    zrv2_walk::for_all_links(c->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d != nullptr && d->as_equal_der_d_node() != nullptr && d->first_end == c && d->second_end == c)
        collected.push(link);
    });
    sum += prune_duplicated_pairs(c, collected);
    // Runs after the duplicates are removed. Members released there are still in the collected
    // stack, and their inactive links are skipped.
    sum += prune_implied_tangencies(c, collected, unknown, internal);
  });
  return sum > 0 ? 1 : 0;
}

// ---- internal tangent points ----

namespace {

// A POINT coincident with `curve` by a COINCIDENT constraint at the tangency's help point there.
bool point_coincident_at(ZRV2_g_node* curve, ZRV2_d_node* tangency, ZRV2_g_node** out_point, ZRV2_g_node* other) {
  // The walk cannot be broken off, so this flag turns the remaining visits into no-ops and the
  // first match wins.
  bool found = false;
  zrv2_walk::for_all_links(curve->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const p = far_node(link);
    if (found || d == nullptr || p == nullptr || d->kind != COINCIDENT || p->kind() != kGKindPoint) return;
    if (!zrv2_same_help_point_on(d, tangency, curve)) return;
    if (other != nullptr) {
      ZRV2_d_node* on_other = nullptr;
      // With a second curve given, one and the same point has to lie on both curves, each time at
      // the tangency's help point. A point on the first curve alone does not count.
      if (p->find_coincident_constraint(other, &on_other, nullptr) == 0 || on_other == nullptr) return;
      if (!zrv2_same_help_point_on(on_other, tangency, other)) return;
    }
    if (out_point != nullptr) *out_point = p;
    found = true;
  });
  return found;
}

// The COINCIDENT constraint between `curve` and the new point, tied to the tangency's help parameter.
ZRV2_d_node* tie_coincidence(ZRV2_g_node* curve, ZRV2_g_node* point, ZRV2_d_node* tangency, ZRV2_node_list* groups,
                             ZRV2_node_list* constraints) {
  ZRV2_geometry* const geometry = curve->geometry_object();
  // Only a curve has a parameter to place the coincidence at. Other geometry gets a plain
  // coincidence without a help point, and so does a curve for which the placed one could not be
  // made.
  const bool on_curve = geometry != nullptr && geometry->reference_kind() == 3;
  ZRV2_d_node* const coincidence =
      on_curve ? zrv2_new_constraint_at_parameter(COINCIDENT, curve, point, zrv2_d_node_help_point_at(tangency, curve),
                                                  constraints)
               : nullptr;
  ZRV2_d_node* const made = coincidence != nullptr
                                ? coincidence
                                : new ZRV2_d_node(nullptr, curve, point, constraints, COINCIDENT, nullptr, 0);
  if (coincidence == nullptr) made->reset_for_evaluation(0);
  ZRV2_p_node* const source = zrv2_find_p_node(curve, tangency);
  // With no help parameter on the tangency's side there is nothing to tie, and the bare
  // coincidence is the result.
  if (source == nullptr) return made;
  ZRV2_p_node* tied = nullptr;
  zrv2_find_help_point(curve, made, &tied);
  if (tied == nullptr) return made;
  // The new parameter is made free like its source and starts at the same value, so the equality
  // added below already holds at the start.
  if (is_free(source)) {
    tied->toggle_help_parameter();
    tied->set_help_parameter(source->current_parameter(), 0);
    tied->prepare_help_parameter(curve->dimension_system(), curve->context);
  }
  // Joins the two parameters in one group, so that the point stays at the contact when the solver
  // moves it along the curve. The same list of groups has to be passed for both ends of a
  // tangency.
  auto* const equal = new ZRV2_equal_parameter_d_node(tied, source, constraints, nullptr);
  equal->reset_for_evaluation(0);
  equal->merge_into_group(groups, constraints);
  return made;
}

}  // namespace

// Creates the point where the two curves of a tangency touch, with one coincidence to each, and
// attaches the rule that recomputes it. Returns null if an argument or an end is missing, if a
// point already lies there on both curves, or if the curve has no dimension system. The tangency
// itself is left as it is.
ZRV2_g_node* zrv2_make_tangent_point(ZRV2_d_node* tangency, ZRV2_node_list* group_list,
                                     ZRV2_node_list* constraint_list) {
  if (tangency == nullptr || group_list == nullptr || constraint_list == nullptr) return nullptr;
  ZRV2_g_node* const c = tangency->first_end;
  ZRV2_g_node* const s = tangency->second_end;
  if (c == nullptr || s == nullptr) return nullptr;
  // 1. A point already there.
  if (point_coincident_at(c, tangency, nullptr, s)) return nullptr;
  // 2. The position.
  ZRV2_vector_2d position;
  // A parameter node on the first curve is preferred, then one on the second, and `on` follows the
  // choice. If neither has one, the second curve is evaluated at the help point stored in the
  // tangency.
  ZRV2_p_node* source = zrv2_find_p_node(c, tangency);
  ZRV2_g_node* on = c;
  if (source == nullptr) {
    source = zrv2_find_p_node(s, tangency);
    on = s;
  }
  if (ZRV2_geometry* const geometry = on->geometry_object()) {
    const double t = source != nullptr ? source->current_parameter() : zrv2_d_node_help_point_at(tangency, on);
    geometry->evaluate(t, &position, nullptr, nullptr, 1, 0);
  }
  // 3. The point.
  ZRV2_idimension_system* const system = c->dimension_system();
  if (system == nullptr) return nullptr;
  std::unique_ptr<ZRV2_point> made = ZRV2_point::construct_at(position, c->solve_state(), c->context);
  auto* const point =
      new ZRV2_g_node(made.release(), group_list, kGKindPoint, &system->counts, c->context, ZRV2_g_node::kGivenGeometry,
                      ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  point->reset_for_evaluation(0);
  point->level = c->level;
  // A fresh class number keeps the point from being taken for an existing element by the
  // same-class tests.
  point->identity_class = system->new_class_number();
  zrv2_cache_geometry_position(point->geometry_object());
  // 4.-6.
  ZRV2_d_node* const first = tie_coincidence(c, point, tangency, group_list, constraint_list);
  ZRV2_d_node* const second = tie_coincidence(s, point, tangency, group_list, constraint_list);
  // The order matters: compute_geometry tries the coincidence with the first curve before the
  // second.
  point->internal_geometry = new ZRV2_ig_tangent_point(first, second);
  return point;
}

// Places the point by evaluating a curve at its tied parameter, and brings the help points of both
// coincidences up to date on the way. Without a target or a first coincidence nothing happens.
void ZRV2_ig_tangent_point::compute_geometry(ZRV2_geometry* target, ZRV2_solve_state* state, int) {
  if (target == nullptr || first_coincidence == nullptr) return;
  // The curve is the first end because tie_coincidence passes it before the point.
  ZRV2_g_node* const c1 = first_coincidence->first_end;
  ZRV2_g_node* const c2 = second_coincidence != nullptr ? second_coincidence->first_end : nullptr;
  bool placed = false;
  ZRV2_vector_2d position;
  // The loop goes on after the point is placed, since the second coincidence still needs its help
  // point copied. Only the position is taken from the first usable curve.
  for (auto [coincidence, curve] : {std::pair{first_coincidence, c1}, std::pair{second_coincidence, c2}}) {
    if (coincidence == nullptr || curve == nullptr) continue;
    ZRV2_p_node* const p = zrv2_find_p_node(curve, coincidence);
    // A coincidence without a free parameter gives no position here. If that is so for both, the
    // projection below takes over.
    if (p == nullptr || p->fixity != 0) continue;
    // A parameter that follows another one takes its value from that leader, and its own help
    // point is then overwritten with the leader's.
    ZRV2_p_node* const tied = p->source_p_node != nullptr ? p->source_p_node : p;
    ZRV2_help_point* const source = tied->help_point();
    ZRV2_help_point* const own = p->help_point();
    if (source != nullptr && own != nullptr && source != own) own->copy_from(state, *source);
    if (placed || source == nullptr) continue;
    if (ZRV2_geometry* const geometry = curve->geometry_object()) {
      geometry->evaluate(source->parameter(state, 1), &position, nullptr, nullptr, 1, 0);
      placed = true;
    }
  }
  // Projects the present position of the point onto the first curve, so the point moves to that
  // curve from where it is. If there is no such curve, the target is left unchanged.
  if (!placed) {
    ZRV2_geometry* const curve = c1 != nullptr ? c1->geometry_object() : nullptr;
    if (curve == nullptr) return;
    ZRV2_vector_2d current;
    target->reference_point(current, 1);
    zrv2_project_point_to_geometry(position, current, curve, nullptr);
  }
  target->set_point_data(position);
}

// ---- an equal direction replaced by a tangency ----

ZRV2_d_node* ZRV2_equal_derivative_d_node::replace_by_tangency(ZRV2_node_list* list) {
  // The result is a new TANGENT constraint between the same ends, or null without a list or an
  // end. This constraint keeps its status here and only records the tangency in `proxy`.
  if (list == nullptr || first_end == nullptr || second_end == nullptr) return nullptr;
  ZRV2_dimension_data* const data = dimension_data();
  // 1. The holder with copies of the help points.
  auto holder = std::make_unique<ZRV2_help_point_dimension>(TANGENT);
  // The first help point found goes into slot A, whichever end it comes from. If only the second
  // end has one, it is stored in A and B stays unset.
  bool first_help = false;
  for (ZRV2_h_node* link : {first_link(), second_link()}) {
    ZRV2_g_node* const end = link == first_link() ? first_end : second_end;
    ZRV2_help_point* const source = help_point_object(link);
    ZRV2_geometry* const geometry = end->geometry_object();
    if (source == nullptr || geometry == nullptr || data == nullptr) continue;
    std::unique_ptr<ZRV2_help_point> copy =
        ZRV2_help_point::construct_on_geometry(geometry, source->is_parameter(), end->context);
    if (copy == nullptr) continue;
    // Copies the value into a help point of its own, so that the tangency does not share an object
    // with this constraint.
    copy->copy_current_from(end->solve_state(), *source);
    if (!first_help) {
      holder->set_help_point_a(copy.release(), geometry);
      first_help = true;
    } else {
      holder->set_help_point_b(copy.release(), geometry);
    }
  }
  // 2. The tangency.
  auto* const tangency = new ZRV2_d_node(holder.release(), first_end, second_end, list, TANGENT, nullptr, 0);
  proxy = tangency;
  // The tangency takes its alignment from this constraint and has to have it before it is reset
  // for evaluation.
  tangency->derive_tangent_alignment(this);
  tangency->reset_for_evaluation(0);
  // A constraint between fixed elements passes that state on. It is set after the reset and
  // together with the held flag.
  if (status == BETWEEN_FIXED) {
    tangency->d_flags |= ZRV2_d_node::kHeld;
    tangency->set_status(BETWEEN_FIXED, 0);
  }
  // 3. Help parameters.
  ZRV2_idimension_system* const system = first_end->dimension_system();
  // For each end, `own` is the help parameter of this constraint and `made` the matching one of
  // the tangency. Either may stay null, and that end is then skipped.
  ZRV2_p_node* made[2] = {nullptr, nullptr};
  ZRV2_p_node* own[2] = {nullptr, nullptr};
  for (int i = 0; i < 2; ++i) {
    ZRV2_g_node* const end = i == 0 ? first_end : second_end;
    own[i] = zrv2_find_p_node(end, this);
    if (own[i] == nullptr) continue;
    zrv2_find_help_point(end, tangency, &made[i]);
    if (made[i] == nullptr) continue;
    if (is_free(own[i])) made[i]->toggle_help_parameter();
    // If the old parameter is bound by equalities, the new one becomes its follower. Both pointers
    // are set as a pair, and the new node refers to the same equality constraints, not to copies.
    // This comes before the preparation below.
    if (own[i]->equal_parameter_constraint_count() > 0 && system != nullptr) {
      made[i]->source_p_node = own[i];
      own[i]->follower_p_node = made[i];
      for (int k = 0; k < own[i]->equal_parameter_constraint_count(); ++k)
        made[i]->add_equal_parameter_constraint(own[i]->equal_parameter_constraints[k]);
    }
    made[i]->prepare_help_parameter(system, end->context);
  }
  // 4. PARAMETER_VALUE members tied to the constraint's help parameters move to the tangency's.
  if (made[0] != nullptr || made[1] != nullptr) {
    for (int i = 0; i < 2; ++i) {
      ZRV2_g_node* const end = i == 0 ? first_end : second_end;
      ZRV2_g_node* const far = i == 0 ? second_end : first_end;
      if (made[i] == nullptr || own[i] == nullptr) continue;
      ZRV2_stack<ZRV2_d_node> members;
      zrv2_walk::for_all_links(end->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        if (d == nullptr || !zrv2_is_equal_parameter_value_member(d) || d->status == PRUNED) return;
        // Only members that lead to the opposite end are moved, so those between this curve and a
        // third one stay as they are.
        if (!same_class(far_node(link), far) && far_node(link) != far) return;
        auto* const p = static_cast<ZRV2_p_node*>(d->get_equal_para_node());
        // A member belongs to the old parameter either directly or through a node that has it as
        // its source.
        if (p == own[i] || (p != nullptr && p->source_p_node == own[i])) members.push(d);
      });
      // The members were gathered first and are changed only now, because creating and releasing
      // constraints during the walk could alter the links being visited.
      for (std::size_t k = members.count(); k-- > 0;) {
        ZRV2_d_node* const member = members.at(k);
        auto* const p = static_cast<ZRV2_p_node*>(member->get_equal_para_node());
        // The tangency's parameter is set equal to the one the member was tied to, and only then
        // is the member pruned, so the tie is handed over before the old one goes.
        auto* const equal = new ZRV2_equal_parameter_d_node(made[i], p, list, nullptr);
        equal->reset_for_evaluation(0);
        // Without a dimension system there is no list of unknowns, and the constraint list serves
        // for the groups too.
        equal->merge_into_group(system != nullptr ? &system->unknown_list : list, list);
        member->release_with_status(PRUNED);
      }
    }
  }
  return tangency;
}
