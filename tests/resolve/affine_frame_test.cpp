#include "resolve/affine_frame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;
constexpr double kLin = 1e-8;
constexpr double kAng = 1e-10;
constexpr double kRel = 2.220446049250313e-15;

class AffineFrameTest : public ::testing::Test {
 protected:
  AffineFrameTest() { state.phase = 1; }

  ZRV2_geometry* point(double x, double y) {
    points.push_back(std::make_unique<ZRV2_point>(V(x, y), &state, &context));
    return points.back().get();
  }
  ZRV2_geometry* line(double px, double py, double dx, double dy) {
    lines.push_back(std::make_unique<ZRV2_line>(V(px, py), V(dx, dy), &state, &context));
    return lines.back().get();
  }
  // Angle between the images of two directions under the frame, in [0, 2 pi).
  static double image_angle(const ZRV2_affine_frame& f, const V& a, const V& b) {
    V ia;
    V ib;
    f.apply(ia, a);
    f.apply(ib, b);
    double angle = std::atan2(V::cross(ia, ib), V::dot(ia, ib));
    if (angle < 0.0) angle += 2.0 * kPi;
    return angle;
  }

  ZRV2_manager_globals context{nullptr, kLin, kAng};
  ZRV2_solve_state state;
  std::vector<std::unique_ptr<ZRV2_point>> points;
  std::vector<std::unique_ptr<ZRV2_line>> lines;
};

TEST_F(AffineFrameTest, PointDistancesThatAlreadyHoldGiveTheIdentity) {
  const ZRV2_affine_slot m1{point(0, 0), point(3, 0), 3.0, nullptr};
  const ZRV2_affine_slot m2{point(0, 0), point(0, 2), 2.0, nullptr};
  ZRV2_affine_frame f;
  ASSERT_EQ(f.compute(m1, m2, {}, 0, 0, 0, kLin, kAng, kRel), 1);
  EXPECT_NEAR(f.scale_1, 1.0, 1e-12);
  EXPECT_NEAR(f.scale_2, 1.0, 1e-12);
  EXPECT_EQ(f.identity, 1);
  V out;
  f.apply(out, V(1.5, -2.5));
  EXPECT_NEAR(out.x, 1.5, 1e-12);
  EXPECT_NEAR(out.y, -2.5, 1e-12);
}

TEST_F(AffineFrameTest, PointDistancesScaleEachAxisAndASignedValueReflects) {
  ZRV2_affine_frame f;
  ASSERT_EQ(f.compute({point(0, 0), point(3, 0), 6.0, nullptr}, {point(0, 0), point(0, 2), 4.0, nullptr}, {}, 0, 0, 0,
                      kLin, kAng, kRel),
            1);
  EXPECT_NEAR(f.scale_1, 2.0, 1e-12);
  EXPECT_NEAR(f.scale_2, 2.0, 1e-12);
  EXPECT_EQ(f.identity, 0);
  V out;
  f.apply(out, V(3.0, 2.0));
  EXPECT_NEAR(out.x, 6.0, 1e-12);
  EXPECT_NEAR(out.y, 4.0, 1e-12);

  ZRV2_affine_frame g;
  ASSERT_EQ(g.compute({point(0, 0), point(3, 0), -6.0, nullptr}, {point(0, 0), point(0, 2), 4.0, nullptr}, {}, 0, 0, 0,
                      kLin, kAng, kRel),
            1);
  EXPECT_NEAR(g.scale_1, -2.0, 1e-12);
  EXPECT_NEAR(g.scale_2, 2.0, 1e-12);
}

TEST_F(AffineFrameTest, RejectsDegenerateAndUnsupportedConfigurations) {
  ZRV2_affine_frame f;
  // Both distances along x: parallel axes.
  EXPECT_EQ(f.compute({point(0, 0), point(3, 0), 3.0, nullptr}, {point(1, 0), point(5, 0), 4.0, nullptr}, {}, 0, 0, 0,
                      kLin, kAng, kRel),
            -1);
  for (int code : {3, 7, 11, 12, 19, 32, 49, 65, 128, -1}) {
    EXPECT_EQ(f.compute({point(0, 0), point(3, 0), 3.0, nullptr}, {point(0, 0), point(0, 2), 2.0, nullptr}, {}, code, 0,
                        0, kLin, kAng, kRel),
              -1)
        << code;
  }
  // A value below the linear resolution has no solution.
  EXPECT_EQ(f.compute({point(0, 0), point(3, 0), 1e-9, nullptr}, {point(0, 0), point(0, 2), 2.0, nullptr}, {}, 0, 0, 0,
                      kLin, kAng, kRel),
            0);
}

TEST_F(AffineFrameTest, TwoLineDistancesScaleAcrossEachLine) {
  // Point 2 below the x axis at distance 4, point 3 right of the y axis at distance 6.
  ZRV2_geometry* x_axis = line(0, 0, 1, 0);
  ZRV2_geometry* y_axis = line(0, 0, 0, 1);
  ZRV2_affine_frame f;
  ASSERT_EQ(f.compute({x_axis, point(0, -2), 4.0, nullptr}, {y_axis, point(3, 0), 6.0, nullptr}, {}, 5, 0, 0, kLin,
                      kAng, kRel),
            1);
  EXPECT_NEAR(f.scale_1, 2.0, 1e-12);
  EXPECT_NEAR(f.scale_2, 2.0, 1e-12);

  // The RIGHT half space of the first distance flips its side.
  ZRV2_dimension_data data(nullptr, nullptr, DISTANCE, &context, x_axis, nullptr);
  data.set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 0);
  ZRV2_affine_frame g;
  ASSERT_EQ(
      g.compute({x_axis, point(0, -2), 4.0, &data}, {y_axis, point(3, 0), 6.0, nullptr}, {}, 5, 0, 0, kLin, kAng, kRel),
      1);
  EXPECT_NEAR(g.scale_2, -2.0, 1e-12);
  // A negative line distance toggles the same flag back.
  ZRV2_affine_frame h;
  ASSERT_EQ(h.compute({x_axis, point(0, -2), -4.0, &data}, {y_axis, point(3, 0), 6.0, nullptr}, {}, 5, 0, 0, kLin, kAng,
                      kRel),
            1);
  EXPECT_NEAR(h.scale_2, 2.0, 1e-12);
}

TEST_F(AffineFrameTest, LineDistanceAlongNeitherAxisIsDegenerate) {
  // Axes from the angle's lines (x and y); the metric lines run diagonally.
  ZRV2_affine_slot angle{line(0, 0, 1, 0), line(0, 0, 0, 1), kPi / 2, nullptr};
  ZRV2_affine_frame f;
  EXPECT_EQ(f.compute({line(0, 0, 1, 1), point(0, 3), 2.0, nullptr}, {line(0, 0, -1, 1), point(3, 0), 2.0, nullptr},
                      angle, 21, 0, 0, kLin, kAng, kRel),
            -1);
}

TEST_F(AffineFrameTest, PointDistanceWithLineOffset) {
  // u2 along the y axis (the line of metric 2), u1 = perp(u2) = (1, 0).
  ZRV2_affine_frame f;
  ASSERT_EQ(f.compute({point(0, 0), point(3, 4), 10.0, nullptr}, {line(0, 0, 0, 1), point(2, 0), 4.0, nullptr}, {}, 4,
                      0, 0, kLin, kAng, kRel),
            1);
  EXPECT_NEAR(f.scale_1, 2.0, 1e-12);
  EXPECT_NEAR(f.scale_2, 2.0, 1e-12);
}

// A point distance with a point-line distance, in both slot orders and in both variants: the map
// gives the two points their distance and the point its distance from the line (both measured here
// on the images). The general variant reads the line condition from a line along one axis; the
// collinear one from the area of the triangle of the line and the two points, whose line passes
// through both points.
TEST_F(AffineFrameTest, PointAndLineDistancesHoldOnTheImages) {
  struct Case {
    const char* name;
    int code;     // 1: line distance in metric 1; 4: in metric 2
    int variant;  // 1: the two points lie on the line
    V p1, p2;     // the point distance's ends (A, B)
    double d_pp;
    V q;          // the point of the line distance
    V l, w;       // its line
    double d_line;
    double s1, s2;
  };
  const Case cases[] = {
      // Axis 1 along the line (x), axis 2 across it: the offset 2 becomes 3, so (4, 2) -> (4, 3).
      {"general, line along axis 1", 1, 0, V(4, 2), V(0, 0), 5.0, V(5, -2), V(0, 0), V(1, 0), 3.0, 1.0, 1.5},
      // Axis 2 along the line (y) through both points: their gap 2 becomes 4, the offset 1 becomes 3.
      {"collinear, both points on the line", 4, 1, V(0, 2), V(0, 0), 4.0, V(1, 1), V(0, 0), V(0, 1), 3.0, 3.0, 2.0},
      {"collinear, points given the other way", 4, 1, V(0, 0), V(0, 2), 4.0, V(1, 1), V(0, 0), V(0, 1), 3.0, 3.0, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ZRV2_affine_slot pp{point(c.p1.x, c.p1.y), point(c.p2.x, c.p2.y), c.d_pp, nullptr};
    const ZRV2_affine_slot pl{line(c.l.x, c.l.y, c.w.x, c.w.y), point(c.q.x, c.q.y), c.d_line, nullptr};
    ZRV2_affine_frame f;
    const int result = c.code == 1 ? f.compute(pl, pp, {}, c.code, c.variant, 0, kLin, kAng, kRel)
                                   : f.compute(pp, pl, {}, c.code, c.variant, 0, kLin, kAng, kRel);
    ASSERT_EQ(result, 1);
    // The point lies right of its line, the side a distance without a half space keeps: no reflection.
    EXPECT_NEAR(f.scale_1, c.s1, 1e-12);
    EXPECT_NEAR(f.scale_2, c.s2, 1e-12);
    V gap, off, along;
    f.apply(gap, V(c.p1.x - c.p2.x, c.p1.y - c.p2.y));
    f.apply(off, V(c.q.x - c.l.x, c.q.y - c.l.y));
    f.apply(along, c.w);
    EXPECT_NEAR(std::hypot(gap.x, gap.y), c.d_pp, 1e-12);
    EXPECT_NEAR(std::fabs(V::cross(off, along)) / std::hypot(along.x, along.y), c.d_line, 1e-12);
  }
}

TEST_F(AffineFrameTest, AngleAloneChangesOnlyTheAngleBetweenTheAxes) {
  ZRV2_affine_slot angle{line(0, 0, 1, 0), line(0, 0, 0, 1), kPi / 3, nullptr};
  ZRV2_affine_frame f;
  ASSERT_EQ(f.compute({}, {}, angle, 48, 0, 0, kLin, kAng, kRel), 1);
  EXPECT_EQ(f.scale_1, 1.0);
  EXPECT_EQ(f.scale_2, 1.0);
  EXPECT_EQ(f.identity, 0);
  EXPECT_NEAR(image_angle(f, V(1, 0), V(0, 1)), kPi / 3, 1e-12);
  V out;
  f.apply(out, V(4, 0));
  EXPECT_NEAR(out.x, 4.0, 1e-12);
  EXPECT_NEAR(out.y, 0.0, 1e-12);
}

TEST_F(AffineFrameTest, TwoAnglesPickTheRootThatGivesTheAngleAndKeepTheLargerScaleOne) {
  // First angle: the perpendicular axes; second: lines at +45 and 135 degrees must make 60 degrees.
  ZRV2_affine_slot perpendicular{line(0, 0, 1, 0), line(0, 0, 0, 1), kPi / 2, nullptr};
  const V a = V(1, 1);
  const V b = V(-1, 1);
  ZRV2_affine_slot second{line(0, 0, a.x, a.y), line(0, 0, b.x, b.y), kPi / 3, nullptr};
  ZRV2_affine_frame f;
  ASSERT_EQ(f.compute(second, {}, perpendicular, 64, 0, 0, kLin, kAng, kRel), 1);
  EXPECT_NEAR(f.scale_1, std::sqrt(1.0 / 3.0), 1e-9);
  EXPECT_EQ(f.scale_2, 1.0);
  EXPECT_NEAR(image_angle(f, a, b), kPi / 3, 1e-9);

  // 120 degrees needs the other root, which is larger than one: the scales swap roles.
  second.value = 2.0 * kPi / 3.0;
  ZRV2_affine_frame g;
  ASSERT_EQ(g.compute(second, {}, perpendicular, 64, 0, 0, kLin, kAng, kRel), 1);
  EXPECT_EQ(g.scale_1, 1.0);
  EXPECT_NEAR(g.scale_2, 1.0 / std::sqrt(3.0), 1e-9);
  EXPECT_NEAR(image_angle(g, a, b), 2.0 * kPi / 3.0, 1e-9);
}

TEST(AffineNumericsTest, QuadraticCases) {
  struct Case {
    double a, b, k;
    int result;
    double high, low;
  };
  const Case cases[] = {
      {1, -3, 2, 2, 2, 1}, {-1, 3, -2, 2, 2, 1}, {0, 2, -4, 1, 2, 0}, {0, 0, 1, -1, 0, 0}, {1, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    double high = 0.0;
    double low = 0.0;
    EXPECT_EQ(zrv2_solve_quadratic(c.a, c.b, c.k, high, low, 1e-12), c.result) << c.a << " " << c.b << " " << c.k;
    if (c.result >= 1) {
      EXPECT_NEAR(high, c.high, 1e-12);
    }
    if (c.result == 2) {
      EXPECT_NEAR(low, c.low, 1e-12);
    }
  }
  EXPECT_EQ(zrv2_nearer_to_one(2.0, 0.4), 2.0);
  EXPECT_EQ(zrv2_nearer_to_one(2.0, 0.5), 0.5);  // a tie goes to the second
  EXPECT_EQ(zrv2_nearer_to_one(0.9, 1.2), 0.9);
}

TEST(AffineNumericsTest, TwoFormsSolveBothEquations) {
  double x = 0.0;
  double y = 0.0;
  // Without cross terms, each equation fixes one unknown.
  ASSERT_EQ(zrv2_solve_two_forms(0.25, 0, 0, 0, 1.0 / 9.0, 0, x, y, 1, 1, kLin, 1e-12), 1);
  EXPECT_NEAR(x, 2.0, 1e-12);
  EXPECT_NEAR(y, 3.0, 1e-12);
  // Full forms built around (2, 3).
  const double c1 = (1 - 0.1 * 4 - 0.05 * 9) / 6;
  const double c2 = (1 - 0.05 * 4 - 0.02 * 9) / 6;
  ASSERT_EQ(zrv2_solve_two_forms(0.1, 0.05, c1, 0.05, 0.02, c2, x, y, 1, 1, kLin, 1e-12), 1);
  EXPECT_NEAR(0.1 * x * x + 0.05 * y * y + c1 * x * y, 1.0, 1e-12);
  EXPECT_NEAR(0.05 * x * x + 0.02 * y * y + c2 * x * y, 1.0, 1e-12);
  EXPECT_GT(x, 0.0);
  EXPECT_GT(y, 0.0);
  // Two diagonal forms with a zero determinant are degenerate.
  EXPECT_EQ(zrv2_solve_two_forms(1, 1, 0, 2, 2, 0, x, y, 1, 1, kLin, 1e-12), -1);
  // Line and form: p x = 1 with x^2/4 + y^2/9 = 1 at x = 1/0.5.
  ASSERT_EQ(zrv2_solve_form_and_line(0.5, 0, 0.25, 1.0 / 9.0, 0, x, y, 1, kLin, 1e-12), 0);
  ASSERT_EQ(zrv2_solve_form_and_line(0.5, 0, 0.125, 1.0 / 18.0, 0, x, y, 1, kLin, 1e-12), 1);
  EXPECT_NEAR(x, 2.0, 1e-12);
  EXPECT_NEAR(y, 3.0, 1e-12);
  EXPECT_EQ(zrv2_solve_form_and_line(0, 0, 1, 1, 0, x, y, 1, kLin, 1e-12), -1);
}

TEST(ScaleAboutPointTest, MapsAboutTheCentre) {
  ZRV2_scale_about_point s{2.0, V(1, 1)};
  V out;
  s.apply(out, V(2, 3));
  EXPECT_NEAR(out.x, 3.0, 1e-15);
  EXPECT_NEAR(out.y, 5.0, 1e-15);
  EXPECT_EQ(s.is_identity_within(1e-9), 0);
  s.factor = 1.0 + 1e-12;
  EXPECT_EQ(s.is_identity_within(1e-9), 1);
}

}  // namespace
