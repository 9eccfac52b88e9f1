// A Newton step places every curve whose shape follows its defining geometry again from where the
// step put that geometry. The walk over those curves takes its visit marks off again: a mark left
// on a curve would make the next walk that gets the same bit pass the curve by, so that from the
// second step on the curve would keep the shape of the first.

#include "geometry/objects/geometry.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

// A curve node that counts its placements from its defining geometry.
class CountingCurve : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int regenerate(int, int) override {
    ++placements;
    return 1;
  }
  int placements = 0;
};

class DependentCurveStepTest : public RowsFixture {
 protected:
  DependentCurveStepTest() {
    sub.context = context();
    sub.counts = &dimension_system.counts;
    sub.tolerance_size = 1.0;
  }
};

TEST_F(DependentCurveStepTest, EveryStepPlacesTheDependentCurveAgainAndLeavesNoMark) {
  auto* shape = new ZRV2_geometry(SPLINE, nullptr, dimension_system.counts.state(), context(), 0);
  auto* curve = new CountingCurve(shape, &unknowns, kGKindSpline, &dimension_system.counts, context(), 1, 0, 0, 0);
  ZRV2_g_node* driver = point(1.0, 2.0);
  record(driver, {0, 1});
  record(curve, {});
  auto* dependence = new ZRV2_d_node(nullptr, curve, driver, &dims, DEPENDENCE, nullptr, 0);
  sub.variable_count = 2;
  zrv2_vector step(2);
  step.set_zero();
  step[0] = 0.5;

  for (int k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    sub.apply_step(step);
    EXPECT_EQ(curve->placements, k);
    // A walk that takes a bit afterwards finds the curve unmarked.
    ZRV2_auto_reset_flag probe(pool());
    EXPECT_FALSE(probe.is_marked(curve));
  }
  dependence->erase();
}

}  // namespace
}  // namespace rows_test
