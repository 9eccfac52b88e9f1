// Loop values: edge lengths and signed areas, orientation and sense, the reference point.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "loop_hub_fixture.h"
#include "profile/hxb_loop_values.h"

namespace loop_test {
namespace {

// Checks a hub's lengths and areas against shapes with closed-form answers: a square, a whole
// circle and a quarter arc. Areas are sums of signed edge parts taken against a reference point,
// so they are tried under both orientations and with that point moved, while lengths carry no
// sign. Further tests cover the reference point itself, the target value and, without a hub, the
// sweep angle.
constexpr double kPi = std::numbers::pi;

TEST_F(LoopHubTest, SquareAreaFollowsTheOrientationNotTheReferencePoint) {
  struct Case {
    int orientation;
    double x, y;  // the square's corner: moves it against the reference point
    double area;
  } cases[] = {{1, 0.0, 0.0, 1.0}, {0, 0.0, 0.0, -1.0}, {1, 5.0, -3.0, 1.0}, {0, -7.0, 2.0, -1.0}};
  for (const Case& c : cases) {
    ZRV2_hxb_loop_hub_g_node* const hub = square(true, c.orientation, 1.0, 0.0, c.x, c.y);
    EXPECT_NEAR(hub->sum_edge_values(1), c.area, 1e-12) << c.orientation << " " << c.x;
    // The same edges with the reference point elsewhere split differently but sum the same.
    hub->reference_point = ZRV2_vector_2d(100.0, -40.0);
    // Taken as triangles to (100, -40), the sides of the unit square at the origin give -20,
    // -49.5, 20.5 and 50, which sum to 1.
    double sum = 0.0;
    for (int i = 0; i < 4; ++i) sum += hub->edge_value_by_set(i, 1);
    EXPECT_NEAR(sum, c.area, 1e-9);
    hub->erase();
    loop->erase();
  }
}

TEST_F(LoopHubTest, SquareLengthIgnoresTheOrientation) {
  for (int orientation : {0, 1}) {
    ZRV2_hxb_loop_hub_g_node* const hub = square(false, orientation, 1.0, 0.0);
    EXPECT_NEAR(hub->sum_edge_values(1), 4.0, 1e-12);
    EXPECT_NEAR(hub->sum_edge_values(0), 4.0, 1e-12);
    // Sets 0 and 1 both measure the square; 3 and -1 name neither and give an exact zero.
    EXPECT_EQ(hub->sum_edge_values(3), 0.0);
    EXPECT_EQ(hub->edge_value_by_set(0, -1), 0.0);
    hub->erase();
    loop->erase();
  }
}

TEST_F(LoopHubTest, WholeCircleEdge) {
  struct Case {
    bool area;
    int orientation;
    double value;
  } cases[] = {{false, 1, 4.0 * kPi}, {false, 0, 4.0 * kPi}, {true, 1, 4.0 * kPi}, {true, 0, -4.0 * kPi}};
  for (const Case& c : cases) {
    // With radius 2 the circumference and the area are both 4 pi, so only the sign in the last
    // case tells an area from a length.
    ZRV2_g_node* const ring = circle(3.0, 1.0, 2.0);
    ZRV2_hxb_loop_hub_g_node* const hub = make_loop(c.area, true, c.orientation, {{nullptr, ring, nullptr}});
    EXPECT_NEAR(hub->sum_edge_values(1), c.value, 1e-12) << c.area << " " << c.orientation;
    hub->erase();
    loop->erase();
  }
}

TEST_F(LoopHubTest, QuarterArcBySense) {
  ZRV2_g_node* const p = point(1.0, 0.0);
  ZRV2_g_node* const q = point(0.0, 1.0);
  ZRV2_g_node* const arc = circle(0.0, 0.0, 1.0);
  struct Case {
    char sense;
    bool area;
    // Sense 1 runs counter-clockwise from p to q, a quarter turn; sense 0 takes the other three
    // quarters clockwise, which makes its area negative.
    double value;
  } cases[] = {{1, false, kPi / 2.0}, {1, true, kPi / 4.0}, {0, false, 3.0 * kPi / 2.0}, {0, true, -3.0 * kPi / 4.0}};
  for (const Case& c : cases) {
    ZRV2_hxb_loop_hub_g_node* const hub = make_loop(c.area, false, 1, {{p, arc, q, c.sense}});
    // Seen from the arc's centre the edge's area is the plain sector, half the sweep at radius 1:
    // pi / 4 for the quarter. An open edge's area depends on this point.
    hub->reference_point = ZRV2_vector_2d(0.0, 0.0);
    EXPECT_NEAR(hub->edge_value(hub->edge_at(1, 0)), c.value, 1e-12) << int(c.sense) << " " << c.area;
    hub->erase();
    loop->erase();
  }
}

TEST_F(LoopHubTest, ReferencePointIsTheMeanOfThePointsElseOfTheOtherGeometry) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(true, 1, 2.0, 0.0, 1.0, 1.0);
  ZRV2_vector_2d ref;
  hub->compute_reference_point(ref);
  EXPECT_NEAR(ref.x, 2.0, 1e-12);
  EXPECT_NEAR(ref.y, 2.0, 1e-12);
  hub->erase();
  loop->erase();
  // A loop of one whole circle: its centre (the circle's reference point).
  ZRV2_g_node* const ring = circle(-3.0, 4.0, 1.0);
  ZRV2_hxb_loop_hub_g_node* const single = make_loop(true, true, 1, {{nullptr, ring, nullptr}});
  single->compute_reference_point(ref);
  EXPECT_NEAR(ref.x, -3.0, 1e-12);
  EXPECT_NEAR(ref.y, 4.0, 1e-12);
}

TEST_F(LoopHubTest, TargetIsTheDimensionValueWithoutADrivingVariable) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 7.5);
  EXPECT_DOUBLE_EQ(hub->target_value(), 7.5);
}

// A loop driven by its variable aims at the variable's value while the driving link is active, and
// at the loop dimension's own value once it is not.
TEST_F(LoopHubTest, TargetIsTheDrivingVariableWhileItsLinkIsActive) {
  ZRV2_g_node* const p = point(0.0, 0.0);
  ZRV2_g_node* const q = point(2.0, 0.0);
  ZRV2_g_node* const a = line(0.0, 0.0, 1.0, 0.0);
  // The dimension's own value differs from the 3.25 set below, so the two expectations show which
  // source was used.
  const double value = 2.0;
  ZRV2_g_node* variable = nullptr;
  ZRV2_hxb_loop_hub_g_node* const hub = driven_segment(p, a, q, &value, &variable);
  ASSERT_NE(hub, nullptr);
  variable->set_variable_value(3.25);
  // The cast relies on the driving link being the first of the hub's r_links.
  auto* const driving = static_cast<ZRV2_ap_node*>(hub->r_links->head);
  ASSERT_TRUE(driving->is_active());
  EXPECT_DOUBLE_EQ(hub->target_value(), 3.25);
  driving->deactivate();
  EXPECT_DOUBLE_EQ(hub->target_value(), 2.0);
  variable->erase();
}

TEST(LoopMeasures, SweepLiesInZeroToTwoPi) {
  const ZRV2_vector_2d c(0.0, 0.0);
  EXPECT_NEAR(zrv2_sweep(c, {1.0, 0.0}, {0.0, 1.0}), kPi / 2.0, 1e-15);
  EXPECT_NEAR(zrv2_sweep(c, {0.0, 1.0}, {1.0, 0.0}), 3.0 * kPi / 2.0, 1e-15);
  // The directions lie just either side of the negative x axis, where atan2 jumps from pi to -pi;
  // a plain difference would be near -2 pi.
  EXPECT_NEAR(zrv2_sweep(c, {-1.0, 1e-9}, {-1.0, -1e-9}), 2e-9, 1e-12);
  // Equal directions give zero, not a full turn.
  EXPECT_EQ(zrv2_sweep(c, {1.0, 0.0}, {1.0, 0.0}), 0.0);
}

}  // namespace
}  // namespace loop_test
