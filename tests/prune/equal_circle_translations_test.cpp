// Equal circles touching one line, and circles translated along a line: what the rules add in the
// loop and what they release in the tail, judged on the rule alone right after the direction classes
// are drawn, and whole sketches evaluated from moved starts and measured here.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_circle_translations.h"
#include "prune/equal_distance_fixture.h"
#include "prune/redundancy_shared_queries.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeGeometry;

class EqualCirclesOnTangentTest : public EqualDistanceSketch {
 protected:
  // Line y = 0 (fixed); circles of radius 5 and `r2` above it (below for the second when `below`),
  // centres O1, O2 at x = 0 and x = 20, touching points T1, T2; all drawn a little off their place.
  void build(bool below = false, double r2 = 5.0, bool equal_radius = true) {
    l = line(0, 0, 1, 0, true);
    const double s = below ? -1.0 : 1.0;
    k1 = circle(0.2, 5.1, 5.0);
    k2 = circle(20.3, s * (r2 + 0.1), r2);
    o1 = point(0.2, 5.1);
    o2 = point(20.3, s * (r2 + 0.1));
    t1 = point(0.1, 0.05);
    t2 = point(20.2, -0.05);
    join(ZRV_CONCENTRIC, o1, k1);
    join(ZRV_CONCENTRIC, o2, k2);
    join(ZRV_TANGENT, k1, l);
    join(ZRV_TANGENT, k2, l);
    for (const auto& [p, g] : {std::pair{t1, k1}, {t1, l}, {t2, k2}, {t2, l}}) join(ZRV_COINCIDENT, p, g);
    if (equal_radius) join(ZRV_EQUAL_RADIUS, k1, k2);
  }
  // A second pair P-Q whose distance is made equal to O1-O2.
  void tie_centres_to_other_pair() {
    p = point(0, 30);
    q = point(19, 31);
    equal(o1, o2, p, q);
  }
  Node l, k1, k2, o1, o2, t1, t2, p, q;
};

// In the loop: the centres' member joins the touching points to its group, once.
TEST_F(EqualCirclesOnTangentTest, LinkingAddsTheTouchingSegmentToTheCentresGroup) {
  build();
  tie_centres_to_other_pair();
  int first = -1, again = -1;
  bool grouped = false;
  set_up_and_probe([&] {
    first = zrv2_equal_circles_on_tangent(&root()->unknown_list, &root()->internal_d_list);
    grouped = zrv2_same_equal_group(o1.node, o2.node, t1.node, t2.node);
    again = zrv2_equal_circles_on_tangent(&root()->unknown_list, &root()->internal_d_list);
  });
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(grouped);
  EXPECT_EQ(again, 0);
}

// The touching points' member, once added and then released by another rule, is not added again:
// the group still holds it, so the rule answers 0 where it used to add it on every pass.
TEST_F(EqualCirclesOnTangentTest, ReleasedTouchingSegmentIsNotAddedAgain) {
  build();
  tie_centres_to_other_pair();
  int again = -1;
  ZRV2_d_node* touching = nullptr;
  set_up_and_probe([&] {
    ASSERT_EQ(zrv2_equal_circles_on_tangent(&root()->unknown_list, &root()->internal_d_list), 1);
    touching = zrv2_find_equal_d_node_between(t1.node, t2.node);
    ASSERT_NE(touching, nullptr);
    touching->release_with_status(PRUNED);
    again = zrv2_equal_circles_on_tangent(&root()->unknown_list, &root()->internal_d_list);
  });
  EXPECT_EQ(again, 0);
  EXPECT_EQ(added_between(DISTANCE, t1, t2), 0);
}

// The other two ways linking completes the figure: with only the touching points tied to another
// pair, the centres join the touching points' group; with both tied, each to a pair of its own, the
// two groups become one. Either way once.
class EqualCirclesLinkingTest : public EqualCirclesOnTangentTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EqualCirclesLinkingTest, CentresAndTouchingPointsEndInOneGroup) {
  const bool both_tied = GetParam();
  build();
  const Node r = point(0, -30);
  const Node u = point(21, -31);
  equal(t1, t2, r, u);
  if (both_tied) tie_centres_to_other_pair();
  int first = -1, again = -1;
  bool grouped = false, pairs_grouped = false;
  set_up_and_probe([&] {
    ASSERT_FALSE(zrv2_same_equal_group(o1.node, o2.node, t1.node, t2.node));
    first = zrv2_equal_circles_on_tangent(&root()->unknown_list, &root()->internal_d_list);
    grouped = zrv2_same_equal_group(o1.node, o2.node, t1.node, t2.node);
    pairs_grouped = both_tied && zrv2_same_equal_group(p.node, q.node, r.node, u.node);
    again = zrv2_equal_circles_on_tangent(&root()->unknown_list, &root()->internal_d_list);
  });
  EXPECT_EQ(first, 1);
  EXPECT_TRUE(grouped);
  EXPECT_EQ(pairs_grouped, both_tied);
  EXPECT_EQ(again, 0);
}
INSTANTIATE_TEST_SUITE_P(Ties, EqualCirclesLinkingTest, ::testing::Bool());

// Near misses: circles on opposite sides of the line, or of different radius classes, pair nothing;
// nor do equal circles without any member between centres or touching points.
struct NearMiss {
  bool below;
  double r2;
  bool equal_radius;
  bool members;
};
class EqualCirclesNearMissTest : public EqualCirclesOnTangentTest, public ::testing::WithParamInterface<NearMiss> {};

TEST_P(EqualCirclesNearMissTest, PairsNothing) {
  const NearMiss c = GetParam();
  build(c.below, c.r2, c.equal_radius);
  if (c.members) tie_centres_to_other_pair();
  int found = -1;
  set_up_and_probe([&] {
    found = zrv2_equal_circles_on_tangent(&root()->unknown_list, &root()->internal_d_list) +
            zrv2_equal_circles_on_tangent(&root()->unknown_list, nullptr);
  });
  EXPECT_EQ(found, 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, EqualCirclesNearMissTest,
                         ::testing::Values(NearMiss{true, 5.0, true, true}, NearMiss{false, 4.0, false, true},
                                           NearMiss{false, 5.0, true, false}));

// K1 touching L and a line L' joined to L by a COINCIDENT (one identity class): its two tangents
// give one record, not two.
TEST_F(EqualCirclesOnTangentTest, TwoTangentsToOneLineGiveOneRecord) {
  build();
  const Node l_again = line(0.5, 0.02, 1, 0.001);
  join(ZRV_COINCIDENT, l_again, l);
  join(ZRV_TANGENT, k1, l_again);
  // Read right after the analysis set-up: the loop's first rules release the repeated tangent
  // before this rule would see it. The radius class the loop would draw is given here.
  set_up();
  k1.node->relabel_radius_class(5);
  ASSERT_GT(l.node->identity_class, 0);
  ASSERT_EQ(l.node->identity_class, l_again.node->identity_class);
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_active_constraints_of_kind(k1.node, TANGENT, links);
  ASSERT_EQ(links.count(), 2u);
  ZRV2_stack<zrv2_tangent_record> stack;
  zrv2_collect_tangent_records(k1.node, stack, 0);
  EXPECT_EQ(stack.count(), 1u);
  zrv2_match_tangent_records(stack, nullptr);
}

// Records of one circle: in the loop K1 gives one for its tangent; in the tail it gives none while
// its centre has no members, though the touching point has. A lone record matches nothing and is freed.
TEST_F(EqualCirclesOnTangentTest, TailRecordsNeedMembersAtTheCentre) {
  build();
  const Node r = point(0, -30);
  const Node u = point(21, -31);
  equal(t1, t2, r, u);
  std::size_t linking = 0, pruning = 9;
  int matched = -1;
  set_up_and_probe([&] {
    ZRV2_stack<zrv2_tangent_record> stack;
    zrv2_collect_tangent_records(k1.node, stack, 0);
    linking = stack.count();
    matched = zrv2_match_tangent_records(stack, &root()->internal_d_list);
    EXPECT_EQ(stack.count(), 0u);
    zrv2_collect_tangent_records(k1.node, stack, 1);
    pruning = stack.count();
    zrv2_match_tangent_records(stack, nullptr);
  });
  EXPECT_EQ(linking, 1u);
  EXPECT_EQ(matched, 0);
  EXPECT_EQ(pruning, 0u);
}

// In the tail: with the centres and the touching points in one group, the touching points' member
// is released.
TEST_F(EqualCirclesOnTangentTest, TouchingPointMemberInTheCentresGroupIsReleased) {
  build();
  equal(o1, o2, t1, t2);
  ZRV2_d_node* member = nullptr;
  int released = -1;
  set_up_and_probe([&] {
    member = zrv2_find_equal_d_node_between(t1.node, t2.node);
    released = zrv2_equal_circles_on_tangent_pruning(&root()->unknown_list);
  });
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(released, 1);
  EXPECT_EQ(member->status, PRUNED);
}

// The whole over-definition pass: the loop finds the two segments in one group already, and the
// tail's redundancy pass releases the touching points' member (the tail prunes, it does not link).
TEST_F(EqualCirclesOnTangentTest, TailOfThePassReleasesTheTouchingPointMember) {
  build();
  equal(o1, o2, t1, t2);
  ZRV2_d_node* member = nullptr;
  set_up_and_probe([&] { member = zrv2_find_equal_d_node_between(t1.node, t2.node); });
  ASSERT_NE(member, nullptr);
  EXPECT_EQ(member->status, PRUNED);
}

// The whole sketch solves: both segments equal and both circles on the line.
TEST_F(EqualCirclesOnTangentTest, SketchWithTheImpliedMemberSolves) {
  build();
  join(ZRV_DISTANCE, o1, o2, 20.0);
  equal(o1, o2, t1, t2);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(distance(o1.owner, o2.owner), 20.0, 1e-6);
  EXPECT_NEAR(distance(t1.owner, t2.owner), 20.0, 1e-6);
  EXPECT_NEAR(std::fabs(side(o1.owner, l.owner)), k1.owner->radius, 1e-6);
  EXPECT_NEAR(std::fabs(side(o2.owner, l.owner)), k2.owner->radius, 1e-6);
  EXPECT_NEAR(k1.owner->radius, k2.owner->radius, 1e-6);
}

class TranslatedCirclesTest : public EqualDistanceSketch {
 protected:
  // K about O (0, 0) and D about u (10, 0), radius 3; A on K and B on D, both on the line y = 3,
  // held parallel to the line through O and u; |Ou| = |AB| when `tied`.
  void build(bool tied, double rd = 3.0) {
    k = circle(0.1, 0.1, 3.0);
    d = circle(10.2, -0.1, rd);
    o = point(0.1, 0.1);
    u = point(10.2, -0.1);
    a = point(0.2, 3.1);
    b = point(10.1, 2.9);
    top = line(0, 3.05, 1, 0.01);
    axis = line(0, 0, 1, 0, true);
    join(ZRV_CONCENTRIC, o, k);
    join(ZRV_CONCENTRIC, u, d);
    for (const auto& [pt, g] : {std::pair{a, k}, {a, top}, {b, top}, {b, d}, {o, axis}, {u, axis}})
      join(ZRV_COINCIDENT, pt, g);
    join(ZRV_PARALLEL, top, axis);
    if (tied) equal(o, u, a, b);
  }
  Node k, d, o, u, a, b, top, axis;
};

// Linking adds EQUAL_RADIUS between the two circles once; without the equality nothing is added.
TEST_F(TranslatedCirclesTest, LinkingAddsEqualRadiusOnlyForATiedTranslation) {
  build(true);
  int found = -1, again = -1, added = -1;
  set_up_and_probe([&] {
    found = zrv2_translated_circles(k.node, &root()->internal_d_list);
    added = added_between(ZRV_EQUAL_RADIUS, k, d);
    again = zrv2_translated_circles(k.node, &root()->internal_d_list);
  });
  EXPECT_EQ(found, 1);
  EXPECT_EQ(added, 1);
  EXPECT_EQ(again, 0);
}

TEST_F(TranslatedCirclesTest, UntiedTranslationAddsNothing) {
  build(false);
  int found = -1;
  set_up_and_probe([&] {
    found = zrv2_translated_circles(k.node, &root()->internal_d_list) + zrv2_translated_circles_pruning(k.node);
  });
  EXPECT_EQ(found, 0);
}

// A-B drawn against O-u (B left of A while u is right of O): |AB| = |Ou| then leaves the radii free,
// so nothing is added. The whole sketch solves with the two radii apart.
TEST_F(TranslatedCirclesTest, ReversedSegmentAddsNothing) {
  k = circle(0.1, 0.1, 3.0);
  d = circle(10.2, -0.1, 20.0);
  o = point(0.1, 0.1);
  u = point(10.2, -0.1);
  a = point(0.2, 3.1);
  b = point(-9.9, 2.9);
  top = line(0, 3.05, 1, 0.01);
  axis = line(0, 0, 1, 0, true);
  join(ZRV_CONCENTRIC, o, k);
  join(ZRV_CONCENTRIC, u, d);
  for (const auto& [pt, g] : {std::pair{a, k}, {a, top}, {b, top}, {b, d}, {o, axis}, {u, axis}})
    join(ZRV_COINCIDENT, pt, g);
  join(ZRV_PARALLEL, top, axis);
  equal(o, u, a, b);
  int found = -1, added = -1;
  set_up_and_probe([&] {
    found = zrv2_translated_circles(k.node, &root()->internal_d_list);
    added = added_between(ZRV_EQUAL_RADIUS, k, d);
  });
  EXPECT_EQ(found, 0);
  EXPECT_EQ(added, 0);
}

TEST_F(TranslatedCirclesTest, ReversedSegmentSketchSolves) {
  k = circle(0.1, 0.1, 3.0);
  d = circle(10.2, -0.1, 20.0);
  o = point(0.1, 0.1, true);
  u = point(10.2, -0.1);
  a = point(0.2, 3.1);
  b = point(-9.9, 2.9);
  top = line(0, 3.05, 1, 0.01);
  axis = line(0, 0, 1, 0, true);
  join(ZRV_CONCENTRIC, o, k);
  join(ZRV_CONCENTRIC, u, d);
  for (const auto& [pt, g] : {std::pair{a, k}, {a, top}, {b, top}, {b, d}, {o, axis}, {u, axis}})
    join(ZRV_COINCIDENT, pt, g);
  join(ZRV_PARALLEL, top, axis);
  join(ZRV_DISTANCE, o, u, 10.0);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 3.0, k.owner), k.node), nullptr);
  equal(o, u, a, b);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(distance(o.owner, u.owner), 10.0, 1e-6);
  EXPECT_NEAR(distance(a.owner, b.owner), 10.0, 1e-6);
  EXPECT_NEAR(k.owner->radius, 3.0, 1e-6);
  EXPECT_NEAR(distance(a.owner, o.owner), k.owner->radius, 1e-6);
  EXPECT_NEAR(distance(b.owner, u.owner), d.owner->radius, 1e-6);
  EXPECT_GT(d.owner->radius, 3.0 + 1.0);
}

// Pruning: once the radii are equal, B's coincidence with D follows from the rest and is released.
TEST_F(TranslatedCirclesTest, PruningReleasesTheSecondCircleCoincidence) {
  build(true);
  ZRV2_d_node* const b_on_d = join(ZRV_COINCIDENT, b, d);
  join(ZRV_EQUAL_RADIUS, k, d);
  int found = -1;
  set_up_and_probe([&] { found = zrv2_translated_circles_pruning(k.node); });
  EXPECT_GE(found, 1);
  EXPECT_TRUE(released(b_on_d));
}

// Whole sketch: the tied translation with its radii stated equal solves; B ends on D.
TEST_F(TranslatedCirclesTest, TiedTranslationSolves) {
  build(true);
  join(ZRV_EQUAL_RADIUS, k, d);
  join(ZRV_DISTANCE, o, u, 10.0);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(distance(o.owner, u.owner), 10.0, 1e-6);
  EXPECT_NEAR(distance(a.owner, b.owner), 10.0, 1e-6);
  EXPECT_NEAR(distance(b.owner, u.owner), d.owner->radius, 1e-6);
  EXPECT_NEAR(distance(a.owner, o.owner), k.owner->radius, 1e-6);
  EXPECT_NEAR(k.owner->radius, d.owner->radius, 1e-6);
}

}  // namespace
