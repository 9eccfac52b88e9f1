// Implied incidences and tangencies among fixed geometry. The passes pair each identity group of
// points with each identity group of curves once, using two visit marks: one for the point groups
// already tested, one (per point group) for the curve groups already tested against it.

#include "graph/implied_incidences.h"

#include <memory>

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/objects/relations.h"
#include "graph/geometry_predicates.h"
#include "graph/implied_constraints.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/geometry_node.h"
#include "nodes/list_snapshot.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

// At most this many help-point pairs are asked of a geometry pair.
constexpr int kHelpPairs = 5;

// Sample fractions of the spline overlap test: not a regular grid, so that two splines that agree only
// at regularly spaced knots are not taken for one.
constexpr double kOverlapFractions[] = {0.023894727834, 0.157635897638, 0.212635893498, 0.365890458081,
                                        0.478973834895, 0.534573475534, 0.679089786797, 0.712374545879,
                                        0.820939901999, 0.92389058569,  0.995688717878};

// Gives null for a null or an empty list, which is what ends the loops that drain a list by its
// head. Such a loop has to move every head elsewhere, or it would meet the same node again.
ZRV2_g_node* head_of(const ZRV2_node_list* list) {
  return list != nullptr && list->head != nullptr ? list->head->as_g_node() : nullptr;
}
void move_to(ZRV2_g_node* node, ZRV2_node_list* list) { node->move_to_list(list, nullptr); }
// Relies on the list being circular: a lone node is its own next, so a next that differs from the
// head proves a second node.
bool has_two(const ZRV2_node_list* list) {
  return list != nullptr && list->head != nullptr && list->head->next != list->head;
}

using zrv2_node_reads::is_public;
bool public_fixed(ZRV2_g_node* g) { return is_public(g) && g->is_fixed_direct(); }
bool is_set_node(ZRV2_g_node* g) { return zrv2_is_set_kind(g->kind()); }
bool quiet(ZRV2_g_node* g) { return g->all_open_constraints_flagged(); }

// Kinds that are tested directly against the other geometry, with no help points.
bool contact_kind(ZRV2_g_node* g) {
  const int k = g->kind();
  return k == kGKindLine || k == kGKindCircle || k == kGKindFixedRadiusCircle || k == kGKindEllipse;
}
// Kinds that are tied to a point through a pair of help points, one of them placed at a parameter
// of the curve.
bool free_form_kind(ZRV2_g_node* g) {
  const int k = g->kind();
  return k == kGKindParametric || k == kGKindSpline || k == kGKindConic;
}
bool round_kind(ZRV2_g_node* g) { return g != nullptr && zrv2_kinds::is_round_kind(g->kind()); }

ZRV2_g_node_list* members_of(ZRV2_g_node* set) {
  ZRV2_node_list* const members = set != nullptr ? set->member_list() : nullptr;
  // The cast is valid only because the list has first said that it holds geometry nodes; any other
  // list yields null.
  return members != nullptr && members->is_g_node_list() != 0 ? static_cast<ZRV2_g_node_list*>(members) : nullptr;
}

// The context is read from the first node, so an empty list has none and the callers give up.
ZRV2_manager_globals* context_of(const ZRV2_node_list* list) {
  ZRV2_g_node* const head = head_of(list);
  return head != nullptr ? head->context : nullptr;
}

// A held constraint of `kind` from a to b.
ZRV2_d_node* add_implied(ZRV2_g_node* a, ZRV2_g_node* b, int kind, ZRV2_node_list* d_list) {
  ZRV2_d_node* const d = a->new_constraint(b, kind, d_list, nullptr, 1, nullptr);
  // The held flag marks the constraint as implied, so that a node with nothing but such
  // constraints still counts as quiet.
  if (d != nullptr) d->d_flags |= ZRV2_d_node::kHeld;
  return d;
}

// The far node of a constraint reached through `link` (an end link at `from`).
ZRV2_g_node* far_end(ZRV2_h_node* link, ZRV2_g_node* from) {
  // Null at any step, or a node that is not a constraint, gives null, so callers test only the
  // result.
  ZRV2_d_node* const d = link != nullptr && link->node() != nullptr ? link->node()->to_d_node() : nullptr;
  return d != nullptr ? d->other_end(from) : nullptr;
}

bool coincident_by_class(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a->find_coincident_constraint(b, nullptr, nullptr) != 0;
}

// A point that lies on a line also lies within the reference of every fixed line it is already
// coincident with: the two lines meet at the point. A point that is coincident with a fixed line
// crossing `line` elsewhere is not taken to lie on `line` (the two contacts would contradict).
bool line_points_within_reference(ZRV2_g_node* point, ZRV2_g_node* line, double linear) {
  if (line->kind() != kGKindLine) return true;
  ZRV2_geometry* const g = line->geometry_object();
  ZRV2_geometry* const pg = point->geometry_object();
  // With a geometry missing there is nothing to contradict the contact, so the answer stays true.
  if (g == nullptr || pg == nullptr) return true;
  V p;
  pg->point_position(p, 1);
  ZRV2_stack<ZRV2_h_node> links;
  point->collect_constraints_of_kind(COINCIDENT, links);
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_g_node* const m = far_end(links.at(i), point);
    if (m == nullptr || m->kind() != kGKindLine || m->fixity != kFixityFixed) continue;
    // Lines of one identity class are the same line and have no crossing to check. A class of 0 or
    // less means no class, hence the test for a positive one: two unclassed lines must not pass as
    // identical.
    if (line->identity_class > 0 && m->identity_class == line->identity_class) continue;
    ZRV2_geometry* const mg = m->geometry_object();
    V at;
    // Matters for nearly parallel lines. With a resolution of 0.01, the point (10, 0.005) is
    // within reach of both y = 0 and y = 0.001x, yet they cross at (0, 0), about 10 away, so the
    // contact is refused. Where no crossing is reported, the line raises no objection.
    if (mg != nullptr && g->intersect_reference_lines(mg, &at) && V::distance(at, p) > linear) return false;
  }
  return true;
}

// The first of up to five help-point pairs between a's and b's geometries whose two positions lie no
// farther apart than the linear resolution, as (on a, on b); the other help points are deleted.
struct help_pair {
  std::unique_ptr<ZRV2_help_point> on_a;
  std::unique_ptr<ZRV2_help_point> on_b;
};
help_pair close_help_pair(ZRV2_geometry* ga, ZRV2_geometry* gb, const ZRV2_solve_state* state, double linear) {
  help_pair out;
  ZRV2_help_point* first[kHelpPairs] = {};
  ZRV2_help_point* second[kHelpPairs] = {};
  const int n = ga->compute_help_parameters(gb, first, second, kHelpPairs, 0);
  // Runs over all the slots and not just the first n, because each slot's help point is owned
  // here: those that are not returned are deleted at the end of their turn. Stopping at the first
  // match would leak the rest.
  for (int i = 0; i < kHelpPairs; ++i) {
    std::unique_ptr<ZRV2_help_point> ha(first[i]);
    std::unique_ptr<ZRV2_help_point> hb(second[i]);
    // Once a pair is chosen, later pairs are only taken over and deleted, so the first close pair
    // wins even if a later one is closer.
    if (i >= n || out.on_a != nullptr || ha == nullptr || hb == nullptr) continue;
    V pa;
    V pb;
    ha->position(pa, state, 1);
    hb->position(pb, state, 1);
    if (V::distance(pa, pb) <= linear) {
      out.on_a = std::move(ha);
      out.on_b = std::move(hb);
    }
  }
  return out;
}

// Switches and prepares the help parameter of constraint d at its end on g, and holds the constraint
// its link carries.
void prepare_help_parameter_at(ZRV2_g_node* g, ZRV2_d_node* d) {
  ZRV2_p_node* p = nullptr;
  // Without a help parameter at this end the constraint is left as it is, and is not flagged here.
  if (zrv2_find_help_point(g, d, &p) == 0 || p == nullptr) return;
  p->toggle_help_parameter();
  p->prepare_help_parameter(g->dimension_system(), g->context);
  d->d_flags |= ZRV2_d_node::kHeld;
}

// Passive set members: quiet ones and public frozen ones. The passive members stay in `members`, the
// active ones move to `active`.
void split_passive(ZRV2_g_node_list* members, ZRV2_g_node_list* active) {
  // Passive members have to leave the list as well, through a local one, since the loop always
  // takes the head and would never get past a member left in place. The caller must move the
  // active ones back when done.
  ZRV2_g_node_list passive;
  while (ZRV2_g_node* m = head_of(members))
    move_to(m,
            quiet(m) || (is_public(m) && m->fixity == kFixityFrozen) ? static_cast<ZRV2_node_list*>(&passive) : active);
  passive.move_all_to(members);
}

bool point_and_contact(ZRV2_g_node* a, ZRV2_g_node* b) {
  return (a->kind() == kGKindPoint && contact_kind(b)) || (b->kind() == kGKindPoint && contact_kind(a));
}

// Direct test for a pair that needs no help points; a missing geometry on either side means no
// constraint.
void relate_coincident_if_on(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* d_list, double linear, double angular) {
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  if (ga != nullptr && gb != nullptr && ga->is_coincident_with(gb, nullptr, linear, angular))
    add_implied(a, b, COINCIDENT, d_list);
}

bool touch(ZRV2_g_node* a, ZRV2_g_node* b, double linear) {
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  return ga != nullptr && gb != nullptr && zrv2_geometries_touch(ga, gb, linear);
}

}  // namespace

// ---- Points on curves ----

int ZRV2_g_node::may_lie_on(ZRV2_g_node* curve) {
  ZRV2_g_node* const point = this;
  if (curve == nullptr) return 0;
  if (contact_kind(curve)) return 1;
  if (!free_form_kind(curve)) return 0;
  // A free-form curve qualifies only through a tangent partner. If a spline is tangent to an
  // internal line and the point is already coincident with that line, the answer is 1; if all its
  // partners are public and fixed, it is 0.
  ZRV2_stack<ZRV2_h_node> tangents;
  curve->collect_constraints_of_kind(TANGENT, tangents);
  for (std::size_t i = tangents.count(); i-- > 0;) {
    ZRV2_g_node* const n = far_end(tangents.at(i), curve);
    if (n == nullptr) continue;
    if ((!is_public(n) || n->fixity != kFixityFixed) && coincident_by_class(point, n)) return 1;
  }
  return 0;
}

ZRV2_d_node* ZRV2_g_node::add_help_point_constraint(ZRV2_g_node* b, ZRV2_help_point* on_a, ZRV2_help_point* on_b,
                                                    int kind, ZRV2_node_list* d_list, int prepare) {
  ZRV2_g_node* const a = this;
  // Both help points are taken over before the null check, so the early return deletes them too.
  // Callers must not touch them after the call, whatever it returns.
  std::unique_ptr<ZRV2_help_point> own_a(on_a);
  std::unique_ptr<ZRV2_help_point> own_b(on_b);
  if (b == nullptr) return nullptr;
  auto holder = std::make_unique<ZRV2_help_point_dimension>(COINCIDENT);
  // Ownership passes from the local pointer to the dimension, and below from the dimension's
  // holder to the new constraint. A null help point is simply not set.
  if (own_a != nullptr) holder->set_help_point_a(own_a.release(), a->geometry_object());
  if (own_b != nullptr) holder->set_help_point_b(own_b.release(), b->geometry_object());
  auto* const d = new ZRV2_d_node(holder.release(), a, b, d_list, kind, nullptr, 0);
  d->reset_for_evaluation(0);
  d->d_flags |= ZRV2_d_node::kHeld;
  // This has to come after the constraint is built, since the help parameter is looked up through
  // it.
  if (prepare != 0)
    for (ZRV2_g_node* end : {a, b})
      if (zrv2_is_curve_node(end) != 0) prepare_help_parameter_at(end, d);
  return d;
}

// Splits the list into points and other nodes, then tests one representative point per identity
// group against the others. Nodes without a geometry are dropped at the start, so the loops below
// use the geometry pointers unchecked.
void ZRV2_g_node_list::relate_points_on_curves(ZRV2_node_list* d_list, int real, ZRV2_manager_globals* context) {
  ZRV2_g_node_list* const list = this;
  if (context == nullptr) return;
  const double linear = context->linear_resolution;
  const double angular = context->angular_resolution;
  ZRV2_stack<ZRV2_g_node> points;
  ZRV2_stack<ZRV2_g_node> others;
  for (ZRV2_node* n : zrv2_list_members(list)) {
    ZRV2_g_node* const g = n->as_g_node();
    if (g == nullptr || g->geometry_object() == nullptr) continue;
    (g->kind() == kGKindPoint ? points : others).push(g);
  }
  ZRV2_auto_reset_flag tested_points(&context->flag_pool);
  // The stacks are read bottom up: the list's order.
  for (std::size_t i = points.count(); i-- > 0;) {
    ZRV2_g_node* const p = points.at(i);
    if (tested_points.is_marked(p)) continue;
    ZRV2_stack<ZRV2_g_node> group;
    p->collect_identity_cluster(group, nullptr, 0);
    // Tells whether quiet curves may be tested too. With real equal to 0 it starts true and
    // nothing is filtered; otherwise it becomes true as soon as one point of the group is not
    // quiet, since the whole group stands behind the representative.
    bool group_real = real == 0;
    for (std::size_t k = 0; k < group.count(); ++k) {
      tested_points.mark(group.at(k));
      if (!quiet(group.at(k))) group_real = true;
    }
    // The representative is marked and checked by itself, so the result does not depend on the
    // cluster containing it.
    tested_points.mark(p);
    if (!quiet(p)) group_real = true;
    ZRV2_geometry* const gp = p->geometry_object();
    // Created anew for each point group: a curve tested against one group must still be open to
    // the next.
    ZRV2_auto_reset_flag tested_curves(&context->flag_pool);
    for (std::size_t j = others.count(); j-- > 0;) {
      ZRV2_g_node* const q = others.at(j);
      if (tested_curves.is_marked(q)) continue;
      // These two skips leave the curve's group unmarked, so another curve of the same group that
      // does qualify can still stand in for it.
      if (p->may_lie_on(q) == 0) continue;
      if (!group_real && quiet(q)) continue;
      ZRV2_geometry* const gq = q->geometry_object();
      if (free_form_kind(q)) {
        help_pair pair = close_help_pair(gp, gq, p->solve_state(), linear);
        if (pair.on_a != nullptr)
          p->add_help_point_constraint(q, pair.on_a.release(), pair.on_b.release(), COINCIDENT, d_list, 0);
        q->mark_identity_group(tested_curves, nullptr, nullptr);
        group_real = true;
        continue;
      }
      // Here only a match marks the curve's identity group. After a miss, a later curve of that
      // group gets its own test.
      if (gp->is_coincident_with(gq, nullptr, linear, angular) && line_points_within_reference(p, q, linear)) {
        add_implied(p, q, COINCIDENT, d_list);
        q->mark_identity_group(tested_curves, nullptr, nullptr);
        // The group now has a contact, so from this curve on quiet curves are tested as well.
        group_real = true;
      }
    }
  }
}

// ---- Tangencies ----

void ZRV2_g_node_list::relate_tangencies(ZRV2_node_list* d_list, ZRV2_manager_globals* context) {
  ZRV2_g_node_list* const list = this;
  if (context == nullptr || !has_two(list)) return;
  const double linear = context->linear_resolution;
  // Quiet nodes are noted once, before any constraint is added, so the pair loop works from one
  // fixed picture and need not ask again for each pair.
  ZRV2_auto_reset_flag quiet_mark(&context->flag_pool);
  ZRV2_stack<ZRV2_g_node> nodes;
  for (ZRV2_node* n : zrv2_list_members(list)) {
    ZRV2_g_node* const g = n->as_g_node();
    if (g == nullptr) continue;
    nodes.push(g);
    if (contact_kind(g) && quiet(g)) quiet_mark.mark(g);
  }
  ZRV2_auto_reset_flag related(&context->flag_pool);
  // Bottom up is the list's order; the last node has no later partner.
  for (std::size_t i = nodes.count(); i-- > 1;) {
    ZRV2_g_node* const a = nodes.at(i);
    if (related.is_marked(a) || !contact_kind(a)) continue;
    // Bars the other members of this identity group from the outer role later on, since this node
    // already stands for them against its later partners.
    a->mark_identity_group(related, nullptr, nullptr);
    ZRV2_auto_reset_flag touched(&context->flag_pool);
    // Index 0 is the node pushed last. For a list A, B, C the indices are 2, 1, 0, and the loops
    // visit A-B, A-C, then B-C, so no pair comes up twice.
    for (std::size_t j = i; j-- > 0;) {
      ZRV2_g_node* const b = nodes.at(j);
      // Nodes of one identity class are the same geometry and would touch everywhere. The class
      // must be positive, or all unclassed nodes would be skipped as identical.
      if (a->identity_class > 0 && a->identity_class == b->identity_class) continue;
      if (touched.is_marked(b) || !contact_kind(b)) continue;
      if (a->kind() == kGKindLine && b->kind() == kGKindLine) continue;
      if (quiet_mark.is_marked(a) && quiet_mark.is_marked(b)) continue;
      if (!touch(a, b, linear)) continue;
      add_implied(a, b, TANGENT, d_list);
      // Marked only after a touch, so a member of the same group that comes later is skipped after
      // a hit but tried after a miss.
      b->mark_identity_group(touched, nullptr, nullptr);
    }
  }
}

// ---- Inside sets ----

void ZRV2_g_node::relate_point_to_curve_end(ZRV2_g_node* point, ZRV2_node_list* d_list) {
  ZRV2_g_node* const curve = this;
  if (point == nullptr || curve->context == nullptr) return;
  // The point may already be coincident with another member of the curve's identity class; a
  // second tie would add nothing.
  if (coincident_by_class(point, curve)) return;
  ZRV2_geometry* const gc = curve->geometry_object();
  ZRV2_geometry* const gp = point->geometry_object();
  if (gc == nullptr || gp == nullptr) return;
  V p;
  gp->point_position(p, 1);
  double upper = 0.0;
  double lower = 0.0;
  // A curve that reports no limits has no ends to tie to. Note the order of the arguments: upper
  // first, then lower.
  if (!gc->limits(upper, lower)) return;
  const double linear = zrv2_linear_resolution(point->context != nullptr ? point->context : curve->context);
  V at_lower;
  V at_upper;
  gc->evaluate(lower, &at_lower, nullptr, nullptr, 1, 2);
  gc->evaluate(upper, &at_upper, nullptr, nullptr, 1, 2);
  double t = 0.0;
  // The comparison is strict, so a point exactly one resolution away is not tied. On a closed
  // curve both ends may match, and the lower parameter is then taken.
  if (V::distance(at_lower, p) < linear) {
    t = lower;
  } else if (V::distance(at_upper, p) < linear) {
    t = upper;
  } else {
    return;
  }
  // Both are held by smart pointers until the handover below, so if only one can be created it is
  // deleted on return.
  std::unique_ptr<ZRV2_help_point> on_curve(gc->create_help_point_impl(1));
  std::unique_ptr<ZRV2_help_point> on_point(gp->create_help_point_impl(0));
  if (on_curve == nullptr || on_point == nullptr) return;
  on_curve->set_parameter(t);
  on_point->set_position(p, point->solve_state());
  curve->add_help_point_constraint(point, on_curve.release(), on_point.release(), COINCIDENT, d_list, 1);
}

// Splits the set into passive and active members, then pairs each active identity group with the
// passive members and with the active ones after it. The members are off the list while this runs
// and are put back at the end.
void ZRV2_g_node_list::relate_set_incidences(ZRV2_node_list* d_list) {
  ZRV2_g_node_list* const members = this;
  if (!has_two(members)) return;
  // Must be read before the split: if every member is active, the list is empty afterwards and
  // would give no context.
  ZRV2_manager_globals* const context = context_of(members);
  if (context == nullptr) return;
  const double linear = context->linear_resolution;
  const double angular = context->angular_resolution;
  ZRV2_g_node_list active;
  split_passive(members, &active);
  ZRV2_auto_reset_flag related(&context->flag_pool);
  ZRV2_stack<ZRV2_g_node> actives;
  for (ZRV2_node* n : zrv2_list_members(&active)) actives.push(n->as_g_node());
  for (std::size_t i = actives.count(); i-- > 0;) {
    ZRV2_g_node* const a = actives.at(i);
    if (related.is_marked(a)) continue;
    a->mark_identity_group(related, nullptr, nullptr);
    ZRV2_auto_reset_flag tested(&context->flag_pool);
    // 1. Against the passive members.
    for (ZRV2_node* n : zrv2_list_members(members)) {
      ZRV2_g_node* const b = n->as_g_node();
      // The passive side takes part only in point and line, circle or ellipse pairs; passive
      // free-form curves are not tied to points here. The mark is set before the geometric test,
      // so a group is tested once whether or not it matches.
      if (b == nullptr || tested.is_marked(b) || !point_and_contact(a, b)) continue;
      b->mark_identity_group(tested, nullptr, nullptr);
      relate_coincident_if_on(a, b, d_list, linear, angular);
    }
    // 2. Against the later active members.
    for (std::size_t j = i; j-- > 0;) {
      ZRV2_g_node* const b = actives.at(j);
      if (tested.is_marked(b)) continue;
      const bool a_point = a->kind() == kGKindPoint;
      const bool b_point = b->kind() == kGKindPoint;
      const bool pairs =
          (a_point && (contact_kind(b) || free_form_kind(b))) || (b_point && (contact_kind(a) || free_form_kind(a)));
      if (!pairs) continue;
      // Set only after the kinds are known to fit, so a pair that was never tested does not close
      // the group.
      b->mark_identity_group(tested, nullptr, nullptr);
      // Against a free-form curve a point is compared with the two ends only, not with the
      // interior. The receiver is always the curve and the argument the point, hence the two
      // mirrored branches.
      if (a_point && free_form_kind(b)) {
        b->relate_point_to_curve_end(a, d_list);
      } else if (b_point && free_form_kind(a)) {
        a->relate_point_to_curve_end(b, d_list);
      } else {
        relate_coincident_if_on(a, b, d_list, linear, angular);
      }
    }
  }
  // There must be no return between the split and this line, or the active members would be
  // missing from the set.
  active.move_all_to(members);
}

// Uses the same split as the incidence pass but keeps no visit marks: each fitting pair is tested
// by itself, even when several members share an identity group.
void ZRV2_g_node_list::relate_set_tangencies(ZRV2_node_list* d_list) {
  ZRV2_g_node_list* const members = this;
  if (!has_two(members)) return;
  ZRV2_manager_globals* const context = context_of(members);
  if (context == nullptr) return;
  const double linear = context->linear_resolution;
  ZRV2_g_node_list active;
  split_passive(members, &active);
  ZRV2_stack<ZRV2_g_node> actives;
  for (ZRV2_node* n : zrv2_list_members(&active)) actives.push(n->as_g_node());
  for (std::size_t i = actives.count(); i-- > 0;) {
    ZRV2_g_node* const a = actives.at(i);
    // A passive partner must be a line here, so two lines can never meet in this loop.
    if (round_kind(a))
      for (ZRV2_node* n : zrv2_list_members(members)) {
        ZRV2_g_node* const b = n->as_g_node();
        if (b != nullptr && b->kind() == kGKindLine && touch(a, b, linear)) add_implied(a, b, TANGENT, d_list);
      }
    if (!contact_kind(a)) continue;
    // Lower indices are later members, so each pair of active members comes up once.
    for (std::size_t j = i; j-- > 0;) {
      ZRV2_g_node* const b = actives.at(j);
      if (!contact_kind(b) || (a->kind() == kGKindLine && b->kind() == kGKindLine)) continue;
      if (touch(a, b, linear)) add_implied(a, b, TANGENT, d_list);
    }
  }
  active.move_all_to(members);
}

// ---- Splines ----

void zrv2_relate_overlapping_splines(ZRV2_ds_g_node_list* system_list, ZRV2_node_list* d_list,
                                     ZRV2_stack<ZRV2_g_node>& splines) {
  // Compares each pair of splines once. Since both are evaluated at the same parameter, two
  // splines with the same shape but a shifted parameter range are not recognised as one.
  if (splines.count() < 2) return;
  for (std::size_t i = 0; i < splines.count(); ++i) {
    ZRV2_g_node* const a = splines.at(i);
    ZRV2_geometry* const ga = a->geometry_object();
    if (ga == nullptr || a->context == nullptr) continue;
    double ua = 0.0;
    double la = 0.0;
    const bool a_bounded = ga->limits(ua, la);
    const double t = ga->parameter_tolerance();
    const double linear = a->context->linear_resolution;
    for (std::size_t j = i + 1; j < splines.count(); ++j) {
      ZRV2_g_node* const b = splines.at(j);
      ZRV2_geometry* const gb = b->geometry_object();
      if (gb == nullptr) continue;
      double ub = 0.0;
      double lb = 0.0;
      const bool b_bounded = gb->limits(ub, lb);
      // One spline with limits and one without have no common range to sample.
      if (a_bounded != b_bounded) continue;
      // Splines already linked through identities need no further constraint.
      if (b->find_relation_path_by_mask(a, ZRV2_g_node::kPathIdentity, nullptr) != 0) continue;
      double lower = 0.0;
      double upper = 0.0;
      // Picks the shorter range and requires it to lie in the longer, give or take the tolerance
      // of a. With a on [0, 4] and b on [1, 3], samples come from [1, 3]; with b on [3, 5] the
      // pair is dropped, as 5 exceeds 4. Equal lengths take the second branch.
      if (ub - lb > ua - la) {
        if (!(lb - t <= la && ua <= ub + t)) continue;
        lower = la;
        upper = ua;
      } else {
        if (!(la - t <= lb && ub <= ua + t)) continue;
        lower = lb;
        upper = ub;
      }
      bool agree = true;
      for (const double f : kOverlapFractions) {
        // The fractions are scaled to the shared range: on [1, 3] the first one, about 0.0239,
        // gives a parameter of about 1.048.
        const double at = lower + f * (upper - lower);
        V pa;
        V da;
        V sa;
        V pb;
        V db;
        V sb;
        ga->evaluate(at, &pa, &da, &sa, 1, 2);
        gb->evaluate(at, &pb, &db, &sb, 1, 2);
        // Derivatives are held to the same resolution as positions, so curves that merely cross or
        // touch at a sample do not pass. One failing sample settles the pair.
        if (V::distance(pa, pb) > linear || V::distance(da, db) > linear || V::distance(sa, sb) > linear) {
          agree = false;
          break;
        }
      }
      if (agree) a->add_implied_identity(b, system_list, d_list);
    }
  }
}

// Runs in two steps. The first follows tangent partners to the points coincident with them; the
// second compares the given points with the spline's ends. Only the second needs limits, so a
// spline without them still gets the first.
void ZRV2_g_node::relate_points_on_spline(ZRV2_node_list* d_list, const ZRV2_stack<ZRV2_g_node>& points) {
  ZRV2_g_node* const spline = this;
  if (spline->context == nullptr) return;
  ZRV2_geometry* const gs = spline->geometry_object();
  if (gs == nullptr) return;
  const double linear = spline->context->linear_resolution;
  // 1. Contacts: a fixed point coincident with a geometry that touches the spline.
  ZRV2_stack<ZRV2_h_node> tangents;
  spline->collect_constraints_of_kind(TANGENT, tangents);
  for (std::size_t i = tangents.count(); i-- > 0;) {
    ZRV2_g_node* const c = far_end(tangents.at(i), spline);
    if (c == nullptr) continue;
    ZRV2_stack<ZRV2_h_node> coincidents;
    c->collect_constraints_of_kind(COINCIDENT, coincidents);
    for (std::size_t k = coincidents.count(); k-- > 0;) {
      ZRV2_g_node* const e = far_end(coincidents.at(k), c);
      if (e == nullptr || e->kind() != kGKindPoint) continue;
      // A point that is not itself public and fixed is replaced by a fixed one reached through its
      // identities; if there is none, the contact is skipped.
      ZRV2_g_node* const f =
          e->fixity == kFixityFixed && is_public(e) ? e : e->find_fixed_through_identities(nullptr, nullptr);
      if (f == nullptr || f->geometry_object() == nullptr || coincident_by_class(spline, f)) continue;
      help_pair pair = close_help_pair(gs, f->geometry_object(), f->solve_state(), linear);
      if (pair.on_a == nullptr) continue;
      ZRV2_d_node* const d =
          spline->add_help_point_constraint(f, pair.on_a.release(), pair.on_b.release(), COINCIDENT, d_list, 0);
      // Preparation was turned off in the call above and is done here for the spline's end alone.
      if (d != nullptr) prepare_help_parameter_at(spline, d);
    }
  }
  // 2. Ends.
  double upper = 0.0;
  double lower = 0.0;
  // The constraints added in the first step stay in place when this returns.
  if (!gs->limits(upper, lower)) return;
  V at_lower;
  V at_upper;
  gs->evaluate(lower, &at_lower, nullptr, nullptr, 1, 2);
  gs->evaluate(upper, &at_upper, nullptr, nullptr, 1, 2);
  for (std::size_t i = points.count(); i-- > 0;) {
    ZRV2_g_node* const n = points.at(i);
    ZRV2_geometry* const gn = n->geometry_object();
    if (gn == nullptr) continue;
    V p;
    gn->point_position(p, 1);
    double t = 0.0;
    // As with the set members, the lower end is tried first and the distance must be strictly
    // below the resolution.
    if (V::distance(p, at_lower) < linear) {
      t = lower;
    } else if (V::distance(p, at_upper) < linear) {
      t = upper;
    } else {
      continue;
    }
    if (coincident_by_class(spline, n)) continue;
    std::unique_ptr<ZRV2_help_point> on_spline(gs->create_help_point_impl(1));
    std::unique_ptr<ZRV2_help_point> on_point(gn->create_help_point_impl(0));
    if (on_spline == nullptr || on_point == nullptr) continue;
    // The help point on the spline is pinned to the end's own parameter, not to a projection of
    // the point.
    on_spline->set_parameter(t);
    spline->add_help_point_constraint(n, on_spline.release(), on_point.release(), COINCIDENT, d_list, 0);
  }
}

// Gathers the candidate points once and hands the same stack to every spline, so the system list
// is walked a single time.
void zrv2_relate_points_on_splines(ZRV2_ds_g_node_list* system_list, ZRV2_node_list* d_list,
                                   ZRV2_stack<ZRV2_g_node>& splines, ZRV2_manager_globals* context) {
  if (system_list == nullptr || context == nullptr) return;
  ZRV2_auto_reset_flag taken(&context->flag_pool);
  ZRV2_stack<ZRV2_g_node> points;
  ZRV2_g_node_list_iterator it(system_list);
  for (ZRV2_g_node* n = it.start(); n != nullptr; n = it.next()) {
    // A quiet point is skipped without marking its group, so a later point of that group with a
    // constraint of its own can still represent it.
    if (n->kind() != kGKindPoint || !public_fixed(n) || taken.is_marked(n) || quiet(n)) continue;
    n->mark_identity_group(taken, nullptr, nullptr);
    points.push(n);
  }
  if (points.empty()) return;
  for (std::size_t i = 0; i < splines.count(); ++i) splines.at(i)->relate_points_on_spline(d_list, points);
}

// ---- The entry ----

void ZRV2_ds_g_node_list::add_implied_incidences(ZRV2_node_list* d_list, int real, int within_sets) {
  ZRV2_ds_g_node_list* const receiver = this;
  // The list is emptied before the context is looked up, so old implied constraints go even when
  // the system list is empty. Erasing has to take the node off the list, as the loop always reads
  // the head.
  if (d_list != nullptr)
    while (ZRV2_node* d = d_list->head) d->erase();
  ZRV2_manager_globals* const context = context_of(receiver);
  if (context == nullptr) return;
  ZRV2_ds_g_node_list fixed(receiver->owner);
  ZRV2_ds_g_node_list co_dragged(receiver->owner);
  ZRV2_ds_g_node_list rest(receiver->owner);
  while (ZRV2_g_node* n = head_of(receiver)) {
    const int sm = n->support_mode();
    // Sets are left out here: their members are related by the set passes, and the set node itself
    // goes back with the rest.
    const bool candidate = public_fixed(n) && !is_set_node(n);
    if (candidate && sm == kSupportModeNone) {
      move_to(n, &fixed);
    } else if (candidate && sm == kSupportModeDraggedJiggle) {
      move_to(n, &co_dragged);
    } else {
      move_to(n, &rest);
    }
  }
  rest.move_all_to(receiver);
  // The two groups are handled apart, so these passes never relate a node outside the drag to a
  // co-dragged one. Each group is moved back even when it was too small to test.
  for (ZRV2_ds_g_node_list* group : {&fixed, &co_dragged}) {
    if (has_two(group)) {
      group->relate_points_on_curves(d_list, real, context);
      group->relate_tangencies(d_list, context);
    }
    group->move_all_to(receiver);
  }
  // By now all nodes are back in the receiver, which this walk and the spline search below depend
  // on.
  if (within_sets != 0)
    for (ZRV2_node* n : zrv2_list_members(receiver)) {
      ZRV2_g_node* const s = n->as_g_node();
      if (s == nullptr || !is_set_node(s)) continue;
      ZRV2_g_node_list* const members = members_of(s);
      if (members == nullptr) continue;
      members->relate_set_incidences(d_list);
      members->relate_set_tangencies(d_list);
    }
  ZRV2_stack<ZRV2_g_node> splines;
  ZRV2_g_node_list_iterator it(receiver);
  // Being public is not required here, unlike for the nodes sorted above; being fixed is enough.
  for (ZRV2_g_node* n = it.start(); n != nullptr; n = it.next())
    if (n->kind() == kGKindSpline && n->is_fixed_direct()) splines.push(n);
  if (splines.empty()) return;
  // Overlaps are related before points are tied to the splines, and both passes use the same stack
  // of splines.
  zrv2_relate_overlapping_splines(receiver, d_list, splines);
  zrv2_relate_points_on_splines(receiver, d_list, splines, context);
}
