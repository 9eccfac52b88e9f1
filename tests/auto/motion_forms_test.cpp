// The two distance tests of the motion forms, on worked values: a support point keeps its distance
// to a turning line within 40 size tolerances, and two moving points keep theirs when the change of
// the squared distance stays below (6 |D| + 6 |S| + 2 |q|) x 10 size tolerances.

#include <gtest/gtest.h>

#include "auto/motion_forms.h"
#include "foundation/values/vector_2d.h"

namespace {

using V = ZRV2_vector_2d;

TEST(MotionFormsTest, LineDistanceKeptWithinFortySizeTolerances) {
  const struct {
    const char* what;
    V l6, d6;
    double size;
    bool kept;
    double difference;
  } cases[] = {
      {"slid along itself", {5, 0}, {2, 0}, 1e-3, true, 0.0},
      {"turned about the foot", {0, 0}, {-1, 0}, 1e-3, true, 0.0},
      {"moved one unit closer", {0, 1}, {1, 0}, 1e-3, false, 1.0},
      {"just inside the tolerance", {0, 0.39}, {1, 0}, 0.01, true, 0.39},
      {"just outside it", {0, 0.41}, {1, 0}, 0.01, false, 0.41},
  };
  const V a(0, 2), l0(0, 0), d0(1, 0);
  for (const auto& c : cases) {
    double difference = -1.0;
    EXPECT_EQ(zrv2_keeps_line_distance(a, l0, d0, c.l6, c.d6, c.size, difference), c.kept) << c.what;
    EXPECT_NEAR(difference, c.difference, 1e-12) << c.what;
  }
}

TEST(MotionFormsTest, PointDistanceKeptByTheChangeOfItsSquare) {
  const struct {
    const char* what;
    V a6, p6;
    double size;
    bool kept;
    double difference;
  } cases[] = {
      // P turns a quarter about a fixed A: the squared distance stays 9.
      {"turned about the support", {0, 0}, {0, 3}, 1e-6, true, 0.0},
      // Both move by the same step.
      {"moved together", {1, 1}, {4, 1}, 1e-6, true, 0.0},
      // P moves one unit away: 16 - 9 = 7 against (6 x 1 + 0 + 2 x 3) x 10 size = 120 size.
      {"moved away, tolerance 0.05", {0, 0}, {4, 0}, 0.05, false, 7.0},
      {"moved away, tolerance 0.06", {0, 0}, {4, 0}, 0.06, true, 7.0},
  };
  const V a0(0, 0), p0(3, 0);
  for (const auto& c : cases) {
    double difference = -1.0;
    EXPECT_EQ(zrv2_keeps_point_distance(a0, c.a6, p0, c.p6, c.size, difference), c.kept) << c.what;
    EXPECT_NEAR(difference, c.difference, 1e-12) << c.what;
  }
}

}  // namespace
