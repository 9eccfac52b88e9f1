// The help-parameter scale of a curve's derivative context: the curve's parameter range, narrowed
// around the help parameters of the constraints on it when they spread over a noticeable part of the
// group, or one period of a curve without limits.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "numeric/derivative_context.h"
#include "rows_fixture.h"
#include "straight_curve.h"
#include "zrv/zrv_enums.h"

namespace rows_test {
namespace {

// The straight curve (t, 0), bounded to [low, high] unless unbounded, with the given period.
class Straight : public numeric_test::StraightCurve {
 public:
  using StraightCurve::StraightCurve;
  bool limits(double& maximum, double& minimum) override {
    maximum = high;
    minimum = low;
    return bounded;
  }
  double period() override { return cycle; }
  bool bounded = true;
  double low = 0.0, high = 10.0, cycle = 4.0;
};

class ParameterScaleTest : public RowsFixture {
 protected:
  ParameterScaleTest() {
    geometry = new Straight(dimension_system.counts.state(), context());
    curve = new ZRV2_g_node(geometry, &unknowns, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
    curve->reset_for_evaluation(0);
    sub.context = context();
    sub.size = 2.0;
  }
  // A distance from the curve to a point with its help point on the curve at t.
  ZRV2_d_node* on_curve(double t) {
    auto* holder = new ZRV2_help_point_dimension(DISTANCE);
    auto h = ZRV2_help_point::construct_on_geometry(geometry, 0, context());
    h->set_parameter(t);
    holder->set_help_point_a(h.release(), geometry);
    return new ZRV2_d_node(holder, curve, point(t, 1.0), &dims, DISTANCE, nullptr, 0);
  }

  Straight* geometry = nullptr;
  ZRV2_g_node* curve = nullptr;
};

TEST_F(ParameterScaleTest, RangeNarrowsAroundSpreadHelpParameters) {
  struct Case {
    const char* name;
    std::vector<double> marked;
    std::vector<double> unmarked;
    double span;  // of the range the scale is taken over
  };
  const Case cases[] = {
      {"no constraints", {}, {}, 10.0},
      {"one help parameter", {5.0}, {}, 10.0},
      // Spread 1 against 0.05 x size 2: [4 - 1, 5 + 1].
      {"two spread", {4.0, 5.0}, {}, 3.0},
      {"two close together", {4.0, 4.05}, {}, 10.0},
      {"clipped at the lower limit", {0.5, 2.0}, {}, 3.5},
      {"an unmarked constraint is left out", {4.0, 5.0}, {9.0}, 3.0},
      // Clamped into the range first: 12 counts as 10.
      {"clamped into the range", {9.0, 12.0}, {}, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_auto_flag mark(pool());
    for (double t : c.marked) mark.mark(on_curve(t));
    for (double t : c.unmarked) on_curve(t);
    ZRV2_derivative_context dc(geometry, context()->linear_resolution, context()->angular_resolution);
    EXPECT_DOUBLE_EQ(sub.set_parameter_scale(curve, &dc, mark), 2.0 / c.span);
    EXPECT_DOUBLE_EQ(dc.parameter_scale, 2.0 / c.span);
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }
}

TEST_F(ParameterScaleTest, UnboundedCurveTakesOnePeriodAndAnEmptyRangeTenSizes) {
  ZRV2_auto_flag mark(pool());
  ZRV2_derivative_context dc(geometry, context()->linear_resolution, context()->angular_resolution);
  geometry->bounded = false;
  geometry->low = 7.0;  // reported without bounds: the range still spans one period
  EXPECT_DOUBLE_EQ(sub.set_parameter_scale(curve, &dc, mark), 2.0 / 4.0);
  geometry->bounded = true;
  geometry->low = geometry->high = 3.0;
  EXPECT_DOUBLE_EQ(sub.set_parameter_scale(curve, &dc, mark), 10.0 * 2.0);
}

}  // namespace
}  // namespace rows_test
