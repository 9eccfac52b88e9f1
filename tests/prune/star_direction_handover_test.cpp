// A line through both points of a mirrored pair crosses the axis at right angles; the symmetry rule
// adds that right angle and the pair's star gives up its direction part, which states the same. A
// star that gave up a part no longer maps a point onto its partner, so no image of a constraint at
// the pair is read through it.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>
#include <tuple>

#include "evaluate/dimension_system.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/constraint_mirrors.h"
#include "prune/equal_distance_fixture.h"
#include "prune/star_direction_handover.h"
#include "prune/symmetry_pair_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;
using zrv_test::StatusReport;

class StarDirectionHandoverTest : public EqualDistanceSketch {
 protected:
  static ZRV2_star_node* star_of(Node a, Node b, Node axis) {
    ZRV2_d_node* const spoke = a.node->find_symmetry_constraint(b.node, axis.node, nullptr);
    return spoke != nullptr ? zrv2_as_star(spoke->get_star_node()) : nullptr;
  }
  // Evaluates a square of corners A, B, C, D held by mirrors about the axes through the origin (B of
  // A and C of D about the y axis, D of A about the x axis): every constraint solves, the corners
  // are those images, and each (corner, line) pair given is an incidence that holds.
  void expect_square_solved(Node a, Node b, Node c, Node d, std::initializer_list<std::pair<Node, Node>> on) {
    EXPECT_EQ(evaluate(), 0);
    ASSERT_FALSE(app.d_statuses.empty());
    for (const StatusReport& s : app.d_statuses) EXPECT_EQ(s.new_status, D_SOLVED);
    for (const auto& [corner, line] : on) EXPECT_NEAR(side(corner.owner, line.owner), 0.0, 1e-6);
    EXPECT_NEAR(b.owner->x, -a.owner->x, 1e-6);
    EXPECT_NEAR(b.owner->y, a.owner->y, 1e-6);
    EXPECT_NEAR(d.owner->x, a.owner->x, 1e-6);
    EXPECT_NEAR(d.owner->y, -a.owner->y, 1e-6);
    EXPECT_NEAR(c.owner->x, -d.owner->x, 1e-6);
    EXPECT_NEAR(c.owner->y, d.owner->y, 1e-6);
  }
  static double apart(Node p, Node q) { return std::hypot(p.owner->x - q.owner->x, p.owner->y - q.owner->y); }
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

// P and Q on L, mirror images about the fixed X, where L's right angle to X is stated already. The
// rule adds nothing, but the star gives up its direction part to the one constraint of L that states
// the angle, which then goes with the star when the star is found implied whole. A parallel to a
// free line M whose own angle to X comes only through L or a longer chain is not that constraint:
// taking it away would free M, so beside a right angle to X the right angle is handed, and with
// only the chain the star stays whole.
struct StatedAngleCase {
  const char* name;
  int model;  // 0: L perpendicular to X; 1: L parallel to the fixed Y; 2: L parallel to M and
              // perpendicular to X; 3: L parallel to M, M to N, N perpendicular to X
  bool handed;
};

class StatedAngleHandoverTest : public StarDirectionHandoverTest,
                                public ::testing::WithParamInterface<StatedAngleCase> {};

TEST_P(StatedAngleHandoverTest, StarGivesItsDirectionToTheStatedAngle) {
  const StatedAngleCase c = GetParam();
  const Node x = line(0, 0, 1, 0, true);
  const Node y = line(0, 0, 0, 1, true);
  const Node m = line(5, 0, 0.02, 1);
  const Node n = line(8, 0, -0.01, 1);
  const Node l = line(-2, 0, 0.03, 1);
  const Node p = point(-2, 3);
  const Node q = point(-2.1, -3);
  join(ZRV_COINCIDENT, p, l);
  join(ZRV_COINCIDENT, q, l);
  ZRV2_d_node* stated = nullptr;
  switch (c.model) {
    case 0:
      stated = join(ZRV_PERPENDICULAR, l, x);
      break;
    case 1:
      stated = join(ZRV_PARALLEL, l, y);
      break;
    case 2:
      join(ZRV_PARALLEL, l, m);
      stated = join(ZRV_PERPENDICULAR, l, x);
      break;
    default:
      join(ZRV_PARALLEL, l, m);
      join(ZRV_PARALLEL, m, n);
      join(ZRV_PERPENDICULAR, n, x);
      break;
  }
  symmetric(p, q, x);
  set_up_stars_and_probe([&] {
    ZRV2_star_node* const star = star_of(p, q, x);
    ASSERT_NE(star, nullptr);
    ASSERT_EQ(star->get_state(), 3);
    ASSERT_NE(l.node->opposite_direction_class(x.node), 0);
    ZRV2_d_node* const spoke = p.node->find_symmetry_constraint(q.node, x.node, nullptr);
    ZRV2_d_node_list* const list = &root()->internal_d_list;
    EXPECT_EQ(zrv2_prune_symmetry_shared_neighbour(spoke, list), c.handed ? 1 : 0);
    EXPECT_EQ(added_between(PERPENDICULAR, l, x), 0);
    EXPECT_EQ(star->get_state(), c.handed ? 1 : 3);
    EXPECT_EQ(star->handed_direction, stated);
    // Asked again, the star has no direction part left to give.
    EXPECT_EQ(zrv2_prune_symmetry_shared_neighbour(spoke, list), 0);
    if (!c.handed) return;
    EXPECT_EQ(zrv2_prune_implied_star(star), 1);
    EXPECT_EQ(stated->status, PRUNED) << "the stated angle outlived the star it stood for";
  });
}

INSTANTIATE_TEST_SUITE_P(Angles, StatedAngleHandoverTest,
                         ::testing::Values(StatedAngleCase{"right_angle_to_the_axis", 0, true},
                                           StatedAngleCase{"parallel_to_the_fixed_cross_line", 1, true},
                                           StatedAngleCase{"right_angle_beside_a_free_parallel", 2, true},
                                           StatedAngleCase{"chain_of_free_lines", 3, false}),
                         [](const ::testing::TestParamInfo<StatedAngleCase>& info) { return info.param.name; });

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

// P and Q mirrored about the fixed X on L, and P2 on L2, the mirror images of P and L about the fixed
// Y. P on L is the image of P2 on L2 and goes, unless P's star about X has handed its direction part
// to L's right angle to X: that right angle stands for the star's part only through P and Q on L, so
// the coincidence stays (the model would keep its count, but the right angle would no longer reach
// the pair and the pair could not be placed).
class HandedPremiseTest : public StarDirectionHandoverTest, public ::testing::WithParamInterface<bool> {};

TEST_P(HandedPremiseTest, CoincidenceUnderAHandedRightAngleIsNoImageToPrune) {
  const bool handed = GetParam();
  const Node x = line(0, 0, 1, 0, true);
  const Node y = line(0, 0, 0, 1, true);
  const Node l = line(3, 0, 0.02, 1);
  const Node l2 = line(-3, 0, -0.01, 1);
  const Node p = point(3.1, 2);
  const Node q = point(2.9, -2.1);
  const Node p2 = point(-3, 2.1);
  ZRV2_d_node* const p_on_l = join(ZRV_COINCIDENT, p, l);
  join(ZRV_COINCIDENT, q, l);
  ZRV2_d_node* const p2_on_l2 = join(ZRV_COINCIDENT, p2, l2);
  symmetric(p, q, x);
  symmetric(p2, p, y);
  symmetric(l2, l, y);
  set_up_stars_and_probe([&] {
    ZRV2_star_node* const star = star_of(p, q, x);
    ASSERT_NE(star, nullptr);
    ASSERT_EQ(star->get_state(), 3);
    if (handed) {
      ZRV2_d_node* const spoke = p.node->find_symmetry_constraint(q.node, x.node, nullptr);
      ASSERT_EQ(zrv2_hand_star_direction_to_right_angle(spoke, l.node, x.node, &root()->internal_d_list), 1);
      ASSERT_NE(star->handed_direction, nullptr);
    }
    zrv2_prune_constraint_mirrors(p2_on_l2, nullptr);
    EXPECT_EQ(released(p_on_l), !handed);
    EXPECT_FALSE(released(p2_on_l2));
  });
}

INSTANTIATE_TEST_SUITE_P(Star, HandedPremiseTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "handed" : "whole"; });

// Three mirrors about two fixed axes tie four corners (B and C are images about X by the other three
// symmetries) and a line runs through B and C. The symmetry rules deduce B and C mirrored about X and
// hand that star's direction to a right angle of the line to X; the star is then found implied by
// the three it came from and is pruned, and the right angle, which restated part of it, must go with
// it: left alone it states the direction a second time and the whole model reads over-defined.
class ImpliedStarHandoverTest : public StarDirectionHandoverTest {
 protected:
  ImpliedStarHandoverTest() {
    b_on_l = join(ZRV_COINCIDENT, b, l);
    c_on_l = join(ZRV_COINCIDENT, c, l);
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
  ZRV2_d_node* b_on_l = nullptr;
  ZRV2_d_node* c_on_l = nullptr;
};

TEST_F(ImpliedStarHandoverTest, TheRightAngleGoesWithTheStar) {
  set_up_stars_and_probe([] {});
  EXPECT_EQ(added_between(PERPENDICULAR, l, x), 0) << "the right angle outlived the star it stood for";
}

TEST_F(ImpliedStarHandoverTest, TheCornersSolveAsMirrorImages) { expect_square_solved(a, b, c, d, {{b, l}, {c, l}}); }

// The same four corners with only the sides through B and C and through A and D. The mirror of the
// two sides about Y is deduced from the corners; A's star about X hands its direction to DA's right
// angle to X. The coincidences on BC go as images of those on DA, not the other way round: before,
// A and D on DA were pruned as images of B and C on BC, the right angle no longer reached A and D,
// and the corners were placed without their mirrors (not consistent on every start).
class TwoSidesSquareTest : public ImpliedStarHandoverTest {
 protected:
  TwoSidesSquareTest() {
    d_on_da = join(ZRV_COINCIDENT, d, da);
    a_on_da = join(ZRV_COINCIDENT, a, da);
    equal(a, b, b, c);
    join(ZRV_DISTANCE, a, b, 20.0);
  }
  const Node da = line(9.8, -10.8, -0.02, 1);
  ZRV2_d_node* d_on_da = nullptr;
  ZRV2_d_node* a_on_da = nullptr;
};

TEST_F(TwoSidesSquareTest, TheCoincidencesUnderTheStatedRightAngleStay) {
  prepare_stars();
  set_up_and_prune();
  EXPECT_FALSE(released(a_on_da));
  EXPECT_FALSE(released(d_on_da));
  EXPECT_TRUE(released(b_on_l));
  EXPECT_TRUE(released(c_on_l));
}

TEST_F(TwoSidesSquareTest, TheCornersSolveAsMirrorImages) {
  expect_square_solved(a, b, c, d, {{b, l}, {c, l}, {d, da}, {a, da}});
  EXPECT_NEAR(apart(a, b), 20.0, 1e-6);
  EXPECT_NEAR(apart(b, c), 20.0, 1e-6);
}

// The same four corners with all four sides and BC also held parallel to Y, which the mirrors imply.
// The deduced mirror of B and C finds BC's right angle to X stated by that parallel and gives its
// direction to it: no coincidence of C is read as an image through the deduced star, the star goes as
// implied by the three, and the parallel with it. Before, C's two coincidences were pruned through
// the star, the star was released after them, and the model reported not consistent.
class StatedParallelSquareTest : public TwoSidesSquareTest {
 protected:
  StatedParallelSquareTest() {
    join(ZRV_COINCIDENT, a, ab);
    join(ZRV_COINCIDENT, b, ab);
    join(ZRV_COINCIDENT, c, cd);
    join(ZRV_COINCIDENT, d, cd);
    parallel = join(ZRV_PARALLEL, l, y);
  }
  const Node ab = line(10, 10, -1, 0.03);
  const Node cd = line(-10, -10, 1, 0.01);
  ZRV2_d_node* parallel = nullptr;
};

TEST_F(StatedParallelSquareTest, TheParallelGoesWithTheDeducedStar) {
  prepare_stars();
  set_up_and_prune();
  EXPECT_EQ(parallel->status, PRUNED);
  EXPECT_EQ(added_between(PERPENDICULAR, l, x), 0);
}

TEST_F(StatedParallelSquareTest, TheCornersSolveAsMirrorImages) {
  expect_square_solved(a, b, c, d, {{a, ab}, {b, ab}, {b, l}, {c, l}, {c, cd}, {d, cd}, {d, da}, {a, da}});
  EXPECT_NEAR(apart(a, b), 20.0, 1e-6);
  EXPECT_NEAR(apart(b, c), 20.0, 1e-6);
}

}  // namespace
