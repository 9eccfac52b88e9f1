// Codes of a circle fixed by three contact or centre records. Each problem below has two solution
// circles, worked out here independently; a code must tell the two apart, must not change when the
// circle is nudged along its own solution branch, and degenerate references give -1.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "placement_fixture.h"
#include "resolve/circle_codes.h"
#include "resolve/resolve_record.h"

namespace placement_test {
namespace {

using R = ZRV2_resolve_record;

struct Circle {
  double x, y, r;
};

class CircleTripleCodeTest : public PlacementFixture {
 protected:
  // Codes of a circle at c against three references, read through records that share the circle.
  int code_ppl(const Circle& c, ZRV2_geometry* p1, ZRV2_geometry* p2, ZRV2_geometry* l, int sense = 0) {
    ZRV2_geometry* const a = circle(c.x, c.y, c.r);
    R r1(a, p1, nullptr), r2(a, p2, nullptr), r3(a, l, nullptr);
    return zrv2_circle_code_two_points_line(&r1, &r2, &r3, sense);
  }
  int code_pll(const Circle& c, ZRV2_geometry* p, ZRV2_geometry* l1, ZRV2_geometry* l2) {
    ZRV2_geometry* const a = circle(c.x, c.y, c.r);
    R r1(a, p, nullptr), r2(a, l1, nullptr), r3(a, l2, nullptr);
    return zrv2_circle_code_point_two_lines(&r1, &r2, &r3);
  }
};

// The two circles through (-1, 3) and (2, 4) that touch the x axis: centre (x, r) with
// (x + 1)^2 + (r - 3)^2 = r^2, so r = ((x + 1)^2 + 9) / 6, and (x - 2)^2 + (r - 4)^2 = r^2, whose
// two roots in x are found by bisection.
std::pair<Circle, Circle> two_points_and_axis() {
  auto f = [](double x) {
    const double r = ((x + 1.0) * (x + 1.0) + 9.0) / 6.0;
    return (x - 2.0) * (x - 2.0) + (r - 4.0) * (r - 4.0) - r * r;
  };
  auto root = [&](double lo, double hi) {
    for (int i = 0; i < 200; ++i) {
      const double m = 0.5 * (lo + hi);
      if ((f(lo) < 0.0) == (f(m) < 0.0)) lo = m;
      else hi = m;
    }
    return 0.5 * (lo + hi);
  };
  const double x1 = root(-30.0, -5.0);
  const double x2 = root(-5.0, 10.0);
  return {{x1, ((x1 + 1.0) * (x1 + 1.0) + 9.0) / 6.0, ((x1 + 1.0) * (x1 + 1.0) + 9.0) / 6.0},
          {x2, ((x2 + 1.0) * (x2 + 1.0) + 9.0) / 6.0, ((x2 + 1.0) * (x2 + 1.0) + 9.0) / 6.0}};
}

TEST_F(CircleTripleCodeTest, TwoPointsAndLineTellTheTwoCirclesApart) {
  ZRV2_geometry* const p1 = point(-1.0, 3.0);
  ZRV2_geometry* const p2 = point(2.0, 4.0);
  ZRV2_geometry* const ground = line(0.0, 0.0, 1.0, 0.0);
  const auto [small, large] = two_points_and_axis();
  ASSERT_GT(std::fabs(small.x - large.x), 1.0);
  const int a = code_ppl(small, p1, p2, ground);
  const int b = code_ppl(large, p1, p2, ground);
  EXPECT_TRUE(a == 1 || a == 2) << a;
  EXPECT_TRUE(b == 1 || b == 2) << b;
  EXPECT_NE(a, b);
  // A circle off its constraints still names the branch it is nearest.
  EXPECT_EQ(code_ppl({small.x + 0.05, small.y - 0.03, small.r * 1.02}, p1, p2, ground), a);
  EXPECT_EQ(code_ppl({large.x - 0.05, large.y + 0.03, large.r * 0.98}, p1, p2, ground), b);
  // The line's direction does not matter; the coincident-sense switch reverses the order.
  EXPECT_EQ(code_ppl(small, p1, p2, line(3.0, 0.0, -1.0, 0.0)), a);
  EXPECT_EQ(code_ppl(small, p1, p2, ground, 1), b);
}

TEST_F(CircleTripleCodeTest, TwoPointsAndLineDegenerateReferences) {
  ZRV2_geometry* const ground = line(0.0, 0.0, 1.0, 0.0);
  const Circle c{0.5, 3.0, 3.0};
  EXPECT_EQ(code_ppl(c, point(1.0, 2.0), point(1.0, 2.0), ground), -1);  // coincident points
  ZRV2_geometry* const a = circle(c.x, c.y, c.r);
  R r1(a, point(1.0, 2.0), nullptr), r2(a, point(0.0, 4.0), nullptr), bad(a, point(3.0, 3.0), nullptr);
  EXPECT_EQ(zrv2_circle_code_two_points_line(&r1, &r2, &bad, 0), -1);  // third reference not a line
  EXPECT_EQ(zrv2_circle_code_two_points_line(&r1, nullptr, &bad, 0), -1);
}

// Circles through (4, 1) inside the wedge of the x axis and the line at angle theta (cos 0.6): the
// centre runs on the bisector, t (cos h, sin h) with h = theta / 2 and radius t sin h, and passes
// through the point for the two roots of |t u - p|^2 = (t sin h)^2.
std::pair<Circle, Circle> point_in_wedge() {
  const double h = 0.5 * std::acos(0.6);
  const double ux = std::cos(h), uy = std::sin(h), s = std::sin(h);
  const double px = 4.0, py = 1.0;
  const double a = 1.0 - s * s, b = -2.0 * (ux * px + uy * py), c = px * px + py * py;
  const double d = std::sqrt(b * b - 4.0 * a * c);
  const double t1 = (-b - d) / (2.0 * a), t2 = (-b + d) / (2.0 * a);
  return {{t1 * ux, t1 * uy, t1 * s}, {t2 * ux, t2 * uy, t2 * s}};
}

TEST_F(CircleTripleCodeTest, PointAndTwoLinesTellTheTwoCirclesApart) {
  ZRV2_geometry* const p = point(4.0, 1.0);
  ZRV2_geometry* const l1 = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_geometry* const l2 = line(0.0, 0.0, 0.6, 0.8);
  const auto [near, far] = point_in_wedge();
  const int a = code_pll(near, p, l1, l2);
  const int b = code_pll(far, p, l1, l2);
  EXPECT_TRUE(a == 1 || a == 2) << a;
  EXPECT_TRUE(b == 1 || b == 2) << b;
  EXPECT_NE(a, b);
  EXPECT_EQ(code_pll({near.x + 0.02, near.y - 0.04, near.r * 1.03}, p, l1, l2), a);
  EXPECT_EQ(code_pll({far.x - 0.1, far.y + 0.05, far.r * 0.97}, p, l1, l2), b);
  // The order of the two lines names the same two circles the other way round or the same way, but
  // still apart.
  EXPECT_NE(code_pll(near, p, l2, l1), code_pll(far, p, l2, l1));
}

TEST_F(CircleTripleCodeTest, PointAndTwoLinesDegenerateCases) {
  ZRV2_geometry* const l1 = line(0.0, 0.0, 1.0, 0.0);
  // Two lines running the same way on the same side of the circle: parallel, -1.
  EXPECT_EQ(code_pll({0.0, 2.0, 1.0}, point(0.0, 3.0), l1, line(5.0, 0.5, 1.0, 0.0)), -1);
  // The point lies on a line and the circle touches it there: both candidates meet, 2.
  EXPECT_EQ(code_pll({2.0, 1.0, 1.0}, point(2.0, 0.0), l1, line(0.0, 0.0, 0.0, 1.0)), 2);
}

TEST_F(CircleTripleCodeTest, CentreRecordCodesBySides) {
  ZRV2_geometry* const a = circle(1.0, 2.0, 2.0);
  ZRV2_geometry* const q = point(4.0, 0.0);
  R centre(a, q, nullptr);
  // Two circle points: the side of the centre from Q across the chord direction.
  {
    R r1(a, point(0.0, 0.0), nullptr), r2(a, point(2.0, 0.0), nullptr);
    // cross(O - Q, P1 - P2) = cross((-3, 2), (-2, 0)) = 4 > 0: 1; reversed chord: 2.
    EXPECT_EQ(zrv2_circle_code_centre_two_points(&r1, &r2, &centre), 1);
    EXPECT_EQ(zrv2_circle_code_centre_two_points(&r2, &r1, &centre), 2);
    R same(a, point(0.0, 0.0), nullptr);
    EXPECT_EQ(zrv2_circle_code_centre_two_points(&r1, &same, &centre), 0);
  }
  // A point and a line: 1 + [cross(O - Q, w) > 0] + 2 [(P - O) . w > 0].
  struct Case {
    double px, py, dx, dy;
    int code;
  } cases[] = {
      {3.0, 2.0, 1.0, 0.0, 3},   // cross((-3, 2), (1, 0)) = -2: 0; (2, 0).(1, 0) > 0: +2
      {-1.0, 2.0, 1.0, 0.0, 1},  // along -x from the centre
      {3.0, 2.0, -1.0, 0.0, 2},  // reversed direction: cross 2 > 0: +1; (2, 0).(-1, 0) < 0
      {-1.0, 2.0, -1.0, 0.0, 4},
  };
  for (const Case& c : cases) {
    R rp(a, point(c.px, c.py), nullptr), rl(a, line(0.0, -5.0, c.dx, c.dy), nullptr);
    EXPECT_EQ(zrv2_circle_code_centre_point_line(&rp, &rl, &centre), c.code) << c.px << " " << c.dx;
  }
}

// Circles tangent to the x axis and the line at angle theta through the origin, with the centre at
// distance mu from Q: the centre runs on the bisector, so the two circles are the two points of the
// bisector at that distance from Q. Their codes differ, and a negative mu swaps them.
TEST_F(CircleTripleCodeTest, TwoLinesAndCentreDistanceNameTheRoot) {
  ZRV2_geometry* const l1 = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_geometry* const l2 = line(0.0, 0.0, 0.6, 0.8);
  ZRV2_geometry* const q = point(3.0, 0.0);
  const double h = 0.5 * std::acos(0.6);
  const double ux = std::cos(h), uy = std::sin(h);
  const double mu = 2.0;
  // |t u - q|^2 = mu^2.
  const double b = -2.0 * 3.0 * ux, c = 9.0 - mu * mu;
  const double d = std::sqrt(b * b - 4.0 * c);
  int codes[2];
  int negative[2];
  const double ts[2] = {(-b - d) / 2.0, (-b + d) / 2.0};
  for (int i = 0; i < 2; ++i) {
    ZRV2_geometry* const a = circle(ts[i] * ux, ts[i] * uy, ts[i] * std::sin(h));
    R r1(a, l1, nullptr), r2(a, l2, nullptr);
    R centre(a, q, nullptr, 1, mu, nullptr);
    codes[i] = zrv2_circle_code_centre_two_lines(&r1, &r2, &centre);
    R reversed(a, q, nullptr, 1, -mu, nullptr);
    negative[i] = zrv2_circle_code_centre_two_lines(&r1, &r2, &reversed);
  }
  EXPECT_EQ(codes[0], 1);
  EXPECT_EQ(codes[1], 2);
  EXPECT_EQ(negative[0], 2);
  EXPECT_EQ(negative[1], 1);
  // Two parallel lines on the same side of the circle cannot both touch it from there.
  ZRV2_geometry* const a = circle(0.0, 1.0, 1.0);
  R r1(a, l1, nullptr), r2(a, line(0.0, -3.0, 1.0, 0.0), nullptr), centre(a, q, nullptr, 1, mu, nullptr);
  EXPECT_EQ(zrv2_circle_code_centre_two_lines(&r1, &r2, &centre), -1);
}

// A circle through P, tangent to the x axis, its centre on the line y = 2 (distance 2 from the line
// y = 0 taken as the centre record's line): centres (x, 2) with |(x, 2) - P| = 2, two of them.
TEST_F(CircleTripleCodeTest, PointLineAndCentreLineNameTheRoot) {
  ZRV2_geometry* const p = point(1.0, 1.0);
  ZRV2_geometry* const ground = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_geometry* const centre_line = line(0.0, 0.0, 1.0, 0.0);
  const double dx = std::sqrt(4.0 - 1.0);
  int codes[2];
  const double xs[2] = {1.0 - dx, 1.0 + dx};
  for (int i = 0; i < 2; ++i) {
    ZRV2_geometry* const a = circle(xs[i], 2.0, 2.0);
    R rp(a, p, nullptr), rl(a, ground, nullptr), rc(a, centre_line, nullptr, 1, 2.0, nullptr);
    codes[i] = zrv2_circle_code_centre_line_point_line(&rp, &rl, &rc);
    EXPECT_GT(codes[i], 0);
  }
  EXPECT_NE(codes[0], codes[1]);
  // Two circle points and the centre on a line: the side of the centre line and the side along it.
  ZRV2_geometry* const a = circle(0.0, 2.0, 2.0);
  R r1(a, point(-2.0, 2.0), nullptr), r2(a, point(2.0, 2.0), nullptr);
  R below(a, line(0.0, 3.0, 1.0, 0.0), nullptr, 1, 1.0, nullptr);
  R above(a, line(0.0, 1.0, 1.0, 0.0), nullptr, 1, 1.0, nullptr);
  EXPECT_NE(zrv2_circle_code_centre_line_two_points(&r1, &r2, &below),
            zrv2_circle_code_centre_line_two_points(&r1, &r2, &above));
  R same(a, point(-2.0, 2.0), nullptr);
  EXPECT_EQ(zrv2_circle_code_centre_line_two_points(&r1, &same, &below), 0);
}

// Equal relative transforms: an end is the image of its partner (0); the transform placed from two
// ends is fixed only by curves (0), not by points, lines or ellipses (-1).
TEST_F(CircleTripleCodeTest, EqualRelativeTransformCodes) {
  ZRV2_geometry* const a = point(0.0, 0.0);
  R r(a, point(1.0, 1.0), nullptr);
  EXPECT_EQ(r.code_ert_end_point(), 0);
  EXPECT_EQ(r.code_ert_end_line(), 0);
  EXPECT_EQ(r.code_ert_end_ellipse(), 0);
  EXPECT_EQ(r.code_ert_end_curve(), 0);
  EXPECT_EQ(r.code_ert_centre_point(&r), -1);
  EXPECT_EQ(r.code_ert_centre_line(&r), -1);
  EXPECT_EQ(r.code_ert_centre_ellipse(&r), -1);
  EXPECT_EQ(r.code_ert_centre_curve(&r), 0);
  R missing(a, nullptr, nullptr);
  EXPECT_EQ(missing.code_ert_end_point(), -1);
  EXPECT_EQ(r.code_ert_centre_curve(&missing), -1);
}

}  // namespace
}  // namespace placement_test
