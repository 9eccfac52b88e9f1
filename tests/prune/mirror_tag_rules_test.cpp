// The two mirror-tag rules on families of lines, judged on their own right after the stars are set
// up. Parallel families: vertical lines at x = -1 (L1), 0 (X), 1 (L2), 2 (Y), 3 (Z), 5 (W); tags
// grow with x, so a symmetry whose image already has the predicted tag repeats the others. Turning
// families: lines through the origin at -45 (F), 0 (X), 45 (S) and 90 (Y) degrees; the image of F
// about Y is S, a half turn away in tags, which fixes the period of the family.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "manager/auto_flag.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/mirror_tags.h"
#include "prune/over_definition_rules.h"

namespace {

using zrv_test::EqualDistanceSketch;

class MirrorTagRulesTest : public EqualDistanceSketch {
 protected:
  Node vertical(double x) { return line(x, 0, 0, 1); }
  Node turned(double degrees) {
    const double t = degrees * 3.141592653589793 / 180.0;
    return line(0, 0, std::cos(t), std::sin(t));
  }
  // A symmetry of a and b about the axis; its star is read once the stars are set up.
  void mirrored(Node a, Node b, Node axis) {
    symmetric(a, b, axis);
    triples.push_back({a, b, axis});
  }
  // The stars, read once they are set up (a released star is no longer found through its ends).
  void read_stars() {
    stars.clear();
    for (std::size_t i = 0; i < triples.size(); ++i) stars.push_back(find_star(i));
  }
  ZRV2_star_node* star(std::size_t i) const { return i < stars.size() ? stars[i] : nullptr; }
  ZRV2_star_node* find_star(std::size_t i) const { return star_of(triples[i].a, triples[i].b, triples[i].axis); }
  std::vector<int> states() const {
    std::vector<int> out;
    for (std::size_t i = 0; i < triples.size(); ++i) out.push_back(star(i) != nullptr ? star(i)->get_state() : -1);
    return out;
  }
  struct Triple {
    Node a, b, axis;
  };
  std::vector<Triple> triples;
  std::vector<ZRV2_star_node*> stars;
};

// The line-tag rule over whole families: what it changes, star by star (3 kept whole, 2 lost its
// position part, 0 released). Only stars of `among` may change, and the states they change to are
// `states` (in ascending order); every other star stays whole.
struct LinesCase {
  const char* name;
  int family;  // 0 parallel cycle, 1 single, 2 new line, 3 turning cycle, 4 two turning cycles
  std::vector<int> among;
  std::vector<int> states;
};

class MirrorTagLinesRuleTest : public MirrorTagRulesTest, public ::testing::WithParamInterface<LinesCase> {};

TEST_P(MirrorTagLinesRuleTest, ImpliedSymmetriesOfTheFamilyGo) {
  const LinesCase c = GetParam();
  if (c.family <= 2) {
    const Node l1 = vertical(-1), x = vertical(0), l2 = vertical(1);
    mirrored(l1, l2, x);
    if (c.family != 1) {
      const Node y = vertical(2), z = vertical(3);
      mirrored(x, y, l2);
      mirrored(l1, z, l2);
      if (c.family == 0) mirrored(l2, z, y);
      else mirrored(l1, vertical(5), y);
    }
  } else {
    const Node f = turned(-45), x = turned(0), s = turned(45), y = turned(90);
    mirrored(f, s, x);
    mirrored(x, y, s);
    mirrored(f, s, y);
    if (c.family == 4) mirrored(x, y, f);
  }
  set_up_stars_and_probe([&] {
    read_stars();
    for (int state : states()) ASSERT_EQ(state, 3);
    EXPECT_EQ(zrv2_prune_axis_symmetry_lines(&root()->internal_d_list), c.states.empty() ? 0 : 1);
    const std::vector<int> after = states();
    std::vector<int> changed;
    for (std::size_t i = 0; i < after.size(); ++i) {
      if (after[i] == 3) continue;
      bool listed = false;
      for (int k : c.among) listed = listed || static_cast<std::size_t>(k) == i;
      EXPECT_TRUE(listed) << "star " << i << " changed to " << after[i];
      changed.push_back(after[i]);
    }
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, c.states);
  });
}

INSTANTIATE_TEST_SUITE_P(Families, MirrorTagLinesRuleTest,
                         ::testing::Values(LinesCase{"parallel_cycle_releases_one", 0, {0, 1, 2, 3}, {0}},
                                           LinesCase{"single_symmetry_changes_nothing", 1, {}, {}},
                                           LinesCase{"symmetry_placing_a_new_line_changes_nothing", 2, {}, {}},
                                           LinesCase{"first_turning_cycle_fixes_the_period_and_reduces", 3, {2}, {2}},
                                           LinesCase{"second_cycle_of_the_period_is_released", 4, {2, 3}, {0, 2}}),
                         [](const ::testing::TestParamInfo<LinesCase>& info) { return info.param.name; });

// One run of the orientation rule from the first star of the turning family: the period pass tags Y
// through the star of X and Y about S and takes the period (8) from the star of F and S about Y; the
// lines across each other at that tag distance then give up a direction part, each through a star
// that the run met.
TEST_F(MirrorTagRulesTest, OrientationRunReducesStarsOfOppositeLinesThatTheRunMet) {
  const Node f = turned(-45), x = turned(0), s = turned(45), y = turned(90);
  mirrored(f, s, x);
  mirrored(x, y, s);
  mirrored(f, s, y);
  join(ZRV_PERPENDICULAR, f, s);
  join(ZRV_PERPENDICULAR, x, y);
  set_up_stars_and_probe([&] {
    read_stars();
    for (int state : states()) ASSERT_EQ(state, 3);
    ZRV2_auto_reset_flag star_mark(zrv2_walk::pool_of(f.node));
    ZRV2_auto_reset_flag tag_mark(zrv2_walk::pool_of(f.node));
    ZRV2_mirror_tag_run run;
    run.star_mark = &star_mark;
    run.tag_mark = &tag_mark;
    ASSERT_TRUE(zrv2_start_mirror_tags(run, star(0)));
    zrv2_propagate_mirror_period(run);
    EXPECT_EQ(zrv2_mirror_tag(run, y.node), 5);
    EXPECT_EQ(run.period, 8);
    // The stars of X, Y about S and of F, S about Y are the run's.
    EXPECT_TRUE(star_mark.is_marked(star(1)));
    EXPECT_TRUE(star_mark.is_marked(star(2)));
    EXPECT_EQ(zrv2_reduce_opposite_mirror_lines(run), 2);
    // X and Y (tags 1 and 5) reduce the star at X; F and S (-1 and 3) the first star met at F.
    EXPECT_EQ(star(1)->get_state(), 1);
    EXPECT_EQ((star(0)->get_state() == 1) + (star(2)->get_state() == 1), 1);
    zrv2_clear_mirror_tags(run);
  });
}

// A star whose direction part is gone (state 1) starts no orientation run.
TEST_F(MirrorTagRulesTest, OrientationRuleSkipsAStarInStateOne) {
  const Node f = turned(-45), x = turned(0), s = turned(45), y = turned(90);
  mirrored(f, s, x);
  mirrored(x, y, s);
  mirrored(f, s, y);
  set_up_stars_and_probe([&] {
    read_stars();
    for (std::size_t i = 0; i < 3; ++i) ASSERT_EQ(star(i)->reduce_once(), 1);
    EXPECT_EQ(zrv2_prune_axis_symmetry_orientation(&root()->internal_d_list), 0);
    for (int state : states()) EXPECT_EQ(state, 1);
  });
}

// The turning family end to end, from moved starts: X fixed along the x axis, F, S and Y free
// through the fixed origin, F across S and X across Y. The solved lines are the family's: S and F at
// plus and minus 45 degrees about X, Y along the y axis, each symmetry holding as measured.
TEST_F(MirrorTagRulesTest, TurningFamilySolvesFromMovedStarts) {
  const Node o = point(0, 0, true);
  const Node x = line(0, 0, 1, 0, true);
  const Node f = line(0, 0, 1, -0.8), s = line(0, 0, 1, 1.3), y = line(0, 0, 0.1, 1);
  for (Node g : {f, s, y}) join(ZRV_COINCIDENT, o, g);
  join(ZRV_PERPENDICULAR, f, s);
  join(ZRV_PERPENDICULAR, x, y);
  mirrored(f, s, x);
  mirrored(x, y, s);
  mirrored(f, s, y);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  // A direction reflected about a line: d' = 2 (d . a) a - d, compared up to sign.
  const auto reflects = [](const zrv_test::FakeGeometry* d, const zrv_test::FakeGeometry* a,
                           const zrv_test::FakeGeometry* image) {
    const double k = 2.0 * (d->dx * a->dx + d->dy * a->dy);
    const double rx = k * a->dx - d->dx, ry = k * a->dy - d->dy;
    return std::fabs(rx * image->dy - ry * image->dx);
  };
  EXPECT_NEAR(reflects(f.owner, x.owner, s.owner), 0.0, 1e-8);
  EXPECT_NEAR(reflects(x.owner, s.owner, y.owner), 0.0, 1e-8);
  EXPECT_NEAR(reflects(f.owner, y.owner, s.owner), 0.0, 1e-8);
  EXPECT_NEAR(std::fabs(y.owner->dx), 0.0, 1e-8);
  EXPECT_NEAR(std::fabs(s.owner->dx), std::fabs(s.owner->dy), 1e-8);
  EXPECT_NEAR(cross_directions(f.owner, s.owner) * cross_directions(f.owner, s.owner), 1.0, 1e-8);
}

}  // namespace
