#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "debug/solve_statistics.h"
#include "foundation/newton/bound.h"
#include "foundation/newton/bound_actions_2d.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton/newtraph_2d.h"
#include "newton_fixture.h"

// Places an engine on its bounds by hand: the codes that say a bound of u was reached with v beyond its
// own segment (or the reverse) follow only from such a state.
struct ZRV2_newtraph_2D_test_access {
  static void place(ZRV2_newtraph_2D& e, double u, double v, double du, double dv, ZRV2_bound* bounds[4],
                    ZRV2_bound* pending_u, ZRV2_bound* pending_v) {
    e.u_ = u;
    e.v_ = v;
    e.du_ = du;
    e.dv_ = dv;
    e.u_lower_ = bounds[0];
    e.u_upper_ = bounds[1];
    e.v_lower_ = bounds[2];
    e.v_upper_ = bounds[3];
    e.pending_u_ = pending_u;
    e.pending_v_ = pending_v;
  }
  static double du(const ZRV2_newtraph_2D& e) { return e.du_; }
  static double dv(const ZRV2_newtraph_2D& e) { return e.dv_; }
};

namespace newton_test {
namespace {

class Problem2 : public ZRV2_SI_newtraph_2D {
 public:
  using Fn = std::function<int(ZRV2_nr2_eval&, double, double)>;
  explicit Problem2(Fn fn) : fn_(std::move(fn)) {}
  int evaluate(ZRV2_nr2_eval& r, double u, double v) override {
    ++evaluations;
    return fn_(r, u, v);
  }
  int bound_handler_u(ZRV2_SI_bound_handler** h) override {
    *h = handler_u;
    return handler_u != nullptr ? 1 : 0;
  }
  int bound_handler_v(ZRV2_SI_bound_handler** h) override {
    *h = handler_v;
    return handler_v != nullptr ? 1 : 0;
  }
  int is_converged(double F, double G) override { return F * F + G * G < 1e-24 ? 1 : 0; }
  int is_acceptable(double F, double G) override { return F * F + G * G < acceptable ? 1 : 0; }
  int root_at_u_discontinuity(ZRV2_discontinuity*, double& v) override {
    if (corner_is_root != 0) v = corner_v;
    return corner_is_root;
  }
  ZRV2_geometry* geometry_u() override { return curve_u; }

  ZRV2_SI_bound_handler* handler_u = nullptr;
  ZRV2_SI_bound_handler* handler_v = nullptr;
  ZRV2_geometry* curve_u = nullptr;
  double acceptable = 0.0;
  int corner_is_root = 0;
  double corner_v = 0.0;
  int evaluations = 0;

 private:
  Fn fn_;
};

// Unit circle point (cos u, sin u) against the line point (v, 0.5).
Problem2::Fn circle_against_line() {
  return [](ZRV2_nr2_eval& r, double u, double v) {
    r = ZRV2_nr2_eval(std::cos(u) - v, std::sin(u) - 0.5, -std::sin(u), -1.0, std::cos(u), 0.0);
    return 1;
  };
}

// F = u - a, G = v - b: one Newton step to (a, b).
Problem2::Fn plane(double a, double b) {
  return [a, b](ZRV2_nr2_eval& r, double u, double v) {
    r = ZRV2_nr2_eval(u - a, v - b, 1.0, 0.0, 0.0, 1.0);
    return 1;
  };
}

class Newton2DTest : public NewtonFixture {
 protected:
  // Solves from (u0, v0) and expects convergence to (u, v) within tol_u and tol_v.
  void expect_converges(Problem2& p, double u0, double v0, double u, double v, double tol_u, double tol_v) {
    ZRV2_newtraph_2D engine(&p);
    double out_u = 0.0, out_v = 0.0;
    ASSERT_EQ(engine.solve(out_u, out_v, u0, v0, &context), 1);
    EXPECT_EQ(engine.status().code, ZRV2_NR_CONVERGED);
    EXPECT_NEAR(out_u, u, tol_u);
    EXPECT_NEAR(out_v, v, tol_v);
  }
};

TEST_F(Newton2DTest, LineAgainstCircleConverges) {
  Problem2 p(circle_against_line());
  ZRV2_newtraph_2D engine(&p);
  double u = 0.0, v = 0.0;
  ASSERT_EQ(engine.solve(u, v, 0.3, 0.5, &context), 1);
  EXPECT_NEAR(u, kPi / 6.0, 1e-12);
  EXPECT_NEAR(v, std::cos(kPi / 6.0), 1e-12);
  EXPECT_EQ(engine.status().code, ZRV2_NR_CONVERGED);
  EXPECT_EQ(engine.status().curve_count, 2);
  EXPECT_DOUBLE_EQ(engine.status().parameter2, v);
  EXPECT_EQ(stat(ZRV2_solve_statistics::nr2_calls), 1.0);
  EXPECT_GT(stat(ZRV2_solve_statistics::worst_nr2_steps), 0.0);
  EXPECT_EQ(stat(ZRV2_solve_statistics::worst_nr2_steps), stat(ZRV2_solve_statistics::nr2_tot_loops));
}

TEST_F(Newton2DTest, FailedEvaluationIsNeverConvergence) {
  // Only the start can be evaluated: every trial record stays zero, which would read as a root.
  Problem2 p([](ZRV2_nr2_eval& r, double u, double v) {
    if (u != 0.3 || v != 0.5) return 0;
    r = ZRV2_nr2_eval(std::cos(u) - v, std::sin(u) - 0.5, -std::sin(u), -1.0, std::cos(u), 0.0);
    return 1;
  });
  ZRV2_newtraph_2D engine(&p);
  double u = 0.0, v = 0.0;
  EXPECT_EQ(engine.solve(u, v, 0.3, 0.5, &context), 0);
  EXPECT_EQ(engine.status().code, ZRV2_NR_FAILED);
  EXPECT_NE(engine.status().code, ZRV2_NR_CONVERGED);
}

TEST_F(Newton2DTest, DefaultLimitsStopAtTheLimit) {
  // Without handlers both parameters live in [-1e10, 1e10]; the root lies beyond u's upper limit.
  Problem2 p(plane(3e10, 1.0));
  ZRV2_newtraph_2D engine(&p);
  double u = 0.0, v = 0.0;
  EXPECT_EQ(engine.solve(u, v, 0.0, 0.0, &context), 0);
  EXPECT_EQ(engine.status().code, ZRV2_NR_UPPER_1);
  EXPECT_EQ(u, 1e10);
  Problem2 q(plane(1.0, -3e10));
  ZRV2_newtraph_2D second(&q);
  EXPECT_EQ(second.solve(u, v, 0.0, 0.0, &context), 0);
  EXPECT_EQ(second.status().code, ZRV2_NR_LOWER_2);
  EXPECT_EQ(v, -1e10);
  // A start outside the limits is refused.
  ZRV2_newtraph_2D third(&q);
  EXPECT_EQ(third.solve(u, v, 2e10, 0.0, &context), 0);
  EXPECT_EQ(third.status().code, ZRV2_NR_NO_BOUNDS);
}

TEST_F(Newton2DTest, StepLeavingBothSegmentsIsClippedAgainstTheNearerBound) {
  ZRV2_function_limits limits_u(1.0, -1.0);
  ZRV2_function_limits limits_v(1.0, -0.5);
  Problem2 p(plane(5.0, -5.0));
  p.handler_u = &limits_u;
  p.handler_v = &limits_v;
  ZRV2_newtraph_2D engine(&p);
  double u = 0.0, v = 0.0;
  EXPECT_EQ(engine.solve(u, v, 0.0, 0.0, &context), 0);
  // Along the direction (1, -1) v's lower limit is met first (code 9); the iterate then slides along
  // it to u's upper limit, whose arrival is the last code set.
  EXPECT_EQ(engine.status().code, ZRV2_NR_UPPER_1);
  EXPECT_DOUBLE_EQ(u, 1.0);
  EXPECT_DOUBLE_EQ(v, -0.5);
  Problem2 near_root(plane(0.5, -5.0));
  near_root.handler_u = &limits_u;
  near_root.handler_v = &limits_v;
  ZRV2_newtraph_2D v_only(&near_root);
  EXPECT_EQ(v_only.solve(u, v, 0.0, 0.0, &context), 0);
  EXPECT_EQ(v_only.status().code, ZRV2_NR_LOWER_2);
  EXPECT_DOUBLE_EQ(v, -0.5);
  EXPECT_NEAR(u, 0.5, 1e-12);
}

TEST_F(Newton2DTest, IterationLimitAndFallbackCodes) {
  // F = u^2 + 1 has no root: the iteration cannot converge.
  auto no_root = [](ZRV2_nr2_eval& r, double u, double v) {
    r = ZRV2_nr2_eval(u * u + 1.0, v, 2.0 * u, 0.0, 0.0, 1.0);
    return 1;
  };
  {
    Problem2 p(no_root);
    ZRV2_newtraph_2D engine(&p);
    double u = 0.0, v = 0.0;
    // The first step lands on u = 0 where the Jacobian is singular and no curve offers a way out.
    EXPECT_EQ(engine.solve(u, v, 1.0, 0.0, &context), 0);
    EXPECT_EQ(engine.status().code, ZRV2_NR_FAILED);
  }
  {
    // F = u^30 converges so slowly that 40 iterations do not reach the tolerance.
    Problem2 p([](ZRV2_nr2_eval& r, double u, double v) {
      r = ZRV2_nr2_eval(std::pow(u, 30), v, 30.0 * std::pow(u, 29), 0.0, 0.0, 1.0);
      return 1;
    });
    ZRV2_newtraph_2D engine(&p);
    double u = 0.0, v = 0.0;
    EXPECT_EQ(engine.solve(u, v, 10.0, 0.0, &context), 0);
    EXPECT_EQ(engine.status().code, ZRV2_NR_ITERATION_LIMIT);
    EXPECT_EQ(stat(ZRV2_solve_statistics::worst_nr2_steps), 40.0);
  }
  {
    Problem2 p(no_root);
    p.acceptable = 100.0;
    ZRV2_newtraph_2D engine(&p);
    double u = 0.0, v = 0.0;
    EXPECT_EQ(engine.solve(u, v, 1.0, 0.5, &context), 1);
    EXPECT_EQ(engine.status().code, ZRV2_NR_START_ACCEPTABLE);
    EXPECT_EQ(u, 1.0);
    EXPECT_EQ(v, 0.5);
  }
  {
    Problem2 p([](ZRV2_nr2_eval&, double, double) { return 0; });
    ZRV2_newtraph_2D engine(&p);
    double u = 0.0, v = 0.0;
    EXPECT_EQ(engine.solve(u, v, 1.0, 0.5, &context), 0);
    EXPECT_EQ(engine.status().code, ZRV2_NR_FAILED);
  }
}

TEST_F(Newton2DTest, SingularJacobianOnStraightPiecesMovesToASegmentEnd) {
  // On the straight piece [2, 4] nothing depends on u: the Jacobian is singular. Beyond 4 it is not,
  // and the root lies at u = 5; the singular step moves u to the upper end of its piece.
  TestCurve curve(&state, &context, true, 0.0, 6.0);
  curve.add_discontinuity(2.0, kAlong, kAlong);
  curve.add_discontinuity(4.0, kAlong, kAlong);
  ZRV2_gen_bound_handler handler(&curve);
  ASSERT_EQ(handler.update_limits(context.relative_tolerance), 1);
  curve.set_handler(&handler);
  Problem2 p([](ZRV2_nr2_eval& r, double u, double v) {
    const double beyond = u > 4.0 ? -0.1 : 0.0;
    r = ZRV2_nr2_eval(v - 1.0 + 0.1 + beyond * (u - 4.0), v - 1.0, beyond, 1.0, 0.0, 1.0);
    return 1;
  });
  p.handler_u = &handler;
  p.curve_u = &curve;
  expect_converges(p, 3.0, 1.0, 5.0, 1.0, 1e-9, 1e-12);
}

TEST_F(Newton2DTest, SmoothDiscontinuityIsCrossedTenTolerancesPastIt) {
  // u runs on [0, 6] with a smooth junction at 2 that is no root; the root lies at (3, 0.5). The
  // step aims two tolerances past the junction, and the update puts u ten tolerances past it, in the
  // next piece, before Newton goes on.
  TestCurve curve(&state, &context, true, 0.0, 6.0);
  curve.add_discontinuity(2.0, kAlong, kAlong);
  ZRV2_gen_bound_handler handler(&curve);
  ASSERT_EQ(handler.update_limits(context.relative_tolerance), 1);
  curve.set_handler(&handler);
  std::vector<double> visited_u;
  Problem2 p([&visited_u](ZRV2_nr2_eval& r, double u, double v) {
    visited_u.push_back(u);
    return plane(3.0, 0.5)(r, u, v);
  });
  p.handler_u = &handler;
  p.curve_u = &curve;
  expect_converges(p, 1.0, 0.0, 3.0, 0.5, 1e-12, 1e-12);
  EXPECT_TRUE(contains_near(visited_u, 2.0 + 2.0 * kTolP, 1e-13));
  EXPECT_TRUE(contains_near(visited_u, 2.0 + 10.0 * kTolP, 1e-13));
}

TEST_F(Newton2DTest, StartOnACornerAcceptedByTheProblem) {
  TestCurve curve(&state, &context, true, 0.0, 6.0);
  curve.add_discontinuity(2.0, kAlong, kUp);
  ZRV2_gen_bound_handler handler(&curve);
  ASSERT_EQ(handler.update_limits(context.relative_tolerance), 1);
  Problem2 p(plane(5.0, 5.0));
  p.handler_u = &handler;
  p.curve_u = &curve;
  p.corner_is_root = 1;
  p.corner_v = 0.25;
  ZRV2_newtraph_2D engine(&p);
  double u = 0.0, v = 0.0;
  ASSERT_EQ(engine.solve(u, v, 2.0, 0.0, &context), 1);
  EXPECT_EQ(engine.status().code, ZRV2_NR_AT_DISCONTINUITY);
  EXPECT_EQ(engine.status().bound_for(&curve), handler.entry(1));
  EXPECT_DOUBLE_EQ(u, 2.0);
  EXPECT_DOUBLE_EQ(v, 0.25);
  EXPECT_DOUBLE_EQ(engine.status().parameter2, 0.25);

  // Stepping onto the corner from inside the first piece also stops there.
  ZRV2_newtraph_2D stepping(&p);
  ASSERT_EQ(stepping.solve(u, v, 1.0, 0.0, &context), 1);
  EXPECT_EQ(stepping.status().code, ZRV2_NR_AT_DISCONTINUITY);
  EXPECT_EQ(stepping.status().state, 1);
  EXPECT_DOUBLE_EQ(u, 2.0);
}

TEST_F(Newton2DTest, PeriodicParameterCrossesTheSeam) {
  TestCurve circle(&state, &context, false, 0.0, 2.0 * kPi);
  ZRV2_period_limits period(&circle, 2.0 * kPi, 0.0);
  // Circle point against the line y = -0.5: roots u = 7 pi / 6 and 11 pi / 6.
  Problem2 p([](ZRV2_nr2_eval& r, double u, double v) {
    r = ZRV2_nr2_eval(std::cos(u) - v, std::sin(u) + 0.5, -std::sin(u), -1.0, std::cos(u), 0.0);
    return 1;
  });
  p.handler_u = &period;
  ZRV2_newtraph_2D engine(&p);
  double u = 0.0, v = 0.0;
  ASSERT_EQ(engine.solve(u, v, 0.1, 0.9, &context), 1);
  EXPECT_NEAR(u, 11.0 * kPi / 6.0, 1e-9);
  EXPECT_NEAR(v, std::cos(11.0 * kPi / 6.0), 1e-9);
}

}  // namespace
}  // namespace newton_test

namespace newton_test {
namespace {

// A value bound met by one parameter: the step reaches it exactly, and when the other parameter's
// step then leaves its own segment the code names both ends (11 upper/upper, 12 upper u or lower v
// ... as listed). A first arrival follows the Newton line to the bound; a later one keeps the step.
TEST_F(Newton2DTest, ValueBoundStepNamesBothEndsWhenTheOtherParameterLeavesItsSegment) {
  using Access = ZRV2_newtraph_2D_test_access;
  struct Case {
    const char* what;
    int bound;  // 0 u lower, 1 u upper, 2 v lower, 3 v upper
    int state;  // of the bound before the step
    double other;  // preset step of the other parameter (later arrivals)
    double wu, wv;
    int code;
    double du, dv;
  };
  const double r = 1.0 / std::sqrt(2.0);
  const Case cases[] = {
      {"u upper, v above", 1, ZRV2_BOUND_ON, 2.0, 1, 0, ZRV2_NR_UPPER_UPPER, 1.0, 2.0},
      {"u upper, v below", 1, ZRV2_BOUND_ON, -2.0, 1, 0, ZRV2_NR_UPPER_LOWER, 1.0, -2.0},
      {"u lower, v above", 0, ZRV2_BOUND_ON, 2.0, -1, 0, ZRV2_NR_LOWER_UPPER, -1.0, 2.0},
      {"u lower, v below", 0, ZRV2_BOUND_ON, -2.0, -1, 0, ZRV2_NR_LOWER_LOWER, -1.0, -2.0},
      {"v upper, u above", 3, ZRV2_BOUND_ON, 2.0, 0, 1, ZRV2_NR_UPPER_UPPER, 2.0, 1.0},
      {"v lower, u above", 2, ZRV2_BOUND_ON, 2.0, 0, -1, ZRV2_NR_UPPER_LOWER, 2.0, -1.0},
      {"v upper, u below", 3, ZRV2_BOUND_ON, -2.0, 0, 1, ZRV2_NR_LOWER_UPPER, -2.0, 1.0},
      {"v lower, u below", 2, ZRV2_BOUND_ON, -2.0, 0, -1, ZRV2_NR_LOWER_LOWER, -2.0, -1.0},
      {"u upper, v inside", 1, ZRV2_BOUND_ON, 0.5, 1, 0, -1, 1.0, 0.5},  // code unchanged
      // First arrivals: the other step is read off the Newton line at the bound.
      {"first, line leaves v", 1, ZRV2_BOUND_FREE, 0.0, r * 0.25, r * 1.75, ZRV2_NR_UPPER_UPPER, 1.0, 7.0},
      {"first, line stays", 1, ZRV2_BOUND_FREE, 0.0, r, -r * 0.5, ZRV2_NR_UPPER_1, 1.0, -0.5},
      {"first v, line leaves u", 2, ZRV2_BOUND_FREE, 0.0, -r * 1.5, -r * 0.5, ZRV2_NR_LOWER_LOWER, -3.0, -1.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_function_bound u_lower(-1.0), u_upper(1.0), v_lower(-1.0), v_upper(1.0);
    ZRV2_bound* bounds[4] = {&u_lower, &u_upper, &v_lower, &v_upper};
    Problem2 p(plane(0.0, 0.0));
    ZRV2_newtraph_2D engine(&p);
    const bool for_u = k.bound < 2;
    Access::place(engine, 0.0, 0.0, for_u ? 0.0 : k.other, for_u ? k.other : 0.0, bounds,
                  for_u ? bounds[k.bound] : nullptr, for_u ? nullptr : bounds[k.bound]);
    bounds[k.bound]->set_state(k.state);
    const int before = engine.status().code;
    ZRV2_nr2_step action(&engine, k.wu, k.wv);
    bounds[k.bound]->accept(action, context.angular_resolution, context.relative_tolerance);
    EXPECT_EQ(engine.status().code, k.code >= 0 ? k.code : before);
    EXPECT_NEAR(Access::du(engine), k.du, 1e-12);
    EXPECT_NEAR(Access::dv(engine), k.dv, 1e-12);
    EXPECT_EQ(bounds[k.bound]->state(), ZRV2_BOUND_ON);
  }
}

}  // namespace
}  // namespace newton_test
