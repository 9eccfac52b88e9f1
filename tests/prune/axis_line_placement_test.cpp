// Axis lines of symmetry stars, built through the ZRV_ interface and solved from moved starts. The
// axis of two fixed points is their perpendicular bisector and the axis of two fixed lines their
// bisector, also when the axis is one line with a second free line. Two axes of one mirrored pair are
// made one by the symmetry rule, and two axis lines whose stars mirror one fixed pair are joined by
// the symmetric geometry rule; each sketch solves, measured here. Pairs that differ keep their axes
// apart.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/over_definition_pass.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

// Distance of (x, y) from the line.
double off_line(double x, double y, const FakeGeometry* l) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx);
}

// The line is the perpendicular bisector of (ax, ay) and (bx, by).
void expect_bisector(const FakeGeometry* l, double ax, double ay, double bx, double by) {
  EXPECT_NEAR(off_line(0.5 * (ax + bx), 0.5 * (ay + by), l), 0.0, kTol) << l->name;
  EXPECT_NEAR(l->dx * (bx - ax) + l->dy * (by - ay), 0.0, kTol) << l->name;
}

class AxisLineSketch : public zrv_test::PruneSketch {
 protected:
  ZRV2_d_node* symmetric(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* nx) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, nx);
    EXPECT_NE(d, nullptr);
    return d;
  }
  int changes_at(int loop) const {
    const auto it = observer.changes.find(zrv2_loop_position(loop));
    return it != observer.changes.end() ? it->second : 0;
  }
};

}  // namespace

// Two fixed points mirrored about a free axis; the axis alone, or made one with a second free line
// (which before left both lines unplaced and reported not consistent).
TEST_F(AxisLineSketch, AxisOfTwoFixedPointsIsTheirBisector) {
  for (const bool joined : {false, true}) {
    SCOPED_TRACE(joined ? "axis coincident with a second line" : "axis alone");
    FakeGeometry* const n = app.add_point(0, 0);
    FakeGeometry* const p = app.add_point(4.2, 0.3);
    FakeGeometry* const axis = app.add_line(1.9, -0.4, -0.08, 1, "axis");
    FakeGeometry* const other = app.add_line(2.1, 0.5, 0.05, 1, "other");
    ZRV2_g_node* const nn = add(n, true);
    ZRV2_g_node* const np = add(p, true);
    ZRV2_g_node* const na = add(axis);
    ZRV2_g_node* const no = add(other);
    ZRV2_d_node* const mirror = symmetric(n, nn, p, np, na);
    ZRV2_d_node* const together = joined ? constrain(ZRV_COINCIDENT, 0.0, other, no, axis, na) : nullptr;
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_d(h, mirror), D_SOLVED);
    EXPECT_EQ(ZRV_status_g(h, na), G_WELL_DEFINED);
    expect_bisector(axis, 0, 0, 4.2, 0.3);
    if (joined) {
      EXPECT_EQ(ZRV_status_d(h, together), D_SOLVED);
      EXPECT_EQ(ZRV_status_g(h, no), G_WELL_DEFINED);
      expect_bisector(other, 0, 0, 4.2, 0.3);
    }
    clear();
  }
}

// Two fixed lines crossing at (1, 1) at right angles, mirrored about a free axis: the axis is one of
// their bisectors through the crossing, the one nearer its start.
TEST_F(AxisLineSketch, AxisOfTwoFixedLinesIsTheirBisector) {
  FakeGeometry* const first = app.add_line(1, 1, 1, 0);
  FakeGeometry* const second = app.add_line(1, 1, 0, 1);
  FakeGeometry* const axis = app.add_line(1.3, 1.1, 1, 0.8);
  ZRV2_g_node* const nf = add(first, true);
  ZRV2_g_node* const ns = add(second, true);
  ZRV2_g_node* const na = add(axis);
  ZRV2_d_node* const mirror = symmetric(first, nf, second, ns, na);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(ZRV_status_d(h, mirror), D_SOLVED);
  EXPECT_NEAR(off_line(1, 1, axis), 0.0, kTol);
  EXPECT_NEAR(std::fabs(axis->dx), std::sqrt(0.5), kTol);
  EXPECT_NEAR(axis->dx * axis->dy, 0.5, kTol) << "the bisector along (1, 1)";
}

// A point N mirrored onto one image P about two free axes: the axes are made one (the symmetry rule
// reports the change) and both lie on the bisector of N and P. P is held by a fixed line and a
// distance, so no fixed geometry stands for it and the axis lines' own pass does not apply. With a
// second, different image about the second axis the axes are not one: each is the bisector of its
// own pair.
TEST_F(AxisLineSketch, TwoAxesOfOnePairAreMadeOne) {
  const double reach = std::hypot(4.2, 0.3);
  for (const bool one_pair : {true, false}) {
    SCOPED_TRACE(one_pair ? "one pair about both axes" : "a second image about the second axis");
    FakeGeometry* const n = app.add_point(0, 0);
    FakeGeometry* const ground = app.add_line(0, 0.3, 1, 0);
    FakeGeometry* const p = app.add_point(4.0, 0.5);
    FakeGeometry* const q = app.add_point(3.9, -1.2);
    FakeGeometry* const a = app.add_line(2.1, 0.5, 0.05, 1, "a");
    FakeGeometry* const b = app.add_line(1.9, -0.4, -0.08, 1, "b");
    ZRV2_g_node* const nn = add(n, true);
    ZRV2_g_node* const ng = add(ground, true);
    ZRV2_g_node* const np = add(p);
    ZRV2_g_node* const nq = add(q, true);
    ZRV2_g_node* const na = add(a);
    ZRV2_g_node* const nb = add(b);
    constrain(ZRV_COINCIDENT, 0.0, p, np, ground, ng);
    constrain(ZRV_DISTANCE, reach, p, np, n, nn);
    ZRV2_d_node* const first = symmetric(n, nn, p, np, na);
    ZRV2_d_node* const second = one_pair ? symmetric(n, nn, p, np, nb) : symmetric(n, nn, q, nq, nb);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(changes_at(35) >= 1, one_pair);
    for (ZRV2_d_node* d : {first, second}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_NEAR(p->x, 4.2, kTol);
    EXPECT_NEAR(p->y, 0.3, kTol);
    expect_bisector(a, 0, 0, 4.2, 0.3);
    if (one_pair) expect_bisector(b, 0, 0, 4.2, 0.3);
    else expect_bisector(b, 0, 0, 3.9, -1.2);
    clear();
  }
}

// Two axis lines whose stars mirror points held on one fixed pair are one line: the symmetric
// geometry rule joins them and the sketch solves with both on the bisector. Held on two different
// pairs the lines are not joined.
TEST_F(AxisLineSketch, AxisLinesPlacedByOneFixedPairAreJoined) {
  for (const bool same_pair : {true, false}) {
    SCOPED_TRACE(same_pair ? "one fixed pair" : "two fixed pairs");
    FakeGeometry* const p1 = app.add_point(2, 1);
    FakeGeometry* const p2 = app.add_point(-2, 1);
    FakeGeometry* const p3 = app.add_point(3, 1);
    FakeGeometry* const p4 = app.add_point(-1, 1);
    FakeGeometry* const x1 = app.add_line(0.3, 0, 0.05, 0.998749, "x1");
    FakeGeometry* const x2 = app.add_line(-0.2, 0, -0.04, 0.9992, "x2");
    FakeGeometry* const a1 = app.add_point(2.2, 1.1);
    FakeGeometry* const b1 = app.add_point(-1.8, 0.9);
    FakeGeometry* const a2 = app.add_point(1.9, 1.2);
    FakeGeometry* const b2 = app.add_point(-2.1, 1.1);
    ZRV2_g_node* const n1 = add(p1, true);
    ZRV2_g_node* const n2 = add(p2, true);
    ZRV2_g_node* const n3 = add(p3, true);
    ZRV2_g_node* const n4 = add(p4, true);
    ZRV2_g_node* const nx1 = add(x1);
    ZRV2_g_node* const nx2 = add(x2);
    ZRV2_g_node* const na1 = add(a1);
    ZRV2_g_node* const nb1 = add(b1);
    ZRV2_g_node* const na2 = add(a2);
    ZRV2_g_node* const nb2 = add(b2);
    constrain(ZRV_COINCIDENT, 0.0, a1, na1, p1, n1);
    constrain(ZRV_COINCIDENT, 0.0, b1, nb1, p2, n2);
    constrain(ZRV_COINCIDENT, 0.0, a2, na2, same_pair ? p1 : p3, same_pair ? n1 : n3);
    constrain(ZRV_COINCIDENT, 0.0, b2, nb2, same_pair ? p2 : p4, same_pair ? n2 : n4);
    ZRV2_d_node* const first = symmetric(a1, na1, b1, nb1, nx1);
    ZRV2_d_node* const second = symmetric(a2, na2, b2, nb2, nx2);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(changes_at(23) >= 1, same_pair);
    for (ZRV2_d_node* d : {first, second}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    expect_bisector(x1, 2, 1, -2, 1);
    if (same_pair) expect_bisector(x2, 2, 1, -2, 1);
    else expect_bisector(x2, 3, 1, -1, 1);
    clear();
  }
}
