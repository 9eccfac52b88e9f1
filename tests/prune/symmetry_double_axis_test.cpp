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
#include "prune/ellipse_equal_distance_fixture.h"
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

// A circle or an ellipse C about the origin tied in one way to both halves of a pair mirrored about
// the y axis X. When the pair alone does not put C's centre on the axis, a second tie of C to a
// further mirrored pair, or to a line that is its own image, does; a pair on both sides of a
// circle's rim says nothing. An ellipse of the axis' direction through two mirrored points has its
// centre on the axis; one of a free direction, or one whose centre is told on the axis, gets nothing.
struct NeighbourCase {
  const char* name;
  bool ellipse;      // C an ellipse (major radius 5 along X, minor 3), else a circle of radius 5
  bool along_axis;   // the ellipse told parallel to X
  int pair;          // 0: points on C at (-3, 0), (3, 0); 1: circles at (-6, 0), (6, 0) touching C;
                     // 2: circles at (-4, 0) inside C and (6, 0) outside it
  int second;        // 0: nothing more; 1: C touches circles at (-4, 4), (4, 4), mirrored about X;
                     // 2: C touches the line y = 5, told square to X
  bool centre_told;  // a point concentric with C told on X
  int result;
};

class SharedNeighbourCentreTest : public zrv_test::EllipseEqualDistanceSketch,
                                  public ::testing::WithParamInterface<NeighbourCase> {};

TEST_P(SharedNeighbourCentreTest, CentreGoesOnTheAxis) {
  const NeighbourCase c = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node k = c.ellipse ? ellipse(0, 0, 0, 1, 5, 3) : circle(0, 0, 5);
  if (c.along_axis) join(ZRV_PARALLEL, k, x);
  Node a, b;
  if (c.pair == 0) {
    a = point(-3, 0);
    b = point(3, 0);
  } else {
    a = circle(c.pair == 1 ? -6 : -4, 0, 1);
    b = circle(6, 0, 1);
  }
  join(c.pair == 0 ? ZRV_COINCIDENT : ZRV_TANGENT, a, k);
  join(c.pair == 0 ? ZRV_COINCIDENT : ZRV_TANGENT, b, k);
  symmetric(a, b, x);
  if (c.second == 1) {
    const Node p = circle(-4, 4, 1);
    const Node q = circle(4, 4, 1);
    join(ZRV_TANGENT, p, k);
    join(ZRV_TANGENT, q, k);
    symmetric(p, q, x);
  } else if (c.second == 2) {
    const Node l = line(0, 5, 1, 0);
    join(ZRV_PERPENDICULAR, l, x);
    join(ZRV_TANGENT, l, k);
  }
  if (c.centre_told) {
    const Node z = point(0.2, 0.1);
    join(ZRV_CONCENTRIC, z, k);
    join(ZRV_COINCIDENT, z, x);
  }
  auto centre_on_axis = [&] {
    ZRV2_g_node* const centre = k.node->find_centre_point(0);
    return centre != nullptr && centre->find_coincident_constraint(x.node, nullptr, nullptr) != 0;
  };
  set_up_stars_and_probe([&] {
    ASSERT_EQ(centre_on_axis(), c.centre_told);
    EXPECT_EQ(zrv2_shared_neighbour_on_axis(k.node, k.node, a.node, b.node, x.node, &root()->internal_d_list),
              c.result);
    EXPECT_EQ(centre_on_axis(), c.centre_told || c.result == 1);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Ties, SharedNeighbourCentreTest,
    ::testing::Values(NeighbourCase{"circle_touching_one_pair", false, false, 1, 0, false, 0},
                      NeighbourCase{"circle_touching_a_second_pair", false, false, 1, 1, false, 1},
                      NeighbourCase{"circle_touching_a_line_that_is_its_own_image", false, false, 1, 2, false, 1},
                      NeighbourCase{"pair_on_both_sides_of_the_rim", false, false, 2, 1, false, 0},
                      NeighbourCase{"ellipse_through_mirrored_points", true, true, 0, 0, false, 1},
                      NeighbourCase{"ellipse_of_a_free_direction", true, false, 0, 0, false, 0},
                      NeighbourCase{"ellipse_centre_told_on_the_axis", true, true, 0, 0, true, 0},
                      NeighbourCase{"ellipse_touching_one_pair_of_circles", true, true, 1, 0, false, 0},
                      NeighbourCase{"ellipse_touching_two_pairs_of_circles", true, true, 1, 1, false, 1}),
    [](const ::testing::TestParamInfo<NeighbourCase>& info) { return info.param.name; });

}  // namespace
