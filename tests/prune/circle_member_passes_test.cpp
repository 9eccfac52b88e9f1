// The per-geometry passes of the point-circle and redundancy dispatchers reach their figure rules:
// each pass, called as the dispatcher calls it on a figure of its rule, releases the implied
// constraint. Whole sketches then solve from moved positions with that constraint released, and the
// test measures the solved figure itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/redundancy_neighbour_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

class CircleMemberPassesTest : public EqualDistanceSketch {
 protected:
  // Runs `pass` on its own in the first round of the over-definition pass; answers its count.
  int run(const std::function<int()>& pass) {
    int count = -1;
    set_up_and_probe([&] { count = pass(); });
    return count;
  }
  ZRV2_d_node* member(Node a, Node b) { return zrv2_find_equal_d_node_between(a.node, b.node); }
  // Takes the members between the given pairs at the first rule of the over-definition pass and
  // counts, right after the redundancy passes of the tail, how many of them are released.
  class TailWatch : public ZRV2_prune_observer {
   public:
    explicit TailWatch(std::vector<std::pair<Node, Node>> p) : pairs(std::move(p)) {}
    int rule_ran(int position, int answer) override {
      if (members.empty())
        for (const auto& [a, b] : pairs) members.push_back(zrv2_find_equal_d_node_between(a.node, b.node));
      if (position == zrv2_tail_position(18)) {
        seen = 0;
        for (ZRV2_d_node* m : members) seen += m != nullptr && released(m) ? 1 : 0;
      }
      return answer;
    }
    std::vector<std::pair<Node, Node>> pairs;
    std::vector<ZRV2_d_node*> members;
    int seen = -1;
  };
  static ZRV2_stack<ZRV2_h_node>& links_of(ZRV2_g_node* circle, ZRV2_stack<ZRV2_h_node>& links) {
    circle->collect_constraints_of_kind(COINCIDENT, links);
    return links;
  }
};

// ---- passes over every circle ----

TEST_F(CircleMemberPassesTest, EqualRadiusDistancesReleaseTheRepeatedConcentricOffset) {
  const Node k = circle(0, 0, 5);
  const Node n = circle(0.1, 0, 3);
  const Node x = circle(20, 0, 5);
  const Node y = circle(20, 0.1, 3);
  join(ZRV_CONCENTRIC, k, n);
  join(ZRV_CONCENTRIC, x, y);
  join(ZRV_EQUAL_RADIUS, k, x);
  join(ZRV_EQUAL_RADIUS, n, y);
  equal(k, n, x, y);
  // A third member keeps the group's offset stated once both circle pairs have been looked at.
  const Node p = point(0, 20);
  const Node q = point(2, 20);
  equal(k, n, p, q);
  ZRV2_d_node *kn = nullptr, *xy = nullptr, *pq = nullptr;
  bool kn_gone = true, xy_gone = false;
  const int count = run([&] {
    kn = member(k, n);
    xy = member(x, y);
    pq = member(p, q);
    const int c = zrv2_circle_equal_radius_distances(k.node);
    kn_gone = kn != nullptr && released(kn);
    xy_gone = xy != nullptr && released(xy);
    return c;
  });
  ASSERT_NE(kn, nullptr);
  ASSERT_NE(xy, nullptr);
  ASSERT_NE(pq, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(xy_gone);
  EXPECT_FALSE(kn_gone);
  // After the whole pass one of the two offsets still ties the group to the circles.
  EXPECT_EQ((released(kn) ? 1 : 0) + (released(xy) ? 1 : 0), 1);
  EXPECT_FALSE(released(pq));
}

TEST_F(CircleMemberPassesTest, CentreTangentPairsReleaseTheRadiusMember) {
  const Node k = circle(0, 0, 5);
  const Node o = point(0.1, -0.1);
  const Node l = line(0, 5.2, 1, 0.01);
  join(ZRV_CONCENTRIC, o, k);
  join(ZRV_TANGENT, k, l);
  equal(o, k, o, l);
  ZRV2_d_node* radius = nullptr;
  const int count = run([&] {
    radius = member(o, k);
    return zrv2_circle_centre_tangent_pairs(k.node);
  });
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(released(radius));
}

// K's radius member O-K in the group of the distance between a circle N touching K and a circle M
// through K's centre: the radius member goes. With M not held through the centre it stays.
class CentreOnCircleRadiusTest : public CircleMemberPassesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CentreOnCircleRadiusTest, CentreDistancePairsReleaseTheRadiusMember) {
  const bool centred = GetParam();
  const Node k = circle(0, 0, 3);
  const Node o = point(0.1, 0);
  const Node n = circle(5, 0.1, 2);
  const Node m = circle(0, 1.1, 1);
  join(ZRV_CONCENTRIC, o, k);
  join(ZRV_TANGENT, k, n);
  if (centred) join(ZRV_COINCIDENT, o, m);
  equal(o, k, n, m);
  const Node p = point(20, 20);
  const Node q = point(23, 20);
  equal(o, k, p, q);
  ZRV2_d_node* radius = nullptr;
  bool gone = false;
  const int count = run([&] {
    radius = member(o, k);
    const int c = zrv2_circle_centre_distance_pairs(k.node);
    gone = radius != nullptr && released(radius);
    return c;
  });
  ASSERT_NE(radius, nullptr);
  EXPECT_EQ(count, centred ? 1 : 0);
  EXPECT_EQ(gone, centred);
}
INSTANTIATE_TEST_SUITE_P(Centre, CentreOnCircleRadiusTest, ::testing::Bool());

TEST_F(CircleMemberPassesTest, FixedDirectionEqualitiesReleaseTheSecondFixedPointMember) {
  const Node base = line(0, -10, 1, 0, true);
  const Node k = circle(0, 0, 2);
  const Node l1 = line(0, 2.1, 1, 0.01);
  const Node l2 = line(2.1, 0, 0.01, 1);
  const Node f1 = point(-5, 2, true);
  const Node f2 = point(2, -5, true);
  const Node t1 = point(0.1, 2);
  const Node t2 = point(2, 0.1);
  join(ZRV_TANGENT, k, l1);
  join(ZRV_TANGENT, k, l2);
  join(ZRV_PARALLEL, l1, base);
  join(ZRV_PERPENDICULAR, l2, base);
  for (const auto& [p, g] : {std::pair{f1, l1}, {f2, l2}, {t1, k}, {t1, l1}, {t2, k}, {t2, l2}})
    join(ZRV_COINCIDENT, p, g);
  equal(t1, f1, t2, f2);
  const Node p = point(10, 10);
  const Node q = point(15, 10);
  equal(t1, f1, p, q);
  ZRV2_d_node *first = nullptr, *second = nullptr;
  const int count = run([&] {
    first = member(t1, f1);
    second = member(t2, f2);
    return zrv2_circle_fixed_direction_equalities(k.node);
  });
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ((released(first) ? 1 : 0) + (released(second) ? 1 : 0), 1);
}

TEST_F(CircleMemberPassesTest, CentrePerpendicularEqualitiesReleaseTheInscribedTriangleIncidence) {
  const double s = std::sqrt(3.0) / 2.0;
  const Node k = circle(0, 0, 2);
  const Node o = point(0, 0);
  const Node a = point(-2 * s, -1);
  const Node b = point(2 * s, -1);
  const Node e = point(0, 2);
  const Node ab = line(0, -1, 1, 0);
  const Node eo = line(0, 0, 0, 1);
  join(ZRV_CONCENTRIC, o, k);
  for (const Node& p : {a, b, e}) join(ZRV_COINCIDENT, p, k);
  ZRV2_d_node* const a_on_ab = join(ZRV_COINCIDENT, a, ab);
  join(ZRV_COINCIDENT, b, ab);
  join(ZRV_COINCIDENT, e, eo);
  join(ZRV_COINCIDENT, o, eo);
  join(ZRV_PERPENDICULAR, ab, eo);
  equal(a, b, a, e);
  equal(a, b, b, e);
  const int count = run([&] { return zrv2_circle_centre_perpendicular_equalities(k.node); });
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(released(a_on_ab));
}

// Parallel tangents L1, L1' of K crossed square by J at P and Q, and parallel tangents W, Y of Z, of
// K's radius, crossed by J at R and S: R-S, in the group of P-Q, goes. With Z's radius free it stays.
class ParallelTangentDiametersTest : public CircleMemberPassesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ParallelTangentDiametersTest, TangentLineEqualitiesReleaseTheSecondDiameter) {
  const bool equal_radii = GetParam();
  const Node k = circle(0, 0, 2);
  const Node z = circle(0.1, -8, 2.2);
  const Node l1 = line(0, 2, 1, 0);
  const Node l1b = line(0, -2, 1, 0.01);
  const Node w = line(0, -6, 1, 0.01);
  const Node y = line(0, -10, 1, -0.01);
  const Node j = line(0, 0, 0.01, 1);
  const Node p = point(0, 2);
  const Node q = point(0, -2);
  const Node r = point(0, -6);
  const Node s = point(0, -10);
  join(ZRV_TANGENT, k, l1);
  join(ZRV_TANGENT, k, l1b);
  join(ZRV_TANGENT, z, w);
  join(ZRV_TANGENT, z, y);
  if (equal_radii) join(ZRV_EQUAL_RADIUS, k, z);
  for (const Node& x : {l1b, w, y}) join(ZRV_PARALLEL, x, l1);
  join(ZRV_PERPENDICULAR, j, l1);
  for (const auto& [pt, g] : {std::pair{p, l1}, {p, j}, {q, j}, {q, l1b}, {r, j}, {r, w}, {s, j}, {s, y}})
    join(ZRV_COINCIDENT, pt, g);
  equal(p, q, r, s);
  const Node a = point(20, 20);
  const Node b = point(24, 20);
  equal(p, q, a, b);
  ZRV2_d_node* second = nullptr;
  bool gone = false;
  const int count = run([&] {
    second = member(r, s);
    const int c = zrv2_circle_tangent_line_equalities(k.node);
    gone = second != nullptr && released(second);
    return c;
  });
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, equal_radii ? 1 : 0);
  EXPECT_EQ(gone, equal_radii);
}
INSTANTIATE_TEST_SUITE_P(Radii, ParallelTangentDiametersTest, ::testing::Bool());

// ---- passes over circles with COINCIDENT links ----

TEST_F(CircleMemberPassesTest, ConcentricTangentEqualitiesReleaseTheParallelTouchingSegment) {
  const Node k = circle(0, 0, 2);
  const Node k2 = circle(10, 0, 2);
  const Node d = circle(0, 0.1, 4);
  const Node d2 = circle(10, -0.1, 4);
  const Node l = line(0, 2, 1, 0);
  const Node l2 = line(0, 4, 1, 0.02);
  const Node p = point(0, 2);
  const Node q = point(10, 2);
  const Node t = point(0, 4);
  const Node u = point(10, 4);
  join(ZRV_CONCENTRIC, k, d);
  join(ZRV_CONCENTRIC, k2, d2);
  for (const auto& [c, x] : {std::pair{k, l}, {k2, l}, {d, l2}, {d2, l2}}) join(ZRV_TANGENT, c, x);
  for (const auto& [pt, g] : {std::pair{p, k}, {p, l}, {q, k2}, {q, l}, {t, d}, {t, l2}, {u, d2}, {u, l2}})
    join(ZRV_COINCIDENT, pt, g);
  join(ZRV_PARALLEL, l2, l);
  equal(p, q, t, u);
  const Node a = point(20, 20);
  const Node b = point(30, 20);
  equal(p, q, a, b);
  ZRV2_d_node* second = nullptr;
  const int count = run([&] {
    second = member(t, u);
    ZRV2_stack<ZRV2_g_node> around;
    around.push(k.node);
    around.push(d.node);
    // The offset form finds no line at the circles' offset here: only the tangent form releases.
    return zrv2_circle_concentric_tangent_equalities(k.node, around) +
           zrv2_circle_concentric_tangent_groups(k.node, around);
  });
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(released(second));
}

// L touches K and K2 at P and Q; L2, parallel to L at the offset of K's concentric D (and of K2's
// concentric D2), carries T on D and U on D2: T-U, in the group of P-Q, goes. With the offset of L2
// in a group of its own it stays.
class OffsetTangentSegmentsTest : public CircleMemberPassesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OffsetTangentSegmentsTest, ConcentricTangentGroupsReleaseTheSegmentAtTheOffset) {
  const bool offset = GetParam();
  const Node k = circle(0, 0, 2);
  const Node k2 = circle(10, 0, 2);
  const Node d = circle(0, 0.1, 4);
  const Node d2 = circle(10, -0.1, 4);
  const Node l = line(0, 2, 1, 0);
  const Node l2 = line(0, 4, 1, 0.02);
  const Node p = point(0, 2);
  const Node q = point(10, 2);
  const Node t = point(0, 4);
  const Node u = point(10, 4);
  join(ZRV_CONCENTRIC, k, d);
  join(ZRV_CONCENTRIC, k2, d2);
  join(ZRV_TANGENT, k, l);
  join(ZRV_TANGENT, k2, l);
  for (const auto& [pt, g] : {std::pair{p, k}, {p, l}, {q, k2}, {q, l}, {t, d}, {t, l2}, {u, d2}, {u, l2}})
    join(ZRV_COINCIDENT, pt, g);
  join(ZRV_PARALLEL, l2, l);
  equal(p, q, t, u);
  const Node a = point(20, 20);
  const Node b = point(30, 20);
  equal(p, q, a, b);
  equal(k, d, k2, d2);
  if (offset) {
    equal(k, d, l, l2);
  } else {
    const Node e = point(20, 30);
    const Node f = point(22, 30);
    equal(l, l2, e, f);
  }
  ZRV2_d_node* second = nullptr;
  bool gone = false;
  const int count = run([&] {
    second = member(t, u);
    ZRV2_stack<ZRV2_g_node> around;
    around.push(k.node);
    around.push(d.node);
    // No line touches D: only the offset form can release.
    const int c = zrv2_circle_concentric_tangent_groups(k.node, around) +
                  zrv2_circle_concentric_tangent_equalities(k.node, around);
    gone = second != nullptr && released(second);
    return c;
  });
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, offset ? 1 : 0);
  EXPECT_EQ(gone, offset);
}
INSTANTIATE_TEST_SUITE_P(Offset, OffsetTangentSegmentsTest, ::testing::Bool());

TEST_F(CircleMemberPassesTest, PointDistanceEqualitiesReleaseTheSegmentToTheConcentricTangent) {
  const Node k = circle(0, 0, 2);
  const Node f = circle(0.1, 0, 4);
  const Node a = point(0, 2);
  const Node b = point(5, 2.1);
  const Node d = point(5.1, 4);
  const Node e = point(0, 4.1);
  const Node ab = line(0, 2, 1, 0);
  const Node m = line(5, 0, 0, 1);
  const Node de = line(0, 4, 1, 0.01);
  join(ZRV_CONCENTRIC, k, f);
  join(ZRV_TANGENT, k, ab);
  join(ZRV_TANGENT, f, de);
  join(ZRV_PERPENDICULAR, m, ab);
  join(ZRV_PARALLEL, de, ab);
  for (const auto& [pt, g] : {std::pair{a, k}, {a, ab}, {b, ab}, {b, m}, {d, m}, {d, de}, {e, de}, {e, f}})
    join(ZRV_COINCIDENT, pt, g);
  equal(a, b, d, e);
  const Node p = point(20, 20);
  const Node q = point(25, 20);
  equal(a, b, p, q);
  ZRV2_d_node* second = nullptr;
  const int count = run([&] {
    second = member(d, e);
    ZRV2_stack<ZRV2_h_node> links;
    return zrv2_circle_point_distance_equalities(k.node, links_of(k.node, links));
  });
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(released(second));
}

// Two tangents of K, square to each other, each with a parallel at the offset of the concentric I
// (frames T-X, Y-Z): the segment P-Q across the first pair and R-S across the second are equal, and
// one of them goes (which one follows the order of K's tangents). Without the tangents held square there is no second
// frame and it stays.
class EqualOffsetLinesTest : public CircleMemberPassesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(EqualOffsetLinesTest, PointPerpendicularDistancesReleaseTheSecondCrossing) {
  const bool square = GetParam();
  const Node k = circle(0, 0, 2);
  const Node i = circle(0.1, 0, 5);
  const Node l1 = line(0, 2, 1, 0);
  const Node m1 = line(3, 0, 0.01, 1);
  const Node l2 = line(0, 5, 1, 0.01);
  const Node n1 = line(-2, 0, 0.01, 1);
  const Node t1 = point(0, 2);
  const Node x1 = point(3, 2);
  const Node y1 = point(3, 5);
  const Node z1 = point(0, 5);
  const Node p = point(-2, 2);
  const Node q = point(-2, 5);
  const Node k1 = line(2, 0, 0.01, 1);
  const Node m2 = line(0, -3, 1, 0.01);
  const Node k2 = line(5, 0, 0.01, 1);
  const Node n2 = line(0, 3, 1, 0.01);
  const Node t2 = point(2, 0);
  const Node x2 = point(2, -3);
  const Node y2 = point(5, -3);
  const Node z2 = point(5, 0);
  const Node r = point(2, 3);
  const Node s = point(5, 3);
  join(ZRV_CONCENTRIC, k, i);
  join(ZRV_TANGENT, k, l1);
  join(ZRV_TANGENT, k, k1);
  if (square) join(ZRV_PERPENDICULAR, k1, l1);
  join(ZRV_PERPENDICULAR, m1, l1);
  join(ZRV_PARALLEL, l2, l1);
  join(ZRV_PERPENDICULAR, n1, l1);
  join(ZRV_PERPENDICULAR, m2, k1);
  join(ZRV_PARALLEL, k2, k1);
  join(ZRV_PERPENDICULAR, n2, k1);
  for (const auto& [pt, g] : {std::pair{t1, k}, {t1, l1}, {x1, l1}, {x1, m1}, {y1, m1}, {y1, l2}, {z1, l2}, {z1, i},
                              {p, l1},          {p, n1},  {q, l2},  {q, n1},  {t2, k},  {t2, k1}, {x2, k1}, {x2, m2},
                              {y2, m2},         {y2, k2}, {z2, k2}, {z2, i},  {r, k1},  {r, n2},  {s, k2},  {s, n2}})
    join(ZRV_COINCIDENT, pt, g);
  equal(t1, x1, y1, z1);
  equal(t2, x2, y2, z2);
  equal(p, q, r, s);
  const Node a = point(20, 20);
  const Node b = point(23, 20);
  equal(p, q, a, b);
  ZRV2_d_node *first = nullptr, *second = nullptr;
  int gone = -1;
  const int count = run([&] {
    first = member(p, q);
    second = member(r, s);
    const int c = zrv2_circle_point_perpendicular_distances(k.node);
    gone = (first != nullptr && released(first) ? 1 : 0) + (second != nullptr && released(second) ? 1 : 0);
    return c;
  });
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, square ? 1 : 0);
  EXPECT_EQ(gone, square ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Square, EqualOffsetLinesTest, ::testing::Bool());

TEST_F(CircleMemberPassesTest, TangentDistancePairsReleaseOneRadiusToASquareTangent) {
  const Node k = circle(0, 0, 2);
  const Node l1 = line(0, 2.1, 1, 0.02);
  const Node l2 = line(2.1, 0, 0.02, 1);
  const Node t1 = point(0.1, 2);
  const Node t2 = point(2, 0.1);
  join(ZRV_TANGENT, k, l1);
  join(ZRV_TANGENT, k, l2);
  join(ZRV_PERPENDICULAR, l1, l2);
  for (const auto& [p, g] : {std::pair{t1, k}, {t1, l1}, {t2, k}, {t2, l2}}) join(ZRV_COINCIDENT, p, g);
  equal(l2, t1, l1, t2);
  const Node p = point(10, 10);
  const Node q = point(12, 10);
  equal(l2, t1, p, q);
  ZRV2_d_node *first = nullptr, *second = nullptr;
  const int count = run([&] {
    first = member(t1, l2);
    second = member(t2, l1);
    ZRV2_stack<ZRV2_h_node> links;
    return zrv2_circle_tangent_distance_pairs(k.node, links_of(k.node, links));
  });
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_EQ((released(first) ? 1 : 0) + (released(second) ? 1 : 0), 1);
}

TEST_F(CircleMemberPassesTest, CentreDistanceEqualitiesReleaseTheCentreIncidenceOfTheRadialSegment) {
  const Node k = circle(0, 0, 5);
  const Node g = circle(0.1, 0, 3);
  const Node o = point(0, 0.1);
  const Node a = point(5, 0.1);
  const Node b = point(3, -0.1);
  const Node m = point(0.1, 5);
  const Node t = point(-0.1, 3);
  const Node hl = line(0, 0, 1, 0);
  const Node w = line(0, 0, 0, 1);
  join(ZRV_CONCENTRIC, o, k);
  join(ZRV_CONCENTRIC, k, g);
  for (const auto& [p, x] : {std::pair{a, k}, {b, g}, {m, k}, {t, g}, {a, hl}, {o, hl}, {b, hl}, {m, w}, {t, w}})
    join(ZRV_COINCIDENT, p, x);
  ZRV2_d_node* const centre_on_w = join(ZRV_COINCIDENT, o, w);
  equal(a, b, m, t);
  const int count = run([&] {
    ZRV2_stack<ZRV2_h_node> links;
    return zrv2_circle_centre_distance_equalities(k.node, links_of(k.node, links));
  });
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(released(centre_on_w));
}

TEST_F(CircleMemberPassesTest, PointTangentDistancesReleaseTheRadiusOfTheDiameterCircle) {
  const Node k = circle(0, 0, 2);
  const Node l1 = line(0, 2, 1, 0);
  const Node l2 = line(0, -2.1, 1, 0.01);
  const Node a = point(0, 2);
  const Node t = point(0.1, -2);
  const Node v = circle(0, 2.1, 4);
  join(ZRV_TANGENT, k, l1);
  join(ZRV_TANGENT, k, l2);
  join(ZRV_CONCENTRIC, v, a);
  for (const auto& [pt, g] : {std::pair{a, k}, {a, l1}, {t, k}, {t, l2}, {t, v}}) join(ZRV_COINCIDENT, pt, g);
  equal(l1, l2, v, a);
  const Node p = point(20, 20);
  const Node q = point(24, 20);
  equal(l1, l2, p, q);
  ZRV2_d_node* radius = nullptr;
  const int count = run([&] {
    radius = member(v, a);
    ZRV2_stack<ZRV2_h_node> links;
    return zrv2_circle_point_tangent_distances(k.node, links_of(k.node, links));
  });
  ASSERT_NE(radius, nullptr);
  EXPECT_GE(count, 1);
  EXPECT_TRUE(released(radius));
}

TEST_F(CircleMemberPassesTest, ChordDistanceEqualitiesReleaseOneSegmentAtEachStarPoint) {
  const double pi = std::acos(-1.0);
  const double radius = 10.0;
  const Node k = circle(0, 0, radius);
  const Node o = point(0, 0);
  join(ZRV_CONCENTRIC, o, k);
  double px[5], py[5];
  std::vector<Node> outer;
  for (int i = 0; i < 5; ++i) {
    const double a = pi / 2 + 2 * pi * i / 5;
    px[i] = radius * std::cos(a);
    py[i] = radius * std::sin(a);
    outer.push_back(point(px[i], py[i]));
    join(ZRV_COINCIDENT, outer.back(), k);
  }
  std::vector<Node> lines;
  for (int i = 0; i < 5; ++i) {
    const int j = (i + 2) % 5;
    lines.push_back(line(px[i], py[i], px[j] - px[i], py[j] - py[i]));
    join(ZRV_COINCIDENT, outer[i], lines[i]);
    join(ZRV_COINCIDENT, outer[j], lines[i]);
  }
  // Inner point i where star lines i and i+1 cross, joined to the two outer points nearest to it.
  std::vector<std::pair<Node, Node>> pairs;
  for (int i = 0; i < 5; ++i) {
    const int n = (i + 1) % 5;
    const double ax = px[i], ay = py[i], dx = px[(i + 2) % 5] - ax, dy = py[(i + 2) % 5] - ay;
    const double bx = px[n], by = py[n], ex = px[(n + 2) % 5] - bx, ey = py[(n + 2) % 5] - by;
    const double t = ((bx - ax) * ey - (by - ay) * ex) / (dx * ey - dy * ex);
    const Node q = point(ax + t * dx, ay + t * dy);
    join(ZRV_COINCIDENT, q, lines[i]);
    join(ZRV_COINCIDENT, q, lines[n]);
    std::vector<std::pair<double, int>> near;
    for (int m = 0; m < 5; ++m) near.emplace_back(std::hypot(px[m] - q.owner->x, py[m] - q.owner->y), m);
    std::sort(near.begin(), near.end());
    pairs.emplace_back(q, outer[near[0].second]);
    pairs.emplace_back(q, outer[near[1].second]);
  }
  for (std::size_t i = 1; i < pairs.size(); ++i)
    equal(pairs[0].first, pairs[0].second, pairs[i].first, pairs[i].second);
  int gone = 0;
  const int count = run([&] {
    std::vector<ZRV2_d_node*> members;
    for (const auto& [q, p] : pairs) members.push_back(member(q, p));
    ZRV2_stack<ZRV2_h_node> links;
    const int c = zrv2_circle_chord_distance_equalities(k.node, links_of(k.node, links));
    for (ZRV2_d_node* m : members) gone += m != nullptr && released(m) ? 1 : 0;
    return c;
  });
  EXPECT_EQ(count, 5);
  EXPECT_EQ(gone, 5);
}

// ---- passes over the open members of the internal list ----

TEST_F(CircleMemberPassesTest, MemberFixedPassReleasesTheRepeatedFixedOffset) {
  const Node x1 = circle(0, 0, 5, true);
  const Node y1 = circle(0.1, 0, 3);
  const Node x2 = circle(20, 0, 5, true);
  const Node y2 = circle(20.1, 0, 3);
  join(ZRV_CONCENTRIC, x1, y1);
  join(ZRV_CONCENTRIC, x2, y2);
  join(ZRV_EQUAL_RADIUS, y1, y2);
  equal(x1, y1, x2, y2);
  const Node p = point(0, 20);
  const Node q = point(2, 20);
  equal(x1, y1, p, q);
  ZRV2_d_node *first = nullptr, *second = nullptr;
  const int count = run([&] {
    first = member(x1, y1);
    second = member(x2, y2);
    return first != nullptr ? zrv2_member_fixed_pass(first) : -2;
  });
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(released(second));
  EXPECT_FALSE(released(first));
}

TEST_F(CircleMemberPassesTest, MemberCoincidentDistancePassReleasesTheRegularHexagonSide) {
  const double r3 = std::sqrt(3.0);
  const Node h1 = point(0, 0);
  const Node h2 = point(2, 0.05);
  const Node h3 = point(3, r3);
  const Node h4 = point(2, 2 * r3);
  const Node h5 = point(0, 2 * r3);
  const Node h6 = point(-1, r3);
  const Node l = line(0, 0, 1, 0);
  const Node m = line(2, 0, 0, 1);
  const Node l45 = line(0, 2 * r3, 1, 0.01);
  const Node l36 = line(0, r3, 1, 0);
  for (const auto& [p, x] : {std::pair{h1, l}, {h2, l}, {h2, m}, {h4, m}, {h4, l45}, {h5, l45}, {h3, l36}, {h6, l36}})
    join(ZRV_COINCIDENT, p, x);
  join(ZRV_PERPENDICULAR, m, l);
  join(ZRV_PARALLEL, l45, l);
  join(ZRV_PARALLEL, l36, l);
  equal(h1, h2, h2, h3);
  equal(h1, h2, h3, h4);
  equal(h1, h2, h4, h5);
  equal(h1, h2, h5, h6);
  equal(h1, h2, h6, h1);
  ZRV2_d_node* side45 = nullptr;
  const int count = run([&] {
    ZRV2_d_node* const e = member(h1, h2);
    side45 = member(h4, h5);
    return e != nullptr && e->first_end_node() == h1.node ? zrv2_member_coincident_distance_pass(e) : -2;
  });
  ASSERT_NE(side45, nullptr);
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(released(side45));
}

// ---- the point body of the point-circle pass ----

TEST_F(CircleMemberPassesTest, PointSymmetricDistanceEqualitiesReleaseTheRepeatedLadderStep) {
  const auto mirror = [&](const Node& a, const Node& b, const Node& axis) {
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
  };
  const Node e = line(0, 0, 0, 1, true);
  const Node e2 = line(10, 0, 0, 1, true);
  const Node p = point(-2, 0.1);
  const Node f = point(2, -0.1);
  const Node q = point(2.1, 5);
  const Node r = point(-3, 8.1);
  const Node k = point(3, 7.9);
  const Node o = point(8, 0.1);
  const Node u = point(12, -0.1);
  const Node v = point(12.1, 5);
  const Node x = point(7, 8.1);
  const Node y = point(13, 7.9);
  const Node r1 = line(0, 0, 1, 0.01);
  const Node s1 = line(2, 0, 0.01, 1);
  const Node s2 = line(12, 0, 0.01, 1);
  const Node r2 = line(0, 8, 1, 0.01);
  for (const auto& [pt, g] :
       {std::pair{p, r1}, {f, r1}, {o, r1}, {u, r1}, {f, s1}, {q, s1}, {u, s2}, {v, s2}, {r, r2}, {k, r2}, {x, r2}})
    join(ZRV_COINCIDENT, pt, g);
  join(ZRV_PERPENDICULAR, r1, e);
  join(ZRV_PERPENDICULAR, r2, e);
  join(ZRV_PARALLEL, s1, e);
  join(ZRV_PARALLEL, s2, e);
  mirror(p, f, e);
  mirror(r, k, e);
  mirror(o, u, e2);
  mirror(x, y, e2);
  equal(p, f, o, u);
  equal(f, q, u, v);
  equal(q, r, v, x);
  equal(r, k, x, y);
  ZRV2_d_node* step = nullptr;
  bool gone = false;
  int count = -1;
  // The mirror pairs become symmetry stars when the evaluation prepares its constraints: the pass is
  // judged inside a whole evaluation, at the first round of the over-definition pass.
  Probe observer([&] {
    step = member(v, x);
    count = zrv2_point_symmetric_distance_equalities(p.node);
    gone = step != nullptr && released(step);
  });
  root()->prune_observer = &observer;
  evaluate();
  root()->prune_observer = nullptr;
  ASSERT_NE(step, nullptr);
  EXPECT_GE(count, 1);
  EXPECT_TRUE(gone);
}

// ---- whole sketches ----

// The offset of K and N stated again between X and Y of the same two radii, from moved positions:
// the repeated offset is released (with only these two members the whole equality follows from the
// radius ties, and each circle pair may let its partner's member go), the sketch solves and both
// pairs keep one offset.
TEST_F(CircleMemberPassesTest, RepeatedConcentricOffsetIsReleasedAndTheSketchSolves) {
  const Node k = circle(0, 0, 5, true);
  const Node n = circle(0.2, -0.1, 3.4);
  const Node x = circle(20, 0.3, 4.6);
  const Node y = circle(19.8, 0.1, 2.7);
  std::vector<ZRV2_d_node*> made = {join(ZRV_CONCENTRIC, k, n),    join(ZRV_CONCENTRIC, x, y),
                                    join(ZRV_EQUAL_RADIUS, k, x),  join(ZRV_EQUAL_RADIUS, n, y),
                                    join(ZRV_DISTANCE, k, n, 2.0), equal(k, n, x, y)};
  TailWatch watch({{k, n}, {x, y}});
  root()->prune_observer = &watch;
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  root()->prune_observer = nullptr;
  for (ZRV2_d_node* d : made) {
    const int status = ZRV_status_d(h, d);
    EXPECT_TRUE(status == D_SOLVED || status == D_BETWEEN_FIXED) << "status " << status;
  }
  EXPECT_GE(watch.seen, 1);
  EXPECT_NEAR(distance(k.owner, n.owner), 0.0, 1e-6);
  EXPECT_NEAR(distance(x.owner, y.owner), 0.0, 1e-6);
  EXPECT_NEAR(k.owner->radius - n.owner->radius, 2.0, 1e-6);
  EXPECT_NEAR(x.owner->radius - y.owner->radius, 2.0, 1e-6);
}

// A radius stated twice, as the member from K's centre to K and from the centre to a tangent of K:
// from moved positions the radius member goes and the tangent stays at the distance.
TEST_F(CircleMemberPassesTest, RadiusMemberRepeatingTheTangentDistanceIsReleasedAndTheSketchSolves) {
  const Node k = circle(0.3, -0.2, 4.6);
  const Node o = point(0, 0, true);
  const Node l = line(0, 5.4, 1, 0.05);
  std::vector<ZRV2_d_node*> made = {join(ZRV_CONCENTRIC, o, k), join(ZRV_TANGENT, k, l), join(ZRV_DISTANCE, o, l, 5.0),
                                    equal(o, k, o, l)};
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (ZRV2_d_node* d : made) {
    const int status = ZRV_status_d(h, d);
    EXPECT_TRUE(status == D_SOLVED || status == D_BETWEEN_FIXED) << "status " << status;
  }
  EXPECT_NEAR(distance(o.owner, k.owner), 0.0, 1e-6);
  EXPECT_NEAR(std::fabs(side(o.owner, l.owner)), 5.0, 1e-6);
  EXPECT_NEAR(k.owner->radius, 5.0, 1e-6);
}

}  // namespace
