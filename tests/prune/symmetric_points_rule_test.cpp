// A point mirrored about two perpendicular axes, built through the ZRV_ interface: P about the
// vertical axis to N, N about the horizontal axis to M (so M is P turned half a turn about the
// crossing). A circle through P touches the horizontal line through P; a circle through M touches the
// horizontal line through M; the vertical line through the first centre mirrors to the vertical line
// through -x, and the second centre lying on it follows from the double symmetry: that coincidence
// is pruned and the sketch solves from moved starts. With axes that are not perpendicular nothing is
// pruned.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }
double off_line(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx);
}

class SymmetricPointsTest : public zrv_test::PruneSketch {
 protected:
  // `tilt` turns the second axis away from the horizontal (0: perpendicular axes).
  void build(double tilt) {
    x1 = app.add_line(0, 0, 0, 1);
    x2 = app.add_line(0, 0, std::cos(tilt), std::sin(tilt));
    p = app.add_point(2, 1);
    n = app.add_point(-1.7, 1.2);
    m = app.add_point(-2.3, -0.8);
    g = app.add_line(1.8, 1.1, 1, 0.05);
    g2 = app.add_line(-2.1, -1.1, 1, -0.04);
    k = app.add_circle(2.1, 2.2, 0.9);
    i = app.add_circle(-1.9, -2.1, 1.1);
    e = app.add_point(2.2, 2.1);
    l = app.add_point(-2.2, -1.9);
    o = app.add_line(2.1, 0, 0.03, 1);
    o2 = app.add_line(-1.8, 0, -0.02, 1);
    nx1 = add(x1, true);
    nx2 = add(x2, true);
    np = add(p, true);
    for (auto [geometry, node] : {std::pair{n, &nn},
                                  {m, &nm},
                                  {g, &ng},
                                  {g2, &ng2},
                                  {k, &nk},
                                  {i, &ni},
                                  {e, &ne},
                                  {l, &nl},
                                  {o, &no},
                                  {o2, &no2}})
      *node = add(geometry);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p, n), np, nn, nx1), nullptr);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, n, m), nn, nm, nx2), nullptr);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, o, o2), no, no2, nx1), nullptr);
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, k), nk), nullptr);
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.5, i), ni), nullptr);
    constrain(ZRV_PERPENDICULAR, 0.0, g, ng, x1, nx1);
    constrain(ZRV_PARALLEL, 0.0, g2, ng2, g, ng);
    p_on_g = constrain(ZRV_COINCIDENT, 0.0, p, np, g, ng);
    m_on_g2 = constrain(ZRV_COINCIDENT, 0.0, m, nm, g2, ng2);
    constrain(ZRV_COINCIDENT, 0.0, p, np, k, nk);
    constrain(ZRV_COINCIDENT, 0.0, m, nm, i, ni);
    constrain(ZRV_TANGENT, 0.0, k, nk, g, ng);
    constrain(ZRV_TANGENT, 0.0, i, ni, g2, ng2);
    constrain(ZRV_CONCENTRIC, 0.0, e, ne, k, nk);
    constrain(ZRV_CONCENTRIC, 0.0, l, nl, i, ni);
    constrain(ZRV_PARALLEL, 0.0, o, no, x1, nx1);
    e_on_o = constrain(ZRV_COINCIDENT, 0.0, e, ne, o, no);
    l_on_image = constrain(ZRV_COINCIDENT, 0.0, l, nl, o2, no2);
  }

  FakeGeometry *x1, *x2, *p, *n, *m, *g, *g2, *k, *i, *e, *l, *o, *o2;
  ZRV2_g_node *nx1, *nx2, *np, *nn, *nm, *ng, *ng2, *nk, *ni, *ne, *nl, *no, *no2;
  ZRV2_d_node *p_on_g = nullptr, *m_on_g2 = nullptr, *e_on_o = nullptr, *l_on_image = nullptr;
};

}  // namespace

TEST_F(SymmetricPointsTest, SecondCentreOnTheMirroredLineIsPrunedAndTheSketchSolves) {
  build(0.0);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(observer.status(l_on_image), PRUNED);
  // P on G may go: N lies on G too (G is square to the first axis), and the horizontal lines are a
  // mirror pair about the second axis, which repeats it. It is measured below.
  for (ZRV2_d_node* d : {m_on_g2, e_on_o}) EXPECT_FALSE(observer.released(d));
  EXPECT_EQ(ZRV_status_d(h, l_on_image), D_SOLVED);
  // Measured: M is P turned half a turn, the circles pass through P and M and touch the
  // horizontal lines there, and the second centre lies on the mirrored line.
  EXPECT_NEAR(m->x, -2.0, kTol);
  EXPECT_NEAR(m->y, -1.0, kTol);
  EXPECT_NEAR(distance(p, k), 1.0, kTol);
  EXPECT_NEAR(distance(m, i), 1.5, kTol);
  EXPECT_NEAR(off_line(k, g), 1.0, kTol);
  EXPECT_NEAR(off_line(i, g2), 1.5, kTol);
  EXPECT_NEAR(k->x, 2.0, kTol);
  EXPECT_NEAR(i->x, -2.0, kTol);
  EXPECT_NEAR(off_line(p, g), 0.0, kTol);
  EXPECT_NEAR(off_line(m, g2), 0.0, kTol);
  EXPECT_NEAR(off_line(l, o2), 0.0, kTol);
  EXPECT_NEAR(off_line(e, o), 0.0, kTol);
}

TEST_F(SymmetricPointsTest, AxesThatAreNotPerpendicularPruneNothing) {
  build(0.3);
  evaluate();
  for (ZRV2_d_node* d : {p_on_g, m_on_g2, e_on_o, l_on_image}) EXPECT_FALSE(observer.released(d));
}
