// Curve lengths: the Gauss-Legendre tables, signed lengths of ellipses and splines checked against an
// independent quadrature, the spline's task path run on application threads, and the bounds that
// keep a restless integrand from running away.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/curves/copy_curve.h"
#include "geometry/curves/curve_length.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/gl_integral.h"
#include "geometry/curves/loop_segment_integrator.h"
#include "geometry/curves/parametric.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/dimension_system.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "interface/task_list.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Composite Simpson's rule with many panels: independent of the solver's quadrature.
double simpson(const std::function<double(double)>& f, double a, double b, int panels = 20000) {
  const double h = (b - a) / panels;
  double sum = f(a) + f(b);
  for (int i = 1; i < panels; ++i) sum += f(a + i * h) * (i % 2 == 1 ? 4.0 : 2.0);
  return sum * h / 3.0;
}

// Speed of an ellipse with radii a, b at angle t.
double ellipse_speed(double a, double b, double t) { return std::hypot(a * std::sin(t), b * std::cos(t)); }

// Speed of a B-spline at u from its own basis (Cox-de Boor), for the independent check.
struct PlainSpline {
  int order;
  std::vector<double> knots;
  std::vector<ZRV2_vector_2d> points;
  std::vector<double> weights;  // empty: all 1

  double basis(int i, int k, double u) const {
    if (k == 1) {
      const bool last = knots[i + 1] == knots.back() && u == knots.back() && knots[i] < knots[i + 1];
      return (knots[i] <= u && u < knots[i + 1]) || last ? 1.0 : 0.0;
    }
    double value = 0.0;
    const double d1 = knots[i + k - 1] - knots[i];
    const double d2 = knots[i + k] - knots[i + 1];
    if (d1 > 0.0) value += (u - knots[i]) / d1 * basis(i, k - 1, u);
    if (d2 > 0.0) value += (knots[i + k] - u) / d2 * basis(i + 1, k - 1, u);
    return value;
  }
  ZRV2_vector_2d at(double u) const {
    double x = 0.0, y = 0.0, w = 0.0;
    for (int i = 0; i < static_cast<int>(points.size()); ++i) {
      const double wi = weights.empty() ? 1.0 : weights[static_cast<size_t>(i)];
      const double n = basis(i, order, u) * wi;
      x += n * points[static_cast<size_t>(i)].x;
      y += n * points[static_cast<size_t>(i)].y;
      w += n;
    }
    return ZRV2_vector_2d(x / w, y / w);
  }
  // Central difference of the point: independent of the solver's derivative code.
  double speed(double u) const {
    const double h = 1e-6;
    const double lo = std::max(u - h, knots[static_cast<size_t>(order - 1)]);
    const double hi = std::min(u + h, knots[knots.size() - static_cast<size_t>(order)]);
    const ZRV2_vector_2d p = at(lo), q = at(hi);
    return std::hypot(q.x - p.x, q.y - p.y) / (hi - lo);
  }
  // Length by Simpson over each knot span (the speed is smooth inside a span).
  double length(double a, double b) const {
    double sum = 0.0;
    for (size_t j = 1; j < knots.size(); ++j) {
      const double s = std::max(a, knots[j - 1]), e = std::min(b, knots[j]);
      if (e > s) sum += simpson([this](double u) { return speed(u); }, s, e, 2000);
    }
    return sum;
  }
};

// An open cubic with `spans` uniform spans on [0, spans], its control points on a wave.
PlainSpline wave_spline(int spans, bool rational) {
  PlainSpline s;
  s.order = 4;
  const int n = spans + 3;
  for (int i = 0; i < 4; ++i) s.knots.push_back(0.0);
  for (int i = 1; i < spans; ++i) s.knots.push_back(i);
  for (int i = 0; i < 4; ++i) s.knots.push_back(spans);
  for (int i = 0; i < n; ++i) {
    s.points.emplace_back(i * 1.5, 2.0 * std::sin(0.9 * i) + (i % 3));
    if (rational) s.weights.push_back(1.0 + 0.5 * (i % 2));
  }
  return s;
}

// The application's run_multiple_tasks: every task on a thread of its own, through the interface.
enum class TaskMode { Threads, Fail, OkWithoutRunning };
TaskMode g_task_mode = TaskMode::Threads;
std::atomic<int> g_task_calls{0};
int g_task_count = 0;

int run_on_threads(ZRV_dimension_system* h, int n, ZRV2_task_list* tasks) {
  ++g_task_calls;
  g_task_count = n;
  if (g_task_mode == TaskMode::Fail) return ZRV_F_OUTCOME_ERROR;
  if (g_task_mode == TaskMode::OkWithoutRunning) return ZRV_F_OUTCOME_OK;
  std::vector<std::thread> threads;
  std::atomic<int> bad{0};
  for (int i = 0; i < n; ++i)
    threads.emplace_back([&, i] {
      if (ZRV_run_single_task(h, tasks, i) != ZRV_TASK_OUTCOME_OK) ++bad;
    });
  for (auto& t : threads) t.join();
  return bad == 0 ? ZRV_F_OUTCOME_OK : ZRV_F_OUTCOME_ERROR;
}

class CurveLengthTest : public ::testing::Test {
 protected:
  CurveLengthTest() {
    g_task_mode = TaskMode::Threads;
    g_task_calls = 0;
    g_task_count = 0;
    app.table().run_multiple_tasks = run_on_threads;
    app.register_with(system);
    state.phase = 0;
    state.size_tolerance = 1e-8;
    state.linear_tolerance = 1e-10;
  }
  ~CurveLengthTest() override { ZRV_delete_dimension_system(system); }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  std::unique_ptr<ZRV2_ellipse> ellipse(double a, double b) {
    return std::make_unique<ZRV2_ellipse>(nullptr, ZRV2_vector_2d(1.0, -2.0), ZRV2_vector_2d(0.6, 0.8), a, b, &state,
                                          ctx());
  }
  std::unique_ptr<ZRV2_spline> spline(const PlainSpline& s) {
    auto g = std::make_unique<ZRV2_spline>(nullptr, &state, ctx(), 1);
    const int n = static_cast<int>(s.points.size());
    g->set_data(0, s.weights.empty() ? 0 : 1, s.order, n, s.points.data(),
                s.weights.empty() ? nullptr : s.weights.data(), s.knots.data(), 0);
    return g;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_solve_state state;
};

}  // namespace

// ---- Gauss-Legendre tables ----

TEST_F(CurveLengthTest, TablesHoldTheKnownLowOrders) {
  const ZRV2_gauss_legendre_tables* t = ctx()->curve_length->tables;
  ASSERT_NE(t, nullptr);
  EXPECT_NEAR(zrv2_gl_node(t, 1, 2), -1.0 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(zrv2_gl_node(t, 2, 2), 1.0 / std::sqrt(3.0), 1e-15);
  EXPECT_NEAR(zrv2_gl_weight(t, 1, 2), 1.0, 1e-15);
  EXPECT_NEAR(zrv2_gl_weight(t, 2, 2), 1.0, 1e-15);
  EXPECT_NEAR(zrv2_gl_node(t, 2, 3), 0.0, 1e-15);
  EXPECT_NEAR(zrv2_gl_weight(t, 2, 3), 8.0 / 9.0, 1e-15);
  // Orders outside 1 .. 40 are clamped.
  EXPECT_EQ(zrv2_gl_weight(t, 1, 0), zrv2_gl_weight(t, 1, 1));
  EXPECT_EQ(zrv2_gl_node(t, 40, 41), zrv2_gl_node(t, 40, 40));
  int order = 0;
  zrv2_clamp_gl_order(order);
  EXPECT_EQ(order, 1);
  order = 41;
  zrv2_clamp_gl_order(order);
  EXPECT_EQ(order, 40);
  EXPECT_EQ(zrv2_spline_gl_order(4, 1), 35);
  EXPECT_EQ(zrv2_spline_gl_order(4, 0), 7);
}

// Every order integrates the polynomials it should exactly: x^(2n-2) over [-1, 1] is 2 / (2n - 1).
TEST_F(CurveLengthTest, EveryOrderIsExactForItsPolynomials) {
  const ZRV2_gauss_legendre_tables* t = ctx()->curve_length->tables;
  for (int n = 1; n <= 40; ++n) {
    double weights = 0.0, moment = 0.0;
    for (int i = 1; i <= n; ++i) {
      const double x = zrv2_gl_node(t, i, n);
      if (i > 1) {
        EXPECT_LT(zrv2_gl_node(t, i - 1, n), x) << "order " << n;
      }
      weights += zrv2_gl_weight(t, i, n);
      moment += zrv2_gl_weight(t, i, n) * std::pow(x, 2 * n - 2);
    }
    EXPECT_NEAR(weights, 2.0, 1e-13) << "order " << n;
    EXPECT_NEAR(moment, 2.0 / (2 * n - 1), 1e-13) << "order " << n;
  }
}

namespace {
struct Cosine : ZRV2_gl_integral {
  using ZRV2_gl_integral::ZRV2_gl_integral;
  double value(double t) override { return std::cos(t); }
};
}  // namespace

TEST_F(CurveLengthTest, IntegralRefusesIntervalsBelowItsMinimum) {
  Cosine f(8, 1e-3, ctx()->curve_length->tables);
  double r = -1.0;
  EXPECT_EQ(f.integrate(0.0, 0.0005, r), 0);
  EXPECT_EQ(f.integrate(1.0, 0.0, r), 0);
  ASSERT_EQ(f.integrate(0.0, 1.0, r), 1);
  EXPECT_NEAR(r, std::sin(1.0), 1e-14);
}

// ---- Lengths by geometry ----

TEST_F(CurveLengthTest, EllipseLengthsMatchAnIndependentQuadrature) {
  auto e = ellipse(3.0, 1.0);
  const auto expected = [](double a, double b) {
    return simpson([](double t) { return ellipse_speed(3.0, 1.0, t); }, a, b);
  };
  struct Case {
    double a, b;
    double length;  // signed, from the independent quadrature
  };
  const double full = expected(0.0, 2.0 * kPi);
  const Case cases[] = {
      {0.3, 2.0, expected(0.3, 2.0)},
      {2.0, 0.3, -expected(0.3, 2.0)},                                        // reversed: negative
      {0.0, 2.0 * kPi, full},                                                 // one whole period
      {5.5, 7.0, expected(5.5, 2.0 * kPi) + expected(0.0, 7.0 - 2.0 * kPi)},  // across the join
      {0.5, 0.5 + 4.0 * kPi + 0.25, 2.0 * full + expected(0.5, 0.75)},        // whole periods and a rest
      {1.0, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    for (int quadrature : {1, 0}) {
      double length = 99.0;
      ASSERT_EQ(zrv2_length_between_parameters(e.get(), c.a, c.b, length, quadrature, 1), 1) << c.a << " " << c.b;
      // Chords converge more slowly; the quadrature keeps the tolerance.
      EXPECT_NEAR(length, c.length, quadrature != 0 ? 1e-8 : 1e-5) << c.a << " " << c.b << " q" << quadrature;
    }
  }
  double length = 0.0;
  EXPECT_EQ(zrv2_length_between_parameters(e.get(), std::nan(""), 1.0, length, 1, 1), 0);
}

TEST_F(CurveLengthTest, OnlyCurvesHaveALength) {
  auto e = ellipse(2.0, 1.0);
  double length = -1.0;
  ASSERT_EQ(zrv2_curve_length(e.get(), 0.0, kPi, length, 1, 1), 1);
  // A reversed range is below the parameter tolerance for the plain length: nothing.
  ASSERT_EQ(zrv2_curve_length(e.get(), kPi, 0.0, length, 1, 1), 1);
  EXPECT_EQ(length, 0.0);
  ZRV2_g_node* point = ZRV_add_g(system, app.add_point(0.0, 0.0));
  ZRV2_g_node* line = ZRV_add_g(system, app.add_line(0.0, 0.0, 1.0, 0.0));
  ASSERT_NE(point, nullptr);
  ASSERT_NE(line, nullptr);
  for (ZRV2_g_node* node : {point, line}) {
    ZRV2_geometry* g = node->geometry_object();
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(zrv2_curve_length(g, 0.0, 1.0, length, 1, 1), 0);
  }
}

// An interval a little longer than the parameter tolerance cannot be halved by the integral; it keeps
// its one-rule value instead of failing the length. A spline range that ends just past a knot ends
// with such a span.
TEST_F(CurveLengthTest, PiecesTooShortToHalveKeepTheirEstimate) {
  auto e = ellipse(2.0, 1.0);
  const double etol = e->parameter_tolerance();
  double length = -1.0;
  ASSERT_EQ(zrv2_curve_length(e.get(), 1.0, 1.0 + 1.5 * etol, length, 1, 1), 1);
  EXPECT_NEAR(length, 1.5 * etol * ellipse_speed(2.0, 1.0, 1.0), 1e-15);

  const PlainSpline plain = wave_spline(4, false);
  auto s = spline(plain);
  const double stol = s->parameter_tolerance();
  for (const double end : {2.0 + 1.5 * stol, 2.0}) {
    length = -1.0;
    ASSERT_EQ(zrv2_length_between_parameters(s.get(), 0.5, end, length, 1, 1), 1) << end - 2.0;
    EXPECT_NEAR(length, plain.length(0.5, 2.0), 1e-6);
  }
}

namespace {

// A kit-internal curve on [0, 2] with a corner at 1: (t, 0) before it, (1, 3 (t - 1)) after it, so
// the speed jumps from 1 to 3 there.
class CornerCurve : public ZRV2_parametric {
 public:
  CornerCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_parametric(PARAMETRIC, nullptr, state, context, 1) {}
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    if (point != nullptr) *point = t < 1.0 ? ZRV2_vector_2d(t, 0.0) : ZRV2_vector_2d(1.0, 3.0 * (t - 1.0));
    if (d1 != nullptr) *d1 = t < 1.0 ? ZRV2_vector_2d(1.0, 0.0) : ZRV2_vector_2d(0.0, 3.0);
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(0.0, 0.0);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 2.0;
    minimum = 0.0;
    return true;
  }
  bool has_bounds() override { return true; }
  int discontinuity_count() override { return 1; }
  void discontinuity_data(int, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* before,
                          ZRV2_vector_2d* after, int) override {
    if (parameter != nullptr) *parameter = 1.0;
    if (point != nullptr) *point = ZRV2_vector_2d(1.0, 0.0);
    if (before != nullptr) *before = ZRV2_vector_2d(1.0, 0.0);
    if (after != nullptr) *after = ZRV2_vector_2d(0.0, 3.0);
  }
};

}  // namespace

// A curve with a discontinuity is measured in pieces that meet there (a quadrature across the corner
// would not settle); a discontinuity outside [a, b] is passed over. Its speed at the discontinuity
// reads the side the direction asks for; the loop measures split there too.
TEST_F(CurveLengthTest, DiscontinuitiesSplitTheLengthAndPickTheSpeedSide) {
  CornerCurve curve(&state, ctx());
  struct Case {
    double a, b;
    double length;
  };
  const Case cases[] = {
      {0.0, 1.7, 1.0 + 3.0 * 0.7}, {1.2, 1.7, 1.5}, {0.1, 0.6, 0.5}, {0.0, 1.0, 1.0}, {1.0, 2.0, 3.0}};
  for (const Case& c : cases) {
    for (int quadrature : {1, 0}) {
      double length = -1.0;
      ASSERT_EQ(zrv2_curve_length(&curve, c.a, c.b, length, quadrature, 1), 1) << c.a << " " << c.b;
      EXPECT_NEAR(length, c.length, 1e-12) << c.a << " " << c.b << " q" << quadrature;
    }
  }
  double length = 0.0;
  ASSERT_EQ(zrv2_length_between_parameters(&curve, 1.7, 0.0, length, 1, 1), 1);
  EXPECT_NEAR(length, -3.1, 1e-12);

  struct Speed {
    double s, t, speed;
  };
  const double near = 0.25 * curve.parameter_tolerance();
  const Speed speeds[] = {{1.0, 1.0, 1.0},        {-1.0, 1.0, 3.0}, {0.0, 1.0 - near, 3.0},
                          {1.0, 1.0 + near, 1.0}, {-1.0, 0.5, 1.0}, {1.0, 1.5, 3.0}};
  for (const Speed& c : speeds) EXPECT_EQ(zrv2_speed_at(&curve, c.s, c.t, 1), c.speed) << c.s << " " << c.t;

  ZRV2_loop_segment_integrator integrator(ctx()->curve_length->tables);
  std::vector<double> cuts;
  integrator.split_points(&curve, 0.0, 1.7, cuts);
  ASSERT_EQ(cuts.size(), 1u);
  EXPECT_EQ(cuts[0], 1.0);
  integrator.split_points(&curve, 1.0, 1.7, cuts);  // at an end: no cut
  EXPECT_TRUE(cuts.empty());
  ASSERT_EQ(zrv2_curve_segment_length(integrator, &curve, 0.0, 1.7, length, 1e-12, 1e-12), 1);
  EXPECT_NEAR(length, 3.1, 1e-12);
}

// Splines: sequential (few spans) and shared among tasks (many spans), plain and rational.
TEST_F(CurveLengthTest, SplineLengthsMatchAnIndependentQuadrature) {
  struct Case {
    int spans;
    bool rational;
    int tasks;  // what the application is asked to run (0: measured here in turn)
  };
  const Case cases[] = {{4, false, 0}, {5, false, 2}, {12, true, 3}, {33, false, 8}, {40, true, 8}};
  for (const Case& c : cases) {
    const PlainSpline plain = wave_spline(c.spans, c.rational);
    auto s = spline(plain);
    g_task_calls = 0;
    g_task_count = 0;
    const double a = 0.37, b = c.spans - 0.21;
    double length = 0.0;
    ASSERT_EQ(zrv2_length_between_parameters(s.get(), a, b, length, 1, 1), 1) << c.spans;
    EXPECT_NEAR(length, plain.length(a, b), 1e-6) << c.spans;
    EXPECT_EQ(g_task_calls.load(), c.tasks != 0 ? 1 : 0) << c.spans;
    EXPECT_EQ(g_task_count, c.tasks) << c.spans;
    // The whole range and the reversed range.
    ASSERT_EQ(zrv2_length_between_parameters(s.get(), c.spans, 0.0, length, 1, 1), 1);
    EXPECT_NEAR(length, -plain.length(0.0, c.spans), 1e-6) << c.spans;
  }
}

TEST_F(CurveLengthTest, SplineLengthFailsWhenTheApplicationDoesNotRunTheTasks) {
  const PlainSpline plain = wave_spline(20, false);
  auto s = spline(plain);
  double length = 0.0;
  for (TaskMode mode : {TaskMode::Fail, TaskMode::OkWithoutRunning}) {
    g_task_mode = mode;
    length = -5.0;
    EXPECT_EQ(zrv2_curve_length(s.get(), 0.0, 20.0, length, 1, 1), 0);
    EXPECT_EQ(length, -5.0);
  }
  // A range covering no span gives 0.
  g_task_mode = TaskMode::Threads;
  ASSERT_EQ(zrv2_curve_length(s.get(), 3.0, 3.0, length, 1, 1), 1);
  EXPECT_EQ(length, 0.0);
}

// Tasks run through the interface on the application's threads at once: their frames must not
// disturb each other or the waiting caller (the sanitizers watch the shared state). Repeated so the
// threads overlap.
TEST_F(CurveLengthTest, TasksOnApplicationThreadsAgreeWithTheSerialLength) {
  const PlainSpline plain = wave_spline(64, true);
  auto s = spline(plain);
  g_task_mode = TaskMode::Threads;
  double threaded = 0.0;
  ZRV_dimension_system* const before = zrv2_current_system();
  for (int round = 0; round < 5; ++round) {
    ASSERT_EQ(zrv2_curve_length(s.get(), 0.0, 64.0, threaded, 1, 1), 1);
    EXPECT_EQ(zrv2_current_system(), before);
  }
  // The same spans one after another (the application does not take the list).
  app.table().run_multiple_tasks = nullptr;
  app.register_with(system);
  double serial = 0.0;
  ASSERT_EQ(zrv2_curve_length(s.get(), 0.0, 64.0, serial, 1, 1), 1);
  EXPECT_DOUBLE_EQ(threaded, serial);
  EXPECT_NEAR(serial, plain.length(0.0, 64.0), 1e-6);
}

namespace {

// An ellipse whose speed wobbles at every scale: no refinement ever settles.
class RestlessEllipse : public ZRV2_ellipse {
 public:
  using ZRV2_ellipse::ZRV2_ellipse;
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    ++evaluations;
    const double wobble = 0.5 * std::sin(1.0e7 * t) * std::cos(3.1e9 * t);
    if (point != nullptr) *point = ZRV2_vector_2d(t, 0.0);
    if (d1 != nullptr) *d1 = ZRV2_vector_2d(1.0 + wobble, 0.0);
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(0.0, 0.0);
  }
  long evaluations = 0;
};

}  // namespace

// Without a call budget (outside interface calls) the halving depth alone bounds the work, and the
// length that never settled is reported as a failure, not as a value.
TEST_F(CurveLengthTest, RefinementDepthIsCapped) {
  state.linear_tolerance = 1e-15;
  RestlessEllipse e(nullptr, ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), 1.0, 1.0, &state, ctx());
  double length = 0.0;
  EXPECT_EQ(zrv2_curve_length(&e, 0.0, 1.0, length, 1, 0), 0);
  // Depth 20 halvings of two order-6 integrals each: at most 12 (2^21) evaluations and the first.
  EXPECT_LT(e.evaluations, 12L * (1L << 21) + 100);
  EXPECT_GT(e.evaluations, 12L * 20);
}

// A copy of a copy that ends up copying itself has no original: the walk ends.
TEST_F(CurveLengthTest, CopyChainsThatCloseOnThemselvesEnd) {
  auto e = ellipse(2.0, 1.0);
  ZRV2_transform_2d identity;
  ZRV2_copy_parametric first(e.get(), identity, &state, ctx());
  ZRV2_copy_parametric second(&first, identity, &state, ctx());
  ZRV2_copy_parametric third(e.get(), identity, &state, ctx());
  EXPECT_EQ(second.original_curve(), e.get());
  first.set_copied_curve(&second);
  third.set_copied_curve(&first);
  for (ZRV2_copy_parametric* c : {&first, &second, &third}) EXPECT_EQ(c->original_curve(), c);
}

// A copy measures the geometry at the end of its chain of targets, however many copies stand between;
// a chain that closes on itself, after two copies or after several, has no length and the walk ends.
TEST_F(CurveLengthTest, CopyChainsMeasureTheirEndAndClosedChainsFail) {
  auto e = ellipse(2.0, 1.0);
  double expected = 0.0;
  ASSERT_EQ(zrv2_curve_length(e.get(), 0.0, 1.0, expected, 1, 0), 1);
  ASSERT_GT(expected, 0.0);
  std::vector<std::unique_ptr<ZRV2_copy_geometry>> chain;
  chain.push_back(ZRV2_copy_geometry::construct_copy_of(*e));
  for (int i = 1; i < 5; ++i) {
    chain.push_back(ZRV2_copy_geometry::construct_empty());
    chain.back()->set_target_direct(chain[chain.size() - 2].get());
  }
  for (const auto& c : chain) {
    double length = 0.0;
    EXPECT_EQ(zrv2_curve_length(c.get(), 0.0, 1.0, length, 1, 1), 1);
    EXPECT_NEAR(length, expected, 1e-12);
  }
  // Closed after two copies, and after five (a copy cannot be made its own target).
  for (const int closing : {1, 4}) {
    chain[0]->set_target_direct(chain[static_cast<std::size_t>(closing)].get());
    for (const auto& c : chain) {
      double length = -1.0;
      EXPECT_EQ(zrv2_curve_length(c.get(), 0.0, 1.0, length, 1, 1), 0) << "closing at " << closing;
      EXPECT_EQ(length, -1.0);
    }
  }
  // A copy without a target has nothing to measure.
  auto empty = ZRV2_copy_geometry::construct_empty();
  double length = 0.0;
  EXPECT_EQ(zrv2_curve_length(empty.get(), 0.0, 1.0, length, 1, 0), 0);
}

// A copy on a closed chain answers for itself: its kind, limits, period, point and direction come
// from the copy's own part instead of going round the chain; a copy whose chain reaches the ellipse
// forwards to it.
TEST_F(CurveLengthTest, CopiesOnAClosedChainAnswerWithoutGoingRound) {
  auto e = ellipse(2.0, 1.0);
  ZRV2_transform_2d identity;
  ZRV2_copy_parametric first(e.get(), identity, &state, ctx());
  ZRV2_copy_parametric second(&first, identity, &state, ctx());
  EXPECT_EQ(second.kind(), ELLIPSE);
  ZRV2_vector_2d p;
  second.evaluate(0.0, &p, nullptr, nullptr, 1, 2);
  EXPECT_NEAR(p.x, 2.2, 1e-12);  // the end of the major axis: (1, -2) + 2 (0.6, 0.8)
  EXPECT_NEAR(p.y, -0.4, 1e-12);
  first.set_copied_curve(&second);
  for (ZRV2_copy_parametric* c : {&first, &second}) {
    EXPECT_EQ(c->kind(), PARAMETRIC);
    double upper = 0.0, lower = 0.0;
    c->limits(upper, lower);
    c->period();
    c->discontinuity_count();
    ZRV2_vector_2d q, d1;
    c->evaluate(0.3, &q, &d1, nullptr, 1, 2);
    c->reference_point(q, 1);
    c->curve_direction(d1, 1);
    ZRV2_transform_2d t;
    c->compute_copy_transform(t, 1);
  }
}

// ---- Loop segment measures ----

TEST_F(CurveLengthTest, ArcMeasuresInClosedForm) {
  auto circle = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(0.0, 0.0), 1.0, &state, ctx());
  const ZRV2_vector_2d east(1.0, 0.0), west(-1.0, 0.0), north(0.0, 1.0);
  double value = 0.0;
  ASSERT_TRUE(zrv2_arc_length_between_points(circle.get(), east, west, value));
  EXPECT_NEAR(value, kPi, 1e-15);
  ASSERT_TRUE(zrv2_arc_sector_area(circle.get(), east, west, ZRV2_vector_2d(0.0, 0.0), value));
  EXPECT_NEAR(value, kPi / 2.0, 1e-15);
  ASSERT_TRUE(zrv2_arc_segment_area(circle.get(), east, west, value));
  EXPECT_NEAR(value, kPi / 2.0, 1e-15);
  // From north to east the arc runs counter-clockwise through west and south: three quarters.
  ASSERT_TRUE(zrv2_arc_length_between_points(circle.get(), north, east, value));
  EXPECT_NEAR(value, 1.5 * kPi, 1e-15);
  ASSERT_TRUE(zrv2_line_area(east, north, ZRV2_vector_2d(0.0, 0.0), value));
  EXPECT_NEAR(value, 0.5, 1e-15);
  // Stretch along x of the chord east-west is zero (the chord lies along x); the excess is the arc
  // less the chord.
  ASSERT_TRUE(zrv2_arc_excess(circle.get(), east, west, 1e-10, value));
  EXPECT_NEAR(value, kPi - 2.0, 1e-15);
  ASSERT_TRUE(zrv2_arc_stretch(circle.get(), east, west, ZRV2_vector_2d(1.0, 0.0), 1e-10, value));
  EXPECT_NEAR(value, kPi - 2.0, 1e-15);
  ASSERT_TRUE(zrv2_line_stretch(east, ZRV2_vector_2d(1.0 + 1e-12, 0.0), ZRV2_vector_2d(0.0, 1.0), 1e-10, value));
  EXPECT_EQ(value, 0.0);
  ASSERT_TRUE(
      zrv2_line_stretch(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(3.0, 4.0), ZRV2_vector_2d(1.0, 0.0), 1e-10, value));
  EXPECT_NEAR(value, 16.0 / 5.0, 1e-15);
}

TEST_F(CurveLengthTest, CurveSegmentMeasuresMatchIndependentQuadrature) {
  auto e = ellipse(3.0, 1.0);
  ZRV2_loop_segment_integrator integrator(ctx()->curve_length->tables);
  double value = 0.0;
  ASSERT_EQ(zrv2_curve_segment_length(integrator, e.get(), 0.4, 2.9, value, 1e-12, 1e-12), 1);
  EXPECT_NEAR(value, simpson([](double t) { return ellipse_speed(3.0, 1.0, t); }, 0.4, 2.9), 1e-10);
  // The whole ellipse sweeps pi a b about any point.
  ASSERT_EQ(zrv2_curve_segment_area(integrator, e.get(), 0.0, 2.0 * kPi, ZRV2_vector_2d(5.0, -3.0), value, 1e-12), 1);
  EXPECT_NEAR(value, kPi * 3.0, 1e-10);
  ASSERT_EQ(zrv2_curve_segment_length(integrator, e.get(), 1.0, 1.0 + 1e-14, value, 1e-12, 1e-12), 1);
  EXPECT_EQ(value, 0.0);
  // A spline is cut at its knots; its length matches the independent quadrature.
  const PlainSpline plain = wave_spline(6, false);
  auto s = spline(plain);
  std::vector<double> cuts;
  integrator.split_points(s.get(), 0.5, 4.5, cuts);
  EXPECT_EQ(cuts, (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
  ASSERT_EQ(zrv2_curve_segment_length(integrator, s.get(), 0.5, 4.5, value, 1e-12, 1e-12), 1);
  EXPECT_NEAR(value, plain.length(0.5, 4.5), 1e-6);
}

TEST_F(CurveLengthTest, PeriodicSplitPointsWrapIntoTheRange) {
  double x = 7.0;
  EXPECT_TRUE(zrv2_wrap_into_open_range(0.5, 2.5, 2.0, 1e-9, x));
  EXPECT_NEAR(x, 1.0, 1e-15);
  x = 0.5;  // on the range's end: no whole number of periods puts it strictly inside
  EXPECT_FALSE(zrv2_wrap_into_open_range(0.5, 2.5, 2.0, 1e-9, x));
  EXPECT_FALSE(zrv2_strictly_inside(0.0, 1.0, 0.1, 0.05));
  EXPECT_TRUE(zrv2_strictly_inside(0.0, 1.0, 0.1, 0.5));
}

// The chord-based measures of a curve edge, on an ellipse with equal radii (a circle of radius 2
// about (1, -2)), agree with the closed forms of the same arc on a circle: the chord and the arc
// length come from the curve and its quadrature, the closed forms from the circle's angles.
TEST_F(CurveLengthTest, CurveEdgeMeasuresAgreeWithTheArcClosedForms) {
  auto round = ellipse(2.0, 2.0);
  auto circle = ZRV2_circle::construct_from_centre_radius(ZRV2_vector_2d(1.0, -2.0), 2.0, &state, ctx());
  ZRV2_loop_segment_integrator integrator(ctx()->curve_length->tables);
  struct Case {
    double a, b;
    ZRV2_vector_2d u;
  };
  const double s = std::sqrt(0.5);
  const Case cases[] = {
      {0.0, kPi, {1.0, 0.0}},   {0.0, kPi, {0.0, 1.0}}, {0.3, 2.2, {s, s}}, {1.0, 1.0 + 0.5 * kPi, {0.6, -0.8}},
      {-0.7, 4.9, {0.0, -1.0}},  // across the ellipse's parameter join
  };
  const ZRV2_vector_2d frame_point(4.0, 4.0);
  for (const Case& c : cases) {
    ZRV2_vector_2d p1, p2;
    round->evaluate(c.a, &p1, nullptr, nullptr, 1, 2);
    round->evaluate(c.b, &p2, nullptr, nullptr, 1, 2);
    const double arc = 2.0 * (c.b - c.a);
    const ZRV2_vector_2d chord(p2.x - p1.x, p2.y - p1.y);
    const double along = (chord.x * c.u.x + chord.y * c.u.y) / std::hypot(chord.x, chord.y);
    double stretch = 0.0, excess = 0.0, segment = 0.0;
    ASSERT_TRUE(zrv2_arc_stretch(circle.get(), p1, p2, c.u, 1e-10, stretch));
    ASSERT_TRUE(zrv2_arc_excess(circle.get(), p1, p2, 1e-10, excess));
    ASSERT_TRUE(zrv2_arc_segment_area(circle.get(), p1, p2, segment));
    double value = 0.0;
    ASSERT_TRUE(zrv2_curve_arc_stretch(integrator, round.get(), c.a, c.b, frame_point, c.u, value, 1e-12, 1e-12));
    EXPECT_NEAR(value, stretch, 1e-10) << c.a << " " << c.b;
    EXPECT_EQ(integrator.frame_direction().x, c.u.x);
    ASSERT_TRUE(zrv2_curve_arc_excess(integrator, round.get(), c.a, c.b, frame_point, c.u, value, 1e-12, 1e-12));
    EXPECT_NEAR(value, excess, 1e-10) << c.a << " " << c.b;
    ASSERT_TRUE(zrv2_curve_chord_stretch(integrator, round.get(), c.a, c.b, frame_point, c.u, value, 1e-12, 1e-12));
    EXPECT_NEAR(value, (1.0 - along * along) * arc, 1e-10) << c.a << " " << c.b;
    // The area stretch is the chord's cross share times the segment area over the chord.
    const double cross_share = std::hypot(chord.x, chord.y) * (1.0 - along * along);
    ASSERT_TRUE(zrv2_curve_area_stretch(integrator, round.get(), c.a, c.b, frame_point, c.u, value, 1e-12, 1e-12));
    EXPECT_NEAR(value, cross_share * segment / std::hypot(chord.x, chord.y), 1e-10) << c.a << " " << c.b;
  }
}

// Below the tolerance the measures are 0 and succeed; a missing curve or a length that never settles
// fails with the value 0.
TEST_F(CurveLengthTest, CurveEdgeMeasuresAtTheirLimits) {
  auto e = ellipse(3.0, 1.0);
  ZRV2_loop_segment_integrator integrator(ctx()->curve_length->tables);
  const ZRV2_vector_2d origin(0.0, 0.0), u(0.0, 1.0);
  using Measure = bool (*)(ZRV2_loop_segment_integrator&, ZRV2_geometry*, double, double, const ZRV2_vector_2d&,
                           const ZRV2_vector_2d&, double&, double, double);
  const Measure measures[] = {zrv2_curve_arc_stretch, zrv2_curve_arc_excess, zrv2_curve_chord_stretch,
                              zrv2_curve_area_stretch};
  state.linear_tolerance = 1e-15;
  RestlessEllipse restless(nullptr, ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), 1.0, 1.0, &state, ctx());
  for (Measure m : measures) {
    double value = 7.0;
    // A closed ellipse: the chord vanishes, so does the measure.
    EXPECT_TRUE(m(integrator, e.get(), 0.0, 2.0 * kPi, origin, u, value, 1e-9, 1e-12));
    EXPECT_EQ(value, 0.0);
    value = 7.0;
    EXPECT_TRUE(m(integrator, e.get(), 1.0, 1.0 + 1e-11, origin, u, value, 1e-9, 1e-12));
    EXPECT_EQ(value, 0.0);
    value = 7.0;
    EXPECT_FALSE(m(integrator, nullptr, 0.0, 1.0, origin, u, value, 1e-9, 1e-12));
    EXPECT_EQ(value, 0.0);
  }
  double failed = 7.0;
  EXPECT_FALSE(zrv2_curve_arc_stretch(integrator, &restless, 0.0, 1.0, origin, u, failed, 1e-15, 1e-12));
  EXPECT_EQ(failed, 0.0);
  // The straight edge's stretch keeps the frame and uses the line's own linear tolerance.
  ZRV2_line line(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  state.linear_tolerance = 1e-6;
  double value = 7.0;
  ASSERT_TRUE(integrator.line_stretch(&line, origin, ZRV2_vector_2d(5e-7, 0.0), origin, u, value));
  EXPECT_EQ(value, 0.0);
  EXPECT_EQ(integrator.frame_direction().y, 1.0);
  ASSERT_TRUE(integrator.line_stretch(&line, origin, ZRV2_vector_2d(3.0, 4.0), origin, u, value));
  EXPECT_NEAR(value, 9.0 / 5.0, 1e-15);
}

// The spans of a spline length are shared among tasks in contiguous runs, and either path writes the
// same length for each span, matching an independent quadrature of that span.
TEST_F(CurveLengthTest, SpanLengthsAreTheSameInTurnAndInTasks) {
  struct Split {
    int n, t;
    std::vector<int> firsts;  // of tasks 0 .. t
  };
  const Split splits[] = {{5, 2, {0, 2, 5}}, {33, 8, {0, 4, 8, 12, 16, 20, 24, 28, 33}}, {7, 1, {0, 7}}};
  for (const Split& s : splits) {
    const ZRV2_spline_length_job job{nullptr, 1, 0.0, nullptr, s.n, s.t, 0.0};
    for (int k = 0; k <= s.t; ++k) EXPECT_EQ(zrv2_first_interval_of_task(job, k), s.firsts[static_cast<size_t>(k)]);
  }
  const PlainSpline plain = wave_spline(9, true);
  auto sp = spline(plain);
  const int knots = static_cast<int>(plain.knots.size());
  std::vector<double> in_turn(static_cast<size_t>(3 * knots)), in_tasks(static_cast<size_t>(3 * knots));
  const int n = zrv2_split_at_knots(knots, 0.0, 9.0, 1e-12, plain.knots.data(), in_turn.data());
  ASSERT_EQ(n, 9);
  zrv2_split_at_knots(knots, 0.0, 9.0, 1e-12, plain.knots.data(), in_tasks.data());
  const ZRV2_spline_length_job job{sp.get(), zrv2_spline_gl_order(4, 1), 1e-12, ctx()->curve_length->tables, n, 3,
                                   1e-10};
  ASSERT_EQ(zrv2_measure_intervals_in_turn(job, in_turn.data()), 1);
  g_task_calls = 0;
  ASSERT_EQ(zrv2_run_curve_length_tasks(job, in_tasks.data()), 1);
  EXPECT_EQ(g_task_calls.load(), 1);
  EXPECT_EQ(g_task_count, 3);
  for (int i = 0; i < n; ++i) {
    const double span = plain.length(i, i + 1.0);
    EXPECT_NEAR(in_turn[static_cast<size_t>(3 * i + 2)], span, 1e-6) << i;
    EXPECT_DOUBLE_EQ(in_tasks[static_cast<size_t>(3 * i + 2)], in_turn[static_cast<size_t>(3 * i + 2)]) << i;
  }
  EXPECT_NEAR(zrv2_sum_interval_lengths(n, in_tasks.data()), plain.length(0.0, 9.0), 1e-6);
  // The application declines to run them: the tasks are not finished.
  g_task_mode = TaskMode::OkWithoutRunning;
  EXPECT_EQ(zrv2_run_curve_length_tasks(job, in_tasks.data()), 0);
}

namespace {

// A quarter of the ellipse with radii a >= b by its series in the eccentricity:
// (pi / 2) a (1 - sum over n >= 1 of ((2n - 1)!! / (2n)!!)^2 e^(2n) / (2n - 1)).
double ellipse_quarter_by_series(double a, double b) {
  const double e2 = 1.0 - (b * b) / (a * a);
  double sum = 0.0, ratio = 1.0, power = 1.0;
  for (int n = 1; n < 200000; ++n) {
    ratio *= (2.0 * n - 1.0) / (2.0 * n);
    power *= e2;
    const double term = ratio * ratio * power / (2.0 * n - 1.0);
    sum += term;
    if (term < 1e-17) break;
  }
  return 0.5 * kPi * a * (1.0 - sum);
}

}  // namespace

// Lengths against closed forms: a circle arc (an ellipse with equal radii), straight splines (a
// polyline and a cubic on collinear control points) and ellipse quarters by their series, both by
// the curve-length routine and by the loop integrator.
TEST_F(CurveLengthTest, LengthsMatchClosedForms) {
  struct Case {
    const char* name;
    std::unique_ptr<ZRV2_geometry> curve;
    double a, b;
    double length;
  };
  PlainSpline polyline{2, {0.0, 0.0, 1.0, 2.0, 2.0}, {{0.0, 0.0}, {3.0, 4.0}, {6.0, 8.0}}, {}};
  PlainSpline straight_cubic{4,
                             {0.0, 0.0, 0.0, 0.0, 1.0, 2.0, 2.0, 2.0, 2.0},
                             {{1.0, 1.0}, {2.0, 3.0}, {3.0, 5.0}, {4.0, 7.0}, {5.0, 9.0}},
                             {}};
  std::vector<Case> cases;
  cases.push_back({"circle arc", ellipse(2.0, 2.0), 0.3, 2.0, 2.0 * 1.7});
  cases.push_back({"polyline", spline(polyline), 0.0, 2.0, 10.0});
  cases.push_back({"straight cubic", spline(straight_cubic), 0.0, 2.0, std::hypot(4.0, 8.0)});
  cases.push_back({"ellipse quarter 3:1", ellipse(3.0, 1.0), 0.0, 0.5 * kPi, ellipse_quarter_by_series(3.0, 1.0)});
  cases.push_back({"ellipse quarter 5:4", ellipse(5.0, 4.0), 0.5 * kPi, kPi, ellipse_quarter_by_series(5.0, 4.0)});
  ZRV2_loop_segment_integrator integrator(ctx()->curve_length->tables);
  for (Case& c : cases) {
    double length = 0.0;
    ASSERT_EQ(zrv2_length_between_parameters(c.curve.get(), c.a, c.b, length, 1, 1), 1) << c.name;
    EXPECT_NEAR(length, c.length, 1e-9) << c.name;
    ASSERT_EQ(zrv2_curve_segment_length(integrator, c.curve.get(), c.a, c.b, length, 1e-12, 1e-12), 1) << c.name;
    EXPECT_NEAR(length, c.length, 1e-9) << c.name;
  }
}
