#include "geometry/queries/curve_help_parameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton/bound_status.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

// A curve whose parameter tolerance the test sets.
class ToleranceCurve : public ZRV2_geometry {
 public:
  explicit ToleranceCurve(double tolerance) : ZRV2_geometry(PARAMETRIC, nullptr, nullptr, nullptr, 1), t_(tolerance) {}
  double parameter_tolerance() override { return t_; }

 private:
  double t_;
};

TEST(CheckParaTest, RecordsTheBoundAParameterLiesOnWithinTheCurveTolerance) {
  ToleranceCurve curve(1e-6);
  ZRV2_function_bound bound(2.0);
  struct Case {
    double x;
    bool on;
  } cases[] = {{2.0, true}, {2.0 + 5e-7, true}, {2.0 - 5e-7, true}, {2.0 + 2e-6, false}, {1.999, false}};
  for (const Case& c : cases) {
    ZRV2_bound_status status;
    ZRV2_check_para check(c.x, &curve, &status);
    EXPECT_DOUBLE_EQ(check.tolerance(), 1e-6);
    bound.accept(check, 1e-10, 2.220446049250313e-15);
    EXPECT_EQ(status.bound1 == &bound, c.on) << c.x;
  }
  // Strict tests: with no tolerance not even the bound's own parameter lies on it.
  ZRV2_bound_status status;
  ZRV2_check_para exact(2.0, nullptr, &status);
  bound.accept(exact, 1e-10, 2.220446049250313e-15);
  EXPECT_EQ(status.bound1, nullptr);
}

// The result rule of the curve conditions, case by case.
TEST(ConditionResultTest, KeepsStartSolvedOrBoundParameterByPhaseAndCode) {
  ToleranceCurve curve(1e-9);
  struct Case {
    int solved, phase, code;
    double expected;
    bool copied;
  } cases[] = {
      {1, 5, 5, 0.1, false},  // compute phase, stop on a discontinuity: start even though solved
      {1, 2, 5, 0.1, false},  {0, 6, 5, 0.1, false},
      {1, 0, 5, 0.7, true},                           // outside the compute phases the solved value, status copied
      {1, 0, 2, 0.7, false},                          // converged without a bound: nothing to copy
      {1, 6, 7, 0.7, true},   {0, 0, 7, 0.9, true},   // unsolved at a limit: the bound's own parameter
      {0, 3, 8, 0.9, true},   {0, 2, 8, 0.1, false},  // ... but not in a compute phase
      {0, 0, 9, 0.1, false},                          // a limit of the second curve is not this curve's
      {0, 0, 17, 0.1, false},
  };
  for (const Case& c : cases) {
    ZRV2_bound_status status(nullptr, 1, &curve, nullptr);
    status.code = c.code;
    status.parameter1 = 0.9;
    ZRV2_bound_status out;
    out.code = -1;
    const double t = zrv2_condition_result(c.solved, c.phase, status, &curve, 0.1, 0.7, &out);
    EXPECT_DOUBLE_EQ(t, c.expected) << c.solved << " " << c.phase << " " << c.code;
    EXPECT_EQ(out.code == c.code, c.copied) << c.solved << " " << c.phase << " " << c.code;
  }
}

// A curve on the x axis (point (t, 0)) with chosen limits, wrap and limit handler.
class TestCurve : public ZRV2_geometry {
 public:
  TestCurve(void* handle, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, handle, state, context, 0) {}
  double upper = 10.0;
  double lower = -10.0;
  bool wraps = false;  // normalise into [0, 1)
  std::unique_ptr<ZRV2_SI_bound_handler> handler;
  bool limits(double& maximum, double& minimum) override {
    maximum = upper;
    minimum = lower;
    return true;
  }
  double normalise_parameter(double t) override { return wraps ? t - std::floor(t) : t; }
  double parameter_tolerance() override { return 1e-9; }
  int limit_handler(ZRV2_SI_bound_handler** out) override {
    *out = handler.get();
    return handler != nullptr ? 1 : 0;
  }
  double slope = 0.0;  // the curve is the line (t, slope t)
  void evaluate(double t, ZRV2_vector_2d* p, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    if (p != nullptr) p->assign(t, slope * t);
    if (d1 != nullptr) d1->assign(1.0, slope);
    if (d2 != nullptr) d2->assign(0.0, 0.0);
  }
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int) override {
    out.assign(0.0, 0.0);
    return out;
  }
};

class CurveHelpParametersTest : public geometry_test::GeometryFixture {
 protected:
  CurveHelpParametersTest() {
    fc1 = app.add_point(0.0, 0.0, "c1");
    fc2 = app.add_point(0.0, 0.0, "c2");
    fl = app.add_line(0.0, 1.0, 1.0, 0.0, "l");
    c1 = std::make_unique<TestCurve>(fc1, &state, ctx());
    c2 = std::make_unique<TestCurve>(fc2, &state, ctx());
    line = std::make_unique<ZRV2_line>(fl, &state, ctx());
    line->load_from_owner();
  }
  // The application registers after the parameter slots are filled.
  void SetUp() override {
    app.enable_dimension_parameters();
    app.register_with(system);
  }
  // A tangency between c1 and the line whose help point on c1 the application puts at t.
  std::unique_ptr<ZRV2_one_dimension_point> tangency(double t, bool placed) {
    zrv_test::FakeDimension* d = app.add_dimension(ZRV_TANGENT, 0.0, fc1, fl, "t");
    d->has_parameters = true;
    d->parameters[0] = t;
    auto data = std::make_unique<ZRV2_one_dimension_point>(d, nullptr, TANGENT, ctx(), c1.get(), 0, line.get());
    data->reload_help_points();
    data->first_end().placed = 1;  // the stored parameter is read
    if (placed) data->first_end().help_point->set_lasting_mark(1);
    return data;
  }
  zrv_test::FakeGeometry *fc1, *fc2, *fl;
  std::unique_ptr<TestCurve> c1, c2;
  std::unique_ptr<ZRV2_geometry> line;
};

// A placed stored help point gives its normalised parameter without a search: the caller's status (a
// limit stop that a search would turn into its parameter) is replaced by the check of the parameter
// against the curve's bounds.
TEST_F(CurveHelpParametersTest, PlacedStoredHelpPointIsNormalisedAndCheckedAgainstTheBounds) {
  c1->wraps = true;
  c1->handler = std::make_unique<ZRV2_function_limits>(1.0, 0.25);
  auto data = tangency(1.25, true);
  ZRV2_bound_status status(nullptr, 1, c1.get(), nullptr);
  status.code = ZRV2_NR_LOWER_1;
  status.parameter1 = 0.9;
  double t = -1.0;
  EXPECT_EQ(zrv2_checked_help_parameter(t, c1.get(), data.get(), line.get(), &status), 1);
  EXPECT_DOUBLE_EQ(t, 0.25);
  EXPECT_EQ(status.code, 1);
  EXPECT_EQ(status.data, data.get());
  EXPECT_EQ(status.geometry1, c1.get());
  ZRV2_bound* upper = nullptr;
  ZRV2_bound* lower = nullptr;
  c1->handler->bounds(upper, lower);
  EXPECT_EQ(status.bound1, lower);

  // Without a status the same parameter; a parameter between the bounds lies on neither.
  EXPECT_EQ(zrv2_checked_help_parameter(t, c1.get(), data.get(), line.get()), 1);
  EXPECT_DOUBLE_EQ(t, 0.25);
  auto inside = tangency(0.5, true);
  ZRV2_bound_status fresh;
  EXPECT_EQ(zrv2_checked_help_parameter(t, c1.get(), inside.get(), line.get(), &fresh), 1);
  EXPECT_DOUBLE_EQ(t, 0.5);
  EXPECT_EQ(fresh.bound1, nullptr);
}

// An unplaced help point is measured; the search fails here (no curve member handles a pattern
// partner, so the status stays as given), and the phase and the status decide between the start,
// normalised, and the parameter of the limit the status reports.
TEST_F(CurveHelpParametersTest, FailedMeasurementKeepsStartOrTakesTheLimitParameter) {
  c1->wraps = true;
  line = std::unique_ptr<ZRV2_geometry>(ZRV2_geometry::construct_internal(LINEAR_PATTERN, &state, ctx()));
  auto data = tangency(1.25, false);
  struct Case {
    int phase, code;
    double expected;
  } cases[] = {
      {0, 1, 0.25},
      {0, ZRV2_NR_LOWER_1, 0.9},
      {3, ZRV2_NR_UPPER_1, 0.9},
      {0, ZRV2_NR_FAILED, 0.25},
      {5, ZRV2_NR_LOWER_1, 0.25},
      {2, ZRV2_NR_AT_DISCONTINUITY, 0.25},  // the start does not lie on the line
  };
  for (const Case& c : cases) {
    state.phase = c.phase;
    ZRV2_bound_status status(data.get(), 1, c1.get(), nullptr);
    status.code = c.code;
    status.parameter1 = 0.9;
    double t = -1.0;
    EXPECT_EQ(zrv2_measure_with_help_points(t, c1.get(), data.get(), line.get(), &status), 1);
    EXPECT_DOUBLE_EQ(t, c.expected) << c.phase << " " << c.code;
    // checked_help_parameter falls back to the same measurement.
    ZRV2_bound_status again = status;
    double t2 = -1.0;
    EXPECT_EQ(zrv2_checked_help_parameter(t2, c1.get(), data.get(), line.get(), &again), 1);
    EXPECT_DOUBLE_EQ(t2, c.expected);
  }
  state.phase = 0;

  // Without a help point on the curve nothing can be placed here: 0 and the output 0.
  ZRV2_dimension_data bare(nullptr, nullptr, TANGENT, ctx(), c1.get(), line.get());
  double t = -1.0;
  EXPECT_EQ(zrv2_measure_with_help_points(t, c1.get(), &bare, line.get()), 0);
  EXPECT_EQ(t, 0.0);
}

// A stored help parameter that reads back NaN gives no parameter: a failure with the output 0, whether
// the help point is placed (read as it is) or measured (the failed search keeps the NaN start), in and
// outside the compute phases.
TEST_F(CurveHelpParametersTest, HelpParameterReadingBackNaNIsAFailureNotANaNResult) {
  line = std::unique_ptr<ZRV2_geometry>(ZRV2_geometry::construct_internal(LINEAR_PATTERN, &state, ctx()));
  struct Case {
    int phase;
    bool placed;
  } cases[] = {{0, false}, {2, false}, {0, true}, {5, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phase << " " << c.placed);
    state.phase = c.phase;
    auto data = tangency(std::nan(""), c.placed);
    ASSERT_TRUE(std::isnan(data->first_end().help_point->parameter(&state, 1)));
    double t = -1.0;
    EXPECT_EQ(zrv2_measure_with_help_points(t, c1.get(), data.get(), line.get()), 0);
    EXPECT_EQ(t, 0.0);
    t = -1.0;
    ZRV2_bound_status status(data.get(), 1, c1.get(), nullptr);
    EXPECT_EQ(zrv2_checked_help_parameter(t, c1.get(), data.get(), line.get(), &status), 0);
    EXPECT_EQ(t, 0.0);
  }
  state.phase = 0;
}

// Outside the compute phases a failed two-curve search whose status puts the first curve at its lower
// limit returns that limit for the first output; inside them the start is kept.
TEST_F(CurveHelpParametersTest, FailedPairSearchClampsToTheLimitTheStatusReports) {
  c1->lower = -2.0;
  c2->upper = 4.0;
  c2->slope = 1.0;  // two crossing straight curves have no tangency
  ZRV2_dimension_data bare(nullptr, nullptr, TANGENT, ctx(), c1.get(), c2.get());
  struct Case {
    int phase, code;
    double first, second;
  } cases[] = {
      {0, ZRV2_NR_LOWER_1, -2.0, 0.0}, {0, ZRV2_NR_LOWER_UPPER, -2.0, 4.0}, {0, ZRV2_NR_UPPER_2, 0.0, 4.0},
      {6, ZRV2_NR_LOWER_1, 0.0, 0.0},  {0, ZRV2_NR_FAILED, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    state.phase = c.phase;
    ZRV2_bound_status status(&bare, 2, c1.get(), c2.get());
    status.code = c.code;
    status.parameter1 = 0.5;
    status.parameter2 = 0.5;
    double t1 = 9.0;
    double t2 = 9.0;
    EXPECT_EQ(zrv2_help_parameters_pair(t1, t2, c1.get(), c2.get(), &bare, &status), 0);
    EXPECT_DOUBLE_EQ(t1, c.first) << c.phase << " " << c.code;
    EXPECT_DOUBLE_EQ(t2, c.second) << c.phase << " " << c.code;
  }
}

// Two placed help points answer their parameters; help_parameter_of reads the stored one directly.
TEST_F(CurveHelpParametersTest, BetweenCurvesUsesBothPlacedHelpPoints) {
  c1->wraps = true;
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_TANGENT, 0.0, fc1, fc2, "t");
  d->has_parameters = true;
  d->parameters[0] = 1.5;
  d->parameters[1] = -3.0;
  ZRV2_two_dimension_points data(d, nullptr, TANGENT, ctx(), c1.get(), 0, c2.get(), 0);
  data.reload_help_points();
  for (ZRV2_help_point_end* end : {&data.first_end(), &data.second_end()}) {
    end->placed = 1;
    end->help_point->set_lasting_mark(1);
  }
  double t1 = 0.0;
  double t2 = 0.0;
  EXPECT_EQ(zrv2_help_parameters_between_curves(t1, t2, c1.get(), c2.get(), &data, nullptr), 1);
  EXPECT_DOUBLE_EQ(t1, 0.5);
  EXPECT_DOUBLE_EQ(t2, -3.0);
  double t = 0.0;
  EXPECT_EQ(zrv2_help_parameter_of(t, c2.get(), &data, c1.get()), 1);
  EXPECT_DOUBLE_EQ(t, -3.0);
}

// The condition solvers of the curves answer "not solved" for now: the outputs follow the kept-start
// rules, ends of single-geometry data by the selector, unhandled kinds write nothing.
TEST_F(CurveHelpParametersTest, UnsolvedConditionsKeepTheirStartsAndLimitClamps) {
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_EQUAL_DIRECTION, 0.0, fc1, nullptr, "e");
  d->has_parameters = true;
  d->parameters[0] = 0.75;
  d->parameters[1] = -0.5;
  ZRV2_single_geometry_dimension_data single(d, nullptr, EQUAL_DIRECTION, ctx(), c1.get());
  single.reload_help_points();
  single.end(1).placed = 1;
  single.end(0).placed = 1;

  double t = 9.0;
  EXPECT_EQ(zrv2_help_parameters_for_pair(t, c1.get(), &single, c1.get(), 0, 0, nullptr), 0);
  EXPECT_DOUBLE_EQ(t, -0.5);  // selector 0: the second end
  EXPECT_EQ(zrv2_help_parameters_for_pair(t, c1.get(), &single, c1.get(), 1, 0, nullptr), 0);
  EXPECT_DOUBLE_EQ(t, 0.75);

  double t1 = 9.0;
  double t2 = 9.0;
  ZRV2_bound_status status(&single, 2, c1.get(), c1.get());
  status.code = ZRV2_NR_UPPER_2;
  EXPECT_EQ(zrv2_curve_condition_parameters(t1, t2, c1.get(), &single, nullptr, &status), 0);
  EXPECT_DOUBLE_EQ(t1, 0.75);
  EXPECT_DOUBLE_EQ(t2, 10.0);  // the second parameter at the upper limit

  // Kinds a function does not handle answer 0 and leave the output alone.
  t = 9.0;
  EXPECT_EQ(zrv2_curve_point_condition_parameter(t, c1.get(), &single, line.get(), nullptr), 0);
  EXPECT_EQ(zrv2_curve_value_condition_parameter(t, c1.get(), &single, 1.0, 0, nullptr), 0);
  ZRV2_dimension_data distance(nullptr, nullptr, DISTANCE, ctx(), c1.get(), c2.get());
  EXPECT_EQ(zrv2_help_parameters_for_pair(t, c1.get(), &distance, c2.get(), 1, 0, nullptr), 0);
  EXPECT_EQ(zrv2_curve_pair_condition_parameters(t, t, c1.get(), c2.get(), &distance, 0, nullptr), 0);
  EXPECT_DOUBLE_EQ(t, 9.0);
}

TEST_F(CurveHelpParametersTest, NullArgumentsAnswerZeroAndWriteNothing) {
  auto data = tangency(0.5, true);
  double t = 9.0;
  double u = 9.0;
  EXPECT_EQ(zrv2_checked_help_parameter(t, nullptr, data.get(), line.get()), 0);
  EXPECT_EQ(zrv2_checked_help_parameter(t, c1.get(), nullptr, line.get()), 0);
  EXPECT_EQ(zrv2_measure_with_help_points(t, c1.get(), data.get(), nullptr), 0);
  EXPECT_EQ(zrv2_help_parameter_of(t, nullptr, data.get(), line.get()), 0);
  EXPECT_EQ(zrv2_help_parameters_between_curves(t, u, c1.get(), nullptr, data.get(), nullptr), 0);
  EXPECT_EQ(zrv2_help_parameters_pair(t, u, nullptr, c2.get(), data.get()), 0);
  EXPECT_EQ(zrv2_help_parameters_for_pair(t, c1.get(), nullptr, c2.get(), 1, 0, nullptr), 0);
  EXPECT_EQ(zrv2_curve_condition_parameter(t, c1.get(), nullptr, 1, nullptr), 0);
  EXPECT_EQ(zrv2_curve_condition_parameters(t, u, nullptr, data.get(), nullptr), 0);
  EXPECT_EQ(zrv2_curve_point_condition_parameter(t, c1.get(), data.get(), nullptr, nullptr), 0);
  EXPECT_EQ(zrv2_curve_value_condition_parameter(t, nullptr, data.get(), 1.0, 0, nullptr), 0);
  EXPECT_EQ(zrv2_curve_pair_condition_parameters(t, u, c1.get(), c2.get(), nullptr, 0, nullptr), 0);
  EXPECT_DOUBLE_EQ(t, 9.0);
  EXPECT_DOUBLE_EQ(u, 9.0);
}

}  // namespace
