#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "debug/solve_statistics.h"
#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton/newtraph_1d.h"
#include "newton_fixture.h"

namespace newton_test {
namespace {

// A problem from a residual function; f is converged below 1e-12 and acceptable below `acceptable`.
class Problem : public ZRV2_SI_newtraph_1D {
 public:
  using Fn = std::function<int(double&, double&, double)>;
  explicit Problem(Fn fn) : fn_(std::move(fn)) {}
  int evaluate(double& f, double& df, double x) override {
    ++evaluations;
    return fn_(f, df, x);
  }
  int bound_handler(ZRV2_SI_bound_handler** h) override {
    *h = handler;
    return handler != nullptr ? 1 : 0;
  }
  int is_converged(double f) override { return converge && std::fabs(f) < 1e-12 ? 1 : 0; }
  int is_acceptable(double f) override { return std::fabs(f) < acceptable ? 1 : 0; }
  int bound_feasible(ZRV2_discontinuity*, int, int) override { return corner_is_root; }
  int root_at_bound(ZRV2_discontinuity*) override { return smooth_is_root; }
  ZRV2_geometry* geometry() override { return curve; }

  ZRV2_SI_bound_handler* handler = nullptr;
  ZRV2_geometry* curve = nullptr;
  bool converge = true;
  double acceptable = 0.0;
  int corner_is_root = 0;
  int smooth_is_root = 0;
  int evaluations = 0;

 private:
  Fn fn_;
};

Problem::Fn line(double root) {
  return [root](double& f, double& df, double x) {
    f = x - root;
    df = 1.0;
    return 1;
  };
}

// The unit circle's angle against the line y = 0.5: roots pi/6 and 5 pi/6.
Problem::Fn circle_against_line() {
  return [](double& f, double& df, double t) {
    f = std::sin(t) - 0.5;
    df = std::cos(t);
    return 1;
  };
}

using Newton1DTest = NewtonFixture;

TEST_F(Newton1DTest, LineAgainstCircleConvergesAndCountsStatistics) {
  TestCurve circle(&state, &context, false, 0.0, 2.0 * kPi);
  ZRV2_period_limits period(&circle, 2.0 * kPi, 0.0);
  Problem p(circle_against_line());
  p.handler = &period;
  ZRV2_newtraph_1D engine(&p);
  double out = 0.0;
  ASSERT_EQ(engine.solve(out, 0.2, 0, &context, 0), 1);
  EXPECT_NEAR(out, kPi / 6.0, 1e-12);
  EXPECT_EQ(engine.status().code, ZRV2_NR_CONVERGED);
  EXPECT_DOUBLE_EQ(engine.status().parameter1, out);
  EXPECT_EQ(engine.status().curve_count, 1);
  EXPECT_EQ(stat(ZRV2_solve_statistics::nr1_calls), 1.0);
  const double loops = stat(ZRV2_solve_statistics::nr1_tot_loops);
  EXPECT_GT(loops, 0.0);
  EXPECT_EQ(stat(ZRV2_solve_statistics::worst_nr1_steps), loops);

  // A start a whole period away is wrapped first.
  ZRV2_newtraph_1D again(&p);
  ASSERT_EQ(again.solve(out, 0.2 + 4.0 * kPi, 0, &context, 0), 1);
  EXPECT_NEAR(out, kPi / 6.0, 1e-12);
  EXPECT_EQ(stat(ZRV2_solve_statistics::nr1_calls), 2.0);
}

TEST_F(Newton1DTest, ConvergedStartCountsACallWithZeroIterations) {
  Problem p(line(3.0));
  ZRV2_newtraph_1D engine(&p);
  double out = 0.0;
  ASSERT_EQ(engine.solve(out, 3.0, 0, &context, 0), 1);
  EXPECT_EQ(engine.status().code, ZRV2_NR_CONVERGED);
  EXPECT_EQ(stat(ZRV2_solve_statistics::nr1_calls), 1.0);
  EXPECT_EQ(stat(ZRV2_solve_statistics::nr1_tot_loops), 0.0);
}

TEST_F(Newton1DTest, PeriodicIterateCrossesTheSeam) {
  TestCurve circle(&state, &context, false, 0.0, 2.0 * kPi);
  ZRV2_period_limits period(&circle, 2.0 * kPi, 0.0);
  Problem p([](double& f, double& df, double t) {
    f = std::sin(t + 0.1);  // roots at -0.1 (= 2 pi - 0.1) and pi - 0.1
    df = std::cos(t + 0.1);
    return 1;
  });
  p.handler = &period;
  ZRV2_newtraph_1D engine(&p);
  double out = 0.0;
  ASSERT_EQ(engine.solve(out, 0.05, 0, &context, 0), 1);
  EXPECT_NEAR(out, 2.0 * kPi - 0.1, 1e-12);
}

TEST_F(Newton1DTest, ModeTwoReturnsTheNearerOfTwoRoots) {
  Problem p([](double& f, double& df, double x) {
    f = x * x - 4.0;  // roots -2 and 2
    df = 2.0 * x;
    return 1;
  });
  struct Case {
    double start, root;
  } cases[] = {{0.5, 2.0}, {-0.5, -2.0}, {1.5, 2.0}};
  for (const Case& c : cases) {
    ZRV2_newtraph_1D engine(&p);
    double out = 0.0;
    ASSERT_EQ(engine.solve(out, c.start, 1, &context, 0), 1) << c.start;
    EXPECT_NEAR(out, c.root, 1e-9) << c.start;
    EXPECT_NEAR(engine.status().parameter1, c.root, 1e-9) << c.start;  // status matches the answer
    EXPECT_EQ(engine.status().mode, 2);
  }
}

TEST_F(Newton1DTest, ModeTwoDistancesWrapOnAPeriodicRange) {
  TestCurve circle(&state, &context, false, 0.0, 2.0 * kPi);
  ZRV2_period_limits period(&circle, 2.0 * kPi, 0.0);
  // Roots at 0.5 and 5.5; from 6.2 the root 0.5 is nearer across the seam.
  Problem p([](double& f, double& df, double t) {
    f = std::cos(t - 3.0) - std::cos(2.5);
    df = -std::sin(t - 3.0);
    return 1;
  });
  p.handler = &period;
  ZRV2_newtraph_1D engine(&p);
  double out = 0.0;
  ASSERT_EQ(engine.solve(out, 6.2, 0, &context, 2), 1);
  EXPECT_NEAR(out, 0.5, 1e-9);
}

TEST_F(Newton1DTest, DefaultLimitsStopAtTheLimitWithItsParameter) {
  struct Case {
    double root;
    int code;
    double limit;
  } cases[] = {{2e10, ZRV2_NR_UPPER_1, 1e10}, {-3e10, ZRV2_NR_LOWER_1, -1e10}};
  for (const Case& c : cases) {
    Problem p(line(c.root));
    ZRV2_newtraph_1D engine(&p);
    double out = 0.0;
    EXPECT_EQ(engine.solve(out, 0.0, 0, &context, 0), 0);
    EXPECT_EQ(engine.status().code, c.code);
    EXPECT_EQ(engine.status().parameter1, c.limit);
  }
  // A start beyond the default limits is refused before any evaluation.
  Problem p(line(0.0));
  ZRV2_newtraph_1D engine(&p);
  double out = 0.0;
  EXPECT_EQ(engine.solve(out, 5e10, 0, &context, 0), 0);
  EXPECT_EQ(engine.status().code, ZRV2_NR_NO_BOUNDS);
  EXPECT_EQ(p.evaluations, 0);
}

TEST_F(Newton1DTest, FallbackCodesOfAnUnconvergedSolve) {
  // f = x never passes the convergence test: the loop runs out after 40 iterations.
  {
    Problem p(line(0.0));
    p.converge = false;
    ZRV2_newtraph_1D engine(&p);
    double out = 0.0;
    EXPECT_EQ(engine.solve(out, 5.0, 0, &context, 0), 0);
    EXPECT_EQ(engine.status().code, ZRV2_NR_ITERATION_LIMIT);
    EXPECT_EQ(stat(ZRV2_solve_statistics::worst_nr1_steps), 40.0);
    EXPECT_EQ(stat(ZRV2_solve_statistics::nr1_tot_loops), 40.0);
  }
  // Acceptable at the start: the start is returned (code 3); acceptable at the end only: code 4.
  struct Case {
    double acceptable;
    int code;
    double out;
  } cases[] = {{100.0, ZRV2_NR_START_ACCEPTABLE, 5.0}, {0.1, ZRV2_NR_FINAL_ACCEPTABLE, 0.0}};
  for (const Case& c : cases) {
    Problem p(line(0.0));
    p.converge = false;
    p.acceptable = c.acceptable;
    ZRV2_newtraph_1D engine(&p);
    double out = -1.0;
    EXPECT_EQ(engine.solve(out, 5.0, 0, &context, 0), 1);
    EXPECT_EQ(engine.status().code, c.code);
    EXPECT_NEAR(out, c.out, 1e-12);
  }
}

TEST_F(Newton1DTest, LineSearchAndEvaluationFailures) {
  // A derivative of the wrong sign: no step decreases |f|.
  {
    Problem p([](double& f, double& df, double x) {
      f = std::fabs(x) + 1.0;
      df = x > 0.0 ? -1.0 : 1.0;
      return 1;
    });
    ZRV2_newtraph_1D engine(&p);
    double out = 0.0;
    EXPECT_EQ(engine.solve(out, 1.0, 0, &context, 0), 0);
    EXPECT_EQ(engine.status().code, ZRV2_NR_NO_DECREASE);
  }
  // Evaluation fails at the start, and everywhere but the start.
  {
    Problem p([](double&, double&, double) { return 0; });
    ZRV2_newtraph_1D engine(&p);
    double out = 0.0;
    EXPECT_EQ(engine.solve(out, 1.0, 0, &context, 0), 0);
    EXPECT_EQ(engine.status().code, ZRV2_NR_FAILED);
  }
  {
    Problem p([](double& f, double& df, double x) {
      f = x - 3.0;
      df = 1.0;
      return x == 1.0 ? 1 : 0;
    });
    ZRV2_newtraph_1D engine(&p);
    double out = 0.0;
    EXPECT_EQ(engine.solve(out, 1.0, 0, &context, 0), 0);
    EXPECT_EQ(engine.status().code, ZRV2_NR_FAILED);
  }
}

// The unit circle as a parametric curve: it bends everywhere, so a converged root on it is polished.
class BentCurve : public TestCurve {
 public:
  BentCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context) : TestCurve(state, context, true, -10.0, 10.0) {}
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    if (point != nullptr) point->assign(std::cos(t), std::sin(t));
    if (d1 != nullptr) d1->assign(-std::sin(t), std::cos(t));
    if (d2 != nullptr) d2->assign(-std::cos(t), -std::sin(t));
  }
};

// A triple root: Newton creeps towards it by a third each step and stops where |f| passes the
// convergence test, about 1e-4 away. On a bent curve the root is then bracketed around the iterate
// and bisected down to the parameter tolerance; on a straight curve it is left where Newton stopped.
TEST_F(Newton1DTest, ConvergedRootOnABentCurveIsPolishedByBisection) {
  const double root = 0.3;
  auto cubic = [root](double& f, double& df, double x) {
    const double d = x - root;
    f = d * d * d;
    df = 3.0 * d * d;
    return 1;
  };
  BentCurve bent(&state, &context);
  TestCurve straight(&state, &context, true, -10.0, 10.0);
  struct Case {
    const char* name;
    ZRV2_geometry* curve;
    bool polished;
  };
  const Case cases[] = {{"bent", &bent, true}, {"straight", &straight, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Problem p(cubic);
    p.curve = c.curve;
    ZRV2_newtraph_1D engine(&p);
    double out = 0.0;
    ASSERT_EQ(engine.solve(out, root + 1.0, 0, &context, 0), 1);
    EXPECT_EQ(engine.status().code, ZRV2_NR_CONVERGED);
    if (c.polished) {
      EXPECT_NEAR(out, root, 1e-9);
    } else {
      EXPECT_GT(std::fabs(out - root), 1e-6);
      EXPECT_LT(std::fabs(out - root), 1e-3);
    }
  }
}

TEST_F(Newton1DTest, FlatResidualUsesTheProbeStep) {
  // A flat start (zero derivative) takes a substitute step of the probe scale, growing by 10 each time.
  Problem p([](double& f, double& df, double x) {
    f = (x - 0.5) * (x - 0.5) * (x - 0.5) + 1e-3 * (x - 0.5) - 0.01;
    df = x == 0.0 ? 0.0 : 3.0 * (x - 0.5) * (x - 0.5) + 1e-3;
    return 1;
  });
  ZRV2_newtraph_1D engine(&p);
  EXPECT_DOUBLE_EQ(engine.probe_scale(), 0.001);
  double out = 0.0;
  ASSERT_EQ(engine.solve(out, 0.0, 0, &context, 0), 1);
  double f = 0.0, df = 0.0;
  p.evaluate(f, df, out);
  EXPECT_NEAR(f, 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(engine.probe_scale(), 0.001);  // back to its reset value after normal steps
}

// Open curve [0, 6] with one discontinuity at 2, handled by the general handler.
class DiscontinuityTest : public NewtonFixture {
 protected:
  void build(ZRV2_vector_2d after) {
    curve.add_discontinuity(2.0, kAlong, after);
    ASSERT_EQ(handler.update_limits(context.relative_tolerance), 1);
    curve.set_handler(&handler);
  }
  TestCurve curve{&state, &context, true, 0.0, 6.0};
  ZRV2_gen_bound_handler handler{&curve};
};

TEST_F(DiscontinuityTest, SmoothDiscontinuityIsCrossed) {
  build(kAlong);
  std::vector<double> visited;
  Problem p([&visited](double& f, double& df, double x) {
    visited.push_back(x);
    return line(3.0)(f, df, x);
  });
  p.handler = &handler;
  p.curve = &curve;
  ZRV2_newtraph_1D engine(&p);
  double out = 0.0;
  ASSERT_EQ(engine.solve(out, 1.0, 0, &context, 0), 1);
  EXPECT_NEAR(out, 3.0, 1e-12);
  EXPECT_EQ(engine.status().code, ZRV2_NR_CONVERGED);
  EXPECT_EQ(handler.current_lower(), 1);  // the iterate ended in the piece beyond the discontinuity
  // The step onto the discontinuity at 2 aims two parameter tolerances past it; the update after it
  // moves the iterate a hundredth of the new piece [2, 6] beyond, to 2.04, before Newton goes on.
  EXPECT_TRUE(contains_near(visited, 2.0 + 2.0 * kTolP, 1e-13));
  EXPECT_TRUE(contains_near(visited, 2.04, 1e-13));
}

TEST_F(DiscontinuityTest, CornerAcceptedByTheProblemStopsThere) {
  build(kUp);
  Problem p(line(3.0));
  p.handler = &handler;
  p.curve = &curve;
  p.corner_is_root = 1;
  ZRV2_newtraph_1D engine(&p);
  double out = 0.0;
  ASSERT_EQ(engine.solve(out, 1.0, 0, &context, 0), 1);
  EXPECT_DOUBLE_EQ(out, 2.0);
  EXPECT_EQ(engine.status().code, ZRV2_NR_AT_DISCONTINUITY);
  EXPECT_EQ(engine.status().bound_for(&curve), handler.entry(1));

  // A start on the corner is answered before iterating.
  ZRV2_newtraph_1D at_start(&p);
  ASSERT_EQ(at_start.solve(out, 2.0, 0, &context, 0), 1);
  EXPECT_EQ(at_start.status().code, ZRV2_NR_AT_DISCONTINUITY);
}

TEST_F(DiscontinuityTest, CurveEndActsAsAValueLimit) {
  build(kUp);  // a corner the problem refuses: crossed, then the parametric limit at 6 stops the solve
  Problem p(line(9.0));
  p.handler = &handler;
  p.curve = &curve;
  ZRV2_newtraph_1D engine(&p);
  double out = 0.0;
  EXPECT_EQ(engine.solve(out, 1.0, 0, &context, 0), 0);
  EXPECT_EQ(engine.status().code, ZRV2_NR_UPPER_1);
  EXPECT_DOUBLE_EQ(engine.status().parameter1, 6.0);
  EXPECT_TRUE(engine.status().at_upper_limit(&curve));
  EXPECT_FALSE(engine.status().at_lower_limit(&curve));
}

// A handler whose upper bound is a discontinuity with no segment beyond it.
class DeadEndHandler : public ZRV2_limit_handler {
 public:
  DeadEndHandler(ZRV2_geometry* curve) : end_(curve, 1), start_(0.0) {
    upper_ = &end_;
    lower_ = &start_;
  }
  int range(double& hi, double& lo) override {
    hi = 10.0;
    lo = 0.0;
    return 0;
  }

 private:
  ZRV2_discontinuity end_;
  ZRV2_function_bound start_;
};

TEST_F(Newton1DTest, BlockedDiscontinuityEndsWithCode18) {
  TestCurve curve(&state, &context, true, 0.0, 10.0);
  curve.add_discontinuity(2.0, kAlong, kAlong);
  DeadEndHandler handler(&curve);
  Problem p(line(5.0));
  p.handler = &handler;
  p.curve = &curve;
  ZRV2_newtraph_1D engine(&p);
  double out = 0.0;
  EXPECT_EQ(engine.solve(out, 1.0, 0, &context, 0), 0);
  EXPECT_EQ(engine.status().code, ZRV2_NR_BLOCKED);
  EXPECT_NEAR(engine.status().parameter1, 2.0 - 10.0 * kTolP, 1e-12);  // pulled back ten tolerances
  EXPECT_EQ(handler.upper_bound()->state(), ZRV2_BOUND_BLOCKED);
}

TEST_F(Newton1DTest, BadInputIsRefused) {
  ZRV2_newtraph_1D no_problem(nullptr);
  double out = 0.0;
  EXPECT_EQ(no_problem.solve(out, 1.0, 0, &context, 0), 0);
  EXPECT_EQ(no_problem.status().code, ZRV2_NR_NO_BOUNDS);
  Problem p(line(1.0));
  ZRV2_newtraph_1D engine(&p);
  EXPECT_EQ(engine.solve(out, NAN, 0, &context, 0), 0);
  EXPECT_EQ(engine.solve(out, 1.0, 0, nullptr, 0), 0);
  EXPECT_EQ(p.evaluations, 0);
}

}  // namespace
}  // namespace newton_test
