// Symmetries implied by pattern classes, on prepared models built through the ZRV_ interface.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "evaluate/model_statistics.h"
#include "interface/manager_globals.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "support/spline_records.h"

namespace {

class PatternClassSymmetryTest : public zrv_test::PatternModelTest, public ::testing::WithParamInterface<bool> {};

// Two instances of one class of a linear pattern mirrored about an axis across the pattern
// direction: the translation already fixes the pair's direction, so the star is reduced once. An
// axis that is not across the direction keeps its star whole.
TEST_P(PatternClassSymmetryTest, MirrorAxisAcrossALinearPatternIsReducedOnce) {
  const bool across = GetParam();
  const Node axis = line(0, 0, 1, 0);
  ZRV_fix(h, axis.node);
  ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, axis.node);
  const Node a = point(-1, 1), b = point(1, 1.1), s = line(0, 0, across ? 0.01 : 1, 1);
  instance(a, b, p, 1);
  if (across) ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, s.owner, axis.owner), s.node, axis.node);
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, s.node), nullptr);
  prepare();
  number_classes();
  ZRV2_star_node* star = nullptr;
  for (const auto& sp : zrv2_pattern_rules::partners_of_kind(a.node, SYMMETRY))
    star = zrv2_pattern_rules::star_of(sp.constraint);
  ASSERT_NE(star, nullptr);
  ASSERT_EQ(star->get_state(), 3);
  {
    zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
    EXPECT_EQ(zrv2_reduce_axis_across_pattern(map), across ? 1 : 0);
  }
  EXPECT_EQ(star->get_state(), across ? 1 : 3);
}
INSTANTIATE_TEST_SUITE_P(Cases, PatternClassSymmetryTest, ::testing::Bool());

}  // namespace

namespace {

class MirroredSplinePairsTest : public zrv_test::PatternModelTest {};

// Without splines in the counts record the spline pass visits nothing, and a symmetry of points is
// never taken for a spline pair.
TEST_F(MirroredSplinePairsTest, NothingWithoutSplines) {
  const Node a = point(-1, 0), b = point(1, 0), axis = line(0, 0, 0, 1);
  ZRV_fix(h, axis.node);
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node), nullptr);
  prepare();
  number_classes();
  ZRV2_model_statistics counts(nullptr);
  EXPECT_EQ(zrv2_prune_mirrored_spline_pairs(&root()->internal_d_list, &counts), 0);
  counts.splines = 1;
  EXPECT_EQ(zrv2_prune_mirrored_spline_pairs(&root()->internal_d_list, &counts), 0);
  ZRV2_star_node* star = nullptr;
  for (const auto& sp : zrv2_pattern_rules::partners_of_kind(a.node, SYMMETRY))
    star = zrv2_pattern_rules::star_of(sp.constraint);
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->get_state(), 3);
  EXPECT_EQ(zrv2_prune_mirrored_spline_pairs(nullptr, nullptr), 0);
}

// Four splines mirrored about two perpendicular fixed axes, each pair tied point by point: S2 is S1
// across the vertical axis, E and F are S1 and S2 across the horizontal one, and E and F are also tied
// point by point across the vertical axis. That last tie repeats what the others say: its four point
// symmetries go PRUNED, and every symmetry the proven pairs rest on stays.
TEST_F(MirroredSplinePairsTest, PointSymmetriesOfTheFourthMirroredSplineArePruned) {
  const Node vertical = line(0, 0, 0, 1), horizontal = line(0, 0, 1, 0);
  ZRV_fix(h, vertical.node);
  ZRV_fix(h, horizontal.node);
  ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, vertical.owner, horizontal.owner), vertical.node,
            horizontal.node);
  const double base[8] = {1, 1, 2, 3, 4, 2, 5, 4};
  struct Curve {
    zrv_test::FakeGeometry* owner;
    ZRV2_g_node* node;
    std::vector<Node> points;
  };
  auto spline = [&](double sx, double sy) {
    Curve c{app.add_point(0, 0), nullptr, {}};
    c.owner->type = ZRV_SPLINE;
    double xy[8];
    std::vector<ZRV2_g_node*> cps;
    for (int i = 0; i < 4; ++i) {
      xy[2 * i] = sx * base[2 * i];
      xy[2 * i + 1] = sy * base[2 * i + 1];
      c.points.push_back(point(xy[2 * i], xy[2 * i + 1]));
      cps.push_back(c.points.back().node);
    }
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_FLEXIBLE, 3, 4, xy, knots);
    r.mask |= ZRV_BS_CP_G_NODES | ZRV_BS_DEPENDENCE;
    r.dependence = ZRV_BS_DEPENDENCE_CP;
    r.cp_g_nodes = cps.data();
    int status = -1;
    c.node = ZRV_add_spline_g(h, c.owner, &r, &status);
    EXPECT_NE(c.node, nullptr) << status;
    return c;
  };
  const Curve s1 = spline(1, 1), s2 = spline(-1, 1), e = spline(1, -1), f = spline(-1, -1);
  auto mirror = [&](zrv_test::FakeGeometry* ao, ZRV2_g_node* an, zrv_test::FakeGeometry* bo, ZRV2_g_node* bn,
                    const Node& axis) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, ao, bo), an, bn, axis.node);
    EXPECT_NE(d, nullptr);
    return d;
  };
  using pair = std::pair<ZRV2_g_node*, ZRV2_g_node*>;
  auto pointwise = [&](const Curve& a, const Curve& b, const Node& axis) {
    std::vector<pair> out;
    for (int i = 0; i < 4; ++i) {
      mirror(a.points[i].owner, a.points[i].node, b.points[i].owner, b.points[i].node, axis);
      out.emplace_back(a.points[i].node, b.points[i].node);
    }
    return out;
  };
  mirror(s1.owner, s1.node, s2.owner, s2.node, vertical);
  mirror(s1.owner, s1.node, e.owner, e.node, horizontal);
  mirror(s2.owner, s2.node, f.owner, f.node, horizontal);
  const std::vector<pair> kept[] = {pointwise(s1, s2, vertical), pointwise(s1, e, horizontal),
                                     pointwise(s2, f, horizontal)};
  const std::vector<pair> repeated = pointwise(e, f, vertical);
  prepare();
  number_classes();
  ZRV2_model_statistics counts(nullptr);
  counts.splines = 4;
  // The state of the symmetry star between the two points (its spoke at the first).
  auto star_state = [](const pair& ab) {
    for (const auto& sp : zrv2_pattern_rules::partners_of_kind(ab.first, SYMMETRY))
      if (sp.node == ab.second)
        if (ZRV2_star_node* const star = zrv2_pattern_rules::star_of(sp.constraint)) return star->get_state();
    return -1;
  };
  for (const auto& group : kept)
    for (const pair& ab : group) ASSERT_EQ(star_state(ab), 3);
  for (const pair& ab : repeated) ASSERT_EQ(star_state(ab), 3);
  zrv2_prune_mirrored_spline_pairs(&root()->internal_d_list, &counts);
  for (const auto& group : kept)
    for (const pair& ab : group) EXPECT_EQ(star_state(ab), 3);
  for (const pair& ab : repeated) EXPECT_NE(star_state(ab), 3);
  EXPECT_EQ(h->manager->context->flag_pool, 0u);
}

class PatternClassOffsetsTest : public zrv_test::PatternModelTest {
 protected:
  void mirror(const Node& a, const Node& b, const Node& axis) {
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node),
              nullptr);
  }
};

// A row of four points along a linear pattern, each mirrored about one fixed axis onto a second row
// that the pattern carries too: the pattern and the first mirror carry every later mirrored pair,
// so the later symmetries go whole and the first stays.
TEST_F(PatternClassOffsetsTest, LaterMirrorsOfARowAlongALinearPatternAreReleasedWhole) {
  ZRV2_g_node* const p = pattern(false);
  const Node axis = line(0, -1, 1, 0);
  ZRV_fix(h, axis.node);
  std::vector<Node> row, image;
  for (int i = 0; i < 4; ++i) {
    row.push_back(point(1.0 + 2.0 * i, 1.0));
    image.push_back(point(1.0 + 2.0 * i, -3.0));
  }
  for (int i = 0; i + 1 < 4; ++i) {
    instance(row[i], row[i + 1], p, 1);
    instance(image[i], image[i + 1], p, 1);
  }
  for (int i = 0; i < 4; ++i) mirror(row[i], image[i], axis);
  ready();
  std::vector<ZRV2_star_node*> stars;
  for (int i = 0; i < 4; ++i) {
    stars.push_back(symmetry_star(row[i].node, image[i].node));
    ASSERT_NE(stars.back(), nullptr);
    ASSERT_EQ(stars.back()->get_state(), 3);
  }
  int released = 0;
  {
    zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
    EXPECT_EQ(zrv2_prune_mirrored_instances(map), 1);
  }
  for (int i = 0; i < 4; ++i)
    if (stars[i]->get_state() != 3) ++released;
  EXPECT_EQ(stars[0]->get_state(), 3);  // the first mirror is what carries the others
  // A later pair goes only through an open star next to it, so in one run a pair whose neighbours
  // went first keeps its star: here two of the three later stars go.
  EXPECT_GE(released, 2);
  EXPECT_EQ(h->manager->context->flag_pool, 0u);
}

// Two instances of one circular pattern mirrored about a line through the pattern's centre: the
// pattern already holds them at one distance from the centre, so the star gives up one equation.
// About a line that does not pass through the centre nothing follows.
TEST_F(PatternClassOffsetsTest, MirrorAboutALineThroughTheCentreIsReducedOnce) {
  for (const bool through : {true, false}) {
    SCOPED_TRACE(through ? "through the centre" : "off the centre");
    ZRV2_g_node* const p = pattern(true);
    ZRV2_g_node* const centre = static_cast<ZRV2_pattern_node*>(p->as_pattern_node())->reference_node();
    const Node axis = line(0, 0, 1, 1);
    if (through) ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, axis.owner, nullptr), axis.node, centre);
    const Node a = point(2, 0), b = point(0, 2);
    instance(a, b, p, 1);
    mirror(a, b, axis);
    ready();
    ZRV2_star_node* const star = symmetry_star(a.node, b.node);
    ASSERT_NE(star, nullptr);
    ASSERT_EQ(star->get_state(), 3);
    {
      zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
      EXPECT_EQ(zrv2_reduce_axis_through_centre(map), through ? 1 : 0);
    }
    EXPECT_EQ(star->get_state(), through ? 1 : 3);
    erase_all();
  }
}

}  // namespace

namespace {

class PatternClassRulesTest : public zrv_test::PatternModelTest {
 protected:
  ZRV2_d_node* join3(int type, const Node& a, const Node& b, ZRV2_g_node* third) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(type, 0.0, a.owner, b.owner), a.node, b.node, third);
    EXPECT_NE(d, nullptr);
    return d;
  }
};

// Two linear patterns stacked: P along x carries a to b, D along y carries a' to a. A symmetry of a'
// about an axis across P's direction whose partner D carries onto b by the same steps has one freedom
// that the two patterns already fix: its star is reduced once. A partner carried by other steps, or an
// axis along the direction, keeps the star whole.
TEST_F(PatternClassRulesTest, MirrorAcrossStackedLinearPatternsIsReducedOnce) {
  struct Case {
    const char* name;
    int partner_steps;  // D's steps from the mirror partner to b
    bool axis_across;
    int state_after;
  };
  const Case cases[] = {
      {"same steps, axis across", 1, true, 1},
      {"other steps", 2, true, 3},
      {"axis along the direction", 1, false, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node along = line(0, 0, 1, 0), up = line(0, 0, 0, 1);
    ZRV_fix(h, along.node);
    ZRV_fix(h, up.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, along.node);
    ZRV2_g_node* const d = ZRV_add_pattern(h, nullptr, up.node);
    const Node a2 = point(0, 0), a = point(0, 1), b = point(2, 1), s = point(2, 0);
    instance(a, b, p, 1);
    instance(a2, a, d, 1);
    instance(s, b, d, c.partner_steps);
    const Node axis = c.axis_across ? line(1, 0, 0.01, 1) : line(0, 0.5, 1, 0.01);
    join(c.axis_across ? ZRV_PERPENDICULAR : ZRV_PARALLEL, axis, along);
    join3(ZRV_SYMMETRIC, a2, s, axis.node);
    ready();
    ZRV2_star_node* const star = symmetry_star(a2.node, s.node);
    ASSERT_NE(star, nullptr);
    ASSERT_EQ(star->get_state(), 3);
    {
      zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
      EXPECT_EQ(zrv2_reduce_stacked_patterns(map), c.state_after == 1 ? 1 : 0);
    }
    EXPECT_EQ(star->get_state(), c.state_after);
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    erase_all();
  }
}

// Two circles of a circular pattern, a quarter turn apart, each with two points mirrored about an
// axis, the second configuration the first's copy (points, circle and axis one step on). With the
// first circle's centre on its axis (or the copy's on its own) the pattern places the copy's mirror:
// the copy's symmetry goes PRUNED and the first stays. With neither centre on its axis nothing is
// implied.
TEST_F(PatternClassRulesTest, MirroredPointsOnACopiedPatternCircleArePruned) {
  struct Case {
    const char* name;
    bool first_centre_on_axis;
    bool copy_centre_on_axis;
    bool released;
  };
  const Case cases[] = {
      {"first centre on its axis", true, false, true},
      {"copy's centre on its axis", false, true, true},
      {"neither centre on an axis", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = pattern(true);
    const auto [ca, ma] = circle_with_centre(3, 0, 1);
    const auto [cb, mb] = circle_with_centre(0, 3, 1);
    const Node pp = point(3, 1), q = point(3, -1), e = point(-1, 3), g = point(1, 3);
    const Node x = line(3, 0, 1, 0), x2 = line(0, 3, 0, 1);
    instance(ca, cb, p, 1);
    instance(ma, mb, p, 1);
    instance(pp, e, p, 1);
    instance(q, g, p, 1);
    instance(x, x2, p, 1);
    for (const auto& [pt, cir] : {std::pair{pp, ca}, {q, ca}, {e, cb}, {g, cb}}) join(ZRV_COINCIDENT, pt, cir);
    if (c.first_centre_on_axis) join(ZRV_COINCIDENT, ma, x);
    if (c.copy_centre_on_axis) join(ZRV_COINCIDENT, mb, x2);
    join3(ZRV_SYMMETRIC, pp, q, x.node);
    join3(ZRV_SYMMETRIC, g, e, x2.node);
    ready();
    ZRV2_star_node* const first = symmetry_star(pp.node, q.node);
    ZRV2_star_node* const copy = symmetry_star(g.node, e.node);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->get_state(), 3);
    {
      zrv2_pattern_class_map map(p, &root()->context()->flag_pool);
      EXPECT_EQ(zrv2_prune_circle_point_symmetries(map), c.released ? 1 : 0);
    }
    bool pruned = false;
    for (ZRV2_d_node* spoke : {copy->first_spoke, copy->second_spoke, copy->third_spoke})
      if (spoke != nullptr && spoke->status == PRUNED) pruned = true;
    EXPECT_EQ(pruned, c.released);
    EXPECT_EQ(first->get_state(), 3);
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    erase_all();
  }
}

// A circle touching a line at a point that also lies on the normal through the touching point, with
// the circle's centre on that normal. The centre-on-normal coincidence, released before the rule,
// takes part while it runs and goes PRUNED again afterwards. A line through the point that is not
// perpendicular to the tangent is no normal and is left as it is.
TEST_F(PatternClassRulesTest, CentreOnTheNormalTakesPartOnlyWhileTheRuleRuns) {
  for (const bool normal : {true, false}) {
    SCOPED_TRACE(normal ? "normal" : "slanted line");
    const auto [w, z] = circle_with_centre(0, 1, 1);
    const Node t = line(0, 0, 1, 0), pt = point(0, 0), n = line(0, 0, normal ? 0.01 : 1, 1);
    join(ZRV_TANGENT, w, t);
    join(ZRV_COINCIDENT, pt, w);
    join(ZRV_COINCIDENT, pt, t);
    join(ZRV_COINCIDENT, pt, n);
    if (normal) join(ZRV_PERPENDICULAR, n, t);
    ZRV2_d_node* const k = join(ZRV_COINCIDENT, z, n);
    ready();
    ASSERT_NE(k->release_with_status(PRUNED), 0);
    ASSERT_FALSE(k->first_link()->is_active());
    {
      zrv2_tangent_normal_guard guard(&root()->unknown_list);
      EXPECT_EQ(k->first_link()->is_active(), normal);
      guard.end();
      EXPECT_FALSE(k->first_link()->is_active());
      EXPECT_EQ(k->status, PRUNED);
    }
    // Mode 1 once: the guard that has ended does not toggle again.
    EXPECT_FALSE(k->first_link()->is_active());
    EXPECT_EQ(zrv2_toggle_centre_on_normal(&root()->unknown_list, 1), 0);
    EXPECT_EQ(zrv2_toggle_centre_on_normal(&root()->unknown_list, 0), normal ? 1 : 0);
    EXPECT_EQ(zrv2_toggle_centre_on_normal(&root()->unknown_list, 1), normal ? 1 : 0);
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    erase_all();
  }
}

}  // namespace
