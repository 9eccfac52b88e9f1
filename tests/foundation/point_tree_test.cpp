/*
 * Checks a tree that splits 2D points into nested index ranges and finds the points within a
 * radius of a point or of a line. A query writes original point indices to the caller's buffer and
 * returns the hit count; distances() then holds the matching distances of the latest query in
 * ascending order. The tests compare the tree's shape with a closed formula, work small cases by
 * hand and hold random queries against a plain scan. Random input comes from fixed seeds, so it is
 * repeatable.
 */
#include "foundation/containers/point_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/linalg/random_generator.h"

namespace {

std::vector<ZRV2_vector_2d> random_points(int n, std::uint32_t seed, double spread) {
  ZRV2_random_generator random(seed);
  std::vector<ZRV2_vector_2d> points;
  for (int i = 0; i < n; ++i) {
    // Drawing x and y in separate statements fixes which draw goes to which coordinate.
    const double x = (random.next_double() - 0.5) * spread;
    const double y = (random.next_double() - 0.5) * spread;
    points.emplace_back(x, y);
  }
  return points;
}

// Every node covers its children's ranges and its points lie in its box.
void expect_well_formed(const ZRV2_point_tree& tree, const std::vector<ZRV2_vector_2d>& points) {
  for (const ZRV2_point_tree::Node& node : tree.nodes()) {
    // Both ends of a node's range are inclusive, and a position goes through order() to reach the
    // index of the caller's point.
    for (int pos = node.first; pos <= node.last; ++pos) {
      const ZRV2_vector_2d& p = points[static_cast<std::size_t>(tree.order()[static_cast<std::size_t>(pos)])];
      ASSERT_TRUE(node.box_min.x <= p.x && p.x <= node.box_max.x && node.box_min.y <= p.y && p.y <= node.box_max.y);
    }
    // Index 0 is the root, which is never a child, so 0 marks a leaf.
    if (node.first_child != 0) {
      const auto& a = tree.nodes()[static_cast<std::size_t>(node.first_child)];
      const auto& b = tree.nodes()[static_cast<std::size_t>(node.second_child)];
      ASSERT_EQ(a.first, node.first);
      ASSERT_EQ(a.last + 1, b.first);
      ASSERT_EQ(b.last, node.last);
      ASSERT_LE(std::abs((a.last - a.first) - (b.last - b.first)), 1);  // balanced split
    }
  }
}

}  // namespace

TEST(PointTreeTest, NodeCountFollowsTheBalancedSplit) {
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 1000}) {
    const std::vector<ZRV2_vector_2d> points = random_points(n, 7, 10.0);
    ZRV2_point_tree tree(n, points.data());
    long long power = 1;
    while (power * 2 <= n) power *= 2;
    // A node with more than two points is split in halves. For n = 5, power is 4 and min(8, 6) - 1
    // gives 5 nodes: the root splits into 2 and 3 points, and the 3 into 1 and 2. For n = 1 the
    // formula yields 0, and max restores the single root.
    const long long expected = std::max(1LL, std::min(2 * power, 2LL * n - power) - 1);
    EXPECT_EQ(tree.node_count(), expected) << n;
    expect_well_formed(tree, points);
  }
}

TEST(PointTreeTest, EmptyTreeFindsNothing) {
  ZRV2_point_tree tree(0, nullptr);
  int out[1] = {-1};
  EXPECT_EQ(tree.points_near_point(ZRV2_vector_2d(0, 0), 1e9, out), 0);
  EXPECT_EQ(tree.points_near_line(ZRV2_vector_2d(0, 0), ZRV2_vector_2d(1, 0), 1e9, out), 0);
  EXPECT_EQ(out[0], -1);
}

TEST(PointTreeTest, BoundaryHitsAndSortedResultsWithTiesInTraversalOrder) {
  // Points on a grid; the query point sits just above the box of the lower row.
  std::vector<ZRV2_vector_2d> points;
  // Point (x, y) gets index 4 * y + x, which the expected indices below rely on.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) points.emplace_back(x, y);
  ZRV2_point_tree tree(static_cast<int>(points.size()), points.data());
  std::vector<int> out(points.size());

  const int hits = tree.points_near_point(ZRV2_vector_2d(1, 0), 1.0, out.data());  // exactly 1 away counts
  ASSERT_EQ(hits, 4);
  EXPECT_EQ(out[0], 1);
  EXPECT_EQ(tree.distances()[0], 0.0);
  // Points 0, 2 and 5 are all 1 away, so their order depends on the tree; sorting takes that out
  // of the comparison.
  std::vector<int> ties(out.begin() + 1, out.begin() + 4);
  std::sort(ties.begin(), ties.end());
  EXPECT_EQ(ties, (std::vector<int>{0, 2, 5}));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(tree.distances()[i], 1.0);

  // Above the top row, within r of points in boxes that do not contain the query point.
  EXPECT_EQ(tree.points_near_point(ZRV2_vector_2d(2, 3.5), 0.5, out.data()), 1);
  // Index 14 is (2, 3), exactly 0.5 below the query point.
  EXPECT_EQ(out[0], 14);

  // A horizontal line just above the first row; sorted by distance to the line.
  const int near_line = tree.points_near_line(ZRV2_vector_2d(-10, 0.25), ZRV2_vector_2d(1, 0), 0.8, out.data());
  ASSERT_EQ(near_line, 8);
  // Row 0 lies 0.25 from the line and row 1 lies 0.75; row 2, at 1.75, is beyond the 0.8.
  for (int i = 0; i < 4; ++i) EXPECT_LT(out[static_cast<std::size_t>(i)], 4);
  for (int i = 4; i < 8; ++i) EXPECT_GE(out[static_cast<std::size_t>(i)], 4);
  EXPECT_NEAR(tree.distances()[0], 0.25, 1e-15);
  EXPECT_NEAR(tree.distances()[7], 0.75, 1e-15);
}

TEST(PointTreeTest, QueriesAgreeWithAFullScanOnLargeAndDegenerateInputs) {
  struct Case {
    int n;
    double spread;  // 0: every point identical
  };
  for (const Case& c : {Case{5000, 100.0}, Case{70000, 1000.0}, Case{600, 0.0}}) {
    const std::vector<ZRV2_vector_2d> points = random_points(c.n, 3, c.spread);
    ZRV2_point_tree tree(c.n, points.data());
    std::vector<int> out(static_cast<std::size_t>(c.n));
    ZRV2_random_generator random(11);
    for (int q = 0; q < 20; ++q) {
      const ZRV2_vector_2d p((random.next_double() - 0.5) * c.spread, (random.next_double() - 0.5) * c.spread);
      const double angle = random.next_double() * 6.283185307179586;
      const ZRV2_vector_2d d(std::cos(angle), std::sin(angle));
      // The first radius is twice the spread, more than the diagonal of the square of points
      // (about 1.41 times the spread), so every point is a hit. The lower limit of 1 keeps the
      // radius from collapsing when the spread is 0.
      const double r = (q == 0 ? 2.0 : random.next_double() * 0.1) * std::max(c.spread, 1.0);

      std::vector<int> expected_point, expected_line;
      for (int i = 0; i < c.n; ++i) {
        const ZRV2_vector_2d& s = points[static_cast<std::size_t>(i)];
        if (ZRV2_vector_2d::distance(s, p) <= r) expected_point.push_back(i);
        // Since d has unit length, the size of the cross product is the distance to the line,
        // which extends without end both ways.
        if (std::fabs((s.x - p.x) * d.y - (s.y - p.y) * d.x) <= r) expected_line.push_back(i);
      }

      const int hits = tree.points_near_point(p, r, out.data());
      ASSERT_EQ(hits, static_cast<int>(expected_point.size()));
      if (c.spread == 0.0) {
        // All distances tie: the hits come in traversal order, which is the order of the leaves.
        for (int i = 0; i < hits; ++i)
          ASSERT_EQ(out[static_cast<std::size_t>(i)], tree.order()[static_cast<std::size_t>(i)]);
      }
      for (int i = 1; i < hits; ++i) ASSERT_LE(tree.distances()[i - 1], tree.distances()[i]);
      // The scan collects indices in ascending order, while the query orders by distance, so the
      // hits are sorted by index first.
      std::vector<int> got(out.begin(), out.begin() + hits);
      std::sort(got.begin(), got.end());
      ASSERT_EQ(got, expected_point);

      const int line_hits = tree.points_near_line(p, d, r, out.data());
      ASSERT_EQ(line_hits, static_cast<int>(expected_line.size()));
      for (int i = 1; i < line_hits; ++i) ASSERT_LE(tree.distances()[i - 1], tree.distances()[i]);
      got.assign(out.begin(), out.begin() + line_hits);
      std::sort(got.begin(), got.end());
      ASSERT_EQ(got, expected_line);
    }
  }
}
