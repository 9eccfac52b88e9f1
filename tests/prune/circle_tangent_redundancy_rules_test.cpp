// Tangent figures around one circle X in the redundancy pass, each rule judged on its own right after
// the direction classes are drawn: the implied constraint goes; the same figure with one premise
// missing, or with a point on the wrong side, keeps it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "nodes/constraints/equal_d_node.h"
#include "prune/circle_tangent_redundancy_rules.h"
#include "prune/equal_distance_fixture.h"

namespace {

using zrv_test::EqualDistanceSketch;

class CircleTangentRedundancyTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

// A figure that holds or not, with the circle the rule reads taken as a fixed-radius circle or not.
struct TangentFigureCase {
  const char* name;
  bool holds;
  bool fixed_radius;
};
class TangentFigureCaseTest : public EqualDistanceSketch, public ::testing::WithParamInterface<TangentFigureCase> {
 protected:
  void take_as_fixed_radius(Node c) {
    if (GetParam().fixed_radius) c.node->geometry_object()->set_kind(kGKindFixedRadiusCircle);
  }
  bool expected() const { return GetParam().holds && !GetParam().fixed_radius; }
};
const auto kTangentFigureCases =
    ::testing::Values(TangentFigureCase{"holds", true, false}, TangentFigureCase{"premise_missing", false, false},
                      TangentFigureCase{"fixed_radius_circle", true, true});
const auto kTangentFigureName = [](const ::testing::TestParamInfo<TangentFigureCase>& info) {
  return std::string(info.param.name);
};

// X (radius 2) about c0; A (2, 0) on X and on r, the line from c0 through A; AB upright (square to
// r) with B (2, 4), BH square to AB with H (-2, 4), |AB| = |BH|; O of X's radius through H touches r,
// and the line w from O's centre (-2, 2) through H, square to r, touches X: that tangency follows and
// goes. Without w held square to r it stays; with O of fixed radius the system has one CIRCLE only
// and the rule stays out.
using SquareCornerTangencyTest = TangentFigureCaseTest;

TEST_P(SquareCornerTangencyTest, TangencyOfTheLineThroughTheSecondCentreGoes) {
  const bool square = GetParam().holds;
  const Node x = circle(0, 0, 2);
  const Node c0 = point(0.05, 0);
  const Node a = point(2, 0.05);
  const Node b = point(2.05, 4);
  const Node hh = point(-2, 4.05);
  const Node o = circle(-2, 2, 2);
  const Node co = point(-2.05, 2);
  const Node r = line(0, 0, 1, 0.01);
  const Node t = line(2, 0, 0.01, 1);
  const Node bh = line(2, 4, 1, -0.01);
  const Node w = line(-2, 2, 0.02, 1);
  join(ZRV_CONCENTRIC, c0, x);
  join(ZRV_CONCENTRIC, co, o);
  join(ZRV_COINCIDENT, a, x);
  join(ZRV_COINCIDENT, hh, o);
  for (const auto& [p, ln] : {std::pair{c0, r}, {a, r}, {a, t}, {b, t}, {b, bh}, {hh, bh}, {co, w}, {hh, w}})
    join(ZRV_COINCIDENT, p, ln);
  join(ZRV_TANGENT, r, o);
  ZRV2_d_node* const w_touches_x = join(ZRV_TANGENT, w, x);
  join(ZRV_EQUAL_RADIUS, o, x);
  join(ZRV_PERPENDICULAR, t, r);
  join(ZRV_PERPENDICULAR, bh, t);
  if (square) join(ZRV_PERPENDICULAR, w, r);
  equal(a, b, b, hh);
  take_as_fixed_radius(o);
  int count = -1;
  bool gone = false;
  set_up_and_probe([&] {
    ZRV2_stack<ZRV2_h_node> links;
    x.node->collect_constraints_of_kind(COINCIDENT, links);
    count = zrv2_prune_square_corner_tangency(x.node, links);
    gone = released(w_touches_x);
  });
  EXPECT_EQ(count, expected() ? 1 : 0);
  EXPECT_EQ(gone, expected());
}
INSTANTIATE_TEST_SUITE_P(Square, SquareCornerTangencyTest, kTangentFigureCases, kTangentFigureName);

// L (y = -2) touches X (radius 2) at A (0, -2); B (3, -2) on L, |AB| a member; Z through B centred
// on the centre line y = 0 (parallel to L through c0); P on Z and on D (y = 2, touching X, parallel
// to L), F (0, 2) D's touching point: on B's side of Z's centre P = (3, 2) mirrors B and |FP| = |AB|
// goes. Taken on the other side, P = (1, 2), nothing follows, even with F-P in the group; nor with Z
// a fixed-radius circle.
using MirroredTangentDistanceTest = TangentFigureCaseTest;

TEST_P(MirroredTangentDistanceTest, MirroredMemberOnTheSameSideGoes) {
  const bool same_side = GetParam().holds;
  const Node x = circle(0, 0, 2);
  const Node c0 = point(0.05, 0);
  const Node z = circle(2, 0, std::sqrt(5.0));
  const Node cz = point(2.05, 0);
  const Node a = point(0.05, -2);
  const Node b = point(3, -2.05);
  const Node p = point(same_side ? 3.0 : 1.0, 2.05);
  const Node f = point(0.05, 2);
  const Node l = line(0, -2, 1, 0.01);
  const Node d = line(0, 2, 1, -0.01);
  const Node centre_line = line(0, 0, 1, 0.02);
  join(ZRV_CONCENTRIC, c0, x);
  join(ZRV_CONCENTRIC, cz, z);
  for (const auto& [pt, g] : {std::pair{a, x}, {a, l}, {b, l}, {b, z}, {cz, centre_line}, {c0, centre_line}, {p, z},
                              {p, d}, {f, d}, {f, x}})
    join(ZRV_COINCIDENT, pt, g);
  join(ZRV_TANGENT, l, x);
  join(ZRV_TANGENT, d, x);
  join(ZRV_PARALLEL, centre_line, l);
  join(ZRV_PARALLEL, d, l);
  equal(b, a, f, p);
  take_as_fixed_radius(z);
  int count = -1;
  bool gone = false;
  set_up_and_probe([&] {
    ZRV2_d_node* const fp = zrv2_find_equal_d_node_between(f.node, p.node);
    ASSERT_NE(fp, nullptr);
    count = zrv2_prune_mirrored_tangent_distance(x.node);
    gone = released(fp);
  });
  EXPECT_EQ(count, expected() ? 1 : 0);
  EXPECT_EQ(gone, expected());
}
INSTANTIATE_TEST_SUITE_P(Side, MirroredTangentDistanceTest, kTangentFigureCases, kTangentFigureName);

// Sides of the line through Z's centre square to the line of centres (X about (0, 0), Z about
// (4, 0), B at (6, 1)): a point beyond Z's centre is on B's side, one short of it is not, and one on
// that line (a product of exactly 0) is on neither.
TEST_F(CircleTangentRedundancyTest, PointsSameSideOfTheNormalThroughTheSecondCentre) {
  const Node x = circle(0, 0, 2);
  const Node z = circle(4, 0, 1);
  const Node b = point(6, 1);
  const struct {
    double px, py;
    int same;
  } cases[] = {{5, -1, 1}, {3, 2, 0}, {4, 3, 0}};
  std::vector<Node> ps;
  for (const auto& c : cases) ps.push_back(point(c.px, c.py));
  set_up();
  for (std::size_t i = 0; i < ps.size(); ++i) {
    EXPECT_EQ(zrv2_points_same_side(x.node, z.node, b.node, ps[i].node), cases[i].same) << i;
    EXPECT_EQ(zrv2_points_same_side(x.node, z.node, ps[i].node, b.node), cases[i].same) << i;
  }
  // Concentric circles have no line of centres.
  EXPECT_EQ(zrv2_points_same_side(x.node, x.node, b.node, ps[0].node), 0);
}

// L (y = -2) touches X at A (0, -2); B (0, -5) on the normal through c0, |AB| a member; m through B
// parallel to L carries H (4, -5); E (4, -2) on L, |HE| in AB's group; the circle I touches L at E
// with its centre J (4, -1) on the normal of L through H: |HE| is the distance of m from L and goes.
// With the line through H and J not held square to L it stays, and with I a fixed-radius circle.
using EqualNormalOffsetsTest = TangentFigureCaseTest;

TEST_P(EqualNormalOffsetsTest, SecondOffsetAlongTheNormalGoes) {
  const bool normal = GetParam().holds;
  const Node x = circle(0, 0, 2);
  const Node c0 = point(0.05, 0);
  const Node ci = circle(4, -1, 1);
  const Node j = point(4.05, -1);
  const Node a = point(0.05, -2);
  const Node b = point(0, -5.05);
  const Node hh = point(4.05, -5);
  const Node e = point(4, -2.05);
  const Node l = line(0, -2, 1, 0.01);
  const Node n = line(0, 0, 0.01, 1);
  const Node m = line(0, -5, 1, -0.01);
  const Node hn = line(4, 0, -0.01, 1);
  join(ZRV_CONCENTRIC, c0, x);
  join(ZRV_CONCENTRIC, j, ci);
  join(ZRV_TANGENT, l, x);
  join(ZRV_TANGENT, l, ci);
  for (const auto& [pt, g] : {std::pair{a, l}, {a, x}, {b, n}, {c0, n}, {b, m}, {hh, m}, {e, l}, {e, ci}, {hh, hn},
                              {j, hn}})
    join(ZRV_COINCIDENT, pt, g);
  join(ZRV_PERPENDICULAR, n, l);
  join(ZRV_PARALLEL, m, l);
  if (normal) join(ZRV_PERPENDICULAR, hn, l);
  equal(a, b, hh, e);
  take_as_fixed_radius(ci);
  int count = -1;
  bool gone = false;
  set_up_and_probe([&] {
    ZRV2_d_node* const he = zrv2_find_equal_d_node_between(hh.node, e.node);
    ASSERT_NE(he, nullptr);
    count = zrv2_prune_equal_normal_offsets(x.node);
    gone = released(he);
  });
  EXPECT_EQ(count, expected() ? 1 : 0);
  EXPECT_EQ(gone, expected());
}
INSTANTIATE_TEST_SUITE_P(Normal, EqualNormalOffsetsTest, kTangentFigureCases, kTangentFigureName);

// X (radius 1 about c0) touches Y (radius 3 about h = (4, 0)); Z about h passes through c0; W
// (radius 2 about (-2, 0)) through c0 touches Z; V about W's centre lies X's radius beyond W; F (1, 0)
// on V and on Y; G the line h-F; J touches Z square to G: J passing through c0 follows and goes.
// With J not held square to G it stays.
using CentreOnTangentLineTest = CircleTangentRedundancyTest;

TEST_P(CentreOnTangentLineTest, CentreOnTheTangentOfTheConcentricCircleGoes) {
  const bool square = GetParam();
  const Node x = circle(0, 0, 1);
  const Node c0 = point(0.05, 0);
  const Node y = circle(4, 0, 3);
  const Node hh = point(4.05, 0);
  const Node z = circle(4, 0.05, 4);
  const Node w = circle(-2, 0, 2);
  const Node v = circle(-2, 0.05, 3);
  const Node f = point(1, 0.05);
  const Node g = line(0, 0, 1, 0.01);
  const Node j = line(0, 0, 0.01, 1);
  join(ZRV_CONCENTRIC, c0, x);
  join(ZRV_TANGENT, x, y);
  join(ZRV_CONCENTRIC, z, y);
  join(ZRV_CONCENTRIC, hh, z);
  join(ZRV_TANGENT, w, z);
  join(ZRV_CONCENTRIC, v, w);
  join(ZRV_TANGENT, j, z);
  for (const auto& [pt, c] : {std::pair{c0, z}, {c0, w}, {f, v}, {f, y}, {hh, g}, {f, g}}) join(ZRV_COINCIDENT, pt, c);
  ZRV2_d_node* const c0_on_j = join(ZRV_COINCIDENT, c0, j);
  if (square) join(ZRV_PERPENDICULAR, j, g);
  equal(c0, x, w, v);
  int count = -1;
  bool gone = false;
  set_up_and_probe([&] {
    count = zrv2_prune_centre_on_tangent_line(x.node);
    gone = released(c0_on_j);
  });
  EXPECT_EQ(count, square ? 1 : 0);
  EXPECT_EQ(gone, square);
}
INSTANTIATE_TEST_SUITE_P(Square, CentreOnTangentLineTest, ::testing::Bool());

// A chain P-Q-R-S of three groups from P on X, PQ touching X, RS touching V (X's radius) through S;
// from E on V a chain E-K-S2-Z of the same groups, EK square to RS and touching V, K-S2 parallel to
// QR, Z on X, S2-Z square to PQ and touching X: the chain turned about, so its last member S2-Z goes.
// With S2-Z not held square to PQ it stays. (Only the graph is read; the drawing is rough.)
// With V of fixed radius the system has one CIRCLE only and the rule stays out.
using RotatedTangentChainTest = TangentFigureCaseTest;

TEST_P(RotatedTangentChainTest, LastMemberOfTheTurnedChainGoes) {
  const bool square = GetParam().holds;
  const Node x = circle(0, 0, 1);
  const Node v = circle(6, 0, 1);
  const Node p = point(0, -1), q = point(2, -1), r = point(3, 1), s = point(6, 1);
  const Node e = point(7, 0), k = point(7, 2), s2 = point(5, 3), z = point(-1, 0.1);
  const Node a = line(0, -1, 1, 0.01);
  const Node qr = line(2, -1, 0.5, 1);
  const Node o = line(3, 1, 1, -0.01);
  const Node n = line(7, 0, 0.01, 1);
  const Node w = line(7, 2, -0.5, 0.9);
  const Node last = line(-1, 0, 0.02, 1);
  for (const auto& [pt, g] : {std::pair{p, x}, {s, v}, {e, v}, {z, x}, {p, a}, {q, a}, {q, qr}, {r, qr}, {r, o},
                              {s, o}, {e, n}, {k, n}, {k, w}, {s2, w}, {s2, last}, {z, last}})
    join(ZRV_COINCIDENT, pt, g);
  for (const auto& [ln, c] : {std::pair{a, x}, {o, v}, {n, v}, {last, x}}) join(ZRV_TANGENT, ln, c);
  join(ZRV_EQUAL_RADIUS, v, x);
  join(ZRV_PERPENDICULAR, n, o);
  join(ZRV_PARALLEL, w, qr);
  if (square) join(ZRV_PERPENDICULAR, last, a);
  equal(p, q, e, k);
  equal(q, r, k, s2);
  equal(r, s, s2, z);
  // A third member in each group keeps it open.
  equal(p, q, point(20, 20), point(22, 20));
  equal(q, r, point(20, 30), point(22.5, 30));
  equal(r, s, point(20, 40), point(23, 40));
  take_as_fixed_radius(v);
  int count = -1;
  bool gone = false;
  set_up_and_probe([&] {
    ZRV2_d_node* const closing = zrv2_find_equal_d_node_between(s2.node, z.node);
    ASSERT_NE(closing, nullptr);
    ZRV2_stack<ZRV2_h_node> links;
    x.node->collect_constraints_of_kind(COINCIDENT, links);
    count = zrv2_prune_rotated_tangent_chain(x.node, links);
    gone = released(closing);
  });
  EXPECT_EQ(count, expected() ? 1 : 0);
  EXPECT_EQ(gone, expected());
}
INSTANTIATE_TEST_SUITE_P(Square, RotatedTangentChainTest, kTangentFigureCases, kTangentFigureName);

}  // namespace
