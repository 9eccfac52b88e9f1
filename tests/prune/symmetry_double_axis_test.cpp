// The two symmetry passes that run before the gate on SYMMETRIC constraints. A geometry with one
// mirror image about two axes: for a line the axes are one or cross at right angles (by the angle
// they make now), for a point the axes are one unless the point and its image stand at one place,
// when the point is its own image. Mirrored geometries of one direction lie across the axis (then
// they are one line at right angles to it, and the star's first spoke adds nothing more) or along it;
// a geometry tied in one way to both halves of a pair lies on the axis, or its centre does.

#include <gtest/gtest.h>

#include <cmath>

#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

constexpr double kPi = 3.14159265358979323846;

class SymmetryPassSketch : public EqualDistanceSketch {
 protected:
  int double_axis() {
    return zrv2_prune_symmetry_double_axis(&root()->unknown_list, &root()->internal_d_list, root()->context());
  }
  int axis_pairs() { return zrv2_prune_symmetry_axis_pairs(&root()->internal_d_list, &root()->internal_d_list); }
  // SYMMETRY spokes released with status REDUNDANT.
  int redundant_spokes() {
    int count = 0;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->as_d_node();
      if (d != nullptr && d->kind == SYMMETRY && d->status == REDUNDANT) ++count;
    });
    return count;
  }
};

// A line N mirrored onto P about axis A (the y axis) and about axis B through the origin at the given
// angle from A: IDENTICAL (A, B) when the axes are within 45 degrees, else PERPENDICULAR (A, B).
struct LineAxesCase {
  const char* name;
  double degrees;
  int identical;  // A and B made one axis
  int perpendicular;
};

class DoubleAxisLineTest : public SymmetryPassSketch, public ::testing::WithParamInterface<LineAxesCase> {};

TEST_P(DoubleAxisLineTest, TwoAxesOfOneLinePair) {
  const LineAxesCase c = GetParam();
  const double t = c.degrees * kPi / 180.0;
  const Node a = line(0, 0, 0, 1);
  const Node b = line(0, 0, std::sin(t), std::cos(t));
  const Node n = line(-5, 0, 1, 1);
  const Node p = line(5, 0, -1, 1);
  symmetric(n, p, a);
  symmetric(n, p, b);
  set_up_stars_and_probe([&] {
    ASSERT_FALSE(same(a.node, b.node));
    const int perpendicular = added_between(PERPENDICULAR, a, b);
    EXPECT_EQ(double_axis(), 1);
    EXPECT_EQ(same(a.node, b.node), c.identical == 1);
    EXPECT_EQ(added_between(PERPENDICULAR, a, b) - perpendicular, c.perpendicular);
  });
}

INSTANTIATE_TEST_SUITE_P(Angles, DoubleAxisLineTest,
                         ::testing::Values(LineAxesCase{"sixty_degrees", 60, 0, 1},
                                           LineAxesCase{"thirty_degrees", 30, 1, 0},
                                           LineAxesCase{"hundred_twenty_degrees", 120, 0, 1}),
                         [](const ::testing::TestParamInfo<LineAxesCase>& info) { return info.param.name; });

// A point N with one mirror image P about axes A and B.
struct PointAxesCase {
  const char* name;
  double nx, ny, px, py;  // N and P now
  double bx, bdx, bdy;    // B through (bx, 0) along (bdx, bdy); A is the y axis
  bool n_on_a;            // N is told to lie on A
  int result;
  int axes_identical;   // IDENTICAL (A, B) added
  int point_identical;  // IDENTICAL (N, P) added
};

class DoubleAxisPointTest : public SymmetryPassSketch, public ::testing::WithParamInterface<PointAxesCase> {};

TEST_P(DoubleAxisPointTest, TwoAxesOfOnePointPair) {
  const PointAxesCase c = GetParam();
  const Node a = line(0, 0, 0, 1);
  const Node b = line(c.bx, 0, c.bdx, c.bdy);
  const Node n = point(c.nx, c.ny);
  const Node p = point(c.px, c.py);
  if (c.n_on_a) join(ZRV_COINCIDENT, n, a);
  symmetric(n, p, a);
  symmetric(n, p, b);
  set_up_stars_and_probe([&] {
    ASSERT_FALSE(same(a.node, b.node));
    ASSERT_FALSE(same(n.node, p.node));
    EXPECT_EQ(double_axis(), c.result);
    EXPECT_EQ(same(a.node, b.node), c.axes_identical == 1);
    EXPECT_EQ(same(n.node, p.node), c.point_identical == 1);
  });
}

INSTANTIATE_TEST_SUITE_P(Positions, DoubleAxisPointTest,
                         ::testing::Values(
                             // B lies on A now: one axis.
                             PointAxesCase{"axes_one_now", -3, 4, 3, 4, 0, 0, 1, false, 1, 1, 0},
                             // The axes cross, N stands where P does: N is its own image.
                             PointAxesCase{"point_and_image_at_one_place", 2, 2, 2, 2, 0, 1, 0, false, 1, 0, 1},
                             // The axes cross and N is away from P: still one axis (the positions say no more).
                             PointAxesCase{"axes_cross_point_apart", -3, 4, 3, 4, 0, 1, 0, false, 1, 1, 0},
                             // N on A: it is its own image about A, the pair of spokes says nothing.
                             PointAxesCase{"point_on_an_axis", 0, 4, 0, 4, 0, 1, 0, true, 0, 0, 0}),
                         [](const ::testing::TestParamInfo<PointAxesCase>& info) { return info.param.name; });

// Two mirrored lines told parallel, about the y axis.
struct ParallelPairCase {
  const char* name;
  bool across;          // horizontal lines (across the axis), else vertical ones (along it)
  bool distance_chain;  // a plain distance between the two lines
  int identical;        // IDENTICAL (A, B) added
  int perpendicular;    // PERPENDICULAR (A, X) added
  int parallel;         // PARALLEL (A, X) added
  int redundant;        // spokes released REDUNDANT
};

class ParallelPairTest : public SymmetryPassSketch, public ::testing::WithParamInterface<ParallelPairCase> {};

TEST_P(ParallelPairTest, MirroredLinesOfOneDirection) {
  const ParallelPairCase c = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node a = c.across ? line(-5, 3, 1, 0) : line(-5, 0, 0, 1);
  const Node b = c.across ? line(5, 3.5, 1, 0) : line(5, 0, 0, 1);
  join(ZRV_PARALLEL, a, b);
  if (c.distance_chain) join(ZRV_DISTANCE, a, b, 0.5);
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    ASSERT_FALSE(same(a.node, b.node));
    const int perpendicular = added_between(PERPENDICULAR, a, x);
    const int parallel = added_between(PARALLEL, a, x);
    ASSERT_EQ(redundant_spokes(), 0);
    EXPECT_EQ(axis_pairs(), 1);
    EXPECT_EQ(same(a.node, b.node), c.identical == 1);
    EXPECT_EQ(added_between(PERPENDICULAR, a, x) - perpendicular, c.perpendicular);
    EXPECT_EQ(added_between(PARALLEL, a, x) - parallel, c.parallel);
    EXPECT_EQ(redundant_spokes() > 0, c.redundant == 1);
  });
}

INSTANTIATE_TEST_SUITE_P(Pairs, ParallelPairTest,
                         ::testing::Values(ParallelPairCase{"across", true, false, 1, 1, 0, 1},
                                           ParallelPairCase{"across_joined_by_a_distance", true, true, 0, 1, 0, 1},
                                           ParallelPairCase{"along", false, false, 0, 0, 1, 0}),
                         [](const ::testing::TestParamInfo<ParallelPairCase>& info) { return info.param.name; });

// Mirrored lines A and B crossing on the y axis at (0, 5); a point on both lines lies on the axis,
// and a circle touching both has its centre there.
TEST_F(SymmetryPassSketch, GeometryTiedToBothHalvesGoesOnTheAxis) {
  const Node x = line(0, 0, 0, 1, true);
  const Node a = line(-5, 0, 1, 1);
  const Node b = line(5, 0, -1, 1);
  const Node c = point(0.5, 5.5);
  const Node circle_node = circle(0.5, 0, 5 / std::sqrt(2.0));
  join(ZRV_COINCIDENT, c, a);
  join(ZRV_COINCIDENT, c, b);
  join(ZRV_TANGENT, circle_node, a);
  join(ZRV_TANGENT, circle_node, b);
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    ASSERT_EQ(c.node->find_coincident_constraint(x.node, nullptr, nullptr), 0);
    EXPECT_EQ(axis_pairs(), 1);
    EXPECT_NE(c.node->find_coincident_constraint(x.node, nullptr, nullptr), 0);
    ZRV2_g_node* const centre = circle_node.node->find_centre_point(0);
    ASSERT_NE(centre, nullptr);
    EXPECT_NE(centre->find_coincident_constraint(x.node, nullptr, nullptr), 0);
  });
}

}  // namespace
