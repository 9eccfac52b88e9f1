// Two mirrored point pairs whose joining lines both touch one circle through the points where they
// cross the axis, with a line through one point of each pair and a line through the other two
// parallel to it: the joining lines are parallel exactly when the first line crosses them at right
// angles. Told one of the two, the symmetry pass adds the other; told both, it releases a tie that
// repeats them (the circle's first, then the second contact, the two lines through the pairs).

#include <gtest/gtest.h>

#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_point_passes.h"
#include "prune/symmetry_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

// What the model states besides the figure: the right angle of V to the first joining line, the
// joining lines parallel, or both.
struct JoiningCase {
  const char* name;
  bool right_angle;
  bool parallel;
  bool prune_mode;
  int result;           // the pass' answer
  int parallels_added;  // PARALLEL between the joining lines, added
  int rights_added;     // PERPENDICULAR between the first joining line and V, added
  bool contact_pruned;  // J on the circle released
};

class TangentJoiningLinesTest : public EqualDistanceSketch, public ::testing::WithParamInterface<JoiningCase> {};

TEST_P(TangentJoiningLinesTest, JoiningLinesTouchingOneCircle) {
  const JoiningCase c = GetParam();
  const Node y = line(0, 0, 0, 1, true);
  // P, Q on the joining line at height 10, E, G on the one at height -10; W and J where they cross
  // the axis, both on the circle about the origin that touches the two joining lines there.
  const Node lpq = line(0, 10, 1, 0);
  const Node l2 = line(0, -10, 1, 0.001);
  const Node p = point(-6, 10), q = point(6, 10), w = point(0, 10);
  const Node e = point(-6, -10), g = point(6, -10), j = point(0, -10);
  const Node v = line(-6, 0, 0, 1);
  const Node m = line(6, 0, 0.001, 1);
  const Node circle_node = circle(0, 0, 10);
  for (const Node& pt : {p, q, w}) join(ZRV_COINCIDENT, pt, lpq);
  for (const Node& pt : {e, g, j}) join(ZRV_COINCIDENT, pt, l2);
  join(ZRV_COINCIDENT, w, y);
  join(ZRV_COINCIDENT, j, y);
  join(ZRV_COINCIDENT, p, v);
  join(ZRV_COINCIDENT, e, v);
  join(ZRV_COINCIDENT, q, m);
  join(ZRV_COINCIDENT, g, m);
  join(ZRV_COINCIDENT, w, circle_node);
  ZRV2_d_node* const j_on_circle = join(ZRV_COINCIDENT, j, circle_node);
  join(ZRV_TANGENT, circle_node, lpq);
  join(ZRV_TANGENT, circle_node, l2);
  join(ZRV_PARALLEL, v, m);
  if (c.right_angle) join(ZRV_PERPENDICULAR, v, lpq);
  if (c.parallel) join(ZRV_PARALLEL, lpq, l2);
  symmetric(p, q, y);
  symmetric(e, g, y);
  set_up_stars_and_probe([&] {
    const int parallels = added_between(PARALLEL, lpq, l2);
    const int rights = added_between(PERPENDICULAR, lpq, v);
    ZRV2_d_node_list* const target = c.prune_mode ? nullptr : &root()->internal_d_list;
    EXPECT_EQ(zrv2_prune_symmetry_tangent_joining_lines(p.node, w.node, q.node, lpq.node, target), c.result);
    EXPECT_EQ(added_between(PARALLEL, lpq, l2) - parallels, c.parallels_added);
    EXPECT_EQ(added_between(PERPENDICULAR, lpq, v) - rights, c.rights_added);
    EXPECT_EQ(released(j_on_circle), c.contact_pruned);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Told, TangentJoiningLinesTest,
    ::testing::Values(JoiningCase{"right_angle_gives_parallel", true, false, false, 1, 1, 0, false},
                      JoiningCase{"parallel_gives_right_angle", false, true, false, 1, 0, 1, false},
                      JoiningCase{"both_told_adds_nothing", true, true, false, 0, 0, 0, false},
                      JoiningCase{"neither_told_adds_nothing", false, false, false, 0, 0, 0, false},
                      JoiningCase{"both_told_prunes_the_contact", true, true, true, 1, 0, 0, true}),
    [](const ::testing::TestParamInfo<JoiningCase>& info) { return info.param.name; });

// The whole pass over the unknown points finds the figure from its mirrored points, after a
// mirrored pair without lines (whose identity cluster the pass then skips) and past the points of
// the second joining line, whose cluster holds lines.
TEST_F(EqualDistanceSketch, CoincidentPointsPassFindsTheJoiningLinesPastAPairWithoutLines) {
  const Node y = line(0, 0, 0, 1, true);
  const Node a = point(-3, 30), b = point(3, 30);
  const Node lpq = line(0, 10, 1, 0);
  const Node l2 = line(0, -10, 1, 0.001);
  const Node p = point(-6, 10), q = point(6, 10), w = point(0, 10);
  const Node e = point(-6, -10), g = point(6, -10), j = point(0, -10);
  const Node v = line(-6, 0, 0, 1);
  const Node m = line(6, 0, 0.001, 1);
  const Node circle_node = circle(0, 0, 10);
  for (const Node& pt : {p, q, w}) join(ZRV_COINCIDENT, pt, lpq);
  for (const Node& pt : {e, g, j}) join(ZRV_COINCIDENT, pt, l2);
  join(ZRV_COINCIDENT, w, y);
  join(ZRV_COINCIDENT, j, y);
  join(ZRV_COINCIDENT, p, v);
  join(ZRV_COINCIDENT, e, v);
  join(ZRV_COINCIDENT, q, m);
  join(ZRV_COINCIDENT, g, m);
  join(ZRV_COINCIDENT, w, circle_node);
  join(ZRV_COINCIDENT, j, circle_node);
  join(ZRV_TANGENT, circle_node, lpq);
  join(ZRV_TANGENT, circle_node, l2);
  join(ZRV_PARALLEL, v, m);
  join(ZRV_PERPENDICULAR, v, lpq);
  symmetric(a, b, y);
  symmetric(p, q, y);
  symmetric(e, g, y);
  set_up_stars_and_probe([&] {
    const int parallels = added_between(PARALLEL, lpq, l2);
    EXPECT_EQ(zrv2_prune_symmetry_coincident_points(&root()->unknown_list, &root()->internal_d_list), 1);
    EXPECT_EQ(added_between(PARALLEL, lpq, l2) - parallels, 1);
  });
}

}  // namespace
