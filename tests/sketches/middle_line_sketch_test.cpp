// The middle line: two level lines five apart and a line w held parallel to them, drawn off the
// middle and tilted, with one equality "distance l1-w = distance l2-w". The only place for w is the
// middle (2.5 from each), and the sketch is well defined. Both outer lines are fixed, or each is held
// through a fixed point and level by a fixed line, so their own offsets are solved in the same
// evaluation.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "prune/equal_distance_fixture.h"

namespace {

class MiddleLineSketch : public zrv_test::EqualDistanceSketch, public ::testing::WithParamInterface<bool> {
 protected:
  // Distance of the line b from the parallel line a (fake lines keep a unit direction).
  static double gap(const zrv_test::FakeGeometry* a, const zrv_test::FakeGeometry* b) {
    return std::fabs((b->x - a->x) * a->dy - (b->y - a->y) * a->dx);
  }
};

TEST_P(MiddleLineSketch, LineHeldBetweenTwoParallelsLandsInTheMiddle) {
  const bool outer_solved = GetParam();
  Node l1, l2;
  if (outer_solved) {
    const Node level = line(0, -10, 1, 0, true);
    l1 = line(0, 0.3, 1, 0.05);
    l2 = line(0, 4.6, 1, -0.04);
    join(ZRV_COINCIDENT, point(1, 0, true), l1);
    join(ZRV_COINCIDENT, point(-2, 5, true), l2);
    join(ZRV_PARALLEL, l1, level);
    join(ZRV_PARALLEL, l2, level);
  } else {
    l1 = line(0, 0, 1, 0, true);
    l2 = line(0, 5, 1, 0, true);
  }
  const Node w = line(0.5, 2.1, 1, 0.08);
  join(ZRV_PARALLEL, w, l1);
  ZRV2_d_node* const group = equal(l1, w, l2, w);

  const int answer = evaluate();
  const bool parallel = std::fabs(cross_directions(w.owner, l1.owner)) < 1e-8;
  const double d1 = gap(l1.owner, w.owner);
  const double d2 = gap(l2.owner, w.owner);
  const bool solved = parallel && std::fabs(d1 - d2) < 1e-6;
  // An unsolved model is never reported as solved.
  if (!solved) {
    EXPECT_NE(ZRV_status_d(h, group), D_SOLVED);
    EXPECT_NE(ZRV_status_g(h, w.node), G_NOT_CHANGED);
    EXPECT_NE(ZRV_status_g(h, w.node), G_WELL_DEFINED);
  }
  EXPECT_EQ(answer, ZRV_FULL_EVAL);
  EXPECT_TRUE(parallel) << "cross " << cross_directions(w.owner, l1.owner);
  EXPECT_NEAR(std::fabs(l1.owner->y - l2.owner->y), 5.0, 1e-6);
  EXPECT_NEAR(d1, 2.5, 1e-6);
  EXPECT_NEAR(d2, 2.5, 1e-6);
  EXPECT_EQ(ZRV_status_d(h, group), D_SOLVED);
}
INSTANTIATE_TEST_SUITE_P(OuterLines, MiddleLineSketch, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "solved" : "fixed");
                         });

}  // namespace
