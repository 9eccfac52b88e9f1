// Parallel tangents of two equal circles (L38): two circles touching one line with their centres on
// a line parallel to it; a second line touching both on the same side of the line of centres is
// made PARALLEL to the first, a crossing tangent is not, and a circle without a centre point is
// never the subject of the rule.
// Equal circles touching a circle (L55, the axis sub-rule): seen from the circle's centre they are
// mirror images about the line through it at a right angle to their line of centres.
// Circles on two perpendicular lines of centres (L55, the centre-lines sub-rule): the pair whose
// centres are held at distances from the other line gives the other pair its mirror axis.
// Mirror pairs of tangents (L55, the mirror-pair sub-rule): four circles on a line of centres
// whose tangents cross it make the two concentric circles one and the tangents mirror images.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "interface/manager_globals.h"
#include "prune/equal_distance_fixture.h"
#include "prune/over_definition_rules.h"
#include "prune/tangent_line_circle_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

// Circles with centre points on given lines, and tangencies of one shape to several.
class TangentSketch : public EqualDistanceSketch {
 protected:
  // A circle about (x, y) of radius r with a centre point on `on`.
  Node centred_circle(double x, double y, double r, Node on, Node* centre = nullptr) {
    const Node c = circle(x, y, r);
    const Node p = point(x, y);
    if (centre != nullptr) *centre = p;
    join(ZRV_CONCENTRIC, p, c);
    join(ZRV_COINCIDENT, p, on);
    return c;
  }
  void touch(Node a, std::initializer_list<Node> others) {
    for (const Node& b : others) join(ZRV_TANGENT, a, b);
  }
};

struct TangentCase {
  const char* name;
  double dx, dy;  // direction of the second tangent
  double py;      // a point the second tangent passes through (x 2.5)
  bool centres;   // the circles have centre points on the line of centres
  int result;
};

class CurveTangentsTest : public TangentSketch, public ::testing::WithParamInterface<TangentCase> {};

// X about (0, 0) and Y about (5, 0), both of radius 1, touch L1 (y = -1); E through both centres is
// parallel to L1. The second line M touches both circles.
TEST_P(CurveTangentsTest, SecondTangentOfTwoCirclesOnALineOfCentres) {
  const TangentCase c = GetParam();
  const Node e = line(0, 0, 1, 0);
  const Node x = c.centres ? centred_circle(0, 0, 1, e) : circle(0, 0, 1);
  const Node y = c.centres ? centred_circle(5, 0, 1, e) : circle(5, 0, 1);
  const Node l1 = line(0, -1, 1, 0);
  const Node m = line(2.5, c.py, c.dx, c.dy);
  touch(l1, {x, y});
  touch(m, {x, y});
  join(ZRV_PARALLEL, e, l1);
  set_up_and_probe([&] {
    ASSERT_FALSE(parallel_by_class(m, l1));
    const auto flags = root()->context()->flag_pool;
    EXPECT_EQ(zrv2_prune_curve_tangents(&root()->unknown_list, &root()->internal_d_list, root()->context()), c.result);
    EXPECT_EQ(added_between(PARALLEL, m, l1), c.result);
    EXPECT_EQ(parallel_by_class(m, l1), c.result == 1);
    EXPECT_EQ(root()->context()->flag_pool, flags);
  });
}

// The crossing tangent runs through (2.5, 0) at sin 0.4 to the line of centres.
INSTANTIATE_TEST_SUITE_P(Tangents, CurveTangentsTest,
                         ::testing::Values(TangentCase{"same_side", 1, 0, 1, true, 1},
                                           TangentCase{"crossing", 0.916515139, 0.4, 0, true, 0},
                                           TangentCase{"no_centre_points", 1, 0, 1, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AxisCase {
  const char* name;
  bool equal_radii;       // the two touching circles are told to have one radius
  bool centreless_first;  // a circle without a centre point touches X before them
  int result;
};

class TangentCirclesAxisTest : public TangentSketch, public ::testing::WithParamInterface<AxisCase> {};

// X about (0, 3) of radius 4 touches C1 about (-4, 0) and C2 about (4, 0), both of radius 1, whose
// centres lie on L (y = 0); X's centre lies on A (x = 0), told to be at a right angle to L. The
// contacts (-3.2, 0.6) and (3.2, 0.6) lie across A and on one side of L.
TEST_P(TangentCirclesAxisTest, EqualCirclesTouchingACircle) {
  const AxisCase c = GetParam();
  const Node a = line(0, 0, 0, 1);
  const Node l = line(0, 0, 1, 0);
  const Node x = centred_circle(0, 3, 4, a);
  if (c.centreless_first) join(ZRV_TANGENT, x, circle(0, 8, 1));
  const Node c1 = centred_circle(-4, 0, 1, l);
  const Node c2 = centred_circle(4, 0, 1, l);
  join(ZRV_PERPENDICULAR, a, l);
  touch(x, {c1, c2});
  if (c.equal_radii) join(ZRV_EQUAL_RADIUS, c1, c2);
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_tangent_lines_circles_axis(x.node, &root()->internal_d_list), c.result);
    EXPECT_EQ(c1.node->find_symmetry_constraint(c2.node, a.node, nullptr) != nullptr, c.result == 1);
    // Once made, the symmetry is known: the rule adds no second one.
    EXPECT_EQ(zrv2_prune_tangent_lines_circles_axis(x.node, &root()->internal_d_list), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Tangents, TangentCirclesAxisTest,
                         ::testing::Values(AxisCase{"equal_radii", true, false, 1},
                                           AxisCase{"radii_not_told_equal", false, false, 0},
                                           AxisCase{"centreless_circle_first", true, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CentreLinesCase {
  const char* name;
  bool on_a;  // X's and C3's centres are held at distances from L12
  bool on_b;  // C1's and C2's centres are held at distances from L
  bool c1_c2_about_l;
  bool x_c3_about_l12;
};

class CentreLinesTest : public TangentSketch, public ::testing::WithParamInterface<CentreLinesCase> {};

// X about (0, 3) of radius 4 touches C1 about (-4, 0) and C2 about (4, 0) of radius 1, centres on
// L12 (y = 0); C3 about (0, -3) of radius 4 touches C2; X's and C3's centres lie on L (x = 0), told
// to be at a right angle to L12.
TEST_P(CentreLinesTest, CirclesOnPerpendicularLinesOfCentres) {
  const CentreLinesCase c = GetParam();
  const Node l = line(0, 0, 0, 1);
  const Node l12 = line(0, 0, 1, 0);
  Node p, p1, p2, p3;
  const Node x = centred_circle(0, 3, 4, l, &p);
  const Node c1 = centred_circle(-4, 0, 1, l12, &p1);
  const Node c2 = centred_circle(4, 0, 1, l12, &p2);
  const Node c3 = centred_circle(0, -3, 4, l, &p3);
  join(ZRV_PERPENDICULAR, l, l12);
  touch(x, {c1, c2});
  touch(c2, {c3});
  if (c.on_a) {
    join(ZRV_DISTANCE, p, l12, 3);
    join(ZRV_DISTANCE, p3, l12, 3);
  }
  if (c.on_b) {
    join(ZRV_DISTANCE, p1, l, 4);
    join(ZRV_DISTANCE, p2, l, 4);
  }
  set_up_and_probe([&] {
    EXPECT_EQ(zrv2_prune_tangent_lines_circles_centre_lines(x.node, &root()->internal_d_list),
              c.c1_c2_about_l || c.x_c3_about_l12 ? 1 : 0);
    EXPECT_EQ(c1.node->find_symmetry_constraint(c2.node, l.node, nullptr) != nullptr, c.c1_c2_about_l);
    EXPECT_EQ(x.node->find_symmetry_constraint(c3.node, l12.node, nullptr) != nullptr, c.x_c3_about_l12);
  });
}

INSTANTIATE_TEST_SUITE_P(Tangents, CentreLinesTest,
                         ::testing::Values(CentreLinesCase{"first_pair_held", true, false, true, false},
                                           CentreLinesCase{"second_pair_held", false, true, false, true},
                                           CentreLinesCase{"both_held", true, true, false, false},
                                           CentreLinesCase{"neither_held", false, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class MirrorPairTest : public TangentSketch, public ::testing::WithParamInterface<bool> {};

// On E (y = 0): X and K about (0, 0), B about (5, 0), V about (-5, 0), all of radius 1, K told to be
// concentric with X. L1 (y = 1) touches X and B, L2 (y = -1) touches X and V, L3 touches B and K
// and is told parallel to L2, L4 (y = 1) touches V and K and is told parallel to L1. L3 at y = -1
// crosses E from L1; at y = 1 it touches B on L1's side and the rule takes nothing.
TEST_P(MirrorPairTest, TangentsAcrossALineOfCentres) {
  const bool across = GetParam();
  const Node e = line(0, 0, 1, 0);
  const Node x = centred_circle(0, 0, 1, e);
  const Node b = centred_circle(5, 0, 1, e);
  const Node v = centred_circle(-5, 0, 1, e);
  const Node k = circle(0, 0, 1);
  const Node l1 = line(0, 1, 1, 0);
  const Node l2 = line(0, -1, 1, 0);
  const Node l3 = line(0, across ? -1 : 1, 1, 0);
  const Node l4 = line(0, 1, 1, 0);
  join(ZRV_CONCENTRIC, k, x);
  touch(x, {l1, l2});
  touch(l1, {b});
  touch(l2, {v});
  touch(b, {l3});
  touch(v, {l4});
  touch(l3, {k});
  touch(l4, {k});
  join(ZRV_PARALLEL, l3, l2);
  join(ZRV_PARALLEL, l4, l1);
  set_up_and_probe([&] {
    ASSERT_FALSE(same(x.node, k.node));
    EXPECT_EQ(zrv2_prune_tangent_lines_circles_mirror_pair(x.node, &root()->internal_d_list), across ? 1 : 0);
    EXPECT_EQ(same(x.node, k.node), across);
    EXPECT_EQ(l1.node->find_symmetry_constraint(l3.node, e.node, nullptr) != nullptr, across);
    EXPECT_EQ(l2.node->find_symmetry_constraint(l4.node, e.node, nullptr) != nullptr, across);
  });
}

INSTANTIATE_TEST_SUITE_P(Tangents, MirrorPairTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "across" : "same_side"); });

}  // namespace
