// Rows of derivative conditions on a spline: residuals measured on the curve, Jacobian entries in the
// control points' columns checked against difference quotients, the satisfaction tests and the
// factory's refusals.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/newton/bspline.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/curves/spline.h"
#include "manager/auto_flag.h"
#include "numeric/row_list.h"
#include "numeric/spline_condition_rows.h"
#include "rows_fixture.h"
#include "splines/ic_node.h"
#include "splines/spline_data_mask_guard.h"
#include "splines/spline_g_node.h"
#include "nodes/geometry/variable_g_node.h"

namespace rows_test {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kParameter = 0.4;

class SplineConditionRowsTest : public RowsFixture {
 protected:
  // A cubic Bezier over four control-point nodes with one ALWAYS condition of each given type at
  // kParameter; the control points get columns 2j and 2j + 1.
  void build(const std::vector<int>& types, const std::vector<double>& targets) {
    for (int j = 0; j < 4; ++j) cps[j] = ZRV_add_g(system, app.add_point(cp[2 * j], cp[2 * j + 1]));
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_G_NODES;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = cp;
    r.knots = knots;
    r.cp_g_nodes = cps;
    int status = -1;
    spline = zrv2_as_spline_node(ZRV_add_spline_g(system, app.add_point(0, 0, "spline"), &r, &status));
    ASSERT_NE(spline, nullptr);
    const int n = static_cast<int>(types.size());
    std::vector<int> t = types, durations(types.size(), ZRV_BS_IDURATION_ALWAYS);
    std::vector<double> p(types.size(), kParameter);
    std::vector<double> v = targets;
    ZRV_spline_data c{};
    c.mask = ZRV_BS_INTERP_N | ZRV_BS_INTERP_TYPES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_VECTORS |
             ZRV_BS_INTERP_DURATIONS;
    c.interp_n = n;
    c.interp_types = t.data();
    c.interp_durations = durations.data();
    c.interp_parameters = p.data();
    c.interp_vectors = v.data();
    {
      zrv2_spline_data_mask_guard guard(&c);
      spline->rebuild_interp_conditions(&guard, 0);
    }
    for (int i = 0; i < n; ++i) spline->get_interp_condition(i, 0)->build_graph_nodes();
    for (int j = 0; j < 4; ++j) record(cps[j], {2 * j, 2 * j + 1});
  }
  ZRV2_d_node* constraint(int i) { return spline->get_interp_condition(i, 0)->d_node(); }
  ZRV2_bspline_curve* curve() { return spline->get_spline_geometry()->as_spline()->active_curve(); }
  zrv2_vector residual_vector(int n) {
    zrv2_vector r = residuals(n);
    sub.rows.for_each([&](ZRV2_matrix_row* row) { row->add_residuals(r); });
    return r;
  }
  // Every Jacobian entry against the central difference quotient of moving one control point
  // coordinate of the curve.
  void expect_jacobian_matches_differences(int n, double tolerance) {
    zrv2_matrix j = jacobian(n, 8);
    zrv2_vector s = limits(8);
    sub.rows.for_each([&](ZRV2_matrix_row* row) { row->add_jacobian(j, s); });
    // Every equation depends on the control points of the span.
    for (int i = 0; i < n; ++i) {
      double largest = 0.0;
      for (int k = 0; k < 8; ++k) largest = std::max(largest, std::fabs(j(i, k)));
      EXPECT_GT(largest, 1e-3) << "equation " << i;
    }
    const double h = 1e-6;
    for (int k = 0; k < 8; ++k) {
      ZRV2_homogeneous_point& q = curve()->control_points()[k / 2];
      double& x = k % 2 == 0 ? q.x : q.y;
      const double saved = x;
      x = saved + h;
      const zrv2_vector up = residual_vector(n);
      x = saved - h;
      const zrv2_vector down = residual_vector(n);
      x = saved;
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR(j(i, k), (up[i] - down[i]) / (2 * h), tolerance * (1.0 + std::fabs(j(i, k))))
            << "equation " << i << ", column " << k;
    }
  }
  // The derivatives of the curve at kParameter.
  void derivatives(ZRV2_vector_2d& d1, ZRV2_vector_2d& d2) {
    ZRV2_vector_2d p;
    spline->get_spline_geometry()->evaluate(kParameter, &p, &d1, &d2, 1, 2);
  }

  double cp[8] = {0, 0, 1, 2, 3, 2, 4, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV2_g_node* cps[4] = {};
  ZRV2_spline_g_node* spline = nullptr;
};

TEST_F(SplineConditionRowsTest, EveryConditionKindAgreesWithDifferenceQuotients) {
  // Targets away from the curve's values, so every residual is far from zero.
  build({ZRV_BS_ITYPE_DERIV1, ZRV_BS_ITYPE_DERIV2, ZRV_BS_ITYPE_DERIV1_DIR, ZRV_BS_ITYPE_DERIV1_LEN,
         ZRV_BS_ITYPE_CURVATURE},
        {1, 1, -2, 3, 0, 1, 2, 0, 0.5, 0});
  spline->solve_state()->angle_scale = 3.0;
  spline->solve_state()->squared_size_tolerance = 0.25;
  int e = 0;
  auto* d1 = zrv2_make_spline_condition_row(e, constraint(0), &sub.rows, pool());
  e += 2;
  auto* d2 = zrv2_make_spline_condition_row(e, constraint(1), &sub.rows, pool());
  e += 2;
  auto* dir = zrv2_make_spline_condition_row(e++, constraint(2), &sub.rows, pool());
  auto* len = zrv2_make_spline_condition_row(e++, constraint(3), &sub.rows, pool());
  auto* cur = zrv2_make_spline_condition_row(e++, constraint(4), &sub.rows, pool());
  // The component rows on the first two conditions: held to their positions' components.
  auto* d1x = new ZRV2_deriv1x_row(e++, constraint(0), &sub.rows, pool());
  auto* d1y = new ZRV2_deriv1y_row(e++, constraint(0), &sub.rows, pool());
  auto* d2x = new ZRV2_deriv2x_row(e++, constraint(1), &sub.rows, pool());
  auto* d2y = new ZRV2_deriv2y_row(e++, constraint(1), &sub.rows, pool());
  ZRV2_spline_constraint_row* const made[] = {d1, d2, dir, len, cur, d1x, d1y, d2x, d2y};
  for (const ZRV2_spline_constraint_row* row : made) {
    ASSERT_NE(row, nullptr);
    EXPECT_NE(row->system_row, nullptr);
  }
  // A spline condition never waits for a later stage of the activation.
  for (ZRV2_spline_constraint_row* row : made)
    for (int mode = 0; mode < 6; ++mode) EXPECT_EQ(row->is_required(mode), 1) << row->row_type() << " " << mode;
  EXPECT_EQ(d1->row_type(), kRowDeriv1);
  EXPECT_EQ(dir->row_type(), kRowDeriv1Dir);
  EXPECT_EQ(cur->row_type(), kRowCurvature);
  EXPECT_EQ(d2y->row_type(), kRowDeriv2y);
  ASSERT_EQ(e, 11);

  // The residuals against the curve's own derivatives, measured here.
  ZRV2_vector_2d a, b;
  derivatives(a, b);
  const zrv2_vector r = residual_vector(e);
  EXPECT_NEAR(r[0], a.x - 1, 1e-12);
  EXPECT_NEAR(r[1], a.y - 1, 1e-12);
  EXPECT_NEAR(r[2], b.x + 2, 1e-12);
  EXPECT_NEAR(r[3], b.y - 3, 1e-12);
  double turn = std::atan2(a.y, a.x) - std::atan2(1.0, 0.0);
  EXPECT_NEAR(r[4], turn * 3.0, 1e-12);
  EXPECT_NEAR(r[5], std::hypot(a.x, a.y) - 2.0, 1e-12);
  const double k = (a.x * b.y - a.y * b.x) / std::pow(std::hypot(a.x, a.y), 3);
  EXPECT_NEAR(r[6], (k - 0.5) * 0.25, 1e-12);
  EXPECT_NEAR(r[7], a.x - 1, 1e-12);
  EXPECT_NEAR(r[10], b.y - 3, 1e-12);

  expect_jacobian_matches_differences(e, 1e-6);
}

TEST_F(SplineConditionRowsTest, DirectionResidualTakesTheShorterTurn) {
  // Targets just either side of the negative x axis: the measured turn stays within half a turn.
  build({ZRV_BS_ITYPE_DERIV1_DIR, ZRV_BS_ITYPE_DERIV1_DIR}, {-1, 0.01, -1, -0.01});
  spline->solve_state()->angle_scale = 1.0;
  new ZRV2_deriv1_dir_row(0, constraint(0), &sub.rows, pool());
  new ZRV2_deriv1_dir_row(1, constraint(1), &sub.rows, pool());
  ZRV2_vector_2d a, b;
  derivatives(a, b);
  const double measured = std::atan2(a.y, a.x);
  const zrv2_vector r = residual_vector(2);
  for (int i = 0; i < 2; ++i) {
    const double target = std::atan2(i == 0 ? 0.01 : -0.01, -1.0);
    double expected = std::remainder(measured - target, 2 * kPi);
    EXPECT_NEAR(r[i], expected, 1e-12) << i;
    EXPECT_LE(std::fabs(r[i]), kPi);
  }
  expect_jacobian_matches_differences(2, 1e-6);
}

TEST_F(SplineConditionRowsTest, ScalableSplineWritesTheLinkedTurnAndTheVariables) {
  // An interpolated scalable spline: the direction gets a linked line, the length and the zero
  // second derivative (its two components) get variables; no row has an interpolation row.
  const int types[5] = {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_DERIV2, ZRV_BS_ITYPE_DERIV1_DIR, ZRV_BS_ITYPE_DERIV1_LEN,
                        ZRV_BS_ITYPE_COI};
  double parameters[5] = {0, 1, 2, 2, 3};
  double vectors[10] = {0, 0, 0, 0, 1, 0, 2, 0, 3, 1};
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS |
           ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE;
  r.rigidity = ZRV_BS_RIGIDITY_SCALABLE;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.dependence = ZRV_BS_DEPENDENCE_INTERP;
  r.degree = 3;
  r.interp_n = 5;
  r.interp_vectors = vectors;
  r.interp_parameters = parameters;
  int t[5];
  for (int i = 0; i < 5; ++i) t[i] = types[i];
  r.interp_types = t;
  int status = -1;
  spline = zrv2_as_spline_node(ZRV_add_spline_g(system, app.add_point(0, 0, "spline"), &r, &status));
  ASSERT_NE(spline, nullptr);
  spline->solve_state()->size_tolerance = 1e-9;
  for (int i = 0; i < 5; ++i) spline->get_interp_condition(i, 0)->build_graph_nodes();
  ZRV2_ic_node* second = spline->get_interp_condition(1, 0);
  ZRV2_ic_node* direction = spline->get_interp_condition(2, 0);
  ZRV2_ic_node* length = spline->get_interp_condition(3, 0);
  ASSERT_TRUE(second->has_two_v_nodes());
  ASSERT_NE(direction->spline_g_node_link(), nullptr);
  ASSERT_NE(length->first_v_node(), nullptr);
  // Columns: the line 0-2 (its turn is freedom 1), the length variable 3, the two components 4 and 5.
  record(direction->spline_g_node_link(), {0, 1, 2});
  record(length->first_v_node(), {3});
  record(second->first_v_node(), {4});
  record(second->second_v_node(), {5});
  struct Case {
    ZRV2_d_node* d;
    int make;                                     // 0 direction, 1 length, 2 second x, 3 second y, 4 second vector
    std::vector<std::pair<int, double>> entries;  // (equation * 10 + column, value)
  };
  const Case cases[] = {
      {direction->d_node(), 0, {{1, 1.0}}},
      {length->d_node(), 1, {{3, 1.0}}},
      {second->d_node(), 2, {{4, 1.0}}},
      {second->d_node(), 3, {{5, 1.0}}},
      {second->d_node(), 4, {{4, 1.0}, {15, 1.0}}},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.d, nullptr);
    ZRV2_spline_constraint_row* row = nullptr;
    switch (c.make) {
      case 0:
        row = new ZRV2_deriv1_dir_row(0, c.d, &sub.rows, pool());
        break;
      case 1:
        row = new ZRV2_deriv1_len_row(0, c.d, &sub.rows, pool());
        break;
      case 2:
        row = new ZRV2_deriv2x_row(0, c.d, &sub.rows, pool());
        break;
      case 3:
        row = new ZRV2_deriv2y_row(0, c.d, &sub.rows, pool());
        break;
      default:
        row = new ZRV2_deriv2_row(0, c.d, &sub.rows, pool());
        break;
    }
    EXPECT_EQ(row->system_row, nullptr) << c.make;
    zrv2_matrix j = jacobian(2, 6);
    zrv2_vector s = limits(6);
    row->add_jacobian(j, s);
    zrv2_matrix expected = jacobian(2, 6);
    for (auto [at, value] : c.entries) expected(at / 10, at % 10) = value;
    for (int e = 0; e < 2; ++e)
      for (int k = 0; k < 6; ++k) EXPECT_DOUBLE_EQ(j(e, k), expected(e, k)) << c.make << ": " << e << ", " << k;
  }
}

// A flexible spline defined by its conditions has no control-point nodes: its condition rows write
// into the columns of the conditions' auxiliary line and variables. Each entry agrees with the
// difference quotient of moving that node and making the curve again from its conditions; the
// interpolation points' columns stay zero, since the curve keeps the derivative its condition gives
// wherever the points go. (The rows used to write nothing at all, and the group was singular.)
TEST_F(SplineConditionRowsTest, InterpolatedSplineRowsFollowTheConditionNodes) {
  struct Case {
    const char* name;
    std::vector<int> types;
    std::vector<double> parameters;
    std::vector<double> vectors;
  };
  const Case cases[] = {
      {"direction and length",
       {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_DERIV1_DIR, ZRV_BS_ITYPE_DERIV1_LEN, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI},
       {0, 0, 0, 1, 2},
       {0, 0, 0.6, 0.8, 2.5, 0, 3, 2, 6, 0}},
      {"first derivative",
       {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_DERIV1, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI},
       {0, 0, 1, 2},
       {0, 0, 1, 3, 3, 2, 6, 0}},
      {"second derivative",
       {ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_DERIV2, ZRV_BS_ITYPE_COI, ZRV_BS_ITYPE_COI},
       {0, 0, 1, 2},
       {0, 0, 1, -4, 3, 2, 6, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sub.delete_rows();
    sub.primary_records.clear();
    const int n = static_cast<int>(c.types.size());
    std::vector<int> types = c.types;
    std::vector<double> parameters = c.parameters, vectors = c.vectors;
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS |
             ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE | ZRV_BS_PARAMETERISATION;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.dependence = ZRV_BS_DEPENDENCE_INTERP;
    r.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
    r.degree = 3;
    r.interp_n = n;
    r.interp_vectors = vectors.data();
    r.interp_parameters = parameters.data();
    r.interp_types = types.data();
    int status = -1;
    spline = zrv2_as_spline_node(ZRV_add_spline_g(system, app.add_point(0, 0, "spline"), &r, &status));
    ASSERT_NE(spline, nullptr) << status;
    ASSERT_TRUE(zrv2_spline_follows_condition_nodes(spline));
    spline->solve_state()->size_tolerance = 1e-9;
    spline->solve_state()->angle_scale = 2.0;
    spline->solve_state()->squared_size_tolerance = 0.3;
    for (int i = 0; i < n; ++i) spline->get_interp_condition(i, 0)->build_graph_nodes();
    // Columns, in condition order: an auxiliary point's x and y, an auxiliary line's three freedoms
    // (the turn is the second), each variable's value.
    struct Column {
      ZRV2_g_node* node;
      int freedom;
    };
    std::vector<Column> columns;
    auto take = [&](ZRV2_g_node* g, int freedoms) {
      if (g == nullptr) return;
      const int k = static_cast<int>(columns.size());
      if (freedoms == 1) record(g, {k});
      if (freedoms == 2) record(g, {k, k + 1});
      if (freedoms == 3) record(g, {k, k + 1, k + 2});
      for (int f = 0; f < freedoms; ++f) columns.push_back({g, f});
    };
    int e = 0;
    for (int i = 0; i < n; ++i) {
      ZRV2_ic_node* const ic = spline->get_interp_condition(i, 0);
      ZRV2_g_node* const aux = ic->spline_g_node_link();
      take(aux, aux == nullptr ? 0 : aux->kind() == kGKindLine ? 3 : 2);
      take(ic->first_v_node(), 1);
      take(ic->second_v_node(), 1);
      if (ic->type() < ZRV_BS_ITYPE_DERIV1) continue;
      ZRV2_spline_constraint_row* const row = zrv2_make_spline_condition_row(e, ic->d_node(), &sub.rows, pool());
      ASSERT_NE(row, nullptr) << i;
      EXPECT_EQ(row->system_row, nullptr);
      e += row->entry_count();
    }
    ASSERT_GT(e, 0);
    const int m = static_cast<int>(columns.size());
    ASSERT_EQ(spline->regenerate_spline(0, 0), 1);
    zrv2_matrix j = jacobian(e, m);
    zrv2_vector s = limits(m);
    sub.rows.for_each([&](ZRV2_matrix_row* row) { row->add_jacobian(j, s); });
    for (int i = 0; i < e; ++i) {
      double largest = 0.0;
      for (int k = 0; k < m; ++k) largest = std::max(largest, std::fabs(j(i, k)));
      EXPECT_GT(largest, 1e-3) << "equation " << i << " has no derivative";
    }
    // Moves freedom `f` of a node by `h`: a point along x or y, a line turned about its point (by
    // h radians: the rows meet no rotation scale here) or moved along its normal, a variable's value.
    auto move = [&](const Column& col, double h) {
      ZRV2_geometry* const g = col.node->geometry_object();
      if (col.node->kind() == kGKindPoint) {
        ZRV2_vector_2d p;
        g->point_position(p, 1);
        (col.freedom == 0 ? p.x : p.y) += h;
        g->set_point_data(p);
      } else if (col.node->kind() == kGKindLine) {
        ZRV2_vector_2d p, d;
        g->point_position(p, 1);
        g->line_direction(d, 1);
        if (col.freedom == 1) {
          d = ZRV2_vector_2d(d.x * std::cos(h) - d.y * std::sin(h), d.x * std::sin(h) + d.y * std::cos(h));
        } else {
          p = ZRV2_vector_2d(p.x - d.y * h, p.y + d.x * h);
        }
        g->set_line_data(p.x, p.y, d.x, d.y);
      } else {
        auto* const v = static_cast<ZRV2_variable_g_node*>(col.node);
        v->value = v->value + h;
      }
    };
    auto residuals_after = [&](const Column& col, double h) {
      move(col, h);
      EXPECT_EQ(spline->regenerate_spline(0, 0), 1);
      const zrv2_vector out = residual_vector(e);
      move(col, -h);
      return out;
    };
    const double h = 1e-6;
    for (int k = 0; k < m; ++k) {
      const zrv2_vector up = residuals_after(columns[static_cast<std::size_t>(k)], h);
      const zrv2_vector down = residuals_after(columns[static_cast<std::size_t>(k)], -h);
      for (int i = 0; i < e; ++i)
        EXPECT_NEAR(j(i, k), (up[i] - down[i]) / (2 * h), 1e-5 * (1.0 + std::fabs(j(i, k))))
            << "equation " << i << ", column " << k;
    }
    ASSERT_EQ(spline->regenerate_spline(0, 0), 1);
  }
}

TEST_F(SplineConditionRowsTest, SatisfactionUsesTheToleranceOfTheQuantity) {
  build({ZRV_BS_ITYPE_DERIV1, ZRV_BS_ITYPE_DERIV1_DIR}, {1, 1, 1, 0});
  auto* vec = zrv2_make_spline_condition_row(0, constraint(0), &sub.rows, pool());
  auto* dir = zrv2_make_spline_condition_row(2, constraint(1), &sub.rows, pool());
  zrv2_vector r = residuals(3);
  r[0] = 0.05;  // below the linear tolerance
  r[1] = 0.2;   // above it: the vector row fails on its second equation alone
  r[2] = 0.05;  // above the angular tolerance
  EXPECT_EQ(vec->is_satisfied(r, 0.1, 0.01), 0);
  EXPECT_EQ(dir->is_satisfied(r, 0.1, 0.01), 0);
  r[1] = 0.05;
  r[2] = 0.005;
  EXPECT_EQ(vec->is_satisfied(r, 0.1, 0.01), 1);
  EXPECT_EQ(dir->is_satisfied(r, 0.1, 0.01), 1);
  // A NaN residual (curvature where the derivative vanishes) never passes.
  r[2] = std::nan("");
  EXPECT_EQ(dir->is_satisfied(r, 0.1, 0.01), 0);
}

TEST_F(SplineConditionRowsTest, SubdiagramFactoryMakesTheConditionRows) {
  build({ZRV_BS_ITYPE_DERIV1, ZRV_BS_ITYPE_DERIV2, ZRV_BS_ITYPE_DERIV1_DIR, ZRV_BS_ITYPE_DERIV1_LEN,
         ZRV_BS_ITYPE_CURVATURE},
        {1, 1, 1, 1, 1, 0, 1, 0, 1, 0});
  const int expected[] = {kRowDeriv1, kRowDeriv2, kRowDeriv1Dir, kRowDeriv1Len, kRowCurvature};
  for (int i = 0; i < 5; ++i) {
    c_record(constraint(i), constraint(i)->equation_count());
    sub.unmeasurable_row_requests = 0;
    ZRV2_auto_flag f1(pool());
    ZRV2_auto_flag f2(pool());
    ZRV2_matrix_row* row = sub.create_general_row(constraint(i), 0, f1, f2);
    ASSERT_NE(row, nullptr) << i;
    EXPECT_EQ(row->row_type(), expected[i]);
    EXPECT_EQ(row->entry_count(), i < 2 ? 2 : 1);
    EXPECT_EQ(sub.unmeasurable_row_requests, 0);
    sub.delete_rows();
  }
}

TEST_F(SplineConditionRowsTest, FactoryRefusesConstraintsWithoutASplineCondition) {
  build({ZRV_BS_ITYPE_DERIV1}, {1, 1});
  // A constraint of a condition kind that carries no condition (as an equal-derivative member
  // does) and a constraint of another kind get no row.
  auto* plain = new ZRV2_d_node(new ZRV2_dimension(DERIVATIVE1, 0.0), cps[0], cps[1], &dims, DERIVATIVE1, nullptr, 0);
  EXPECT_EQ(zrv2_make_spline_condition_row(0, plain, &sub.rows, pool()), nullptr);
  EXPECT_EQ(zrv2_make_spline_condition_row(0, nullptr, &sub.rows, pool()), nullptr);
  EXPECT_EQ(zrv2_make_spline_condition_row(0, constraint(0), nullptr, pool()), nullptr);
  EXPECT_EQ(sub.rows.head, nullptr);
}

}  // namespace
}  // namespace rows_test
