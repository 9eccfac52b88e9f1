// The shared-axis pass of the symmetry rule through the ZRV_ interface, solved from moved starts:
// a point pair and a circle pair mirrored about one axis, with the first point and the first
// circle's centre in one location class (the point coincides with a helper point that the circle
// is centred on). A reflection maps one position to one position, so the partners share a position
// too: CONCENTRIC is added between them (the mirrored-constraint pass reaches it first through the
// identity of the two points, the shared-axis pass by the location class), the circles' symmetry is
// then implied and released in the tail, and the sketch solves. Near miss: the helper point apart
// from the first point relates nothing.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;
using zrv_test::reflect;

class SharedAxisTest : public zrv_test::SymmetrySketch {
 protected:
  void build(bool shared_position) {
    x = app.add_line(0, 0, 0, 1);
    p1 = app.add_point(2, 1);
    p2 = app.add_point(-2.3, 1.2);
    q = app.add_point(2.1, 1.1);
    c1 = app.add_circle(2.2, 0.9, 1.0);
    c2 = app.add_circle(-1.7, 1.3, 1.2);
    ZRV2_g_node* const nx = add(x, true);
    ZRV2_g_node* const n_p1 = add(p1, true);
    ZRV2_g_node* const n_p2 = add(p2);
    ZRV2_g_node* const nq = add(q);
    ZRV2_g_node* const n_c1 = add(c1);
    ZRV2_g_node* const n_c2 = add(c2);
    points = mirror(p1, n_p1, p2, n_p2, nx);
    circles = mirror(c1, n_c1, c2, n_c2, nx);
    if (shared_position) on_point = constrain(ZRV_COINCIDENT, 0.0, p1, n_p1, q, nq);
    else on_point = constrain(ZRV_DISTANCE, 1.5, p1, n_p1, q, nq);
    centred = constrain(ZRV_CONCENTRIC, 0.0, q, nq, c1, n_c1);
  }
  int rule_changes() const {
    const auto it = watcher.changes.find(zrv2_loop_position(35));
    return it != watcher.changes.end() ? it->second : 0;
  }
  // C2 is C1's mirror image.
  void expect_circles_mirrored() {
    double rx = 0.0, ry = 0.0;
    reflect(x, c1->x, c1->y, rx, ry);
    EXPECT_NEAR(c2->x, rx, 1e-8);
    EXPECT_NEAR(c2->y, ry, 1e-8);
    EXPECT_NEAR(c2->radius, c1->radius, 1e-8);
  }

  FakeGeometry *x = nullptr, *p1 = nullptr, *p2 = nullptr, *q = nullptr, *c1 = nullptr, *c2 = nullptr;
  ZRV2_d_node *points = nullptr, *circles = nullptr, *on_point = nullptr, *centred = nullptr;
};

}  // namespace

TEST_F(SharedAxisTest, PartnersOfCoLocatedGeometriesShareTheirPosition) {
  build(true);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_GE(rule_changes(), 1);
  EXPECT_EQ(watcher.state(circles), 0);
  for (ZRV2_d_node* d : {on_point, centred}) EXPECT_FALSE(watcher.released(d));
  for (ZRV2_d_node* d : {points, circles, on_point, centred}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  // Measured: C1 centred on P1 (through Q), C2 its mirror image centred on P2, P2 P1's image.
  double rx = 0.0, ry = 0.0;
  reflect(x, p1->x, p1->y, rx, ry);
  EXPECT_NEAR(p2->x, rx, 1e-8);
  EXPECT_NEAR(p2->y, ry, 1e-8);
  EXPECT_NEAR(std::hypot(c1->x - p1->x, c1->y - p1->y), 0.0, 1e-8);
  EXPECT_NEAR(std::hypot(c2->x - p2->x, c2->y - p2->y), 0.0, 1e-8);
  expect_circles_mirrored();
}

TEST_F(SharedAxisTest, ApartPositionsRelateNothing) {
  build(false);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(rule_changes(), 0);
  EXPECT_EQ(watcher.state(points), 3);
  EXPECT_EQ(watcher.state(circles), 3);
  for (ZRV2_d_node* d : {points, circles, on_point, centred}) EXPECT_FALSE(watcher.released(d));
  EXPECT_NEAR(std::hypot(q->x - p1->x, q->y - p1->y), 1.5, 1e-8);
  expect_circles_mirrored();
}
