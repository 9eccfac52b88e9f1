// Satisfaction status of dimension nodes at the context's resolutions, and the rigid-membership
// predicates that let the model check leave constraints out.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "nodes/d_node.h"
#include "nodes/d_node_geometry_fixture.h"
#include "nodes/r_node.h"
#include "nodes/rigid_membership.h"
#include "zrv/zrv_enums.h"

namespace {

using nodes_test::DNodeGeometryTest;

// Builds small sketches of points, lines and circles, hangs constraint nodes on them through the
// base fixture's helpers, and asks each node for its status or whether its geometry is held rigid.
// Most tests change one input at a time, such as alignment, direction, help point or fixity, so a
// changed answer can be traced to it. Nodes share the fixture's dimension system and fake
// application, so loops that reuse the same geometry erase each constraint before making the next.
class SatisfactionTestsTest : public DNodeGeometryTest {
 protected:
  // Radius nodes are put straight into this list, so they are erased here, before the base
  // destructor runs. The loop rereads the head each time and relies on erase() unlinking the node;
  // otherwise it would not end.
  ~SatisfactionTestsTest() override {
    while (dimension_system.r_list.head != nullptr) static_cast<ZRV2_v_node*>(dimension_system.r_list.head)->erase();
  }
  // The alignment is written into the fake dimension by the callback, with a value of 0.0, so
  // callers vary only the geometry, the kind and the alignment.
  ZRV2_d_node* aligned(ZRV2_g_node* a, ZRV2_g_node* b, int type, int kind, int alignment) {
    return owned(a, b, type, kind, 0.0, [alignment](zrv_test::FakeDimension& f) { f.alignment = alignment; });
  }
};

// A profile-component constraint: never tested.
class ProfileLevelNode : public ZRV2_d_node {
 public:
  using ZRV2_d_node::ZRV2_d_node;
  int is_profile_level() override { return 1; }
};

TEST_F(SatisfactionTestsTest, ProfileLevelConstraintIsNeverChecked) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(50, 0);
  // The value 3 contradicts the 50 between the points, so a real check would fail. The expected
  // status can therefore come only from the profile-level answer, not from a distance that happens
  // to fit.
  auto* d = new ProfileLevelNode(nullptr, a, b, &dims, DISTANCE,
                                 app.add_dimension(ZRV_DISTANCE, 3.0, fake_of(a), fake_of(b)), 0);
  d->refresh_dimension_data();
  EXPECT_EQ(d->satisfied_status(), ZRV_SS_NOT_CHECKED);
}

TEST_F(SatisfactionTestsTest, AlignmentAskedByTheApplicationDecidesParallelLines) {
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  // Direction (-1, 0) against (1, 0): the lines are parallel but point opposite ways, so only the
  // request for equal directions fails.
  ZRV2_g_node* opposite = line(0, 5, -1, 0);
  struct Case {
    int alignment;
    int status;
  };
  for (const Case& c :
       {Case{ZRV_ALIGNMENT_ALIGN, ZRV_SS_NOT_SATISFIED}, Case{ZRV_ALIGNMENT_CURRENT, ZRV_SS_SATISFIED},
        Case{ZRV_ALIGNMENT_NOT_SPECIFIED, ZRV_SS_SATISFIED}, Case{ZRV_ALIGNMENT_ANTI_ALIGN, ZRV_SS_SATISFIED}}) {
    ZRV2_d_node* d = aligned(l1, opposite, ZRV_PARALLEL, PARALLEL, c.alignment);
    // The predicate and the full status are held to the same expectation, because the lines are
    // parallel in every case and only the alignment can decide.
    EXPECT_EQ(d->alignment_holds(), c.status == ZRV_SS_SATISFIED) << c.alignment;
    EXPECT_EQ(d->satisfied_status(), c.status) << c.alignment;
    d->erase();
  }
}

TEST_F(SatisfactionTestsTest, PerpendicularAlignmentTestsTheTurnFromFirstToSecond) {
  ZRV2_g_node* x = line(0, 0, 1, 0);
  ZRV2_g_node* up = line(0, 0, 0, 1);  // a quarter turn anticlockwise from x
  ZRV2_d_node* anticlockwise = aligned(x, up, ZRV_PERPENDICULAR, PERPENDICULAR, ZRV_ALIGNMENT_ANTICLOCKWISE);
  EXPECT_TRUE(anticlockwise->alignment_holds());
  // Same two lines with the order swapped: from up to x the quarter turn is clockwise, so the
  // anticlockwise request fails although the lines are still perpendicular.
  ZRV2_d_node* reversed = aligned(up, x, ZRV_PERPENDICULAR, PERPENDICULAR, ZRV_ALIGNMENT_ANTICLOCKWISE);
  EXPECT_FALSE(reversed->alignment_holds());
  // Alignment does not apply to a distance between points.
  ZRV2_d_node* points = aligned(point(0, 0), point(1, 0), ZRV_DISTANCE, DISTANCE, ZRV_ALIGNMENT_ALIGN);
  EXPECT_TRUE(points->alignment_holds());
}

TEST_F(SatisfactionTestsTest, NegativeValueIsComparedByMagnitude) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(10, 0);
  // The points are 10 apart and the value is -10, so the check passes only if the sign is dropped
  // before comparing.
  ZRV2_d_node* d = owned(a, b, ZRV_DISTANCE, DISTANCE, -10.0);
  EXPECT_EQ(d->satisfied_status(), ZRV_SS_SATISFIED);
}

TEST_F(SatisfactionTestsTest, DirectedAndDerivativeKindsAreCheckedNotUnsupported) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(10, 0);
  ZRV2_g_node* on_a = point(0, 0);
  struct Case {
    ZRV2_g_node* second;
    int kind;
    int status;
  };
  // A plain directed distance keeps the origin as its offset; derivative kinds without a curve
  // condition behind them cannot hold.
  for (const Case& k :
       {Case{on_a, DIRECTED_DISTANCE, ZRV_SS_SATISFIED}, Case{b, DIRECTED_DISTANCE, ZRV_SS_NOT_SATISFIED},
        Case{b, DERIVATIVE1, ZRV_SS_NOT_SATISFIED}, Case{b, CURVATURE, ZRV_SS_NOT_SATISFIED}}) {
    // on_a coincides with a, giving a zero offset, while b lies 10 away along x; that alone
    // separates the two directed cases.
    ZRV2_d_node* d = kit(a, k.second, k.kind);
    EXPECT_EQ(d->satisfied_status(), k.status) << k.kind;
    d->erase();
  }
}

TEST_F(SatisfactionTestsTest, FixedDirectionDistanceIsMeasuredAlongItsDirection) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* c = circle(5, 4, 2);  // leftmost point (3, 4), lowest (5, 2)
  // Both nodes ask for 3 with the same help point (3, 4), the circle's leftmost point, so the
  // direction is the only difference. Along x the measure is 5 - 2 = 3.
  auto directed = [&](double dx, double dy) {
    return owned(p, c, ZRV_DISTANCE, DISTANCE, 3.0, [dx, dy](zrv_test::FakeDimension& f) {
      f.directed_kind = ZRV_FIXED_DIRECTION;
      f.direction[0] = dx;
      f.direction[1] = dy;
      f.has_help_point = true;
      f.help_point[0] = 3.0;
      f.help_point[1] = 4.0;
    });
  };
  ZRV2_d_node* along_x = directed(1.0, 0.0);
  // Makes sure the help point reached the node; without it the status below would not show a
  // measurement taken with help points.
  ASSERT_TRUE(along_x->has_help_points());
  EXPECT_EQ(along_x->satisfied_status(), ZRV_SS_SATISFIED);
  along_x->erase();
  // Along y the circle is 2 away, not 3.
  ZRV2_d_node* along_y = directed(0.0, 1.0);
  EXPECT_EQ(along_y->satisfied_status(), ZRV_SS_NOT_SATISFIED);
}

// Help points: a line end measured at a help point that lies along the line from where the
// measurement is realised.
TEST_F(SatisfactionTestsTest, HelpPointOffTheMeasurePointIsReportedByOption) {
  ZRV2_g_node* c = circle(0, 10, 2);
  ZRV2_g_node* l = line(0, 0, 1, 0);
  auto tangent = [&](double hx, double hy) {
    return owned(c, l, ZRV_TANGENT, TANGENT, 0.0, [hx, hy](zrv_test::FakeDimension& f) {
      f.has_help_point = true;
      f.help_point[0] = hx;
      f.help_point[1] = hy;
    });
  };
  // Circle 8 above the line: not tangent whatever the help point.
  ZRV2_d_node* apart = tangent(0.0, 0.0);
  EXPECT_EQ(apart->satisfied_status(), ZRV_SS_NOT_SATISFIED);
  apart->erase();
  // Lowering the centre from y = 10 to y = 2 makes the radius-2 circle touch the line at (0, 0).
  // The fake is edited directly, so the geometry object has to be loaded again before the next
  // check.
  fake_of(c)->y = 2.0;
  c->geometry_object()->load_from_owner();
  ZRV2_d_node* at_foot = tangent(0.0, 0.0);
  ASSERT_TRUE(at_foot->has_help_points());
  EXPECT_EQ(at_foot->satisfied_status(), ZRV_SS_SATISFIED);
  at_foot->erase();
  // The circle still touches the line at (0, 0), but the help point is 0.5 further along it, so
  // the tangency holds and only the help point is wrong.
  ZRV2_d_node* off = tangent(0.5, 0.0);
  EXPECT_EQ(off->satisfied_status(), ZRV_SS_HELP_POINTS_NOT_SATISFIED);
  // The same node is asked again without being rebuilt, so the option has to take effect at the
  // time of the check.
  system->manager->set_option(ZRV_OP_MODEL_SATISFIED_CHECK_HELP_POINTS_OFF);
  EXPECT_EQ(off->satisfied_status(), ZRV_SS_SATISFIED);
}

// ---- Rigid membership ----

TEST_F(SatisfactionTestsTest, ConstraintBetweenFixedOrFrozenEndsIsHeldRigid) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* d = owned(a, b, ZRV_DISTANCE, DISTANCE, 1.0);
  struct Case {
    int fixity_a, fixity_b;
    bool held;
  };
  for (const Case& c : {Case{kFixityFixed, kFixityFrozen, true}, Case{kFixityFixed, kFixityFixed, true},
                        Case{kFixityFixed, kFixityFree, false}, Case{kFixityFree, kFixityFree, false}}) {
    a->fixity = c.fixity_a;
    b->fixity = c.fixity_b;
    EXPECT_EQ(d->is_between_rigid(), c.held) << c.fixity_a << " " << c.fixity_b;
  }
  // A value carried by a variable is never held, whatever the fixity.
  a->fixity = b->fixity = kFixityFixed;
  // Both ends are fixed at this point, which was enough for true above, so the link alone must
  // turn the answer to false.
  ZRV2_ap_node* const saved = d->variable_link;
  d->variable_link = reinterpret_cast<ZRV2_ap_node*>(d);  // only tested for null here
  EXPECT_FALSE(d->is_between_rigid());
  // The pointer does not lead to a real variable node, so it must be put back before anything,
  // teardown included, could follow it.
  d->variable_link = saved;
}

TEST_F(SatisfactionTestsTest, RadiusOnFixedCircleIsExemptButNotOnFrozenOne) {
  ZRV2_g_node* c = circle(0, 0, 2);
  auto* r =
      new ZRV2_r_node(nullptr, c, &dimension_system.r_list, RADIUS, app.add_dimension(ZRV_RADIUS, 2.0, fake_of(c)));
  // Frozen ends do hold a distance between two points, but a frozen circle does not exempt its own
  // radius; only the fixed state does.
  c->fixity = kFixityFrozen;
  EXPECT_FALSE(r->is_held_rigid());
  c->fixity = kFixityFixed;
  EXPECT_TRUE(r->is_held_rigid());
}

TEST_F(SatisfactionTestsTest, MultiNodeRulesNeedEveryNodeHeld) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  ZRV2_g_node* d = point(3, 0);
  for (ZRV2_g_node* g : {a, b, c, d}) g->fixity = kFixityFixed;
  EXPECT_TRUE(zrv2_three_held_rigid(a, b, c));
  EXPECT_TRUE(zrv2_four_held_rigid(a, b, c, d));
  EXPECT_TRUE(zrv2_patterned_held_rigid(a, b, c, d));
  // Only the last node is released, so the two answers that follow depend on it alone.
  d->fixity = kFixityFree;
  EXPECT_FALSE(zrv2_four_held_rigid(a, b, c, d));
  EXPECT_FALSE(zrv2_patterned_held_rigid(a, b, c, d));  // a free reference node releases the pattern
  // Equal parameter: fixed help parameters suffice; else only a common set would do.
  EXPECT_TRUE(zrv2_equal_parameter_held_rigid(kFixityFixed, kFixityFixed, a, b, c, d));
  // Node d is still free here, so the true answer above came from the two fixed parameters. With
  // one parameter free the nodes have to share a set, and these points are in none.
  EXPECT_FALSE(zrv2_equal_parameter_held_rigid(kFixityFixed, kFixityFree, a, b, c, d));
}

// Records the combinations it is asked about and answers true at one of them.
class RecordingPair : public ZRV2_2_g_logical {
 public:
  // The position counts from 1. Zero never matches, because the list already has an entry when the
  // comparison is made, so RecordingPair(0) forces a full walk.
  explicit RecordingPair(int answer_at_) : answer_at(answer_at_) {}
  bool test(ZRV2_g_node* first, ZRV2_g_node* second) override {
    // Recorded before the comparison, so the size is the number of the current call and the pair
    // answered true is in the list as well.
    seen.emplace_back(first, second);
    return static_cast<int>(seen.size()) == answer_at;
  }
  int answer_at;
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> seen;
};

TEST_F(SatisfactionTestsTest, TupleTriesEachNodeThenItsAttachedNodesFirstPositionOutermost) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* a_copy = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* b_copy = point(1, 0);
  a->add_attached_node(a_copy);
  b->add_attached_node(b_copy);
  RecordingPair never(0);
  EXPECT_FALSE(ZRV2_2_g_tuple(a, b).any_combination(never));
  const std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> order = {{a, b}, {a, b_copy}, {a_copy, b}, {a_copy, b_copy}};
  EXPECT_EQ(never.seen, order);
  // The third pair is {a_copy, b}, so the search has to stop before {a_copy, b_copy}.
  RecordingPair third(3);
  EXPECT_TRUE(ZRV2_2_g_tuple(a, b).any_combination(third));
  EXPECT_EQ(third.seen.size(), 3u);  // the first true result ends the search
  // This one would answer true on its first call, so a false result with nothing recorded shows
  // that a missing second node leaves no combination to try.
  RecordingPair any(1);
  EXPECT_FALSE(ZRV2_2_g_tuple(a, nullptr).any_combination(any));
  EXPECT_TRUE(any.seen.empty());
  // The links made above are undone so that no node still refers to its copy when the fixture
  // tears the points down.
  a->remove_attached_node(a_copy);
  b->remove_attached_node(b_copy);
}

}  // namespace
