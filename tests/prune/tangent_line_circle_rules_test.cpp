// Tangent lines and circles, through the ZRV_ interface from moved starts. Two circles touch a line L1
// with their centres on a line E parallel to it: a second line touching both on the same side is
// parallel to L1 (the loop adds that PARALLEL, the second tangency it implies goes, and the sketch
// still solves); a crossing tangent gets nothing.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/d_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

double off_line(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx);
}
double cross_of(const FakeGeometry* a, const FakeGeometry* b) { return a->dx * b->dy - a->dy * b->dx; }

class TangentLinePairTest : public zrv_test::PruneSketch {
 protected:
  // X (radius 2, centre P at (0, 2)) fixed with L1 (the x axis); X2 and the second tangent L4 drawn
  // away from their places. `crossing` has L4 drawn touching X above and X2 below.
  void build(bool crossing) {
    l1 = app.add_line(0, 0, 1, 0);
    x = app.add_circle(0, 2, 2);
    p = app.add_point(0, 2);
    x2 = app.add_circle(9.5, 2.3, 1.8);
    p2 = app.add_point(9.5, 2.3);
    e = app.add_line(0, 2.1, 1, 0.03);
    l4 = crossing ? app.add_line(0, 4, 0.8, -0.6) : app.add_line(0, 4.2, 1, 0.02);
    nl1 = add(l1, true);
    nx = add(x, true);
    np = add(p, true);
    nx2 = add(x2);
    np2 = add(p2);
    ne = add(e);
    nl4 = add(l4);
    ds.push_back(constrain(ZRV_CONCENTRIC, 0.0, p, np, x, nx));
    ds.push_back(constrain(ZRV_CONCENTRIC, 0.0, p2, np2, x2, nx2));
    ds.push_back(constrain(ZRV_TANGENT, 0.0, l1, nl1, x, nx));
    ds.push_back(constrain(ZRV_TANGENT, 0.0, l1, nl1, x2, nx2));
    ds.push_back(constrain(ZRV_TANGENT, 0.0, l4, nl4, x, nx));
    ds.push_back(constrain(ZRV_TANGENT, 0.0, l4, nl4, x2, nx2));
    ds.push_back(constrain(ZRV_COINCIDENT, 0.0, p, np, e, ne));
    ds.push_back(constrain(ZRV_COINCIDENT, 0.0, p2, np2, e, ne));
    ds.push_back(constrain(ZRV_PARALLEL, 0.0, e, ne, l1, nl1));
  }
  FakeGeometry *l1 = nullptr, *x = nullptr, *p = nullptr, *x2 = nullptr, *p2 = nullptr, *e = nullptr, *l4 = nullptr;
  ZRV2_g_node *nl1 = nullptr, *nx = nullptr, *np = nullptr, *nx2 = nullptr, *np2 = nullptr, *ne = nullptr,
              *nl4 = nullptr;
  std::vector<ZRV2_d_node*> ds;
};

TEST_F(TangentLinePairTest, SameSideTangentOfTwoCirclesBecomesParallel) {
  build(false);
  evaluate();
  EXPECT_GE(observer.changes[zrv2_loop_position(38)], 1);
  // With L4 parallel to L1, its tangency to X2 follows from the rest: that one goes, nothing else.
  for (std::size_t i = 0; i < ds.size(); ++i) EXPECT_EQ(observer.released(ds[i]), i == 5) << i;
  // The sketch as solved: both circles on L1 and L4, centres on E, L4 parallel to L1.
  EXPECT_NEAR(std::fabs(cross_of(l4, l1)), 0.0, kTol);
  EXPECT_NEAR(off_line(x2, l1), x2->radius, kTol);
  EXPECT_NEAR(off_line(x2, l4), x2->radius, kTol);
  EXPECT_NEAR(off_line(x, l4), x->radius, kTol);
  EXPECT_NEAR(off_line(p2, e), 0.0, kTol);
  EXPECT_NEAR(x2->radius, 2.0, kTol);
}

// Near miss: L4 crosses between the circles; no PARALLEL is implied and nothing is added.
TEST_F(TangentLinePairTest, CrossingTangentGetsNothing) {
  build(true);
  evaluate();
  EXPECT_EQ(observer.changes[zrv2_loop_position(38)], 0);
  for (std::size_t i = 0; i < ds.size(); ++i) EXPECT_FALSE(observer.released(ds[i])) << i;
}

}  // namespace

// Two equal circles touching a fixed circle X, their centres on a line L12 given perpendicular to a
// fixed line A through X's centre: the centres lie at one distance from X's centre on a line across
// A, so the circles are mirror images about A, and the loop states it (a SYMMETRIC about A). Drawn
// on one side of A (both contacts on one side) they are no such pair: nothing is stated. Either way
// the sketch solves as measured here.
TEST_F(TangentLinePairTest, EqualCirclesAcrossAnAxisThroughTheCentreAreMirrored) {
  for (bool across : {true, false}) {
    SCOPED_TRACE(across);
    FakeGeometry* const ax = app.add_line(0, 0, 0, 1);
    FakeGeometry* const xc = app.add_circle(0, 0, 5);
    FakeGeometry* const pc = app.add_point(0, 0);
    FakeGeometry* const c1 = app.add_circle(across ? -7.3 : 4.5, 0.4, 2.1);
    FakeGeometry* const c2 = app.add_circle(7.1, across ? -0.3 : 5.6, 1.9);
    FakeGeometry* const p1 = app.add_point(c1->x, c1->y);
    FakeGeometry* const p2 = app.add_point(c2->x, c2->y);
    FakeGeometry* const l12 = app.add_line(p1->x, p1->y, p2->x - p1->x, p2->y - p1->y);
    ZRV2_g_node* const nax = add(ax, true);
    ZRV2_g_node* const nxc = add(xc, true);
    ZRV2_g_node* const npc = add(pc, true);
    ZRV2_g_node* const nc1 = add(c1);
    ZRV2_g_node* const nc2 = add(c2);
    ZRV2_g_node* const np1 = add(p1);
    ZRV2_g_node* const np2 = add(p2);
    ZRV2_g_node* const nl12 = add(l12);
    constrain(ZRV_CONCENTRIC, 0.0, pc, npc, xc, nxc);
    constrain(ZRV_COINCIDENT, 0.0, pc, npc, ax, nax);
    constrain(ZRV_CONCENTRIC, 0.0, p1, np1, c1, nc1);
    constrain(ZRV_CONCENTRIC, 0.0, p2, np2, c2, nc2);
    constrain(ZRV_TANGENT, 0.0, xc, nxc, c1, nc1);
    constrain(ZRV_TANGENT, 0.0, xc, nxc, c2, nc2);
    constrain(ZRV_EQUAL_RADIUS, 0.0, c1, nc1, c2, nc2);
    constrain(ZRV_COINCIDENT, 0.0, p1, np1, l12, nl12);
    constrain(ZRV_COINCIDENT, 0.0, p2, np2, l12, nl12);
    constrain(ZRV_PERPENDICULAR, 0.0, l12, nl12, ax, nax);
    evaluate();
    EXPECT_EQ(observer.changes[zrv2_loop_position(55)] >= 1, across);
    // Touching from outside or from inside.
    for (const FakeGeometry* c : {c1, c2}) EXPECT_NEAR(std::fabs(std::hypot(c->x, c->y) - 5.0), c->radius, kTol);
    EXPECT_NEAR(c1->radius, c2->radius, kTol);
    EXPECT_NEAR(std::fabs(l12->dx * ax->dx + l12->dy * ax->dy), 0.0, kTol);
    if (across) {
      EXPECT_NEAR(c1->x, -c2->x, kTol);
      EXPECT_NEAR(c1->y, c2->y, kTol);
    }
    clear();
  }
}
