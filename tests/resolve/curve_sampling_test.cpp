// Curve sampling tests, the second-order tolerance and the comparisons of two tangency contacts.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/dimensions/help_point_ends.h"
#include "nodes/geometry_node.h"
#include "resolve/curve_sampling.h"
#include "resolve/resolve_record.h"
#include "resolve/size_tests.h"
#include "support/fake_curves.h"
#include "codes_fixture.h"

namespace codes_test {
namespace {

// A circular arc of radius r about the origin, parameter t at angle t, with one discontinuity at pi.
// Given limits it is bounded to them (read through the limits query only); given a parameter
// tolerance it answers that one.
class ArcCurve : public ZRV2_geometry {
 public:
  ArcCurve(double r, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 1), r_(r) {}
  ArcCurve(double r, ZRV2_solve_state* state, ZRV2_manager_globals* context, double lower, double upper,
           double parameter_tolerance)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 1),
        r_(r),
        bounded_(upper > lower),
        lower_(lower),
        upper_(upper),
        tolerance_(parameter_tolerance) {}
  bool limits(double& maximum, double& minimum) override {
    if (!bounded_) return ZRV2_geometry::limits(maximum, minimum);
    maximum = upper_;
    minimum = lower_;
    return true;
  }
  double parameter_tolerance() override { return tolerance_ > 0.0 ? tolerance_ : ZRV2_geometry::parameter_tolerance(); }
  void evaluate(double t, V* point, V* d1, V* d2, int, int) override {
    if (point != nullptr) *point = V(r_ * std::cos(t), r_ * std::sin(t));
    if (d1 != nullptr) *d1 = V(-r_ * std::sin(t), r_ * std::cos(t));
    if (d2 != nullptr) *d2 = V(-r_ * std::cos(t), -r_ * std::sin(t));
  }
  int discontinuity_count() override { return 1; }
  void discontinuity_data(int, double* parameter, V*, V*, V*, int) override { *parameter = std::numbers::pi; }
  bool parameters_coincide(double a, double b) override { return std::fabs(a - b) < 1e-9; }

 private:
  double r_;
  bool bounded_ = false;
  double lower_ = 0.0, upper_ = 0.0, tolerance_ = 0.0;
};

class CurveSamplingTest : public CodesFixture {
 protected:
  ZRV2_geometry* arc(double r) { return keep(std::make_unique<ArcCurve>(r, &state, ctx())); }
  ZRV2_geometry* bounded_arc(double r, double lower, double upper, double parameter_tolerance = 0.0) {
    return keep(std::make_unique<ArcCurve>(r, &state, ctx(), lower, upper, parameter_tolerance));
  }
  // The line touching the arc of radius r at angle t, its reference point `along` further on along
  // the arc's direction of travel.
  ZRV2_geometry* touching(double r, double t, double along = 0.0) {
    const V d(-std::sin(t), std::cos(t));
    return line(r * std::cos(t) + along * d.x, r * std::sin(t) + along * d.y, d.x, d.y);
  }
  // A tangency of A and B whose data hold the help parameter t on each of them that is a curve, and
  // on a line its reference point.
  ZRV2_resolve_record tangency(ZRV2_geometry* a, ZRV2_geometry* b, double t) {
    auto d = std::make_unique<ZRV2_two_dimension_points>(nullptr, nullptr, TANGENT, ctx(), a, 0, b, 0);
    for (ZRV2_geometry* const g : {a, b}) {
      if (g->kind() == PARAMETRIC) {
        d->set_help_parameter_on(g, t);
      } else {
        V at;
        d->set_help_point_position_on(g, g->reference_point(at, 1));
      }
    }
    tangencies_.push_back(std::move(d));
    return ZRV2_resolve_record(a, b, tangencies_.back().get());
  }

 private:
  std::vector<std::unique_ptr<ZRV2_dimension_data>> tangencies_;
};

TEST_F(CurveSamplingTest, SecondOrderToleranceFollowsTheSizeTolerance) {
  // m = size / (5 x relative) and the bound is 2 x linear / m^2.
  const double m = state.size_tolerance / (5.0 * ctx()->relative_tolerance);
  const double bound = 2.0 * lin() / (m * m);
  EXPECT_TRUE(zrv2_within_second_order_tolerance(0.99 * bound, ctx(), &state));
  EXPECT_TRUE(zrv2_within_second_order_tolerance(-0.99 * bound, ctx(), &state));
  EXPECT_FALSE(zrv2_within_second_order_tolerance(1.01 * bound, ctx(), &state));
  EXPECT_FALSE(zrv2_within_second_order_tolerance(0.0, nullptr, &state));
}

// A size of at least one linear resolution is positive and one below minus it is not, whatever the
// zero-radius option; in between the geometry's zero-radius permission answers.
TEST_F(CurveSamplingTest, PositiveSizeAtTheLinearResolutionAndInBetween) {
  ZRV2_geometry* const g = arc(1.0);
  struct Case {
    double size;
    bool zero_allowed;
    bool positive;
  };
  const Case cases[] = {
      {1.0, false, true},   {lin(), false, true},       {lin(), true, true},        {0.5 * lin(), false, false},
      {0.0, true, true},    {-0.5 * lin(), true, true}, {-lin(), false, false},     {-2.0 * lin(), true, false},
      {std::nan(""), true, false},
  };
  for (const Case& c : cases) {
    ctx()->options->set(c.zero_allowed ? ZRV_OP_ALLOW_ZERO_RADIUS_ON : ZRV_OP_ALLOW_ZERO_RADIUS_OFF);
    EXPECT_EQ(zrv2_is_positive_size(g, c.size), c.positive) << c.size << " " << c.zero_allowed;
  }
}

TEST_F(CurveSamplingTest, CurvatureSmallnessFollowsTheSizeToleranceNotTheLinearTolerance) {
  // a = size tolerance / (5 x relative) and the bound is 2 x linear resolution / a^2. The linear
  // tolerance, 0 in every solve, is set far apart so that reading it moves the bound by orders of
  // magnitude (with 0 every curvature would count as small).
  state.size_tolerance = 1.0e-3;
  state.linear_tolerance = 1.0e-6;
  const double a = state.size_tolerance / (5.0 * ctx()->relative_tolerance);
  const double bound = 2.0 * lin() / (a * a);
  struct Case {
    double curvature;
    bool small;
  };
  const Case cases[] = {
      {0.0, true}, {0.99 * bound, true}, {-0.99 * bound, true}, {1.01 * bound, false}, {-1.01 * bound, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.curvature);
    EXPECT_EQ(zrv2_curvature_is_small(c.curvature, ctx(), &state), c.small);
  }
  state.linear_tolerance = 0.0;
  EXPECT_FALSE(zrv2_curvature_is_small(1.01 * bound, ctx(), &state));
  EXPECT_FALSE(zrv2_curvature_is_small(0.0, nullptr, &state));
}

TEST_F(CurveSamplingTest, ArcSingularityAndStraightnessBySize) {
  ZRV2_geometry* big = arc(2.0);
  ZRV2_geometry* tiny = arc(1e-14);
  EXPECT_FALSE(big->is_singular_at(0.3));
  EXPECT_TRUE(tiny->is_singular_at(0.3));
  EXPECT_FALSE(big->is_straight_between(0.0, 1.0));
  EXPECT_TRUE(tiny->is_straight_between(0.0, 1.0));
  // A radius-1000 arc: the second derivative is large, so no span counts as straight.
  EXPECT_FALSE(arc(1000.0)->is_straight_between(0.0, 1e-9));
}

TEST_F(CurveSamplingTest, DiscontinuityIndexIsOneBased) {
  ZRV2_geometry* a = arc(1.0);
  EXPECT_EQ(a->find_discontinuity_at(std::numbers::pi), 1);
  EXPECT_EQ(a->find_discontinuity_at(0.5), 0);
  EXPECT_EQ(point(0.0, 0.0)->find_discontinuity_at(0.5), 0);
}

TEST_F(CurveSamplingTest, TangencyComparisonsRefuseIncompleteRecords) {
  ZRV2_geometry* e = arc(2.0);
  ZRV2_resolve_record no_data(e, line(0.0, 1.0, 1.0, 0.0), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record no_b(e, nullptr, data(ZRV_HALF_SPACE_LEFT), 1, 0.0, nullptr);
  EXPECT_EQ(zrv2_tangencies_coincide(&no_data, &no_b), 0);
  EXPECT_EQ(zrv2_tangencies_coincide(nullptr, nullptr), 0);
  EXPECT_FALSE(zrv2_tangency_away_from_discontinuity(&no_data, &no_b));
  EXPECT_FALSE(zrv2_tangency_away_from_discontinuity(nullptr, &no_b));
}

// Two tangencies of the same arc (A1 = A2) decide whether they are the same contact: by the
// parameters of the located contacts, by opposite limits of the bounded arc, by the curves coinciding
// between the contacts when R2's help points stand where its contact is, and else by the parameter
// windows: R1's contact against its line is a window of the arc's turn of a quarter on either side.
TEST_F(CurveSamplingTest, TangencyContactsCoincideByTheFirstRuleThatApplies) {
  const double r = 2.0;
  ZRV2_geometry* const a = bounded_arc(r, 0.5, 2.5, 1e-3);
  ZRV2_geometry* const twin = bounded_arc(r, 0.5, 2.5, 1e-3);  // the same circle: coincides with A
  struct Case {
    const char* name;
    double t1;          // R1's help parameter, the line touching there (reference point off it)
    ZRV2_geometry* b2;  // R2's partner; null: the line touching at t2
    double t2;
    double b2_along;  // where R2's line has its help point, along it from the contact
    int coincide;
  };
  const Case cases[] = {
      {"the same contact", 1.0, nullptr, 1.0, 0.5, 1},
      {"opposite limits", 0.5, nullptr, 2.5, 0.5, 0},
      {"R2 within R1's quarter turn", 1.0, nullptr, 1.8, 0.5, 1},
      {"R2 beyond R1's quarter turn", 0.6, nullptr, 2.4, 0.5, 0},
      {"R2 on a coinciding curve, its help points at the contact", 1.0, twin, 1.3, 0.0, 1},
      {"R2's help points at the contact on a line: the curves do not coincide", 1.0, nullptr, 1.0005, 0.0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZRV2_resolve_record r1 = tangency(a, touching(r, k.t1, 0.5), k.t1);
    ZRV2_resolve_record r2 = tangency(a, k.b2 != nullptr ? k.b2 : touching(r, k.t2, k.b2_along), k.t2);
    EXPECT_EQ(zrv2_tangencies_coincide(&r1, &r2), k.coincide);
  }
}

// Tangencies of the application's parabola (u, u^2), u in [0, 1], with lines. A line steeper than
// the parabola's end tangent (its contact at u = 1.5) or sloping down (u = -0.5) has no contact on
// it: R2's search stops at a limit of A2, which then decides. At the upper limit R1's contact is the
// same when it stands at the lower limit; at the lower limit, when it stands at the upper one.
// Otherwise the stored help parameters decide: the same contact within a tenth of the range.
TEST_F(CurveSamplingTest, LostTangencyContactIsJudgedByTheLimitItStoppedAtOrTheStoredParameters) {
  zrv_test::install_parabola_callbacks(app, 0.0, 1.0);
  app.register_with(system);
  zrv_test::FakeGeometry* const curve = app.add_point(0, 0);
  curve->type = ZRV_PARAMETRIC;
  ZRV2_g_node* const node = ZRV_add_g(system, curve);
  ASSERT_NE(node, nullptr);
  ZRV2_geometry* const a = node->geometry_object();
  ASSERT_TRUE(a->has_bounds());
  // The line along the parabola's tangent at u, its reference point 0.5 further along it.
  auto touching_at = [&](double u) {
    const double n = std::hypot(1.0, 2.0 * u);
    return line(u + 0.5 / n, u * u + u / n, 1.0, 2.0 * u);
  };
  struct Case {
    const char* name;
    double t1;       // R1's contact (and help parameter)
    double contact;  // where R2's line would touch
    double help;     // R2's help parameter
    int coincide;
  } cases[] = {
      {"stopped at the upper limit, R1 at the lower one", 0.0, 1.5, 0.5, 1},
      {"stopped at the upper limit, R1 there too, helps 0.05 apart", 1.0, 1.5, 0.95, 1},
      {"stopped at the upper limit, R1 there too, helps 0.5 apart", 1.0, 1.5, 0.5, 0},
      {"stopped at the lower limit, R1 at the upper one", 1.0, -0.5, 0.05, 1},
      {"stopped at the lower limit, R1 there too, helps 0.5 apart", 0.0, -0.5, 0.5, 0},
      {"located within R1's window", 0.5, 0.8, 0.5, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZRV2_resolve_record r1 = tangency(a, touching_at(k.t1), k.t1);
    ZRV2_resolve_record r2 = tangency(a, touching_at(k.contact), k.help);
    EXPECT_EQ(zrv2_tangencies_coincide(&r1, &r2), k.coincide);
  }
  // R2 taken from the line's side: the search stops at a limit of the parabola, its partner, and R1's
  // contact is the same when it stands on the parabola's point at the opposite limit. The line's help
  // point is its reference point; its help parameter is 0, which the stored-parameter rule reads, so
  // R1's own help parameter is kept a tenth or more from 0 where that rule must not decide.
  const struct {
    const char* name;
    double t1, help1, contact;
    int coincide;
  } partner_cases[] = {
      {"partner stopped at its lower limit, R1 at the upper one", 1.0, 1.0, -0.5, 1},
      {"partner stopped at its upper limit, R1 at the lower one", 0.0, 0.3, 1.5, 1},
      {"partner stopped at its lower limit, R1 between", 0.5, 0.5, -0.5, 0},
      {"partner stopped at its upper limit, R1 near the lower one", 0.05, 0.05, 1.5, 1},
  };
  for (const auto& k : partner_cases) {
    SCOPED_TRACE(k.name);
    ZRV2_resolve_record r1 = tangency(a, touching_at(k.t1), k.help1);
    ZRV2_resolve_record r2 = tangency(touching_at(k.contact), a, 0.5);
    EXPECT_EQ(zrv2_tangencies_coincide(&r1, &r2), k.coincide);
  }
}

// A tangency compared with one away from the arc's discontinuity at pi: the same contact away from it
// is away; the same contact on it, or two different contacts, are not.
TEST_F(CurveSamplingTest, TangencyAwayFromTheDiscontinuityOnlyAtTheSameContact) {
  const double r = 2.0;
  ZRV2_geometry* const a = arc(r);
  struct Case {
    double t1, t2;
    bool away;
  } cases[] = {{1.0, 1.0, true}, {std::numbers::pi, std::numbers::pi, false}, {1.0, 1.7, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.t1);
    ZRV2_resolve_record r1 = tangency(a, touching(r, k.t1, 0.5), k.t1);
    ZRV2_resolve_record r2 = tangency(a, touching(r, k.t2, 0.5), k.t2);
    EXPECT_EQ(zrv2_tangency_away_from_discontinuity(&r1, &r2), k.away);
  }
}

}  // namespace
}  // namespace codes_test
