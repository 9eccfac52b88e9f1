// Coincidence sub-rules of the symmetry dispatcher. P lies on M; N and N' on M are mirror images
// about the perpendicular Y to M through P, and B and G about the perpendicular F to a second line L2
// through P. Each pair is a half turn about P, so the line through N and B is parallel to the line
// through N' and G. Told neither, the dispatcher adds the parallel; told it, it adds nothing, and in
// prune mode it releases G's incidence with its line.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

struct ReflectionCase {
  const char* name;
  bool parallel_told;
  bool prune_mode;
  int result;
  int parallels_added;
  bool g_released;
};

class PointReflectionLinesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<ReflectionCase> {};

TEST_P(PointReflectionLinesTest, HalfTurnAboutAPointOnTheLine) {
  const ReflectionCase c = GetParam();
  const Node p = point(0, 0);
  const Node m = line(0, 0, 1, 0);
  const Node y = line(0, 0, 0, 1);
  const Node l2 = line(0, 0, 1, 2);
  const Node f = line(0, 0, -2, 1);
  const Node n = point(-4, 0), n_image = point(4, 0);
  const Node b = point(1, 2), g = point(-1, -2);
  const Node l1 = line(-4, 0, 5, 2);
  const Node l3 = line(4, 0, -5, -2);
  ZRV2_d_node* const p_on_m = join(ZRV_COINCIDENT, p, m);
  for (const Node& through_p : {y, l2, f}) join(ZRV_COINCIDENT, p, through_p);
  join(ZRV_COINCIDENT, n, m);
  join(ZRV_COINCIDENT, n_image, m);
  join(ZRV_COINCIDENT, b, l2);
  join(ZRV_PERPENDICULAR, y, m);
  join(ZRV_PERPENDICULAR, f, l2);
  join(ZRV_COINCIDENT, n, l1);
  join(ZRV_COINCIDENT, b, l1);
  join(ZRV_COINCIDENT, n_image, l3);
  ZRV2_d_node* const g_on_l3 = join(ZRV_COINCIDENT, g, l3);
  if (c.parallel_told) join(ZRV_PARALLEL, l1, l3);
  symmetric(n, n_image, y);
  symmetric(b, g, f);
  set_up_stars_and_probe([&] {
    const int before = added_between(PARALLEL, l1, l3);
    ZRV2_d_node_list* const target = c.prune_mode ? nullptr : &root()->internal_d_list;
    EXPECT_EQ(zrv2_prune_symmetry_point_reflection_lines(p_on_m, target), c.result);
    EXPECT_EQ(added_between(PARALLEL, l1, l3) - before, c.parallels_added);
    EXPECT_EQ(released(g_on_l3), c.g_released);
  });
}

INSTANTIATE_TEST_SUITE_P(Modes, PointReflectionLinesTest,
                         ::testing::Values(ReflectionCase{"adds_the_parallel", false, false, 1, 1, false},
                                           ReflectionCase{"parallel_known_adds_nothing", true, false, 0, 0, false},
                                           ReflectionCase{"prune_releases_the_last_incidence", true, true, 0, 0, true},
                                           ReflectionCase{"prune_without_parallel_keeps_it", false, true, 0, 0, false}),
                         [](const ::testing::TestParamInfo<ReflectionCase>& info) { return info.param.name; });

// A COINCIDENT between two points is no point on a line: both coincidence sub-rules leave it.
TEST_F(EqualDistanceSketch, CoincidenceSubrulesSkipTwoPoints) {
  const Node p = point(0, 0);
  const Node q = point(0, 0);
  ZRV2_d_node* const c = join(ZRV_COINCIDENT, p, q);
  set_up_stars_and_probe([&] {
    EXPECT_EQ(zrv2_prune_symmetry_point_reflection_lines(c, &root()->internal_d_list), 0);
    EXPECT_EQ(zrv2_prune_symmetry_perpendicular_chords(c, &root()->internal_d_list), 0);
  });
}

// A and B mirrored about X at a distance of one equality group, e and f mirrored about a line L
// through a point P of X at a distance of that group, the line through A and e the mirror image about
// X of the line through B and f, and the line through e and f passing through P: the dispatcher makes
// the second axis parallel to the first. Without the mirrored joining lines nothing follows.
class EqualChordAxesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(EqualChordAxesTest, SecondAxisThroughAPointOfTheFirst) {
  const bool joining_lines_mirrored = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node p = point(0, -1);
  const Node l = line(0, -1, 0.1, 1);
  const Node a = point(-3, 2), b = point(3, 2);
  const Node e = point(-3, -1), f = point(3, -1);
  const Node ae = line(-3, 2, 0, -1), bf = line(3, 2, 0, -1);
  const Node ef = line(-3, -1, 1, 0);
  join(ZRV_COINCIDENT, p, x);
  join(ZRV_COINCIDENT, p, l);
  join(ZRV_COINCIDENT, p, ef);
  for (const Node& on : {a, e}) join(ZRV_COINCIDENT, on, ae);
  for (const Node& on : {b, f}) join(ZRV_COINCIDENT, on, bf);
  for (const Node& on : {e, f}) join(ZRV_COINCIDENT, on, ef);
  equal(a, b, e, f);
  symmetric(a, b, x);
  symmetric(e, f, l);
  if (joining_lines_mirrored) symmetric(ae, bf, x);
  set_up_stars_and_probe([&] {
    const int before = added_between(PARALLEL, x, l);
    EXPECT_EQ(zrv2_prune_symmetry_dispatch(&root()->internal_d_list, &root()->internal_d_list) != 0,
              joining_lines_mirrored);
    EXPECT_EQ(added_between(PARALLEL, x, l) - before, joining_lines_mirrored ? 1 : 0);
  });
}

INSTANTIATE_TEST_SUITE_P(JoiningLines, EqualChordAxesTest, ::testing::Bool());

}  // namespace
