// The symmetry rule's first pass through the ZRV_ interface: two mirrored points on one circle put
// the circle's centre on the axis (an internal COINCIDENT, which restarts the rule loop), and the
// sketch solves from moved starts with the centre on the axis. Near misses: the points on two
// different circles, and a circle whose centre is held by fixed geometry off a fixed axis.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/over_definition_pass.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

class SymmetryRuleTest : public zrv_test::PruneSketch {
 protected:
  // A fixed vertical axis x = 0, a fixed point A at (3, 4), its mirror image B (free, moved) and a
  // free circle of radius 5 (its start moved) through A.
  void build() {
    axis = app.add_line(0, 0, 0, 1);
    a = app.add_point(3, 4);
    b = app.add_point(-2.5, 3.1);
    c = app.add_circle(0.7, 0.4, 4.6);
    na = add(a, true);
    nb = add(b);
    nx = add(axis, true);
    nc = add(c);
    mirror = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, nx);
    ASSERT_NE(mirror, nullptr);
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 5.0, c), nc), nullptr);
    a_on = constrain(ZRV_COINCIDENT, 0.0, a, na, c, nc);
  }
  int rule_changes() const {
    const auto it = observer.changes.find(zrv2_loop_position(35));
    return it != observer.changes.end() ? it->second : 0;
  }

  FakeGeometry* axis = nullptr;
  FakeGeometry* a = nullptr;
  FakeGeometry* b = nullptr;
  FakeGeometry* c = nullptr;
  ZRV2_g_node* na = nullptr;
  ZRV2_g_node* nb = nullptr;
  ZRV2_g_node* nx = nullptr;
  ZRV2_g_node* nc = nullptr;
  ZRV2_d_node* mirror = nullptr;
  ZRV2_d_node* a_on = nullptr;
};

}  // namespace

TEST_F(SymmetryRuleTest, MirroredPointsOnOneCirclePutItsCentreOnTheAxis) {
  build();
  ZRV2_d_node* const b_on = constrain(ZRV_COINCIDENT, 0.0, b, nb, c, nc);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_GE(rule_changes(), 1);
  for (ZRV2_d_node* d : {mirror, a_on, b_on}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  // Measured on the solved geometry: B mirrors A, both lie on the circle, its centre on the axis.
  EXPECT_NEAR(b->x, -3.0, 1e-8);
  EXPECT_NEAR(b->y, 4.0, 1e-8);
  EXPECT_NEAR(c->radius, 5.0, 1e-8);
  EXPECT_NEAR(distance(a, c), 5.0, 1e-8);
  EXPECT_NEAR(distance(b, c), 5.0, 1e-8);
  EXPECT_NEAR(c->x, 0.0, 1e-8);
}

TEST_F(SymmetryRuleTest, PointsOnTwoDifferentCirclesAddNothing) {
  build();
  FakeGeometry* const d = app.add_circle(-0.5, 0.2, 5.2);
  ZRV2_g_node* const nd = add(d);
  constrain(ZRV_COINCIDENT, 0.0, b, nb, d, nd);
  evaluate();
  EXPECT_EQ(rule_changes(), 0);
}

// The circle's centre is held by a fixed point (CONCENTRIC) one unit off the fixed axis: the centre
// cannot lie on the axis, so nothing is added although B starts across the axis from A.
TEST_F(SymmetryRuleTest, FixedCentreOffAPositionedAxisAddsNothing) {
  build();
  FakeGeometry* const k = app.add_point(1, 0);
  ZRV2_g_node* const nk = add(k, true);
  constrain(ZRV_CONCENTRIC, 0.0, k, nk, c, nc);
  constrain(ZRV_COINCIDENT, 0.0, b, nb, c, nc);
  evaluate();
  EXPECT_EQ(rule_changes(), 0);
}
