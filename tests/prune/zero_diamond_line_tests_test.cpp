// The tests that tell whether the two lines of a zero diamond must cross: each on a small sketch
// where it holds, beside the near miss where it must not. The sketches are built through the ZRV_
// interface; each test is read once the pass has drawn the classes.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "evaluate/model_statistics.h"
#include "nodes/geometry_node.h"
#include "prune/equal_distance_fixture.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/end_link_walk.h"
#include "prune/circles_through_common_geometry.h"
#include "prune/zero_diamond_finder.h"

namespace {

using zrv_test::EqualDistanceSketch;

constexpr double kPi = 3.14159265358979323846;

class ZeroDiamondLineTest : public EqualDistanceSketch {
 protected:
  // A line through (x, y) at `degrees` to the x axis.
  Node line_at(double x, double y, double degrees, bool fixed = false) {
    const double r = degrees * kPi / 180.0;
    return line(x, y, std::cos(r), std::sin(r), fixed);
  }
  // The answer of `test` read at the pass's first round (SYMMETRIC constraints standing as stars
  // when asked).
  int answer(const std::function<int()>& test, bool stars = false) {
    int out = -1;
    if (stars) set_up_stars_and_probe([&] { out = test(); });
    else set_up_and_probe([&] { out = test(); });
    return out;
  }
};

// Each line kept parallel to a fixed reference: the lines cross exactly when the references are not
// parallel; with one line perpendicular to its reference, when the references are not square.
TEST_F(ZeroDiamondLineTest, FixedDirectionReferencesCrossUnlessTheyAgree) {
  struct Case {
    const char* name;
    double second_reference;  // degrees; the first reference runs along the x axis
    int second_relation;      // how L2 follows its reference
    int crosses;
  };
  const Case cases[] = {
      {"parallel to references 40 degrees apart", 40.0, ZRV_PARALLEL, 1},
      {"parallel to parallel references", 0.0, ZRV_PARALLEL, 0},
      {"perpendicular to a reference at 90 degrees", 90.0, ZRV_PERPENDICULAR, 0},
      {"perpendicular to a reference at 40 degrees", 40.0, ZRV_PERPENDICULAR, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node f1 = line_at(0, -5, 0, true), f2 = line_at(3, 5, c.second_reference, true);
    const Node l1 = line_at(0, 0, 2), l2 = line_at(0, 1, c.second_reference + 5);
    join(ZRV_PARALLEL, l1, f1);
    join(c.second_relation, l2, f2);
    EXPECT_EQ(answer([&] { return zrv2_line_references_cross(l1.node, l2.node); }), c.crosses);
    restart();
  }
}

// L2 passes through P, which lies on M parallel to L1; a point E of M is at a distance from L1. M
// then stands off L1, and L2, meeting M at P, crosses L1. Without the distance M may be L1.
TEST_F(ZeroDiamondLineTest, LineThroughAParallelAtADistanceCrosses) {
  for (const bool distance : {true, false}) {
    SCOPED_TRACE(distance ? "distance" : "no distance");
    const Node a = point(0, 0), b = point(4, 0);
    const Node l1 = line_at(0, 0, 1), l2 = line_at(0, 0, 20), m = line_at(0, 3, 0);
    const Node p = point(8, 3), e = point(2, 3);
    join(ZRV_COINCIDENT, p, l2);
    join(ZRV_COINCIDENT, p, m);
    join(ZRV_COINCIDENT, e, m);
    join(ZRV_PARALLEL, m, l1);
    if (distance) join(ZRV_DISTANCE, e, l1, 3.0);
    EXPECT_EQ(answer([&] { return zrv2_line_crosses_parallel_at_distance(l1.node, l2.node, a.node, b.node); }),
              distance ? 1 : 0);
    restart();
  }
}

// Two lines tangent to concentric circles with radii of their own cross (or are the circles' common
// tangents, which a diamond cannot use); a circle without a radius of its own says nothing.
TEST_F(ZeroDiamondLineTest, TangentsToConcentricCirclesNeedRadiiOfTheirOwn) {
  for (const bool both_radii : {true, false}) {
    SCOPED_TRACE(both_radii ? "both radii" : "one radius");
    const Node x = circle(0, 0, 2), y = circle(0.1, 0, 3);
    const Node l1 = line_at(0, 2, 0), l2 = line_at(3, 0, 80);
    join(ZRV_CONCENTRIC, x, y);
    join(ZRV_TANGENT, l1, x);
    join(ZRV_TANGENT, l2, y);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 2.0, x.owner), x.node), nullptr);
    if (both_radii) {
      EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 3.0, y.owner), y.node), nullptr);
    }
    EXPECT_EQ(answer([&] { return zrv2_lines_tangent_to_concentric_circles(l1.node, l2.node); }), both_radii ? 1 : 0);
    restart();
  }
}

// A fixed line and a line through a fixed point: they cross when the point is off the fixed line.
TEST_F(ZeroDiamondLineTest, FixedPointOffTheFixedLineSplitsTheLines) {
  for (const double off : {2.0, 0.0}) {
    SCOPED_TRACE(off);
    const Node f = line_at(0, 0, 0, true), l2 = line_at(5, off, 30);
    const Node p = point(5, off, true);
    join(ZRV_COINCIDENT, p, l2);
    EXPECT_EQ(answer([&] { return zrv2_lines_split_by_fixed_point(f.node, l2.node); }), off != 0.0 ? 1 : 0);
    restart();
  }
}

// Lines chained by PARALLEL and PERPENDICULAR to fixed lines take the fixed lines' directions (a
// quarter turn for each perpendicular step): they cross when those differ.
TEST_F(ZeroDiamondLineTest, ChainedFixedDirectionsCrossWhenTheyDiffer) {
  struct Case {
    const char* name;
    double reference;  // degrees of L2's fixed line; L1 follows one along the x axis
    int relation;      // L2 to its fixed line
    int crosses;
  };
  const Case cases[] = {
      {"parallel to a reference at 50 degrees", 50.0, ZRV_PARALLEL, 1},
      {"parallel to a parallel reference", 0.0, ZRV_PARALLEL, 0},
      {"perpendicular to a reference at 90 degrees", 90.0, ZRV_PERPENDICULAR, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node f1 = line_at(0, -5, 0, true), f2 = line_at(0, 5, c.reference, true);
    const Node l1 = line_at(0, 0, 1), m = line_at(0, 1, 3), l2 = line_at(0, 2, c.reference + 4);
    join(ZRV_PARALLEL, l1, m);
    join(ZRV_PARALLEL, m, f1);
    join(c.relation, l2, f2);
    EXPECT_EQ(answer([&] { return zrv2_chained_directions_cross(l1.node, l2.node); }), c.crosses);
    restart();
  }
}

// The mirror test looks at SYMMETRIC constraints only when the system holds one: B, the mirror image
// of A's partner across an axis perpendicular to L1, lies on A's side; without the symmetry the test
// says nothing, whatever else the sketch holds.
TEST_F(ZeroDiamondLineTest, MirroredCornersNeedASymmetryInTheSystem) {
  for (const bool mirrored : {true, false}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "no symmetry");
    const Node l1 = line_at(0, 0, 0), l2 = line_at(0, 0.5, 10);
    const Node a = point(-2, 0), b = point(3, 0.2), n = point(2, 0);
    const Node axis = line_at(0, 0, 90);
    join(ZRV_COINCIDENT, n, l1);
    join(ZRV_PERPENDICULAR, axis, l1);
    if (mirrored) symmetric(a, n, axis);
    EXPECT_EQ(answer(
                  [&] {
                    EXPECT_EQ(a.node->global_data->symmetrics != 0, mirrored);
                    return zrv2_corners_mirrored_about_line_axis(l1.node, a.node, l2.node, b.node);
                  },
                  true),
              mirrored ? 1 : 0);
    restart();
  }
}

// A and B mirrored about one axis to A' and B', which a rigid distance of 3 keeps apart: the mirror
// images are apart, so A and B are. With B not mirrored nothing is known. (Every dimension is rigid.)
TEST_F(ZeroDiamondLineTest, CornersWhoseMirrorImagesAreApartAreApart) {
  app.table().dimension_rigid = [](void*) { return static_cast<int>(ZRV_DIMENSION_RIGID); };
  app.register_with(h);
  for (const bool both_mirrored : {true, false}) {
    SCOPED_TRACE(both_mirrored ? "both mirrored" : "one mirrored");
    const Node axis = line_at(0, 0, 90);
    const Node a = point(-1, 0), b = point(-1.2, 3), am = point(1, 0.1), bm = point(1.1, 2.9);
    const Node l1 = line_at(-1, 0, 80), l2 = line_at(-1, 0, 100);
    symmetric(a, am, axis);
    if (both_mirrored) symmetric(b, bm, axis);
    join(ZRV_DISTANCE, am, bm, 3.0);
    EXPECT_EQ(answer([&] { return zrv2_corners_apart(a.node, b.node, l1.node, l2.node, nullptr); }, true),
              both_mirrored ? 1 : 0);
    restart();  // the application's table, rigid answers included, goes over to the new system
  }
}

// Two circles K and Z drawn almost as one, both through three distinct points: a circle through
// three points is one circle, so an internal COINCIDENT joins K and Z and Z's own three incidences
// go. Through two of the points only, the circles may be two (their centres are too close for the
// side test to say the points are one), and nothing changes.
TEST_F(ZeroDiamondLineTest, CirclesThroughThreeCommonPointsAreOneCircle) {
  for (const int shared : {3, 2}) {
    SCOPED_TRACE(shared);
    const Node k = circle(0, 0, 5), z = circle(0.05, 0.02, 5.03);
    std::vector<ZRV2_d_node*> on_z;
    for (int i = 0; i < shared; ++i) {
      const double t = (90.0 + 120.0 * i) * kPi / 180.0;
      const Node y = point(5 * std::cos(t), 5 * std::sin(t));
      join(ZRV_COINCIDENT, k, y);
      on_z.push_back(join(ZRV_COINCIDENT, z, y));
    }
    int count = -1;
    int joined = -1;
    set_up_and_probe([&] {
      ZRV2_flag flag(&k.node->context->flag_pool);
      count = zrv2_prune_circles_through_common_geometry(k.node, &root()->internal_d_list, flag);
      joined = added_between(COINCIDENT, k, z);
      flag.release();
    });
    EXPECT_EQ(count, shared == 3 ? 1 : 0);
    EXPECT_EQ(joined, shared == 3 ? 1 : 0);
    for (ZRV2_d_node* d : on_z) EXPECT_EQ(released(d), shared == 3);
    restart();
  }
}

// P and F on a line H square to L1, a plain distance apart; M through F runs along L1 and meets L2
// at O. M stands off L1 by that distance, so L2, meeting M at O, crosses L1. Without the distance M
// may be L1.
TEST_F(ZeroDiamondLineTest, LineThroughAParallelAcrossASquareDistanceCrosses) {
  for (const bool distance : {true, false}) {
    SCOPED_TRACE(distance ? "distance" : "no distance");
    const Node l1 = line_at(0, 0, 0), l2 = line_at(4, 3, 60), h_line = line_at(0, 0, 90), m = line_at(0, 3, 0);
    const Node a = point(-3, 0), b = point(-5, 0), p = point(0, 0), f = point(0, 3), o = point(4, 3);
    for (const Node& g : {a, b, p}) join(ZRV_COINCIDENT, g, l1);
    join(ZRV_COINCIDENT, p, h_line);
    join(ZRV_COINCIDENT, f, h_line);
    join(ZRV_COINCIDENT, f, m);
    join(ZRV_COINCIDENT, o, m);
    join(ZRV_COINCIDENT, o, l2);
    join(ZRV_PERPENDICULAR, h_line, l1);
    join(ZRV_PARALLEL, m, l1);
    if (distance) join(ZRV_DISTANCE, p, f, 3.0);
    EXPECT_EQ(answer([&] { return zrv2_line_crosses_perpendicular_distance(l1.node, l2.node, a.node, b.node); }),
              distance ? 1 : 0);
    restart();
  }
}

// A grid: P and U on L2; D through P along L1 meets M at H; U lies on M a distance from H. With M
// square to L1 the grid's cell fixes how L2 rises, so L2 crosses L1; with M free to turn it may not.
TEST_F(ZeroDiamondLineTest, LineThroughACoincidentGridCrosses) {
  for (const bool square : {true, false}) {
    SCOPED_TRACE(square ? "square" : "free to turn");
    const Node l1 = line_at(0, 0, 0), l2 = line(0, 2, 4, 3), d = line_at(0, 2, 0), m = line_at(4, 0, 90);
    const Node a = point(-4, -1), b = point(-8, -4), p = point(0, 2), hh = point(4, 2), u = point(4, 5);
    for (const Node& g : {a, b, p, u}) join(ZRV_COINCIDENT, g, l2);
    join(ZRV_COINCIDENT, p, d);
    join(ZRV_COINCIDENT, hh, d);
    join(ZRV_COINCIDENT, hh, m);
    join(ZRV_COINCIDENT, u, m);
    join(ZRV_PARALLEL, d, l1);
    if (square) join(ZRV_PERPENDICULAR, m, l1);
    join(ZRV_DISTANCE, hh, u, 3.0);
    EXPECT_EQ(answer([&] { return zrv2_line_crosses_coincident_grid(l1.node, l2.node, a.node, b.node); }),
              square ? 1 : 0);
    restart();
  }
}

// L1 runs along a fixed line F; two points of L2 stand at distances from F (2 and 4): L2 rises
// against F's direction and crosses L1. One such point says nothing.
TEST_F(ZeroDiamondLineTest, TwoPointsAtDistancesFromTheFixedDirectionCross) {
  for (const bool both : {true, false}) {
    SCOPED_TRACE(both ? "two points" : "one point");
    const Node f = line_at(0, 0, 0, true), l1 = line_at(0, 1, 0), l2 = line(0, 2, 3, 2);
    const Node p = point(0, 2), q = point(3, 4);
    join(ZRV_PARALLEL, l1, f);
    join(ZRV_COINCIDENT, p, l2);
    join(ZRV_COINCIDENT, q, l2);
    join(ZRV_DISTANCE, p, f, 2.0);
    if (both) join(ZRV_DISTANCE, q, f, 4.0);
    EXPECT_EQ(answer([&] { return zrv2_line_crosses_fixed_direction_distances(l1.node, l2.node); }), both ? 1 : 0);
    restart();
  }
}

// Each line drawn askew through two fixed points: placed on its points, the lines are parallel when
// the point pairs rise alike, whatever the drawing says.
TEST_F(ZeroDiamondLineTest, LinesPlacedOnTheirFixedPointsAreComparedAsPlaced) {
  for (const double rise : {0.0, 2.0}) {
    SCOPED_TRACE(rise);
    const Node l1 = line_at(0, 0, 10), l2 = line_at(0, 3, -15);
    const Node p1 = point(0, 0, true), p2 = point(4, 0, true), q1 = point(0, 3, true), q2 = point(4, 3 + rise, true);
    join(ZRV_COINCIDENT, p1, l1);
    join(ZRV_COINCIDENT, p2, l1);
    join(ZRV_COINCIDENT, q1, l2);
    join(ZRV_COINCIDENT, q2, l2);
    EXPECT_EQ(answer([&] { return zrv2_placed_lines_parallel(l1.node, l2.node); }), rise == 0.0 ? 1 : 0);
    restart();
  }
}

// L1 mirrored to P about an axis square to L1, and L2 kept along P: the lines coincide (2). With
// the axis free to turn the mirror says nothing of the kind, and the chain stack is left as found.
TEST_F(ZeroDiamondLineTest, MirrorAboutASquareAxisJoinsTheLines) {
  for (const bool square : {true, false}) {
    SCOPED_TRACE(square ? "square axis" : "free axis");
    const Node l1 = line_at(0, 0, 0), p = line_at(0, 2, 3), l2 = line_at(0, 4, -2), axis = line_at(1, 0, 90);
    symmetric(l1, p, axis);
    if (square) join(ZRV_PERPENDICULAR, axis, l1);
    join(ZRV_PARALLEL, l2, p);
    int valued = 0;
    ZRV2_stack<ZRV2_h_node> chain;
    const int got = answer(
        [&] {
          const int t = zrv2_line_angle_through_symmetry(l1.node, l2.node, chain, &valued);
          if (t == 0) {
            EXPECT_EQ(chain.count(), 0u);
          }
          return t;
        },
        true);
    if (square) {
      EXPECT_EQ(got, 2);
    } else {
      EXPECT_NE(got, 2);
    }
    restart();
  }
}

// N on G is mirrored to N' about X; N' lies on H, along G. A distance between H and G, the line N
// lies on, is a distance mirrored through N; without it there is none.
TEST_F(ZeroDiamondLineTest, DistanceToTheLineThroughAMirroredPoint) {
  for (const bool distance : {true, false}) {
    SCOPED_TRACE(distance ? "distance" : "no distance");
    const Node axis = line_at(0, 0, 90), g = line_at(0, 0, 0), hl = line_at(0, 1, 0);
    const Node n = point(-2, 0), nm = point(2, 1);
    join(ZRV_COINCIDENT, n, g);
    join(ZRV_COINCIDENT, nm, hl);
    join(ZRV_PARALLEL, hl, g);
    symmetric(n, nm, axis);
    if (distance) join(ZRV_DISTANCE, hl, g, 1.0);
    EXPECT_EQ(answer([&] { return zrv2_symmetric_distance_through_point(g.node, axis.node); }, true),
              distance ? 1 : 0);
    restart();
  }
}


// L1 through G is mirrored to V about the vertical X; L2 runs along X a distance from E, a line
// through a point of V; M through G runs along X a distance from E too. The two distances from lines
// along the axis to E pin where V, and so L1, stands against L2: L2 crosses L1. Without M's distance
// it need not.
TEST_F(ZeroDiamondLineTest, MirroredLineAtDistancesFromLinesAlongTheAxisCrosses) {
  for (const bool second_distance : {true, false}) {
    SCOPED_TRACE(second_distance ? "both distances" : "one distance");
    const Node x = line_at(0, 0, 90), l2 = line_at(4, 0, 90), e = line_at(-2, 0, 90), m = line_at(1, 0, 90);
    const Node l1 = line_at(1, 0, 45), v = line_at(-1, 0, 135);
    const Node a = point(2, 1), b = point(3, 2), g = point(1, 0), s = point(-2, 1);
    for (const Node& pt : {a, b, g}) join(ZRV_COINCIDENT, pt, l1);
    join(ZRV_COINCIDENT, g, m);
    join(ZRV_COINCIDENT, s, e);
    join(ZRV_COINCIDENT, s, v);
    join(ZRV_PARALLEL, l2, x);
    join(ZRV_PARALLEL, m, x);
    symmetric(l1, v, x);
    join(ZRV_DISTANCE, l2, e, 6.0);
    if (second_distance) join(ZRV_DISTANCE, m, e, 3.0);
    EXPECT_EQ(answer([&] { return zrv2_line_crosses_by_mirror_distances(l1.node, l2.node, a.node, b.node); }, true),
              second_distance ? 1 : 0);
    restart();
  }
}


// The corner A on L1 (along the vertical axis X) is mirrored to A' a distance from L1; L2 runs from A
// through Q on G, another line along X whose mirror image G' is a distance from it. The two distances
// across X place L1 and G apart, so L2, joining A on L1 to Q on G, crosses L1. Without the distance
// between G and G' it need not.
TEST_F(ZeroDiamondLineTest, LineToAMirroredPairAtAnotherDistanceCrosses) {
  for (const bool mirrored_distance : {true, false}) {
    SCOPED_TRACE(mirrored_distance ? "distance across the axis" : "no distance");
    const Node x = line_at(0, 0, 90), l1 = line_at(2, 0, 90), l2 = line_at(2, 0, 45);
    const Node g = line_at(4, 0, 90), g2 = line_at(-4, 0, 90);
    const Node a = point(2, 0), a2 = point(-2, 0), b = point(3, 1), q = point(4, 2);
    join(ZRV_COINCIDENT, a, l1);
    for (const Node& pt : {a, b, q}) join(ZRV_COINCIDENT, pt, l2);
    join(ZRV_COINCIDENT, q, g);
    join(ZRV_PARALLEL, l1, x);
    join(ZRV_PARALLEL, g, x);
    symmetric(a, a2, x);
    symmetric(g, g2, x);
    join(ZRV_DISTANCE, l1, a2, 4.0);
    if (mirrored_distance) join(ZRV_DISTANCE, g, g2, 8.0);
    EXPECT_EQ(
        answer([&] { return zrv2_line_crosses_by_symmetric_distance(l1.node, l2.node, a.node, b.node); }, true),
        mirrored_distance ? 1 : 0);
    restart();
  }
}


// E1 and E2 are mirrored about O, the axis running along L1; with E2 along O too, E1 is, and L2 along
// E1 runs along L1: the lines coincide (2). With E2 free the axis proves nothing of the kind. (The
// mirror spoke at E2, in L1's direction group too, gives the same verdict as the axis spoke.)
TEST_F(ZeroDiamondLineTest, LinesAlongTheMirrorOfALineAlongTheAxisCoincide) {
  for (const bool e2_along : {true, false}) {
    SCOPED_TRACE(e2_along ? "E2 along the axis" : "E2 free");
    const Node l1 = line_at(0, 0, 0), l2 = line_at(0, 3, 2), o = line_at(0, 1, 1);
    const Node e1 = line_at(0, 2, 3), e2 = line_at(0, -1, -3);
    join(ZRV_PARALLEL, o, l1);
    symmetric(e1, e2, o);
    if (e2_along) join(ZRV_PARALLEL, e2, o);
    join(ZRV_PARALLEL, l2, e1);
    int valued = 0;
    ZRV2_stack<ZRV2_h_node> chain;
    const int got =
        answer([&] { return zrv2_line_angle_through_symmetry(l1.node, l2.node, chain, &valued); }, true);
    if (e2_along) {
      EXPECT_EQ(got, 2);
    } else {
      EXPECT_NE(got, 2);
    }
    restart();
  }
}

// L1 mirrored to P about X, L2 along P, and an angle between L1 and X: the mirror turns L1 by twice
// that angle onto L2's direction, so an implied angle joins the lines (1) through the symmetry and the
// angle, and the chain holds the way. Without the angle nothing is implied and the chain is left empty.
TEST_F(ZeroDiamondLineTest, AngleToTheAxisJoinsALineToItsMirrorImage) {
  for (const bool angle : {true, false}) {
    SCOPED_TRACE(angle ? "angle to the axis" : "no angle");
    const Node l1 = line_at(0, 0, 0), x = line_at(0, 0, 30), p = line_at(0, 0, 60), l2 = line_at(0, 3, 61);
    symmetric(l1, p, x);
    join(ZRV_PARALLEL, l2, p);
    if (angle) join(ZRV_ANGLE, l1, x, 30.0 * kPi / 180.0);
    int valued = 0;
    std::size_t chained = 0;
    ZRV2_stack<ZRV2_h_node> chain;
    const int got = answer(
        [&] {
          const int t = zrv2_line_angle_through_symmetry(l1.node, l2.node, chain, &valued);
          chained = chain.count();
          return t;
        },
        true);
    EXPECT_EQ(got, angle ? 1 : 0);
    EXPECT_EQ(chained > 0, angle);
    restart();
  }
}

// L1 is the axis of the mirror that takes E1 to E2, L2 runs along E1, and an angle joins E1 and E2:
// the axis halves that angle, so an implied angle joins L1 to L2 (1) through the axis spoke at L1 and
// the angle, and the way starts at that spoke. Neither mirrored line is square with L1, so no mirror
// spoke is in L1's direction group to give the answer instead. Without the angle nothing is implied.
TEST_F(ZeroDiamondLineTest, AngleBetweenMirroredLinesJoinsTheirAxisToALineAlongOne) {
  for (const bool angle : {true, false}) {
    SCOPED_TRACE(angle ? "angle between the mirrored lines" : "no angle");
    const Node l1 = line_at(0, 0, 0), e1 = line_at(0, 1, 20), e2 = line_at(0, -1, -20), l2 = line_at(0, 3, 21);
    symmetric(e1, e2, l1);
    join(ZRV_PARALLEL, l2, e1);
    if (angle) join(ZRV_ANGLE, e1, e2, 40.0 * kPi / 180.0);
    int valued = 0;
    int first_kind = -1;
    ZRV2_stack<ZRV2_h_node> chain;
    const int got = answer(
        [&] {
          const int t = zrv2_line_angle_through_symmetry(l1.node, l2.node, chain, &valued);
          if (chain.count() > 0) {
            ZRV2_d_node* const first = zrv2_walk::constraint_of(chain.at(chain.count() - 1));
            first_kind = first != nullptr ? first->kind : -1;
          }
          return t;
        },
        true);
    EXPECT_EQ(got, angle ? 1 : 0);
    EXPECT_EQ(first_kind, angle ? AXIS_SYMMETRY : -1);
    restart();
  }
}

}  // namespace
