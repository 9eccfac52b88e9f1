/*
 * Exercises the spline interpolator, which moves control points until a curve meets conditions
 * placed at parameters, and the pruning step that drops low-weight conditions when equations
 * outnumber unknowns. A spline_problem holds the input arrays; solve passes them by pointer, so a
 * result lands in its own points, and evaluate then builds a B-spline curve from them to test the
 * outcome. Expected outcomes follow from counting two unknowns per distinct free control point
 * against the equations of the conditions. Corrections run through point_spline and need an
 * earlier solve that kept its factorisation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/newton/bspline.h"
#include "geometry/curves/spline.h"
#include "interface/manager_globals.h"
#include "splines/spline_interpolator.h"
#include "splines/spline_knots.h"
#include "zrv/zrv_enums.h"

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {

constexpr double kTau = 2.220446049250313e-15;
constexpr double kPi = 3.14159265358979323846;

// The weight defaults to 1, the value pruning refuses to remove, so a test that wants an
// expendable condition has to pass a lower one. Fields not set here, such as skip, keep what the
// struct gives them.
zrv2_spline_condition condition(int type, double u, ZRV2_vector_2d target, double weight = 1.0) {
  zrv2_spline_condition c;
  c.type = type;
  c.parameter = u;
  c.target = target;
  c.weight = weight;
  return c;
}

// Spline data handed to a solve, with an evaluator of the result.
struct spline_problem {
  // With periodic set to 1 the cubic tests repeat the first three points at the end and give the
  // copies the identities of their originals.
  int periodic = 0;
  int order = 4;
  // Must hold points plus order entries, since solve passes the knots without their length: six
  // points of order 4 need 10, nine need 13.
  std::vector<double> knots;
  std::vector<double> weights;
  std::vector<int> freedoms;
  // Points with equal identities share one pair of unknowns, so a repeated point adds nothing to
  // the count.
  std::vector<int> identities;
  std::vector<ZRV2_vector_2d> points;
  std::vector<zrv2_spline_condition> conditions;

  int n() const { return static_cast<int>(points.size()); }
  // Sizes come from points, so this runs after the points are filled in. It also resets weights,
  // freedoms and identities, so values that differ from the defaults have to be set afterwards.
  void defaults() {
    weights.assign(points.size(), 1.0);
    freedoms.assign(points.size(), ZRV_BS_CP_FREEDOM_FREE);
    identities.clear();
    for (int i = 0; i < n(); ++i) identities.push_back(i);
  }
  // The solved control points are written back into points, which is why tests copy the start
  // positions before calling this if they need them later.
  int solve(ZRV2_spline_interpolator& solver, ZRV2_manager_globals& context, int direct = 0) {
    return solver.solve(periodic, order, direct, knots.data(), n(), weights.data(), freedoms.data(), identities.data(),
                        static_cast<int>(conditions.size()), conditions.data(), points.data(), 0.0, &context);
  }
  // Point (k = 0) or derivative k at u, left-continuous.
  ZRV2_vector_2d evaluate(double u, int k) const {
    ZRV2_bspline_curve curve;
    // The evaluator takes the degree, one less than the order, and the weights travel inside the
    // homogeneous points, so rational curves are covered too.
    curve.set_knots(order - 1, static_cast<int>(knots.size()), knots.data(), nullptr);
    std::vector<ZRV2_homogeneous_point> h;
    for (int i = 0; i < n(); ++i) h.push_back(zrv2_make_homogeneous(points[i], weights[i]));
    curve.set_control_points(h.data());
    ZRV2_bspline_point_array out;
    // Left continuity picks the span that ends at u when u is a knot: u = 3 on the clamped knots
    // is evaluated on the span from 2 to 3.
    curve.evaluate({u, ZRV2_BSPLINE_LEFT_CONTINUOUS}, k, out);
    return out[k];
  }
};

// Clamped cubic, six control points, knots 0 0 0 0 1 2 3 3 3 3; six COI conditions.
spline_problem clamped_cubic_through_points() {
  spline_problem p;
  p.knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
  p.points = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
  p.defaults();
  // Six points in the plane give 12 equations against 12 unknowns, so the system is square. The
  // value 2.0 falls on an interior knot, and 0 and 3 are the clamped ends, where the curve meets
  // its first and last control points.
  const double u[] = {0.0, 0.5, 1.2, 2.0, 2.6, 3.0};
  const ZRV2_vector_2d q[] = {{0, 0}, {1, 1.5}, {2.2, 2.0}, {3.5, 0.5}, {4.5, -1.0}, {6, 0}};
  for (int i = 0; i < 6; ++i) p.conditions.push_back(condition(ZRV_BS_ITYPE_COI, u[i], q[i]));
  // Has to follow defaults(), which would put these back to 1. Unequal weights make the curve
  // rational; they belong to the control points and are unrelated to the weights of the
  // conditions.
  p.weights = {1.0, 1.4, 0.8, 1.2, 1.0, 1.0};
  return p;
}

void expect_conditions_met(const spline_problem& p, double tolerance) {
  for (const zrv2_spline_condition& c : p.conditions) {
    // A skipped condition is left out of the system, so the curve need not meet it.
    if (c.skip == 1) continue;
    if (c.type == ZRV_BS_ITYPE_COI) {
      const ZRV2_vector_2d q = p.evaluate(c.parameter, 0);
      EXPECT_NEAR(q.x, c.target.x, tolerance) << "at " << c.parameter;
      EXPECT_NEAR(q.y, c.target.y, tolerance) << "at " << c.parameter;
    } else if (c.type == ZRV_BS_ITYPE_DERIV1_DIR) {
      const ZRV2_vector_2d d = p.evaluate(c.parameter, 1);
      // Comparing angles also rejects a tangent of the opposite sense. Targets should stay clear
      // of the negative x axis, where atan2 jumps by 2 pi; the tests use (0, 1).
      EXPECT_NEAR(std::atan2(d.y, d.x), std::atan2(c.target.y, c.target.x), tolerance);
    } else if (c.type == ZRV_BS_ITYPE_DERIV1) {
      const ZRV2_vector_2d d = p.evaluate(c.parameter, 1);
      EXPECT_NEAR(d.x, c.target.x, tolerance);
      EXPECT_NEAR(d.y, c.target.y, tolerance);
    }
  }
}

// A spline geometry holding plain control points, for corrections.
class point_spline : public ZRV2_spline {
 public:
  explicit point_spline(std::vector<ZRV2_vector_2d> points)
      : ZRV2_spline(nullptr, nullptr, nullptr, 1), points_(std::move(points)) {}
  int spline_control_point_count() override { return static_cast<int>(points_.size()); }
  ZRV2_vector_2d& spline_control_point(ZRV2_vector_2d& out, int index, int) override {
    // Copies the point into out and returns out, so a change to the result does not reach points_;
    // writes go through set_spline_control_point.
    return out = points_[static_cast<size_t>(index)];
  }
  void set_spline_control_point(int index, const ZRV2_vector_2d& point) override {
    points_[static_cast<size_t>(index)] = point;
  }
  // Public so that a test can load solved points before a correction and read the corrected ones
  // afterwards.
  std::vector<ZRV2_vector_2d> points_;
};

}  // namespace

TEST(SplineInterpolatorTest, EquationCountsByType) {
  const int expected[] = {2, 2, 2, 2, 1, 1, 1, 0, 0};
  // Takes in a value on either side of 0 to 6 to show that an unknown type counts as no equation;
  // the cases with types 9 and 12 further down depend on that.
  const int types[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(zrv2_interp_equation_count(types[i]), expected[i]) << types[i];
}

// Over-definition check: lowest weights go first, equal weights together, weight 1 never; a balance
// that stays negative marks every condition OVER_DEFINED.
TEST(SplineInterpolatorTest, OverdefinitionRemovesLowestWeightsFirst) {
  struct pruning_case {
    const char* name;
    // Here 0 is free and 1 is fixed. With freedoms 1, 0, 0, 0 and identities 0, 1, 2, 1 the first
    // point is fixed and identity 1 occurs twice, which leaves two distinct free points: 4
    // unknowns against 6 equations.
    std::vector<int> freedoms;
    std::vector<int> identities;
    std::vector<int> types;
    std::vector<double> weights;
    int balance;
    // 0 is kept, 1 removed by weight, 2 over-defined, and 2 replaces an earlier 1. One free point
    // under three COI conditions starts at 2 - 6 = -4; dropping weight 0.5 gives -2, the rest have
    // weight 1, so the three end as 2.
    std::vector<int> statuses;
  };
  // The balance is two per distinct free identity less the equations of the conditions still in.
  // In the fourth case it starts at 4 - 7 = -3; both conditions of weight 0.5 go together, giving
  // back 4 equations, so it ends at 1 rather than 0. In the fifth it starts at -2, and removing
  // weights 0.2 and 0.3, one equation apiece, reaches 0 before 0.9 is touched.
  const std::vector<pruning_case> cases = {
      {"square", {0, 0}, {0, 1}, {0, 0}, {1.0, 0.5}, 0, {0, 0}},
      {"one extra, lowest removed", {0, 0}, {0, 1}, {0, 0, 0}, {1.0, 0.5, 0.7}, 0, {0, 1, 0}},
      {"all weight one", {0, 0}, {0, 1}, {0, 0, 0}, {1.0, 1.0, 1.0}, -2, {2, 2, 2}},
      {"equal lowest removed together", {0, 0}, {0, 1}, {0, 0, 0, 4}, {0.5, 1.0, 0.5, 0.9}, 1, {1, 0, 1, 0}},
      {"removal stops at a larger weight", {0, 0}, {0, 1}, {0, 5, 5, 0}, {1.0, 0.2, 0.3, 0.9}, 0, {0, 1, 1, 0}},
      {"fixed points and shared identities", {1, 0, 0, 0}, {0, 1, 2, 1}, {0, 0, 0}, {0.4, 1.0, 1.0}, 0, {1, 0, 0}},
      {"identity claimed by a later free point", {1, 0}, {0, 0}, {0}, {1.0}, 0, {0}},
      {"still negative after removals", {0}, {0}, {0, 0, 0}, {0.5, 1.0, 1.0}, -2, {2, 2, 2}},
      {"unknown types count nothing", {0}, {0}, {9, 0}, {0.1, 1.0}, 0, {0, 0}},
  };
  for (const pruning_case& pc : cases) {
    SCOPED_TRACE(pc.name);
    std::vector<zrv2_spline_condition> conditions;
    for (size_t i = 0; i < pc.types.size(); ++i) conditions.push_back(condition(pc.types[i], 0.0, {}, pc.weights[i]));
    // Filled with a value that no case expects, so an entry the function leaves unwritten shows
    // up, even for a condition that is kept.
    std::vector<int> statuses(conditions.size(), -7);
    const int balance =
        zrv2_spline_prune_overdefinition(static_cast<int>(pc.freedoms.size()), pc.freedoms.data(), pc.identities.data(),
                                         static_cast<int>(conditions.size()), conditions.data(), statuses.data(), kTau);
    EXPECT_EQ(balance, pc.balance);
    EXPECT_EQ(statuses, pc.statuses);
  }
}

// Square linear system: one banded factorisation, kept after the solve; the curve meets every point.
TEST(SplineInterpolatorTest, SquarePointSystemIsSolvedAndFactorisationKept) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  spline_problem p = clamped_cubic_through_points();
  ZRV2_spline_interpolator solver(nullptr);
  ASSERT_EQ(p.solve(solver, context), ZRV_BS_STATUS_OK);
  expect_conditions_met(p, 1e-9);
  ASSERT_NE(solver.kept_factorisation(), nullptr);
  EXPECT_NE(dynamic_cast<mx::ZRV2_matrix_non_cyclic_banded*>(solver.kept_factorisation()), nullptr);
  // Six free control points bring an x and a y unknown apiece, hence size 12.
  EXPECT_EQ(solver.kept_factorisation()->size(), 12);
  // Scales from the extent of the start control points (5 in x).
  EXPECT_NEAR(context.spline_angle_scale, 5.0 / (2 * kPi), 1e-12);
  // The extent squared over 100. Measuring it after the solve would give another value, since the
  // last control point then lies at x = 6 instead of 5.
  EXPECT_NEAR(context.spline_curvature_scale, 25.0 / 100.0, 1e-12);

  // The direct flag gives the same answer in one step.
  spline_problem q = clamped_cubic_through_points();
  ZRV2_spline_interpolator direct(nullptr);
  ASSERT_EQ(q.solve(direct, context, 1), ZRV_BS_STATUS_OK);
  for (int i = 0; i < p.n(); ++i) {
    EXPECT_NEAR(q.points[i].x, p.points[i].x, 1e-9);
    EXPECT_NEAR(q.points[i].y, p.points[i].y, 1e-9);
  }
}

// A correction with the kept factorisation moves the curve at condition a by -r and leaves the
// other conditions' points in place.
TEST(SplineInterpolatorTest, CorrectionMovesOneConditionPoint) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  spline_problem p = clamped_cubic_through_points();
  // The solve takes its points from p, so the spline can stay empty until the solved points are
  // copied into it for the correction.
  point_spline spline({});
  ZRV2_spline_interpolator solver(&spline);
  ASSERT_EQ(p.solve(solver, context), ZRV_BS_STATUS_OK);
  spline.points_ = p.points;
  const ZRV2_vector_2d r{0.25, -0.5};
  // Condition 2 sits at u = 1.2 and r acts as its residual, so the curve point there moves by
  // (-0.25, 0.5).
  ASSERT_TRUE(solver.correct_for_condition(2, r, kTau));
  // Copying the whole problem keeps knots and weights the same, so the two evaluations differ by
  // the control points alone.
  spline_problem moved = p;
  moved.points = spline.points_;
  for (size_t a = 0; a < p.conditions.size(); ++a) {
    const ZRV2_vector_2d before = p.evaluate(p.conditions[a].parameter, 0);
    const ZRV2_vector_2d after = moved.evaluate(p.conditions[a].parameter, 0);
    EXPECT_NEAR(after.x - before.x, a == 2 ? -r.x : 0.0, 1e-9) << a;
    EXPECT_NEAR(after.y - before.y, a == 2 ? -r.y : 0.0, 1e-9) << a;
  }
  // Six conditions have the indices 0 to 5; one past the end and a negative index are refused.
  EXPECT_FALSE(solver.correct_for_condition(6, r, kTau));
  EXPECT_FALSE(solver.correct_for_condition(-1, r, kTau));
}

// Without a kept factorisation (non-linear system) there is nothing to correct with.
TEST(SplineInterpolatorTest, CorrectionNeedsKeptFactorisation) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  point_spline spline({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
  ZRV2_spline_interpolator solver(&spline);
  // No solve has run on this solver, so it holds no factorisation, and the call is refused even
  // though the spline has control points.
  EXPECT_FALSE(solver.correct_for_condition(0, {1, 1}, kTau));
  EXPECT_EQ(spline.points_[0].x, 0.0);
}

// More equations than unknowns: OVER_DEFINED, control points untouched.
TEST(SplineInterpolatorTest, MoreEquationsThanUnknownsIsOverDefined) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  spline_problem p = clamped_cubic_through_points();
  // Seven points make 14 equations for 12 unknowns.
  p.conditions.push_back(condition(ZRV_BS_ITYPE_COI, 1.7, {3, 1}));
  const std::vector<ZRV2_vector_2d> start = p.points;
  ZRV2_spline_interpolator solver(nullptr);
  EXPECT_EQ(p.solve(solver, context), ZRV_BS_STATUS_OVER_DEFINED);
  for (int i = 0; i < p.n(); ++i) EXPECT_EQ(p.points[i].y, start[i].y);
  // Skipping the extra condition makes the system square again.
  p.conditions.back().skip = 1;
  // The same solver object is used again, so this also shows that a refused solve leaves nothing
  // behind that spoils the next one.
  EXPECT_EQ(p.solve(solver, context), ZRV_BS_STATUS_OK);
  expect_conditions_met(p, 1e-9);
}

// A fixed control point keeps its position; the others take the conditions.
TEST(SplineInterpolatorTest, FixedControlPointKeepsPosition) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  spline_problem p = clamped_cubic_through_points();
  p.points[0] = {0.0, 0.0};
  // This takes away two unknowns and the condition erased below takes away two equations, so 10
  // stand against 10. Clamped knots make the curve start at control point 0; keeping the condition
  // at u = 0 would leave 12 equations for 10 unknowns.
  p.freedoms[0] = ZRV_BS_CP_FREEDOM_FIXED;
  p.conditions.erase(p.conditions.begin());  // the start point is the fixed control point
  ZRV2_spline_interpolator solver(nullptr);
  ASSERT_EQ(p.solve(solver, context), ZRV_BS_STATUS_OK);
  EXPECT_EQ(p.points[0].x, 0.0);
  EXPECT_EQ(p.points[0].y, 0.0);
  // -1 marks a point that has no unknowns, and the first free point after it starts the numbering
  // at 0.
  EXPECT_EQ(solver.unknown_map()[0], -1);
  EXPECT_EQ(solver.unknown_map()[1], 0);
  expect_conditions_met(p, 1e-9);
}

// Periodic cubic: the last three control points repeat the first three. One unknown pair per
// distinct free control point, numbering turned by one control point, a cyclic band; the repeated
// control points come out equal. A fixed control point of a periodic spline keeps its position.
TEST(SplineInterpolatorTest, PeriodicCubicSharesRepeatedControlPoints) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  for (bool fix_first : {false, true}) {
    SCOPED_TRACE(fix_first ? "first fixed" : "all free");
    spline_problem p;
    p.periodic = 1;
    // Knots 0 to 12 with order 4 and nine points put one period between knot 3 and knot 9. The
    // parameters 3.5 to 8.5 used below are the middles of its six spans.
    for (int k = 0; k < 13; ++k) p.knots.push_back(k);
    for (int i = 0; i < 9; ++i) {
      const double a = 2 * kPi * (i % 6) / 6.0;
      p.points.push_back({std::cos(a), std::sin(a)});
    }
    p.defaults();
    // Points 6, 7 and 8 are copies of 0, 1 and 2, which leaves 6 distinct points and 12 unknowns.
    for (int i = 6; i < 9; ++i) p.identities[i] = i - 6;
    // Fixing the first point removes two unknowns, so that run drops the condition at 3.5 to stay
    // square, 10 by 10.
    for (int k = fix_first ? 1 : 0; k < 6; ++k) {
      const double a = 2 * kPi * k / 6.0 + 0.3;
      p.conditions.push_back(condition(ZRV_BS_ITYPE_COI, 3.5 + k, {2 * std::cos(a), 2 * std::sin(a)}));
    }
    if (fix_first) {
      p.freedoms[0] = ZRV_BS_CP_FREEDOM_FIXED;
      // Point 6 is the copy of point 0, so both are fixed; in the pruning count a free copy would
      // claim the shared identity back.
      p.freedoms[6] = ZRV_BS_CP_FREEDOM_FIXED;
    }
    const ZRV2_vector_2d first = p.points[0];
    ZRV2_spline_interpolator solver(nullptr);
    ASSERT_EQ(p.solve(solver, context), ZRV_BS_STATUS_OK);
    // The first free point takes the last pair and the next one starts at 0. With nothing fixed,
    // point 1 gets 0, point 5 gets 8 and point 0 gets 10; with point 0 fixed, point 2 gets 0 and
    // point 1 gets 8. Repeats carry the number of the point they copy.
    const std::vector<int> expected_all = {10, 0, 2, 4, 6, 8, 10, 0, 2};
    const std::vector<int> expected_fixed = {-1, 8, 0, 2, 4, 6, -1, 8, 0};
    const std::vector<int>& expected = fix_first ? expected_fixed : expected_all;
    for (int i = 0; i < 9; ++i) EXPECT_EQ(solver.unknown_map()[i], expected[static_cast<size_t>(i)]) << i;
    ASSERT_NE(solver.kept_factorisation(), nullptr);
    EXPECT_NE(dynamic_cast<mx::ZRV2_matrix_cyclic_banded*>(solver.kept_factorisation()), nullptr);
    for (int i = 0; i < 3; ++i) {
      // Exact equality is justified because both copies map to the same pair of unknowns.
      EXPECT_EQ(p.points[i].x, p.points[i + 6].x);
      EXPECT_EQ(p.points[i].y, p.points[i + 6].y);
    }
    if (fix_first) {
      EXPECT_EQ(p.points[0].x, first.x);
      EXPECT_EQ(p.points[0].y, first.y);
    }
    expect_conditions_met(p, 1e-9);
  }
}

// A DERIV1_DIR condition makes the system non-linear; with fewer equations than unknowns the
// Newton iteration takes least-length steps (banded J J^T, or dense Cholesky for a periodic spline)
// and meets every condition.
TEST(SplineInterpolatorTest, DirectionConditionIterates) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  for (int periodic : {0, 1}) {
    SCOPED_TRACE(periodic);
    spline_problem p;
    p.periodic = periodic;
    double u0 = 0.0, u1 = 1.0;
    if (periodic) {
      for (int k = 0; k < 13; ++k) p.knots.push_back(k);
      for (int i = 0; i < 9; ++i) {
        const double a = 2 * kPi * (i % 6) / 6.0;
        p.points.push_back({std::cos(a), std::sin(a)});
      }
      p.defaults();
      for (int i = 6; i < 9; ++i) p.identities[i] = i - 6;
      // Both parameters have to lie inside the period, which runs from knot 3 to knot 9.
      u0 = 4.0;
      u1 = 6.5;
    } else {
      p.knots = {0, 0, 0, 0, 1, 1, 1, 1};
      p.points = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
      p.defaults();
    }
    // Two points and a direction make 5 equations, against 8 unknowns for the open curve and 12
    // for the periodic one. On the open curve the tangent at 0 is 3 (P1 - P0); it starts along x
    // and has to turn a quarter circle to point along y.
    p.conditions = {condition(ZRV_BS_ITYPE_COI, u0, {0, 0}), condition(ZRV_BS_ITYPE_COI, u1, {3, 1}),
                    condition(ZRV_BS_ITYPE_DERIV1_DIR, u0, {0.0, 1.0})};
    ZRV2_spline_interpolator solver(nullptr);
    ASSERT_EQ(p.solve(solver, context), ZRV_BS_STATUS_OK);
    // Nothing is kept after an iterated solve, so a later correct_for_condition would have nothing
    // to work with.
    EXPECT_EQ(solver.kept_factorisation(), nullptr);
    expect_conditions_met(p, 1e-8);
  }
}

// A linear under-determined system is solved in one least-length step: the change of the unknowns
// lies in the row space of J.
TEST(SplineInterpolatorTest, UnderdeterminedLinearSystemTakesLeastLengthStep) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  spline_problem p;
  p.knots = {0, 0, 0, 0, 1, 1, 1, 1};
  p.points = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
  p.defaults();
  // Four equations against 8 unknowns. The x and y rows do not mix, so the check below can follow
  // y alone.
  p.conditions = {condition(ZRV_BS_ITYPE_COI, 0.25, {1, 1}), condition(ZRV_BS_ITYPE_COI, 0.75, {2, -1})};
  const std::vector<ZRV2_vector_2d> start = p.points;
  ZRV2_spline_interpolator solver(nullptr);
  ASSERT_EQ(p.solve(solver, context), ZRV_BS_STATUS_OK);
  expect_conditions_met(p, 1e-9);
  // Bernstein rows at 0.25 and 0.75; for y the start residuals are (-1, 1) (start y is 0).
  auto bern = [](double u) {
    // With unit weights the row entries are the cubic Bernstein values: 27/64, 27/64, 9/64 and
    // 1/64 at 0.25, and the same in reverse at 0.75.
    return std::vector<double>{std::pow(1 - u, 3), 3 * u * std::pow(1 - u, 2), 3 * u * u * (1 - u), u * u * u};
  };
  const std::vector<double> a = bern(0.25), b = bern(0.75);
  // J J^T for the two rows: 1540/4096 on the diagonal and 540/4096 off it.
  double g[2][2] = {{0, 0}, {0, 0}};
  for (int k = 0; k < 4; ++k) {
    g[0][0] += a[k] * a[k];
    g[0][1] += a[k] * b[k];
    g[1][1] += b[k] * b[k];
  }
  g[1][0] = g[0][1];
  const double det = g[0][0] * g[1][1] - g[0][1] * g[1][0];
  const double f[2] = {-1.0, 1.0};  // y residuals at the start
  // Solves (J J^T) z = -f with the 2 by 2 inverse; the step is then J^T z. Here z0 = 4.096 and z1
  // = -4.096, so the first control point rises by 4.096 * (27 - 1) / 64 = 1.664, and the curve at
  // 0.25 rises by 4.096 * 1000 / 4096 = 1, as asked.
  const double z0 = -(g[1][1] * f[0] - g[0][1] * f[1]) / det;
  const double z1 = -(-g[1][0] * f[0] + g[0][0] * f[1]) / det;
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(p.points[k].y - start[k].y, a[k] * z0 + b[k] * z1, 1e-9) << k;
}

// Conflicting conditions (one parameter, two points) cannot be met: NOT_SOLVED, nothing written.
TEST(SplineInterpolatorTest, ConflictingConditionsAreNotSolved) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  for (int periodic : {0, 1}) {
    SCOPED_TRACE(periodic);
    spline_problem p;
    p.periodic = periodic;
    if (periodic) {
      for (int k = 0; k < 13; ++k) p.knots.push_back(k);
      for (int i = 0; i < 9; ++i) p.points.push_back({static_cast<double>(i % 6), 0.0});
      p.defaults();
      for (int i = 6; i < 9; ++i) p.identities[i] = i - 6;
    } else {
      p.knots = {0, 0, 0, 0, 1, 1, 1, 1};
      p.points = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
      p.defaults();
    }
    const double u = periodic ? 4.5 : 0.5;
    // Five equations stay below the 8 or 12 unknowns, so the count does not reveal the conflict
    // and the status is not OVER_DEFINED.
    p.conditions = {condition(ZRV_BS_ITYPE_COI, u, {1, 1}), condition(ZRV_BS_ITYPE_COI, u, {2, 2}),
                    condition(ZRV_BS_ITYPE_DERIV1_LEN, u, {1, 0})};
    const std::vector<ZRV2_vector_2d> start = p.points;
    ZRV2_spline_interpolator solver(nullptr);
    EXPECT_EQ(p.solve(solver, context), ZRV_BS_STATUS_NOT_SOLVED);
    for (int i = 0; i < p.n(); ++i) {
      // Compared exactly, since a failed solve must leave the caller's points untouched, not
      // merely close.
      EXPECT_EQ(p.points[i].x, start[i].x);
      EXPECT_EQ(p.points[i].y, start[i].y);
    }
  }
}

// No conditions, or only conditions of unknown type: nothing to do. Unusable input: BAD_DATA.
TEST(SplineInterpolatorTest, TrivialAndBadInput) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  spline_problem p = clamped_cubic_through_points();
  const std::vector<ZRV2_vector_2d> start = p.points;
  ZRV2_spline_interpolator solver(nullptr);
  std::vector<zrv2_spline_condition> saved = p.conditions;
  p.conditions.clear();
  EXPECT_EQ(p.solve(solver, context), ZRV_BS_STATUS_OK);
  // Type 12 adds no equation, so the system is as empty as with no conditions.
  p.conditions = {condition(12, 0.5, {1, 1})};
  EXPECT_EQ(p.solve(solver, context), ZRV_BS_STATUS_OK);
  EXPECT_EQ(solver.kept_factorisation(), nullptr);
  for (int i = 0; i < p.n(); ++i) EXPECT_EQ(p.points[i].y, start[i].y);
  // A condition at a parameter that is not a number can never be met.
  p.conditions = saved;
  // A parameter that is not a number yields NOT_SOLVED, whereas a knot that is not a number,
  // tested below, yields BAD_DATA.
  p.conditions[2].parameter = std::nan("");
  EXPECT_EQ(p.solve(solver, context), ZRV_BS_STATUS_NOT_SOLVED);
  for (int i = 0; i < p.n(); ++i) EXPECT_EQ(p.points[i].y, start[i].y);
  // Valid conditions are put back so that the single altered argument explains each BAD_DATA
  // below: null knots, a null context, a knot that is not a number, and order 1.
  p.conditions = saved;
  EXPECT_EQ(solver.solve(0, 4, 0, nullptr, p.n(), p.weights.data(), p.freedoms.data(), p.identities.data(), 6,
                         p.conditions.data(), p.points.data(), 0.0, &context),
            ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(solver.solve(0, 4, 0, p.knots.data(), p.n(), p.weights.data(), p.freedoms.data(), p.identities.data(), 6,
                         p.conditions.data(), p.points.data(), 0.0, nullptr),
            ZRV_BS_STATUS_BAD_DATA);
  std::vector<double> bad_knots = p.knots;
  bad_knots[5] = std::nan("");
  EXPECT_EQ(solver.solve(0, 4, 0, bad_knots.data(), p.n(), p.weights.data(), p.freedoms.data(), p.identities.data(), 6,
                         p.conditions.data(), p.points.data(), 0.0, &context),
            ZRV_BS_STATUS_BAD_DATA);
  EXPECT_EQ(solver.solve(0, 1, 0, p.knots.data(), p.n(), p.weights.data(), p.freedoms.data(), p.identities.data(), 6,
                         p.conditions.data(), p.points.data(), 0.0, &context),
            ZRV_BS_STATUS_BAD_DATA);
}
