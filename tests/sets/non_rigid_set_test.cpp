// Scalable and uni-scalable set nodes: construction and working data, the freedoms of their members,
// resolvability, fixed members, and the subdiagram records built from a set.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/pattern_geometry.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "sets/non_rigid_fixture.h"
#include "sets/non_rigid_set.h"
#include "prune/over_definition_rules.h"
#include "sets/scalable_set_subdiagram.h"
#include <vector>
#include "nodes/end_link_walk.h"
#include "geometry/objects/distances.h"

namespace {

using non_rigid_test::NonRigidFixture;
using non_rigid_test::V;

class NonRigidSetTest : public NonRigidFixture {
 protected:
  ZRV2_scalable_set_g_node* scalable() {
    auto* geometry = new ZRV2_geometry(SCALABLE_SET, nullptr, state(), ctx(), 1);
    return new ZRV2_scalable_set_g_node(geometry, &sys()->unknown_list, &sys()->statistics, ctx(), 1);
  }
  ZRV2_uni_scalable_set_g_node* uni(V direction) {
    auto geometry = ZRV2_uni_scalable_set::construct(nullptr, state(), ctx(), 1);
    geometry->set_scaling_direction_data(direction);
    return new ZRV2_uni_scalable_set_g_node(geometry.release(), &sys()->unknown_list, &sys()->statistics, ctx(), 1);
  }
  // Moves the node into the set's member list; answers the node.
  ZRV2_g_node* join(ZRV2_set_g_node* set, ZRV2_g_node* g) {
    g->move_to_list(set->members, nullptr);
    g->move_to_back();
    set->count_fixed_members();
    return g;
  }
  ZRV2_d_node* constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &sys()->d_list, kind, nullptr, 0);
  }
};

TEST_F(NonRigidSetTest, KindsWorkingDataAndEmptySet) {
  ZRV2_scalable_set_g_node* const s = scalable();
  ZRV2_uni_scalable_set_g_node* const u = uni(V(0, 1));
  EXPECT_EQ(kGKindScalableSet, s->kind());
  EXPECT_EQ(kGKindUniScalableSet, u->kind());
  EXPECT_EQ(1, s->is_non_rigid_set());
  EXPECT_EQ(s, s->as_scalable_set());
  EXPECT_EQ(nullptr, s->as_uni_scalable_set());
  EXPECT_EQ(u, u->as_uni_scalable_set());
  EXPECT_EQ(nullptr, u->as_scalable_set());
  ASSERT_NE(nullptr, s->parked_members);
  EXPECT_EQ(nullptr, s->parked_members->head);
  EXPECT_EQ(kScalingCentreDefault, s->scaling_centre_mode);
  const V d = u->scaling_direction();
  EXPECT_NEAR(0.0, d.x, 1e-15);
  EXPECT_NEAR(1.0, d.y, 1e-15);

  // An empty set is resolvable in place at once; one that is NOT_RESOLVABLE never is.
  EXPECT_EQ(4, s->find_resolution_method());
  EXPECT_EQ(0, s->mark_resolved());
  s->status = NOT_RESOLVABLE;
  EXPECT_EQ(0, s->find_resolution_method());
  EXPECT_EQ(-1, s->mark_resolved());
  int open = -1;
  EXPECT_EQ(0, u->freedom_split(&open));
  EXPECT_EQ(0, open);  // no members: nothing to balance
}

// The scale record the evaluation set-up reads: the callback's last answer and the centre it names.
TEST_F(NonRigidSetTest, ScaleRecordFollowsTheScalingCentreAnswer) {
  ZRV2_scalable_set_g_node* const s = scalable();
  ZRV2_g_node* const p = point(1, 2);
  EXPECT_EQ(kScalingCentreDefault, s->scale_record_state());
  EXPECT_EQ(nullptr, s->scale_centre());
  s->set_scale_centre(p);
  EXPECT_EQ(p, s->scale_centre());
  s->scaling_centre_mode = kScalingCentreSpecified;
  EXPECT_EQ(kScalingCentreSpecified, s->scale_record_state());
  // A node without a scale record answers state 0 and keeps no centre.
  p->set_scale_centre(s);
  EXPECT_EQ(0, p->scale_record_state());
  EXPECT_EQ(nullptr, p->scale_centre());
}

TEST_F(NonRigidSetTest, FreedomsOfFixedMembers) {
  ZRV2_scalable_set_g_node* const s = scalable();
  EXPECT_EQ(1, s->fixed_member_freedoms().configuration);
  join(s, point(0, 0));
  join(s, point(4, 0));
  ZRV2_g_node* const fixed_line = join(s, line(0, 0, 1, 0, true));
  EXPECT_EQ(4, s->fixed_member_freedoms().configuration);  // one fixed line
  EXPECT_EQ(9, s->member_freedoms(kGKindScalableSet, ctx()->linear_resolution).configuration);

  // Open freedoms: everything the members can take (code 9) less what the fixed line takes
  // (rotation and one translation): the scale and one translation.
  ZRV2_set_freedom_record open, taken;
  EXPECT_EQ(2, s->freedom_balance(&open, &taken));
  EXPECT_EQ(4, taken.configuration);
  EXPECT_EQ(1, open.scale);
  EXPECT_EQ(0, open.rotation);
  EXPECT_EQ(1, open.translations);
  EXPECT_EQ(1, s->rigid_freedoms());
  int open_count = 0;
  EXPECT_EQ(2, s->freedom_split(&open_count));
  EXPECT_EQ(2, open_count);
  EXPECT_EQ(0, s->is_held());

  // A fixed set of public kind has everything taken.
  s->fixity = kFixityFixed;
  EXPECT_EQ(9, s->fixed_member_freedoms().configuration);
  EXPECT_EQ(4, s->freedom_balance(&open, &taken));  // the member total
  EXPECT_TRUE(open.is_empty());
  EXPECT_TRUE(taken.is_empty());
  EXPECT_EQ(1, s->is_held());
  s->fixity = kFixityFree;
  fixed_line->fixity = kFixityFree;
  s->count_fixed_members();
  EXPECT_EQ(1, s->fixed_member_freedoms().configuration);
}

TEST_F(NonRigidSetTest, UniScalableFreedomsFollowTheScalingDirection) {
  ZRV2_uni_scalable_set_g_node* const u = uni(V(1, 0));
  ZRV2_g_node* const l = join(u, line(2, 0, 0, 1, true));  // along the normal of the direction
  join(u, point(5, 5));
  EXPECT_EQ(4, u->fixed_member_freedoms().configuration);
  l->fixity = kFixityFree;
  ZRV2_g_node* const oblique = join(u, line(0, 0, 1, 1, true));
  u->count_fixed_members();
  EXPECT_EQ(5, u->fixed_member_freedoms().configuration);
  oblique->fixity = kFixityFree;
  u->count_fixed_members();
  // A point and two lines all free: nothing taken; the set is not fixed or frozen.
  EXPECT_EQ(1, u->fixed_member_freedoms().configuration);
  EXPECT_EQ(0, u->is_fixed_or_frozen());
}

TEST_F(NonRigidSetTest, IdenticalFixedMembersKeepOneAndGetFixNodes) {
  ZRV2_scalable_set_g_node* const s = scalable();
  ZRV2_g_node* const first = join(s, point(1, 1, true));
  ZRV2_g_node* const twin = join(s, point(1, 1, true));
  join(s, point(3, 0));
  ZRV2_set_member_classes classes;
  {
    ZRV2_auto_reset_flag flag(ctx() != nullptr ? &ctx()->flag_pool : nullptr);
    s->classify_fixed_members(classes, &sys()->unknown_list, flag);
  }
  ASSERT_EQ(1u, classes.points.count());
  EXPECT_EQ(first, classes.points.at(0));  // the first in list order is the one kept
  EXPECT_EQ(first->containing_set(0), s);
  // The twin left the set; a fix node stands for it.
  EXPECT_EQ(nullptr, twin->containing_set(0));
  int fix_nodes = 0;
  for (ZRV2_node* n = s->members->head; n != nullptr;) {
    if (static_cast<ZRV2_g_node*>(n)->is_fix_node() != 0) ++fix_nodes;
    n = n->next;
    if (n == s->members->head) break;
  }
  EXPECT_EQ(1, fix_nodes);
}

TEST_F(NonRigidSetTest, SubdiagramRecordsOfASet) {
  ZRV2_scalable_set_g_node* const s = scalable();
  ZRV2_g_node* const held_member = join(s, point(0, 0, true));
  ZRV2_g_node* const free_member = join(s, point(2, 0));
  ZRV2_g_node* const outside = point(5, 5);
  ZRV2_d_node* const d = constraint(free_member, outside, DISTANCE);

  ZRV2_scalable_set_subdiagram sub(s, 1, ctx(), &sys()->statistics);
  EXPECT_EQ(1, sub.scale_mode());
  EXPECT_EQ(0, sub.allows_homotopy());
  EXPECT_EQ(0, sub.is_set_occurrence());
  sub.collect_nodes();
  ASSERT_EQ(1, sub.primary_count());
  EXPECT_EQ(s, sub.primary_node(0));
  EXPECT_EQ(1, sub.constraint_count());
  EXPECT_EQ(d, sub.constraint_node(0));
  ASSERT_EQ(2, sub.secondary_count());
  EXPECT_EQ(1, sub.contains_g_node(held_member, 1, 0));
  EXPECT_EQ(1, sub.contains_g_node(outside, 1, 0));
  EXPECT_EQ(0, sub.contains_g_node(free_member, 1, 1));
  EXPECT_EQ(1, sub.contains_d_node(d));
  EXPECT_EQ(nullptr, sub.primary_node(5));
  EXPECT_EQ(nullptr, sub.secondary_node(-1));

  // The numerical solve places the set so that the distance to the outside point holds (2); a solved
  // group stays solved after an over-determination note.
  EXPECT_EQ(2, sub.solve(0, 0));
  sub.note_overdetermined();
  EXPECT_EQ(2, sub.solve(0, 0));

  // A set without outside constraints gives the set alone.
  ZRV2_scalable_set_g_node* const lonely = scalable();
  join(lonely, point(9, 9));
  ZRV2_scalable_set_subdiagram alone(lonely, 0, ctx(), &sys()->statistics);
  alone.collect_nodes();
  EXPECT_EQ(1, alone.primary_count());
  EXPECT_EQ(0, alone.constraint_count());
  EXPECT_EQ(0, alone.secondary_count());
}

// The whole-set solve works on the records it collected: a set held at its fixed member point, with
// a free member point at (2, 0) made coincident with the fixed line x = 3, is scaled about the held
// point until the member lies on the line; the held member stays where it is.
TEST_F(NonRigidSetTest, WholeSetSolveMovesTheSetOntoItsConstraints) {
  ZRV2_scalable_set_g_node* const s = scalable();
  ZRV2_g_node* const held_member = join(s, point(0, 0, true));
  ZRV2_g_node* const free_member = join(s, point(2, 0));
  ZRV2_g_node* const wall = line(3, 0, 0, 1, true);
  ZRV2_d_node* const on = constraint(free_member, wall, COINCIDENT);
  on->prepare_for_resolution();
  ZRV2_scalable_set_subdiagram sub(s, 1, ctx(), &sys()->statistics);
  EXPECT_EQ(2, sub.solve(0, 0));
  V moved;
  V kept;
  free_member->geometry_object()->point_position(moved, 1);
  held_member->geometry_object()->point_position(kept, 1);
  EXPECT_NEAR(moved.x, 3.0, 1e-7);
  EXPECT_NEAR(kept.x, 0.0, 1e-9);
  EXPECT_NEAR(kept.y, 0.0, 1e-9);
}

TEST_F(NonRigidSetTest, SetOccurrenceRecordsFromLinks) {
  ZRV2_g_node* const seed = point(0, 0);
  ZRV2_g_node* const a = point(1, 0);
  ZRV2_g_node* const b = point(0, 1);
  ZRV2_d_node* const da = constraint(seed, a, DISTANCE);
  ZRV2_d_node* const db = constraint(seed, b, DISTANCE);
  ZRV2_d_node* const again = constraint(seed, a, ANGLE);
  ZRV2_stack<ZRV2_h_node> links;
  for (ZRV2_node* n = seed->end_links->head; n != nullptr;) {
    links.push(static_cast<ZRV2_h_node*>(n));
    n = n->next;
    if (n == seed->end_links->head) break;
  }
  ZRV2_scal_set_occ_subdiagram sub(seed, ctx(), &sys()->statistics);
  EXPECT_EQ(1, sub.is_set_occurrence());
  sub.build_from_constraints(seed, links, 1);
  ASSERT_EQ(1, sub.primary_count());
  EXPECT_EQ(seed, sub.primary_node(0));
  EXPECT_EQ(3, sub.constraint_count());
  EXPECT_EQ(1, sub.contains_d_node(da));
  EXPECT_EQ(1, sub.contains_d_node(db));
  EXPECT_EQ(1, sub.contains_d_node(again));
  EXPECT_EQ(2, sub.secondary_count());  // a is held once although two links lead to it
}

// With fixed members asked for, a link from a set member also holds the set's fixed members (the
// only one, or every fixed member of public kind); without the flag only the far ends are held.
TEST_F(NonRigidSetTest, SetOccurrenceHoldsTheFixedMembersOfTheSeedsSet) {
  struct Case {
    int fixed_members;
    int add_fixed;
    int held;  // far end plus fixed members
  } cases[] = {{1, 1, 2}, {2, 1, 3}, {2, 0, 1}, {0, 1, 1}};
  for (const Case& c : cases) {
    ZRV2_scalable_set_g_node* const s = scalable();
    ZRV2_g_node* const seed = join(s, point(0, 0));
    for (int i = 0; i < c.fixed_members; ++i) join(s, point(1.0 + i, 1.0, true));
    join(s, point(7, 7));  // a free member is never held
    ZRV2_g_node* const outside = point(4, 0);
    constraint(seed, outside, DISTANCE);
    ZRV2_stack<ZRV2_h_node> links;
    links.push(static_cast<ZRV2_h_node*>(seed->end_links->head));
    ZRV2_scal_set_occ_subdiagram sub(seed, ctx(), &sys()->statistics);
    sub.build_from_constraints(seed, links, c.add_fixed);
    EXPECT_EQ(c.held, sub.secondary_count()) << c.fixed_members << " " << c.add_fixed;
    EXPECT_EQ(1, sub.contains_g_node(outside, 1, 0));
  }
}

// A free member held by more distances than the set has freedoms: in a scale mode the solve stops
// at the over-determination and answers 0; without one it is an ordinary failure (1).
TEST_F(NonRigidSetTest, OverDeterminedSetInAScaleModeAnswersZero) {
  struct Case {
    int scale_mode;
    int result;
  } cases[] = {{1, 0}, {0, 1}};
  for (const Case& c : cases) {
    ZRV2_scalable_set_g_node* const s = scalable();
    join(s, point(0, 0, true));
    ZRV2_g_node* const free_member = join(s, point(2, 0));
    const V places[] = {V(5, 0), V(0, 5), V(-5, 1), V(3, -4), V(9, 9), V(-7, -2)};
    for (const V& at : places) constraint(free_member, point(at.x, at.y, true), COINCIDENT)->prepare_for_resolution();
    ZRV2_scalable_set_subdiagram sub(s, c.scale_mode, ctx(), &sys()->statistics);
    EXPECT_EQ(c.result, sub.solve(0, 0)) << c.scale_mode;
  }
}

TEST_F(NonRigidSetTest, UniScalableAcceptanceRules) {
  const V u(1, 0);
  const double w = ctx()->angular_resolution;
  auto geo = [](ZRV2_g_node* g) { return g->geometry_object(); };
  ZRV2_g_node* const h = line(0, 0, 1, 0);
  ZRV2_g_node* const h2 = line(0, 3, 1, 0);
  ZRV2_g_node* const v = line(0, 0, 0, 1);
  ZRV2_g_node* const diag = line(0, 0, 1, 1);
  ZRV2_g_node* const diag2 = line(0, 0, 1, -2);
  ZRV2_g_node* const p = point(0, 0);
  ZRV2_g_node* const above = point(0, 5);
  ZRV2_g_node* const right = point(5, 5);
  EXPECT_FALSE(zrv2_uni_stretch_changes(ANGLE, geo(h), geo(h2), u, w));  // parallel lines
  EXPECT_TRUE(zrv2_uni_stretch_changes(ANGLE, geo(diag), geo(diag2), u, w));
  EXPECT_FALSE(zrv2_uni_stretch_changes(ANGLE, geo(h), geo(v), u, w));          // perpendicular, first along u
  EXPECT_FALSE(zrv2_uni_stretch_changes(PERPENDICULAR, geo(h), geo(v), u, w));  // a line along u
  EXPECT_FALSE(zrv2_uni_stretch_changes(DISTANCE, geo(h), geo(h2), u, w));      // normal across u
  EXPECT_TRUE(zrv2_uni_stretch_changes(DISTANCE, geo(v), geo(p), u, w));        // normal along u
  EXPECT_FALSE(zrv2_uni_stretch_changes(DISTANCE, geo(p), geo(above), u, w));   // separation across u
  EXPECT_TRUE(zrv2_uni_stretch_changes(DISTANCE, geo(p), geo(right), u, w));
  EXPECT_TRUE(zrv2_uni_stretch_changes(DIRECTED_DISTANCE, geo(p), geo(above), u, w));
  EXPECT_FALSE(zrv2_uni_stretch_changes(TANGENT, geo(p), geo(right), u, w));
}

}  // namespace

namespace {

int count_fix_nodes(ZRV2_set_g_node* set) {
  int n = 0;
  for (ZRV2_node* node = set->members->head; node != nullptr;) {
    if (static_cast<ZRV2_g_node*>(node)->is_fix_node() != 0) ++n;
    node = node->next;
    if (node == set->members->head) break;
  }
  return n;
}

int count_list(ZRV2_node_list* list) {
  int n = 0;
  for (ZRV2_node* node = list->head; node != nullptr;) {
    ++n;
    node = node->next;
    if (node == list->head) break;
  }
  return n;
}

TEST_F(NonRigidSetTest, UniScalableFixedPointsAtOnePlaceAreTiedOnce) {
  ZRV2_uni_scalable_set_g_node* const u = uni(V(1, 0));
  ZRV2_g_node* const p = join(u, point(2, 2, true));
  ZRV2_g_node* const q = join(u, point(2, 2, true));
  ZRV2_g_node* const free_point = join(u, point(6, 1));
  if (sys()->statistics.uni_scalable_sets == 0) sys()->statistics.uni_scalable_sets = 1;
  ASSERT_EQ(2, u->fixed_member_freedoms().configuration);
  const int constraints_before = count_list(&sys()->internal_d_list);
  EXPECT_EQ(1, zrv2_prune_scalable_set_identicals(&sys()->unknown_list, &sys()->internal_d_list));
  EXPECT_EQ(nullptr, p->containing_set(0));
  EXPECT_EQ(nullptr, q->containing_set(0));
  EXPECT_EQ(u, free_point->containing_set(0));
  EXPECT_EQ(2, count_fix_nodes(u));
  EXPECT_EQ(constraints_before + 1, count_list(&sys()->internal_d_list));  // one tie only
}

// The members of a set that are neither fix nodes nor in `skip`: the auxiliaries the ties add.
std::vector<ZRV2_g_node*> auxiliaries_of(ZRV2_set_g_node* set, ZRV2_g_node* skip) {
  std::vector<ZRV2_g_node*> out;
  for (ZRV2_node* node = set->members->head; node != nullptr;) {
    auto* g = static_cast<ZRV2_g_node*>(node);
    if (g->is_fix_node() == 0 && g != skip) out.push_back(g);
    node = node->next;
    if (node == set->members->head) break;
  }
  return out;
}

// The tie of an auxiliary: its one constraint, of the kind given, to fixed geometry outside the set.
void expect_tied_outside(ZRV2_g_node* aux, ZRV2_set_g_node* set, int kind, const char* name) {
  int ties = 0;
  zrv2_walk::for_all_links(aux->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    ASSERT_NE(far, nullptr);
    EXPECT_EQ(d->kind, kind) << name;
    EXPECT_EQ(far->fixity, kFixityFixed) << name;
    EXPECT_EQ(far->containing_set(0), nullptr) << name;
    EXPECT_NE(far->containing_set(0), set) << name;
    ++ties;
  });
  EXPECT_EQ(ties, 1) << name;
}

// A uni-scalable set (scaling along x) tied to its fixed members through auxiliaries: fixed points
// along the normal leave the set and an auxiliary line along x through the first of them is tied
// PARALLEL to a fixed twin outside; fixed lines along and across x leave the set and an auxiliary
// point at the crossing line's point is tied IDENTICAL to a fixed twin; fixed parallel lines apart
// leave the set and an auxiliary point on the second of them is tied COINCIDENT to it.
TEST_F(NonRigidSetTest, UniScalableFixedMembersAreTiedThroughAuxiliaries) {
  struct Case {
    const char* name;
    std::vector<V> points;                     // fixed member points
    std::vector<std::pair<V, V>> lines;        // fixed member lines: point, direction
    int configuration;
    int aux_kind;
    V aux_at;  // where the auxiliary lies (a point on it)
    int tie_kind;  // an IDENTICAL tie between points is made as their COINCIDENT
  } cases[] = {
      {"points along the normal", {V(2, 0), V(2, 3)}, {}, 8, kGKindLine, V(2, 3), PARALLEL},
      {"lines along and across", {}, {{V(0, 1), V(1, 0)}, {V(4, 0), V(0, 1)}}, 8, kGKindPoint, V(4, 0), COINCIDENT},
      {"parallel lines apart", {}, {{V(1, 0), V(0, 1)}, {V(4, 0), V(0, 1)}}, 7, kGKindPoint, V(1, 0), COINCIDENT},
  };
  for (const Case& c : cases) {
    ZRV2_uni_scalable_set_g_node* const u = uni(V(1, 0));
    std::vector<ZRV2_g_node*> fixed;
    for (const V& p : c.points) fixed.push_back(join(u, point(p.x, p.y, true)));
    for (const auto& l : c.lines) fixed.push_back(join(u, line(l.first.x, l.first.y, l.second.x, l.second.y, true)));
    ZRV2_g_node* const free_point = join(u, point(6, 1));
    if (sys()->statistics.uni_scalable_sets == 0) sys()->statistics.uni_scalable_sets = 1;
    ASSERT_EQ(c.configuration, u->fixed_member_freedoms().configuration) << c.name;
    EXPECT_EQ(1, zrv2_prune_scalable_set_identicals(&sys()->unknown_list, &sys()->internal_d_list)) << c.name;
    for (ZRV2_g_node* g : fixed) EXPECT_EQ(nullptr, g->containing_set(0)) << c.name;
    EXPECT_EQ(u, free_point->containing_set(0)) << c.name;
    const std::vector<ZRV2_g_node*> aux = auxiliaries_of(u, free_point);
    ASSERT_EQ(1u, aux.size()) << c.name;
    EXPECT_EQ(c.aux_kind, aux[0]->kind()) << c.name;
    EXPECT_NE(kFixityFixed, aux[0]->fixity) << c.name;
    ZRV2_geometry* const g = aux[0]->geometry_object();
    if (c.aux_kind == kGKindPoint) {
      V at;
      g->point_position(at, 1);
      EXPECT_NEAR(at.x, c.aux_at.x, 1e-12) << c.name;
      EXPECT_NEAR(at.y, c.aux_at.y, 1e-12) << c.name;
    } else {
      V d;
      g->reference_direction(d, 1);
      EXPECT_NEAR(std::fabs(d.x), 1.0, 1e-12) << c.name;
      EXPECT_NEAR(zrv2_distance_point_to_line(c.aux_at, g), 0.0, 1e-12) << c.name;
    }
    expect_tied_outside(aux[0], u, c.tie_kind, c.name);
  }
}

TEST_F(NonRigidSetTest, PruneRulesLeaveSetsWithoutFixedMembersAlone) {
  ZRV2_uni_scalable_set_g_node* const u = uni(V(1, 0));
  join(u, point(0, 0));
  join(u, line(0, 0, 0, 1));
  if (sys()->statistics.uni_scalable_sets == 0) sys()->statistics.uni_scalable_sets = 1;
  EXPECT_EQ(0, zrv2_prune_scalable_set_identicals(&sys()->unknown_list, &sys()->internal_d_list));
  u->fixity = kFixityFixed;  // a fixed set counts as configuration 9
  EXPECT_EQ(0, zrv2_prune_scalable_set_identicals(&sys()->unknown_list, &sys()->internal_d_list));
  EXPECT_EQ(0, zrv2_prune_scalable_set_identicals(nullptr, nullptr));
  point(1, 1);
  ZRV2_g_node_list empty;
  EXPECT_EQ(0, zrv2_prune_set_member_constraints(&empty));
  EXPECT_EQ(0, zrv2_prune_set_member_constraints(nullptr));
}

}  // namespace

namespace {

V placed(ZRV2_g_node* g) {
  V p;
  g->geometry_object()->reference_point(p, 1);
  return p;
}

TEST_F(NonRigidSetTest, ComposedTransformMovesFreeMembersOnly) {
  ZRV2_scalable_set_g_node* const s = scalable();
  ZRV2_g_node* const a = join(s, point(1, 1));
  ZRV2_g_node* const b = join(s, point(3, 1));
  ZRV2_g_node* const fixed = join(s, point(3, 1, true));
  ZRV2_transform_2d t;
  t.scale_about_origin(2.0);
  t.translate(V(1, 0));
  s->accumulate_transform(t);
  EXPECT_NEAR(3.0, placed(a).x, 1e-12);
  EXPECT_NEAR(2.0, placed(a).y, 1e-12);
  EXPECT_NEAR(7.0, placed(b).x, 1e-12);
  EXPECT_NEAR(3.0, placed(fixed).x, 1e-12);  // fixed members stay
  EXPECT_NEAR(1.0, placed(fixed).y, 1e-12);
}

}  // namespace
