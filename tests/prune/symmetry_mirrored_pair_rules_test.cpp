// The mirrored-constraint pass of the symmetry rule through the ZRV_ interface, solved from moved
// starts: a point and a circle mirrored about one axis, the circle centred on the point. The pass
// carries the CONCENTRIC across to the images; the circles' symmetry then repeats what the points'
// symmetry and the two centres say, the tail releases it, and the sketch solves with the image circle
// centred on the image point. Near miss: the circles mirrored about another axis carry nothing.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;
using zrv_test::reflect;

class MirroredConstraintsTest : public zrv_test::SymmetrySketch {
 protected:
  // A fixed vertical axis, P1 and its image P2, C1 and its image C2 (about `n_circle_axis`, the same
  // axis unless given), C1 centred on P1. Every free start is moved.
  void build(ZRV2_g_node* n_circle_axis = nullptr) {
    x = app.add_line(0, 0, 0, 1);
    p1 = app.add_point(2, 1);
    p2 = app.add_point(-2.3, 1.2);
    c1 = app.add_circle(2.2, 0.9, 1.0);
    c2 = app.add_circle(-1.7, 1.3, 1.2);
    nx = add(x, true);
    n_p1 = add(p1, true);
    n_p2 = add(p2);
    n_c1 = add(c1);
    n_c2 = add(c2);
    points = mirror(p1, n_p1, p2, n_p2, nx);
    circles = mirror(c1, n_c1, c2, n_c2, n_circle_axis != nullptr ? n_circle_axis : nx);
    centred = constrain(ZRV_CONCENTRIC, 0.0, p1, n_p1, c1, n_c1);
  }
  int rule_changes() const {
    const auto it = watcher.changes.find(zrv2_loop_position(35));
    return it != watcher.changes.end() ? it->second : 0;
  }

  FakeGeometry *x = nullptr, *p1 = nullptr, *p2 = nullptr, *c1 = nullptr, *c2 = nullptr;
  ZRV2_g_node *nx = nullptr, *n_p1 = nullptr, *n_p2 = nullptr, *n_c1 = nullptr, *n_c2 = nullptr;
  ZRV2_d_node *points = nullptr, *circles = nullptr, *centred = nullptr;
};

}  // namespace

TEST_F(MirroredConstraintsTest, CentreOnAMirroredPointIsCarriedToTheImages) {
  build();
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_GE(rule_changes(), 1);
  // The circles' symmetry is implied by the points' symmetry and the two centres: released in the
  // tail; the points' symmetry and the user's centre stay.
  EXPECT_EQ(watcher.state(circles), 0);
  EXPECT_GE(watcher.fell_at(circles), tail(0));
  EXPECT_EQ(watcher.state(points), 3);
  EXPECT_FALSE(watcher.released(centred));
  for (ZRV2_d_node* d : {points, circles, centred}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  // Measured: P2 mirrors P1, C1 is centred on P1 and C2 on P2, with C1's radius.
  double rx = 0.0, ry = 0.0;
  reflect(x, p1->x, p1->y, rx, ry);
  EXPECT_NEAR(p2->x, rx, 1e-8);
  EXPECT_NEAR(p2->y, ry, 1e-8);
  EXPECT_NEAR(std::hypot(c1->x - p1->x, c1->y - p1->y), 0.0, 1e-8);
  EXPECT_NEAR(std::hypot(c2->x - p2->x, c2->y - p2->y), 0.0, 1e-8);
  EXPECT_NEAR(c2->radius, c1->radius, 1e-8);
}

// The circles are mirror images about a second (fixed, horizontal) axis: the points' symmetry and
// the circles' have no axis in common, nothing is carried and both stars stay whole.
TEST_F(MirroredConstraintsTest, CirclesMirroredAboutAnotherAxisCarryNothing) {
  FakeGeometry* const y = app.add_line(0, -4, 1, 0);
  ZRV2_g_node* const ny = add(y, true);
  build(ny);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(rule_changes(), 0);
  EXPECT_EQ(watcher.state(points), 3);
  EXPECT_EQ(watcher.state(circles), 3);
  for (ZRV2_d_node* d : {points, circles, centred}) EXPECT_FALSE(watcher.released(d));
  double rx = 0.0, ry = 0.0;
  reflect(y, c1->x, c1->y, rx, ry);
  EXPECT_NEAR(c2->x, rx, 1e-8);
  EXPECT_NEAR(c2->y, ry, 1e-8);
  EXPECT_NEAR(std::hypot(c1->x - p1->x, c1->y - p1->y), 0.0, 1e-8);
}

// Co-located pairs: a circle centred on a point and a circle centred on the point's mirror image.
// With their radii equal the two circles are mirror images already: the pass pairs them, the
// repeated radius equality and the new star are released as implied and the sketch solves. With
// radii of two classes nothing is paired.
TEST_F(MirroredConstraintsTest, CirclesCentredOnMirroredPointsArePairedOnlyWithEqualRadii) {
  for (const bool equal : {true, false}) {
    SCOPED_TRACE(equal ? "equal radii" : "radii of two classes");
    x = app.add_line(0, 0, 0, 1);
    p1 = app.add_point(2, 1);
    p2 = app.add_point(-2.3, 1.2);
    c1 = app.add_circle(2.2, 0.9, 1.0);
    c2 = app.add_circle(-1.7, 1.3, 1.2);
    nx = add(x, true);
    n_p1 = add(p1, true);
    n_p2 = add(p2);
    n_c1 = add(c1);
    n_c2 = add(c2);
    points = mirror(p1, n_p1, p2, n_p2, nx);
    ZRV2_d_node* const first_centre = constrain(ZRV_CONCENTRIC, 0.0, p1, n_p1, c1, n_c1);
    ZRV2_d_node* const second_centre = constrain(ZRV_CONCENTRIC, 0.0, p2, n_p2, c2, n_c2);
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.5, c1), n_c1), nullptr);
    if (equal) constrain(ZRV_EQUAL_RADIUS, 0.0, c1, n_c1, c2, n_c2);
    else ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 0.5, c2), n_c2), nullptr);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(rule_changes() >= 1, equal);
    EXPECT_EQ(watcher.state(points), 3);
    for (ZRV2_d_node* d : {first_centre, second_centre}) {
      EXPECT_FALSE(watcher.released(d));
      EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    }
    // Measured: P2 mirrors P1, each circle sits on its point, with the radii asked for.
    double rx = 0.0, ry = 0.0;
    reflect(x, p1->x, p1->y, rx, ry);
    EXPECT_NEAR(std::hypot(p2->x - rx, p2->y - ry), 0.0, 1e-8);
    EXPECT_NEAR(std::hypot(c1->x - p1->x, c1->y - p1->y), 0.0, 1e-8);
    EXPECT_NEAR(std::hypot(c2->x - p2->x, c2->y - p2->y), 0.0, 1e-8);
    EXPECT_NEAR(c1->radius, 1.5, 1e-8);
    EXPECT_NEAR(c2->radius, equal ? 1.5 : 0.5, 1e-8);
    clear();
    watcher = zrv_test::StarWatcher();
  }
}
