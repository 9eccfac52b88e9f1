// Start values of help parameters on parametric curves: moving a parameter off a shared singular
// point.

#include <gtest/gtest.h>

#include <functional>

#include "geometry/objects/geometry.h"
#include "nodekinds/terms_fixture.h"
#include "numeric/subdiagram_strategy.h"

namespace {

using V = ZRV2_vector_2d;

// A kit-made parametric curve on [0, 1] given by its point and second derivative.
class ScriptedCurve : public ZRV2_geometry {
 public:
  ScriptedCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, std::function<V(double)> point_,
                std::function<V(double)> second_)
      : ZRV2_geometry(kGKindParametric, nullptr, state, context, 1),
        point(std::move(point_)),
        second(std::move(second_)) {}
  void evaluate(double t, V* p, V* d1, V* d2, int, int) override {
    if (p != nullptr) *p = point(t);
    if (d1 != nullptr) *d1 = V(1.0, 0.0);
    if (d2 != nullptr) *d2 = second(t);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 1.0;
    minimum = 0.0;
    return true;
  }
  double parameter_tolerance() override { return 1e-3; }  // the nudge is 0.01

  std::function<V(double)> point;
  std::function<V(double)> second;
};

struct NudgeCase {
  const char* name;
  double t;
  bool other_singular;
  bool bad_below;  // the curve is singular at t - 0.01 and meets the other curve's point there
  bool bad_above;
  double expected;
};

class NudgeParameterTest : public terms_test::TermsFixture, public ::testing::WithParamInterface<NudgeCase> {
 protected:
  ZRV2_solve_state* state() { return &dimension_system.counts.solve_state; }
};

TEST_P(NudgeParameterTest, MovesOffASharedSingularPoint) {
  const NudgeCase& c = GetParam();
  state()->size_tolerance = 0.01;  // singular: second derivative of length 0.1 or less
  const V meet(2.0, 3.0);
  ScriptedCurve other(
      state(), context(), [&](double) { return meet; },
      [&](double) { return c.other_singular ? V(0.0, 0.0) : V(5.0, 0.0); });
  // Below t the curve sits at the meeting point when bad_below, above it when bad_above.
  ScriptedCurve curve(
      state(), context(),
      [&](double s) {
        return (s < c.t ? c.bad_below : s > c.t ? c.bad_above : true) ? meet : V(9.0, 9.0);
      },
      [&](double s) {
        return (s < c.t ? c.bad_below : s > c.t ? c.bad_above : true) ? V(0.0, 0.0) : V(5.0, 0.0);
      });
  EXPECT_NEAR(zrv2_nudge_parameter(c.t, 0.25, &curve, &other), c.expected, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(Cases, NudgeParameterTest,
                         ::testing::Values(NudgeCase{"OtherCurveRegular", 0.5, false, true, false, 0.5},
                                           NudgeCase{"SingularBelowMovesUp", 0.5, true, true, false, 0.51},
                                           NudgeCase{"SingularAboveMovesDown", 0.5, true, false, true, 0.49},
                                           NudgeCase{"SingularOnBothSidesStays", 0.5, true, true, true, 0.5},
                                           NudgeCase{"RegularOnBothSidesStays", 0.5, true, false, false, 0.5},
                                           // At the range end the upper candidate is clamped back onto t itself.
                                           NudgeCase{"ClampedAtTheUpperEnd", 1.0, true, true, false, 1.0}),
                         [](const ::testing::TestParamInfo<NudgeCase>& info) { return std::string(info.param.name); });

}  // namespace

#include <memory>

#include "foundation/newton/bound_handler.h"
#include "geometry/dimensions/help_point.h"
#include "interface/solve_state.h"
#include "nodekinds/queries_fixture.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/p_node.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"

namespace {

// One parameter piece [-10, 10].
class WideLimits : public ZRV2_limit_handler {
 public:
  WideLimits() : hi_(10.0), lo_(-10.0) {
    upper_ = &hi_;
    lower_ = &lo_;
  }

 private:
  ZRV2_function_bound hi_, lo_;
};

// The parabola (t, lift + bend (t - shift)^2) on [-10, 10], with one discontinuity so that coincidences on it
// qualify for the intersection start.
class Parabola : public ZRV2_geometry {
 public:
  Parabola(ZRV2_solve_state* state, ZRV2_manager_globals* context, double bend_, double lift_, double shift_)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0), bend(bend_), lift(lift_), shift(shift_) {}
  void evaluate(double t, V* point, V* d1, V* d2, int, int) override {
    const double s = t - shift;
    if (point != nullptr) *point = V(t, lift + bend * s * s);
    if (d1 != nullptr) *d1 = V(1.0, 2.0 * bend * s);
    if (d2 != nullptr) *d2 = V(0.0, 2.0 * bend);
  }
  double parameter_tolerance() override { return 1e-9; }
  bool limits(double& maximum, double& minimum) override {
    if (!bounded) return false;
    maximum = 10.0;
    minimum = -10.0;
    return true;
  }
  int limit_handler(ZRV2_SI_bound_handler** out) override {
    if (!bounded) return ZRV2_geometry::limit_handler(out);
    *out = &pieces;
    return 1;
  }
  int discontinuity_count() override { return breaks; }
  double bend, lift, shift;
  bool bounded = true;
  int breaks = 1;
  WideLimits pieces;
};

// Help parameters moved before a numerical attempt: a tangency to a line starts at the line's touch
// point, a coincidence of a point with two curves at their intersection.
class ParameterStartTest : public queries_test::QueriesTest {
 protected:
  ParameterStartTest() { sub.context = ctx(); }
  ~ParameterStartTest() override {
    sub.constraint_records.clear();
    sub.primary_records.clear();
    sub.secondary_records.clear();
  }
  ZRV2_solve_state* state() { return dimension_system.counts.state(); }
  ZRV2_g_node* parabola(double bend, double lift, double shift = 0.0) {
    return new ZRV2_g_node(new Parabola(state(), ctx(), bend, lift, shift), &list, kGKindParametric,
                           &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  // A constraint of `kind` from the curve to `other` with its help parameter on the curve at t;
  // `member` makes it one of the subdiagram's constraints.
  ZRV2_d_node* at(int kind, ZRV2_g_node* curve, ZRV2_g_node* other, double t, bool member = true) {
    ZRV2_d_node* d = zrv2_new_constraint_at_parameter(kind, curve, other, t, &dims);
    EXPECT_NE(d, nullptr);
    d->d_flags &= ~ZRV2_d_node::kIdentity;
    if (member) sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(d, 1));
    return d;
  }
  double help_parameter(ZRV2_d_node* d, ZRV2_g_node* curve) {
    ZRV2_h_node* link = d->first_end_node() == curve ? d->first_link() : d->second_link();
    return d->help_point_object(link)->parameter(state(), 1);
  }
  void solve_here(ZRV2_g_node* g, bool secondary = false) {
    (secondary ? sub.secondary_records : sub.primary_records)
        .push_back(std::make_unique<ZRV2_subdiagram_g_record>(g, 1, 0));
  }
  ZRV2_subdiagram sub;
};

// The parabola y = (x - 1)^2 and the x axis, which touches it at t = 1.
TEST_F(ParameterStartTest, TangencyToALineStartsAtItsTouchPoint) {
  struct Case {
    const char* name;
    double start;
    int coincident_only;
    bool member;
    bool secondary;
    int moved;
    double expected;
    bool bounded = true;
  };
  const Case cases[] = {
      {"moved onto the touch point", 0.3, 0, true, false, 1, 1.0},
      {"a driving curve is moved as well", 0.3, 0, true, true, 1, 1.0},
      {"the analysis call leaves tangencies alone", 0.3, 1, true, false, 0, 0.3},
      {"within the angular resolution: no change", 1.0 + 1e-12, 0, true, false, 0, 1.0 + 1e-12},
      {"a tangency of another subdiagram", 0.3, 0, false, false, 0, 0.3},
      // Without limits the touch-point search answers no finite parameter; the start stays.
      {"an unbounded curve's failed search", 0.3, 0, true, false, 0, 0.3, false},
  };
  for (const Case& c : cases) {
    sub.constraint_records.clear();
    sub.primary_records.clear();
    sub.secondary_records.clear();
    ZRV2_g_node* k = parabola(1.0, 0.0, c.bounded ? 1.0 : 0.0);
    static_cast<Parabola*>(k->geometry_object())->bounded = c.bounded;
    ZRV2_g_node* l = line();
    number({k, l});
    solve_here(k, c.secondary);
    ZRV2_d_node* tangent = at(TANGENT, k, l, c.start, c.member);
    EXPECT_EQ(sub.needs_parameter_strategy(c.coincident_only), c.moved) << c.name;
    EXPECT_NEAR(help_parameter(tangent, k), c.expected, 1e-7) << c.name;
  }
  expect_no_marks();
}

// The parabolas y = x^2 and y = 2 - x^2 cross at x = 1; a point lies on both.
TEST_F(ParameterStartTest, CoincidenceOnTwoCurvesStartsAtTheirIntersection) {
  struct Case {
    const char* name;
    double first, second;  // the two help parameters before
    int moved;
    double expected_first;
    int breaks = 1;  // discontinuities of the first curve
  };
  const Case cases[] = {
      {"both off: the first curve's moves to the crossing", 0.6, 0.8, 1, 1.0},
      {"the first already there, the partner off: left alone", 1.0, 0.8, 0, 1.0},
      {"a first curve without discontinuities keeps its start", 0.6, 0.8, 0, 0.6, 0},
  };
  for (const Case& c : cases) {
    sub.constraint_records.clear();
    sub.primary_records.clear();
    ZRV2_g_node* k1 = parabola(1.0, 0.0);
    static_cast<Parabola*>(k1->geometry_object())->breaks = c.breaks;
    ZRV2_g_node* k2 = parabola(-1.0, 2.0);
    ZRV2_g_node* p = point(0.9, 1.0);
    number({k1, k2, p});
    solve_here(k1);
    ZRV2_d_node* on_first = at(COINCIDENT, k1, p, c.first);
    at(COINCIDENT, k2, p, c.second);
    // Tangencies are not asked for, so only the coincidences' rule can move anything.
    EXPECT_EQ(sub.needs_parameter_strategy(1), c.moved) << c.name;
    EXPECT_NEAR(help_parameter(on_first, k1), c.expected_first, 1e-7) << c.name;
  }
  expect_no_marks();
}

}  // namespace
