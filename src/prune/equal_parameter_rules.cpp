// The equal-parameter prune rules of points, lines, offsets and curve ends.

#include "prune/equal_parameter_rules.h"

#include <cmath>
#include <memory>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/curves/curve_members.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"
#include "prune/over_definition_work.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::same_identity_class;

constexpr std::uint32_t kFreeParameterLink =
    ZRV2_d_node::kHelpParameterLinks;  // a state-0 help parameter with its own PARAMETER_VALUE
constexpr std::uint32_t kGroupedParameter =
    ZRV2_d_node::kParameterValueMember;  // help parameter tied to an equal-parameter group
constexpr std::uint32_t kVariableParameter = ZRV2_d_node::kParameterVariable;  // help parameter is a solver variable

// The pointer test comes first so that a node always matches itself, whatever the class query
// answers for it.
bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a == b || same_identity_class(a, b); }

// A constraint with one of these two statuses is passed over by the point and line rules, both as
// the one that starts the rule and as its partner.
bool between_fixed_or_members(const ZRV2_d_node* d) {
  return d->status == BETWEEN_FIXED || d->status == BETWEEN_SET_MEMBERS;
}

// The rules ask this of two constraints at once and skip only when both answer true; one such
// constraint alone does not stop them.
bool carries_link_or_variable(const ZRV2_d_node* d) {
  return (d->d_flags & (kFreeParameterLink | kVariableParameter)) != 0;
}

// The node accessor is preferred and the raw end is the fallback. Both can be null, so the result
// can be null too.
ZRV2_g_node* curve_of(ZRV2_d_node* member) {
  return member->first_end_node() != nullptr ? member->first_end_node() : member->first_end;
}
// Like curve_of for the second end. The rules test this result for null before they read its kind.
ZRV2_g_node* far_of(ZRV2_d_node* member) {
  return member->second_end_node() != nullptr ? member->second_end_node() : member->second_end;
}
ZRV2_p_node* help_of(ZRV2_d_node* member) { return static_cast<ZRV2_p_node*>(member->get_equal_para_node()); }
// Goes from the group member to its help parameter, on to the constraint that owns the parameter,
// and then to that constraint as a dimension node. A null at any step gives null, which the rules
// take as "skip this member".
ZRV2_d_node* help_constraint_of(ZRV2_d_node* member) {
  ZRV2_p_node* const p = help_of(member);
  ZRV2_v_node* const v = p != nullptr ? p->constraint() : nullptr;
  return v != nullptr ? v->to_d_node() : nullptr;
}

// A help-point parameter node in state 0 (its value is given).
bool is_free(const ZRV2_p_node* p) { return p != nullptr && p->fixity == 0; }

// Whether P, or a point identical to it, has an active COINCIDENT constraint into x's identity
// class. The cluster counts: the duplicate rule keeps one coincidence per pair of identity classes,
// and one added again on P after it went there would come back every pass.
bool has_active_coincidence_into(ZRV2_g_node* p, ZRV2_g_node* x) {
  // The links are gathered into a local stack first, and the far ends are then compared by
  // identity class, so a coincidence with a geometry identical to x counts as well.
  ZRV2_stack<ZRV2_h_node> links;
  p->collect_constraints_of_kind(COINCIDENT, links);
  for (std::size_t i = 0; i < links.count(); ++i)
    if (in_class(zrv2_walk::far_node(links.at(i)), x)) return true;
  return false;
}

// Two geometries that are both outside any set are not a set pair: the null test keeps two null
// sets from comparing equal.
bool is_set_pair(ZRV2_g_node* p, ZRV2_g_node* x) {
  ZRV2_g_node* const set = p->containing_set(0);
  return set != nullptr && x->containing_set(0) == set;
}

// The group's members in member order.
void members_in_order(ZRV2_g_node* group, ZRV2_stack<ZRV2_d_node>& out) { zrv2_collect_group_members(group, out); }

}  // namespace

// ---- point and line rules ----

int zrv2_prune_equal_parameter_points(ZRV2_g_node* group, zrv2_equal_parameter_pass* pass) {
  if (group == nullptr || pass == nullptr) return 0;
  ZRV2_stack<ZRV2_d_node> members;
  members_in_order(group, members);
  ZRV2_g_node* point = nullptr;
  ZRV2_g_node* curve = nullptr;
  ZRV2_d_node* first = nullptr;
  // Looks from the last member back for a far point held by a coincidence or tangency. The first
  // match fixes the point, the curve and the constraint that the second scan compares with. The
  // form i-- > 0 also handles an empty stack, where the unsigned index must not go below zero.
  for (std::size_t i = members.count(); i-- > 0;) {
    ZRV2_d_node* const m = members.at(i);
    ZRV2_g_node* const far = far_of(m);
    ZRV2_d_node* const c = help_constraint_of(m);
    if (far == nullptr || far->kind() != kGKindPoint || c == nullptr) continue;
    if ((c->kind != COINCIDENT && c->kind != TANGENT) || between_fixed_or_members(c)) continue;
    point = far;
    curve = curve_of(m);
    first = c;
    break;
  }
  if (point == nullptr) return 0;
  int result = 0;
  // All members are read again, including the one that supplied the point; that one drops out
  // because its far end is in the point's own class.
  for (std::size_t i = members.count(); i-- > 0;) {
    ZRV2_d_node* const m = members.at(i);
    ZRV2_g_node* const x = far_of(m);
    ZRV2_d_node* const d = help_constraint_of(m);
    if (x == nullptr || d == nullptr) continue;
    // Equal parameters mean one common location only on one curve, so a member on a curve of
    // another identity class says nothing about this point.
    if (in_class(x, point) || !in_class(curve_of(m), curve)) continue;
    // Two members of the same set get no constraint between them from this rule.
    if (point->containing_set(0) != nullptr && is_set_pair(point, x)) continue;
    if (between_fixed_or_members(d) || (d->kind != COINCIDENT && d->kind != TANGENT)) continue;
    if (carries_link_or_variable(first) && carries_link_or_variable(d)) continue;
    // Without this test a pair that is already joined would get the same coincidence again on each
    // pass, and the rule would keep reporting a change.
    if (has_active_coincidence_into(point, x)) continue;
    switch (x->kind()) {
      case kGKindPoint:
        // Ends the scan at once. Members with a lower index are not looked at in this call.
        point->add_constraint(IDENTICAL, x, pass->internal_constraints, nullptr, nullptr);
        return 1;
      case kGKindLine:
      case kGKindCircle:
      case kGKindEllipse:
      case kGKindFixedRadiusCircle:
        // The new coincidence and the member it came from are pushed together.
        // zrv2_prune_equal_parameter_finish pops both stacks in step, so a push on one without the
        // other would pair the wrong entries.
        if (ZRV2_d_node* const added =
                point->add_constraint(COINCIDENT, x, pass->internal_constraints, nullptr, nullptr)) {
          pass->added_coincidences.push(added);
          pass->coincidence_members.push(m);
          result = 1;
        }
        break;
      case kGKindParametric:
      case kGKindSpline:
      case kGKindConic:
      case kGKindOffsetParametric:
      case kGKindOffsetEllipse:
        // On these kinds the coincidence is created at a parameter of x, read from the help point
        // of d. It is not put on the two stacks, so the finish step leaves its member alone.
        if (zrv2_new_constraint_at_parameter(COINCIDENT, x, point, zrv2_d_node_help_point_at(d, x),
                                             pass->internal_constraints) != nullptr)
          result = 1;
        break;
      default:
        break;
    }
  }
  return result;
}

int zrv2_prune_equal_parameter_lines(ZRV2_g_node* group, zrv2_equal_parameter_pass* pass) {
  if (group == nullptr || pass == nullptr) return 0;
  ZRV2_stack<ZRV2_d_node> members;
  members_in_order(group, members);
  ZRV2_g_node* line = nullptr;
  ZRV2_g_node* curve = nullptr;
  ZRV2_d_node* first = nullptr;
  // Same search as in the point rule, but only a tangency qualifies. Two lines tangent to one
  // curve at one parameter share both a point and a direction, while a line that merely passes
  // through the point may have another direction.
  for (std::size_t i = members.count(); i-- > 0;) {
    ZRV2_d_node* const m = members.at(i);
    ZRV2_g_node* const far = far_of(m);
    ZRV2_d_node* const c = help_constraint_of(m);
    if (far == nullptr || far->kind() != kGKindLine || c == nullptr) continue;
    if (c->kind != TANGENT || between_fixed_or_members(c)) continue;
    line = far;
    curve = curve_of(m);
    first = c;
    break;
  }
  if (line == nullptr) return 0;
  int result = 0;
  for (std::size_t i = members.count(); i-- > 0;) {
    ZRV2_d_node* const m = members.at(i);
    ZRV2_g_node* const x = far_of(m);
    ZRV2_d_node* const d = help_constraint_of(m);
    if (x == nullptr || d == nullptr || x->kind() != kGKindLine) continue;
    if (in_class(x, line) || !in_class(curve_of(m), curve)) continue;
    if (line->containing_set(0) != nullptr && is_set_pair(line, x)) continue;
    if (between_fixed_or_members(d) || d->kind != TANGENT) continue;
    if (carries_link_or_variable(first) && carries_link_or_variable(d)) continue;
    // Unlike the point rule this scan goes on after a success, so several lines can be tied to the
    // same first line in one call. A null answer leaves the result unchanged.
    if (line->add_constraint(IDENTICAL, x, pass->internal_constraints, nullptr, nullptr) != nullptr) result = 1;
  }
  return result;
}

int zrv2_prune_equal_parameters(zrv2_equal_parameter_pass* pass, ZRV2_manager_globals* context,
                                ZRV2_model_statistics* counts) {
  if (pass == nullptr || pass->internal_constraints == nullptr || counts == nullptr) return 0;
  if (counts->equal_parameters == 0) return 0;
  std::uint32_t* const pool = context != nullptr ? &context->flag_pool : nullptr;
  // A group usually has several members in the list. The mark on its group node makes the two
  // rules run once per group in this walk.
  ZRV2_auto_reset_flag visited(pool);
  int result = 0;
  ZRV2_node_list* const list = pass->internal_constraints;
  ZRV2_node* const head = list->head;
  // The do loop reads the head before it tests anything, so an empty list has to leave here.
  if (head == nullptr) return 0;
  // New internal constraints join at the front: the walk sees the list as it was.
  ZRV2_node* n = head;
  do {
    // The successor is read before the rules run, because they add constraints to this same list.
    // The list is a ring, and the walk ends when it is back at the head it started from.
    ZRV2_node* const next = n->next;
    ZRV2_d_node* const d = n->as_d_node();
    if (d != nullptr && zrv2_is_equal_parameter_value_member(d)) {
      ZRV2_g_node* const group = d->get_equal_group_owner();
      if (group != nullptr && !visited.is_marked(group)) {
        visited.mark(group);
        if (zrv2_prune_equal_parameter_points(group, pass) != 0) result = 1;
        if (zrv2_prune_equal_parameter_lines(group, pass) != 0) result = 1;
      }
    }
    n = next;
  } while (n != head);
  return result;
}

// To be called once the added coincidences have been judged. Where one ended up PRUNED, the group
// member that gave rise to it is released too. Entries whose coincidence survived are popped
// without effect, so both stacks are empty afterwards.
int zrv2_prune_equal_parameter_finish(zrv2_equal_parameter_pass* pass) {
  if (pass == nullptr) return 0;
  int result = 0;
  while (!pass->added_coincidences.empty()) {
    ZRV2_d_node* const added = pass->added_coincidences.pop();
    ZRV2_d_node* const member = pass->coincidence_members.pop();
    if (added != nullptr && member != nullptr && added->status == PRUNED) {
      member->release_with_status(PRUNED);
      result = 1;
    }
  }
  return result;
}

// ---- offset rules ----

namespace {

// The other end of the link's constraint.
ZRV2_g_node* far_end(ZRV2_h_node* link) { return zrv2_walk::far_node(link); }

// The active links of g of `kind` to a far end of `far_kind` (-1: any), in list order.
template <class F>
void for_links_of_kind(ZRV2_g_node* g, int kind, int far_kind, bool active_only, F&& f) {
  // Links without a constraint or without a far end are dropped here, so the callbacks get
  // non-null arguments. A return inside a callback skips only that link, not the walk.
  auto step = [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_end(link);
    if (d == nullptr || far == nullptr || d->kind != kind) return;
    if (far_kind >= 0 && far->kind() != far_kind) return;
    f(link, d, far);
  };
  if (active_only) zrv2_walk::for_active_links(g->end_links, step);
  else zrv2_walk::for_all_links(g->end_links, step);
}

// The group node of the equality member between a and b's class; null when none.
ZRV2_g_node* member_group_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* const member = zrv2_find_equal_d_node_between(a, b);
  return member != nullptr ? member->get_equal_group_owner() : nullptr;
}

// The offset curve's tangent direction turns back between u_root and u_offset (ten samples).
bool tangent_turns_back(ZRV2_geometry* offset, double u_root, double u_offset, double angular_resolution) {
  ZRV2_vector_2d previous;
  // Both ends are sampled. From 0 to 0.9 the parameters are 0, 0.1 and so on up to 0.9, which
  // gives nine comparisons of neighbouring directions.
  for (int k = 0; k <= 9; ++k) {
    const double t = u_root + (u_offset - u_root) * k / 9.0;
    ZRV2_vector_2d d1;
    offset->evaluate(t, nullptr, &d1, nullptr, 1, 0);
    const double length = std::hypot(d1.x, d1.y);
    // A zero derivative is left as a zero vector. This avoids the division, and its products with
    // both neighbours are 0, so it does not count as a turn.
    if (length > 0.0) d1 = ZRV2_vector_2d(d1.x / length, d1.y / length);
    // The product of unit vectors is the cosine of the angle between them, so this reacts to a
    // turn of more than about 90 degrees in one step. From (1, 0) to (-0.6, 0.8) the product is
    // -0.6 and the answer is true; from (1, 0) to (0, 1) it is 0 and the walk goes on. The first
    // sample has no predecessor.
    if (k > 0 && previous.x * d1.x + previous.y * d1.y < -angular_resolution) return true;
    previous = d1;
  }
  return false;
}

}  // namespace

int zrv2_prune_offset_circle_coincidences(ZRV2_g_node* offset, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                          std::int32_t* group_counter) {
  if (offset == nullptr) return 0;
  ZRV2_g_node* const root = offset->get_offset_root();
  ZRV2_g_node* const distance_group = root != nullptr ? member_group_between(offset, root) : nullptr;
  // Without an equality member between the offset and its root there is no group to compare the
  // circle radius with. This exit comes before any partner is marked.
  if (distance_group == nullptr) return 0;
  ZRV2_manager_globals* const context = offset->context;
  ZRV2_auto_reset_flag marked(zrv2_walk::pool_of(offset));
  root->mark_tangent_partners(marked);
  const double angular = zrv2_angular_resolution(context);
  int result = 0;
  // Looks for a point d that lies on the offset through a and on a circle through e. If the
  // circle's centre lies on the root and its radius is in the offset's distance group, e can be
  // replaced by equal parameters on the offset and the root.
  for_links_of_kind(offset, COINCIDENT, kGKindPoint, true, [&](ZRV2_h_node*, ZRV2_d_node* a, ZRV2_g_node* d) {
    for_links_of_kind(d, COINCIDENT, -1, true, [&](ZRV2_h_node*, ZRV2_d_node* e, ZRV2_g_node* circle) {
      if (circle->kind() != kGKindCircle && circle->kind() != kGKindFixedRadiusCircle) return;
      if (e->status == PRUNED) return;
      ZRV2_g_node* const centre = circle->find_centre_point(0);
      if (centre == nullptr) return;
      ZRV2_d_node* cc = nullptr;
      if (centre->find_best_coincident_constraint(root, &cc, nullptr) == 0 || cc == nullptr) return;
      const bool cc_active = cc->first_link() != nullptr && cc->first_link()->is_active();
      // An inactive coincidence of the centre with the root is accepted only if the centre was
      // marked as a tangent partner of the root.
      if (!cc_active && !marked.is_marked(centre)) return;
      // Comparing group nodes, not values, makes sure the radius stays equal to the offset
      // distance when that distance changes.
      if (member_group_between(centre, circle) != distance_group) return;
      ZRV2_geometry* const offset_curve = offset->geometry_object();
      ZRV2_geometry* const root_curve = root->geometry_object();
      if (offset_curve == nullptr || root_curve == nullptr) return;
      ZRV2_dimension_data* const cc_data = cc->dimension_data();
      ZRV2_dimension_data* const a_data = a->dimension_data();
      // The fold test needs a help point on both curves; if one is missing it is skipped and the
      // rule goes on. If the offset's direction turns back between the two parameters, the circle
      // coincidence is kept.
      if (cc_data != nullptr && a_data != nullptr && cc_data->has_help_point_on(root_curve) != 0 &&
          a_data->has_help_point_on(offset_curve) != 0) {
        const double u_root = zrv2_d_node_help_point_at(cc, root);
        const double u_offset = zrv2_d_node_help_point_at(a, offset);
        if (tangent_turns_back(offset_curve, u_root, u_offset, angular)) return;
      }
      ZRV2_p_node* on_offset = nullptr;
      ZRV2_p_node* on_root = nullptr;
      zrv2_find_help_point(offset, a, &on_offset);
      if (on_offset != nullptr && !cc_active) on_offset->set_placement_unmoved();
      zrv2_find_help_point(root, cc, &on_root);
      if (on_offset == nullptr || on_root == nullptr) return;
      // Two help parameters that both have given values cannot be made equal by a join, so at
      // least one must not be in state 0.
      if (is_free(on_offset) && is_free(on_root)) return;
      e->release_with_status(PRUNED);
      offset->join_equal_parameters(on_offset, on_root, group_counter, unknown, internal);
      result = 1;
    });
  });
  // The returns above leave only the callbacks, so each call that marked the partners also gets
  // here and clears them.
  root->unmark_tangent_partners(marked);
  return result;
}

int zrv2_prune_offset_distance_members(ZRV2_g_node* offset, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                       std::int32_t* group_counter) {
  if (offset == nullptr) return 0;
  ZRV2_g_node* const root = offset->get_offset_root();
  ZRV2_g_node* const distance_group = root != nullptr ? member_group_between(offset, root) : nullptr;
  if (distance_group == nullptr) return 0;
  int result = 0;
  // Here d is a point on the offset, and b is an equality of the offset's distance group between d
  // and a point n on the root. The distance then follows from equal parameters on the two curves,
  // so b is released and the parameters are joined.
  for_links_of_kind(offset, COINCIDENT, kGKindPoint, true, [&](ZRV2_h_node*, ZRV2_d_node* a, ZRV2_g_node* d) {
    ZRV2_stack<ZRV2_h_node> members;
    d->collect_equality_constraints(members);
    // Works on the collected stack rather than on the live links, because releasing b changes the
    // constraints of d during the loop.
    for (std::size_t i = members.count(); i-- > 0;) {
      ZRV2_d_node* const b = constraint_of(members.at(i));
      ZRV2_g_node* const n = far_end(members.at(i));
      if (b == nullptr || n == nullptr || b->status == PRUNED) continue;
      if (b->get_equal_group_owner() != distance_group || n->kind() != kGKindPoint) continue;
      ZRV2_d_node* cn = nullptr;
      if (n->find_coincident_constraint(root, &cn, nullptr) == 0 || cn == nullptr) continue;
      ZRV2_p_node* on_offset = nullptr;
      ZRV2_p_node* on_root = nullptr;
      zrv2_find_help_point(offset, a, &on_offset);
      zrv2_find_help_point(root, cn, &on_root);
      if (on_offset == nullptr || on_root == nullptr) continue;
      if (is_free(on_offset) && is_free(on_root)) continue;
      b->release_with_status(PRUNED);
      offset->join_equal_parameters(on_offset, on_root, group_counter, unknown, internal);
      result = 1;
    }
  });
  return result;
}

int zrv2_prune_offset_equal_parameters(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                       ZRV2_model_statistics* counts, std::int32_t* group_counter) {
  if (unknown == nullptr || counts == nullptr || counts->offset_curves == 0) return 0;
  int result = 0;
  // Both rules run on each offset curve, the circle rule first, whatever the first one answered.
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (g->is_offset_g_node() == 0) return;
    if (zrv2_prune_offset_circle_coincidences(g, unknown, internal, group_counter) != 0) result = 1;
    if (zrv2_prune_offset_distance_members(g, unknown, internal, group_counter) != 0) result = 1;
  });
  return result;
}

// ---- end-tangent rule of fixed curves ----

int zrv2_prune_fixed_curve_end_tangents(ZRV2_g_node* curve, ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                        std::int32_t* group_counter) {
  ZRV2_geometry* const k = curve != nullptr ? curve->geometry_object() : nullptr;
  if (k == nullptr) return 0;
  double e = 0.0;
  double s = 0.0;
  // A curve without bounded limits has no end for a foot to fall on. The two limits are treated
  // alike below, so their order does not matter.
  if (!k->bounded_limits(e, s)) return 0;
  int result = 0;
  for_links_of_kind(curve, TANGENT, kGKindLine, true, [&](ZRV2_h_node*, ZRV2_d_node* tangency, ZRV2_g_node* line) {
    if (!tangency->test_flag(kGroupedParameter)) return;
    ZRV2_p_node* const h = zrv2_find_p_node(curve, tangency);
    if (h == nullptr) return;
    ZRV2_stack<ZRV2_p_node> group;
    zrv2_collect_group_p_nodes(h, group, 0);
    // One help parameter with a given value anywhere in the group rules out this tangency.
    for (std::size_t i = 0; i < group.count(); ++i)
      if (is_free(group.at(i))) return;
    const double start = zrv2_d_node_help_point_at(tangency, curve);
    // The group can hold parameters of other curves. Only those on this curve whose far end is a
    // point lead on, from that point p to a line m through it and to a second point n on m.
    for (std::size_t i = group.count(); i-- > 0;) {
      ZRV2_p_node* const q = group.at(i);
      ZRV2_g_node* const p = zrv2_far_g_node(q);
      if (q->owner_g_node() != curve || p == nullptr || p->kind() != kGKindPoint) continue;
      for_links_of_kind(p, COINCIDENT, kGKindLine, true, [&](ZRV2_h_node*, ZRV2_d_node*, ZRV2_g_node* m) {
        if (m->opposite_direction_class(line) == 0) return;
        for_links_of_kind(m, COINCIDENT, kGKindPoint, true, [&](ZRV2_h_node*, ZRV2_d_node* mn, ZRV2_g_node* n) {
          // The second point must differ from p, or it would say nothing more about m. A
          // coincidence that is already PRUNED is not used again.
          if (in_class(n, p) || mn->status == PRUNED) return;
          ZRV2_g_node* const fixed = n->find_fixed_through_identities(nullptr, nullptr);
          ZRV2_geometry* const fixed_geometry = fixed != nullptr ? fixed->geometry_object() : nullptr;
          if (fixed_geometry == nullptr || fixed->support_mode() != 0) return;
          ZRV2_vector_2d position;
          fixed_geometry->reference_point(position, 1);
          double foot = 0.0;
          // The projection starts from the tangency's own parameter. An answer of 0 means there is
          // no foot to use.
          if (zrv2_project_point_to_curve(k, position, start, &foot, nullptr) == 0) return;
          // Only a foot at an end of the curve counts. With limits 0 and 1, a foot at 1 is
          // accepted and one at 0.4 is not.
          if (!k->parameters_coincide(foot, s) && !k->parameters_coincide(foot, e)) return;
          // This distance is wanted for its help parameter at the foot, which can then be joined
          // with the tangency's group; it is not meant to be solved.
          ZRV2_d_node* const distance = zrv2_new_constraint_at_parameter(DISTANCE, curve, fixed, foot, internal);
          if (distance == nullptr) return;
          // Released first, then held for good: a held constraint refuses the release, and the
          // distance would stay in the solve as a live constraint on the fixed curve.
          distance->release_with_status(PRUNED);
          distance->d_flags |= ZRV2_d_node::kHeld;
          ZRV2_p_node* on_curve = nullptr;
          zrv2_find_help_point(curve, distance, &on_curve);
          if (on_curve == nullptr) return;
          // The join has to succeed before mn is released. In the other order a failed join would
          // lose the coincidence with nothing in its place.
          if (curve->join_equal_parameters(on_curve, h, group_counter, unknown, internal) == 0) return;
          mn->release_with_status(PRUNED);
          result = 1;
        });
      });
    }
  });
  return result;
}

int zrv2_prune_curve_equal_parameters(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                      ZRV2_model_statistics* counts) {
  if (unknown == nullptr || counts == nullptr) return 0;
  // All three counts must be zero to leave early; tangencies alone are enough to go on.
  if (counts->parametrics == 0 && counts->splines == 0 && counts->tangents == 0) return 0;
  ZRV2_idimension_system* const system = unknown->system_owner();
  // Without an owning system the counter stays null and is passed on as null.
  std::int32_t* const counter = system != nullptr ? &system->help_parameter_counter() : nullptr;
  int result = 0;
  unknown->for_each_deep([&](ZRV2_g_node* g) {
    const int kind = g->kind();
    if (kind != kGKindParametric && kind != kGKindSpline && kind != kGKindConic) return;
    if (g->fixity != kFixityFixed) return;
    if (zrv2_prune_fixed_curve_end_tangents(g, unknown, internal, counter) != 0) result = 1;
  });
  return result;
}
