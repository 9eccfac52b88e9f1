// Implied constraints among fixed geometry: identities, directions, centres and equal radii that
// fixed geometry shows, written as held kit-made constraints, with every node handed back to its list
// or set and no order word, pass switch or visit mark left behind.

#include "graph/implied_constraints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "graph/prune_list_preparation.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/list_snapshot.h"
#include "sets/non_rigid_set.h"
#include "sets/set_g_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

class ImpliedConstraintsTest : public ::testing::Test {
 protected:
  ImpliedConstraintsTest() {
    app.register_with(handle);
    ctx()->linear_resolution = 1e-6;
    ctx()->angular_resolution = 1e-8;
  }
  ~ImpliedConstraintsTest() override {
    while (ZRV2_node* d = made.head) d->erase();
    ZRV_delete_dimension_system(handle);
  }

  ZRV2_manager_globals* ctx() const { return handle->manager->context; }
  ZRV2_idimension_system* sys() const { return handle->manager->root_system; }
  ZRV2_ds_g_node_list* unknown() const { return &sys()->unknown_list; }
  ZRV2_solve_state* state() const { return &sys()->statistics.solve_state; }

  ZRV2_g_node* node(ZRV2_geometry* geometry, int kind, bool fixed) {
    auto* g = new ZRV2_g_node(geometry, unknown(), kind, &sys()->statistics, ctx(), 1, 0, 0, 0);
    if (fixed) g->fixity = kFixityFixed;
    return g;
  }
  ZRV2_g_node* point(double x, double y, bool fixed = true) {
    return node(ZRV2_point::construct_at(V(x, y), state(), ctx()).release(), kGKindPoint, fixed);
  }
  ZRV2_g_node* line(double px, double py, double dx, double dy, bool fixed = true) {
    V d(dx, dy);
    d.normalise();
    return node(ZRV2_line::construct_from_point_direction(V(px, py), d, state(), ctx()).release(), kGKindLine, fixed);
  }
  ZRV2_g_node* circle(double x, double y, double r, bool fixed = true) {
    return node(ZRV2_circle::construct_from_centre_radius(V(x, y), r, state(), ctx()).release(), kGKindCircle, fixed);
  }
  template <class Set>
  Set* set_of(std::initializer_list<ZRV2_g_node*> members) {
    auto* s = new Set(nullptr, unknown(), &sys()->statistics, ctx(), 1);
    for (ZRV2_g_node* m : members) EXPECT_TRUE(sys()->move_to_set(m, s));
    return s;
  }

  std::vector<ZRV2_d_node*> made_constraints() const {
    std::vector<ZRV2_d_node*> out;
    for (ZRV2_node* n : zrv2_list_members(const_cast<ZRV2_node_list*>(&made))) out.push_back(n->as_d_node());
    return out;
  }
  // The constraints of `kind` between a and b, either way round.
  int between(ZRV2_g_node* a, ZRV2_g_node* b, int kind) const {
    int n = 0;
    for (ZRV2_d_node* d : made_constraints())
      if (d->kind == kind && ((d->first_end_node() == a && d->second_end_node() == b) ||
                              (d->first_end_node() == b && d->second_end_node() == a)))
        ++n;
    return n;
  }
  int count_of(int kind) const {
    const auto all = made_constraints();
    return static_cast<int>(std::count_if(all.begin(), all.end(), [kind](ZRV2_d_node* d) { return d->kind == kind; }));
  }

  // Every node is back where it was (top-level nodes on the unknown list, members in their set), all
  // order words are 0, the pass switch is off, every mark bit is back and every made constraint is held.
  void expect_handed_back(std::initializer_list<ZRV2_g_node*> top, std::initializer_list<ZRV2_g_node*> in_sets = {}) {
    EXPECT_EQ(unknown()->count(), static_cast<int>(top.size()));
    for (ZRV2_g_node* g : top) {
      EXPECT_EQ(g->owner_list, unknown());
      EXPECT_EQ(g->order_number, 0);
    }
    for (ZRV2_g_node* g : in_sets) {
      EXPECT_NE(g->containing_set(0), nullptr);
      EXPECT_EQ(g->order_number, 0);
    }
    EXPECT_EQ(ctx()->pass_switch, 0);
    EXPECT_EQ(ctx()->flag_pool, 0u);
    for (ZRV2_d_node* d : made_constraints()) EXPECT_TRUE(d->test_flag(ZRV2_d_node::kHeld));
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_node_list made;  // the caller's list D
};

TEST_F(ImpliedConstraintsTest, IdentitiesJoinEachGroupToItsFirstNodeAndEmptyTheListFirst) {
  ZRV2_g_node* p1 = point(1, 2);
  ZRV2_g_node* p2 = point(1, 2);
  ZRV2_g_node* p3 = point(1, 2);
  ZRV2_g_node* loose = point(1, 2, false);  // free: not related
  ZRV2_g_node* far = point(5, 5);
  ZRV2_g_node* l1 = line(0, 1, 1, 1);
  ZRV2_g_node* l2 = line(3, 4, -1, -1);  // the same line, the other way round
  // A constraint left in D from an earlier run goes first.
  new ZRV2_d_node(nullptr, far, l1, &made, DISTANCE, nullptr, 0);

  unknown()->add_implied_identities(&made, 0);

  EXPECT_EQ(count_of(DISTANCE), 0);
  EXPECT_EQ(count_of(COINCIDENT), 3);
  EXPECT_EQ(count_of(PARALLEL), 1);
  EXPECT_EQ(between(l1, l2, COINCIDENT), 1);
  EXPECT_EQ(between(l1, l2, PARALLEL), 1);
  // The three points: two constraints from one of them, none between the other two.
  std::vector<ZRV2_d_node*> point_ties;
  for (ZRV2_d_node* d : made_constraints())
    if (d->first_end_node()->kind() == kGKindPoint) point_ties.push_back(d);
  ASSERT_EQ(point_ties.size(), 2u);
  EXPECT_EQ(point_ties[0]->first_end_node(), point_ties[1]->first_end_node());
  EXPECT_EQ(between(p1, p2, COINCIDENT) + between(p1, p3, COINCIDENT) + between(p2, p3, COINCIDENT), 2);
  for (ZRV2_d_node* d : made_constraints()) EXPECT_EQ(d->status, BETWEEN_FIXED);
  for (ZRV2_g_node* g : {loose, far}) {
    for (ZRV2_g_node* other : {p1, p2, p3}) EXPECT_EQ(between(g, other, COINCIDENT), 0);
  }
  expect_handed_back({p1, p2, p3, loose, far, l1, l2});
}

// Points at one distance from the origin share one key of the identity index: the ones at another
// place stay apart, and a group's later members are tied to its first in list order.
TEST_F(ImpliedConstraintsTest, IdentitiesAmongPointsOfOneKeyFollowTheListOrder) {
  std::vector<ZRV2_g_node*> group;
  for (int i = 0; i < 4; ++i) {
    group.push_back(point(3, 4));
    point(5 * std::cos(0.3 * (i + 1)), 5 * std::sin(0.3 * (i + 1)));  // as far out, elsewhere
  }
  // The pass runs on the fixed list, which the numbering fills at its head: in the reverse of the
  // receiver's order.
  std::vector<ZRV2_g_node*> in_order;
  for (ZRV2_node* n : zrv2_list_members(unknown()))
    if (std::find(group.begin(), group.end(), n) != group.end()) in_order.push_back(n->as_g_node());
  std::reverse(in_order.begin(), in_order.end());

  unknown()->add_implied_identities(&made, 0);

  const auto ties = made_constraints();
  ASSERT_EQ(ties.size(), 3u);
  std::vector<ZRV2_g_node*> tied;
  for (ZRV2_d_node* d : ties) {
    EXPECT_EQ(d->kind, COINCIDENT);
    EXPECT_EQ(d->first_end_node(), in_order[0]);
    tied.push_back(d->second_end_node());
  }
  // D gains each new constraint at its head: the last made comes first.
  std::reverse(tied.begin(), tied.end());
  EXPECT_EQ(tied, std::vector<ZRV2_g_node*>(in_order.begin() + 1, in_order.end()));
}

TEST_F(ImpliedConstraintsTest, FreeGeometryGainsNothing) {
  ZRV2_g_node* a = point(0, 0, false);
  ZRV2_g_node* b = point(0, 0, false);
  ZRV2_g_node* c = line(0, 0, 1, 0, false);
  ZRV2_g_node* d = line(0, 5, 1, 0, false);
  new ZRV2_d_node(nullptr, a, b, &made, DISTANCE, nullptr, 0);
  unknown()->add_implied_identities(&made, 1);
  EXPECT_EQ(made.head, nullptr);
  unknown()->add_implied_directions_and_centres(&made, 0, 1);
  unknown()->add_implied_equal_radii(&made);
  EXPECT_EQ(made.head, nullptr);
  expect_handed_back({a, b, c, d});
}

TEST_F(ImpliedConstraintsTest, IdentitiesInsideASetRelateFreeMembersToTheFixedOnes) {
  ZRV2_g_node* f1 = point(2, 2);
  ZRV2_g_node* f2 = point(2, 2);
  ZRV2_g_node* free_member = point(2, 2, false);
  ZRV2_g_node* other = point(7, 1, false);
  ZRV2_set_g_node* s = set_of<ZRV2_set_g_node>({f1, f2, free_member, other});

  // Without the within-sets pass only the two fixed members are related, at the top level.
  unknown()->add_implied_identities(&made, 0);
  ASSERT_EQ(count_of(COINCIDENT), 1);
  EXPECT_EQ(between(f1, f2, COINCIDENT), 1);
  EXPECT_EQ(made_constraints()[0]->status, BETWEEN_FIXED);
  expect_handed_back({s}, {f1, f2, free_member, other});
  EXPECT_EQ(s->member_list()->count(), 4);

  // With it, the set's pass passes the fixed pair over and ties the free member to a fixed one.
  unknown()->add_implied_identities(&made, 1);
  ASSERT_EQ(count_of(COINCIDENT), 2);
  EXPECT_EQ(between(f1, f2, COINCIDENT), 1);
  const int free_ties = between(free_member, f1, COINCIDENT) + between(free_member, f2, COINCIDENT);
  EXPECT_EQ(free_ties, 1);
  for (ZRV2_d_node* d : made_constraints())
    if (d->first_end_node() == free_member || d->second_end_node() == free_member) {
      EXPECT_EQ(d->status, BETWEEN_SET_MEMBERS);
    }
  EXPECT_EQ(between(other, f1, COINCIDENT) + between(other, f2, COINCIDENT), 0);
  expect_handed_back({s}, {f1, f2, free_member, other});
  EXPECT_EQ(s->member_list()->count(), 4);
}

TEST_F(ImpliedConstraintsTest, DirectionsFormOneStarPerGroup) {
  struct Case {
    const char* what;
    V directions[3];
    int parallels;
    int perpendiculars;
  };
  const Case cases[] = {
      {"three parallel lines", {V(1, 1), V(-1, -1), V(2, 2)}, 2, 0},
      {"one across two parallels", {V(1, 0), V(0, 1), V(0, -3)}, -1, -1},
      {"nothing related", {V(1, 0), V(1, 1), V(1, 3)}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ZRV2_g_node*> lines;
    for (int i = 0; i < 3; ++i) lines.push_back(line(i, 2.0 * i, c.directions[i].x, c.directions[i].y));
    unknown()->add_implied_directions_and_centres(&made, 0, 0);
    const auto all = made_constraints();
    if (c.parallels >= 0) {
      EXPECT_EQ(count_of(PARALLEL), c.parallels);
      EXPECT_EQ(count_of(PERPENDICULAR), c.perpendiculars);
    } else {
      // Whichever line comes first, two constraints relate it to the others and the third pair stays
      // unrelated: PARALLEL only between the parallel lines, PERPENDICULAR only across.
      EXPECT_EQ(all.size(), 2u);
      EXPECT_EQ(between(lines[1], lines[2], PERPENDICULAR), 0);
      EXPECT_EQ(between(lines[0], lines[1], PARALLEL) + between(lines[0], lines[2], PARALLEL), 0);
    }
    if (all.size() == 2u) {
      EXPECT_EQ(all[0]->first_end_node(), all[1]->first_end_node());
    }
    expect_handed_back({lines[0], lines[1], lines[2]});
    while (ZRV2_node* d = made.head) d->erase();
    while (ZRV2_node* g = unknown()->head) g->erase();
  }
}

TEST_F(ImpliedConstraintsTest, CentresTieCurvesToTheFirstPointAtTheirCentre) {
  ZRV2_g_node* centre = point(3, 4);
  ZRV2_g_node* twin = point(3, 4);  // at the same place: passed over
  ZRV2_g_node* inner = circle(3, 4, 1);
  ZRV2_g_node* outer = circle(3, 4, 2);
  ZRV2_g_node* same = circle(8, 0, 1);
  ZRV2_g_node* copy = circle(8, 0, 1);  // identical: no CONCENTRIC
  ZRV2_g_node* elsewhere = circle(0, 0, 1);

  unknown()->add_implied_directions_and_centres(&made, 0, 0);

  EXPECT_EQ(count_of(CONCENTRIC), 2);
  const int from_centre = between(centre, inner, CONCENTRIC) + between(centre, outer, CONCENTRIC);
  const int from_twin = between(twin, inner, CONCENTRIC) + between(twin, outer, CONCENTRIC);
  EXPECT_EQ(from_centre + from_twin, 2);
  EXPECT_TRUE(from_centre == 0 || from_twin == 0);  // one point takes both circles
  EXPECT_EQ(between(inner, outer, CONCENTRIC), 0);
  EXPECT_EQ(between(same, copy, CONCENTRIC), 0);
  EXPECT_EQ(between(elsewhere, centre, CONCENTRIC) + between(elsewhere, twin, CONCENTRIC), 0);
  expect_handed_back({centre, twin, inner, outer, same, copy, elsewhere});
}

TEST_F(ImpliedConstraintsTest, AStretchingSetKeepsOnlyRightAnglesAlongItsDirection) {
  // The set stretches along x: a right angle between lines along x and y survives, one at 45 degrees
  // does not.
  ZRV2_g_node* along = line(0, 0, 1, 0, false);
  ZRV2_g_node* across = line(0, 0, 0, 1, false);
  ZRV2_g_node* diagonal = line(5, 0, 1, 1, false);
  ZRV2_g_node* anti = line(5, 0, -1, 1, false);
  auto* s = set_of<ZRV2_uni_scalable_set_g_node>({along, across, diagonal, anti});
  ASSERT_NEAR(std::fabs(s->scaling_direction().x), 1.0, 1e-12);

  unknown()->add_implied_directions_and_centres(&made, 1, 1);

  EXPECT_EQ(between(diagonal, anti, PERPENDICULAR), 0);
  EXPECT_EQ(between(along, across, PERPENDICULAR), 1);
  EXPECT_EQ(count_of(PARALLEL), 0);
  expect_handed_back({s}, {along, across, diagonal, anti});
}

TEST_F(ImpliedConstraintsTest, FixedCirclesOfEqualRadiusAreRelated) {
  ZRV2_g_node* a = circle(0, 0, 2);
  ZRV2_g_node* b = circle(5, 0, 2);
  ZRV2_g_node* c = circle(0, 7, 2);
  ZRV2_g_node* wider = circle(9, 9, 3);
  ZRV2_g_node* loose = circle(3, 3, 2, false);  // free and unconstrained: not eligible

  unknown()->add_implied_equal_radii(&made);

  EXPECT_EQ(count_of(EQUAL_RADIUS), 2);
  EXPECT_EQ(between(a, b, EQUAL_RADIUS) + between(a, c, EQUAL_RADIUS) + between(b, c, EQUAL_RADIUS), 2);
  for (ZRV2_g_node* g : {a, b, c, loose}) EXPECT_EQ(between(g, wider, EQUAL_RADIUS), 0);
  for (ZRV2_g_node* g : {a, b, c}) EXPECT_EQ(between(g, loose, EQUAL_RADIUS), 0);
  const auto all = made_constraints();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->first_end_node(), all[1]->first_end_node());
  expect_handed_back({a, b, c, wider, loose});
}

// The over-definition pass prepares a partition that holds one fixed geometry by itself as well: the
// four steps have no pair to relate there, so the list keeps its node and only the first two steps
// empty the output list. Two fixed nodes are still related.
TEST_F(ImpliedConstraintsTest, PreparationsOfALoneFixedNodeOnlyEmptyTheOutputList) {
  struct Case {
    zrv2_prune_list_step step;
    bool empties;
  };
  const Case cases[] = {
      {kPruneListsFirst, true}, {kPruneListsSecond, true}, {kPruneListsThird, false}, {kPruneListsFourth, false}};
  ZRV2_g_node* lone = line(0, 1, 1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    ZRV2_d_node_list output;
    new ZRV2_d_node(nullptr, lone, lone, &output, DISTANCE, nullptr, 0);  // left from an earlier step
    zrv2_prepare_prune_lists(unknown(), &output, c.step, 1);
    EXPECT_EQ(output.count(), c.empties ? 0 : 1);
    expect_handed_back({lone});
    while (ZRV2_node* d = output.head) d->erase();
  }

  ZRV2_g_node* twin = line(3, 4, -1, -1);  // the same line: the two are identical
  ZRV2_d_node_list output;
  zrv2_prepare_prune_lists(unknown(), &output, kPruneListsFirst, 1);
  int identities = 0;
  for (ZRV2_node* n : zrv2_list_members(&output)) {
    ZRV2_d_node* const d = n->as_d_node();
    if (d->kind == COINCIDENT && ((d->first_end_node() == lone && d->second_end_node() == twin) ||
                                  (d->first_end_node() == twin && d->second_end_node() == lone)))
      ++identities;
  }
  EXPECT_EQ(identities, 1);
  expect_handed_back({lone, twin});
  while (ZRV2_node* d = output.head) d->erase();
}

}  // namespace
