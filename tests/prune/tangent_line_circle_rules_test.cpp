// Tangent lines and circles driven through the ZRV_ interface from moved starts: four equal circles
// round a fifth, each pair of neighbours touched by one outer line, opposite lines parallel. The rule
// loop finds the two mirror pairs of outer lines and joins each pair by a SYMMETRIC about a new axis;
// the solved sketch still has every tangency and parallel. Two circles touching one line with their
// line of centres parallel to it: a second line touching both on one side is made parallel to the first.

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

// X and X2 with centre points P and P2 on the line of centres E; L1 touches both above E. L4 touches
// both below E (outer) or crosses E between them (inner). Starts are moved off the solved figure.
class SameSideTangentTest : public zrv_test::PruneSketch {
 protected:
  struct Figure {
    FakeGeometry* x;
    FakeGeometry* x2;
    FakeGeometry* l1;
    FakeGeometry* l4;
    std::vector<ZRV2_d_node*> constraints;
  };
  Figure build(bool centres_parallel, bool inner) {
    Figure f;
    f.x = app.add_circle(0, 0, 1.0);
    f.x2 = app.add_circle(4.1, 0.1, 1.05);
    FakeGeometry* const p = app.add_point(0.05, -0.05);
    FakeGeometry* const p2 = app.add_point(4.0, 0.15);
    FakeGeometry* const e = app.add_line(0, 0, 1, 0);
    f.l1 = app.add_line(0, 1.1, 1, 0.02);
    f.l4 = inner ? app.add_line(2.0, 0.1, 0.87, 0.5) : app.add_line(0, -1.1, 1, -0.03);
    ZRV2_g_node* const nx = add(f.x, true);
    ZRV2_g_node* const nx2 = add(f.x2);
    ZRV2_g_node* const np = add(p);
    ZRV2_g_node* const np2 = add(p2);
    ZRV2_g_node* const ne = add(e);
    ZRV2_g_node* const nl1 = add(f.l1);
    ZRV2_g_node* const nl4 = add(f.l4);
    auto keep = [&](ZRV2_d_node* d) { f.constraints.push_back(d); };
    keep(constrain(ZRV_CONCENTRIC, 0.0, p, np, f.x, nx));
    keep(constrain(ZRV_CONCENTRIC, 0.0, p2, np2, f.x2, nx2));
    keep(constrain(ZRV_COINCIDENT, 0.0, p, np, e, ne));
    keep(constrain(ZRV_COINCIDENT, 0.0, p2, np2, e, ne));
    keep(constrain(ZRV_TANGENT, 0.0, f.l1, nl1, f.x, nx));
    keep(constrain(ZRV_TANGENT, 0.0, f.l1, nl1, f.x2, nx2));
    keep(constrain(ZRV_TANGENT, 0.0, f.l4, nl4, f.x, nx));
    keep(constrain(ZRV_TANGENT, 0.0, f.l4, nl4, f.x2, nx2));
    if (centres_parallel) keep(constrain(ZRV_PARALLEL, 0.0, e, ne, f.l1, nl1));
    return f;
  }
  void expect_touching(const Figure& f) {
    for (ZRV2_d_node* d : f.constraints) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    for (const FakeGeometry* l : {f.l1, f.l4})
      for (const FakeGeometry* c : {f.x, f.x2}) EXPECT_NEAR(centre_off_line(c, l), c->radius, kTol);
  }
  static double cross(const FakeGeometry* a, const FakeGeometry* b) { return a->dx * b->dy - a->dy * b->dx; }
};

TEST_F(SameSideTangentTest, OuterTangentBecomesParallelToTheFirstOnce) {
  const Figure f = build(true, false);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  // One pass: L4 then shares L1's direction class, so neither circle adds the PARALLEL again.
  EXPECT_EQ(observer.changes[zrv2_loop_position(38)], 1);
  expect_touching(f);
  EXPECT_NEAR(cross(f.l1, f.l4), 0.0, kTol);
  EXPECT_NEAR(f.x->radius, f.x2->radius, kTol);
}

struct QuietCase {
  const char* name;
  bool centres_parallel;
  bool inner;
};

// Without the parallel line of centres the circles need not be equal; an inner tangent touches the
// circles on opposite sides of E and is not parallel to L1: in both the rule adds nothing.
TEST_F(SameSideTangentTest, NothingIsAddedWithoutItsPremise) {
  const QuietCase cases[] = {{"centres not parallel", false, false}, {"inner tangent", true, true}};
  for (const QuietCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Figure f = build(c.centres_parallel, c.inner);
    evaluate();
    EXPECT_EQ(observer.changes[zrv2_loop_position(38)], 0);
    expect_touching(f);
    clear();
  }
}

}  // namespace
