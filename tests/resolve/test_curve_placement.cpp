// Curve placement problems: the circle helpers and re-measure, and the resolvers that place a point,
// a line or a curve against an ellipse from one or two constraints.

#include <cmath>
#include <numbers>
#include <string>

#include "foundation/newton/bound_handler.h"
#include "geometry/curves/curve_math.h"
#include "geometry/curves/ellipse.h"
#include "geometry/objects/geometry.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "resolve/circle_points_curve.h"
#include "resolve/circle_three_points.h"
#include "resolve/curve_placement_support.h"
#include "resolve/curve_problems_ellipse_point.h"
#include "resolve/curve_problems_placement.h"
#include "resolve/curve_rigid_placements.h"
#include "resolve/measure_result.h"
#include "resolve/resolve_record.h"
#include "resolve_fixture.h"

namespace resolve_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// An ellipse answered in closed form: c + a cos u d + b sin u m, m the quarter turn of d; periodic.
class ClosedEllipse : public ZRV2_geometry {
 public:
  ClosedEllipse(V c, double a, double b, V d, ZRV2_solve_state* s, ZRV2_manager_globals* k)
      : ZRV2_geometry(PARAMETRIC, nullptr, s, k, 1), c_(c), d_(d), a_(a), b_(b) {}
  void evaluate(double u, V* p, V* d1, V* d2, int, int) override {
    const V m(-d_.y, d_.x);
    const double cu = std::cos(u), su = std::sin(u);
    if (p != nullptr) *p = V(c_.x + a_ * cu * d_.x + b_ * su * m.x, c_.y + a_ * cu * d_.y + b_ * su * m.y);
    if (d1 != nullptr) *d1 = V(-a_ * su * d_.x + b_ * cu * m.x, -a_ * su * d_.y + b_ * cu * m.y);
    if (d2 != nullptr) *d2 = V(-a_ * cu * d_.x - b_ * su * m.x, -a_ * cu * d_.y - b_ * su * m.y);
  }
  bool limits(double& hi, double& lo) override {
    hi = kTwoPi;
    lo = 0.0;
    return false;
  }
  bool has_bounds() override { return false; }
  double period() override { return kTwoPi; }
  double parameter_tolerance() override { return 1e-13; }
  int limit_handler(ZRV2_SI_bound_handler** out) override {
    if (out != nullptr) *out = nullptr;
    return 0;
  }
  V& ellipse_center(V& out, int) override { return out = c_; }
  V& ellipse_direction(V& out, int) override { return out = d_; }
  double ellipse_major_radius(int) override { return a_; }
  double ellipse_minor_radius(int) override { return b_; }

 private:
  V c_, d_;
  double a_, b_;
};

// A straight parametric curve p + t d, unbounded.
class StraightCurve : public ZRV2_geometry {
 public:
  StraightCurve(V p, V d, ZRV2_solve_state* s, ZRV2_manager_globals* k)
      : ZRV2_geometry(PARAMETRIC, nullptr, s, k, 1), p_(p), d_(d) {}
  void evaluate(double t, V* p, V* d1, V* d2, int, int) override {
    if (p != nullptr) *p = V(p_.x + t * d_.x, p_.y + t * d_.y);
    if (d1 != nullptr) *d1 = d_;
    if (d2 != nullptr) *d2 = V(0.0, 0.0);
  }
  bool limits(double& hi, double& lo) override {
    hi = hi_;
    lo = lo_;
    return bounded_;
  }
  bool has_bounds() override { return bounded_; }
  double parameter_tolerance() override { return 1e-13; }
  int limit_handler(ZRV2_SI_bound_handler** out) override {
    if (out != nullptr) *out = nullptr;
    return 0;
  }
  StraightCurve& bounded(double lo, double hi) {
    bounded_ = true;
    lo_ = lo;
    hi_ = hi;
    return *this;
  }

 private:
  V p_, d_;
  bool bounded_ = false;
  double lo_ = -1e6;
  double hi_ = 1e6;
};

// A straight curve whose limits also bound the Newton solves on it, so that a root beyond an end is
// not reached.
class LimitedStraightCurve : public StraightCurve {
 public:
  LimitedStraightCurve(V p, V d, double lo, double hi, ZRV2_solve_state* s, ZRV2_manager_globals* k)
      : StraightCurve(p, d, s, k), limits_(this, hi, lo) {
    bounded(lo, hi);
  }
  int limit_handler(ZRV2_SI_bound_handler** out) override {
    if (out != nullptr) *out = &limits_;
    return 1;
  }

 private:
  ZRV2_para_limits limits_;
};

// A V with its corner at `at` (the origin unless moved): at + (t, -t) below t = 0, at + (t, t) above.
class CornerCurve : public ZRV2_geometry {
 public:
  CornerCurve(ZRV2_solve_state* s, ZRV2_manager_globals* k) : ZRV2_geometry(PARAMETRIC, nullptr, s, k, 1) {}
  void evaluate(double t, V* p, V* d1, V* d2, int, int side) override {
    const bool upper = side == 1 || (side != 0 && t > 0.0);
    const double k = upper ? 1.0 : -1.0;
    if (p != nullptr) *p = V(at.x + t, at.y + k * t);
    if (d1 != nullptr) *d1 = V(1.0, k);
    if (d2 != nullptr) *d2 = V(0.0, 0.0);
  }
  int discontinuity_count() override { return 1; }
  void discontinuity_data(int, double* parameter, V* point, V* before, V* after, int) override {
    if (parameter != nullptr) *parameter = 0.0;
    if (point != nullptr) *point = at;
    if (before != nullptr) *before = V(1.0, -1.0);
    if (after != nullptr) *after = V(1.0, 1.0);
  }
  double parameter_tolerance() override { return 1e-13; }
  V at{0.0, 0.0};  // the corner
};

double cross_of(const V& p, const V& q) { return p.x * q.y - p.y * q.x; }

class CurvePlacementTest : public ResolveFixture {
 protected:
  // Ellipse about c with radii a (along dir) and b.
  CurvePlacementTest() { state.size_tolerance = 1e-11; }
  std::unique_ptr<ClosedEllipse> ellipse(V c = V(0.0, 0.0), double a = 2.0, double b = 1.0, V dir = V(1.0, 0.0)) {
    return std::make_unique<ClosedEllipse>(c, a, b, dir, &state, ctx());
  }
  // DISTANCE data with a help point on `curve` at parameter t (the start of the solves).
  std::unique_ptr<ZRV2_one_dimension_point> on_curve(ZRV2_geometry* curve, ZRV2_geometry* other, double t,
                                                     int half_space = 0) {
    auto d = std::make_unique<ZRV2_one_dimension_point>(nullptr, nullptr, DISTANCE, ctx(), curve, 0, other);
    d->set_help_parameter_on(curve, t);
    if (half_space != 0) d->set_alignment_attribute(half_space, 1, 0);
    return d;
  }
  // The same with the help parameter written as the positions before the solve step (phase 1) left it
  // at t1 and as the step has it now (the fixture's phase) at t2.
  std::unique_ptr<ZRV2_one_dimension_point> on_curve_phases(ZRV2_geometry* curve, ZRV2_geometry* other, double t1,
                                                            double t2) {
    auto d = std::make_unique<ZRV2_one_dimension_point>(nullptr, nullptr, DISTANCE, ctx(), curve, 0, other);
    const int phase = state.phase;
    state.phase = 1;
    d->set_help_parameter_on(curve, t1);
    state.phase = phase;
    d->help_point_on(curve)->set_current_parameter(&state, t2);
    return d;
  }
  // A point starting at `at` held on the curves c1 and c2 (offsets 0), the help points starting at
  // t1 and t2, placed by the point-curve-curve resolver into `t`.
  struct OnTwoCurves {
    std::unique_ptr<ZRV2_point> a;
    std::unique_ptr<ZRV2_one_dimension_point> d1, d2;
    ZRV2_transform_2d t;
    int result = 0;
  };
  std::unique_ptr<OnTwoCurves> place_on_two_curves(ZRV2_geometry* c1, ZRV2_geometry* c2, V at, double t1, double t2) {
    auto out = std::make_unique<OnTwoCurves>();
    out->a = point(at.x, at.y);
    out->d1 = on_curve(c1, out->a.get(), t1);
    out->d2 = on_curve(c2, out->a.get(), t2);
    ZRV2_resolve_record r1(out->a.get(), c1, out->d1.get(), 1, 0.0, nullptr);
    ZRV2_resolve_record r2(out->a.get(), c2, out->d2.get(), 1, 0.0, nullptr);
    out->result = r1.place_point_curve_curve(&r2, 0, out->t);
    return out;
  }
  static double help(ZRV2_dimension_data* d, ZRV2_geometry* curve) {
    double t = -99.0;
    d->help_parameter_on(curve, &t);
    return t;
  }
  static V on_ellipse(double u, double a = 2.0, double b = 1.0) { return V(a * std::cos(u), b * std::sin(u)); }
  static double ellipse_residual(const V& p, double a = 2.0, double b = 1.0) {
    return p.x * p.x / (a * a) + p.y * p.y / (b * b) - 1.0;
  }
};

// ---- helpers ----

TEST_F(CurvePlacementTest, CircleCircleIntersectionCases) {
  struct Case {
    V c1;
    double r1;
    V c2;
    double r2;
    int count;
    V first;
  };
  const double tol = 1e-6;
  const Case cases[] = {
      {V(0, 0), 1.0, V(0, 0), 1.0, -1, V(0, 0)},                // coincident
      {V(1, 1), 0.0, V(1, 1), 0.0, 1, V(1, 1)},                 // two points at one place
      {V(0, 0), 1.0, V(3, 0), 2.0, 1, V(1, 0)},                 // touching outside
      {V(0, 0), 5.0, V(1, 0), 1.0, 0, V(0, 0)},                 // small inside large
      {V(0, 0), 1.0, V(5, 0), 1.0, 0, V(0, 0)},                 // apart
      {V(0, 0), 2.0, V(2, 0), 2.0, 2, V(1, -std::sqrt(3.0))},   // crossing
      {V(0, 0), -2.0, V(2, 0), 2.0, 2, V(1, -std::sqrt(3.0))},  // radii taken absolute
  };
  for (const Case& c : cases) {
    V p1, p2;
    EXPECT_EQ(zrv2_circle_circle_intersection(c.c1, c.r1, c.c2, c.r2, p1, p2, tol), c.count);
    if (c.count > 0) expect_near(p1, c.first.x, c.first.y, 1e-9);
  }
  // The larger circle comes first whatever the argument order: the touching point lies at its radius.
  V p1, p2;
  ASSERT_EQ(zrv2_circle_circle_intersection(V(3, 0), 2.0, V(0, 0), 1.0, p1, p2, tol), 1);
  expect_near(p1, 1.0, 0.0);
}

TEST_F(CurvePlacementTest, CircleTangentPointsFromAnOutsidePoint) {
  V a, b;
  EXPECT_EQ(zrv2_circle_tangent_points(V(0, 0), 1.0, V(2, 0), a, b, 1e-15, 1e-9), 2);
  // Touching points at 60 degrees: their radius is perpendicular to the tangent through X.
  for (const V& p : {a, b}) {
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-12);
    EXPECT_NEAR(p.x * (2.0 - p.x) + p.y * (0.0 - p.y), 0.0, 1e-12);
  }
  EXPECT_NEAR(a.y, -b.y, 1e-12);
  EXPECT_EQ(zrv2_circle_tangent_points(V(0, 0), 1.0, V(0.5, 0), a, b, 1e-15, 1e-9), 0);
  EXPECT_EQ(zrv2_circle_tangent_points(V(0, 0), 1.0, V(1, 0), a, b, 1e-15, 1e-9), 1);
  expect_near(a, 1.0, 0.0);
  EXPECT_EQ(zrv2_circle_tangent_points(V(3, 4), 0.0, V(1, 0), a, b, 1e-15, 1e-9), 1);
  expect_near(b, 3.0, 4.0);
}

TEST_F(CurvePlacementTest, OffsetPointCheckGradesTheMiss) {
  auto e = ellipse();
  const double sigma = state.size_tolerance;
  const double lambda = lin();
  ASSERT_GT(lambda, sigma);
  // The offset point at u = 0, offset 0.5 outward (perp of the tangent (0, 1) is (1, 0)): (2.5, 0).
  struct Case {
    double miss;
    int grade;
  };
  for (const Case& c : {Case{0.5 * sigma, 2}, Case{0.5 * lambda, 1}, Case{2.0 * lambda, 0}}) {
    EXPECT_EQ(zrv2_offset_point_check(e.get(), 0.0, 2, 0.5, V(0.0, 0.0), 2.5 + c.miss), c.grade) << c.miss;
  }
}

TEST_F(CurvePlacementTest, PointDistanceProblemTolerancesScaleWithTheDistance) {
  auto e = ellipse();
  const double sigma = state.size_tolerance;
  const double lambda = lin();
  ZRV2_pp_ppa_data zero(e.get(), V(0, 0), V(0, 0), 0.0, 0.0);
  EXPECT_DOUBLE_EQ(zero.convergence_tolerance(), sigma * sigma);
  EXPECT_DOUBLE_EQ(zero.acceptance_tolerance(), lambda * lambda);
  ZRV2_pp_ppa_data far(e.get(), V(0, 0), V(0, 0), 1000.0, 0.0);
  EXPECT_DOUBLE_EQ(far.acceptance_tolerance(), 2000.0 * lambda);
  // Strict comparison: a residual exactly at the tolerance is not converged.
  EXPECT_EQ(far.is_acceptable(2000.0 * lambda), 0);
  EXPECT_EQ(far.is_acceptable(1999.0 * lambda), 1);
}

TEST_F(CurvePlacementTest, ThreePointChiralityAndParameterRanges) {
  struct Case {
    V p1, p2;
    int code;
  };
  const Case cases[] = {{V(1, 0), V(2, 0), 4}, {V(1, 0), V(-3, 0), 4}, {V(1, 0), V(0, 1), 2}, {V(1, 0), V(0, -1), 1}};
  for (const Case& c : cases) EXPECT_EQ(zrv2_three_point_chirality(c.p1, c.p2, V(0, 0), 1e-9), c.code);

  StraightCurve a(V(0, 0), V(1, 0), &state, ctx());
  StraightCurve b(V(5, 5), V(0, 1), &state, ctx());
  EXPECT_EQ(zrv2_same_parameter_range(&a, &b), -1);  // unbounded
  a.bounded(0.0, 2.0);
  EXPECT_EQ(zrv2_same_parameter_range(&a, &b), -1);  // bounded differently
  b.bounded(0.0, 2.0);
  EXPECT_EQ(zrv2_same_parameter_range(&a, &b), 0);
  b.bounded(0.0, 2.5);
  EXPECT_EQ(zrv2_same_parameter_range(&a, &b), -1);
  // A curve that is not an offset never runs reversed.
  EXPECT_EQ(zrv2_offset_runs_reversed(&a, 1.0), 0);
}

TEST_F(CurvePlacementTest, CornerTestsFindPositionsOnTheCornerArc) {
  CornerCurve curve(&state, ctx());
  ZRV2_discontinuity corner(&curve, 1);
  // A point at offset 1 on the outer side of the V and at distance d1 from Q: it must lie on the arc
  // about the corner inside the normal fan.
  const V x(0.3, -std::sqrt(1.0 - 0.09));
  const V q(0.5, -3.0);
  const double d1 = std::hypot(x.x - q.x, x.y - q.y);
  ZRV2_pp_ppa_data points(&curve, q, V(0, 0), d1, 1.0);
  V found;
  EXPECT_EQ(points.found_at_corner(&found), 0);
  ASSERT_EQ(points.bound_feasible(&corner, 1, 0), 1);
  ASSERT_EQ(points.found_at_corner(&found), 1);
  expect_near(found, x.x, x.y, 1e-9);
  // The same point from a horizontal line at its height.
  ZRV2_pp_lpa_data line_point(&curve, V(0.0, x.y), V(1.0, 0.0), V(0, 0), 0.0, 1.0);
  ASSERT_EQ(line_point.bound_feasible(&corner, 1, 0), 1);
  line_point.found_at_corner(&found);
  EXPECT_NEAR(std::hypot(found.x, found.y), 1.0, 1e-9);
  EXPECT_NEAR(found.y, x.y, 1e-9);
  // A direction between the two one-sided tangents is a tangent at the corner; one outside is not.
  ZRV2_l_pa_translate_data inside(&curve, V(1.0, 0.2));
  ZRV2_l_pa_translate_data outside(&curve, V(0.2, 1.0));
  EXPECT_EQ(inside.bound_feasible(&corner, 1, 0), 1);
  EXPECT_EQ(outside.bound_feasible(&corner, 1, 0), 0);
}

TEST_F(CurvePlacementTest, TwoCurveProblemSolvesTheOtherCurveAtAHeldCorner) {
  CornerCurve held(&state, ctx());
  ZRV2_discontinuity corner(&held, 1);
  const double y = -std::sqrt(1.0 - 0.09);
  StraightCurve free_curve(V(0.0, y), V(1.0, 0.0), &state, ctx());
  // A1 on the straight curve, A2 = A1 at offset 1 from the V: on the corner arc at x = 0.3.
  ZRV2_pp_papa_data problem(&free_curve, &held, V(0, 0), 0.0, 1.0);
  double u = 0.5;
  ASSERT_EQ(problem.root_at_v_discontinuity(u, &corner), 1);
  EXPECT_NEAR(u, 0.3, 1e-8);
  V found;
  ASSERT_EQ(problem.found_at_corner(&found), 1);
  expect_near(found, 0.3, y, 1e-8);
  // Too far from the corner for the offset arc: nothing, u unchanged.
  StraightCurve far_curve(V(0.0, -3.0), V(1.0, 0.0), &state, ctx());
  ZRV2_pp_papa_data far(&far_curve, &held, V(0, 0), 0.0, 1.0);
  double v = 0.5;
  EXPECT_EQ(far.root_at_v_discontinuity(v, &corner), 0);
  EXPECT_DOUBLE_EQ(v, 0.5);
  EXPECT_EQ(far.found_at_corner(&found), 0);
}

TEST_F(CurvePlacementTest, TwoCurveLineProblemSolvesTheOtherCurveAtAHeldCorner) {
  CornerCurve held(&state, ctx());
  ZRV2_discontinuity corner(&held, 1);
  StraightCurve top(V(0.0, 1.0), V(1.0, 0.0), &state, ctx());
  // The tangent line y = 1 of the straight curve passes at signed distance -1 from the corner, and its
  // direction lies between the corner's one-sided tangents.
  ZRV2_ll_papa_data near(&top, &held, 0.0, -1.0);
  double u = 0.5;
  ASSERT_EQ(near.root_at_v_discontinuity(u, &corner), 1);
  V point, direction;
  ASSERT_EQ(near.found_at_corner(&point, &direction), 1);
  expect_near(direction, 1.0, 0.0, 1e-12);
  EXPECT_NEAR(point.y, 1.0, 1e-12);
  // At signed distance +1 the line would have to lie below the corner: no solution.
  ZRV2_ll_papa_data wrong_side(&top, &held, 0.0, 1.0);
  u = 0.5;
  EXPECT_EQ(wrong_side.root_at_v_discontinuity(u, &corner), 0);
  EXPECT_DOUBLE_EQ(u, 0.5);
}

// The line through K (a corner of another curve, mean tangent w) at distance 1 from K that touches
// the solved curve at its own corner: the first accepted touching direction is kept with its point. A
// later corner test that accepts nothing leaves both as they were.
TEST_F(CurvePlacementTest, LineCornerTestKeepsItsFindingsWhenALaterTestFails) {
  CornerCurve solved(&state, ctx());
  const V k(-4.0, 0.0);
  ZRV2_ll_ppa2_data line(&solved, k, V(1.0, 0.0), 1.0, 0.0);
  ZRV2_discontinuity corner(&solved, 1);
  ASSERT_EQ(line.bound_feasible(&corner, 1, 0), 1);
  V point, direction;
  ASSERT_EQ(line.found_at_corner(&point, &direction), 1);
  // Tangent from K to the unit circle about the corner (0, 0), leaving between the corner's tangents.
  EXPECT_NEAR(direction.x, std::sqrt(15.0) / 4.0, 1e-12);
  EXPECT_NEAR(direction.y, 0.25, 1e-12);
  EXPECT_NEAR(std::fabs(direction.x * (point.y - k.y) - direction.y * (point.x - k.x)), 1.0, 1e-12);
  // The corner far above K: every touching direction leaves outside the corner's tangents.
  solved.at = V(0.0, 10.0);
  ZRV2_discontinuity high(&solved, 1);
  EXPECT_EQ(line.bound_feasible(&high, 1, 0), 0);
  V point_after, direction_after;
  ASSERT_EQ(line.found_at_corner(&point_after, &direction_after), 1);
  EXPECT_EQ(direction_after.x, direction.x);
  EXPECT_EQ(direction_after.y, direction.y);
  EXPECT_EQ(point_after.x, point.x);
  EXPECT_EQ(point_after.y, point.y);
}

// The relax switch of each placement problem: set where the residual's root is a near double root
// (the curve meets its target tangentially), after which an iterate within the acceptance tolerance
// counts as converged; left clear elsewhere. Curve points are given directly.
TEST_F(CurvePlacementTest, RelaxSwitchesFireAtTangentialRoots) {
  StraightCurve curve(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  const zrv2_curves::Tolerances tl = zrv2_curves::tolerances_of(&curve);
  ASSERT_LT(tl.tol, tl.lin);
  const double between = 0.5 * (tl.tol + tl.lin);  // acceptable, not converged unless relaxed
  auto at = [](double t, V c, V d1, V d2) {
    ZRV2_curve_point p;
    p.parameter = t;
    p.point = c;
    p.d1 = d1;
    p.d2 = d2;
    return p;
  };
  const V x(1.0, 0.0), y(0.0, 1.0), bend(0.0, 0.1), none(0.0, 0.0);
  double f = 0.0, df = 0.0;
  {
    SCOPED_TRACE("line at a distance from Q and an offset from the curve");
    ZRV2_ll_ppa_data touching(&curve, none, -1.0, 0.0);  // f = 0 at C = (0, 1) with C - Q across T
    touching.evaluate_at(at(0.7, y, x, bend), f, df);
    EXPECT_EQ(touching.relaxed(), 1);
    EXPECT_EQ(touching.relax_parameter(), 0.7);
    EXPECT_EQ(touching.is_converged(between), 1);
    ZRV2_ll_ppa_data far(&curve, none, 5.0, 0.0);  // the same point, f not acceptable: no test
    far.evaluate_at(at(0.7, y, x, bend), f, df);
    EXPECT_EQ(far.relaxed(), 0);
    EXPECT_EQ(far.is_converged(between), 0);
    ZRV2_ll_ppa_data on_q(&curve, none, 0.0, 0.0);  // the curve point on Q: set at once
    on_q.evaluate_at(at(0.2, none, x, bend), f, df);
    EXPECT_EQ(on_q.relaxed(), 1);
    ZRV2_ll_ppa_data along(&curve, V(-1.0, 0.0), 0.0, 0.0);  // C - Q along T
    along.evaluate_at(at(0.2, none, x, bend), f, df);
    EXPECT_EQ(along.relaxed(), 0);
  }
  {
    SCOPED_TRACE("line through the corner of another curve");
    ZRV2_ll_ppa2_data across(&curve, none, x, -1.0, 0.0);
    across.evaluate_at(at(0.4, y, x, bend), f, df);
    EXPECT_EQ(across.relaxed(), 1);
    EXPECT_EQ(across.is_converged(between), 1);
    ZRV2_ll_ppa2_data along(&curve, none, x, -1.0, 0.0);
    along.evaluate_at(at(0.4, x, x, bend), f, df);
    EXPECT_EQ(along.relaxed(), 0);
  }
  {
    SCOPED_TRACE("point at a distance from Q on the curve's offset");
    ZRV2_pp_ppa_data across(&curve, none, none, 1.0, 0.5);
    EXPECT_EQ(across.evaluate_at(at(0.3, y, x, bend), f, df), 1);
    EXPECT_EQ(across.relaxed(), 1);
    EXPECT_EQ(across.recorded_parameter(), 0.3);
    ZRV2_pp_ppa_data along(&curve, none, none, 1.0, 0.5);
    along.evaluate_at(at(0.3, V(2.0, 0.0), x, bend), f, df);
    EXPECT_EQ(along.relaxed(), 0);
    // On Q with no offset: degenerate, the evaluation fails and the parameter is kept.
    ZRV2_pp_ppa_data on_q(&curve, none, none, 1.0, 0.0);
    EXPECT_EQ(on_q.evaluate_at(at(0.9, none, x, bend), f, df), 0);
    EXPECT_EQ(on_q.degenerate(), 1);
    EXPECT_EQ(on_q.recorded_parameter(), 0.9);
  }
  {
    SCOPED_TRACE("point at a distance from a line on the curve's offset");
    // f = cross(C - P, w) - d1 = 0 at C = (0, 1) with d1 = -1; the tangent along w: an extremum there.
    ZRV2_pp_lpa_data parallel(&curve, none, x, none, -1.0, 0.0);
    parallel.evaluate_at(at(0.6, y, x, y), f, df);
    EXPECT_EQ(parallel.relaxed(), 1);
    EXPECT_EQ(parallel.relax_parameter(), 0.6);
    EXPECT_EQ(parallel.is_converged(between), 1);
    ZRV2_pp_lpa_data crossing(&curve, none, x, none, -1.0, 0.0);
    crossing.evaluate_at(at(0.6, y, V(1.0, 1.0), y), f, df);
    EXPECT_EQ(crossing.relaxed(), 0);
    EXPECT_EQ(crossing.is_converged(between), 0);
  }
  ZRV2_nr2_eval r;
  {
    SCOPED_TRACE("point on two offset curves");
    ZRV2_pp_papa_data tangent(&curve, &curve, none, 0.0, 0.0);
    tangent.evaluate_at(at(0.1, none, x, bend), at(0.8, y, x, bend), r);
    EXPECT_EQ(tangent.relaxed(), 1);
    EXPECT_EQ(tangent.relax_u(), 0.1);
    EXPECT_EQ(tangent.relax_v(), 0.8);
    ZRV2_pp_papa_data crossing(&curve, &curve, none, 0.0, 0.0);
    crossing.evaluate_at(at(0.1, none, x, bend), at(0.8, y, y, bend), r);
    EXPECT_EQ(crossing.relaxed(), 0);
  }
  {
    SCOPED_TRACE("line tangent to two offset curves");
    ZRV2_ll_papa_data across(&curve, &curve, 0.0, 0.0);
    across.evaluate_at(at(0.1, none, x, bend), at(0.8, y, x, bend), r);
    EXPECT_EQ(across.relaxed(), 1);
    EXPECT_EQ(across.relax_u(), 0.1);
    EXPECT_EQ(across.relax_v(), 0.8);
    ZRV2_ll_papa_data along(&curve, &curve, 0.0, 0.0);
    along.evaluate_at(at(0.1, none, x, bend), at(0.8, x, x, bend), r);
    EXPECT_EQ(along.relaxed(), 0);
  }
}

// The point-distance problem tests r^2 - d1^2 against max(2 |d1| tol, tol^2), strictly; the corner
// solves hand it a signed offset as d1, which used to leave a negative d1 with tol^2 only.
TEST_F(CurvePlacementTest, SquaredDistanceTolerancesFollowTheDistance) {
  StraightCurve curve(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  const zrv2_curves::Tolerances tl = zrv2_curves::tolerances_of(&curve);
  for (const double d1 : {1000.0, -1000.0, 0.0}) {
    SCOPED_TRACE(d1);
    ZRV2_pp_ppa_data problem(&curve, V(0.0, 0.0), V(0.0, 0.0), d1, 0.5);
    const double converge = std::max(2.0 * std::fabs(d1) * tl.tol, tl.tol * tl.tol);
    const double accept = std::max(2.0 * std::fabs(d1) * tl.lin, tl.lin * tl.lin);
    EXPECT_EQ(problem.is_converged(0.5 * converge), 1);
    EXPECT_EQ(problem.is_converged(converge), 0);  // strict
    EXPECT_EQ(problem.is_acceptable(0.5 * accept), 1);
    EXPECT_EQ(problem.is_acceptable(-0.5 * accept), 1);
    EXPECT_EQ(problem.is_acceptable(accept), 0);
  }
}

// ---- two-constraint resolvers ----

TEST_F(CurvePlacementTest, PointAtADistanceFromAPointAndOnAnEllipse) {
  auto e = ellipse();
  auto q = point(0.0, 0.0);
  auto a = point(3.0, 2.0);
  auto data = on_curve(e.get(), a.get(), 0.7);
  ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 1.5, nullptr);
  ZRV2_resolve_record r2(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r1.place_point_point_curve(&r2, 0, t), 2);
  const V p = moved(t, 3.0, 2.0);
  // x^2 + y^2 = 2.25 on x^2/4 + y^2 = 1: the first-quadrant root from the start.
  EXPECT_NEAR(p.x, std::sqrt(5.0 / 3.0), 1e-7);
  EXPECT_NEAR(p.y, std::sqrt(2.25 - 5.0 / 3.0), 1e-7);
  const double u = help(data.get(), e.get());
  expect_near(on_ellipse(u), p.x, p.y, 1e-7);
}

// Two moved points of one body: A1 at distance 1 from Q, A2 on the ellipse's offset 0.5 outward.
// Selector 0 keeps the first root found from the start. Selectors 1 and 2 ask for the side
// U = cross(unit(Q - A1), unit(C(t) - A1)) of the curve point seen from the moved A1: negative for 1,
// positive for 2; for the selector that rejects the first root, its mirror across the closest
// approach to Q is taken (the stored help parameter, here the start itself, led back to the first
// root). Placing again, now with the root written as the help parameter, gives the same point: the
// two compute passes agree.
TEST_F(CurvePlacementTest, PointAtAnOffsetFromAnEllipseWithARigidPartnerTakesTheSideTheSelectorAsks) {
  std::vector<V> roots;
  for (const int code : {0, 1, 2}) {
    SCOPED_TRACE(code);
    auto e = ellipse();
    auto q = point(0.0, 3.0);
    auto a1 = point(5.0, 1.0);
    auto a2 = point(5.0, 0.0);
    auto data = on_curve(e.get(), a2.get(), 1.4);
    for (int pass = 0; pass < 2; ++pass) {
      SCOPED_TRACE(pass);
      ZRV2_resolve_record r1(a1.get(), q.get(), nullptr, 1, 1.0, nullptr);
      ZRV2_resolve_record r2(a2.get(), e.get(), data.get(), 1, 0.5, nullptr);
      ZRV2_transform_2d t;
      ASSERT_GT(r1.place_point_point_curve(&r2, code, t), 0);
      const V p1 = moved(t, 5.0, 1.0);
      const V p2 = moved(t, 5.0, 0.0);
      EXPECT_NEAR(std::hypot(p1.x, p1.y - 3.0), 1.0, 1e-7);
      const double u = help(data.get(), e.get());
      const V c = on_ellipse(u);
      const V d(-2.0 * std::sin(u), std::cos(u));
      const double s = std::hypot(d.x, d.y);
      expect_near(p2, c.x + 0.5 * d.y / s, c.y - 0.5 * d.x / s, 1e-7);
      const V to_q(0.0 - p1.x, 3.0 - p1.y);
      const V to_c(c.x - p1.x, c.y - p1.y);
      const double side = cross_of(to_q, to_c) / (std::hypot(to_q.x, to_q.y) * std::hypot(to_c.x, to_c.y));
      if (code != 0) {
        EXPECT_GT(code == 1 ? -side : side, 0.0) << "side " << side;
      }
      if (pass == 0) roots.push_back(p2);
      else expect_near(p2, roots.back().x, roots.back().y, 1e-9);
    }
  }
  ASSERT_EQ(roots.size(), 3u);
  // The first root stands for one of the two selectors; the other takes its mirror.
  const double to_first[2] = {std::hypot(roots[1].x - roots[0].x, roots[1].y - roots[0].y),
                              std::hypot(roots[2].x - roots[0].x, roots[2].y - roots[0].y)};
  EXPECT_LT(std::min(to_first[0], to_first[1]), 1e-9);
  EXPECT_GT(std::max(to_first[0], to_first[1]), 1e-3);
}

TEST_F(CurvePlacementTest, NoPointAtTheDistanceLeavesEverythingUnchanged) {
  auto e = ellipse();
  auto q = point(0.0, 0.0);
  auto a = point(3.0, 2.0);
  auto data = on_curve(e.get(), a.get(), 0.7);
  ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 5.0, nullptr);  // beyond the major radius
  ZRV2_resolve_record r2(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r1.place_point_point_curve(&r2, 0, t), 0);
  expect_near(moved(t, 3.0, 2.0), 3.0, 2.0, 0.0);
  EXPECT_DOUBLE_EQ(help(data.get(), e.get()), 0.7);
}

TEST_F(CurvePlacementTest, PointOnALineAndOnAnEllipseFollowsTheStart) {
  auto e = ellipse();
  auto l = line(0.0, 0.5, 1.0, 0.0);
  for (const double start : {0.5, 2.6}) {
    auto a = point(0.0, -3.0);
    auto data = on_curve(e.get(), a.get(), start);
    ZRV2_resolve_record r1(a.get(), l.get(), nullptr, 1, 0.0, nullptr);
    ZRV2_resolve_record r2(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_point_line_curve(&r2, 0, t), 2) << start;
    const V p = moved(t, 0.0, -3.0);
    EXPECT_NEAR(p.y, 0.5, 1e-7);
    EXPECT_NEAR(p.x, (start < 1.5 ? 1.0 : -1.0) * std::sqrt(3.0), 1e-7);
  }
}

TEST_F(CurvePlacementTest, LineThroughAPointTangentToAnEllipse) {
  auto e = ellipse();
  auto q = point(4.0, 0.0);
  auto a = line(0.0, 5.0, 1.0, 0.0);
  auto data = on_curve(e.get(), a.get(), 1.2);
  ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record r2(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  ASSERT_EQ(r1.place_line_point_curve(&r2, 0, t), 2);
  const V p = moved(t, 0.0, 5.0);
  const V w = turned(t, 1.0, 0.0);
  // The tangent at u = pi/3 passes through (4, 0): it touches at (1, sqrt(3)/2).
  EXPECT_NEAR(help(data.get(), e.get()), std::numbers::pi / 3.0, 1e-7);
  EXPECT_NEAR(w.x * (0.0 - p.y) - w.y * (4.0 - p.x), 0.0, 1e-7);
  EXPECT_NEAR(w.x * (std::sqrt(3.0) / 2.0 - p.y) - w.y * (1.0 - p.x), 0.0, 1e-7);
}

// The line through (4, 0) held by one of its lines and tangent to the ellipse by another: the second
// line is the first (y = 5) or runs 1 above it, possibly turned by less than the angular resolution.
// The selector or the second record's explicit alignment picks the sense the placed line runs in.
TEST_F(CurvePlacementTest, LineThroughAPointTangentToAnEllipseByASecondLine) {
  const double alpha = zrv2_angular_resolution(ctx());
  const double eps = zrv2_relative_tolerance(ctx());
  const std::uint32_t kExplicit = ZRV2_dimension_data::kAlignmentSpecified;
  const std::uint32_t kAgree = ZRV2_dimension_data::kDirectionsAgree;
  struct Case {
    const char* what;
    double above;  // where the second line runs over the first (0: the same line)
    double tilt;   // its turn from the first
    int code;
    std::uint32_t flags;  // of the curve record's data
    int result;
    double sense;  // the placed line's direction against the curve's tangent at the root
  };
  const Case cases[] = {
      {"one line", 0.0, 0.0, 0, 0u, 2, 1.0},
      {"one line, selector 2", 0.0, 0.0, 2, 0u, 2, -1.0},
      {"one line, selector 3", 0.0, 0.0, 3, 0u, 2, -1.0},
      {"one line, explicitly aligned, selector 2", 0.0, 0.0, 2, kExplicit | kAgree, 2, 1.0},
      {"one line, explicitly opposed", 0.0, 0.0, 0, kExplicit, 2, -1.0},
      {"second line 1 above", 1.0, 0.0, 0, 0u, 2, 1.0},
      {"second line 1 above, selector 2", 1.0, 0.0, 2, 0u, 2, -1.0},
      {"second line parallel within the angular resolution only", 1.0, std::sqrt(alpha * eps), 0, 0u, 1, 1.0},
  };
  ASSERT_GT(cases[7].tilt, 10.0 * eps);
  ASSERT_LT(cases[7].tilt, 0.1 * alpha);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto e = ellipse();
    auto q = point(4.0, 0.0);
    auto a1 = line(0.0, 5.0, 1.0, 0.0);
    auto a2 = line(0.0, 5.0 + c.above, std::cos(c.tilt), std::sin(c.tilt));
    ZRV2_line* second = c.above == 0.0 ? a1.get() : a2.get();
    auto data = on_curve(e.get(), second, 1.2);
    data->set_flag(c.flags);
    ZRV2_resolve_record r1(a1.get(), q.get(), nullptr, 1, 0.0, nullptr);
    ZRV2_resolve_record r2(second, e.get(), data.get(), 1, 0.0, nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_line_point_curve(&r2, c.code, t), c.result);
    // The first line passes through the point.
    const V p1 = moved(t, 0.0, 5.0);
    const V w = turned(t, 1.0, 0.0);
    EXPECT_NEAR(cross_of(w, V(4.0 - p1.x, 0.0 - p1.y)), 0.0, 1e-7);
    // The second line touches the ellipse: its offset h along the unit normal n has h^2 = a^2 nx^2 + b^2 ny^2.
    const V p2 = moved(t, 0.0, 5.0 + c.above);
    const V n(-w.y, w.x);
    const double h = n.x * p2.x + n.y * p2.y;
    EXPECT_NEAR(h * h, 4.0 * n.x * n.x + n.y * n.y, 1e-6);
    const double u = help(data.get(), e.get());
    const V tangent(-2.0 * std::sin(u), std::cos(u));
    EXPECT_NEAR((w.x * tangent.x + w.y * tangent.y) / std::hypot(tangent.x, tangent.y), c.sense, 1e-7);
  }
}

TEST_F(CurvePlacementTest, LineThroughAPointOnAStraightCurveTakesTheFootOfThePoint) {
  StraightCurve curve(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  auto q = point(3.0, 0.0);
  auto a = line(0.0, 5.0, 1.0, 0.2);
  auto data = on_curve(&curve, a.get(), 1.0);
  ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record r2(a.get(), &curve, data.get(), 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  ASSERT_GT(r1.place_line_point_curve(&r2, 0, t), 0);
  const V p = moved(t, 0.0, 5.0);
  const V w = turned(t, 1.0, 0.2);
  EXPECT_NEAR(p.y, 0.0, 1e-9);
  EXPECT_NEAR(w.y, 0.0, 1e-9);
  EXPECT_NEAR(help(data.get(), &curve), 3.0, 1e-7);
}

TEST_F(CurvePlacementTest, PointAtADistanceFromACurveEndRestartsInsideTheCurve) {
  // Q is an end of the bounded curve y = 0, x in [0, 10]; the point must lie on the curve at distance 1
  // from Q. The solve starts on Q itself and stops there (degenerate); the restart steps away from
  // the end, into the curve, so the root inside the curve is found and not the one beyond the end.
  const struct { double end, inside; } cases[] = {{10.0, 9.0}, {0.0, 1.0}};
  for (const auto& c : cases) {
    StraightCurve curve(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
    curve.bounded(0.0, 10.0);
    auto q = point(c.end, 0.0);
    // Straight above Q: the solve starts at the foot of the point, on Q.
    auto a = point(c.end, 3.0);
    auto data = on_curve(&curve, a.get(), c.end);
    ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 1.0, nullptr);
    ZRV2_resolve_record r2(a.get(), &curve, data.get(), 1, 0.0, nullptr);
    ZRV2_transform_2d t;
    ASSERT_GT(r1.place_point_point_curve(&r2, 0, t), 0) << c.end;
    expect_near(moved(t, c.end, 3.0), c.inside, 0.0, 1e-7);
    EXPECT_NEAR(help(data.get(), &curve), c.inside, 1e-7) << c.end;
  }
}

TEST_F(CurvePlacementTest, PointOnAStraightStretchAlongTheLineGoesToItsFoot) {
  // The curve runs along the line: every parameter satisfies both constraints, and the point takes
  // its own foot rather than the parameter stored in its help point.
  StraightCurve curve(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto a = point(3.0, 2.0);
  auto data = on_curve(&curve, a.get(), 7.0);
  ZRV2_resolve_record r1(a.get(), l.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record r2(a.get(), &curve, data.get(), 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  ASSERT_GT(r1.place_point_line_curve(&r2, 0, t), 0);
  expect_near(moved(t, 3.0, 2.0), 3.0, 0.0, 1e-7);
  EXPECT_NEAR(help(data.get(), &curve), 3.0, 1e-7);
}

// A line that meets a bounded curve only at one of its ends: the end point is taken; a line that
// meets only the curve's continuation beyond an end places nothing and leaves the point.
TEST_F(CurvePlacementTest, PointOnALineAndABoundedCurveTakesTheEndOnTheLine) {
  struct Case {
    const char* name;
    double lx, ly, dx, dy;  // the line
    double start;
    int placed;
    double t;  // the end taken
  };
  const Case cases[] = {
      {"the upper end", 0.0, 10.0, 1.0, 0.0, 3.0, 1, 10.0},
      {"the lower end", 0.0, 0.0, 1.0, -1.0, 7.0, 1, 0.0},
      {"beyond the upper end", 0.0, 12.0, 1.0, 0.0, 3.0, 0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LimitedStraightCurve curve(V(0.0, 0.0), V(1.0, 1.0), 0.0, 10.0, &state, ctx());
    auto l = line(c.lx, c.ly, c.dx, c.dy);
    auto a = point(2.0, 5.0);
    auto data = on_curve(&curve, a.get(), c.start);
    ZRV2_resolve_record r1(a.get(), l.get(), nullptr, 1, 0.0, nullptr);
    ZRV2_resolve_record r2(a.get(), &curve, data.get(), 1, 0.0, nullptr);
    ZRV2_transform_2d t;
    const int result = r1.place_point_line_curve(&r2, 0, t);
    if (c.placed == 0) {
      EXPECT_EQ(result, 0);
      expect_near(moved(t, 2.0, 5.0), 2.0, 5.0, 0.0);
      continue;
    }
    ASSERT_GT(result, 0);
    expect_near(moved(t, 2.0, 5.0), c.t, c.t, 1e-9);
    EXPECT_NEAR(help(data.get(), &curve), c.t, 1e-9);
  }
}

TEST_F(CurvePlacementTest, PointOnTwoBoundedCurvesCrossingAtAGrazingAngleIsPlacedExactly) {
  // Two bounded straight curves crossing at (5, 0) at an angle small enough to relax the problem:
  // the crossing is still solved exactly, so the placement is graded 2 (there is no parallel-tangent
  // point for the turning-point step to fall back to).
  const double angle = 0.05 * std::sqrt(2.0 * lin());
  StraightCurve c1(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  StraightCurve c2(V(0.0, -5.0 * angle), V(1.0, angle), &state, ctx());
  c1.bounded(0.0, 10.0);
  c2.bounded(0.0, 10.0);
  const auto p = place_on_two_curves(&c1, &c2, V(4.0, 1.0), 4.0, 4.0);
  EXPECT_EQ(p->result, 2);
  expect_near(moved(p->t, 4.0, 1.0), 5.0, 0.0, 1e-7);
  EXPECT_NEAR(help(p->d1.get(), &c1), 5.0, 1e-7);
  EXPECT_NEAR(help(p->d2.get(), &c2), 5.0, 1e-6);
}

// Two bounded straight curves end to end, their ends a gap apart and the lines crossing at a small
// angle well beyond the start of the second, so that no solve on the curves reaches the crossing: a
// point on both goes to the pair of meeting ends (the end of the first), graded 1 when the gap is
// within the linear resolution but beyond the size tolerance; a wider gap is refused.
TEST_F(CurvePlacementTest, PointOnTwoCurvesMeetingAtTheirEndsTakesTheEnds) {
  const struct {
    double gap;  // in units of the linear resolution
    int result;
  } cases[] = {{0.5, 1}, {2.0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gap);
    LimitedStraightCurve c1(V(0.0, 0.0), V(1.0, 0.0), 0.0, 10.0, &state, ctx());
    LimitedStraightCurve c2(V(10.0, c.gap * lin()), V(1.0, 0.01), 0.0, 10.0, &state, ctx());
    const auto p = place_on_two_curves(&c1, &c2, V(4.0, 1.0), 4.0, 4.0);
    EXPECT_EQ(p->result, c.result);
    if (c.result == 0) {
      EXPECT_TRUE(p->t.is_identity(1e-12, 1e-12));
      continue;
    }
    expect_near(moved(p->t, 4.0, 1.0), 10.0, 0.0, 1e-12);
    EXPECT_NEAR(help(p->d1.get(), &c1), 10.0, 1e-12);
    EXPECT_NEAR(help(p->d2.get(), &c2), 0.0, 1e-12);
  }
}

TEST_F(CurvePlacementTest, PointOnTwoCrossingEllipses) {
  auto e1 = ellipse();
  auto e2 = ellipse(V(0.0, 0.0), 2.0, 1.0, V(0.0, 1.0));
  const auto placed = place_on_two_curves(e1.get(), e2.get(), V(3.0, 3.0), 0.5, -1.0);
  ASSERT_EQ(placed->result, 2);
  const V p = moved(placed->t, 3.0, 3.0);
  const double x = 2.0 / std::sqrt(5.0);
  expect_near(p, x, x, 1e-7);
  expect_near(on_ellipse(help(placed->d1.get(), e1.get())), x, x, 1e-7);
}

// A point at offsets from the x axis (run along +x, normal (0, -1)) and the y axis (run along +y,
// normal (1, 0)): the point lands at (d2, -d1), d the signed offsets. A RIGHT half space negates a
// value; an explicit alignment overrides it, to -|value| when the directions agree, else |value|.
TEST_F(CurvePlacementTest, PointAtOffsetsFromTwoCurvesTakesTheSignsOfItsRecords) {
  const std::uint32_t kExplicit = ZRV2_dimension_data::kAlignmentSpecified;
  const std::uint32_t kAgree = ZRV2_dimension_data::kDirectionsAgree;
  struct Case {
    const char* what;
    double value;  // of both records: 1 from the x axis, 2 from the y axis, times this
    int half_space;
    std::uint32_t flags;
    double sign;  // of the offsets used
  };
  const Case cases[] = {
      {"as given", 1.0, 0, 0u, 1.0},
      {"right half space", 1.0, ZRV_HALF_SPACE_RIGHT, 0u, -1.0},
      {"explicit, directions agree", 1.0, 0, kExplicit | kAgree, -1.0},
      {"explicit, directions agree, negative value", -1.0, 0, kExplicit | kAgree, -1.0},
      {"explicit, opposed, negative value", -1.0, 0, kExplicit, 1.0},
      {"explicit, opposed, right half space", 1.0, ZRV_HALF_SPACE_RIGHT, kExplicit, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StraightCurve cx(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
    StraightCurve cy(V(0.0, 0.0), V(0.0, 1.0), &state, ctx());
    auto a = point(3.0, 4.0);
    auto d1 = on_curve(&cx, a.get(), 3.0, c.half_space);
    auto d2 = on_curve(&cy, a.get(), 4.0, c.half_space);
    d1->set_flag(c.flags);
    d2->set_flag(c.flags);
    ZRV2_resolve_record r1(a.get(), &cx, d1.get(), 1, c.value, nullptr);
    ZRV2_resolve_record r2(a.get(), &cy, d2.get(), 1, 2.0 * c.value, nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_point_curve_curve(&r2, 0, t), 2);
    expect_near(moved(t, 3.0, 4.0), 2.0 * c.sign, -c.sign, 1e-9);
    EXPECT_NEAR(help(d1.get(), &cx), 2.0 * c.sign, 1e-9);
    EXPECT_NEAR(help(d2.get(), &cy), -c.sign, 1e-9);
  }
}

TEST_F(CurvePlacementTest, CurveMovesByTheInverseOfThePointsPlacement) {
  // A horizontal chord of length 2 at height 1.066 over x = 0.3: the ellipse has that chord at
  // y = sqrt(3)/2, so it must move by (0.3, 1.066 - sqrt(3)/2).
  auto e = ellipse();
  const double h = std::sqrt(3.0) / 2.0;
  auto b1 = point(1.3, 1.066);
  auto b2 = point(-0.7, 1.066);
  auto d1 = on_curve(e.get(), b1.get(), std::numbers::pi / 3.0 - 0.1);
  auto d2 = on_curve(e.get(), b2.get(), 2.0 * std::numbers::pi / 3.0 + 0.1);
  ZRV2_resolve_record r1(e.get(), b1.get(), d1.get(), 1, 0.0, nullptr);
  ZRV2_resolve_record r2(e.get(), b2.get(), d2.get(), 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  ASSERT_GT(r1.place_curve_point_point(&r2, 0, t), 0);
  expect_near(moved(t, 0.0, 0.0), 0.3, 1.066 - h, 1e-7);
  // Pure translation: the ellipse keeps its axis.
  expect_near(turned(t, 1.0, 0.0), 1.0, 0.0, 1e-9);
}

// The common tangent of two ellipses; the second record's line may differ from the first by a turn
// below the angular resolution, which still places the line but only within the coarse tolerance.
TEST_F(CurvePlacementTest, LineTangentToTwoEllipses) {
  const double alpha = zrv2_angular_resolution(ctx());
  const double eps = zrv2_relative_tolerance(ctx());
  struct Case {
    const char* name;
    double tilt;  // angle between the two records' lines
    int result;
  };
  const Case cases[] = {
      {"one line", 0.0, 2},
      {"parallel within the angular resolution only", std::sqrt(alpha * eps), 1},
  };
  ASSERT_GT(cases[1].tilt, 10.0 * eps);
  ASSERT_LT(cases[1].tilt, 0.1 * alpha);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e1 = ellipse();
    auto e2 = ellipse(V(6.0, 0.0));
    const double turn = std::atan2(0.1, 1.0) + c.tilt;
    auto a = line(0.0, 3.0, 1.0, 0.1);
    auto a2 = line(0.0, 3.0, std::cos(turn), std::sin(turn));
    auto d1 = on_curve(e1.get(), a.get(), 1.4);
    auto d2 = on_curve(e2.get(), a2.get(), 1.7);
    ZRV2_resolve_record r1(a.get(), e1.get(), d1.get(), 1, 0.0, nullptr);
    ZRV2_resolve_record r2(a2.get(), e2.get(), d2.get(), 1, 0.0, nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_line_curve_curve(&r2, 0, t), c.result);
    // The common tangent y = 1 touches both at u = pi/2; the line keeps its sense along +x.
    const V p = moved(t, 0.0, 3.0);
    const V w = turned(t, 1.0, 0.1);
    EXPECT_NEAR(w.y, 0.0, 1e-9);
    EXPECT_GT(w.x, 0.0);
    EXPECT_NEAR(p.y, 1.0, 1e-7);
    EXPECT_NEAR(help(d1.get(), e1.get()), std::numbers::pi / 2.0, 1e-6);
    EXPECT_NEAR(help(d2.get(), e2.get()), std::numbers::pi / 2.0, 1e-6);
  }
}

// The same common tangent y = 1, where the second ellipse runs along -x: the second record's explicit
// alignment sets the sense of the placed line (along that tangent when the directions agree), and
// without it the line keeps the sense it had.
TEST_F(CurvePlacementTest, LineTangentToTwoEllipsesTakesTheSenseTheSecondRecordAsks) {
  const std::uint32_t kExplicit = ZRV2_dimension_data::kAlignmentSpecified;
  const std::uint32_t kAgree = ZRV2_dimension_data::kDirectionsAgree;
  struct Case {
    const char* what;
    std::uint32_t flags;
    double sense;  // of the placed line along x
  };
  const Case cases[] = {
      {"no alignment", 0u, 1.0}, {"explicit, agree", kExplicit | kAgree, -1.0}, {"explicit, opposed", kExplicit, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto e1 = ellipse();
    auto e2 = ellipse(V(6.0, 0.0));
    auto a = line(0.0, 3.0, 1.0, 0.1);
    auto d1 = on_curve(e1.get(), a.get(), 1.4);
    auto d2 = on_curve(e2.get(), a.get(), 1.7);
    d2->set_flag(c.flags);
    ZRV2_resolve_record r1(a.get(), e1.get(), d1.get(), 1, 0.0, nullptr);
    ZRV2_resolve_record r2(a.get(), e2.get(), d2.get(), 1, 0.0, nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_line_curve_curve(&r2, 0, t), 2);
    const V w = turned(t, 1.0, 0.1);
    EXPECT_NEAR(w.x, c.sense, 1e-9);
    EXPECT_NEAR(moved(t, 0.0, 3.0).y, 1.0, 1e-7);
  }
}

TEST_F(CurvePlacementTest, DistanceCircleTouchingTheEllipseIsFoundThroughTheClosestApproach) {
  // The circle of radius 1 about the centre touches the ellipse at its minor vertices: a double root.
  auto e = ellipse();
  auto q = point(0.0, 0.0);
  auto a = point(1.0, 3.0);
  auto data = on_curve(e.get(), a.get(), 1.3);
  ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 1.0, nullptr);
  ZRV2_resolve_record r2(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_GT(r1.place_point_point_curve(&r2, 0, t), 0);
  expect_near(moved(t, 1.0, 3.0), 0.0, 1.0, 1e-5);
  EXPECT_NEAR(help(data.get(), e.get()), std::numbers::pi / 2.0, 1e-4);
}

// A start that cannot be checked does not refuse the line: the solve runs from what the check left,
// and a failed solve asks for the second estimate of each start that was not checked.
TEST_F(CurvePlacementTest, LineTangentToTwoCurvesFromStartsThatCannotBeChecked) {
  // Upright ellipses (major axis along y): u = 0 is the top, where y = 2 touches both.
  auto e1 = ellipse(V(0.0, 0.0), 2.0, 1.0, V(0.0, 1.0));
  auto e2 = ellipse(V(6.0, 0.0), 2.0, 1.0, V(0.0, 1.0));
  auto a = line(0.0, 3.0, 1.0, 0.1);
  auto d2 = on_curve(e2.get(), a.get(), 0.2);
  ZRV2_resolve_record r1(a.get(), e1.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record r2(a.get(), e2.get(), d2.get(), 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  ASSERT_EQ(r1.place_line_curve_curve(&r2, 0, t), 2);
  const V p = moved(t, 0.0, 3.0);
  const V w = turned(t, 1.0, 0.1);
  EXPECT_NEAR(w.y, 0.0, 1e-9);
  EXPECT_GT(w.x, 0.0);
  EXPECT_NEAR(p.y, 2.0, 1e-7);
  EXPECT_NEAR(std::remainder(help(d2.get(), e2.get()), kTwoPi), 0.0, 1e-6);
}

TEST_F(CurvePlacementTest, TwoMovedLinesThatAreNotParallelAreRefused) {
  auto e1 = ellipse();
  auto e2 = ellipse(V(6.0, 0.0));
  auto a1 = line(0.0, 3.0, 1.0, 0.0);
  auto a2 = line(0.0, 3.0, 0.0, 1.0);
  auto d1 = on_curve(e1.get(), a1.get(), 1.4);
  auto d2 = on_curve(e2.get(), a2.get(), 1.7);
  ZRV2_resolve_record r1(a1.get(), e1.get(), d1.get(), 1, 0.0, nullptr);
  ZRV2_resolve_record r2(a2.get(), e2.get(), d2.get(), 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r1.place_line_curve_curve(&r2, 0, t), 0);
  expect_near(moved(t, 0.0, 3.0), 0.0, 3.0, 0.0);
  EXPECT_DOUBLE_EQ(help(d1.get(), e1.get()), 1.4);
}

// ---- one-record placements and enquiries ----

TEST_F(CurvePlacementTest, CurveAgainstALineMovesOnlyWhenAlreadyParallel) {
  auto e = ellipse();
  auto l = line(3.0, 0.0, 0.0, 1.0);
  {
    // At u = 0 the tangent runs along the line: the ellipse moves right to touch x = 3.
    auto data = on_curve(e.get(), l.get(), 0.0);
    ZRV2_resolve_record r(e.get(), l.get(), data.get(), 1, 0.0, nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(r.place_curve_line_distance(t), 2);
    expect_near(moved(t, 2.0, 0.0), 3.0, 0.0, 1e-9);
  }
  {
    // At u = 1 the tangent is skew to the line: the strict entry refuses and composes nothing.
    auto data = on_curve(e.get(), l.get(), 1.0);
    ZRV2_resolve_record r(e.get(), l.get(), data.get(), 1, 0.0, nullptr);
    ZRV2_transform_2d t;
    EXPECT_EQ(r.place_curve_line_distance(t), 0);
    expect_near(moved(t, 2.0, 0.0), 2.0, 0.0, 0.0);
  }
}

TEST_F(CurvePlacementTest, PointMovedToItsOffsetFromAnEllipse) {
  auto e = ellipse();
  auto a = point(0.0, 3.0);
  auto data = on_curve(e.get(), a.get(), std::numbers::pi / 2.0, ZRV_HALF_SPACE_LEFT);
  ZRV2_resolve_record r(a.get(), e.get(), data.get(), 1, 0.5, nullptr);
  ZRV2_transform_2d t;
  ASSERT_EQ(r.translate_point_to_curve(t), 2);
  // At u = pi/2 the tangent is (-1, 0); the LEFT offset side gives +0.5 perp(T) = (0, 0.5).
  expect_near(moved(t, 0.0, 3.0), 0.0, 1.5, 1e-7);
}

TEST_F(CurvePlacementTest, OffsetRecordPlacesAtTheFootOfTheAskedPoint) {
  auto e = ellipse();
  auto a = point(3.0, 2.0);
  auto q = point(0.0, 3.0);
  auto data = on_curve(e.get(), a.get(), 1.2, ZRV_HALF_SPACE_LEFT);
  ZRV2_resolve_record r(a.get(), e.get(), data.get(), 1, 0.5, nullptr);
  ZRV2_resolve_record offset(a.get(), q.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  ASSERT_EQ(r.place_on_curve_by_offset_record(&offset, 0, t), 2);
  // The foot of (0, 3) is the top vertex; the LEFT offset 0.5 lies above it.
  expect_near(moved(t, 3.0, 2.0), 0.0, 1.5, 1e-7);
  EXPECT_NEAR(help(data.get(), e.get()), std::numbers::pi / 2.0, 1e-7);
}

TEST_F(CurvePlacementTest, MeasurePointToEllipseWritesValueDirectionAndParameter) {
  auto e = ellipse();
  auto a = point(0.0, 1.5);
  auto data = on_curve(e.get(), a.get(), std::numbers::pi / 2.0);
  ZRV2_resolve_record r(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
  ZRV2_measure_result m;
  m.clear();
  ASSERT_NE(r.measure_point_curve(m), 0);
  ASSERT_TRUE(m.has_value());
  EXPECT_NEAR(std::fabs(m.value()), 0.5, 1e-7);
  ASSERT_TRUE(m.has_parameter_b());
  EXPECT_NEAR(m.parameter_b(), std::numbers::pi / 2.0, 1e-7);
}

TEST_F(CurvePlacementTest, PointPointCurveChiralityFollowsTheHelpPoints) {
  auto e = ellipse();
  auto a = point(0.0, 0.0);
  struct Case {
    V q;
    double u;
    int code;
  };
  // The curve's help point at u against the point Q, both seen from A at the origin.
  const Case cases[] = {
      {V(3.0, 0.0), 0.0, 4},                      // collinear
      {V(3.0, 0.0), std::numbers::pi / 2.0, 2},   // counter-clockwise from Q's direction
      {V(3.0, 0.0), -std::numbers::pi / 2.0, 1},  // clockwise
  };
  for (const Case& c : cases) {
    auto q = point(c.q.x, c.q.y);
    auto data = on_curve(e.get(), a.get(), c.u);
    ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 1.0, nullptr);
    ZRV2_resolve_record r2(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
    EXPECT_EQ(r1.code_point_point_curve(&r2), c.code) << c.u;
  }
}

TEST_F(CurvePlacementTest, BadRecordsPlaceNothing) {
  auto e = ellipse();
  auto q = point(0.0, 0.0);
  auto l = line(0.0, 0.5, 1.0, 0.0);
  auto a = point(3.0, 2.0);
  auto data = on_curve(e.get(), a.get(), 0.7);
  const double nan = std::nan("");
  ZRV2_resolve_record point_nan(a.get(), q.get(), nullptr, 1, nan, nullptr);
  ZRV2_resolve_record line_rec(a.get(), l.get(), nullptr, 1, 0.0, nullptr);
  ZRV2_resolve_record curve_nan(a.get(), e.get(), data.get(), 1, nan, nullptr);
  ZRV2_resolve_record curve_ok(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
  ZRV2_resolve_record no_b(a.get(), nullptr, data.get(), 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(point_nan.place_point_point_curve(&curve_ok, 0, t), 0);
  EXPECT_EQ(point_nan.place_point_point_ellipse(&curve_ok, -1, t), 0);
  EXPECT_EQ(line_rec.place_point_line_curve(&curve_nan, 0, t), 0);
  EXPECT_EQ(curve_ok.place_point_curve_curve(&no_b, 0, t), 0);
  EXPECT_EQ(curve_ok.place_point_curve_curve(nullptr, 0, t), 0);
  EXPECT_EQ(curve_nan.translate_point_to_curve(t), 0);
  EXPECT_EQ(no_b.translate_point_to_curve(t), 0);
  ZRV2_measure_result m;
  m.clear();
  EXPECT_EQ(no_b.measure_point_curve(m), 0);
  EXPECT_FALSE(m.has_value());
  expect_near(moved(t, 3.0, 2.0), 3.0, 2.0, 0.0);
  EXPECT_DOUBLE_EQ(help(data.get(), e.get()), 0.7);
}

// ---- a point from a point and an ellipse ----

TEST_F(CurvePlacementTest, NormalFeetFromPointsAroundAnEllipse) {
  auto e = ellipse();
  struct Case {
    V q;
    int count;
  };
  // Inside the evolute (four normals), outside it (two), on the major axis beyond and inside it.
  const Case cases[] = {{V(0.3, 0.1), 4}, {V(5.0, 3.0), 2}, {V(3.0, 0.0), 2}, {V(0.5, 0.0), 4}};
  for (const Case& c : cases) {
    double feet[4];
    auto qp = point(c.q.x, c.q.y);
    const int n = zrv2_ellipse_normal_feet(qp.get(), c.q, e.get(), feet);
    ASSERT_EQ(n, c.count) << c.q.x << " " << c.q.y;
    for (int i = 0; i < n; ++i) {
      if (i > 0) {
        EXPECT_LT(feet[i - 1], feet[i]);
      }
      const V p = on_ellipse(feet[i]);
      const V d(-2.0 * std::sin(feet[i]), std::cos(feet[i]));
      EXPECT_NEAR((p.x - c.q.x) * d.x + (p.y - c.q.y) * d.y, 0.0, 1e-9) << feet[i];
    }
  }
}

TEST_F(CurvePlacementTest, PointEllipseCodesNameTheArcOfTheHelpParameter) {
  auto e = ellipse();
  auto a = point(3.0, 2.0);
  struct Case {
    V q;
    double u;
    int code;
    double offset = 0.0;
  };
  // From (5, 3) the feet lie near u = 0.3 (nearest) and in the third quadrant; from the centre the
  // point lies inside the evolute of the long axis. From (0.3, 0.1) four feet (u ~ 1.376 nearest,
  // 3.169, 4.921, 6.241) name four arcs. An inward offset between 1/2 and 4 gives the parallel curve
  // cusps.
  const Case cases[] = {{V(0.0, 0.0), 0.7, 9},      {V(5.0, 3.0), 1.0, 1},       {V(5.0, 3.0), 5.5, 2},
                        {V(0.3, 0.1), 2.0, 5},      {V(0.3, 0.1), 4.0, 7},       {V(0.3, 0.1), 5.5, 8},
                        {V(0.3, 0.1), 0.5, 6},      {V(5.0, 3.0), 1.0, 9, -1.0}, {V(5.0, 3.0), 1.0, 1, -0.4}};
  for (const Case& c : cases) {
    auto q = point(c.q.x, c.q.y);
    auto data = on_curve(e.get(), a.get(), c.u);
    ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 1.0, nullptr);
    ZRV2_resolve_record r2(a.get(), e.get(), data.get(), 1, c.offset, nullptr);
    EXPECT_EQ(r1.code_point_point_ellipse(&r2), c.code) << c.u;
  }
}

TEST_F(CurvePlacementTest, PointFromAPointAndAnEllipseStaysOnItsArc) {
  auto e = ellipse();
  auto q = point(0.0, 0.0);
  for (const double start : {0.7, 2.4}) {
    auto a = point(3.0, 2.0);
    auto data = on_curve_phases(e.get(), a.get(), start, start);
    ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 1.5, nullptr);
    ZRV2_resolve_record r2(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_point_point_ellipse(&r2, r1.code_point_point_ellipse(&r2), t), 1) << start;
    const V p = moved(t, 3.0, 2.0);
    EXPECT_NEAR(p.x, (start < 1.5 ? 1.0 : -1.0) * std::sqrt(5.0 / 3.0), 1e-7);
    EXPECT_NEAR(p.y, std::sqrt(2.25 - 5.0 / 3.0), 1e-7);
    expect_near(on_ellipse(help(data.get(), e.get())), p.x, p.y, 1e-7);
  }
}

// Just outside the evolute two roots of the closed form almost meet and one of them is no foot at all
// (the normal there misses q by far more than the tolerance); the feet handed on are confirmed on
// help points, so the false one is dropped and the two true feet remain.
TEST_F(CurvePlacementTest, NormalFeetAreConfirmedBeforeTheArcSplit) {
  struct Case {
    double a, b, t, off;  // ellipse radii; q = the evolute's point at t, moved by off along the major axis
  };
  const Case cases[] = {{2.0, 1.0, 0.1, 1e-6}, {2.0, 0.05, 0.1, 1e-6}, {200.0, 1.0, 0.1, 1e-3}};
  for (const Case& c : cases) {
    auto e = ellipse(V(0.0, 0.0), c.a, c.b);
    const double k = c.a * c.a - c.b * c.b;
    const V q(k / c.a * std::pow(std::cos(c.t), 3) + c.off, -k / c.b * std::pow(std::sin(c.t), 3));
    auto qp = point(q.x, q.y);
    double feet[4];
    ASSERT_EQ(zrv2_ellipse_normal_feet(qp.get(), q, e.get(), feet), 2) << c.a << " " << c.b;
    for (int i = 0; i < 2; ++i) {
      const V p(c.a * std::cos(feet[i]), c.b * std::sin(feet[i]));
      const V d(-c.a * std::sin(feet[i]), c.b * std::cos(feet[i]));
      EXPECT_NEAR(((p.x - q.x) * d.x + (p.y - q.y) * d.y) / (c.a * c.a), 0.0, 1e-12) << c.a << " " << feet[i];
    }
  }
}

// The resolver starts from the help parameter as the positions before this step left it (phase 1),
// not from the value the running step has written.
TEST_F(CurvePlacementTest, PointEllipseStartReadsTheHelpParameterOfPhaseOne) {
  auto e = ellipse();
  auto q = point(0.0, 0.0);
  struct Case {
    double before, now, sign;
  };
  const Case cases[] = {{0.7, 2.4, 1.0}, {2.4, 0.7, -1.0}};
  for (const Case& c : cases) {
    auto a = point(3.0, 2.0);
    auto data = on_curve_phases(e.get(), a.get(), c.before, c.now);
    ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 1.5, nullptr);
    ZRV2_resolve_record r2(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_point_point_ellipse(&r2, -1, t), 1) << c.before;
    const V p = moved(t, 3.0, 2.0);
    EXPECT_NEAR(p.x, c.sign * std::sqrt(5.0 / 3.0), 1e-7) << c.before;
    EXPECT_NEAR(p.y, std::sqrt(2.25 - 5.0 / 3.0), 1e-7) << c.before;
  }
}

// From (0.3, 0.1) the feet alternate: nearest 0.885 at u ~ 1.376, farthest 2.303 at ~3.169, 1.084 at
// ~4.921, 1.704 at ~6.241. At b = 1 only the two arcs beside the nearest foot hold a solution. A help
// parameter on a foot is classified 13; the resolver starts in the interval above the foot and, when
// that holds no solution, in the interval below it.
TEST_F(CurvePlacementTest, PointEllipseStartOnAFootTriesBothSidesOfIt) {
  auto e = ellipse();
  const V qv(0.3, 0.1);
  auto q = point(qv.x, qv.y);
  double feet[4];
  ASSERT_EQ(zrv2_ellipse_normal_feet(q.get(), qv, e.get(), feet), 4);
  struct Case {
    int foot;        // the foot the help parameter sits on
    double lo, hi;   // where the solution's parameter lies
  };
  // Above the far foot lies an arc without a solution; above the nearest foot one with it.
  const Case cases[] = {{1, feet[0], feet[1]}, {0, feet[0], feet[1]}};
  for (const Case& c : cases) {
    auto a = point(3.0, 2.0);
    auto data = on_curve_phases(e.get(), a.get(), feet[c.foot], feet[c.foot]);
    ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 1.0, nullptr);
    ZRV2_resolve_record r2(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
    const int code = r1.code_point_point_ellipse(&r2);
    EXPECT_EQ(code, 13) << c.foot;
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_point_point_ellipse(&r2, code, t), 1) << c.foot;
    const V p = moved(t, 3.0, 2.0);
    EXPECT_NEAR(std::hypot(p.x - qv.x, p.y - qv.y), 1.0, 1e-9) << c.foot;
    EXPECT_NEAR(ellipse_residual(p), 0.0, 1e-9) << c.foot;
    const double u = help(data.get(), e.get());
    EXPECT_GT(u, c.lo) << c.foot;
    EXPECT_LT(u, c.hi) << c.foot;
  }
}

// The circle of radius 1 about the centre touches the ellipse at its minor vertices: the root there is
// double, the solve reaches only the acceptance tolerance and is confirmed through the closest-approach
// companion; the point lands on the vertex on the side of its help parameter.
TEST_F(CurvePlacementTest, PointEllipseNearTangentIsConfirmedByTheCompanion) {
  auto e = ellipse();
  auto q = point(0.0, 0.0);
  struct Case {
    double start, y;
  };
  const Case cases[] = {{1.3, 1.0}, {4.5, -1.0}};
  for (const Case& c : cases) {
    auto a = point(3.0, 2.0);
    auto data = on_curve_phases(e.get(), a.get(), c.start, c.start);
    ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 1.0, nullptr);
    ZRV2_resolve_record r2(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_point_point_ellipse(&r2, -1, t), 1) << c.start;
    const V p = moved(t, 3.0, 2.0);
    expect_near(p, 0.0, c.y, 1e-6);
    EXPECT_NEAR(std::hypot(p.x, p.y), 1.0, 1e-9) << c.start;
  }
}

TEST_F(CurvePlacementTest, PointOnACircleAboutItsCentreMovesRadially) {
  auto c = ellipse(V(0.0, 0.0), 1.0, 1.0);
  auto q = point(0.0, 0.0);
  auto a = point(3.0, 4.0);
  auto data = on_curve(c.get(), a.get(), 0.5);
  ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 1.0, nullptr);
  ZRV2_resolve_record r2(a.get(), c.get(), data.get(), 1, 0.0, nullptr);
  const int code = r1.code_point_point_ellipse(&r2);
  ZRV2_transform_2d t;
  ASSERT_EQ(r1.place_point_point_ellipse(&r2, code, t), 2);
  expect_near(moved(t, 3.0, 4.0), 0.6, 0.8, 1e-12);
  EXPECT_NEAR(help(data.get(), c.get()), std::atan2(0.8, 0.6), 1e-12);
}

TEST_F(CurvePlacementTest, PointFromAPointTooFarFromTheEllipseIsNotPlaced) {
  auto e = ellipse();
  auto q = point(0.0, 0.0);
  auto a = point(3.0, 2.0);
  auto data = on_curve(e.get(), a.get(), 0.7);
  ZRV2_resolve_record r1(a.get(), q.get(), nullptr, 1, 5.0, nullptr);
  ZRV2_resolve_record r2(a.get(), e.get(), data.get(), 1, 0.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r1.place_point_point_ellipse(&r2, -1, t), 0);
  expect_near(moved(t, 3.0, 2.0), 3.0, 2.0, 0.0);
  EXPECT_DOUBLE_EQ(help(data.get(), e.get()), 0.7);
}

// ---- rigid placements that turn the moved geometry, and corners ----

// The V of CornerCurve on [-5, 5] with its corner known to a bound handler, so that a help point at the
// corner reports it.
class BoundedCornerCurve : public CornerCurve {
 public:
  BoundedCornerCurve(ZRV2_solve_state* s, ZRV2_manager_globals* k) : CornerCurve(s, k) {
    handler_ = std::make_unique<ZRV2_gen_bound_handler>(this);
    handler_->update_limits(1e-12);
  }
  bool limits(double& hi, double& lo) override {
    hi = 5.0;
    lo = -5.0;
    return true;
  }
  bool has_bounds() override { return true; }
  int limit_handler(ZRV2_SI_bound_handler** out) override {
    if (out != nullptr) *out = handler_.get();
    return 1;
  }

 private:
  std::unique_ptr<ZRV2_gen_bound_handler> handler_;
};

// Where the motion takes the ellipse's point at u, and its tangent direction there.
V moved_on_ellipse(const ZRV2_transform_2d& t, double u, double a = 2.0, double b = 1.0) {
  return moved(t, a * std::cos(u), b * std::sin(u));
}
V turned_tangent(const ZRV2_transform_2d& t, double u, double a = 2.0, double b = 1.0) {
  return turned(t, -a * std::sin(u), b * std::cos(u));
}
// Marks the side of the data's help point on the curve as given, so its stored parameter is used.
void keep_side(ZRV2_dimension_data* data, ZRV2_geometry* curve) {
  data->set_side_specified_on(curve, 1);
  data->set_side_value_on(curve, 0);
}

TEST_F(CurvePlacementTest, SetEntriesTurnTheCurveOntoTheLineOrCurveTheStrictEntriesRefuse) {
  auto e = ellipse();
  {
    // At u = 1 (a help point whose side is set, so its parameter is kept) the tangent is skew to the
    // line x = 3: the set entry turns the ellipse about its help point, then moves it onto the line;
    // the strict entry composes nothing.
    auto l = line(3.0, 0.0, 0.0, 1.0);
    auto data = on_curve(e.get(), l.get(), 1.0);
    keep_side(data.get(), e.get());
    ZRV2_resolve_record r(e.get(), l.get(), data.get(), 1, 0.0, nullptr);
    ZRV2_transform_2d strict;
    EXPECT_EQ(r.place_curve_against_line(strict, 1), 0);
    expect_near(moved(strict, 2.0, 0.0), 2.0, 0.0, 0.0);
    ZRV2_transform_2d t;
    ASSERT_EQ(r.place_curve_against_line(t, 0), 2);
    EXPECT_NEAR(moved_on_ellipse(t, 1.0).x, 3.0, 1e-9);
    EXPECT_NEAR(turned_tangent(t, 1.0).x, 0.0, 1e-9);
  }
  {
    // Two ellipses at a LEFT offset of 0.5 at their help points u = 1 and u = 4: after the set entry the
    // moved ellipse's point lies 0.5 from the other's along their common normal.
    auto other = ellipse(V(7.0, 1.0), 1.5, 1.0, V(0.6, 0.8));
    auto data =
        std::make_unique<ZRV2_two_dimension_points>(nullptr, nullptr, DISTANCE, ctx(), e.get(), 0, other.get(), 0);
    data->set_alignment_attribute(ZRV_HALF_SPACE_LEFT, 1, 0);
    data->set_help_parameter_on(e.get(), 1.0);
    data->set_help_parameter_on(other.get(), 4.0);
    keep_side(data.get(), e.get());
    keep_side(data.get(), other.get());
    ZRV2_resolve_record r(e.get(), other.get(), data.get(), 1, 0.5, nullptr);
    ZRV2_transform_2d strict;
    EXPECT_EQ(r.place_curve_against_curve(strict, 1), 0);
    expect_near(moved(strict, 2.0, 0.0), 2.0, 0.0, 0.0);
    ZRV2_transform_2d t;
    ASSERT_EQ(r.place_curve_against_curve(t, 0), 2);
    V pb, db;
    other->evaluate(4.0, &pb, &db, nullptr, 1, 2);
    const V pa = moved_on_ellipse(t, 1.0);
    const V ta = turned_tangent(t, 1.0);
    EXPECT_NEAR(cross_of(ta, db) / std::hypot(db.x, db.y), 0.0, 1e-9);
    EXPECT_NEAR(std::hypot(pa.x - pb.x, pa.y - pb.y), 0.5, 1e-9);
    EXPECT_NEAR((pa.x - pb.x) * db.x + (pa.y - pb.y) * db.y, 0.0, 1e-9);
  }
}

TEST_F(CurvePlacementTest, LineTurnsOntoTheCurveTangentAtItsDistance) {
  auto e = ellipse();
  auto l = line(0.0, 3.0, 1.0, 0.3);
  auto data = on_curve(e.get(), l.get(), 1.0, ZRV_HALF_SPACE_LEFT);
  keep_side(data.get(), e.get());
  ZRV2_resolve_record r(l.get(), e.get(), data.get(), 1, 0.25, nullptr);
  ZRV2_transform_2d t;
  ASSERT_EQ(r.place_line_against_curve(t), 2);
  // The moved line runs along the ellipse's tangent at u = 1, at 0.25 from its point there.
  const V p = moved(t, 0.0, 3.0);
  const V w = turned(t, 1.0, 0.3);
  const V tangent(-2.0 * std::sin(1.0), std::cos(1.0));
  EXPECT_NEAR(cross_of(w, tangent) / std::hypot(tangent.x, tangent.y), 0.0, 1e-9);
  const V c = on_ellipse(1.0);
  EXPECT_NEAR(std::fabs(cross_of(V(c.x - p.x, c.y - p.y), w)), 0.25, 1e-9);
  EXPECT_NEAR(help(data.get(), e.get()), 1.0, 1e-12);
}

// One-record placements against the ellipse 2 x 1 about the origin, measured on the moved geometry.
TEST_F(CurvePlacementTest, OneRecordPlacementsAgainstAnEllipse) {
  auto e = ellipse();
  {
    // The curve moves so that its point at the help parameter lies the value off the point along its
    // normal: at u = pi/2 the normal perp(T) is (0, 1); a RIGHT half space takes the other side.
    struct Case {
      int half_space;
      double along;  // where the point lies from the moved curve point, along (0, 1)
    };
    for (const Case& c : {Case{0, 0.5}, Case{ZRV_HALF_SPACE_LEFT, 0.5}, Case{ZRV_HALF_SPACE_RIGHT, -0.5}}) {
      SCOPED_TRACE(c.half_space);
      auto q = point(3.0, 4.0);
      auto data = on_curve(e.get(), q.get(), std::numbers::pi / 2.0, c.half_space);
      keep_side(data.get(), e.get());
      ZRV2_resolve_record r(e.get(), q.get(), data.get(), 1, 0.5, nullptr);
      ZRV2_transform_2d t;
      ASSERT_EQ(r.place_curve_against_point(t), 2);
      const V top = moved(t, 0.0, 1.0);
      expect_near(top, 3.0, 4.0 - c.along, 1e-12);
      // No turn: the tangent there still runs along x.
      const V w = turned(t, 1.0, 0.0);
      EXPECT_NEAR(w.y, 0.0, 1e-12);
    }
  }
  {
    // A line that must run along +x (explicit alignment, aligned) measured at the top, where the
    // ellipse runs along -x: the direction problem moves the touching point to the bottom vertex.
    auto l = line(0.0, 3.0, 1.0, 0.0);
    auto data = on_curve(e.get(), l.get(), std::numbers::pi / 2.0);
    data->set_flag(ZRV2_dimension_data::kAlignmentSpecified | ZRV2_dimension_data::kDirectionsAgree);
    ZRV2_resolve_record r(l.get(), e.get(), data.get(), 1, 0.25, nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(r.translate_line_to_curve(t), 2);
    EXPECT_NEAR(std::remainder(help(data.get(), e.get()) - 1.5 * std::numbers::pi, kTwoPi), 0.0, 1e-9);
    // Without a half space the vertex lies the value right of the line: the line runs at y = -0.75.
    EXPECT_NEAR(moved(t, 0.0, 3.0).y, -0.75, 1e-9);
    EXPECT_NEAR(turned(t, 1.0, 0.0).y, 0.0, 1e-12);
  }
  {
    // An angle record turns the line to 30 degrees from the x axis about the curve point at the
    // distance record's help parameter; the distance record then sets it 0.25 off that point.
    auto l = line(0.0, 3.0, 1.0, 0.0);
    auto axis = line(0.0, 0.0, 1.0, 0.0);
    auto data = on_curve(e.get(), l.get(), 1.0);
    keep_side(data.get(), e.get());
    ZRV2_resolve_record angle(l.get(), axis.get(), nullptr, 1, std::numbers::pi / 6.0, nullptr);
    ZRV2_resolve_record distance(l.get(), e.get(), data.get(), 1, 0.25, nullptr);
    ZRV2_transform_2d t;
    ASSERT_EQ(angle.turn_and_translate_line_to_curve(&distance, 0, t), 2);
    const V w = turned(t, 1.0, 0.0);
    EXPECT_NEAR(std::fabs(std::atan2(w.y, w.x)), std::numbers::pi / 6.0, 1e-12);
    const V p = moved(t, 0.0, 3.0);
    const V c = on_ellipse(help(data.get(), e.get()));
    EXPECT_NEAR(std::fabs(cross_of(V(c.x - p.x, c.y - p.y), w)), 0.25, 1e-9);
    // The record is left holding the line it came with.
    EXPECT_EQ(distance.geometry_a, l.get());
  }
}

TEST_F(CurvePlacementTest, CurveMadeIdenticalOnlyWhenTheCurvesThenCoincide) {
  const V d = V(1.0, 1.0);
  const double n = std::hypot(d.x, d.y);
  auto b = std::make_unique<ZRV2_ellipse>(nullptr, V(5.0, 5.0), V(d.x / n, d.y / n), 3.0, 1.0, &state, ctx());
  {
    auto a = std::make_unique<ZRV2_ellipse>(nullptr, V(1.0, 2.0), V(0.0, 1.0), 3.0, 1.0, &state, ctx());
    ZRV2_resolve_record r(a.get(), b.get(), nullptr);
    ZRV2_transform_2d t;
    EXPECT_EQ(r.make_curve_identical(t), 2);
    EXPECT_EQ(zrv2_curves_coincide(a.get(), b.get()), 1);
  }
  {
    // The same points traced from another start (radii exchanged, turned a quarter): not identical.
    auto c = std::make_unique<ZRV2_ellipse>(nullptr, V(5.0, 5.0), V(-d.y / n, d.x / n), 1.0, 3.0, &state, ctx());
    auto a = std::make_unique<ZRV2_ellipse>(nullptr, V(1.0, 2.0), V(0.0, 1.0), 3.0, 1.0, &state, ctx());
    ZRV2_resolve_record r(a.get(), c.get(), nullptr);
    ZRV2_transform_2d t;
    EXPECT_EQ(r.make_curve_identical(t), 0);
  }
  {
    // Another minor radius.
    auto c = std::make_unique<ZRV2_ellipse>(nullptr, V(5.0, 5.0), V(d.x / n, d.y / n), 3.0, 1.5, &state, ctx());
    EXPECT_EQ(zrv2_curves_coincide(b.get(), c.get()), 0);
  }
}

// ---- a circle from two points and a curve ----

TEST(CircleThreePoints, OffsetsFromThreePointsGiveTheTouchingCircle) {
  struct Case {
    V p1, p2, p3;
    double rho;
    V centre;
    double radius;
  };
  // Through three points, and touching three unit circles from outside (distances R + 1).
  const Case cases[] = {{V(0.0, 0.0), V(4.0, 0.0), V(0.0, 4.0), 0.0, V(2.0, 2.0), std::sqrt(8.0)},
                        {V(-5.0, 0.0), V(5.0, 0.0), V(0.0, 5.0), 1.0, V(0.0, 0.0), 4.0}};
  for (const Case& c : cases) {
    double r = 0.0;
    V centre;
    ASSERT_GT(
        zrv2_circle_three_points(c.p1, c.rho, c.p2, c.rho, c.p3, c.rho, nullptr, r, centre, 0, 1e-9, 2.2e-15, 1e-11),
        0);
    EXPECT_NEAR(r, c.radius, 1e-9);
    expect_near(centre, c.centre.x, c.centre.y, 1e-9);
  }
  // Three points on one line have no circle; the outputs stay as they were.
  double r = -1.0;
  V centre(7.0, 7.0);
  EXPECT_EQ(zrv2_circle_three_points(V(0.0, 0.0), 0.0, V(1.0, 0.0), 0.0, V(3.0, 0.0), 0.0, nullptr, r, centre, 0, 1e-9,
                                     2.2e-15, 1e-11),
            0);
  EXPECT_EQ(r, -1.0);
}

// The root the code's bit 1 names, and the cases that give a single root: the quadratic's leading
// coefficient vanishing (one root, refused when the second root is asked for) and a discriminant
// zero within its error (one double root, not two). Q1 = (0, 0), Q2 = (4, 0) with no offset, Q3 =
// (2, 1) at the offset rho3; every answer is measured as |X - Qi| = |R + rho_i|.
TEST(CircleThreePoints, CodeChoosesTheRootAndSingleRootsAreFlagged) {
  struct Case {
    const char* name;
    double rho3;
    int code;
    int result;
    double radius;
  };
  const double tangent = -std::sqrt(5.0);  // the discriminant touches zero here
  const Case cases[] = {
      {"two roots, the first", -3.0, 0, 2, 2.5},
      {"two roots, bit 1 the second", -3.0, 1, 2, 2.0},
      {"two roots, the points reordered, bit 1 the second", -3.0, 3, 2, 2.0},
      {"two roots, first and third exchanged", -3.0, 4, 2, 2.5},
      {"leading coefficient zero: the linear root", -1.0, 0, 1, 2.0},
      {"leading coefficient zero: no second root", -1.0, 1, 0, 0.0},
      {"double root", tangent, 0, 1, 2.2360679774997898},
      {"double root whichever is asked", tangent, 1, 1, 2.2360679774997898},
  };
  const V q[3] = {V(0.0, 0.0), V(4.0, 0.0), V(2.0, 1.0)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double rho[3] = {0.0, 0.0, c.rho3};
    double r = -1.0;
    V centre(7.0, 7.0);
    EXPECT_EQ(zrv2_circle_three_points(q[0], rho[0], q[1], rho[1], q[2], rho[2], nullptr, r, centre, c.code, 1e-9,
                                       2.2e-15, 1e-11),
              c.result);
    if (c.result == 0) {
      EXPECT_EQ(r, -1.0);
      continue;
    }
    EXPECT_NEAR(r, c.radius, 1e-6);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(V::length(V(centre.x - q[i].x, centre.y - q[i].y)), std::fabs(r + rho[i]), 1e-6) << i;
    }
  }
}

TEST_F(CurvePlacementTest, CircleThroughTwoPointsTouchingACurve) {
  // The x axis as a curve, Q1 = (-2, 4) and Q2 = (2, 4) on the circle, the circle touching the axis
  // from above: centre (0, 2.5), radius 2.5. Code 4 read from the second end gives kappa = +1.
  StraightCurve axis(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  auto c = circle(1.0, 1.0, 1.0);
  auto q1 = point(-2.0, 4.0);
  auto q2 = point(2.0, 4.0);
  auto data = on_curve(&axis, c.get(), 1.0, ZRV_HALF_SPACE_RIGHT);
  ZRV2_resolve_record r1(c.get(), q1.get(), nullptr, 0, 0.0, nullptr);
  ZRV2_resolve_record r2(c.get(), q2.get(), nullptr, 0, 0.0, nullptr);
  ZRV2_resolve_record r3(c.get(), &axis, data.get(), 0, 0.0, nullptr);
  for (ZRV2_resolve_record* r : {&r1, &r2, &r3}) r->help_point_flags = 4;
  ZRV2_transform_2d t;
  ASSERT_EQ(ZRV2_resolve_record::place_circle_by_points_and_curve(r1, r2, r3, t), 2);
  const V centre = moved(t, 1.0, 1.0);
  const double radius = 1.0 + t.rc1;
  expect_near(centre, 0.0, 2.5, 1e-8);
  EXPECT_NEAR(radius, 2.5, 1e-8);
  // Measured: both points on the circle, the axis at the radius from the centre.
  EXPECT_NEAR(std::hypot(centre.x + 2.0, centre.y - 4.0), radius, 1e-8);
  EXPECT_NEAR(std::hypot(centre.x - 2.0, centre.y - 4.0), radius, 1e-8);
  EXPECT_NEAR(centre.y, radius, 1e-8);
  EXPECT_NEAR(help(data.get(), &axis), 0.0, 1e-8);

  // Without a help parameter on the curve nothing is placed.
  ZRV2_resolve_record r4(c.get(), &axis, nullptr, 0, 0.0, nullptr);
  ZRV2_transform_2d none;
  EXPECT_EQ(ZRV2_resolve_record::place_circle_by_points_and_curve(r1, r2, r4, none), 0);
  expect_near(moved(none, 1.0, 1.0), 1.0, 1.0, 0.0);
}

TEST_F(CurvePlacementTest, CornerCircleKeepsEachRecordsSigns) {
  // Q1 = (-2, 5) and Q2 = (2, 5) lie 1 inside the rim (|M - Q| = R - 1: third sign -1, kappa +1) of a
  // circle through the corner of the V (kappa +1): centre (0, 3.5), radius 3.5. Reading every
  // distance as d + R would give the circle with the points 1 outside instead.
  BoundedCornerCurve v(&state, ctx());
  ZRV2_discontinuity corner(&v, 1);
  auto c = circle(0.0, 1.0, 1.0);
  ZRV2_c_pppa_terms terms;
  terms.q[0] = V(-2.0, 5.0);
  terms.q[1] = V(2.0, 5.0);
  terms.d[0] = terms.d[1] = 1.0;
  terms.s3[0] = terms.s3[1] = -1.0;
  terms.kappa[0] = terms.kappa[1] = terms.kappa[2] = 1.0;
  terms.half_space = ZRV_HALF_SPACE_RIGHT;
  ZRV2_c_pppa_data_prelim problem(&v, c.get(), terms, 1e-11, lin());
  ASSERT_EQ(problem.bound_feasible(&corner, 1, 1), 1);
  EXPECT_EQ(problem.slots[0].found, 1);
  expect_near(problem.slots[0].centre, 0.0, 3.5, 1e-8);
  EXPECT_NEAR(problem.slots[0].radius, 3.5, 1e-8);
}

}  // namespace
}  // namespace resolve_test

namespace resolve_test {
namespace {

// The side a one-record code writes from the current positions is the side the placement then puts
// the geometry on: a point inside the ellipse stays inside, a line above it stays above, an ellipse
// left of a line stays left (and the mirrored starts the other way).
TEST_F(CurvePlacementTest, OneRecordCodesWriteTheSideThePlacementKeeps) {
  auto e = ellipse();
  struct PointCase {
    double x, y, u;  // start and the help parameter nearest it
    bool inside;
  };
  const PointCase points[] = {{0.0, 0.6, std::numbers::pi / 2.0, true},
                              {0.0, 1.4, std::numbers::pi / 2.0, false},
                              {-1.2, 0.0, std::numbers::pi, true},
                              {-2.7, 0.0, std::numbers::pi, false}};
  for (const PointCase& c : points) {
    SCOPED_TRACE("point " + std::to_string(c.x) + ", " + std::to_string(c.y));
    auto a = point(c.x, c.y);
    auto data = on_curve(e.get(), a.get(), c.u);
    ZRV2_resolve_record r(a.get(), e.get(), data.get(), 1, 0.25, nullptr);
    EXPECT_EQ(r.code_one_point_curve(), 0);
    EXPECT_EQ(data->alignment_attribute(2), c.inside ? ZRV_HALF_SPACE_RIGHT : ZRV_HALF_SPACE_LEFT);
    ZRV2_transform_2d t;
    ASSERT_EQ(r.translate_point_to_curve(t), 2);
    const V p = moved(t, c.x, c.y);
    EXPECT_EQ(ellipse_residual(p) < 0.0, c.inside);
  }
  struct LineCase {
    double y, u;
    double placed_y;
  };
  // Lines y = +-3 along (1, 0), held 0.5 off the ellipse's top or bottom vertex.
  const LineCase lines[] = {{3.0, std::numbers::pi / 2.0, 1.5}, {-3.0, 3.0 * std::numbers::pi / 2.0, -1.5}};
  for (const LineCase& c : lines) {
    SCOPED_TRACE("line y = " + std::to_string(c.y));
    auto l = line(0.0, c.y, 1.0, 0.0);
    auto data = on_curve(e.get(), l.get(), c.u);
    ZRV2_resolve_record r(l.get(), e.get(), data.get(), 1, 0.5, nullptr);
    EXPECT_EQ(r.code_one_line_curve(), 0);
    ZRV2_transform_2d t;
    ASSERT_EQ(r.translate_line_to_curve(t), 2);
    EXPECT_NEAR(moved(t, 0.0, c.y).y, c.placed_y, 1e-7);
  }
  // The ellipse left of the vertical line x = 3, held 0.5 off it by its vertex at u = 0, with the line
  // running up or down: the two directions write opposite half spaces and both keep the ellipse left.
  int written[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "line running up" : "line running down");
    auto l = line(3.0, 0.0, 0.0, i == 0 ? 1.0 : -1.0);
    auto data = on_curve(e.get(), l.get(), 0.0);
    ZRV2_resolve_record r(e.get(), l.get(), data.get(), 1, 0.5, nullptr);
    EXPECT_EQ(r.code_one_curve_line(), 0);
    written[i] = data->alignment_attribute(2);
    ZRV2_transform_2d t;
    ASSERT_EQ(r.place_curve_line_distance(t), 2);
    EXPECT_NEAR(moved(t, 2.0, 0.0).x, 2.5, 1e-7);
  }
  EXPECT_NE(written[0], written[1]);
  // Without geometry there is nothing to write.
  ZRV2_resolve_record empty(nullptr, e.get(), nullptr, 1, 0.0, nullptr);
  EXPECT_EQ(empty.code_one_point_curve(), 0);
  EXPECT_EQ(empty.code_one_curve_curve(), 0);
}

}  // namespace
}  // namespace resolve_test
