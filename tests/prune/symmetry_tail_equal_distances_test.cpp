// A tail rule of point stars: P, Q and the pair E, H, with their mirror images P', Q', E', H' about
// one axis. One equality group says |PQ| = |EH|; the mirror carries both distances over, so a second
// group saying |Q'P'| = |E'H'| repeats it, and its member between E' and H' is released. Without the
// mirror of H the second group says something new and stays.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "nodes/constraints/equal_d_node.h"
#include "nodes/geometry_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/held_help_parameter.h"
#include "prune/symmetry_link_stack.h"
#include "prune/symmetric_pair_tail_rules.h"
#include "prune/symmetry_tail_stars.h"
#include "support/fake_curves.h"

namespace {

using zrv_test::EqualDistanceSketch;

class TailMirroredEqualDistancesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(TailMirroredEqualDistancesTest, SecondGroupRepeatsTheMirroredFirst) {
  const bool h_mirrored = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node p = point(-1, 0), p2 = point(1, 0);
  const Node q = point(-1, 3), q2 = point(1, 3);
  const Node e = point(-5, 0), e2 = point(5, 0);
  const Node hh = point(-5, 3), h2 = point(5, 3);
  symmetric(p, p2, x);
  symmetric(q, q2, x);
  symmetric(e, e2, x);
  if (h_mirrored) symmetric(hh, h2, x);
  equal(p, q, e, hh);
  equal(q2, p2, e2, h2);
  set_up_stars_and_probe([&] {
    ZRV2_d_node* const repeated = zrv2_find_equal_d_node_between(e2.node, h2.node);
    ASSERT_NE(repeated, nullptr);
    ASSERT_FALSE(released(repeated));
    const zrv2_symmetry_links::Links at_p(p.node, SYMMETRY);
    ASSERT_GT(at_p.size(), 0u);
    EXPECT_EQ(zrv2_prune_tail_mirrored_equal_distances(at_p.link(0)), h_mirrored ? 1 : 0);
    EXPECT_EQ(released(repeated), h_mirrored);
    EXPECT_FALSE(released(zrv2_find_equal_d_node_between(p.node, q.node)));
  });
}

INSTANTIATE_TEST_SUITE_P(Mirror, TailMirroredEqualDistancesTest, ::testing::Bool());

}  // namespace

namespace {

class MirroredConcentricGapsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

}  // namespace

// Circles G and N mirrored about X, each with a concentric partner (K, and C2 the image of K). When
// the gaps G-K and N-C2 are one equality group the second gap repeats the first and is pruned; when
// each gap is in a group of its own (with an unrelated pair of circles) both are kept.
TEST_P(MirroredConcentricGapsTest, GapOfTheMirroredPairIsPrunedOnlyInOneGroup) {
  const bool one_group = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node g = circle(-3, 0, 1), n = circle(3, 0, 1);
  const Node k = circle(-3, 0, 2), c2 = circle(3, 0, 2);
  const Node w1 = circle(10, 10, 1, true), w2 = circle(10, 10, 2, true);
  const Node w3 = circle(20, 10, 1, true), w4 = circle(20, 10, 2, true);
  symmetric(g, n, x);
  symmetric(k, c2, x);
  join(ZRV_CONCENTRIC, g, k);
  join(ZRV_CONCENTRIC, n, c2);
  if (one_group) {
    equal(g, k, n, c2);
  } else {
    equal(g, k, w1, w2);
    equal(n, c2, w3, w4);
  }
  set_up_stars_and_probe([&] {
    ZRV2_d_node* const first = zrv2_find_equal_d_node_between(g.node, k.node);
    ZRV2_d_node* const repeated = zrv2_find_equal_d_node_between(n.node, c2.node);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(repeated, nullptr);
    ASSERT_FALSE(released(repeated));
    ASSERT_NE(first, repeated);
    ASSERT_FALSE(released(first));
    ZRV2_stack<ZRV2_h_node> links;
    g.node->collect_constraints_of_kind(SYMMETRY, links);
    EXPECT_EQ(zrv2_prune_symmetric_circles_equal_distances(g.node, links), one_group ? 1 : 0);
    EXPECT_EQ(released(repeated), one_group);
    // With two members the group is the one equality the symmetry implies; the status of the first
    // gap then follows the group, so only the near miss says anything about it.
    if (!one_group) {
      EXPECT_FALSE(released(first));
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Groups, MirroredConcentricGapsTest, ::testing::Bool());

namespace {

// P (2, 1) fixed and P' mirrored about the fixed axis x = 0; the circle K about Z (0, 1) on the axis
// and on the line f through P square to the axis; L through P' parallel to the axis and tangent to
// K. K's coincidence with P has gone (released before the rule looks), so L's tangency is implied
// only through K's second tangency, with a curve M through P: when M's help parameters of that
// tangency and of P on M are one, K touches M at P and the tangency with L follows; at another
// parameter it does not. P's coincidence with M may have gone too: it still counts when M's shape
// follows P (a dependence of M on P), and not otherwise.
struct AxisTangencyCase {
  const char* name;
  double p_on_m;         // help parameter of P on M (that of K's tangency with M is 0)
  bool p_on_m_released;  // P's coincidence with M released as well
  bool m_follows_p;      // a dependence of M on P
  bool implied;
};
void PrintTo(const AxisTangencyCase& c, std::ostream* os) { *os << c.name; }

class AxisTangencySecondPathTest : public EqualDistanceSketch, public ::testing::WithParamInterface<AxisTangencyCase> {};

TEST_P(AxisTangencySecondPathTest, ReleasedWhenTheOtherTangencyMeetsACurveThroughPAtOneParameter) {
  const AxisTangencyCase& c = GetParam();
  zrv_test::install_parabola_callbacks(app, -2.0, 2.0);
  app.register_with(h);
  const Node x = line(0, 0, 0, 1, true);
  const Node p = point(2, 1, true), p2 = point(-1.7, 1.3), z = point(0.1, 0.9);
  const Node f = line(0.2, 0.9, 1.0, 0.1), l = line(-2.2, 0.3, 0.1, 1.0), k = circle(0.2, 1.2, 1.6);
  zrv_test::FakeGeometry* const curve = app.add_point(2, 1);
  curve->type = ZRV_PARAMETRIC;
  const Node m = add(curve, false);
  symmetric(p, p2, x);
  join(ZRV_CONCENTRIC, z, k);
  join(ZRV_COINCIDENT, z, x);
  join(ZRV_COINCIDENT, p, f);
  join(ZRV_COINCIDENT, z, f);
  join(ZRV_PERPENDICULAR, f, x);
  ZRV2_d_node* const k_on_p = join(ZRV_COINCIDENT, p, k);
  join(ZRV_COINCIDENT, p2, l);
  join(ZRV_PARALLEL, l, x);
  ZRV2_d_node* const touch = join(ZRV_TANGENT, l, k);
  ZRV2_d_node* const k_touches_m = join(ZRV_TANGENT, k, m);
  ZRV2_d_node* const p_on_curve = join(ZRV_COINCIDENT, p, m);
  if (c.m_follows_p) join(ZRV_DEPENDENCE, m, p);
  set_up_stars_and_probe([&] {
    ASSERT_FALSE(released(touch));
    // Held here: the set-up's reset clears the help-parameter marks.
    zrv_test::hold_help_parameter(h, k_touches_m, m.node, 0.0);
    zrv_test::hold_help_parameter(h, p_on_curve, m.node, c.p_on_m);
    for (ZRV2_d_node* const gone : {k_on_p, c.p_on_m_released ? p_on_curve : nullptr}) {
      if (gone == nullptr) continue;
      gone->first_link()->deactivate();
      gone->second_link()->deactivate();
    }
    const zrv2_symmetry_links::Links at_p(p.node, SYMMETRY);
    ASSERT_GT(at_p.size(), 0u);
    EXPECT_EQ(zrv2_prune_tail_axis_circle_tangent(at_p.link(0)), c.implied ? 1 : 0);
    EXPECT_EQ(released(touch), c.implied);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AxisTangencySecondPathTest,
    ::testing::Values(AxisTangencyCase{"OneParameter", 0.0, false, false, true},
                      AxisTangencyCase{"OtherParameter", 0.5, false, false, false},
                      AxisTangencyCase{"GoneOnACurveFollowingP", 0.0, true, true, true},
                      AxisTangencyCase{"GoneOnAFreeCurve", 0.0, true, false, false},
                      AxisTangencyCase{"GoneOnACurveFollowingPAtOtherParameter", 0.5, true, true, false}),
    [](const ::testing::TestParamInfo<AxisTangencyCase>& info) { return std::string(info.param.name); });

}  // namespace
