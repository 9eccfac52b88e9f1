// Uniform scaling of a loop: the plan (anchors), the centre and the solve through the hub.

#include <gtest/gtest.h>

#include <cmath>

#include "loop_hub_fixture.h"
#include "manager/auto_flag.h"

namespace loop_test {
namespace {

class ScalingTest : public LoopHubTest {
 protected:
  // Plans scaling with the hub's movable stack as the free nodes.
  bool plan(ZRV2_hxb_loop_hub_g_node* hub) {
    hub->collect_movable_nodes();
    ZRV2_auto_reset_flag free(hub);
    for (std::size_t i = 0; i < hub->movable.count(); ++i) free.mark(hub->movable.at(i));
    return hub->plan_uniform_scaling(free);
  }
};

TEST_F(ScalingTest, AnchorsFollowWhatIsFixed) {
  struct Case {
    const char* name;
    std::vector<int> fixed_corners;
    std::vector<int> fixed_sides;
    bool planned;
    int anchor_point;  // corner index, -1 none
    int line_1;        // side index, -1 none
    int line_2;
  } cases[] = {
      {"all free", {}, {}, true, -1, -1, -1},
      {"one corner", {0}, {}, true, 0, -1, -1},
      {"one side", {}, {0}, true, -1, 0, -1},
      {"two consecutive sides", {}, {0, 1}, true, -1, 0, 1},
      {"two opposite sides", {}, {0, 2}, false, -1, -1, -1},
      {"side and far corner", {2}, {0}, false, -1, -1, -1},
  };
  for (const Case& c : cases) {
    ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 8.0);
    for (int i : c.fixed_corners) fixed(corners[i]);
    for (int i : c.fixed_sides) fixed(sides[i]);
    EXPECT_EQ(plan(hub), c.planned) << c.name;
    if (c.planned) {
      EXPECT_EQ(hub->mode, ZRV2_hxb_loop_hub_g_node::kModeScaling) << c.name;
      EXPECT_EQ(hub->anchor_point, c.anchor_point >= 0 ? corners[c.anchor_point] : nullptr) << c.name;
      EXPECT_EQ(hub->anchor_line_1, c.line_1 >= 0 ? sides[c.line_1] : nullptr) << c.name;
      EXPECT_EQ(hub->anchor_line_2, c.line_2 >= 0 ? sides[c.line_2] : nullptr) << c.name;
    } else {
      EXPECT_EQ(hub->mode, ZRV2_hxb_loop_hub_g_node::kModeNone) << c.name;
    }
    hub->erase();
    loop->erase();
  }
}

TEST_F(ScalingTest, AFixedCurveThatIsNoLineCannotBeScaled) {
  ZRV2_g_node* const ring = fixed(circle(0.0, 0.0, 1.0));
  ZRV2_hxb_loop_hub_g_node* const hub = make_loop(false, true, 1, {{nullptr, ring, nullptr}}, 10.0);
  EXPECT_FALSE(plan(hub));
  EXPECT_EQ(hub->mode, ZRV2_hxb_loop_hub_g_node::kModeNone);
}

TEST_F(ScalingTest, CentreIsTheCrossingOfTwoAnchorLines) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 8.0, 3.0, 4.0);
  fixed(sides[0]);
  fixed(sides[1]);
  ASSERT_TRUE(plan(hub));
  ZRV2_vector_2d c;
  hub->scale_centre(c);
  EXPECT_NEAR(c.x, 4.0, 1e-12);
  EXPECT_NEAR(c.y, 4.0, 1e-12);
}

// Without an anchor the centre is the best-ranked point of the loop; with one anchor line it is the
// foot of that point on the line.
TEST_F(ScalingTest, CentreWithoutAnchorPointIsTheChosenPointOrItsFoot) {
  struct Case {
    const char* name;
    bool fix_side;
  } const cases[] = {{"all free", false}, {"one fixed side", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 8.0, 3.0, 4.0);
    if (c.fix_side) fixed(sides[0]);  // the side along y = 4
    ASSERT_TRUE(plan(hub));
    ASSERT_EQ(hub->anchor_point, nullptr);
    ZRV2_g_node* const chosen = hub->choose_anchor_node();
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->kind(), kGKindPoint);
    const ZRV2_vector_2d p = position(chosen);
    ZRV2_vector_2d centre;
    hub->scale_centre(centre);
    EXPECT_NEAR(centre.x, p.x, 1e-12);
    EXPECT_NEAR(centre.y, c.fix_side ? 4.0 : p.y, 1e-12);
    hub->erase();
    loop->erase();
  }
}

TEST_F(ScalingTest, ScalingMeetsTheTargetAboutTheFixedCorner) {
  struct Case {
    bool area;
    double target;
    double far_corner;  // coordinate of corner 2 after the solve (corner 0 stays at the origin)
  } cases[] = {{false, 8.0, 2.0}, {true, 4.0, 2.0}, {false, 2.0, 0.5}};
  for (const Case& c : cases) {
    ZRV2_hxb_loop_hub_g_node* const hub = square(c.area, 1, 1.0, c.target);
    fixed(corners[0]);
    ASSERT_EQ(hub->find_resolution_method(), ZRV2_hxb_loop_hub_g_node::kHubMethod);
    ASSERT_EQ(hub->mode, ZRV2_hxb_loop_hub_g_node::kModeScaling);
    EXPECT_EQ(hub->movable.count(), 7u);
    EXPECT_EQ(hub->fixed.count(), 1u);
    EXPECT_EQ(hub->evaluate_constraints(), 1) << c.target;
    EXPECT_NEAR(hub->sum_edge_values(1), c.target, 1e-9);
    EXPECT_NEAR(position(corners[0]).x, 0.0, 1e-12);
    EXPECT_NEAR(position(corners[2]).x, c.far_corner, 1e-9);
    EXPECT_NEAR(position(corners[2]).y, c.far_corner, 1e-9);
    hub->erase();
    loop->erase();
  }
}

TEST_F(ScalingTest, ALoopWithoutSizeCannotBeScaled) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 0.0, 8.0);
  ASSERT_EQ(hub->find_resolution_method(), ZRV2_hxb_loop_hub_g_node::kHubMethod);
  double reached = -1.0;
  EXPECT_FALSE(hub->solve_by_scaling(3, &reached));
  EXPECT_EQ(reached, -1.0);
  // A negative target area has no real factor.
  ZRV2_hxb_loop_hub_g_node* const area = square(true, 1, 1.0, -4.0, 5.0, 5.0);
  ASSERT_EQ(area->find_resolution_method(), ZRV2_hxb_loop_hub_g_node::kHubMethod);
  EXPECT_FALSE(area->solve_by_scaling(3, &reached));
}

// A loop squeezed into one point is opened on a circle through its anchor before it is scaled; the
// circle has the loop's own size (perimeter or area of the target), not a unit size that means
// nothing to a model of another scale.
TEST_F(ScalingTest, CollapsedLoopOpensOnACircleOfTheTargetsSize) {
  struct Case {
    bool area;
    double target;
    double radius;
  } cases[] = {{false, 2.0 * M_PI * 1000.0, 1000.0}, {true, M_PI * 1e-4, 1e-2}, {false, 2.0 * M_PI * 0.05, 0.05}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    ZRV2_hxb_loop_hub_g_node* const hub = square(c.area, 1, 0.0, c.target, 3.0, 4.0);
    ASSERT_FALSE(hub->edges_1.empty());
    const ZRV2_hxb_loop_run whole{hub->edges_1.front(), hub->edges_1.back()};
    ASSERT_TRUE(hub->run_collapsed(whole));
    EXPECT_TRUE(hub->inflate_collapsed_run(whole, corners[0]));
    EXPECT_FALSE(hub->run_collapsed(whole));
    // The anchor stays; every corner lies on the circle through it, a quarter turn apart.
    const ZRV2_vector_2d anchor = position(corners[0]);
    EXPECT_NEAR(anchor.x, 3.0, 1e-12);
    EXPECT_NEAR(anchor.y, 4.0, 1e-12);
    const double cx = anchor.x - c.radius;
    for (int i = 0; i < 4; ++i) {
      const ZRV2_vector_2d p = position(corners[i]);
      EXPECT_NEAR(std::hypot(p.x - cx, p.y - anchor.y), c.radius, 1e-9 * c.radius) << i;
    }
    const ZRV2_vector_2d opposite = position(corners[2]);
    EXPECT_NEAR(opposite.x, cx - c.radius, 1e-9 * c.radius);
    hub->erase();
    loop->erase();
  }
}

}  // namespace
}  // namespace loop_test
