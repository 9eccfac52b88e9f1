// The application curve (kind PARAMETRIC): its stored data and their refresh from the owner, the
// evaluation path (extension records, one-sided values at discontinuities, the evaluation cache, the
// current transform), the discontinuity search and the limit handlers that bound Newton problems.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton/parameter_bounds.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/curves/end_extension.h"
#include "geometry/curves/parameter_map.h"
#include "geometry/curves/parametric.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "numeric/row_help_parameter.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kEps = 2.220446049250313e-15;

// The owner: the parabola (u, u^2) over [lower, upper] (or closed with the given period), with
// discontinuities whose side data the test sets.
struct Discontinuity {
  double side0 = 0.0, side1 = 0.0;
  ZRV2_vector_2d point[2], first[2], second[2];
};
struct Owner {
  int bounded = 1;
  double upper = 1.0;
  double lower = 0.0;
  double period = 1.0;
  double direction[2] = {0.0, 3.0};
  std::vector<Discontinuity> discontinuities;
  int evaluations = 0;
  int asked[3] = {0, 0, 0};  // how often point, first and second derivative were asked
};
Owner g;

int cb_limits(double* upper, double* lower, void*) {
  *upper = g.upper;
  *lower = g.lower;
  return g.bounded;
}
double cb_period(void*) { return g.period; }
void cb_direction(double* d, void*) {
  d[0] = g.direction[0];
  d[1] = g.direction[1];
}
void cb_evaluate(double* p, double* d1, double* d2, void*, double u) {
  ++g.evaluations;
  if (p != nullptr) {
    ++g.asked[0];
    p[0] = u;
    p[1] = u * u;
  }
  if (d1 != nullptr) {
    ++g.asked[1];
    d1[0] = 1.0;
    d1[1] = 2.0 * u;
  }
  if (d2 != nullptr) {
    ++g.asked[2];
    d2[0] = 0.0;
    d2[1] = 2.0;
  }
}
int cb_n_discons(void*) { return static_cast<int>(g.discontinuities.size()); }
void cb_discon_data(double* u, double* point, double* first, double* second, void*, int index, int side) {
  const Discontinuity& d = g.discontinuities[static_cast<size_t>(index - 1)];
  const int s = side == 0 ? 0 : 1;
  if (u != nullptr) *u = s == 0 ? d.side0 : d.side1;
  if (point != nullptr) {
    point[0] = d.point[s].x;
    point[1] = d.point[s].y;
  }
  if (first != nullptr) {
    first[0] = d.first[s].x;
    first[1] = d.first[s].y;
  }
  if (second != nullptr) {
    second[0] = d.second[s].x;
    second[1] = d.second[s].y;
  }
}

// A corner at parameter c: the lower piece ends at (10, 0) heading (1, 0), the upper starts at
// (20, 0) heading (0, 1).
Discontinuity corner(double c0, double c1) {
  Discontinuity d;
  d.side0 = c0;
  d.side1 = c1;
  d.point[0] = {10.0, 0.0};
  d.first[0] = {1.0, 0.0};
  d.second[0] = {0.0, 2.0};
  d.point[1] = {20.0, 0.0};
  d.first[1] = {0.0, 1.0};
  d.second[1] = {4.0, 0.0};
  return d;
}

class ParametricCurveTest : public ::testing::Test {
 protected:
  ParametricCurveTest() {
    g = Owner();
    ZRV_frustum_function_table& t = app.table();
    t.parametric_limits = cb_limits;
    t.parametric_period = cb_period;
    t.parametric_direction = cb_direction;
    t.parametric_evaluator = cb_evaluate;
    t.parametric_n_discons = cb_n_discons;
    t.parametric_discon_data = cb_discon_data;
    app.register_with(system);
    state.phase = 0;
    state.linear_tolerance = 1e-9;
  }
  ~ParametricCurveTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  std::unique_ptr<ZRV2_parametric> curve() {
    return std::make_unique<ZRV2_parametric>(PARAMETRIC, &owner_token, &state, ctx(), 0);
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_solve_state state;
  int owner_token = 0;
};

void expect_near(const ZRV2_vector_2d& v, double x, double y, double tol = 1e-12) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
}

// ---- Stored data ----

TEST_F(ParametricCurveTest, PlaceholderDataUntilTheOwnerIsRead) {
  auto c = curve();
  double upper = 0.0, lower = 0.0;
  EXPECT_TRUE(c->limits(upper, lower));
  EXPECT_EQ(upper, 1.0);
  EXPECT_EQ(lower, -1.0);
  EXPECT_EQ(c->parameter_tolerance(), 2.0 * kEps);
  EXPECT_EQ(c->period(), 0.0);
  ZRV2_vector_2d d;
  expect_near(c->curve_direction(d, 0), 1.0, 0.0);
  EXPECT_EQ(g.evaluations, 0);
  EXPECT_EQ(c->reference_kind(), 3);
  EXPECT_TRUE(c->keeps_size());
}

TEST_F(ParametricCurveTest, RefreshTakesRangePeriodAndDirectionFromTheOwner) {
  struct Case {
    int bounded;
    double upper, lower, period;
    double want_upper, want_lower, want_period;
    bool want_bounded;
  };
  const Case cases[] = {
      {1, 10.0, 2.0, 7.0, 10.0, 2.0, 0.0, true},   // a bounded curve keeps the period it had
      {0, 3.0, 1.0, 0.5, 0.5, 0.0, 0.5, false},    // a closed curve runs from 0 over its period
      {0, 3.0, 1.0, 1e-20, 1.0, 0.0, 1.0, false},  // a vanishing period counts as 1
  };
  for (const Case& k : cases) {
    g.bounded = k.bounded;
    g.upper = k.upper;
    g.lower = k.lower;
    g.period = k.period;
    auto c = curve();
    c->load_from_owner();
    double upper = 0.0, lower = 0.0;
    EXPECT_EQ(c->limits(upper, lower), k.want_bounded) << k.period;
    EXPECT_EQ(upper, k.want_upper);
    EXPECT_EQ(lower, k.want_lower);
    EXPECT_EQ(c->period(), k.want_period);
    EXPECT_EQ(c->has_bounds(), k.want_bounded);
    EXPECT_DOUBLE_EQ(c->parameter_tolerance(),
                     std::max(std::fabs(k.want_upper), std::fabs(k.want_lower)) * ctx()->relative_tolerance);
    ZRV2_vector_2d d;
    expect_near(c->curve_direction(d, 0), 0.0, 1.0);
    ZRV2_SI_bound_handler* handler = nullptr;
    ASSERT_EQ(c->limit_handler(&handler), 1);
    double hi = 0.0, lo = 0.0;
    EXPECT_EQ(handler->range(hi, lo), k.want_bounded ? 0 : 1);  // periodic limits on a closed curve
    EXPECT_EQ(hi, k.want_upper);
    EXPECT_EQ(lo, k.want_lower);
  }
}

TEST_F(ParametricCurveTest, StoredDataAnswerUnlessTheOwnerIsAskedDirectly) {
  g.upper = 4.0;
  auto c = curve();
  c->load_from_owner();
  g.upper = 9.0;
  g.direction[0] = 1.0;
  g.direction[1] = 1.0;
  double upper = 0.0, lower = 0.0;
  c->limits(upper, lower);
  EXPECT_EQ(upper, 4.0);
  ZRV2_vector_2d d;
  expect_near(c->curve_direction(d, 0), 0.0, 1.0);
  // bounded_limits always asks the owner.
  c->bounded_limits(upper, lower);
  EXPECT_EQ(upper, 9.0);
  ctx()->read_from_owner = 1;
  c->limits(upper, lower);
  EXPECT_EQ(upper, 9.0);
  expect_near(c->curve_direction(d, 0), std::sqrt(0.5), std::sqrt(0.5));
  ctx()->read_from_owner = 0;

  // Extension records that exist but are disabled leave the stored limits and make the curve bounded.
  g.bounded = 0;
  g.period = 2.0;
  c->load_from_owner();
  EXPECT_FALSE(c->limits(upper, lower));
  auto* below = new ZRV2_end_extension(c.get(), ZRV_PARA_EXT_END_MIN, ZRV_PARA_EXT_TYPE_LINEAR,
                                       ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
  auto* above = new ZRV2_end_extension(c.get(), ZRV_PARA_EXT_END_MAX, ZRV_PARA_EXT_TYPE_LINEAR,
                                       ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
  below->set_parameters(0.0, -1.0);
  above->set_parameters(2.0, 3.0);
  below->disable();
  above->disable();
  c->set_min_end_extension(below);
  c->set_max_end_extension(above);
  EXPECT_TRUE(c->limits(upper, lower));
  EXPECT_EQ(upper, 2.0);
  EXPECT_EQ(lower, 0.0);
  // Enabled, their ends replace the limits.
  below->enable();
  above->enable();
  EXPECT_TRUE(c->limits(upper, lower));
  EXPECT_EQ(upper, 3.0);
  EXPECT_EQ(lower, -1.0);
}

// ---- Evaluation ----

TEST_F(ParametricCurveTest, OneSidedValuesAtADiscontinuity) {
  g.upper = 1.0;
  g.discontinuities = {corner(0.5, 0.5)};
  auto c = curve();
  c->load_from_owner();
  const double a = c->parameter_tolerance();
  struct Case {
    double t;
    int side;
    double x, y;  // expected point
    double d1x, d1y;
  };
  const double below = 0.5 - a / 2, above = 0.5 + a / 2;
  const Case cases[] = {
      {above, 1, 10.0, 0.0, 1.0, 0.0},         // lower piece, exactly its end
      {below, 1, 10.0 - a / 2, 0.0, 1.0, -a},  // moved back along the lower piece
      {below, 0, 20.0, 0.0, 0.0, 1.0},         // upper piece, exactly its start
      {above, 0, 20.0, a / 2, 2.0 * a, 1.0},   // moved on along the upper piece
      {0.25, 1, 0.25, 0.0625, 1.0, 0.5},       // away from it: the curve proper
      {0.5, 2, 0.5, 0.25, 1.0, 1.0},           // no junction handling
  };
  for (const Case& k : cases) {
    ZRV2_vector_2d p, d1, d2;
    c->evaluate(k.t, &p, &d1, &d2, 0, k.side);
    EXPECT_NEAR(p.x, k.x, 1e-15) << k.t << " side " << k.side;
    EXPECT_NEAR(p.y, k.y, 1e-15) << k.t << " side " << k.side;
    EXPECT_NEAR(d1.x, k.d1x, 1e-15);
    EXPECT_NEAR(d1.y, k.d1y, 1e-15);
  }
  EXPECT_EQ(c->discontinuity_count(), 1);
  double at = 0.0;
  ZRV2_vector_2d p, before, after;
  c->discontinuity_data(0, &at, &p, &before, &after, 1);
  EXPECT_EQ(at, 0.5);
  expect_near(p, 10.0, 0.0);
  expect_near(before, 1.0, 0.0);
  expect_near(after, 0.0, 1.0);
}

TEST_F(ParametricCurveTest, EvaluationMovesByTheCurrentTransformOnlyInASolvePhase) {
  auto c = curve();
  c->load_from_owner();
  // A quarter turn (x' = c x + s y, y' = c y - s x with s = -1: counter-clockwise) and a shift.
  const ZRV2_transform_2d t(0.0, 0.0, 0.0, -1.0, ZRV2_vector_2d(5.0, 0.0));
  state.phase = 1;
  c->set_current_transform(t, 0);
  state.phase = 0;
  ZRV2_vector_2d p, d1;
  c->evaluate(1.0, &p, &d1, nullptr, 1, 2);
  expect_near(p, 1.0, 1.0);  // phase 0: the owner's curve as it stands
  state.phase = 1;
  c->evaluate(1.0, &p, &d1, nullptr, 1, 2);
  expect_near(p, 4.0, 1.0);
  expect_near(d1, -2.0, 1.0);
  c->evaluate(1.0, &p, &d1, nullptr, 0, 2);
  expect_near(p, 1.0, 1.0);
  // The position under a record: the point at the lower limit and the stored direction, both moved by
  // that record whatever the current phase.
  state.phase = 0;
  ZRV2_position_record placed;
  c->position_record(placed, 0);  // the record of phase 1
  expect_near(placed.point, 5.0, 0.0);
  expect_near(placed.direction, -1.0, 0.0);
  EXPECT_EQ(placed.shape_code, 0);
  EXPECT_EQ(state.phase, 0);
  c->position_record(placed, 1);  // untouched
  expect_near(placed.point, 0.0, 0.0);
  expect_near(placed.direction, 0.0, 1.0);
  state.phase = 1;
  // The stored direction follows the transform when the position is committed.
  c->commit_position();
  state.phase = 0;
  ZRV2_vector_2d d;
  expect_near(c->curve_direction(d, 0), -1.0, 0.0);
}

TEST_F(ParametricCurveTest, OnlyMissingValuesAreAskedAndNearbyOnesAreCorrected) {
  g.upper = 1e6;  // a wide range gives a parameter tolerance the correction can be seen in
  auto c = curve();
  c->load_from_owner();
  c->resume_evaluation_cache();
  const double a = c->parameter_tolerance();
  ZRV2_vector_2d p, d1, d2;
  c->evaluate(0.3, &p, nullptr, nullptr, 0, 2);
  EXPECT_EQ(g.evaluations, 1);
  EXPECT_EQ(g.asked[1] + g.asked[2], 0);  // the point alone was asked
  // A stale entry without a first derivative cannot be carried: the owner is asked again.
  c->evaluate(0.3 + a / 4, &p, nullptr, nullptr, 0, 2);
  EXPECT_EQ(g.evaluations, 2);
  // With point and first and second derivative held, a nearby request is answered from the cache,
  // carried to first order.
  c->evaluate(0.6, &p, &d1, &d2, 0, 2);
  EXPECT_EQ(g.evaluations, 3);
  const double d = a / 4;
  c->evaluate(0.6 + d, &p, &d1, nullptr, 0, 2);
  EXPECT_EQ(g.evaluations, 3);
  EXPECT_EQ(p.x, 0.6 + d * 1.0);
  EXPECT_EQ(p.y, 0.36 + d * 1.2);
  EXPECT_EQ(d1.y, 1.2 + d * 2.0);
  // Without the cache every request goes to the owner.
  c->suspend_evaluation_cache();
  c->evaluate(0.6, &p, nullptr, nullptr, 0, 2);
  EXPECT_EQ(g.evaluations, 4);
}

// ---- Discontinuity search ----

TEST_F(ParametricCurveTest, DiscontinuitiesAreFoundBySearchAndAcrossTheSeam) {
  struct Case {
    int bounded;
    std::vector<Discontinuity> list;
    double t;
    int found;
  };
  Discontinuity smooth = corner(0.4, 0.4);
  smooth.first[1] = {2.0, 0.0};
  const std::vector<Discontinuity> three = {corner(0.2, 0.2), smooth, corner(0.7, 0.8)};
  const Case cases[] = {
      {1, three, 0.2, 1},
      {1, three, 0.4, 2},
      {1, three, 0.75, 3},  // inside a gap between its two sides
      {1, three, 0.85, 0},
      {1, three, 0.3, 0},
      {0, {corner(1.0, 1.0)}, 1e-16, 1},  // stored at the upper end of a closed curve, met at its lower end
      {0, {corner(0.0, 0.0)}, 1.0 - 1e-16, 1},
      {1, {corner(1.0, 1.0)}, 1e-16 + 0.0, 0},
  };
  for (const Case& k : cases) {
    g.bounded = k.bounded;
    g.period = 1.0;
    g.discontinuities = k.list;
    auto c = curve();
    c->load_from_owner();
    EXPECT_EQ(c->find_discontinuity_at(k.t), k.found) << k.t << " bounded " << k.bounded;
  }
  g.bounded = 1;
  g.discontinuities = three;
  auto c = curve();
  c->load_from_owner();
  int kind = 0;
  EXPECT_EQ(c->discontinuity_at(0.4, &kind), 2);
  EXPECT_EQ(kind, 1);  // both sides head along x
  EXPECT_EQ(c->discontinuity_at(0.2, &kind), 1);
  EXPECT_EQ(kind, 2);
  // The start of an extension record counts as a smooth junction.
  auto* above = new ZRV2_end_extension(c.get(), ZRV_PARA_EXT_END_MAX, ZRV_PARA_EXT_TYPE_LINEAR,
                                       ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
  above->set_parameters(1.0, 2.0);
  c->set_max_end_extension(above);
  EXPECT_EQ(c->discontinuity_at(1.0, &kind), -1);
  EXPECT_EQ(kind, 1);
}

// The two ends of a closed curve name one parameter, whatever the points there (the owner's curve
// need not close for the seam to count).
TEST_F(ParametricCurveTest, SeamOfAClosedCurveJoinsItsEnds) {
  g.bounded = 0;
  g.period = 1.0;
  auto c = curve();
  c->load_from_owner();
  EXPECT_TRUE(c->parameters_coincide(0.0, 1.0));
  EXPECT_TRUE(c->parameters_coincide(1.0 - 1e-17, 1e-17));
  EXPECT_FALSE(c->parameters_coincide(0.0, 0.5));
  g.bounded = 1;
  c->load_from_owner();
  EXPECT_FALSE(c->parameters_coincide(0.0, 1.0));
}

// ---- Limit handlers ----

TEST_F(ParametricCurveTest, HandlersFollowTheShapeOfTheRange) {
  g.discontinuities = {corner(0.0, 0.2)};  // opens at the lower limit
  auto c = curve();
  c->load_from_owner();
  ZRV2_SI_bound_handler* handler = nullptr;
  ASSERT_EQ(c->limit_handler(&handler), 1);
  EXPECT_NE(handler->as_general(), nullptr);
  double upper = 0.0, lower = 0.0;
  EXPECT_TRUE(c->cached_limits(upper, lower));
  EXPECT_EQ(lower, 0.2);  // the defined range starts past the discontinuity
  EXPECT_EQ(upper, 1.0);
  EXPECT_TRUE(c->limits(upper, lower));
  EXPECT_EQ(lower, 0.0);
}

// The handler's discontinuity bounds read the curve's own discontinuities: the bound between the two
// limits stands at the corner's parameter on both sides, with the one-sided tangents there.
TEST_F(ParametricCurveTest, TheHandlersDiscontinuityBoundStandsAtTheCorner) {
  g.upper = 1.0;
  g.discontinuities = {corner(0.5, 0.5)};
  auto c = curve();
  c->load_from_owner();
  ZRV2_SI_bound_handler* handler = nullptr;
  ASSERT_EQ(c->limit_handler(&handler), 1);
  ZRV2_gen_bound_handler* general = handler->as_general();
  ASSERT_NE(general, nullptr);
  ZRV2_bound* bound = general->entry(1);
  ASSERT_NE(bound, nullptr);
  ZRV2_discontinuity* d = bound->as_discontinuity();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->value_below(), 0.5);
  EXPECT_EQ(d->value_above(), 0.5);
  const ZRV2_curve_point* below = d->side_record(0);
  const ZRV2_curve_point* above = d->side_record(1);
  ASSERT_NE(below, nullptr);
  ASSERT_NE(above, nullptr);
  expect_near(below->point, 10.0, 0.0);
  expect_near(below->d1, 1.0, 0.0);
  expect_near(above->d1, 0.0, 1.0);
}

// A gap from 0.4 to 0.6: its bound spans the gap, the piece above starting at the gap's end and its
// start point, and a step from either side stops at its own side of the gap instead of inside it.
TEST_F(ParametricCurveTest, AGapsBoundReachesAcrossTheGap) {
  g.discontinuities = {corner(0.4, 0.6)};
  auto c = curve();
  c->load_from_owner();
  ZRV2_SI_bound_handler* handler = nullptr;
  ASSERT_EQ(c->limit_handler(&handler), 1);
  ZRV2_gen_bound_handler* general = handler->as_general();
  ASSERT_NE(general, nullptr);
  ASSERT_EQ(general->count(), 3);
  ZRV2_discontinuity* gap = general->entry(1)->as_discontinuity();
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(gap->value_below(), 0.4);
  EXPECT_EQ(gap->value_above(), 0.6);
  EXPECT_EQ(gap->has_gap(), 1);
  expect_near(gap->side_record(0)->point, 10.0, 0.0);
  expect_near(gap->side_record(1)->point, 20.0, 0.0);
  expect_near(gap->side_record(1)->d1, 0.0, 1.0);
  EXPECT_EQ(gap->is_at(0.5, 0.0), 1);
  EXPECT_EQ(gap->is_at(0.7, 0.0), 0);
  struct Case {
    double start, step, fraction;
  };
  const Case cases[] = {
      {0.2, 0.4, 0.5},    // up to the gap's start
      {0.8, -0.4, 0.5},   // down to the gap's end
      {0.9, -0.6, 0.5},
  };
  for (const Case& k : cases) {
    ZRV2_row_help_parameter record;
    record.parameter = k.start;
    ZRV2_parameter_bounds bounds(c.get(), &record);
    EXPECT_NEAR(bounds.step_fraction(k.step, ctx()), k.fraction, 1e-12) << k.start << " by " << k.step;
  }
}

// In a solve phase with a moving transform, a corner's bound stands where the moved curve has its
// corner: the bound keeps its records in the curve's own frame and moves them once when asked, whichever
// phase made them.
TEST_F(ParametricCurveTest, ACornersBoundMovesWithTheCurveOnce) {
  g.discontinuities = {corner(0.5, 0.5)};
  auto c = curve();
  c->load_from_owner();
  // The quarter turn and shift above: (10, 0) goes to (5, 10), the heading (1, 0) to (0, 1).
  state.phase = 1;
  c->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 0.0, -1.0, ZRV2_vector_2d(5.0, 0.0)), 0);
  double at = 0.0;
  ZRV2_vector_2d moved, before, after;
  c->discontinuity_data(0, &at, &moved, &before, &after, 1);
  expect_near(moved, 5.0, 10.0);
  expect_near(before, 0.0, 1.0);
  ZRV2_vector_2d own;
  c->discontinuity_data(0, &at, &own, &before, &after, 0);
  expect_near(own, 10.0, 0.0);
  expect_near(before, 1.0, 0.0);
  ZRV2_SI_bound_handler* handler = nullptr;
  ASSERT_EQ(c->limit_handler(&handler), 1);
  ZRV2_gen_bound_handler* general = handler->as_general();
  ASSERT_NE(general, nullptr);
  ZRV2_discontinuity* bound = general->entry(1)->as_discontinuity();
  ASSERT_NE(bound, nullptr);
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    ZRV2_curve_point p;
    bound->side_point(side, p, c.get(), 1);
    expect_near(p.point, 5.0, 10.0);
    bound->side_point(side, p, c.get(), 0);
    expect_near(p.point, 10.0, 0.0);
  }
  ZRV2_curve_point p;
  bound->side_point(0, p, c.get(), 1);
  expect_near(p.d1, 0.0, 1.0);  // the lower piece's heading, turned once
  bound->side_point(1, p, c.get(), 1);
  expect_near(p.d1, -1.0, 0.0);  // the upper piece's (0, 1), turned once
  // Records made outside the phase read the same.
  bound->release_evaluation(0);
  state.phase = 0;
  EXPECT_EQ(bound->value_below(), 0.5);
  state.phase = 1;
  bound->side_point(0, p, c.get(), 1);
  expect_near(p.point, 5.0, 10.0);
  state.phase = 0;
}

// A reload that changes the shape of the range replaces the handlers; one that only moves the ends
// updates them.
TEST_F(ParametricCurveTest, ReloadedRangesKeepFittingHandlers) {
  auto c = curve();
  c->load_from_owner();
  ZRV2_SI_bound_handler* handler = nullptr;
  double hi = 0.0, lo = 0.0;
  ASSERT_EQ(c->limit_handler(&handler), 1);
  EXPECT_EQ(handler->range(hi, lo), 0);
  g.upper = 3.0;
  c->load_from_owner();
  ASSERT_EQ(c->limit_handler(&handler), 1);
  EXPECT_EQ(handler->range(hi, lo), 0);
  EXPECT_EQ(hi, 3.0);
  g.bounded = 0;
  g.period = 2.0;
  c->load_from_owner();
  ASSERT_EQ(c->limit_handler(&handler), 1);
  EXPECT_EQ(handler->range(hi, lo), 1);  // periodic now
  EXPECT_EQ(hi, 2.0);
  g.bounded = 1;
  g.discontinuities = {corner(0.5, 0.5)};
  c->load_from_owner();
  ASSERT_EQ(c->limit_handler(&handler), 1);
  EXPECT_NE(handler->as_general(), nullptr);
}

// A projection beyond the end of the range stops there instead of leaving the curve.
TEST_F(ParametricCurveTest, NewtonProblemsStayInsideTheRange) {
  auto c = curve();
  c->load_from_owner();
  ZRV2_vector_2d foot;
  double t = 0.0;
  const bool solved = zrv2_project_point_to_curve(ZRV2_vector_2d(3.0, 1.0), 0.5, c.get(), &foot, &t, nullptr);
  EXPECT_LE(t, 1.0 + c->parameter_tolerance());
  EXPECT_GE(t, 0.0);
  if (solved) {
    EXPECT_NEAR(t, 1.0, 1e-9);
    expect_near(foot, 1.0, 1.0, 1e-9);
  }
}

// The guard suspends an active cache for its scope only.
TEST_F(ParametricCurveTest, CacheGuardSuspendsForItsScope) {
  auto c = curve();
  c->load_from_owner();
  c->resume_evaluation_cache();
  {
    const ZRV2_evaluation_cache_guard guard(c.get());
    EXPECT_FALSE(c->has_evaluation_cache());
  }
  EXPECT_TRUE(c->has_evaluation_cache());
  c->suspend_evaluation_cache();
  { const ZRV2_evaluation_cache_guard guard(c.get()); }
  EXPECT_FALSE(c->has_evaluation_cache());  // nothing was suspended, nothing resumed
}

}  // namespace

// The owner's shape cannot be rewritten: a commit without a position cache keeps the curve where its
// transform carries it, instead of dropping the transform and jumping back.
TEST_F(ParametricCurveTest, CommitWithoutCacheKeepsTheCurveWhereItWasMoved) {
  auto c = curve();
  c->load_from_owner();
  state.phase = 1;
  c->set_current_transform(ZRV2_transform_2d(0.0, 0.0, 0.0, -1.0, ZRV2_vector_2d(5.0, 0.0)), 0);
  c->bake_transform();
  ZRV2_vector_2d p, d1;
  c->evaluate(1.0, &p, &d1, nullptr, 1, 2);
  expect_near(p, 4.0, 1.0);
  state.phase = 0;
}
