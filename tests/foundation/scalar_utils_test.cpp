/*
 * Checks the free scalar and plane helpers on small inputs whose answers can be worked out by
 * hand. No state passes between tests, but within a test `out`, `t`, `word` and the arrays are
 * reused, so an expectation can depend on the call just before it and the order of lines matters.
 */
#include "foundation/linalg/scalar_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

TEST(ScalarUtilsTest, PeriodicValues) {
  struct Case {
    double a, b, c, expected;
  };
  // The result is a shifted by whole periods c to lie nearest b: 7.25 near 10 with period 4 gives
  // 11.25. On a tie a positive period picks the lower value and a negative one the upper; period 0
  // returns a unchanged.
  const Case nearest[] = {{3.5, 0, 2, -0.5}, {1.0, 0, 2, -1.0},  {-1.0, 0, 2, -1.0}, {7.25, 10, 4, 11.25},
                          {1.0, 0, -2, 1.0}, {-1.0, 0, -2, 1.0}, {5.0, 1, 0, 5.0}};
  for (const Case& k : nearest) EXPECT_DOUBLE_EQ(periodic_nearest(k.a, k.b, k.c), k.expected) << k.a << " " << k.c;
  // Wrapping goes into one period starting at b, end excluded, so 4.0 gives 0.0. A negative period
  // reaches down from b: 0.5 becomes -1.5.
  const Case wrap[] = {{-0.5, 0, 2, 1.5}, {4.0, 0, 2, 0.0}, {2.5, 1, 2, 2.5}, {0.5, 0, -2, -1.5}};
  for (const Case& k : wrap) EXPECT_DOUBLE_EQ(periodic_wrap(k.a, k.b, k.c), k.expected) << k.a << " " << k.c;
  // 1.9999999 is within 1e-6 of the end and snaps to the start; a value just as close below the
  // start is kept, not wrapped to nearly 2.
  EXPECT_EQ(periodic_wrap_snap(1.9999999, 0, 2, 1e-6), 0.0);
  EXPECT_EQ(periodic_wrap_snap(-1e-7, 0, 2, 1e-6), -1e-7);
  EXPECT_DOUBLE_EQ(periodic_wrap_snap(-0.5, 0, 2, 1e-6), 1.5);
  // Measured across the seam, these values are only about 0.0022 apart.
  EXPECT_TRUE(periodic_equal_within(0.001, 6.282, 6.283185307179586, 0.01));
  EXPECT_FALSE(periodic_equal_within(0.001, 3.0, 6.283185307179586, 0.01));
  EXPECT_TRUE(periodic_equal_within(1.0, 1.005 + 4 * std::numbers::pi, 2 * std::numbers::pi, 0.01));
}

TEST(ScalarUtilsTest, ClampSignAndHypot) {
  EXPECT_EQ(clamp_or_middle(2, 3, 1), 2);  // empty interval: the middle
  // 5 breaks only the upper bound, so even with crossed bounds it gives that bound, not the
  // middle.
  EXPECT_EQ(clamp_or_middle(5, 3, 1), 1);
  EXPECT_EQ(clamp_or_middle(0, 1, 3), 1);
  EXPECT_EQ(clamp_or_middle(4, 1, 3), 3);
  EXPECT_EQ(clamp_or_middle(2, 1, 3), 2);
  // Negative zero counts as non-negative here, where std::copysign would give -2.
  EXPECT_EQ(copy_sign(-2, -0.0), 2);
  EXPECT_EQ(copy_sign(2, -1), -2);
  EXPECT_EQ(scaled_hypot(3, 4), 5);
  // Squaring 1e300 directly would overflow to infinity although the true length fits in a double.
  EXPECT_TRUE(std::isfinite(scaled_hypot(1e300, 1e300)));
  EXPECT_EQ(max_of(1, 2), 2);
  EXPECT_EQ(min_of(1, 2), 1);
}

TEST(ScalarUtilsTest, HeapSort) {
  double small[] = {3, 1, 2, 1};
  heap_sort(small, 4);
  EXPECT_EQ(std::vector<double>(small, small + 4), (std::vector<double>{1, 1, 2, 3}));
  double one[] = {5};
  heap_sort(one, 1);
  heap_sort(one, 0);
  heap_sort(nullptr, 3);
  EXPECT_EQ(one[0], 5);
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-100, 100);
  std::vector<double> values(257);
  // Rounding down leaves about 200 possible values for 257 slots, so duplicates are certain.
  for (double& v : values) v = std::floor(u(rng));
  std::vector<double> expected = values;
  std::sort(expected.begin(), expected.end());
  heap_sort(values.data(), static_cast<unsigned>(values.size()));
  EXPECT_EQ(values, expected);
  double heap[] = {1, 5, 3};
  // The root 1 swaps with its larger child 5, and the return value is the index where it comes to
  // rest.
  EXPECT_EQ(heap_sift_down(heap, 3, 0), 1u);
  EXPECT_EQ(heap[0], 5);
}

TEST(ScalarUtilsTest, PlaneLines) {
  const ZRV2_vector_2d o(1, 1);
  const ZRV2_direction_2d u(1, 0);
  ZRV2_vector_2d out;
  line_project_point(o, u, {4, 5}, out);
  EXPECT_EQ(out.x, 4);
  EXPECT_EQ(out.y, 1);
  EXPECT_EQ(line_distance(o, u, {4, 5}), 4);
  EXPECT_TRUE(line_contains_point(o, u, {9, 1.05}, 0.1, false));
  EXPECT_FALSE(line_contains_point(o, u, {9, 1.05}, 0.1, true));
  EXPECT_EQ(line_coordinate({2, 0}, {5, 7}, u), 3);
  ZRV2_vector_2d d[2];
  line_evaluate(o, ZRV2_direction_2d(0, 1), 2, 2, out, d);
  EXPECT_EQ(out.y, 3);
  EXPECT_EQ(d[0].y, 1);
  EXPECT_EQ(d[1].y, 0);

  EXPECT_TRUE(lines_intersect({3, 0}, u, {0, 1}, ZRV2_direction_2d(0, 1), 1e-9, 1e-12, 1e-18, out));
  EXPECT_NEAR(out.x, 0, 1e-15);
  EXPECT_NEAR(out.y, 0, 1e-15);
  EXPECT_FALSE(lines_intersect({0, 0}, u, {2, 1}, u, 0.5, 1e-12, 1e-18, out));
  EXPECT_EQ(out.x, 1);
  EXPECT_EQ(out.y, 0.5);
  EXPECT_TRUE(lines_intersect({0, 0}, u, {2, 0.1}, u, 0.5, 1e-12, 1e-18, out));

  // The point lies 0.1 off the segment, far beyond 1e-6, yet passes: its position along the
  // segment decides.
  EXPECT_TRUE(point_between({0, 0}, {2, 0}, {1, 0.1}, 1e-6));
  EXPECT_FALSE(point_between({0, 0}, {2, 0}, {3, 0}, 1e-6));
  EXPECT_TRUE(point_between({0, 0}, {0, 0}, {0, 1e-7}, 1e-6));
  EXPECT_TRUE(points_within({0, 0}, {1e-4, 0}, ZRV2_tolerance_2d::make(1e-3, 0), false));
}

TEST(ScalarUtilsTest, PositionTransformsCarryEarlierOntoLater) {
  ZRV2_simple_transform_2d t;
  ASSERT_TRUE(position_transform_line({1, 0}, ZRV2_direction_2d(1, 0), {3, 2}, ZRV2_direction_2d(0, 1), t));
  ZRV2_vector_2d p(1, 0);
  t.apply_to_point(p);
  EXPECT_NEAR(p.x, 3, 1e-12);
  EXPECT_NEAR(p.y, 2, 1e-12);
  ZRV2_direction_2d d(1, 0);
  t.rotate_direction(d);
  EXPECT_NEAR(d.x, 0, 1e-12);
  EXPECT_NEAR(d.y, 1, 1e-12);

  ASSERT_TRUE(position_transform_circle({0, 0}, 2, {1, 1}, 3.5, t));
  // The radius difference 3.5 - 2 goes into rc1 and is not expressed as a scale.
  EXPECT_EQ(t.rc1, 1.5);
  EXPECT_EQ(t.tx, 1);
  ASSERT_TRUE(position_transform_value(2, 5, t));
  EXPECT_EQ(t.rc1, 3);
  // The translation left by the circle case is cleared, and is_identity does not count the radius
  // change of 3.
  EXPECT_TRUE(t.is_identity());
  const ZRV2_ellipse_2d e1({0, 0}, ZRV2_direction_2d(1, 0), 3, 1);
  const ZRV2_ellipse_2d e2({2, 0}, ZRV2_direction_2d(1, 1), 4, 0.5);
  ASSERT_TRUE(position_transform_ellipse(e1, e2, t));
  EXPECT_EQ(t.rc1, 1);
  EXPECT_EQ(t.rc2, -0.5);
  // The major vertex of the earlier ellipse lands on the major axis of the later one, 3 from its centre.
  ZRV2_vector_2d on(3, 0);
  t.apply_to_point(on);
  EXPECT_NEAR(on.x, e2.centre.x + 3 * e2.major_direction.x, 1e-12);
  EXPECT_NEAR(on.y, e2.centre.y + 3 * e2.major_direction.y, 1e-12);
}

TEST(ScalarUtilsTest, FlagWords) {
  std::uint32_t word = 0b0011;
  // Taking returns the masked bits and clears them in the word, which is why 0b1011 is no longer
  // fully set below.
  EXPECT_EQ(flags_take(word, 0b0110), 0b0010u);
  EXPECT_EQ(word, 0b0001u);
  flags_set(word, 0b1000);
  EXPECT_TRUE(flags_all_set(word, 0b1001));
  EXPECT_FALSE(flags_all_set(word, 0b1011));
}
