// Tangent lines and circles driven through the ZRV_ interface from moved starts: four equal circles
// round a fifth, each pair of neighbours touched by one outer line, opposite lines parallel. The rule
// loop finds the two mirror pairs of outer lines and joins each pair by a SYMMETRIC about a new axis;
// the solved sketch still has every tangency and parallel.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "nodes/d_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

// Distance of a circle's centre from a line (the line's direction is a unit vector).
double centre_off_line(const FakeGeometry* c, const FakeGeometry* l) {
  return std::fabs((c->x - l->x) * l->dy - (c->y - l->y) * l->dx);
}

class FourCirclesTest : public zrv_test::PruneSketch {
 protected:
  struct Figure {
    FakeGeometry* ring[4];   // c1 upper left, c2 upper right, c3 lower right, c4 lower left
    FakeGeometry* sides[4];  // top (c1 c2), left (c1 c4), right (c3 c2), bottom (c3 c4)
    std::vector<ZRV2_d_node*> constraints;
  };
  // X (fixed, at the origin) is touched by the four ring circles; with `parallels` the opposite
  // sides are PARALLEL, which is what makes them mirror pairs by class.
  Figure build(bool parallels) {
    Figure f;
    const double a = 3.0;
    const double r = 1.0;
    FakeGeometry* const x = app.add_circle(0, 0, a * std::sqrt(2.0) - r);
    ZRV2_g_node* const nx = add(x, true);
    const double cx[4] = {-a + 0.2, a - 0.1, a + 0.15, -a - 0.1};
    const double cy[4] = {a + 0.1, a + 0.2, -a + 0.1, -a - 0.2};
    const double rr[4] = {1.1, 0.9, 1.05, 0.95};
    // The rule takes the ring circles in the order the solver collects X's tangencies, which here
    // follows neither creation nor constraint order; creating them in this order makes it go round
    // the ring (c1 c2 c3 c4), so opposite circles are opposite in the list as well.
    const int touch_order[4] = {3, 1, 0, 2};
    ZRV2_g_node* ring[4];
    for (const int i : touch_order) {
      f.ring[i] = app.add_circle(cx[i], cy[i], rr[i]);
      ring[i] = add(f.ring[i]);
      f.constraints.push_back(constrain(ZRV_TANGENT, 0.0, x, nx, f.ring[i], ring[i]));
      const int first = touch_order[0];
      if (i != first)
        f.constraints.push_back(
            constrain(ZRV_EQUAL_RADIUS, 0.0, f.ring[first], ring[first], f.ring[i], ring[i]));
    }
    f.sides[0] = app.add_line(0, a + r + 0.2, 1, 0);
    f.sides[1] = app.add_line(-a - r - 0.1, 0, 0, 1);
    f.sides[2] = app.add_line(a + r + 0.3, 0, 0, 1);
    f.sides[3] = app.add_line(0, -a - r - 0.2, 1, 0);
    const int touches[4][2] = {{0, 1}, {0, 3}, {2, 1}, {2, 3}};
    ZRV2_g_node* side[4];
    for (int s = 0; s < 4; ++s) {
      side[s] = add(f.sides[s]);
      for (int k = 0; k < 2; ++k) {
        const int i = touches[s][k];
        f.constraints.push_back(constrain(ZRV_TANGENT, 0.0, f.sides[s], side[s], f.ring[i], ring[i]));
      }
    }
    if (parallels) {
      f.constraints.push_back(constrain(ZRV_PARALLEL, 0.0, f.sides[1], side[1], f.sides[2], side[2]));
      f.constraints.push_back(constrain(ZRV_PARALLEL, 0.0, f.sides[0], side[0], f.sides[3], side[3]));
    }
    return f;
  }
  void expect_solved(const Figure& f) {
    const int touches[4][2] = {{0, 1}, {0, 3}, {2, 1}, {2, 3}};
    for (ZRV2_d_node* d : f.constraints) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    for (int s = 0; s < 4; ++s)
      for (int k = 0; k < 2; ++k) {
        const FakeGeometry* const c = f.ring[touches[s][k]];
        EXPECT_NEAR(centre_off_line(c, f.sides[s]), c->radius, kTol) << "side " << s;
      }
  }
};

TEST_F(FourCirclesTest, OppositeOuterTangentsBecomeMirrorPairs) {
  const Figure f = build(true);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  // Once: the next pass finds both pairs already joined by a symmetry and makes no second axis.
  EXPECT_EQ(observer.changes[zrv2_loop_position(55)], 1);
  expect_solved(f);
  EXPECT_NEAR(std::fabs(f.sides[1]->dx * f.sides[2]->dy - f.sides[1]->dy * f.sides[2]->dx), 0.0, kTol);
  EXPECT_NEAR(std::fabs(f.sides[0]->dx * f.sides[3]->dy - f.sides[0]->dy * f.sides[3]->dx), 0.0, kTol);
}

// Without the parallels no side is parallel by class to another: the rule finds no pair.
TEST_F(FourCirclesTest, WithoutParallelSidesNothingIsAdded) {
  const Figure f = build(false);
  evaluate();
  EXPECT_EQ(observer.changes[zrv2_loop_position(55)], 0);
  expect_solved(f);
}

}  // namespace
