// The shared release routines of the redundancy passes on sketches built through the ZRV_ interface:
// the release of a member without mirror steps, the walk through symmetries and its budget, the
// common-tangent test and the equidistance test.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "evaluate/dimension_system.h"
#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/redundancy_release_routines.h"

namespace {

using zrv_test::EqualDistanceSketch;

class RedundancyReleaseRoutinesTest : public EqualDistanceSketch {
 protected:
  ZRV2_d_node* member(Node a, Node b) { return zrv2_find_equal_d_node_between(a.node, b.node); }
  void mirror(const Node& a, const Node& b, const Node& axis) {
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
  }
  void evaluate_with_probe(const std::function<void()>& probe) {
    Probe observer(probe);
    root()->prune_observer = &observer;
    evaluate();
    root()->prune_observer = nullptr;
  }
  // Points P, R mirrored to P2, R2 about the fixed axis Q; the distances P-R and P2-R2 in one group
  // with a third member S-T, so the group survives a release.
  struct Mirrored {
    Node q, p, p2, r, r2, s, t;
  };
  Mirrored mirrored() {
    Mirrored m{line(0, 0, 0, 1, true), point(-3, 1), point(3, 1), point(-6, 4), point(6, 4), point(0, 9), point(4, 9)};
    mirror(m.p, m.p2, m.q);
    mirror(m.r, m.r2, m.q);
    equal(m.p, m.r, m.p2, m.r2);
    equal(m.p, m.r, m.s, m.t);
    return m;
  }
};

// The walk from P-R releases the image member P2-R2 of the same group and never the member it
// started from; with another group number nothing goes.
TEST_F(RedundancyReleaseRoutinesTest, MirroredMemberOfTheGroupIsReleased) {
  const Mirrored m = mirrored();
  int count = -1, other = -1;
  bool image_gone = false, start_kept = false, third_kept = false;
  evaluate_with_probe([&] {
    ZRV2_d_node* const pr = member(m.p, m.r);
    ZRV2_d_node* const image = member(m.p2, m.r2);
    ZRV2_d_node* const st = member(m.s, m.t);
    ASSERT_NE(pr, nullptr);
    ASSERT_NE(image, nullptr);
    const int g = pr->equal_group_size();
    other = zrv2_prune_mirrored_equal_distances(m.p.node, m.r.node, g + 1000, pr);
    count = zrv2_prune_mirrored_equal_distances(m.p.node, m.r.node, g, pr);
    image_gone = released(image);
    start_kept = !released(pr);
    third_kept = st != nullptr && !released(st);
  });
  EXPECT_EQ(other, 0);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(image_gone);
  EXPECT_TRUE(start_kept);
  EXPECT_TRUE(third_kept);
}

// The walk spends the recursion budget: with the budget spent it releases nothing and notes the
// overflow.
TEST_F(RedundancyReleaseRoutinesTest, SpentBudgetEndsTheWalkThroughSymmetries) {
  const Mirrored m = mirrored();
  int count = -1;
  bool overflow = false, image_kept = false;
  evaluate_with_probe([&] {
    ZRV2_d_node* const pr = member(m.p, m.r);
    ZRV2_d_node* const image = member(m.p2, m.r2);
    ASSERT_NE(pr, nullptr);
    ZRV2_idimension_system* const system = m.p.node->dimension_system();
    ASSERT_NE(system, nullptr);
    const std::int32_t saved = system->recursion_budget;
    system->recursion_budget = -1;
    count = zrv2_prune_mirrored_equal_distances(m.p.node, m.r.node, pr->equal_group_size(), pr);
    overflow = system->recursion_overflow != 0;
    system->recursion_budget = saved;
    system->recursion_overflow = 0;
    image_kept = image != nullptr && !released(image);
  });
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(overflow);
  EXPECT_TRUE(image_kept);
}

// A member goes alone: its mirror image in the same group stays (no mirror step for members).
TEST_F(RedundancyReleaseRoutinesTest, MemberIsReleasedWithoutItsMirrorImages) {
  const Mirrored m = mirrored();
  bool pr_gone = false, image_kept = false;
  evaluate_with_probe([&] {
    ZRV2_d_node* const pr = member(m.p, m.r);
    ZRV2_d_node* const image = member(m.p2, m.r2);
    ASSERT_NE(pr, nullptr);
    zrv2_prune_with_mirrors(pr);
    pr_gone = released(pr);
    image_kept = image != nullptr && !released(image);
  });
  EXPECT_TRUE(pr_gone);
  EXPECT_TRUE(image_kept);
  zrv2_prune_with_mirrors(nullptr);
  zrv2_prune_link_constraint(nullptr);
}

TEST_F(RedundancyReleaseRoutinesTest, CommonTangentParallelToTheLine) {
  const Node x = circle(0, 0, 2);
  const Node y = circle(6, 0, 2);
  const Node l = line(0, 2, 1, 0);
  const Node m = line(0, -5, 1, 0);
  const Node k = line(0, 8, 0, 1);
  join(ZRV_TANGENT, x, l);
  join(ZRV_TANGENT, y, l);
  join(ZRV_PARALLEL, l, m);
  set_up_and_probe([&] {
    EXPECT_TRUE(zrv2_has_parallel_common_tangent(x.node, y.node, m.node));
    // L itself is in L's class; K is not parallel.
    EXPECT_FALSE(zrv2_has_parallel_common_tangent(x.node, y.node, l.node));
    EXPECT_FALSE(zrv2_has_parallel_common_tangent(x.node, y.node, k.node));
    EXPECT_FALSE(zrv2_has_parallel_common_tangent(x.node, nullptr, m.node));
  });
}

// Equal by a group, or by fixed positions within the linear resolution; positions are read only when
// all three are anchored to fixed geometry.
TEST_F(RedundancyReleaseRoutinesTest, EquidistantByGroupOrByFixedPositions) {
  const Node o = point(0, 0);
  const Node h1 = point(3, 0);
  const Node u1 = point(0, 3);
  const Node p = point(9, 9);
  const Node q = point(12, 9);
  equal(o, h1, o, u1);
  const Node fo = point(20, 0, true);
  const Node fh = point(23, 0, true);
  const Node fu = point(20, 3, true);
  const Node fv = point(20, 3.5, true);
  const Node free_u = point(20, -3);
  equal(p, q, fo, fh);
  set_up_and_probe([&] {
    EXPECT_TRUE(zrv2_equidistant_from_centre(o.node, h1.node, u1.node));
    EXPECT_FALSE(zrv2_equidistant_from_centre(o.node, h1.node, p.node));
    EXPECT_TRUE(zrv2_equidistant_from_centre(fo.node, fh.node, fu.node));
    EXPECT_FALSE(zrv2_equidistant_from_centre(fo.node, fh.node, fv.node));
    EXPECT_FALSE(zrv2_equidistant_from_centre(fo.node, fh.node, free_u.node));
    EXPECT_FALSE(zrv2_equidistant_from_centre(nullptr, fh.node, fu.node));
  });
}

}  // namespace
