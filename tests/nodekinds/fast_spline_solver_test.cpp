// The fast spline solver: rows of interpolation conditions grouped by parameter, the banded solve
// that moves the control points onto the conditions, and the residual check.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/newton/bspline.h"
#include "nodes/constraints/fast_spline_solver.h"
#include "zrv/zrv_enums.h"

namespace {

// One condition at parameter t. The pair x, y is read by type: a point, a derivative, a direction
// or, for a length, (3, 0) for the length 3.
struct Condition {
  int type;
  double t;
  double x;
  double y;
};

// A non-rational B-spline with its conditions, standing in for a dependent spline node.
class TestSpline : public ZRV2_fast_spline_source {
 public:
  TestSpline(int degree, std::vector<double> knots, std::vector<Condition> conditions_)
      : conditions(std::move(conditions_)) {
    curve_.set_knots(degree, static_cast<int>(knots.size()), knots.data(), nullptr);
    // The number of points follows from the knots, so they must be set first: 8 knots of degree 3
    // give 8 - 3 - 1 = 4.
    points.assign(static_cast<std::size_t>(curve_.control_point_count()), ZRV2_vector_2d());
    curve_.set_control_points_xy(points.data());
  }
  int condition_count() override { return static_cast<int>(conditions.size()); }
  int condition_type(int i) override { return conditions[static_cast<std::size_t>(i)].type; }
  double condition_parameter(int i) override { return conditions[static_cast<std::size_t>(i)].t; }
  ZRV2_vector_2d condition_vector(int i) override {
    ZRV2_vector_2d v;
    return ZRV2_vector_2d::set(v, conditions[static_cast<std::size_t>(i)].x, conditions[static_cast<std::size_t>(i)].y);
  }
  ZRV2_bspline_curve& curve() override { return curve_; }
  int control_point_count() override { return curve_.control_point_count(); }
  // Takes a shift, not a position. The points are kept here and in the curve, so the whole set
  // goes to the curve again; otherwise at() would evaluate the old shape.
  void move_control_point(int i, double dx, double dy) override {
    points[static_cast<std::size_t>(i)].x += dx;
    points[static_cast<std::size_t>(i)].y += dy;
    curve_.set_control_points_xy(points.data());
  }
  double linear_resolution() override { return 1e-8; }

  // Answers the point for order 0 and the derivative of that order otherwise.
  ZRV2_vector_2d at(double t, int order) {
    ZRV2_bspline_point_array out;
    curve_.evaluate({t, ZRV2_BSPLINE_LEFT_CONTINUOUS}, order, out);
    return out[order];
  }

  std::vector<Condition> conditions;
  std::vector<ZRV2_vector_2d> points;

 private:
  ZRV2_bspline_curve curve_;
};

const std::vector<double> kCubicKnots = {0, 0, 0, 0, 1, 1, 1, 1};

// Four conditions at four parameters for four control points give a square system, with one row
// per parameter. ZRV_BS_ITYPE_G_COI works as a point condition like the others.
TEST(FastSplineSolverTest, CubicThroughFourPointsReproducesThem) {
  TestSpline spline(3, kCubicKnots,
                    {{ZRV_BS_ITYPE_COI, 0.0, 0, 0},
                     {ZRV_BS_ITYPE_COI, 1.0 / 3, 1, 2},
                     {ZRV_BS_ITYPE_G_COI, 2.0 / 3, 2, -1},
                     {ZRV_BS_ITYPE_COI, 1.0, 3, 0}});
  ZRV2_fast_spline_solver solver(&spline);
  ASSERT_TRUE(solver.build_rows());
  EXPECT_EQ(solver.row_count, 4);
  ASSERT_EQ(solver.solve(), 0);
  for (const Condition& c : spline.conditions) {
    const ZRV2_vector_2d p = spline.at(c.t, 0);
    EXPECT_NEAR(p.x, c.x, 1e-9) << c.t;
    EXPECT_NEAR(p.y, c.y, 1e-9) << c.t;
  }
  // A second solve reuses the matrix and stays on the conditions.
  ZRV2_matrix_non_cyclic_banded* const matrix = solver.matrix;
  // Only the target changes. The matrix depends on the parameters and the derivative orders, so it
  // stays valid and the same object is expected.
  spline.conditions[1].y = 5;
  ASSERT_EQ(solver.solve(), 0);
  EXPECT_EQ(solver.matrix, matrix);
  EXPECT_NEAR(spline.at(1.0 / 3, 0).y, 5.0, 1e-9);
}

TEST(FastSplineSolverTest, PointAndDerivativeAtOneParameterShareARow) {
  TestSpline spline(3, kCubicKnots,
                    {{ZRV_BS_ITYPE_COI, 0.0, 0, 0},
                     {ZRV_BS_ITYPE_DERIV1, 0.0, 1, 1},
                     {ZRV_BS_ITYPE_COI, 1.0, 4, 0},
                     {ZRV_BS_ITYPE_DERIV2, 1.0, 0, 3}});
  ZRV2_fast_spline_solver solver(&spline);
  ASSERT_TRUE(solver.build_rows());
  ASSERT_EQ(solver.row_count, 2);
  EXPECT_EQ(solver.rows[0]->equation_count, 2);
  EXPECT_EQ(solver.rows[0]->max_order, 1);
  EXPECT_EQ(solver.rows[1]->max_order, 2);
  // Row 0 took equations 0 and 1, so row 1 starts at 2. Its max_order is 2 although no condition
  // asks for order 1 there.
  EXPECT_EQ(solver.rows[1]->first_equation, 2);
  ASSERT_EQ(solver.solve(), 0);
  const ZRV2_vector_2d d1 = spline.at(0.0, 1);
  EXPECT_NEAR(d1.x, 1.0, 1e-9);
  EXPECT_NEAR(d1.y, 1.0, 1e-9);
  const ZRV2_vector_2d d2 = spline.at(1.0, 2);
  EXPECT_NEAR(d2.y, 3.0, 1e-8);
}

TEST(FastSplineSolverTest, DirectionTargetTakesTheLengthOfItsRow) {
  for (bool with_length : {true, false}) {
    std::vector<Condition> conditions = {{ZRV_BS_ITYPE_COI, 0.0, 0, 0},
                                         {ZRV_BS_ITYPE_DERIV1_DIR, 0.0, 0, 2},
                                         {ZRV_BS_ITYPE_COI, 0.5, 1, 1},
                                         {ZRV_BS_ITYPE_COI, 1.0, 2, 0}};
    // Goes in behind the direction, at index 2, so that t stays in ascending order;
    // length_condition holds this index, or -1 without one. The derivative then runs along (0, 1)
    // with length 3, else it keeps the target's own length 2.
    if (with_length) conditions.insert(conditions.begin() + 2, {ZRV_BS_ITYPE_DERIV1_LEN, 0.0, 3, 0});
    TestSpline spline(3, kCubicKnots, conditions);
    ZRV2_fast_spline_solver solver(&spline);
    ASSERT_TRUE(solver.build_rows()) << with_length;
    EXPECT_EQ(solver.rows[0]->length_condition, with_length ? 2 : -1);
    ASSERT_EQ(solver.solve(), 0);
    const ZRV2_vector_2d d1 = spline.at(0.0, 1);
    EXPECT_NEAR(d1.x, 0.0, 1e-9);
    EXPECT_NEAR(d1.y, with_length ? 3.0 : 2.0, 1e-9);
  }
}

TEST(FastSplineSolverTest, RowsSplitOnlyBeyondTheRelativeTolerance) {
  struct Case {
    double second;
    int rows;
  } cases[] = {{1.0 + 1e-16, 1}, {1.0 + 1e-12, 2}};
  for (const Case& c : cases) {
    // 1.0 + 1e-16 rounds to 1.0 in a double, while 1.0 + 1e-12 stays apart. There are 5 - 1 - 1 =
    // 3 control points for two conditions, so the answer of build_rows is left unchecked and
    // row_count alone is compared.
    TestSpline spline(1, {0, 0, 1, 2, 2}, {{ZRV_BS_ITYPE_COI, 1.0, 0, 0}, {ZRV_BS_ITYPE_DERIV1, c.second, 1, 0}});
    ZRV2_fast_spline_solver solver(&spline);
    solver.build_rows();
    EXPECT_EQ(solver.row_count, c.rows) << c.second;
  }
}

TEST(FastSplineSolverTest, TooFewEquationsGiveNoSolver) {
  TestSpline spline(
      3, kCubicKnots,
      {{ZRV_BS_ITYPE_COI, 0.0, 0, 0}, {ZRV_BS_ITYPE_CURVATURE, 0.5, 1, 0}, {ZRV_BS_ITYPE_COI, 1.0, 1, 0}});
  ZRV2_fast_spline_solver solver(&spline);
  EXPECT_FALSE(solver.build_rows());
  // Three conditions cannot fix four control points. solve() answers 4 here, as it does for the
  // singular system below.
  EXPECT_EQ(solver.solve(), 4);
}

TEST(FastSplineSolverTest, SingularSystemFailsAndLeavesThePointsUnchanged) {
  // Two point conditions at one parameter cannot both hold for different targets.
  TestSpline spline(1, {0, 0, 1, 1}, {{ZRV_BS_ITYPE_COI, 0.5, 0, 0}, {ZRV_BS_ITYPE_COI, 0.5, 1, 0}});
  ZRV2_fast_spline_solver solver(&spline);
  // Two equations for two control points pass the count. Both read 0.5 P0 + 0.5 P1, once for 0 and
  // once for 1, so the conflict shows in solve(), which must leave the points where they were.
  ASSERT_TRUE(solver.build_rows());
  EXPECT_EQ(solver.solve(), 4);
  EXPECT_EQ(spline.points[0].x, 0.0);
  EXPECT_EQ(spline.points[1].x, 0.0);
}

}  // namespace
