// A triangle of three points held by three distances, with one constraint too many: a second rigid
// distance between two of its points with the same value is redundant (one of the pair goes,
// everything solves). A third side that breaks the triangle inequality cannot be met: the library
// does not claim the distances solved, and what it reports solved holds.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/d_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

class OverDefinedTriangleTest : public zrv_test::PruneSketch {
 protected:
  // The application calls every dimension rigid.
  void SetUp() override { make_system(true); }
  // A fixed at the origin, B on the fixed x axis, C above; sides |AB| 50, |BC| 40, |CA| 30, drawn
  // away from their place.
  void build(double bc = 40.0) {
    axis = app.add_line(0, 0, 1, 0);
    a = app.add_point(0, 0);
    b = app.add_point(46, 3);
    c = app.add_point(21, 27);
    na = add(a, true);
    nx = add(axis, true);
    nb = add(b);
    nc = add(c);
    on_axis = constrain(ZRV_COINCIDENT, 0.0, b, nb, axis, nx);
    ab = constrain(ZRV_DISTANCE, 50.0, a, na, b, nb);
    bc_d = constrain(ZRV_DISTANCE, bc, b, nb, c, nc);
    ca = constrain(ZRV_DISTANCE, 30.0, c, nc, a, na);
  }
  FakeGeometry *axis = nullptr, *a = nullptr, *b = nullptr, *c = nullptr;
  ZRV2_g_node *na = nullptr, *nx = nullptr, *nb = nullptr, *nc = nullptr;
  ZRV2_d_node *on_axis = nullptr, *ab = nullptr, *bc_d = nullptr, *ca = nullptr;
};

}  // namespace

// The side AB stated twice with its own value (both rigid): one of the two goes REDUNDANT, all report solved and
// the triangle has its sides.
TEST_F(OverDefinedTriangleTest, SecondEqualDistanceIsRedundantAndTheTriangleSolves) {
  build();
  ZRV2_d_node* const again = constrain(ZRV_DISTANCE, 50.0, b, nb, a, na);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  expect_one_redundant(ab, again);
  EXPECT_EQ(ZRV_status_d(h, bc_d), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, ca), D_SOLVED);
  EXPECT_NEAR(distance(a, b), 50.0, 1e-9);
  EXPECT_NEAR(distance(b, c), 40.0, 1e-9);
  EXPECT_NEAR(distance(c, a), 30.0, 1e-9);
  EXPECT_NEAR(b->y, 0.0, 1e-9);
}

// |BC| 10 with |AB| 50 and |CA| 30: no triangle has these sides. The distances that cannot hold are
// not reported solved.
TEST_F(OverDefinedTriangleTest, SideBreakingTheTriangleInequalityIsNotReportedSolved) {
  build(10.0);
  evaluate();
  const int solved = (ZRV_status_d(h, ab) == D_SOLVED ? 1 : 0) + (ZRV_status_d(h, bc_d) == D_SOLVED ? 1 : 0) +
                     (ZRV_status_d(h, ca) == D_SOLVED ? 1 : 0);
  EXPECT_LT(solved, 3);
  // What is reported solved holds.
  if (ZRV_status_d(h, ab) == D_SOLVED) {
    EXPECT_NEAR(distance(a, b), 50.0, 1e-9);
  }
  if (ZRV_status_d(h, bc_d) == D_SOLVED) {
    EXPECT_NEAR(distance(b, c), 10.0, 1e-9);
  }
  if (ZRV_status_d(h, ca) == D_SOLVED) {
    EXPECT_NEAR(distance(c, a), 30.0, 1e-9);
  }
}
