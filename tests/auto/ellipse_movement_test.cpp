// Movement of an ellipse between two states, as the movement check of automatic constraining tells it.

#include <gtest/gtest.h>

#include <cmath>

#include "auto/ellipse_movement.h"

namespace {

ZRV2_ellipse_shape ellipse(double cx, double cy, double angle, double a, double b) {
  ZRV2_ellipse_shape e;
  e.centre = ZRV2_vector_2d(cx, cy);
  e.major = ZRV2_vector_2d(std::cos(angle), std::sin(angle));
  e.major_radius = a;
  e.minor_radius = b;
  return e;
}

}  // namespace

TEST(EllipseMovementTest, VerticesTellMovesTurnsAndGrowth) {
  const double pi = std::acos(-1.0);
  const ZRV2_ellipse_shape base = ellipse(1, 2, 0.3, 4, 2);
  struct Case {
    const char* what;
    ZRV2_ellipse_shape after;
    double limit;
    bool moved;
  } const cases[] = {
      {"unchanged", base, 0.01, false},
      {"half turn is the same ellipse", ellipse(1, 2, 0.3 + pi, 4, 2), 0.01, false},
      {"centre shifted", ellipse(1.5, 2, 0.3, 4, 2), 0.1, true},
      {"centre shifted within the limit", ellipse(1.5, 2, 0.3, 4, 2), 1.0, false},
      {"turned", ellipse(1, 2, 0.5, 4, 2), 0.1, true},
      {"major radius grown", ellipse(1, 2, 0.3, 4.5, 2), 0.1, true},
      {"minor radius grown", ellipse(1, 2, 0.3, 4, 2.5), 0.1, true},
      {"degenerate after", ellipse(1, 2, 0.3, 4, 0), 0.1, true},
  };
  for (const Case& c : cases) EXPECT_EQ(zrv2_ellipse_vertices_moved(base, c.after, c.limit), c.moved) << c.what;
  // A round ellipse turned a quarter is unchanged, whatever its axis says.
  EXPECT_FALSE(zrv2_ellipse_vertices_moved(ellipse(0, 0, 0, 3, 3), ellipse(0, 0, pi / 2, 3, 3), 0.01));
}

TEST(EllipseMovementTest, ExtremesAcrossAChord) {
  ZRV2_vector_2d p, q;
  ASSERT_TRUE(zrv2_ellipse_extremes_across(ellipse(0, 0, 0, 2, 1), ZRV2_vector_2d(-1, 0), ZRV2_vector_2d(1, 0), p, q));
  EXPECT_NEAR(std::fabs(p.y), 1.0, 1e-12);
  EXPECT_NEAR(p.x, 0.0, 1e-12);
  EXPECT_NEAR(p.y + q.y, 0.0, 1e-12);
  // A chord along the minor axis: the extremes are the ends of the major axis.
  ASSERT_TRUE(zrv2_ellipse_extremes_across(ellipse(5, 5, 0, 2, 1), ZRV2_vector_2d(5, 4), ZRV2_vector_2d(5, 6), p, q));
  EXPECT_NEAR(std::fabs(p.x - 5.0), 2.0, 1e-12);
  EXPECT_NEAR(p.y, 5.0, 1e-12);
  // The tangent at the extreme runs along a slanted chord.
  const ZRV2_ellipse_shape slanted = ellipse(1, -1, 0.7, 3, 1.5);
  const ZRV2_vector_2d a(0, 0), b(2, 1);
  ASSERT_TRUE(zrv2_ellipse_extremes_across(slanted, a, b, p, q));
  // Points of the ellipse near p lie on one side of the line through p along the chord.
  const double ux = 2 / std::sqrt(5.0), uy = 1 / std::sqrt(5.0);
  for (double t = 0; t < 6.28; t += 0.01) {
    const double x = 3 * std::cos(t), y = 1.5 * std::sin(t);
    const double px = 1 + x * std::cos(0.7) - y * std::sin(0.7), py = -1 + x * std::sin(0.7) + y * std::cos(0.7);
    const double side = (px - p.x) * uy - (py - p.y) * ux;
    const double centre_side = (1 - p.x) * uy - (-1 - p.y) * ux;
    EXPECT_GE(side * centre_side, -1e-9) << t;
  }
  EXPECT_FALSE(zrv2_ellipse_extremes_across(slanted, a, a, p, q));

  const ZRV2_ellipse_shape base = ellipse(0, 0, 0, 2, 1);
  const ZRV2_vector_2d l(-1, 0), r(1, 0);
  EXPECT_FALSE(zrv2_ellipse_extremes_moved(base, base, l, r, 0.01));
  EXPECT_FALSE(zrv2_ellipse_extremes_moved(base, ellipse(0.05, 0, 0, 2, 1), l, r, 0.1));
  EXPECT_TRUE(zrv2_ellipse_extremes_moved(base, ellipse(0.5, 0, 0, 2, 1), l, r, 0.1));
  EXPECT_TRUE(zrv2_ellipse_extremes_moved(base, ellipse(0, 0, 0, 2, 1.5), l, r, 0.1));
  EXPECT_TRUE(zrv2_ellipse_extremes_moved(base, ellipse(0, 0, 0, 2, 0), l, r, 0.1));
}
