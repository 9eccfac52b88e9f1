// Midpoints with a constraint too many, built through the ZRV_ interface and solved from moved
// starts. A redundant midpoint (stated twice, or between two points already made one) is taken
// out of the solve and the rest lands where it must; a midpoint that contradicts the rest (its
// point held on one end of two distinct fixed points) is reported, and the consistent rest solves.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/d_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class MidpointOverDefinitionTest : public zrv_test::PruneSketch {
 protected:
  ZRV2_d_node* midpoint(FakeGeometry* e1, ZRV2_g_node* n1, FakeGeometry* e2, ZRV2_g_node* n2, ZRV2_g_node* m) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_MIDPOINT, 0.0, e1, e2), n1, n2, m);
    EXPECT_NE(d, nullptr);
    return d;
  }
};

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

}  // namespace

// The same midpoint stated twice (once with its ends swapped) on a point held on the segment's
// line: one star goes, both midpoints report solved and the point lands half way.
TEST_F(MidpointOverDefinitionTest, MidpointStatedTwiceSolvesOnce) {
  FakeGeometry* const a = app.add_point(0, 0);
  FakeGeometry* const b = app.add_point(60, 20);
  FakeGeometry* const line = app.add_line(0, 0, 3, 1);
  FakeGeometry* const m = app.add_point(24, 13);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b, true);
  ZRV2_g_node* const nl = add(line, true);
  ZRV2_g_node* const nm = add(m);
  ZRV2_d_node* const on = constrain(ZRV_COINCIDENT, 0.0, m, nm, line, nl);
  ZRV2_d_node* const first = midpoint(a, na, b, nb, nm);
  ZRV2_d_node* const second = midpoint(b, nb, a, na, nm);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(ZRV_status_d(h, on), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, first), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, second), D_SOLVED);
  EXPECT_NEAR(m->x, 30.0, 1e-9);
  EXPECT_NEAR(m->y, 10.0, 1e-9);
}

// A free point made one with a fixed end and held as the midpoint of that end and another point
// coincident with it: the ends are one point, the midpoint is implied and goes, and the free points
// land on the fixed one.
TEST_F(MidpointOverDefinitionTest, MidpointOfTwoPointsMadeOneIsImplied) {
  FakeGeometry* const a = app.add_point(5, 5);
  FakeGeometry* const b = app.add_point(7, 3);
  FakeGeometry* const m = app.add_point(4, 8);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nm = add(m);
  ZRV2_d_node* const same = constrain(ZRV_COINCIDENT, 0.0, b, nb, a, na);
  ZRV2_d_node* const onto = constrain(ZRV_COINCIDENT, 0.0, m, nm, a, na);
  ZRV2_d_node* const mid = midpoint(a, na, b, nb, nm);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(ZRV_status_d(h, same), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, onto), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, mid), D_SOLVED);
  EXPECT_NEAR(distance(a, b), 0.0, 1e-9);
  EXPECT_NEAR(distance(a, m), 0.0, 1e-9);
}

// The midpoint of two distinct fixed points held on one of them: the configuration contradicts
// itself, so the midpoint and its point are marked not resolvable and left where they are, neither
// the midpoint nor the coincidence is reported solved, and the rest of the model, a point held at a
// distance from A on a fixed line, solves.
TEST_F(MidpointOverDefinitionTest, MidpointHeldOnAnEndOfTwoFixedPointsIsReportedAndTheRestSolves) {
  FakeGeometry* const a = app.add_point(0, 0);
  FakeGeometry* const b = app.add_point(10, 0);
  FakeGeometry* const m = app.add_point(3, 4);
  FakeGeometry* const axis = app.add_line(0, -5, 1, 0);
  FakeGeometry* const p = app.add_point(2, -4);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b, true);
  ZRV2_g_node* const nm = add(m);
  ZRV2_g_node* const nx = add(axis, true);
  ZRV2_g_node* const np = add(p);
  ZRV2_d_node* const onto = constrain(ZRV_COINCIDENT, 0.0, m, nm, a, na);
  ZRV2_d_node* const mid = midpoint(a, na, b, nb, nm);
  ZRV2_d_node* const on_axis = constrain(ZRV_COINCIDENT, 0.0, p, np, axis, nx);
  ZRV2_d_node* const apart = constrain(ZRV_DISTANCE, 13.0, a, na, p, np);
  evaluate();
  EXPECT_EQ(mid->status, NOT_RESOLVABLE);
  EXPECT_NE(ZRV_status_d(h, mid), D_SOLVED);
  EXPECT_NE(ZRV_status_d(h, onto), D_SOLVED);
  EXPECT_NE(ZRV_status_g(h, nm), G_WELL_DEFINED);
  EXPECT_NE(ZRV_status_g(h, nm), G_UNDER_DEFINED);
  EXPECT_EQ(m->x, 3.0);
  EXPECT_EQ(m->y, 4.0);
  EXPECT_EQ(ZRV_status_d(h, on_axis), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, apart), D_SOLVED);
  EXPECT_NEAR(p->y, -5.0, 1e-9);
  EXPECT_NEAR(distance(a, p), 13.0, 1e-9);
}
