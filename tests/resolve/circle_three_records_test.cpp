// A circle of free size at distances from three references: the resolvers build the solution circle
// that a recorded code names, and the classifiers record which solution circle the current circle
// is. Every placed circle is measured here against the references; the round trips classify a
// circle standing on one solution, move it off, and check that placing by the code brings back the
// same solution circle, not the other one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "geometry/dimensions/dimension_data.h"
#include "resolve/circle_codes.h"
#include "resolve/circle_point_line_centre.h"
#include "resolve/resolve_record.h"
#include "resolve_fixture.h"

namespace resolve_test {
namespace {

using V = ZRV2_vector_2d;
using R = ZRV2_resolve_record;

// Alignment words of the records below: a partner outside the circle at the value (|X - P| = R + value,
// a line with the circle on the positive side of its direction at the value), and a point inside the
// circle at the value from its curve (|X - P| = R - value).
constexpr std::uint32_t kOutside = 0x44;
constexpr std::uint32_t kInside = 0x41;
// Reads every line as lying on the circle's far side.
constexpr std::uint32_t kFar = 0x40;

struct Placed {
  V centre;
  double radius = 0.0;
};

class CircleThreeRecordsTest : public ResolveFixture {
 protected:
  // A record of the circle `a` against `b` at `value` with the alignment word.
  static R record(ZRV2_geometry* a, ZRV2_geometry* b, double value, std::uint32_t alignment = kOutside,
                  ZRV2_dimension_data* data = nullptr) {
    R r(a, b, data, 1, value, nullptr);
    r.help_point_flags = alignment;
    return r;
  }
  static Placed placed(ZRV2_geometry* a, const ZRV2_transform_2d& t) {
    V c;
    a->circle_center(c, 1);
    V move;
    t.translation(move);
    return Placed{V(c.x + move.x, c.y + move.y), a->circle_radius(1) + t.rc1};
  }
  // Signed distance of a centre from the line through l along the unit direction w, positive where
  // cross(X - L, w) > 0.
  static double line_side(const V& x, const V& l, const V& w) {
    const double n = std::hypot(w.x, w.y);
    return ((x.x - l.x) * w.y - (x.y - l.y) * w.x) / n;
  }
  static double gap(const V& x, const V& p) { return std::hypot(x.x - p.x, x.y - p.y); }
  // A placement with `result`: nothing added to the start radius r0 when 0, else the circle about
  // (cx, cy) of radius r. Answers whether a circle was placed.
  static bool expect_circle(const Placed& m, int result, double r0, double cx, double cy, double r) {
    if (result == 0) {
      EXPECT_NEAR(m.radius, r0, 1e-12);
      return false;
    }
    EXPECT_NEAR(m.centre.x, cx, 1e-9);
    EXPECT_NEAR(m.centre.y, cy, 1e-9);
    EXPECT_NEAR(m.radius, r, 1e-9);
    return true;
  }
};

// ---- three points ----

// Q1 = (0, 0) and Q2 = (4, 0) on the circle, Q3 = (2, 1) inside it at 2 from its curve: a centre
// (2, y) with R^2 = 4 + y^2 and |y - 1| = R - 2, so y = 1.5, R = 2.5 or y = 5/6, R = 13/6, the two
// roots of the three-point quadratic. The code's bit 1 names the second.
TEST_F(CircleThreeRecordsTest, ThreePointsPlaceTheCircleTheCodeNames) {
  struct Case {
    const char* name;
    int code;
    int result;
    double radius;
  };
  const Case cases[] = {
      {"first root", 0, 2, 2.5},
      {"second root", 1, 2, 13.0 / 6.0},
      {"first and second exchanged, second root", 3, 2, 13.0 / 6.0},
      {"first and third exchanged, first root", 4, 2, 2.5},
  };
  auto q1 = point(0.0, 0.0), q2 = point(4.0, 0.0), q3 = point(2.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = circle(7.0, 3.0, 1.0);
    R r1 = record(a.get(), q1.get(), 0.0), r2 = record(a.get(), q2.get(), 0.0),
      r3 = record(a.get(), q3.get(), 2.0, kInside);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_circle_ppp(r2, r3, c.code, t), c.result);
    const Placed p = placed(a.get(), t);
    EXPECT_NEAR(p.radius, c.radius, 1e-9);
    EXPECT_NEAR(gap(p.centre, V(0.0, 0.0)), p.radius, 1e-9);
    EXPECT_NEAR(gap(p.centre, V(4.0, 0.0)), p.radius, 1e-9);
    EXPECT_NEAR(gap(p.centre, V(2.0, 1.0)), p.radius - 2.0, 1e-9);
  }
}

// The classifier records the circle it finds: each of the two solution circles, moved off, comes
// back to itself and not to the other one. The points are put in every order, so that each order
// code fires.
TEST_F(CircleThreeRecordsTest, ThreePointCodeKeepsTheSolutionCircle) {
  struct Solution {
    double x, y, r;
  };
  const Solution solutions[] = {{2.0, 1.5, 2.5}, {2.0, 5.0 / 6.0, 13.0 / 6.0}};
  const V q[3] = {V(0.0, 0.0), V(4.0, 0.0), V(2.0, 1.0)};
  const double value[3] = {0.0, 0.0, 2.0};
  const std::uint32_t side[3] = {kOutside, kOutside, kInside};
  const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  std::vector<int> order_codes;
  for (const Solution& s : solutions) {
    for (const auto& o : orders) {
      SCOPED_TRACE(std::to_string(s.r) + " order " + std::to_string(o[0]) + std::to_string(o[1]) + std::to_string(o[2]));
      auto p0 = point(q[o[0]].x, q[o[0]].y), p1 = point(q[o[1]].x, q[o[1]].y), p2 = point(q[o[2]].x, q[o[2]].y);
      auto a = circle(s.x, s.y, s.r);
      R r0 = record(a.get(), p0.get(), value[o[0]], side[o[0]]);
      R r1 = record(a.get(), p1.get(), value[o[1]], side[o[1]]);
      R r2 = record(a.get(), p2.get(), value[o[2]], side[o[2]]);
      const int code = zrv2_classify_circle_ppp(&r0, &r1, &r2);
      ASSERT_GE(code, 0);
      order_codes.push_back(code & 6);
      auto moved_circle = circle(s.x + 0.4, s.y - 0.3, s.r * 1.2);
      R m0 = record(moved_circle.get(), p0.get(), value[o[0]], side[o[0]]);
      R m1 = record(moved_circle.get(), p1.get(), value[o[1]], side[o[1]]);
      R m2 = record(moved_circle.get(), p2.get(), value[o[2]], side[o[2]]);
      ZRV2_transform_2d t;
      ASSERT_GT(m0.place_circle_ppp(m1, m2, code, t), 0);
      const Placed p = placed(moved_circle.get(), t);
      EXPECT_NEAR(p.centre.x, s.x, 1e-9);
      EXPECT_NEAR(p.centre.y, s.y, 1e-9);
      EXPECT_NEAR(p.radius, s.r, 1e-9);
    }
  }
  for (int order : {0, 2}) EXPECT_NE(std::count(order_codes.begin(), order_codes.end(), order), 0) << order;
  // Heights 0, 3 and 2 over the centre: |y2 - y3| < |y3 - y1| < |y1 - y2| takes the third point first.
  auto a = circle(1.0, 0.0, 1.0);
  auto h1 = point(0.0, 0.0), h2 = point(4.0, 3.0), h3 = point(1.0, 2.0);
  R r1 = record(a.get(), h1.get(), 0.0), r2 = record(a.get(), h2.get(), 0.0), r3 = record(a.get(), h3.get(), 0.0);
  EXPECT_EQ(zrv2_classify_circle_ppp(&r1, &r2, &r3) & 6, 4);
}

// Degenerate points: coincident points place nothing and have no code; collinear points fix no
// circle, and the current circle stands (1, no motion) only where it already holds every value.
TEST_F(CircleThreeRecordsTest, ThreePointDegenerateConfigurations) {
  auto q1 = point(0.0, 0.0), q2 = point(2.0, 0.0), q3 = point(5.0, 0.0), same = point(0.0, 0.0);
  {
    auto a = circle(1.0, 1.0, 1.0);
    R r1 = record(a.get(), q1.get(), 0.0), r2 = record(a.get(), same.get(), 0.0), r3 = record(a.get(), q3.get(), 0.0);
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.place_circle_ppp(r2, r3, 0, t), 0);
    EXPECT_EQ(zrv2_classify_circle_ppp(&r1, &r2, &r3), -1);
  }
  // The unit circle about (1, 3) at its measured distances |(1, 3) - Qi| - 1 from the three points.
  auto a = circle(1.0, 3.0, 1.0);
  const double d[3] = {std::hypot(1.0, 3.0) - 1.0, std::hypot(1.0, 3.0) - 1.0, std::hypot(4.0, 3.0) - 1.0};
  {
    R r1 = record(a.get(), q1.get(), d[0]), r2 = record(a.get(), q2.get(), d[1]), r3 = record(a.get(), q3.get(), d[2]);
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.place_circle_ppp(r2, r3, 0, t), 1);
    EXPECT_EQ(t.tx, 0.0);
    EXPECT_EQ(t.ty, 0.0);
    EXPECT_EQ(t.rc1, 0.0);
    EXPECT_EQ(zrv2_classify_circle_ppp(&r1, &r2, &r3), -1);
  }
  {
    R r1 = record(a.get(), q1.get(), d[0]), r2 = record(a.get(), q2.get(), d[1] + 0.5),
      r3 = record(a.get(), q3.get(), d[2]);
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.place_circle_ppp(r2, r3, 0, t), 0);
  }
}

// Explicit signs read the offset as |s|, negated on the aligned side, whatever the alignment word
// says. Q1 = (0, 0) and Q2 = (4, 0) on the circle, Q3 = (2, 4) at 2 from it: outside, the circle about
// (2, 0) of radius 2; inside, the one about (2, 8/3) of radius 10/3.
TEST_F(CircleThreeRecordsTest, ExplicitSignsChooseTheSideOfTheThirdPoint) {
  auto q1 = point(0.0, 0.0), q2 = point(4.0, 0.0), q3 = point(2.0, 4.0);
  struct Case {
    const char* name;
    std::uint32_t flags;
    std::uint32_t alignment;
    double cy, r;
  };
  const Case cases[] = {{"aligned: inside", R::kExplicitSigns | R::kNegativeSide, kOutside, 8.0 / 3.0, 10.0 / 3.0},
                        {"not aligned: outside", R::kExplicitSigns, kInside, 0.0, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = circle(2.5, 1.0, 3.0);
    auto d = data(DISTANCE, 0, c.flags);
    R r1 = record(a.get(), q1.get(), 0.0), r2 = record(a.get(), q2.get(), 0.0);
    R r3 = record(a.get(), q3.get(), 2.0, c.alignment, d.get());
    ZRV2_transform_2d t;
    ASSERT_GT(r1.place_circle_ppp(r2, r3, 0, t), 0);
    const Placed p = placed(a.get(), t);
    EXPECT_NEAR(p.centre.x, 2.0, 1e-9);
    EXPECT_NEAR(p.centre.y, c.cy, 1e-9);
    EXPECT_NEAR(p.radius, c.r, 1e-9);
  }
}

// ---- two points and a line ----

// The circles through P1 = (-1, 3) and P2 = (2, 4) touching the x axis from above: centre (x, r) with
// r = ((x + 1)^2 + 9) / 6 = ((x - 2)^2 + 16) / 8, so x^2 + 20 x - 20 = 0. Each one, classified and
// moved off, is placed back by its code.
TEST_F(CircleThreeRecordsTest, TwoPointsAndALineKeepTheSolutionCircle) {
  auto p1 = point(-1.0, 3.0), p2 = point(2.0, 4.0);
  auto axis = line(0.0, 0.0, -1.0, 0.0);  // the upper side positive
  std::vector<int> codes;
  for (double x : {-10.0 + std::sqrt(120.0), -10.0 - std::sqrt(120.0)}) {
    const double r = ((x + 1.0) * (x + 1.0) + 9.0) / 6.0;
    SCOPED_TRACE(x);
    auto a = circle(x, r, r);
    R c1 = record(a.get(), p1.get(), 0.0), c2 = record(a.get(), p2.get(), 0.0), c3 = record(a.get(), axis.get(), 0.0);
    const int code = zrv2_circle_code_two_points_line(&c1, &c2, &c3, 0);
    ASSERT_GT(code, 0);
    codes.push_back(code);
    auto m = circle(x + 0.5, r * 0.8, r * 1.1);
    R r1 = record(m.get(), p1.get(), 0.0), r2 = record(m.get(), p2.get(), 0.0), r3 = record(m.get(), axis.get(), 0.0);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_circle_ppl(r2, r3, code, t), 2);
    const Placed p = placed(m.get(), t);
    EXPECT_NEAR(p.centre.x, x, 1e-7);
    EXPECT_NEAR(p.centre.y, r, 1e-7);
    EXPECT_NEAR(p.radius, r, 1e-7);
  }
  ASSERT_EQ(codes.size(), 2u);
  EXPECT_NE(codes[0], codes[1]);
}

// Offsets and the linear case. P1 = (-2, 4) and P2 = (2, 4) at one height over the axis leave one
// circle touching it (centre (0, 2.5), radius 2.5): the quadratic falls to a linear equation, the
// code carries 512 and both codes place that one circle. Coincident points place nothing.
TEST_F(CircleThreeRecordsTest, TwoPointsAndALineLinearCaseAndDegeneracy) {
  auto axis = line(0.0, 0.0, -1.0, 0.0);
  auto p1 = point(-2.0, 4.0), p2 = point(2.0, 4.0);
  {
    auto a = circle(0.0, 2.5, 2.5);
    R c1 = record(a.get(), p1.get(), 0.0), c2 = record(a.get(), p2.get(), 0.0), c3 = record(a.get(), axis.get(), 0.0);
    const int code = zrv2_circle_code_two_points_line(&c1, &c2, &c3, 0);
    EXPECT_EQ(code & 512, 512);
    for (int placed_code : {code, code ^ 3}) {
      SCOPED_TRACE(placed_code);
      auto m = circle(1.0, 1.0, 0.7);
      R r1 = record(m.get(), p1.get(), 0.0), r2 = record(m.get(), p2.get(), 0.0), r3 = record(m.get(), axis.get(), 0.0);
      ZRV2_transform_2d t;
      ASSERT_EQ(r1.place_circle_ppl(r2, r3, placed_code, t), 2);
      const Placed p = placed(m.get(), t);
      expect_near(p.centre, 0.0, 2.5, 1e-7);
      EXPECT_NEAR(p.radius, 2.5, 1e-7);
    }
  }
  {
    // At 1 from both points and 0.5 over the axis: |X - Pi| = R + 1, y = R + 0.5, so by symmetry
    // x = 0 and 4 + (3.5 - R)^2 = (R + 1)^2, R = 15.25 / 9.
    auto m = circle(0.5, 1.5, 1.0);
    R r1 = record(m.get(), p1.get(), 1.0), r2 = record(m.get(), p2.get(), 1.0), r3 = record(m.get(), axis.get(), 0.5);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_circle_ppl(r2, r3, 513, t), 2);
    const Placed p = placed(m.get(), t);
    EXPECT_NEAR(p.radius, 15.25 / 9.0, 1e-7);
    EXPECT_NEAR(gap(p.centre, V(-2.0, 4.0)), p.radius + 1.0, 1e-7);
    EXPECT_NEAR(gap(p.centre, V(2.0, 4.0)), p.radius + 1.0, 1e-7);
    EXPECT_NEAR(p.centre.y, p.radius + 0.5, 1e-7);
  }
  {
    auto same = point(-2.0, 4.0);
    auto m = circle(1.0, 1.0, 0.7);
    R r1 = record(m.get(), p1.get(), 0.0), r2 = record(m.get(), same.get(), 0.0), r3 = record(m.get(), axis.get(), 0.0);
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.place_circle_ppl(r2, r3, 1, t), 0);
    EXPECT_EQ(zrv2_circle_code_two_points_line(&r1, &r2, &r3, 0), -1);
  }
}

// ---- a point and two lines ----

// Through P = (1, 2) touching x = 0 and y = 0 from the first quadrant: radius 1 or 5 (centre (r, r)).
// Two parallel lines of opposite directions x = 0 and x = 3 hold the circle between them: radius
// 1.5 about (1.5, 2 +- sqrt 2). Each circle, classified and moved off, is placed back by its code.
TEST_F(CircleThreeRecordsTest, PointAndTwoLinesKeepTheSolutionCircle) {
  struct Case {
    const char* name;
    double l3x, l3dx, l3dy;  // the second line through (l3x, 0); the first is x = 0 upwards
    double cx, cy, r;
  };
  const double s2 = std::sqrt(2.0);
  const Case cases[] = {
      {"crossing, small", 0.0, -1.0, 0.0, 1.0, 1.0, 1.0},
      {"crossing, large", 0.0, -1.0, 0.0, 5.0, 5.0, 5.0},
      {"parallel, above", 3.0, 0.0, -1.0, 1.5, 2.0 + s2, 1.5},
      {"parallel, below", 3.0, 0.0, -1.0, 1.5, 2.0 - s2, 1.5},
  };
  auto p = point(1.0, 2.0);
  auto upright = line(0.0, 0.0, 0.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto other = line(c.l3x, 0.0, c.l3dx, c.l3dy);
    auto a = circle(c.cx, c.cy, c.r);
    R c1 = record(a.get(), p.get(), 0.0), c2 = record(a.get(), upright.get(), 0.0),
      c3 = record(a.get(), other.get(), 0.0);
    const int code = zrv2_circle_code_point_two_lines(&c1, &c2, &c3);
    ASSERT_GT(code, 0);
    auto m = circle(c.cx + 0.2, c.cy - 0.1, c.r * 0.9);
    R r1 = record(m.get(), p.get(), 0.0), r2 = record(m.get(), upright.get(), 0.0),
      r3 = record(m.get(), other.get(), 0.0);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_circle_pll(r2, r3, code, t), 2);
    const Placed q = placed(m.get(), t);
    EXPECT_NEAR(q.centre.x, c.cx, 1e-7);
    EXPECT_NEAR(q.centre.y, c.cy, 1e-7);
    EXPECT_NEAR(q.radius, c.r, 1e-7);
  }
}

// A point on one of the lines: J vanishes and both solutions meet in the circle about (2, 2) of
// radius 2 through (0, 2): placed with result 1, and the classifier answers 2. Lines parallel in one
// sense place nothing.
TEST_F(CircleThreeRecordsTest, PointAndTwoLinesDegenerateConfigurations) {
  auto on_line = point(0.0, 2.0);
  auto upright = line(0.0, 0.0, 0.0, 1.0);
  auto ground = line(0.0, 0.0, -1.0, 0.0);
  {
    auto a = circle(2.0, 2.0, 2.0);
    R c1 = record(a.get(), on_line.get(), 0.0), c2 = record(a.get(), upright.get(), 0.0),
      c3 = record(a.get(), ground.get(), 0.0);
    EXPECT_EQ(zrv2_circle_code_point_two_lines(&c1, &c2, &c3), 2);
    for (int code : {1, 2}) {
      auto m = circle(1.0, 3.0, 1.0);
      R r1 = record(m.get(), on_line.get(), 0.0), r2 = record(m.get(), upright.get(), 0.0),
        r3 = record(m.get(), ground.get(), 0.0);
      ZRV2_transform_2d t;
      ASSERT_EQ(r1.place_circle_pll(r2, r3, code, t), 1) << code;
      const Placed q = placed(m.get(), t);
      expect_near(q.centre, 2.0, 2.0, 1e-7);
      EXPECT_NEAR(q.radius, 2.0, 1e-7);
    }
  }
  {
    auto p = point(1.0, 2.0);
    auto parallel = line(3.0, 0.0, 0.0, 1.0);
    auto m = circle(1.0, 3.0, 1.0);
    R r1 = record(m.get(), p.get(), 0.0), r2 = record(m.get(), upright.get(), 0.0),
      r3 = record(m.get(), parallel.get(), 0.0);
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.place_circle_pll(r2, r3, 1, t), 0);
  }
}

// ---- three lines ----

// The triangle (0, 0), (4, 0), (0, 3). Directions with the inside on their positive side give the
// inscribed circle (radius 1 about (1, 1)), or at 0.5 from every side the circle of radius 0.5
// there; turning the hypotenuse round gives the escribed circle beyond it (radius 6 about (6, 6)),
// turning the base round the one below the base (radius 3 about (3, -3)). Lines read on the far
// side take the negative radius coefficient: every direction turned round and read from the far
// side is the inscribed circle again.
TEST_F(CircleThreeRecordsTest, ThreeLinesPlaceTheCircleTheirSidesName) {
  struct Case {
    const char* name;
    double base, upright, hypotenuse;  // +1 the inside on the positive side, -1 turned round
    std::uint32_t alignment;
    double value;
    double cx, cy, r;
  };
  const Case cases[] = {
      {"inscribed", 1, 1, 1, kOutside, 0.0, 1.0, 1.0, 1.0},
      {"inscribed at an offset", 1, 1, 1, kOutside, 0.5, 1.0, 1.0, 0.5},
      {"escribed beyond the hypotenuse", 1, 1, -1, kOutside, 0.0, 6.0, 6.0, 6.0},
      {"escribed below the base", -1, 1, 1, kOutside, 0.0, 3.0, -3.0, 3.0},
      {"far sides", -1, -1, -1, kFar, 0.0, 1.0, 1.0, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto base = line(0.0, 0.0, -c.base, 0.0);
    auto upright = line(0.0, 0.0, 0.0, c.upright);
    auto hypotenuse = line(4.0, 0.0, 0.8 * c.hypotenuse, -0.6 * c.hypotenuse);
    auto a = circle(2.0, 0.5, 0.3);
    R r1 = record(a.get(), base.get(), c.value, c.alignment), r2 = record(a.get(), upright.get(), c.value, c.alignment),
      r3 = record(a.get(), hypotenuse.get(), c.value, c.alignment);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_circle_lll(r2, r3, t), 2);
    const Placed p = placed(a.get(), t);
    EXPECT_NEAR(p.centre.x, c.cx, 1e-9);
    EXPECT_NEAR(p.centre.y, c.cy, 1e-9);
    EXPECT_NEAR(p.radius, c.r, 1e-9);
    EXPECT_NEAR(std::fabs(p.centre.y), p.radius + c.value, 1e-9);
    EXPECT_NEAR(std::fabs(p.centre.x), p.radius + c.value, 1e-9);
    EXPECT_NEAR(std::fabs(3.0 * p.centre.x + 4.0 * p.centre.y - 12.0) / 5.0, p.radius + c.value, 1e-9);
  }
  // Three parallel lines fix no circle.
  auto l1 = line(0.0, 0.0, 1.0, 0.0), l2 = line(0.0, 1.0, 1.0, 0.0), l3 = line(0.0, 3.0, -1.0, 0.0);
  auto a = circle(2.0, 0.5, 0.3);
  R r1 = record(a.get(), l1.get(), 0.0), r2 = record(a.get(), l2.get(), 0.0), r3 = record(a.get(), l3.get(), 0.0);
  ZRV2_transform_2d t;
  EXPECT_EQ(r1.place_circle_lll(r2, r3, t), 0);
}

// ---- two points and a centre record ----

// Through P1 = (-1, 0) and P2 = (1, 0) with the centre at mu from Q = (3, 0): the centre on x = 0 at
// (0, +-sqrt(mu^2 - 9)). Code 2 takes the position with cross(centre - Q, P1 - P2) < 0 (below), code 1
// the other, code 0 the current centre's side; a negative value turns the selector round. mu = 3
// touches the bisector (one position, 1), mu = 2 misses it (0). Coincident points put the centre on
// the line from Q through them.
TEST_F(CircleThreeRecordsTest, TwoPointsAndACentreRecord) {
  struct Case {
    const char* name;
    double p2x;
    double mu;
    int code;
    double start_y;
    int result;
    double cx, cy, r;
  };
  const double r17 = std::sqrt(17.0);
  const Case cases[] = {
      {"code 2: below", 1.0, 5.0, 2, 1.0, 2, 0.0, -4.0, r17},
      {"code 1: above", 1.0, 5.0, 1, -1.0, 2, 0.0, 4.0, r17},
      {"code 0: the current side", 1.0, 5.0, 0, -1.0, 2, 0.0, -4.0, r17},
      {"negative value: code 2 above", 1.0, -5.0, 2, 1.0, 2, 0.0, 4.0, r17},
      {"touching", 1.0, 3.0, 1, 1.0, 1, 0.0, 0.0, 1.0},
      {"missing", 1.0, 2.0, 1, 1.0, 0, 0.0, 0.0, 0.0},
      {"coincident points", -1.0, 1.0, 1, 1.0, 1, 2.0, 0.0, 3.0},
  };
  auto p1 = point(-1.0, 0.0), q = point(3.0, 0.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p2 = point(c.p2x, 0.0);
    auto a = circle(0.5, c.start_y, 1.5);
    R r1 = record(a.get(), p1.get(), 0.0), r2 = record(a.get(), p2.get(), 0.0), r3 = record(a.get(), q.get(), c.mu);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_circle_pp_centre(r2, r3, c.code, t), c.result);
    if (c.result == 0) continue;
    const Placed p = placed(a.get(), t);
    EXPECT_NEAR(p.centre.x, c.cx, 1e-9);
    EXPECT_NEAR(p.centre.y, c.cy, 1e-9);
    EXPECT_NEAR(p.radius, c.r, 1e-9);
    EXPECT_NEAR(gap(p.centre, V(3.0, 0.0)), std::fabs(c.mu), 1e-9);
  }
  // The classifier's code of each position places it back.
  for (double y : {4.0, -4.0}) {
    auto p2 = point(1.0, 0.0);
    auto a = circle(0.0, y, r17);
    R c1 = record(a.get(), p1.get(), 0.0), c2 = record(a.get(), p2.get(), 0.0), c3 = record(a.get(), q.get(), 5.0);
    const int code = zrv2_circle_code_centre_two_points(&c1, &c2, &c3);
    auto m = circle(0.3, -y, 2.0);
    R r1 = record(m.get(), p1.get(), 0.0), r2 = record(m.get(), p2.get(), 0.0), r3 = record(m.get(), q.get(), 5.0);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_circle_pp_centre(r2, r3, code, t), 2);
    EXPECT_NEAR(placed(m.get(), t).centre.y, y, 1e-9);
  }
}

// ---- a point, a line and a centre record ----

// A circle through P touching the line y = 0, its centre at d from Q. With P = (0, 0) on the line the
// centre runs on x = 0; with P = (0, 2) off it and Q on P's normal the centres are (0, 1) (R = 1) and
// (+-4, 5) (R = 5) for Q = (0, 5), d = 4. Bit 0 of code - 1 puts the centre right of the line through
// Q along the line's direction, bit 1 puts P ahead of the centre along it.
TEST_F(CircleThreeRecordsTest, PointLineAndACentreRecord) {
  struct Case {
    const char* name;
    double px, py, qx, qy, d;
    double point_value;
    int code;
    double sx, sy;  // the start centre
    int result;
    double cx, cy, r;
  };
  const Case cases[] = {
      {"on the line: code 1 above Q's line", 0, 0, 3, 0, 5, 0, 1, 1, 1, 1, 0, 4, 4},
      {"on the line: code 2 below it", 0, 0, 3, 0, 5, 0, 2, 1, 1, 1, 0, -4, 4},
      {"on the line: the first root on the wrong side", 0, 0, 3, 10, 5, 0, 2, 1, 1, 1, 0, 6, 6},
      {"on the line: the first root on the asked side", 0, 0, 3, 10, 5, 0, 1, 1, 1, 1, 0, 14, 14},
      {"on the line: a double root", 0, 0, 3, 5, 3, 0, 1, 1, 1, 1, 0, 5, 5},
      {"on the line: Q too far", 0, 0, 3, 0, 2, 0, 1, 1, 1, 0, 0, 0, 0},
      {"off the line: code 1 the far circle ahead", 0, 2, 0, 5, 4, 0, 1, 1, 4, 2, 4, 5, 5},
      {"off the line: code 3 the far circle behind", 0, 2, 0, 5, 4, 0, 3, 1, 4, 2, -4, 5, 5},
      {"off the line: code 2 the nearer of the two", 0, 2, 0, 5, 4, 0, 2, 0.2, 1.3, 2, 0, 1, 1},
      {"off the line: one real centre", 0, 2, 0, 0, 1, 0, 1, 0.2, 1.3, 1, 0, 1, 1},
      {"off the line: Q too near", 0, 2, 0, 5, 3, 0, 1, 1, 4, 0, 0, 0, 0},
      {"not through the point", 0, 2, 0, 5, 4, 1, 1, 1, 4, 0, 0, 0, 0},
  };
  auto ground = line(0.0, 0.0, 1.0, 0.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = point(c.px, c.py), q = point(c.qx, c.qy);
    auto a = circle(c.sx, c.sy, 1.5);
    R r1 = record(a.get(), p.get(), c.point_value), r2 = record(a.get(), ground.get(), 0.0),
      r3 = record(a.get(), q.get(), c.d);
    ZRV2_transform_2d t;
    ASSERT_EQ(zrv2_place_circle_pl_centre(r1, r2, r3, c.code, t), c.result);
    if (c.result == 0) {
      EXPECT_NEAR(placed(a.get(), t).radius, 1.5, 1e-12);  // nothing added
      continue;
    }
    const Placed m = placed(a.get(), t);
    EXPECT_NEAR(m.centre.x, c.cx, 1e-9);
    EXPECT_NEAR(m.centre.y, c.cy, 1e-9);
    EXPECT_NEAR(m.radius, c.r, 1e-9);
    // Measured: through P, touching the line, the centre at d from Q.
    EXPECT_NEAR(gap(m.centre, V(c.px, c.py)), m.radius, 1e-9);
    EXPECT_NEAR(std::fabs(m.centre.y), m.radius, 1e-9);
    EXPECT_NEAR(gap(m.centre, V(c.qx, c.qy)), c.d, 1e-9);
  }
  // Round trips: the classifier's code of each solution circle (code 0 reads it from the drawing)
  // places a moved circle back on it.
  struct Trip {
    double cx, cy, r;
    int code;
  };
  auto p = point(0.0, 2.0), q = point(0.0, 5.0);
  for (const Trip& k : {Trip{-4, 5, 5, 3}, Trip{4, 5, 5, 1}}) {
    SCOPED_TRACE(k.cx);
    auto a = circle(k.cx, k.cy, k.r);
    R c1 = record(a.get(), p.get(), 0.0), c2 = record(a.get(), ground.get(), 0.0), c3 = record(a.get(), q.get(), 4.0);
    ASSERT_EQ(zrv2_classify_circle_pl_centre(c1, c2, c3), k.code);
    for (int code : {k.code, 0}) {
      auto m = circle(k.cx * 0.9, k.cy - 0.4, k.r - 0.3);
      R r1 = record(m.get(), p.get(), 0.0), r2 = record(m.get(), ground.get(), 0.0), r3 = record(m.get(), q.get(), 4.0);
      ZRV2_transform_2d t;
      ASSERT_EQ(
          zrv2_place_circle_pl_centre(r1, r2, r3, code == 0 ? zrv2_classify_circle_pl_centre(r1, r2, r3) : code, t), 2);
      EXPECT_NEAR(placed(m.get(), t).centre.x, k.cx, 1e-9);
    }
  }
}

// P = (0, 2) above the line y = 0 and Q beside P's normal: the centre runs on the parabola
// y = (x^2 + 4) / 4 and meets the circle of radius d about Q up to four times. Each centre the code
// names is placed, measured here against P, the line and Q; the codes whose sides hold no centre
// place nothing.
TEST_F(CircleThreeRecordsTest, PointLineAndACentreRecordBesideThePointsNormal) {
  struct Case {
    const char* name;
    double qx, qy, d;
    int code;
    double sx, sy;
    int result;
    double cx;  // the centre's x (its y follows from the parabola)
  };
  // Q = (0.5, 8), d = 6: the four centres, one for each code (x found by bisection on the parabola).
  // Q = (1, 5), d = 4: two centres, with codes 1 and 2 only.
  const Case cases[] = {
      {"code 1: right of P, above Q's line", 0.5, 8, 6, 1, 5.5, 9.5, 2, 6.073478808956811},
      {"code 3: left of P, above Q's line", 0.5, 8, 6, 3, -5.0, 8.0, 2, -5.47877415855265},
      {"code 2: right of P, below Q's line", 0.5, 8, 6, 2, 2.0, 2.0, 2, 2.2442074386163995},
      {"code 4: left of P, below Q's line", 0.5, 8, 6, 4, -2.5, 3.5, 2, -2.8389120890205595},
      {"two centres, code 2", 1, 5, 4, 2, 1.0, 1.5, 2, 0.4148680091553426},
      {"two centres, code 3 names neither", 1, 5, 4, 3, -1.0, 4.0, 0, 0.0},
      {"Q too far from the parabola", 1, 9, 1, 1, 1, 4, 0, 0.0},
  };
  auto ground = line(0.0, 0.0, 1.0, 0.0);
  auto p = point(0.0, 2.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto q = point(c.qx, c.qy);
    auto a = circle(c.sx, c.sy, 1.5);
    R r1 = record(a.get(), p.get(), 0.0), r2 = record(a.get(), ground.get(), 0.0), r3 = record(a.get(), q.get(), c.d);
    ZRV2_transform_2d t;
    ASSERT_EQ(zrv2_place_circle_pl_centre(r1, r2, r3, c.code, t), c.result);
    const Placed m = placed(a.get(), t);
    if (c.result == 0) {
      EXPECT_NEAR(m.radius, 1.5, 1e-12);
      continue;
    }
    EXPECT_NEAR(m.centre.x, c.cx, 1e-9);
    EXPECT_NEAR(gap(m.centre, V(0.0, 2.0)), m.radius, 1e-9);
    EXPECT_NEAR(m.centre.y, m.radius, 1e-9);
    EXPECT_NEAR(gap(m.centre, V(c.qx, c.qy)), c.d, 1e-9);
    // The sides the code names: bit 0 of code - 1 below Q's line, bit 1 left of P.
    EXPECT_EQ(m.centre.y < c.qy, ((c.code - 1) & 1) != 0) << m.centre.x << ", " << m.centre.y;
    EXPECT_EQ(m.centre.x < 0.0, ((c.code - 1) & 2) != 0) << m.centre.x << ", " << m.centre.y;
  }
  // Round trips: every centre the classifier names comes back from a moved start.
  auto q = point(0.5, 8.0);
  int trips = 0;
  for (double x0 = -10.0; x0 <= 10.0; x0 += 0.01) {
    // Solutions found by sign changes of the distance to Q along the parabola.
    auto f = [](double x) { return std::hypot(x - 0.5, (x * x + 4.0) / 4.0 - 8.0) - 6.0; };
    if ((f(x0) < 0.0) == (f(x0 + 0.01) < 0.0)) continue;
    double lo = x0, hi = x0 + 0.01;
    for (int k = 0; k < 60; ++k) ((f(lo) < 0.0) == (f(0.5 * (lo + hi)) < 0.0) ? lo : hi) = 0.5 * (lo + hi);
    const double cx = 0.5 * (lo + hi), cy = (cx * cx + 4.0) / 4.0;
    SCOPED_TRACE(cx);
    auto a = circle(cx, cy, cy);
    R c1 = record(a.get(), p.get(), 0.0), c2 = record(a.get(), ground.get(), 0.0), c3 = record(a.get(), q.get(), 6.0);
    const int code = zrv2_classify_circle_pl_centre(c1, c2, c3);
    auto m = circle(cx + 0.3, cy - 0.2, cy * 0.9);
    R r1 = record(m.get(), p.get(), 0.0), r2 = record(m.get(), ground.get(), 0.0), r3 = record(m.get(), q.get(), 6.0);
    ZRV2_transform_2d t;
    ASSERT_EQ(zrv2_place_circle_pl_centre(r1, r2, r3, code, t), 2);
    EXPECT_NEAR(placed(m.get(), t).centre.x, cx, 1e-7);
    ++trips;
  }
  EXPECT_EQ(trips, 4);  // the parabola meets the circle about Q four times
}

// ---- two points or a point and a line, and the centre at a distance from a line ----

// Through P1 = (0, 0) and P2 = (2, 2), the centre 3 from y = 0: on the bisector x + y = 2 at
// (-1, 3) (code 2: above the line, behind the points' midpoint along it) or (5, -3) (code 3). With
// P2 = (4, 0) outside the circle at 1 and the centre line y = 3 the centre lies on one branch of
// |X - P1| - |X - P2| = -1: one real crossing, x = 2 - sqrt(12240)/120. With P1 = (0, 0) outside at 1,
// P2 = (4, 0) on the circle and the centre on x = 3, the branch is met twice, at (3, +-sqrt 11.25)
// with radius 3.5, told apart by bit 1.
TEST_F(CircleThreeRecordsTest, TwoPointsAndACentreOnALine) {
  struct Case {
    const char* name;
    double p2x, p2y, rho1, rho2;
    double lx, ly, dx, dy, d;  // the centre record's line and value
    int code;
    int result;
    double cx, cy, r;
  };
  const double one = 2.0 - std::sqrt(12240.0) / 120.0;
  const double s = std::sqrt(11.25);
  const Case cases[] = {
      {"through both, above", 2, 2, 0, 0, 0, 0, 1, 0, 3, 2, 2, -1, 3, std::sqrt(10.0)},
      {"through both, below", 2, 2, 0, 0, 0, 0, 1, 0, 3, 3, 2, 5, -3, std::sqrt(34.0)},
      {"through both, a negative value names no other side", 2, 2, 0, 0, 0, 0, 1, 0, -3, 2, 2, -1, 3, std::sqrt(10.0)},
      {"through both, no centre on the named crossing", 2, 2, 0, 0, 0, 0, 1, 0, 3, 1, 0, 0, 0, 0},
      {"bisector along the centre line", 2, 0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 0, 0},
      {"one branch crossed once", 4, 0, 0, 1, 0, 0, 1, 0, 3, 2, 1, one, 3, std::hypot(one, 3.0)},
      {"one branch crossed twice, below", 4, 0, 1, 0, 0, 0, 0, 1, 3, 1, 2, 3, -s, 3.5},
      {"one branch crossed twice, above", 4, 0, 1, 0, 0, 0, 0, 1, 3, 3, 2, 3, s, 3.5},
  };
  auto p1 = point(0.0, 0.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto p2 = point(c.p2x, c.p2y);
    auto held = line(c.lx, c.ly, c.dx, c.dy);
    auto a = circle(1.0, 1.0, 0.7);
    R r1 = record(a.get(), p1.get(), c.rho1), r2 = record(a.get(), p2.get(), c.rho2),
      r3 = record(a.get(), held.get(), c.d);
    ZRV2_transform_2d t;
    ASSERT_EQ(zrv2_place_circle_ppl_centre(r1, r2, r3, c.code, t), c.result);
    const Placed m = placed(a.get(), t);
    if (!expect_circle(m, c.result, 0.7, c.cx, c.cy, c.r)) continue;
    EXPECT_NEAR(gap(m.centre, V(0.0, 0.0)), m.radius + c.rho1, 1e-9);
    EXPECT_NEAR(gap(m.centre, V(c.p2x, c.p2y)), m.radius + c.rho2, 1e-9);
    EXPECT_NEAR(std::fabs(line_side(m.centre, V(c.lx, c.ly), V(c.dx, c.dy))), std::fabs(c.d), 1e-9);
  }
  // The classifier's code of each solution circle places a moved circle back on it.
  auto p2 = point(2.0, 2.0);
  auto ground = line(0.0, 0.0, 1.0, 0.0);
  for (const V& o : {V(-1.0, 3.0), V(5.0, -3.0)}) {
    SCOPED_TRACE(o.x);
    auto a = circle(o.x, o.y, std::hypot(o.x, o.y));
    R c1 = record(a.get(), p1.get(), 0.0), c2 = record(a.get(), p2.get(), 0.0), c3 = record(a.get(), ground.get(), 3.0);
    const int code = zrv2_circle_code_centre_line_two_points(&c1, &c2, &c3);
    auto m = circle(o.x + 0.4, o.y * 0.8, 2.0);
    R r1 = record(m.get(), p1.get(), 0.0), r2 = record(m.get(), p2.get(), 0.0), r3 = record(m.get(), ground.get(), 3.0);
    for (int k : {code, 0}) {
      ZRV2_transform_2d t;
      ASSERT_EQ(zrv2_place_circle_ppl_centre(r1, r2, r3, k, t), 2);
      EXPECT_NEAR(placed(m.get(), t).centre.x, o.x, 1e-9);
      EXPECT_NEAR(placed(m.get(), t).centre.y, o.y, 1e-9) << "code " << k;
    }
  }
}

// Through P = (0, 2) and touching y = 0 from above, the centre lies on y = (x^2 + 4) / 4. A centre
// line y = 2 meets it at x = +-2 (radius 2), the two roots told apart by bit 1; the centre line
// x = 4 meets it once, at (4, 5) (radius 5; the quadratic falls to a linear equation); a centre line
// below y = 0 holds no circle through P touching the line from above.
TEST_F(CircleThreeRecordsTest, PointLineAndACentreOnALine) {
  struct Case {
    const char* name;
    double lx, ly, dx, dy, d;
    int code;
    int result;
    double cx, cy, r;
  };
  const Case cases[] = {
      {"centre 2 above the line, the smaller root", 0, 0, -1, 0, 2, 1, 2, 2, 2, 2},
      {"centre 2 above the line, the larger root", 0, 0, -1, 0, 2, 3, 2, -2, 2, 2},
      {"centre on x = 4", 0, 0, 0, 1, 4, 1, 1, 4, 5, 5},
      {"the centre line below the line", 0, -1, -1, 0, 0, 1, 0, 0, 0, 0},
  };
  auto p = point(0.0, 2.0);
  auto ground = line(0.0, 0.0, -1.0, 0.0);  // the circle on its positive side
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto held = line(c.lx, c.ly, c.dx, c.dy);
    auto a = circle(0.5, 1.5, 1.0);
    R r1 = record(a.get(), p.get(), 0.0), r2 = record(a.get(), ground.get(), 0.0),
      r3 = record(a.get(), held.get(), c.d);
    ZRV2_transform_2d t;
    ASSERT_EQ(zrv2_place_circle_pll_centre(r1, r2, r3, c.code, t), c.result);
    const Placed m = placed(a.get(), t);
    if (!expect_circle(m, c.result, 1.0, c.cx, c.cy, c.r)) continue;
    EXPECT_NEAR(gap(m.centre, V(0.0, 2.0)), m.radius, 1e-9);
    EXPECT_NEAR(m.centre.y, m.radius, 1e-9);
    EXPECT_NEAR(std::fabs(line_side(m.centre, V(c.lx, c.ly), V(c.dx, c.dy))), c.d, 1e-9);
  }
  // Round trips through the classifier, from each of the two circles with the centre 2 above y = 0.
  auto held = line(0.0, 0.0, -1.0, 0.0);
  for (double x : {-2.0, 2.0}) {
    SCOPED_TRACE(x);
    auto a = circle(x, 2.0, 2.0);
    R c1 = record(a.get(), p.get(), 0.0), c2 = record(a.get(), ground.get(), 0.0),
      c3 = record(a.get(), held.get(), 2.0);
    const int code = zrv2_circle_code_centre_line_point_line(&c1, &c2, &c3);
    auto m = circle(x * 0.7, 1.7, 1.6);
    R r1 = record(m.get(), p.get(), 0.0), r2 = record(m.get(), ground.get(), 0.0),
      r3 = record(m.get(), held.get(), 2.0);
    ZRV2_transform_2d t;
    ASSERT_EQ(zrv2_place_circle_pll_centre(r1, r2, r3, code, t), 2);
    EXPECT_NEAR(placed(m.get(), t).centre.x, x, 1e-9);
  }
}

// ---- two lines and a centre record ----

// Touching x = 0 and y = 0 from the first quadrant with the centre at sqrt 10 from Q = (4, 0): centre
// (R, R) with 2 R^2 - 8 R + 6 = 0, R = 1 or 3; code 1 the first root, code 2 the second, a negative
// value the other way round. Facing parallel lines x = 0 and x = 4 hold radius 2 on the midline x = 2,
// at 5 from Q = (5, 1): (2, 5) ahead of Q along the first line (code 2) or (2, -3). Parallel lines
// of one sense hold nothing.
TEST_F(CircleThreeRecordsTest, TwoLinesAndACentreRecord) {
  struct Case {
    const char* name;
    double l2x, l2dx, l2dy;  // the second line through (l2x, 0)
    double qx, qy, mu;
    int code;
    int result;
    double cx, cy, r;
  };
  const double r10 = std::sqrt(10.0);
  const Case cases[] = {
      {"crossing, code 1", 0.0, -1.0, 0.0, 4.0, 0.0, r10, 1, 2, 1.0, 1.0, 1.0},
      {"crossing, code 2", 0.0, -1.0, 0.0, 4.0, 0.0, r10, 2, 2, 3.0, 3.0, 3.0},
      {"crossing, negative value, code 1", 0.0, -1.0, 0.0, 4.0, 0.0, -r10, 1, 2, 3.0, 3.0, 3.0},
      {"crossing, missing", 0.0, -1.0, 0.0, 4.0, 0.0, 2.0, 1, 0, 0.0, 0.0, 0.0},
      {"parallel, code 2", 4.0, 0.0, -1.0, 5.0, 1.0, 5.0, 2, 2, 2.0, 5.0, 2.0},
      {"parallel, code 1", 4.0, 0.0, -1.0, 5.0, 1.0, 5.0, 1, 2, 2.0, -3.0, 2.0},
      {"parallel, one sense", 4.0, 0.0, 1.0, 5.0, 1.0, 5.0, 1, 0, 0.0, 0.0, 0.0},
  };
  auto upright = line(0.0, 0.0, 0.0, 1.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto other = line(c.l2x, 0.0, c.l2dx, c.l2dy);
    auto q = point(c.qx, c.qy);
    auto a = circle(1.5, 1.2, 0.8);
    R r1 = record(a.get(), upright.get(), 0.0), r2 = record(a.get(), other.get(), 0.0),
      r3 = record(a.get(), q.get(), c.mu);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_circle_ll_centre(r2, r3, c.code, t), c.result);
    if (c.result == 0) continue;
    const Placed p = placed(a.get(), t);
    EXPECT_NEAR(p.centre.x, c.cx, 1e-7);
    EXPECT_NEAR(p.centre.y, c.cy, 1e-7);
    EXPECT_NEAR(p.radius, c.r, 1e-7);
    EXPECT_NEAR(gap(p.centre, V(c.qx, c.qy)), std::fabs(c.mu), 1e-7);
  }
  // The classifier's code of each crossing solution places it back.
  auto ground = line(0.0, 0.0, -1.0, 0.0);
  auto q = point(4.0, 0.0);
  for (double r : {1.0, 3.0}) {
    auto a = circle(r, r, r);
    R c1 = record(a.get(), upright.get(), 0.0), c2 = record(a.get(), ground.get(), 0.0),
      c3 = record(a.get(), q.get(), r10);
    const int code = zrv2_circle_code_centre_two_lines(&c1, &c2, &c3);
    auto m = circle(2.0, 1.5, 1.0);
    R r1 = record(m.get(), upright.get(), 0.0), r2 = record(m.get(), ground.get(), 0.0),
      r3 = record(m.get(), q.get(), r10);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_circle_ll_centre(r2, r3, code, t), 2) << r;
    EXPECT_NEAR(placed(m.get(), t).radius, r, 1e-7);
  }
}

// ---- two lines and a centre at a distance from a line ----

// Touching x = 0 and y = 0 from the first quadrant: with the centre 1 above y = 2 the circle of
// radius 3 about (3, 3). A centre line along the lines' bisector y = x leaves the radius to the
// current centre: its foot (1.5, 1.5) with radius 1.5 (result 1); off the bisector the two lines ask
// two radii (0).
TEST_F(CircleThreeRecordsTest, TwoLinesAndACentreOnALine) {
  struct Case {
    const char* name;
    double lx, ly, dx, dy;  // the centre record's line
    double d;
    int result;
    double cx, cy, r;
  };
  const double h = std::sqrt(0.5);
  const Case cases[] = {
    {"crossing the bisector", 0.0, 2.0, -1.0, 0.0, 1.0, 2, 3.0, 3.0, 3.0},
    {"along the bisector", 0.0, 0.0, h, h, 0.0, 1, 1.5, 1.5, 1.5},
    {"beside the bisector", 0.0, 0.0, h, h, 0.5, 0, 0.0, 0.0, 0.0},
  };
  auto upright = line(0.0, 0.0, 0.0, 1.0);
  auto ground = line(0.0, 0.0, -1.0, 0.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto held = line(c.lx, c.ly, c.dx, c.dy);
    auto a = circle(2.0, 1.0, 0.5);
    R r1 = record(a.get(), upright.get(), 0.0), r2 = record(a.get(), ground.get(), 0.0),
      r3 = record(a.get(), held.get(), c.d);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_circle_projected_centre(r2, r3, t), c.result);
    if (c.result == 0) continue;
    const Placed p = placed(a.get(), t);
    EXPECT_NEAR(p.centre.x, c.cx, 1e-9);
    EXPECT_NEAR(p.centre.y, c.cy, 1e-9);
    EXPECT_NEAR(p.radius, c.r, 1e-9);
    EXPECT_NEAR(line_side(p.centre, V(c.lx, c.ly), V(c.dx, c.dy)), c.d, 1e-9);
  }
}

}  // namespace
}  // namespace resolve_test
