#include "foundation/newton/parameter_bounds.h"

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/geometry.h"
#include "newton_fixture.h"
#include "numeric/row_help_parameter.h"

namespace newton_test {
namespace {

// An open curve on [0, 6] with a corner at 2 and a smooth junction at 4.
class ParameterBoundsTest : public NewtonFixture {
 protected:
  ParameterBoundsTest() : curve(&state, &context, true, 0.0, 6.0), handler(&curve) {
    curve.add_discontinuity(2.0, kAlong, kUp);
    curve.add_discontinuity(4.0, kAlong, kAlong);
    handler.update_limits(context.relative_tolerance);
    curve.set_handler(&handler);
  }
  double fraction(double start, double step) {
    record.parameter = start;
    ZRV2_parameter_bounds bounds(&curve, &record);
    return bounds.step_fraction(step, &context);
  }
  ZRV2_discontinuity* corner() { return handler.entry(1)->as_discontinuity(); }

  TestCurve curve;
  ZRV2_gen_bound_handler handler;
  ZRV2_row_help_parameter record;
};

TEST_F(ParameterBoundsTest, StepsInsideTheSegmentAreUnrestricted) {
  EXPECT_EQ(fraction(2.5, 1.0), 2.0);
  EXPECT_EQ(fraction(2.5, 1e-16), 2.0);  // below the relative tolerance
  EXPECT_EQ(record.discontinuity, nullptr);
  ZRV2_parameter_bounds no_curve(nullptr, &record);
  EXPECT_EQ(no_curve.step_fraction(10.0, &context), 2.0);
}

TEST_F(ParameterBoundsTest, ACornerStopsTheStepAndPlacesTheRecord) {
  EXPECT_DOUBLE_EQ(fraction(1.0, 2.0), 0.5);
  EXPECT_EQ(record.discontinuity, corner());
  EXPECT_EQ(record.placed, 1);
  EXPECT_EQ(record.side, 1);
  EXPECT_EQ(record.parameter, 2.0);
  EXPECT_EQ(corner()->user_count(), 1u);  // registered once

  // From the corner, a step into the next piece is free and leaves the corner.
  EXPECT_EQ(fraction(2.0, 1.0), 2.0);
  EXPECT_EQ(record.discontinuity, nullptr);
  EXPECT_EQ(corner()->user_count(), 0u);
}

TEST_F(ParameterBoundsTest, StepsDownStopAtTheLowerBound) {
  EXPECT_DOUBLE_EQ(fraction(3.0, -2.0), 0.5);
  EXPECT_EQ(record.discontinuity, corner());
  EXPECT_EQ(record.side, -1);
  record.detach();
  EXPECT_DOUBLE_EQ(fraction(5.0, 3.0), 1.0 / 3.0);  // the open end at 6
  EXPECT_EQ(record.discontinuity, nullptr);
}

TEST_F(ParameterBoundsTest, SmoothJunctionWithAGapIsRemembered) {
  auto* smooth = handler.entry(2)->as_discontinuity();
  smooth->set_value_above(4.5);
  EXPECT_DOUBLE_EQ(fraction(3.0, 2.0), 0.5);
  EXPECT_EQ(record.discontinuity, smooth);
  EXPECT_EQ(record.gap_discontinuity, smooth);
  EXPECT_EQ(record.placed, 0);
  record.detach();
}

TEST_F(ParameterBoundsTest, LimitsThatNameNoStopLeaveTheStepFree) {
  // Ellipse limits are not stopping places; a stale limit must not turn into a negative fraction.
  ZRV2_ellipse_limits ellipse(&curve, 0);
  curve.set_handler(&ellipse);
  EXPECT_EQ(fraction(1.0, 0.5), 2.0);
  EXPECT_EQ(fraction(1.0, -0.5), 2.0);
}

// A spline's help parameter is stepped against the spline's own range: a step past either end stops
// there, one inside runs free. (Unbounded, a parameter stepped past the end read the curve's end
// value and could stall far from the solution.)
TEST_F(ParameterBoundsTest, ASplineStopsTheStepAtItsEnds) {
  ZRV2_spline spline(nullptr, &state, &context, 1);
  const ZRV2_vector_2d points[4] = {{0, 0}, {1, 2}, {2, 2}, {3, 0}};
  const double knots[8] = {0, 0, 0, 0, 3, 3, 3, 3};
  spline.set_data(0, 0, 4, 4, points, nullptr, knots, 0);
  spline.update_limit_handler();  // as loading it from its owner does
  const auto spline_fraction = [&](double start, double step) {
    record.parameter = start;
    ZRV2_parameter_bounds bounds(&spline, &record);
    return bounds.step_fraction(step, &context);
  };
  EXPECT_DOUBLE_EQ(spline_fraction(1.0, 4.0), 0.5);
  EXPECT_DOUBLE_EQ(spline_fraction(1.0, -4.0), 0.25);
  EXPECT_EQ(spline_fraction(1.0, 1.0), 2.0);
}

TEST(VariableKindTest, CodesByReferenceKindAndAngularVariables) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  ZRV2_solve_state state;
  auto point = ZRV2_geometry::construct_internal(POINT, &state, &context);
  auto line = ZRV2_geometry::construct_internal(LINE, &state, &context);
  auto spline = ZRV2_geometry::construct_internal(SPLINE, &state, &context);
  auto set = ZRV2_geometry::construct_internal(SET, &state, &context);
  struct Case {
    ZRV2_geometry* g;
    int type, i, code;
  };
  const Case cases[] = {
      {point.get(), 3, 0, 0},  {point.get(), 3, 1, 1},  {point.get(), 1, 0, -1}, {line.get(), 1, 0, 2},
      {line.get(), 2, 0, 3},   {line.get(), 3, 0, 2},   {line.get(), 3, 1, 3},   {spline.get(), 1, 0, 0},
      {spline.get(), 1, 1, 1}, {spline.get(), 2, 0, 4}, {spline.get(), 3, 0, 0}, {spline.get(), 3, 1, 1},
      {spline.get(), 3, 2, 4}, {set.get(), 3, 0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.g->kind() << " " << c.type << " " << c.i);
    EXPECT_EQ(c.g->variable_kind(c.type, c.i), c.code);
    EXPECT_EQ(c.g->is_angular_variable(c.type, c.i), c.code == 3 || c.code == 4 ? 1 : 0);
  }
}

}  // namespace
}  // namespace newton_test

namespace newton_test {
namespace {

// The bounds of a spline with interior corners stand where the corners are: each discontinuity bound
// reads its own corner from the curve, and a step towards a corner stops there.
TEST_F(ParameterBoundsTest, ASplinesCornerBoundsReadTheirOwnCorners) {
  ZRV2_spline spline(nullptr, &state, &context, 1);
  // A polyline (0, 0) (1, 0) (1, 1) (2, 1): corners at u = 1 and u = 2.
  const ZRV2_vector_2d points[4] = {{0, 0}, {1, 0}, {1, 1}, {2, 1}};
  const double knots[6] = {0, 0, 1, 2, 3, 3};
  spline.set_data(0, 0, 2, 4, points, nullptr, knots, 0);
  spline.update_limit_handler();
  ASSERT_EQ(spline.discontinuity_count(), 2);
  ZRV2_SI_bound_handler* handler = nullptr;
  ASSERT_NE(spline.limit_handler(&handler), 0);
  ZRV2_gen_bound_handler* general = handler->as_general();
  ASSERT_NE(general, nullptr);
  ASSERT_EQ(general->count(), 4);
  for (int i = 1; i <= 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_DOUBLE_EQ(general->entry(i)->value_below(), static_cast<double>(i));
    EXPECT_DOUBLE_EQ(general->entry(i)->value_above(), static_cast<double>(i));
  }
  record.parameter = 0.5;
  ZRV2_parameter_bounds bounds(&spline, &record);
  EXPECT_DOUBLE_EQ(bounds.step_fraction(1.0, &context), 0.5);
}

}  // namespace
}  // namespace newton_test
