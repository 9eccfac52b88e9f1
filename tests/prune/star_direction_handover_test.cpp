// A line through both points of a mirrored pair crosses the axis at right angles; the symmetry rule
// adds that right angle and the pair's star gives up its direction part, which states the same. A
// star that gave up a part no longer maps a point onto its partner, so no image of a constraint at
// the pair is read through it.

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "evaluate/dimension_system.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/constraint_mirrors.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_pair_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::FakeGeometry;
using zrv_test::StatusReport;

class StarDirectionHandoverTest : public EqualDistanceSketch {
 protected:
  static ZRV2_star_node* star_of(Node a, Node b, Node axis) {
    ZRV2_d_node* const spoke = a.node->find_symmetry_constraint(b.node, axis.node, nullptr);
    return spoke != nullptr ? zrv2_as_star(spoke->get_star_node()) : nullptr;
  }
};

// P and Q on L, mirror images about X. The rule adds L perpendicular to X once and the star keeps its
// midpoint part only; a star that gave up its direction part before gets no right angle (the angle
// is known already), and two mirrored circles that L touches from one side are handled like points.
struct HandoverCase {
  const char* name;
  bool circles;
  bool reduced_before;
};

class RightAngleHandoverTest : public StarDirectionHandoverTest, public ::testing::WithParamInterface<HandoverCase> {};

TEST_P(RightAngleHandoverTest, RightAngleComesInAsTheStarGivesUpItsDirection) {
  const HandoverCase c = GetParam();
  const Node x = line(0, 0, 0.05, 1);
  const Node l = line(0, -1, 1, 0.04);
  const Node p = c.circles ? circle(-2, 0, 1) : point(-2, -1.1);
  const Node q = c.circles ? circle(2, 0.1, 1) : point(2, -0.9);
  join(c.circles ? ZRV_TANGENT : ZRV_COINCIDENT, p, l);
  join(c.circles ? ZRV_TANGENT : ZRV_COINCIDENT, q, l);
  symmetric(p, q, x);
  set_up_stars_and_probe([&] {
    ZRV2_star_node* const star = star_of(p, q, x);
    ASSERT_NE(star, nullptr);
    ASSERT_EQ(star->get_state(), 3);
    if (c.reduced_before) star->reduce_once();
    ZRV2_d_node_list* const list = &root()->internal_d_list;
    EXPECT_EQ(zrv2_shared_neighbour_on_axis(l.node, l.node, p.node, q.node, x.node, list), c.reduced_before ? 0 : 1);
    EXPECT_EQ(added_between(PERPENDICULAR, l, x), c.reduced_before ? 0 : 1);
    EXPECT_EQ(star->get_state(), 1);
    // Asked again, the rule finds the direction stated and adds nothing more.
    EXPECT_EQ(zrv2_shared_neighbour_on_axis(l.node, l.node, p.node, q.node, x.node, list), 0);
    EXPECT_EQ(added_between(PERPENDICULAR, l, x), c.reduced_before ? 0 : 1);
  });
}

INSTANTIATE_TEST_SUITE_P(Pairs, RightAngleHandoverTest,
                         ::testing::Values(HandoverCase{"points", false, false}, HandoverCase{"circles", true, false},
                                           HandoverCase{"reduced", false, true}),
                         [](const ::testing::TestParamInfo<HandoverCase>& info) { return info.param.name; });

// P and Q on L across X. With the star whole, Q on L is the image of P on L and goes; once the star
// has given up its direction part, Q on L is what keeps Q off the axis' other lines, and it stays.
class ReducedStarImageTest : public StarDirectionHandoverTest,
                             public ::testing::WithParamInterface<std::tuple<bool, int>> {};

TEST_P(ReducedStarImageTest, ImageOfACoincidenceNeedsTheWholeStar) {
  const auto [reduced, service] = GetParam();
  const Node x = line(0, 0, 0, 1);
  const Node l = line(0, -1, 1, 0);
  const Node p = point(-2, -1);
  const Node q = point(2, -1);
  join(ZRV_PERPENDICULAR, l, x);
  ZRV2_d_node* const p_on_l = join(ZRV_COINCIDENT, p, l);
  ZRV2_d_node* const q_on_l = join(ZRV_COINCIDENT, q, l);
  symmetric(p, q, x);
  set_up_stars_and_probe([&] {
    ZRV2_star_node* const star = star_of(p, q, x);
    ASSERT_NE(star, nullptr);
    if (reduced) star->reduce_once();
    // The heap rule's propagation, and the one the position pass runs at known contacts.
    if (service == 0) zrv2_prune_constraint_mirrors(p_on_l, nullptr);
    else zrv2_mirror_prune_same_kind(p_on_l, nullptr, p.node->context, 0);
    EXPECT_EQ(released(q_on_l), !reduced);
    EXPECT_FALSE(released(p_on_l));
  });
}

INSTANTIATE_TEST_SUITE_P(Star, ReducedStarImageTest, ::testing::Combine(::testing::Bool(), ::testing::Values(0, 1)));

// Three mirrors about two fixed axes tie four corners (B and C are images about X by the other three
// symmetries) and a line runs through B and C. The symmetry rules deduce B and C mirrored about X and
// hand that star's direction to a right angle of the line to X; the star is then found implied by
// the three it came from and is pruned, and the right angle, which restated part of it, must go with
// it: left alone it states the direction a second time and the whole model reads over-defined.
class ImpliedStarHandoverTest : public StarDirectionHandoverTest {
 protected:
  ImpliedStarHandoverTest() {
    join(ZRV_COINCIDENT, b, l);
    join(ZRV_COINCIDENT, c, l);
    symmetric(a, b, y);
    symmetric(d, c, y);
    symmetric(a, d, x);
  }
  const Node x = line(0, 0, 1, 0, true);
  const Node y = line(0, 0, 0, 1, true);
  const Node a = point(10.3, 9.7);
  const Node b = point(-10.1, 10.2);
  const Node c = point(-9.8, -10.1);
  const Node d = point(10.2, -9.9);
  const Node l = line(-10, 10, 0.02, -1);
};

TEST_F(ImpliedStarHandoverTest, TheRightAngleGoesWithTheStar) {
  set_up_stars_and_probe([] {});
  EXPECT_EQ(added_between(PERPENDICULAR, l, x), 0) << "the right angle outlived the star it stood for";
}

TEST_F(ImpliedStarHandoverTest, TheCornersSolveAsMirrorImages) {
  EXPECT_EQ(evaluate(), 0);
  ASSERT_FALSE(app.d_statuses.empty());
  for (const StatusReport& s : app.d_statuses) EXPECT_EQ(s.new_status, D_SOLVED);
  const FakeGeometry* const pa = a.owner;
  const FakeGeometry* const pb = b.owner;
  const FakeGeometry* const pc = c.owner;
  const FakeGeometry* const pd = d.owner;
  EXPECT_NEAR(side(pb, l.owner), 0.0, 1e-6);
  EXPECT_NEAR(side(pc, l.owner), 0.0, 1e-6);
  EXPECT_NEAR(pb->x, -pa->x, 1e-6);
  EXPECT_NEAR(pb->y, pa->y, 1e-6);
  EXPECT_NEAR(pd->x, pa->x, 1e-6);
  EXPECT_NEAR(pd->y, -pa->y, 1e-6);
  EXPECT_NEAR(pc->x, -pd->x, 1e-6);
  EXPECT_NEAR(pc->y, pd->y, 1e-6);
}

}  // namespace
