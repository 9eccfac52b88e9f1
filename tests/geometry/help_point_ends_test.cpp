#include "geometry/dimensions/help_point_ends.h"

#include <gtest/gtest.h>

#include "geometry/dimensions/help_point.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/queries/help_point_placement.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

class HelpPointEndsTest : public GeometryFixture {
 protected:
  HelpPointEndsTest() {
    fc = app.add_circle(0.0, 0.0, 2.0, "c");
    fc2 = app.add_circle(10.0, 0.0, 2.0, "c2");
    fp = app.add_point(5.0, 0.0, "p");
    circle = std::make_unique<ZRV2_circle>(fc, &state, ctx());
    circle2 = std::make_unique<ZRV2_circle>(fc2, &state, ctx());
    point = std::make_unique<ZRV2_point>(fp, &state, ctx());
    circle->load_from_owner();
    circle2->load_from_owner();
    point->load_from_owner();
  }
  // Tangent data between the two circles whose owner places both help points at (x, 0), read in.
  std::unique_ptr<ZRV2_two_dimension_points> tangent_pair(double x) {
    tangent = app.add_dimension(ZRV_TANGENT, 0.0, fc, fc2, "t");
    tangent->has_help_point = true;
    tangent->help_point[0] = x;
    auto data = std::make_unique<ZRV2_two_dimension_points>(tangent, nullptr, TANGENT, ctx(), circle.get(), 0,
                                                             circle2.get(), 0);
    data->reload_help_points();
    return data;
  }
  zrv_test::FakeGeometry* fc;
  zrv_test::FakeGeometry* fc2;
  zrv_test::FakeGeometry* fp;
  zrv_test::FakeDimension* tangent = nullptr;
  std::unique_ptr<ZRV2_circle> circle, circle2;
  std::unique_ptr<ZRV2_point> point;
};

TEST_F(HelpPointEndsTest, OnePointReadsFromTheOwnerAndReportsOnceAfterMoving) {
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp, "d");
  d->has_help_point = true;
  d->help_point[0] = 2.0;
  d->help_point[1] = 0.0;
  ZRV2_one_dimension_point data(d, nullptr, DISTANCE, ctx(), circle.get(), 0, point.get());
  data.reload_help_points();
  V at;
  data.help_point_position_on(at, circle.get());
  expect_near(at, 2.0, 0.0);
  EXPECT_EQ(data.help_point_status(), 0);
  EXPECT_EQ(data.has_help_point_on(point.get()), 0);

  state.phase = 2;
  data.set_help_point_position_on(circle.get(), V(0.0, 2.0));
  EXPECT_EQ(data.help_point_status(), 2);
  data.report_help_points();
  ASSERT_EQ(app.help_points.size(), 1u);
  EXPECT_EQ(app.help_points[0].geometry, fc);
  EXPECT_NEAR(app.help_points[0].point[1], 2.0, 1e-12);
  EXPECT_TRUE(data.test_flag(ZRV2_dimension_data::kHelpPointsReported));
  data.report_help_points();  // once per evaluation
  EXPECT_EQ(app.help_points.size(), 1u);
  state.phase = 0;
  data.help_point_position_on(at, circle.get());
  expect_near(at, 0.0, 2.0);  // committed
}

// A help point counts as off its owner's point only beyond the size tolerance (1e-8 here): rounding
// noise of a solve is not a move to report.
TEST_F(HelpPointEndsTest, OwnerStatusCountsAHelpPointWithinTheSizeToleranceAsOnTheOwnersPoint) {
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp, "d");
  d->has_help_point = true;
  d->help_point[0] = 2.0;
  d->help_point[1] = 0.0;
  struct Case {
    double shift;
    int status;
  };
  const Case cases[] = {{0.0, 0}, {5e-9, 0}, {-5e-9, 0}, {2e-8, 2}, {1e-3, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    ZRV2_one_dimension_point data(d, nullptr, DISTANCE, ctx(), circle.get(), 0, point.get());
    data.reload_help_points();
    state.phase = 2;
    data.set_help_point_position_on(circle.get(), V(2.0 + c.shift, 0.0));
    EXPECT_EQ(data.help_point_status(), c.status);
    state.phase = 0;
  }
}

TEST_F(HelpPointEndsTest, MarkedHelpPointIsNeitherRolledNorReplaced) {
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp, "d");
  d->has_help_point = true;
  d->help_point[0] = 2.0;
  ZRV2_one_dimension_point data(d, nullptr, DISTANCE, ctx(), circle.get(), 0, point.get());
  data.reload_help_points();
  data.first_end().help_point->set_lasting_mark(1);
  data.first_end().placed = 1;
  d->help_point[0] = -2.0;
  data.reset_help_points(1, 0);
  V at;
  data.help_point_position_on(at, circle.get());
  expect_near(at, 2.0, 0.0);
  EXPECT_EQ(data.first_end().placed, 1);
}

// The first end's movement counts in the two-point status (it used to look at the second end only).
TEST_F(HelpPointEndsTest, TwoPointStatusSeesEitherEndAndPendingIgnoresTheOwner) {
  auto pair = tangent_pair(2.0);
  ZRV2_two_dimension_points& data = *pair;
  zrv_test::FakeDimension* d = tangent;
  EXPECT_EQ(data.help_point_count(), 2);
  EXPECT_EQ(data.help_point_status(), 0);
  state.phase = 2;
  data.set_help_point_position_on(circle.get(), V(0.0, 2.0));
  EXPECT_EQ(data.help_point_status(), 2);
  state.phase = 0;

  data.set_pending(1);
  d->help_point[0] = 7.0;
  data.reload_help_points();
  V at;
  data.help_point_position_on(at, circle2.get());
  expect_near(at, 2.0, 0.0);
}

}  // namespace
}  // namespace geometry_test

namespace geometry_test {
namespace {

TEST_F(HelpPointEndsTest, SetHelpParameterOnlyWhereTheDataHasAHelpPoint) {
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp, "d");
  ZRV2_one_dimension_point data(d, nullptr, DISTANCE, ctx(), circle.get(), 0, point.get());
  zrv2_set_help_parameter(point.get(), &data, 0.5);  // no help point on the point: nothing
  EXPECT_EQ(data.first_end().placed, 0);
  zrv2_set_help_parameter(circle.get(), &data, 0.5);
  EXPECT_EQ(data.first_end().placed, 1);
  zrv2_set_help_parameter(circle.get(), nullptr, 0.5);
}

}  // namespace
}  // namespace geometry_test

namespace geometry_test {
namespace {

// A curve with the parameter range [0, 4]; the single-geometry data's owner stores its end parameters
// in the fake application.
class RangeCurve : public ZRV2_geometry {
 public:
  RangeCurve(void* handle, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, handle, state, context, 0) {}
  bool limits(double& maximum, double& minimum) override {
    maximum = 4.0;
    minimum = 0.0;
    return true;
  }
  double parameter_tolerance() override { return 1e-9; }
};

class SingleGeometryEndsTest : public GeometryFixture {
 protected:
  SingleGeometryEndsTest() {
    app.enable_dimension_parameters();
    app.register_with(system);
    fcurve = app.add_point(0.0, 0.0, "k");
    curve = std::make_unique<RangeCurve>(fcurve, &state, ctx());
    d = app.add_dimension(ZRV_CURVE_LENGTH, 2.5, fcurve, nullptr, "len");
    d->has_parameters = true;
    d->parameters[0] = 0.5;
    d->parameters[1] = 3.0;
    data = std::make_unique<ZRV2_single_geometry_dimension_data>(d, nullptr, CURVE_LENGTH, ctx(), curve.get());
  }
  double by_end(int end) {
    double t = -1.0;
    data->help_parameter_by_end(end, &t);
    return t;
  }
  zrv_test::FakeGeometry* fcurve;
  zrv_test::FakeDimension* d;
  std::unique_ptr<RangeCurve> curve;
  std::unique_ptr<ZRV2_single_geometry_dimension_data> data;
};

TEST_F(SingleGeometryEndsTest, ReadsBothEndsFromTheOwnerAndReportsThemOnceAfterMoving) {
  data->reload_help_points();
  EXPECT_DOUBLE_EQ(by_end(1), 0.5);
  EXPECT_DOUBLE_EQ(by_end(0), 3.0);
  EXPECT_EQ(data->help_point_status(), 0);
  EXPECT_EQ(data->has_help_point_on(curve.get()), 0);  // ends go by end, not by geometry
  // Both ends carry the parameter flag of a curve length.
  EXPECT_EQ(data->help_point_by_end(1)->parameter_flag(), 1);

  // A temporary help point placed from one end takes that end's parameter.
  std::unique_ptr<ZRV2_help_point> h = ZRV2_help_point::construct_on_geometry(curve.get(), 1, ctx());
  data->end(0).placed = 1;
  EXPECT_EQ(ZRV2_geometry::place_end_help_point(curve.get(), data.get(), 0, h.get()), 1);
  EXPECT_DOUBLE_EQ(h->parameter(&state, 1), 3.0);

  state.phase = 2;
  data->set_help_parameter_by_end(0, 2.5);
  EXPECT_DOUBLE_EQ(by_end(0), 2.5);
  EXPECT_EQ(data->help_point_status(), 1);
  data->report_help_points();
  ASSERT_EQ(app.parameter_reports.size(), 1u);
  EXPECT_EQ(app.parameter_reports[0].dimension, d);
  EXPECT_EQ(app.parameter_reports[0].geometry, nullptr);
  EXPECT_DOUBLE_EQ(app.parameter_reports[0].parameters[0], 0.5);
  EXPECT_DOUBLE_EQ(app.parameter_reports[0].parameters[1], 2.5);
  data->report_help_points();  // once per evaluation
  EXPECT_EQ(app.parameter_reports.size(), 1u);
  state.phase = 0;
  EXPECT_DOUBLE_EQ(by_end(0), 2.5);  // committed
  EXPECT_EQ(data->help_point_status(), 0);
}

TEST_F(SingleGeometryEndsTest, PendingEndsAndTheNoOwnerFlagKeepTheOwnerOut) {
  data->reload_help_points();
  data->set_pending(0);
  d->parameters[0] = 1.0;
  d->parameters[1] = 1.5;
  data->reload_help_points();
  EXPECT_DOUBLE_EQ(by_end(1), 1.0);
  EXPECT_DOUBLE_EQ(by_end(0), 3.0);  // pending: not re-read

  data->set_pending(1);
  const int queries = d->parameter_queries;
  data->reload_help_points();  // both pending: the owner is not asked
  data->clear_pending(1);
  data->clear_pending(0);
  data->reset_help_points(1, 1);  // no-owner flag
  EXPECT_EQ(d->parameter_queries, queries);
  data->reset_help_points(1, 0);
  EXPECT_GT(d->parameter_queries, queries);
  EXPECT_DOUBLE_EQ(by_end(0), 1.5);

  // Owner parameters beyond the range are put on its limits.
  d->parameters[0] = -1.0;
  d->parameters[1] = 9.0;
  data->reload_help_points();
  EXPECT_DOUBLE_EQ(by_end(1), 0.0);
  EXPECT_DOUBLE_EQ(by_end(0), 4.0);
}

// An owner that stores no parameters answers with the solver's own values: nothing moves and nothing
// counts as changed.
TEST_F(SingleGeometryEndsTest, OwnerWithoutParametersLeavesTheEndsAlone) {
  data->reload_help_points();
  d->has_parameters = false;
  data->reload_help_points();
  EXPECT_DOUBLE_EQ(by_end(1), 0.5);
  EXPECT_DOUBLE_EQ(by_end(0), 3.0);
  EXPECT_EQ(data->help_point_status(), 0);
}

}  // namespace
}  // namespace geometry_test

namespace geometry_test {
namespace {

// The tag that set_help_point_tag gives reads back through help_point_tag, whichever end holds it.
TEST_F(HelpPointEndsTest, HelpPointTagReadsBackWhatWasSet) {
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp, "d");
  ZRV2_dimension_data plain(d, nullptr, DISTANCE, ctx(), nullptr, nullptr);
  EXPECT_EQ(plain.help_point_tag(), 1);  // no help points: the starting tag
  plain.set_help_point_tag(0);
  EXPECT_EQ(plain.help_point_tag(), 1);

  ZRV2_one_dimension_point one(d, nullptr, DISTANCE, ctx(), circle.get(), 0, point.get());
  EXPECT_EQ(one.help_point_tag(), 1);
  one.set_help_point_tag(0);
  EXPECT_EQ(one.help_point_tag(), 0);

  zrv_test::FakeDimension* t = app.add_dimension(ZRV_TANGENT, 0.0, fc, fc2, "t");
  ZRV2_two_dimension_points two(t, nullptr, TANGENT, ctx(), circle.get(), 0, circle2.get(), 0);
  for (const int tag : {0, 7, 1}) {
    two.set_help_point_tag(tag);
    EXPECT_EQ(two.help_point_tag(), tag);
    EXPECT_EQ(two.help_point_at(0)->tag(), tag);
    EXPECT_EQ(two.help_point_at(1)->tag(), tag);
  }
}

}  // namespace
}  // namespace geometry_test

namespace geometry_test {
namespace {

constexpr std::uint32_t kSideBits = ZRV2_dimension_data::kSideSpecified1 | ZRV2_dimension_data::kSideSpecified2 |
                                    ZRV2_dimension_data::kSideValue1 | ZRV2_dimension_data::kSideValue2;

// Operations on a geometry pick the second end before the first; each end has its own side bits, and a
// geometry that carries no end changes nothing.
TEST_F(HelpPointEndsTest, TwoPointOperationsRouteToTheirEnd) {
  auto pair = tangent_pair(2.0);
  ZRV2_two_dimension_points& data = *pair;
  struct Case {
    const char* name;
    ZRV2_geometry* g;
    std::uint32_t bits;  // side-specified and side-value bits of the end
    int answer;
  };
  const Case cases[] = {
      {"second end", circle2.get(), ZRV2_dimension_data::kSideSpecified2 | ZRV2_dimension_data::kSideValue2, 1},
      {"first end", circle.get(), ZRV2_dimension_data::kSideSpecified1 | ZRV2_dimension_data::kSideValue1, 1},
      {"no end", point.get(), 0u, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(data.set_side_specified_on(c.g, 1), c.answer);
    EXPECT_EQ(data.set_side_value_on(c.g, 1), c.answer);
    EXPECT_EQ(data.flags() & kSideBits, c.bits);
    EXPECT_EQ(data.side_specified_on(c.g), c.answer);
    EXPECT_EQ(data.side_value_on(c.g), c.answer);
    data.set_side_specified_on(c.g, 0);
    data.set_side_value_on(c.g, 0);
    EXPECT_EQ(data.flags() & kSideBits, 0u);
  }
  EXPECT_EQ(data.help_point_on(circle2.get()), data.help_point_at(1));
  EXPECT_EQ(data.help_point_on(circle.get()), data.help_point_at(0));
  EXPECT_EQ(data.help_point_on(point.get()), nullptr);

  // Forgetting compares pointers: another object on the same application circle reaches the end by
  // the same-end test but does not clear its placed mark.
  ZRV2_circle stand_in(fc, &state, ctx());
  EXPECT_EQ(data.help_point_on(&stand_in), data.help_point_at(0));
  data.first_end().placed = 1;
  data.second_end().placed = 1;
  data.forget_help_point_on(&stand_in);
  EXPECT_EQ(data.first_end().placed, 1);
  data.forget_help_point_on(circle.get());
  EXPECT_EQ(data.first_end().placed, 0);
  EXPECT_EQ(data.second_end().placed, 1);
}

// Resetting: the no-owner flag asks the owner for neither end; a marked end is neither rolled nor
// re-placed and keeps its placed mark, while the other end is re-placed and unmarked.
TEST_F(HelpPointEndsTest, TwoPointResetSkipsMarkedEndsAndHonoursTheNoOwnerFlag) {
  auto pair = tangent_pair(2.0);
  ZRV2_two_dimension_points& data = *pair;
  tangent->help_point[0] = 12.0;
  struct Step {
    const char* name;
    int no_owner;
    bool mark_second;
    double first_x, second_x;  // where the ends stand afterwards
    int first_placed, second_placed;
  };
  const Step steps[] = {{"no owner", 1, false, 2.0, 2.0, 0, 0}, {"second end marked", 0, true, 12.0, 2.0, 0, 1}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    data.first_end().placed = 1;
    data.second_end().placed = 1;
    if (step.mark_second) data.second_end().help_point->set_lasting_mark(1);
    data.reset_help_points(1, step.no_owner);
    V first;
    V second;
    data.help_point_position_on(first, circle.get());
    data.help_point_position_on(second, circle2.get());
    expect_near(first, step.first_x, 0.0);
    expect_near(second, step.second_x, 0.0);
    EXPECT_EQ(data.first_end().placed, step.first_placed);
    EXPECT_EQ(data.second_end().placed, step.second_placed);
  }

  // The marks travel with the saved help-point states of undo (A) and trial solves (B).
  data.first_end().placed = 1;
  data.first_end().saved_a = 0;
  data.second_end().placed = 0;
  data.second_end().saved_a = 1;
  data.exchange_help_state_a();
  EXPECT_EQ(data.first_end().placed, 0);
  EXPECT_EQ(data.first_end().saved_a, 1);
  EXPECT_EQ(data.second_end().placed, 1);
  EXPECT_EQ(data.second_end().saved_a, 0);
  data.save_help_state();
  EXPECT_EQ(data.first_end().saved_b, 0);
  EXPECT_EQ(data.second_end().saved_b, 1);
}

// By end: the first end owns bits 9 and 11, the second 10 and 12. Refreshing re-reads only marked
// ends (and nothing for another geometry); jiggling moves only unmarked ends.
TEST_F(SingleGeometryEndsTest, EndsKeepTheirOwnSideBitsAndOnlyMarkedEndsAreRefreshed) {
  struct Case {
    int end;
    std::uint32_t bits;
  };
  const Case cases[] = {{1, ZRV2_dimension_data::kSideSpecified1 | ZRV2_dimension_data::kSideValue1},
                        {0, ZRV2_dimension_data::kSideSpecified2 | ZRV2_dimension_data::kSideValue2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.end);
    data->set_side_specified_by_end(c.end, 1);
    data->set_side_value_by_end(c.end, 1);
    EXPECT_EQ(data->flags() & kSideBits, c.bits);
    EXPECT_EQ(data->side_specified_by_end(c.end), 1);
    EXPECT_EQ(data->side_value_by_end(c.end), 1);
    EXPECT_EQ(data->side_specified_by_end(1 - c.end), 0);
    data->set_side_specified_by_end(c.end, 0);
    data->set_side_value_by_end(c.end, 0);
    EXPECT_EQ(data->flags() & kSideBits, 0u);
  }

  data->reload_help_points();
  data->help_point_by_end(1)->set_lasting_mark(1);
  d->parameters[0] = 1.0;
  d->parameters[1] = 2.0;
  ZRV2_point elsewhere(app.add_point(9.0, 9.0, "q"), &state, ctx());
  data->refresh_marked_help_points(&elsewhere);
  EXPECT_DOUBLE_EQ(by_end(1), 0.5);
  data->refresh_marked_help_points(nullptr);
  EXPECT_DOUBLE_EQ(by_end(1), 1.0);
  EXPECT_EQ(data->end(1).placed, 1);
  EXPECT_DOUBLE_EQ(by_end(0), 3.0);
  EXPECT_EQ(data->end(0).placed, 0);

  state.phase = 2;  // jiggling moves the current-phase offsets
  ZRV2_cyclic_counter counter;
  data->jiggle_help_points(counter, 0.5);
  EXPECT_DOUBLE_EQ(by_end(1), 1.0);
  EXPECT_NE(by_end(0), 3.0);
  state.phase = 0;
}

}  // namespace
}  // namespace geometry_test
