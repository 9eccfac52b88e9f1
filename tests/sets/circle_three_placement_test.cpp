// Circles placed by three curve constraints: through or at distances from three points, tangent to
// or at distances from three lines.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "resolve/config_fixture.h"
#include "resolve/resolve_record.h"
#include "sets/circle_three_fit.h"

namespace {

using config_test::ConfigFixture;
using V = ZRV2_vector_2d;

const double kInradius = 4.0 - 2.0 * std::sqrt(2.0);  // right triangle with legs 4

struct PointCase {
  V p1, p2, p3;
  int expected;
  V centre;
  double radius;
};

TEST(CircleThroughPoints, CircumcircleOrRefusal) {
  const PointCase cases[] = {
      {V(0, 0), V(2, 0), V(0, 2), 2, V(1, 1), std::sqrt(2.0)},
      {V(-1, 5), V(3, 5), V(1, 7), 2, V(1, 5), 2.0},
      {V(0, 0), V(1, 1), V(2, 2), 0, V(), 0.0},      // collinear
      {V(0, 0), V(0, 0), V(2, 2), 0, V(), 0.0},      // coincident
      {V(0, 0), V(1, 0), V(2, 1e-14), 0, V(), 0.0},  // nearly collinear
      {V(0, 0), V(NAN, 0), V(0, 2), 0, V(), 0.0},    // not a number
  };
  for (const PointCase& c : cases) {
    V centre(-9, -9);
    double radius = -1.0;
    ASSERT_EQ(c.expected, zrv2_circle_through_points(c.p1, c.p2, c.p3, 1e-12, centre, radius));
    if (c.expected == 0) continue;
    EXPECT_NEAR(c.centre.x, centre.x, 1e-12);
    EXPECT_NEAR(c.centre.y, centre.y, 1e-12);
    EXPECT_NEAR(c.radius, radius, 1e-12);
  }
}

TEST(CircleTouchingLines, IncircleOffsetsAndParallelLines) {
  const double r2 = std::sqrt(0.5);
  // x = 0 (normal (-1, 0)), y = 0 (normal (0, 1)), x + y = 4 (normal (-r2, -r2)); the inside of the
  // triangle lies on sides -1, +1 and +1.
  const V q[3] = {V(0, 0), V(0, 0), V(4, 0)};
  const V u[3] = {V(0, 1), V(1, 0), V(-r2, r2)};
  const double side[3] = {-1, 1, 1};
  V centre;
  double radius = 0.0;
  const double zero[3] = {0, 0, 0};
  ASSERT_EQ(2, zrv2_circle_touching_lines(q, u, side, zero, 1e-12, centre, radius));
  EXPECT_NEAR(kInradius, radius, 1e-12);
  EXPECT_NEAR(kInradius, centre.x, 1e-12);
  EXPECT_NEAR(kInradius, centre.y, 1e-12);
  // Equal offsets keep the incentre and shrink the radius.
  const double half[3] = {0.5, 0.5, 0.5};
  ASSERT_EQ(2, zrv2_circle_touching_lines(q, u, side, half, 1e-12, centre, radius));
  EXPECT_NEAR(kInradius - 0.5, radius, 1e-12);
  EXPECT_NEAR(kInradius, centre.x, 1e-12);
  // Offsets larger than the inradius leave no circle.
  const double big[3] = {2, 2, 2};
  EXPECT_EQ(0, zrv2_circle_touching_lines(q, u, side, big, 1e-12, centre, radius));
  // Two parallel lines and one across: singular.
  const V qp[3] = {V(0, 0), V(0, 2), V(0, 0)};
  const V up[3] = {V(1, 0), V(-1, 0), V(0, 1)};
  const double sp[3] = {1, 1, 1};
  EXPECT_EQ(2, zrv2_circle_touching_lines(qp, up, sp, zero, 1e-12, centre, radius));
  const V uq[3] = {V(1, 0), V(1, 0), V(1, 0)};
  EXPECT_EQ(0, zrv2_circle_touching_lines(qp, uq, sp, zero, 1e-12, centre, radius));
}

class CircleFitTest : public ConfigFixture {
 protected:
  // Moves a copy of the circle's centre by the transform.
  static V moved_centre(ZRV2_geometry& g, const ZRV2_transform_2d& t) {
    V c;
    g.circle_center(c, 1);
    return V(c.x + t.tx, c.y + t.ty);
  }
  // The circle of start radius r0 moved by t has the centre and the radius given.
  static void expect_circle(ZRV2_geometry& g, double r0, const ZRV2_transform_2d& t, V centre, double radius) {
    const V moved = moved_centre(g, t);
    EXPECT_NEAR(centre.x, moved.x, 1e-9);
    EXPECT_NEAR(centre.y, moved.y, 1e-9);
    EXPECT_NEAR(radius, r0 + t.rc1, 1e-9);
  }
};

TEST_F(CircleFitTest, CircleThroughAndAroundThreePoints) {
  auto c = circle(1.2, 1.1, 0.2);
  auto p1 = point(0, 0);
  auto p2 = point(2, 0);
  auto p3 = point(0, 2);
  struct Case {
    double value;
    double radius;
  };
  // Points outside the current circle: the circle keeps them at the distance outside.
  for (const Case k : {Case{0.0, std::sqrt(2.0)}, Case{0.25, std::sqrt(2.0) - 0.25}}) {
    ZRV2_resolve_record r1(c.get(), p1.get(), nullptr), r2(c.get(), p2.get(), nullptr), r3(c.get(), p3.get(), nullptr);
    r1.value = r2.value = r3.value = k.value;
    ZRV2_transform_2d t;
    ASSERT_EQ(2, zrv2_circle_fit_ppp(r1, r2, r3, t));
    const V centre = moved_centre(*c, t);
    EXPECT_NEAR(1.0, centre.x, 1e-9);
    EXPECT_NEAR(1.0, centre.y, 1e-9);
    EXPECT_NEAR(k.radius, 0.2 + t.rc1, 1e-9);
  }
  // Points inside a large circle: the circle passes the distance beyond them.
  auto big = circle(1, 1, 5);
  ZRV2_resolve_record r1(big.get(), p1.get(), nullptr), r2(big.get(), p2.get(), nullptr),
      r3(big.get(), p3.get(), nullptr);
  r1.value = r2.value = r3.value = 0.5;
  ZRV2_transform_2d t;
  ASSERT_EQ(2, zrv2_circle_fit_ppp(r1, r2, r3, t));
  EXPECT_NEAR(std::sqrt(2.0) + 0.5, 5.0 + t.rc1, 1e-9);
}

TEST_F(CircleFitTest, PointFitRefusesCollinearPointsAndWrongKinds) {
  auto c = circle(0, 1, 0.5);
  auto p1 = point(0, 0);
  auto p2 = point(1, 0);
  auto p3 = point(3, 0);
  auto l = line(0, 0, 1, 0);
  ZRV2_resolve_record r1(c.get(), p1.get(), nullptr), r2(c.get(), p2.get(), nullptr), r3(c.get(), p3.get(), nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(0, zrv2_circle_fit_ppp(r1, r2, r3, t));
  ZRV2_resolve_record rl(c.get(), l.get(), nullptr);
  EXPECT_EQ(0, zrv2_circle_fit_ppp(r1, r2, rl, t));
  ZRV2_resolve_record not_circle(p1.get(), p2.get(), nullptr);
  EXPECT_EQ(0, zrv2_circle_fit_ppp(not_circle, r2, r3, t));
  EXPECT_EQ(0, zrv2_circle_fit_lll(r1, r2, r3, t));
  EXPECT_TRUE(t.is_identity(1e-12, 1e-12));
}

// Three points on one line still hold circles at given distances when the distances differ: the
// centre lies on the perpendicular through the middle point's foot. A circle that already stands
// at the three distances is kept where it is; asked for other distances it moves to a circle that
// meets all three.
TEST_F(CircleFitTest, CollinearPointsAtGivenDistances) {
  auto p1 = point(-4, 0);
  auto p2 = point(0, 0);
  auto p3 = point(4, 0);
  struct Case {
    const char* name;
    double v1, v2, v3;
  };
  const Case cases[] = {
      {"distances held", 4.0, 2.0, 4.0},
      {"middle distance larger", 4.0, 2.5, 4.0},
      {"middle distance smaller", 4.0, 1.5, 4.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto c = circle(0, 3, 1);
    ZRV2_resolve_record r1(c.get(), p1.get(), nullptr), r2(c.get(), p2.get(), nullptr), r3(c.get(), p3.get(), nullptr);
    r1.value = k.v1;
    r2.value = k.v2;
    r3.value = k.v3;
    ZRV2_transform_2d t;
    ASSERT_NE(0, zrv2_circle_fit_ppp(r1, r2, r3, t));
    const V centre = moved_centre(*c, t);
    const double radius = 1.0 + t.rc1;
    EXPECT_GT(radius, 0.0);
    EXPECT_NEAR(k.v1, std::hypot(centre.x + 4, centre.y) - radius, 1e-9);
    EXPECT_NEAR(k.v2, std::hypot(centre.x, centre.y) - radius, 1e-9);
    EXPECT_NEAR(k.v3, std::hypot(centre.x - 4, centre.y) - radius, 1e-9);
    if (k.v2 == 2.0) {
      EXPECT_TRUE(t.is_identity(1e-9, 1e-9));
    }
  }
}

TEST_F(CircleFitTest, CircleTangentToThreeLinesStaysOnItsSides) {
  auto a = line(0, 0, 0, 1);
  auto b = line(0, 0, 1, 0);
  auto h = line(4, 0, -1, 1);
  // A small circle inside the triangle becomes its incircle.
  auto c = circle(1.0, 0.8, 0.3);
  ZRV2_resolve_record r1(c.get(), a.get(), nullptr), r2(c.get(), b.get(), nullptr), r3(c.get(), h.get(), nullptr);
  ZRV2_transform_2d t;
  ASSERT_EQ(2, zrv2_circle_fit_lll(r1, r2, r3, t));
  V centre = moved_centre(*c, t);
  EXPECT_NEAR(kInradius, centre.x, 1e-9);
  EXPECT_NEAR(kInradius, centre.y, 1e-9);
  EXPECT_NEAR(kInradius, 0.3 + t.rc1, 1e-9);
  // A circle beyond the hypotenuse, in the corner region x > 0, y > 0: the excircle there.
  auto e = circle(5.0, 5.0, 1.0);
  ZRV2_resolve_record e1(e.get(), a.get(), nullptr), e2(e.get(), b.get(), nullptr), e3(e.get(), h.get(), nullptr);
  ZRV2_transform_2d te;
  ASSERT_EQ(2, zrv2_circle_fit_lll(e1, e2, e3, te));
  centre = moved_centre(*e, te);
  const double rex = 4.0 + 2.0 * std::sqrt(2.0);
  EXPECT_NEAR(rex, centre.x, 1e-9);
  EXPECT_NEAR(rex, centre.y, 1e-9);
  EXPECT_NEAR(rex, 1.0 + te.rc1, 1e-9);
}

TEST_F(CircleFitTest, CircleThroughTwoPointsTangentToALine) {
  auto line_y0 = line(0, 0, 1, 0);
  // Symmetric chord above the line: a single circle, centre (0, 5/4).
  {
    auto c = circle(0, 1, 0.5);
    auto p1 = point(-1, 2);
    auto p2 = point(1, 2);
    ZRV2_resolve_record r1(c.get(), p1.get(), nullptr), r2(c.get(), p2.get(), nullptr),
        r3(c.get(), line_y0.get(), nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(2, zrv2_circle_fit_ppl(r1, r2, r3, t));
    const V centre = moved_centre(*c, t);
    EXPECT_NEAR(0.0, centre.x, 1e-9);
    EXPECT_NEAR(1.25, centre.y, 1e-9);
    EXPECT_NEAR(1.25, 0.5 + t.rc1, 1e-9);
  }
  // A slanted chord has two circles; each start picks the one nearer to it, and both meet all
  // three conditions (a distance 0.5 from the line).
  auto p1 = point(0, 1);
  auto p2 = point(2, 3);
  double found_x[2];
  int k = 0;
  for (const V start : {V(-3, 4), V(5, 1)}) {
    auto c = circle(start.x, start.y, 1.0);
    ZRV2_resolve_record r1(c.get(), p1.get(), nullptr), r2(c.get(), p2.get(), nullptr),
        r3(c.get(), line_y0.get(), nullptr);
    r3.value = 0.5;
    ZRV2_transform_2d t;
    ASSERT_EQ(2, zrv2_circle_fit_ppl(r1, r2, r3, t));
    const V centre = moved_centre(*c, t);
    const double radius = 1.0 + t.rc1;
    EXPECT_NEAR(radius, std::hypot(centre.x, centre.y - 1), 1e-9);
    EXPECT_NEAR(radius, std::hypot(centre.x - 2, centre.y - 3), 1e-9);
    EXPECT_NEAR(radius + 0.5, centre.y, 1e-9);
    found_x[k++] = centre.x;
  }
  EXPECT_LT(found_x[0], found_x[1]);
}

TEST_F(CircleFitTest, CircleThroughAPointTangentToTwoLines) {
  // Lines x = 0 and y = 0, point (1, 2): circles of radius 1 and 5 in the first quadrant.
  auto p = point(1, 2);
  auto lx = line(0, 0, 0, 1);
  auto ly = line(0, 0, 1, 0);
  struct Case {
    V start;
    double radius;
  };
  for (const Case k : {Case{V(1, 1), 1.0}, Case{V(6, 5), 5.0}}) {
    auto c = circle(k.start.x, k.start.y, 0.5);
    ZRV2_resolve_record r1(c.get(), p.get(), nullptr), r2(c.get(), lx.get(), nullptr), r3(c.get(), ly.get(), nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(2, zrv2_circle_fit_pll(r1, r2, r3, t));
    const V centre = moved_centre(*c, t);
    EXPECT_NEAR(k.radius, centre.x, 1e-9);
    EXPECT_NEAR(k.radius, centre.y, 1e-9);
    EXPECT_NEAR(k.radius, 0.5 + t.rc1, 1e-9);
  }
  // Between the parallel lines x = 0 and x = 3 the centre runs on x = 1.5 with radius 1.5; through
  // (1, 2) it stands at y = 2 +- sqrt(2), the one nearer the start taken.
  auto lx2 = line(3, 0, 0, 1);
  for (const double start_y : {3.0, 1.0}) {
    auto cp = circle(1.5, start_y, 0.5);
    ZRV2_resolve_record p1(cp.get(), p.get(), nullptr), p2(cp.get(), lx.get(), nullptr),
        p3(cp.get(), lx2.get(), nullptr);
    ZRV2_transform_2d tp;
    ASSERT_EQ(2, zrv2_circle_fit_pll(p1, p2, p3, tp));
    const V centre = moved_centre(*cp, tp);
    EXPECT_NEAR(1.5, centre.x, 1e-9);
    EXPECT_NEAR(start_y > 2.0 ? 2.0 + std::sqrt(2.0) : 2.0 - std::sqrt(2.0), centre.y, 1e-9);
    EXPECT_NEAR(1.5, 0.5 + tp.rc1, 1e-9);
  }
  // A point on one of the lines: the circle touches that line at the point; the two circles through
  // a point off the lines have met in one, a limit placement (1).
  {
    auto on = point(0, 2);
    auto c = circle(1.5, 1.5, 0.5);
    ZRV2_resolve_record r1(c.get(), on.get(), nullptr), r2(c.get(), lx.get(), nullptr), r3(c.get(), ly.get(), nullptr);
    ZRV2_transform_2d t;
    EXPECT_EQ(1, zrv2_circle_fit_pll(r1, r2, r3, t));
    expect_circle(*c, 0.5, t, V(2.0, 2.0), 2.0);
  }
  // A point on the wrong side of the lines leaves no circle.
  auto c = circle(1, 1, 0.5);
  ZRV2_resolve_record r2(c.get(), lx.get(), nullptr);
  ZRV2_transform_2d t;
  auto far = point(-1, -2);
  ZRV2_resolve_record f1(c.get(), far.get(), nullptr), f3(c.get(), ly.get(), nullptr);
  EXPECT_EQ(0, zrv2_circle_fit_pll(f1, r2, f3, t));
  EXPECT_TRUE(t.is_identity(1e-12, 1e-12));
}

TEST_F(CircleFitTest, CircleThroughTwoPointsWithItsCentreHeld) {
  auto p1 = point(-1, 0);
  auto p2 = point(1, 0);
  auto axis = line(0, 0, 1, 0);
  auto anchor = point(0, 3);
  struct Case {
    ZRV2_geometry* centre_partner;
    double value;
    V start;
    double centre_y;
  };
  const Case cases[] = {
      {axis.get(), 2.0, V(0.2, 1.0), 2.0},    // centre 2 above the line
      {axis.get(), 2.0, V(0.2, -1.0), -2.0},  // below, as it started
      {anchor.get(), 1.0, V(0.0, 1.5), 2.0},  // nearer of (0, 2) and (0, 4)
      {anchor.get(), 1.0, V(0.0, 5.0), 4.0},
  };
  for (const Case& k : cases) {
    auto c = circle(k.start.x, k.start.y, 0.5);
    ZRV2_resolve_record r1(c.get(), p1.get(), nullptr), r2(c.get(), p2.get(), nullptr),
        r3(c.get(), k.centre_partner, nullptr);
    r3.value = k.value;
    ZRV2_transform_2d t;
    ASSERT_EQ(2, zrv2_circle_fit_pp_centre(r1, r2, r3, t));
    const V centre = moved_centre(*c, t);
    EXPECT_NEAR(0.0, centre.x, 1e-9);
    EXPECT_NEAR(k.centre_y, centre.y, 1e-9);
    EXPECT_NEAR(std::hypot(1.0, k.centre_y), 0.5 + t.rc1, 1e-9);
  }
  // A centre point too far from the bisector leaves no circle.
  auto off = point(5, 0);
  auto c = circle(0, 1, 0.5);
  ZRV2_resolve_record r1(c.get(), p1.get(), nullptr), r2(c.get(), p2.get(), nullptr), r3(c.get(), off.get(), nullptr);
  r3.value = 1.0;
  ZRV2_transform_2d t;
  EXPECT_EQ(0, zrv2_circle_fit_pp_centre(r1, r2, r3, t));
}

}  // namespace
