#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/newton/bspline.h"
#include "interface/manager_globals.h"
#include "splines/spline_solver_row.h"

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {

// Clamped cubic with six control points, knots 0 0 0 0 1 2 3 3 3 3.
struct cubic_fixture {
  ZRV2_bspline_curve curve;
  std::vector<ZRV2_vector_2d> points{{0.0, 0.0}, {1.0, 2.0}, {2.5, 2.5}, {4.0, 1.0}, {5.0, -0.5}, {6.5, 0.5}};
  std::vector<double> weights{1.0, 1.0, 1.0, 1.0, 1.0, 1.0};

  explicit cubic_fixture(bool rational) {
    static const double knots[] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    curve.set_knots(3, 10, knots, nullptr);
    if (rational) weights = {1.0, 1.7, 0.6, 1.3, 0.9, 1.0};
    load();
  }
  void load() {
    std::vector<ZRV2_homogeneous_point> h;
    for (size_t i = 0; i < points.size(); ++i) h.push_back(zrv2_make_homogeneous(points[i], weights[i]));
    curve.set_control_points(h.data());
  }
};

using row_factory = std::function<ZRV2_spline_solver_row*(ZRV2_bspline_curve*)>;

struct row_case {
  const char* name;
  row_factory make;
  int equations;
  bool linear;
};

std::vector<row_case> row_cases() {
  const double u = 1.4;
  return {
      {"point",
       [=](ZRV2_bspline_curve* c) {
         return new ZRV2_spline_coi_row(3, c, u, {2.0, 1.0});
       },
       2, true},
      {"deriv1",
       [=](ZRV2_bspline_curve* c) {
         return new ZRV2_spline_deriv1_row(3, c, u, {1.0, -1.0});
       },
       2, true},
      {"deriv1x", [=](ZRV2_bspline_curve* c) { return new ZRV2_spline_deriv1x_row(3, c, u, 0.5); }, 1, true},
      {"deriv1y", [=](ZRV2_bspline_curve* c) { return new ZRV2_spline_deriv1y_row(3, c, u, 0.5); }, 1, true},
      {"deriv2",
       [=](ZRV2_bspline_curve* c) {
         return new ZRV2_spline_deriv2_row(3, c, u, {0.3, 0.2});
       },
       2, true},
      {"deriv2x", [=](ZRV2_bspline_curve* c) { return new ZRV2_spline_deriv2x_row(3, c, u, 0.1); }, 1, true},
      {"deriv2y", [=](ZRV2_bspline_curve* c) { return new ZRV2_spline_deriv2y_row(3, c, u, 0.1); }, 1, true},
      {"direction",
       [=](ZRV2_bspline_curve* c) {
         return new ZRV2_spline_tangent_row(3, c, u, {1.0, 1.0});
       },
       1, false},
      {"length", [=](ZRV2_bspline_curve* c) { return new ZRV2_spline_tangent_mag_row(3, c, u, 1.5); }, 1, false},
      {"curvature", [=](ZRV2_bspline_curve* c) { return new ZRV2_spline_curvature_row(3, c, u, 0.2); }, 1, false},
  };
}

}  // namespace

// Every kind's block is the derivative of its residuals with respect to the Cartesian coordinates of
// the span's control points (weights fixed), for polynomial and rational curves, with the residual
// scales of the context applied to both.
TEST(SplineSolverRowTest, CoefficientsAreTheDerivativesOfTheResiduals) {
  ZRV2_manager_globals context(nullptr, 1e-8, 1e-10);
  context.spline_angle_scale = 1.9;
  context.spline_curvature_scale = 3.1;
  for (bool rational : {false, true}) {
    for (const row_case& rc : row_cases()) {
      SCOPED_TRACE(std::string(rc.name) + (rational ? " rational" : " polynomial"));
      cubic_fixture f(rational);
      std::unique_ptr<ZRV2_spline_solver_row> row(rc.make(&f.curve));
      ASSERT_TRUE(row->valid());
      EXPECT_EQ(row->equation_count(), rc.equations);
      EXPECT_EQ(row->is_linear(), rc.linear);
      EXPECT_EQ(row->span(), 4);
      EXPECT_EQ(row->first_control_point(), 1);
      row->jacobian(1e-12, &context);
      ASSERT_EQ(row->block().rows(), rc.equations);
      ASSERT_EQ(row->block().cols(), 8);
      const double h = 1e-6;
      for (int j = 0; j < 4; ++j) {
        for (int d = 0; d < 2; ++d) {
          mx::vector plus(6), minus(6);
          double& coordinate = d == 0 ? f.points[1 + j].x : f.points[1 + j].y;
          const double saved = coordinate;
          coordinate = saved + h;
          f.load();
          row->residual(plus, &context);
          coordinate = saved - h;
          f.load();
          row->residual(minus, &context);
          coordinate = saved;
          f.load();
          for (int k = 0; k < rc.equations; ++k) {
            const double numeric = (plus[3 + k] - minus[3 + k]) / (2 * h);
            EXPECT_NEAR(row->block()(k, 2 * j + d), numeric, 1e-6 * (1.0 + std::fabs(numeric)))
                << "equation " << k << " control point " << j << " coordinate " << d;
          }
          // Residuals sit at the row's first equation and no further.
          EXPECT_EQ(plus[2], 0.0);
          if (rc.equations == 1) {
            EXPECT_EQ(plus[4], 0.0);
          }
        }
      }
    }
  }
}

// At an interior knot the left-continuous span (the one ending there) is used, and the point row's
// x coefficients sum to 1 also for a rational curve.
TEST(SplineSolverRowTest, PointRowAtInteriorKnotUsesSpanEndingThere) {
  for (bool rational : {false, true}) {
    cubic_fixture f(rational);
    ZRV2_spline_coi_row row(0, &f.curve, 1.0, {0.0, 0.0});
    EXPECT_EQ(row.span(), 3);
    EXPECT_EQ(row.first_control_point(), 0);
    row.jacobian(0.0, nullptr);
    double sum_x = 0.0;
    double sum_y = 0.0;
    for (int j = 0; j < 4; ++j) {
      sum_x += row.block()(0, 2 * j);
      sum_y += row.block()(1, 2 * j + 1);
      EXPECT_EQ(row.block()(0, 2 * j + 1), 0.0);
      EXPECT_EQ(row.block()(1, 2 * j), 0.0);
    }
    EXPECT_NEAR(sum_x, 1.0, 1e-14);
    EXPECT_NEAR(sum_y, 1.0, 1e-14);
  }
}

// A direction just below the negative x axis against the target (-1, 0) differs by a tiny angle,
// not by a full turn.
TEST(SplineSolverRowTest, DirectionResidualIsReducedToHalfTurn) {
  ZRV2_bspline_curve curve;
  const double knots[] = {0, 0, 1, 1};
  curve.set_knots(1, 4, knots, nullptr);
  const ZRV2_vector_2d points[] = {{1.0, 0.0}, {0.0, -1e-9}};
  curve.set_control_points_xy(points);
  ZRV2_spline_tangent_row row(0, &curve, 0.5, {-2.0, 0.0});
  EXPECT_NEAR(row.direction().x, -1.0, 1e-15);
  mx::vector r(1);
  row.residual(r, nullptr);
  EXPECT_NEAR(r[0], 1e-9, 1e-12);
}

// Where the first derivative vanishes the length row fills both columns with w(i) (w N' - w' N) / w^2.
TEST(SplineSolverRowTest, LengthRowWithVanishingDerivativeUsesPlainCoefficients) {
  ZRV2_bspline_curve curve;
  const double knots[] = {0, 0, 0, 1, 1, 1};
  curve.set_knots(2, 6, knots, nullptr);
  const ZRV2_homogeneous_point h[] = {zrv2_make_homogeneous({1.0, 1.0}, 1.0), zrv2_make_homogeneous({1.0, 1.0}, 2.0),
                                      zrv2_make_homogeneous({1.0, 1.0}, 1.0)};
  curve.set_control_points(h);
  ZRV2_spline_tangent_mag_row row(0, &curve, 0.3, 1.0);
  row.jacobian(1e-12, nullptr);
  // Quadratic Bernstein basis at u and the weight function w = sum N w(i).
  const double u = 0.3;
  const double n[] = {(1 - u) * (1 - u), 2 * u * (1 - u), u * u};
  const double dn[] = {-2 * (1 - u), 2 - 4 * u, 2 * u};
  const double wi[] = {1.0, 2.0, 1.0};
  double w = 0.0, dw = 0.0;
  for (int j = 0; j < 3; ++j) {
    w += n[j] * wi[j];
    dw += dn[j] * wi[j];
  }
  for (int j = 0; j < 3; ++j) {
    const double expected = wi[j] * (w * dn[j] - dw * n[j]) / (w * w);
    EXPECT_NEAR(row.block()(0, 2 * j), expected, 1e-14);
    EXPECT_NEAR(row.block()(0, 2 * j + 1), expected, 1e-14);
  }
  mx::vector r(1);
  row.residual(r, nullptr);
  EXPECT_NEAR(r[0], -1.0, 1e-14);
}

// A residual equal to the tolerance fails; every equation of the row must pass.
TEST(SplineSolverRowTest, SatisfiedOnlyStrictlyBelowTolerance) {
  cubic_fixture f(false);
  ZRV2_spline_coi_row row(1, &f.curve, 0.5, {0.0, 0.0});
  mx::vector r(3);
  r[1] = 1e-9;
  r[2] = -0.5e-9;
  EXPECT_TRUE(row.is_satisfied(r, 2e-9));
  EXPECT_FALSE(row.is_satisfied(r, 1e-9));
  r[1] = 0.0;
  r[2] = 3e-9;
  EXPECT_FALSE(row.is_satisfied(r, 2e-9));
}

// Entries are added through the unknown map: a control point that is not an unknown adds nothing and
// two control points sharing an unknown pair add into the same columns.
TEST(SplineSolverRowTest, AddToSparseFollowsTheUnknownMap) {
  cubic_fixture f(false);
  ZRV2_spline_coi_row row(0, &f.curve, 0.5, {0.0, 0.0});  // span 3, control points 0..3
  ZRV2_small_int_array map(6);
  const int entries[] = {0, -1, 2, 0, 4, 6};
  for (int i = 0; i < 6; ++i) map[i] = entries[i];
  zrv2_sparse_row_builder builder(2, 8);
  row.add_to_sparse(builder, map, 0.0, nullptr);
  const double n0 = row.block()(0, 0);
  const double n2 = row.block()(0, 4);
  const double n3 = row.block()(0, 6);
  EXPECT_NEAR(builder.entry(0, 0)->value, n0 + n3, 1e-15);
  EXPECT_NEAR(builder.entry(1, 1)->value, n0 + n3, 1e-15);
  EXPECT_NEAR(builder.entry(0, 2)->value, n2, 1e-15);
  EXPECT_EQ(builder.entry(0, 4)->value, 0.0);
  EXPECT_EQ(builder.entry(0, 1)->value, 0.0);

  // The band matrix of the interpolation system takes the same sums, added to what it holds, at the
  // row's own equations.
  mx::ZRV2_matrix_non_cyclic_banded band(8, 8, 8);
  ZRV2_spline_coi_row shifted(1, &f.curve, 0.5, {0.0, 0.0});
  *band.element(1, 0) = 1.0;
  shifted.add_to_banded(band, map, 0.0, nullptr);
  EXPECT_NEAR(*band.element(1, 0), 1.0 + n0 + n3, 1e-15);
  EXPECT_NEAR(*band.element(2, 1), n0 + n3, 1e-15);
  EXPECT_NEAR(*band.element(1, 2), n2, 1e-15);
  EXPECT_EQ(*band.element(1, 4), 0.0);
  EXPECT_EQ(*band.element(0, 0), 0.0);
}

// A row on a curve that cannot be evaluated reports not valid, writes NaN and is never satisfied.
TEST(SplineSolverRowTest, RowOnUnusableCurveIsNeverSatisfied) {
  ZRV2_bspline_curve empty;
  ZRV2_spline_deriv1_row row(0, &empty, 0.5, {0.0, 0.0});
  EXPECT_FALSE(row.valid());
  mx::vector r(2);
  row.residual(r, nullptr);
  row.jacobian(0.0, nullptr);
  EXPECT_FALSE(row.is_satisfied(r, 1.0));
}
