// Dimension rows: residuals and Jacobian columns against central difference quotients of the row's
// own residual over a table of constraint kinds, angle wrapping, the tolerance test, deactivation,
// the rows' shared scatter helpers and the over-definition answers.

#include <cmath>
#include <string>

#include "geometry/analysis/kind_counts.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/solve_state.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_row.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

// Builds points, lines and circles, ties pairs of them with a constraint, and checks what a
// dimension row computes from them. Where a test evaluates residuals or derivatives, the geometry
// records come first, since they map freedoms to columns, then the constraint's record, then the
// row, which links itself to that record. The row reads the current geometry on evaluation, so
// moving a node changes the next result. Nodes, records and rows hang on the fixture's shared
// subdiagram and dimension list.
constexpr double kPi = 3.141592653589793;

class DimensionRowsTest : public RowsFixture {
 protected:
  // The angle is in radians, and the direction handed over has unit length because it is built
  // from cosine and sine.
  ZRV2_g_node* line(double px, double py, double angle) {
    return loaded(new ZRV2_g_node(app.add_line(px, py, std::cos(angle), std::sin(angle)), &unknowns, kGKindLine,
                                  &dimension_system.counts, context(), 0, 0, 0, 0));
  }
  ZRV2_d_node* constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind, double value) {
    return new ZRV2_d_node(ZRV2_dimension::construct_with_value(kind, value), a, b, &dims, kind, nullptr, 0);
  }
  // A record whose freedoms take consecutive columns from `first`.
  int free_record(ZRV2_g_node* g, int first) {
    // Returns the next unused column, so calls chain: giving a record to a from 0 and to b from
    // that result numbers both without a gap, and the last result is the total column count.
    const int n = zrv2_geometry_freedom_count(g->kind());
    auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, n, static_cast<int>(sub.primary_records.size()));
    for (int i = 0; i < n; ++i) {
      r->columns[static_cast<std::size_t>(i)] = first + i;
      r->set_fixed(i, 0);
    }
    sub.primary_records.push_back(std::move(r));
    return first + n;
  }
  // Moves the geometry in place through the derivative context of its record, so the node needs a
  // record first. The increment is zero except at the chosen freedom, and the caller has to undo
  // the move.
  void step(ZRV2_g_node* g, int freedom, double h) {
    ZRV2_subdiagram_g_record* r = sub.record_of(g);
    double p[6] = {0, 0, 0, 0, 0, 0};
    p[freedom] = h;
    zrv2_apply_geometry_increment(r->derivative_context.get(), p, r->freedom_count);
  }
  zrv2_vector residual_vector(ZRV2_matrix_row* row, int n) {
    zrv2_vector r = residuals(n);
    row->add_residuals(r);
    return r;
  }
  // Every Jacobian column of the row against the central difference of its residuals.
  void expect_jacobian_matches(ZRV2_matrix_row* row, ZRV2_g_node* a, ZRV2_g_node* b, int equations, int columns,
                               const std::string& name) {
    // The analytic Jacobian is taken before any step, at the same configuration the differences
    // are centred on.
    zrv2_matrix j = jacobian(equations, columns);
    zrv2_vector s = limits(columns);
    row->add_jacobian(j, s);
    // Guards against an empty comparison: a Jacobian left at zero would agree with residuals that
    // do not react to the steps either.
    EXPECT_GT(j.max_abs(), 0.1) << name;
    const double h = 1e-6;
    for (ZRV2_g_node* g : {a, b}) {
      ZRV2_subdiagram_g_record* r = sub.record_of(g);
      for (int f = 0; f < r->freedom_count; ++f) {
        const int k = r->free_column(f);
        // The steps +h, -2h, +h evaluate at +h and -h around the start and then return there, so
        // the next freedom is tested from the same configuration up to rounding. With h = 1e-6 the
        // truncation error is of order 1e-12 and the rounding error about 1e-10, both far below
        // the 1e-5 allowed.
        step(g, f, h);
        const zrv2_vector plus = residual_vector(row, equations);
        step(g, f, -2.0 * h);
        const zrv2_vector minus = residual_vector(row, equations);
        step(g, f, h);
        for (int e = 0; e < equations; ++e)
          EXPECT_NEAR(j(e, k), (plus[e] - minus[e]) / (2.0 * h), 1e-5)
              << name << ": equation " << e << ", column " << k;
      }
    }
  }
};

// The name also becomes the suffix of the generated test name, so it must be unique and hold only
// letters, digits and underscores.
struct KindCase {
  std::string name;
  int kind;
  char a, b;  // 'p' point, 'l' line, 'c' circle
  double value;
};

class DimensionRowKinds : public DimensionRowsTest, public ::testing::WithParamInterface<KindCase> {
 protected:
  // The index selects one of two placements, so a pair of the same letter never coincides. The
  // lines at 0.2 and 1.3 differ by 1.1 radians: neither parallel, nor perpendicular, nor at the
  // 0.6 asked for by the angle case. A letter other than p or l yields a circle.
  ZRV2_g_node* make(char what, int index) {
    switch (what) {
      case 'p':
        return index == 0 ? point(0.3, -0.4) : point(2.1, 1.7);
      case 'l':
        return index == 0 ? line(0.0, 0.5, 0.2) : line(1.0, -1.0, 1.3);
      default:
        return index == 0 ? circle(-0.5, 0.25, 1.2) : circle(2.5, 1.0, 0.7);
    }
  }
};

TEST_P(DimensionRowKinds, ResidualAndJacobianAgreeWithDifferenceQuotients) {
  const KindCase& c = GetParam();
  ZRV2_g_node* a = make(c.a, 0);
  ZRV2_g_node* b = make(c.b, 1);
  // The inner call runs first, so a takes the columns from 0 and b those after it.
  const int columns = free_record(b, free_record(a, 0));
  ZRV2_d_node* d = constraint(a, b, c.kind, c.value);
  // A count that is not positive falls back to one equation, so the vectors and the row always
  // have at least one entry.
  const int equations = zrv2_d_node_equation_count(c.kind, a, b) > 0 ? zrv2_d_node_equation_count(c.kind, a, b) : 1;
  c_record(d, equations);
  auto* row = new ZRV2_dimension_row(0, d, &sub.rows, equations, pool());
  EXPECT_EQ(row->row_type(), kRowDimension);
  EXPECT_EQ(row->d_node(), d);
  EXPECT_EQ(zrv2_c_record_of(d)->row, row);
  // The configurations are chosen away from satisfaction: some residual is not zero.
  const zrv2_vector r = residual_vector(row, equations);
  double largest = 0.0;
  for (int e = 0; e < equations; ++e) largest = std::max(largest, std::fabs(r[e]));
  EXPECT_GT(largest, 1e-3) << c.name;
  expect_jacobian_matches(row, a, b, equations, columns, c.name);
  // Starting at -1 exposes a call that leaves the count unwritten. The 16 slots must hold the
  // columns of both geometries.
  int count = -1;
  int listed[16] = {};
  row->collect_variables(&count, listed);
  EXPECT_EQ(count, columns);
  for (int k = 0; k < count; ++k) EXPECT_EQ(listed[k], k);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DimensionRowKinds,
                         ::testing::Values(KindCase{"distance_point_point", DISTANCE, 'p', 'p', 1.5},
                                           KindCase{"distance_point_line", DISTANCE, 'p', 'l', 0.5},
                                           KindCase{"angle_line_line", ANGLE, 'l', 'l', 0.6},
                                           KindCase{"parallel", PARALLEL, 'l', 'l', 0.0},
                                           KindCase{"perpendicular", PERPENDICULAR, 'l', 'l', 0.0},
                                           KindCase{"tangent_line_circle", TANGENT, 'l', 'c', 0.0},
                                           KindCase{"tangent_circle_circle", TANGENT, 'c', 'c', 0.0},
                                           KindCase{"distance_circle_circle", DISTANCE, 'c', 'c', 0.5},
                                           KindCase{"coincident_point_point", COINCIDENT, 'p', 'p', 0.0}),
                         [](const ::testing::TestParamInfo<KindCase>& info) { return info.param.name; });

TEST_F(DimensionRowsTest, AngleResidualTakesTheShortWayRound) {
  // Lines at 179 degrees to each other; the target -179 degrees wraps to 181: residual -2 degrees.
  const double deg = kPi / 180.0;
  ZRV2_g_node* a = line(0, 0, 0.0);
  ZRV2_g_node* b = line(0, 0, 179.0 * deg);
  free_record(b, free_record(a, 0));
  ZRV2_d_node* d = constraint(a, b, ANGLE, -179.0 * deg);
  c_record(d);
  auto* row = new ZRV2_dimension_row(0, d, &sub.rows, 1, pool());
  // The scale is set after the row is built and still takes effect. The expected value is -2
  // degrees times 3, about -0.1047 radians; without wrapping, the raw difference would be 358
  // degrees.
  a->geometry_object()->solve_state->angle_scale = 3.0;
  EXPECT_NEAR(residual_vector(row, 1)[0], -2.0 * deg * 3.0, 1e-9);
}

TEST_F(DimensionRowsTest, SatisfactionUsesTheAngularToleranceForAngularKinds) {
  ZRV2_g_node* a = line(0, 0, 0.0);
  ZRV2_g_node* b = line(0, 0, 0.5);
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(1, 0);
  auto* angular = new ZRV2_dimension_row(0, constraint(a, b, ANGLE, 0.5), &sub.rows, 1, pool());
  auto* linear = new ZRV2_dimension_row(0, constraint(p, q, DISTANCE, 1.0), &sub.rows, 1, pool());
  zrv2_vector r = residuals(1);
  // The magnitude 5e-5 lies between the linear tolerance 1e-4 and the angular 1e-6, so the two
  // rows must disagree. Both geometries already meet their targets: the answer comes from the
  // vector passed in, not from the nodes. Both signs show that the magnitude counts.
  for (double value : {5e-5, -5e-5}) {
    r[0] = value;
    EXPECT_EQ(angular->is_satisfied(r, 1e-4, 1e-6), 0);
    EXPECT_EQ(linear->is_satisfied(r, 1e-4, 1e-6), 1);
  }
  r[0] = 1e-4;  // the comparison is not strict
  EXPECT_EQ(linear->is_satisfied(r, 1e-4, 1e-6), 1);
  r[0] = 1.0;
  angular->set_equation_index(0, kEquationInactive);
  EXPECT_EQ(angular->is_satisfied(r, 1e-4, 1e-6), 1);            // no active entry
  EXPECT_EQ(linear->is_satisfied(residuals(0), 1e-4, 1e-6), 0);  // entry outside the vector
}

TEST_F(DimensionRowsTest, BothEndsFixedWritesResidualButNoJacobian) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(3, 4);
  // A column of -1 marks a freedom as fixed, so neither point offers a variable.
  record(p, {-1, -1});
  record(q, {-1, -1});
  ZRV2_d_node* d = constraint(p, q, DISTANCE, 2.0);
  c_record(d);
  auto* row = new ZRV2_dimension_row(0, d, &sub.rows, 1, pool());
  // The points are 5 apart and the target is 2, which leaves 3.
  EXPECT_NEAR(residual_vector(row, 1)[0], 3.0, 1e-12);
  zrv2_matrix j = jacobian(1, 4);
  zrv2_vector s = limits(4);
  row->add_jacobian(j, s);
  EXPECT_EQ(j.max_abs(), 0.0);
  int count = -1;
  // With nothing to list, the count is written as 0 and the null array is not needed.
  row->collect_variables(&count, nullptr);
  EXPECT_EQ(count, 0);
  // The expected scale is the current distance 5, not the residual 3 or the target 2.
  EXPECT_NEAR(row->row_scale(0, 0, 1), 5.0, 1e-12);
}

TEST_F(DimensionRowsTest, DeactivatingEveryEquationWritesTheCodeAndCountsThem) {
  ZRV2_g_node* a = circle(0, 0, 1);
  ZRV2_g_node* b = circle(5, 0, 1);
  ZRV2_d_node* d = constraint(a, b, CONCENTRIC, 0.0);
  // The record needs two entries because each equation receives its own state code.
  ZRV2_subdiagram_c_record* rec = c_record(d, 2);
  auto* row = new ZRV2_dimension_row(4, d, &sub.rows, 2, pool());
  EXPECT_EQ(row->equation_index(0), 4);
  EXPECT_EQ(row->equation_index(1), 5);
  // Equation -1 addresses all equations of the row; the code 5 lands in each state entry.
  row->deactivate_equation(-1, 1, 5);
  EXPECT_EQ(row->equation_index(0), kEquationDeactivated);
  EXPECT_EQ(row->equation_index(1), kEquationDeactivated);
  EXPECT_EQ(rec->states, (std::vector<std::int32_t>{5, 5}));
  EXPECT_EQ(rec->inactive_count, 2);
  // With a second argument of 0, only equation 1 changes, to the inactive index rather than the
  // deactivated one, and its state reads active again.
  row->deactivate_equation(1, 0, 0);
  EXPECT_EQ(row->equation_index(1), kEquationInactive);
  EXPECT_EQ(rec->states[1], ZRV2_subdiagram_c_record::kStateActive);
}

TEST_F(DimensionRowsTest, ScatterOfSecondDerivativesAssignsAndMirrors) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(1, 1);
  record(p, {0, -1});
  record(q, {1, 2});
  auto* row = new ZRV2_dimension_row(0, constraint(p, q, DISTANCE, 1.0), &sub.rows, 1, pool());
  // Block rows are freedoms of p and block columns freedoms of q. Entry [0][1] therefore goes to
  // column 0 of p against column 2 of q, at (0, 2), and is mirrored to (2, 0).
  zrv2_hessian_block m = {};
  m[0][0] = 7.0;
  m[0][1] = 2.0;
  m[1][0] = 3.0;
  zrv2_matrix hess = jacobian(3, 3);
  hess(1, 0) = 100.0;  // assigned, not added
  zrv2_vector s = limits(3);
  ZRV2_derivative_context* cp = sub.record_of(p)->derivative_context.get();
  ZRV2_derivative_context* cq = sub.record_of(q)->derivative_context.get();
  // Each step limit follows its freedom to that freedom's column: p's first to 0, q's two to 1 and
  // 2.
  cp->step_limits[0] = 0.25;
  cq->step_limits[0] = 0.5;
  cq->step_limits[1] = 0.125;
  row->scatter_second_derivatives(hess, s, p, q, cp, cq, m);
  EXPECT_EQ(hess(0, 1), 7.0);
  EXPECT_EQ(hess(1, 0), 7.0);
  EXPECT_EQ(hess(0, 2), 2.0);
  EXPECT_EQ(hess(2, 0), 2.0);
  EXPECT_EQ(hess(1, 1), 0.0);  // freedom 1 of p is fixed: m[1][*] is dropped
  EXPECT_EQ(s[0], 0.25);
  EXPECT_EQ(s[1], 0.5);
  EXPECT_EQ(s[2], 0.125);
}

TEST_F(DimensionRowsTest, SetCarriedContextKeepsTheOwnContextWithoutASet) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(1, 0);
  record(p, {0, 1});
  auto* row = new ZRV2_dimension_row(0, constraint(p, q, DISTANCE, 1.0), &sub.rows, 1, pool());
  ZRV2_derivative_context own;
  ZRV2_derivative_context* out = nullptr;
  row->context_for_solving(p, &own, out);
  EXPECT_EQ(out, &own);
  EXPECT_EQ(row->is_set_carried(p), 0);
  // Point q has no record here, and the question still answers 0.
  EXPECT_EQ(row->is_set_carried(q), 0);
}

TEST_F(DimensionRowsTest, OverDefinitionAnswersFollowTheConstraintKind) {
  ZRV2_g_node* a = line(0, 0, 0.0);
  ZRV2_g_node* b = line(0, 1, 0.0);
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(1, 0);
  auto* parallel = new ZRV2_dimension_row(0, constraint(a, b, PARALLEL, 0.0), &sub.rows, 1, pool());
  auto* distance = new ZRV2_dimension_row(0, constraint(p, q, DISTANCE, 1.0), &sub.rows, 1, pool());
  EXPECT_EQ(parallel->is_removable(0), 0);
  EXPECT_EQ(distance->is_removable(0), 1);
  EXPECT_EQ(distance->is_driving(), 1);
  EXPECT_EQ(distance->equal_state(), 0);
  for (int mode = 0; mode < 6; ++mode) EXPECT_EQ(distance->is_required(mode), 1) << mode;
  EXPECT_EQ(distance->involves_geometry(p), 1);
  EXPECT_EQ(distance->involves_geometry(a), 0);
  EXPECT_EQ(distance->involves_geometry(nullptr), 0);
  // The status this call writes is OVER_DEF, on both ends and on the constraint's own node.
  distance->mark_nodes_solved();
  EXPECT_EQ(p->status, OVER_DEF);
  EXPECT_EQ(q->status, OVER_DEF);
  EXPECT_EQ(distance->d_node()->status, OVER_DEF);
}

// A constraint without a value of its own is required or not by the analysis mode: mode 0 may
// leave out a PARALLEL, mode 1 a PERPENDICULAR, mode 2 everything but a TANGENT, mode 3 only a
// TANGENT; a DISTANCE carries a value and is always required.
TEST_F(DimensionRowsTest, RequiredRowsFollowTheAnalysisMode) {
  struct Case {
    int kind;
    int required[6];
  };
  // The position in each array is the mode. Modes 4 and 5 require all four kinds.
  const Case cases[] = {
      {PARALLEL, {0, 1, 0, 1, 1, 1}},
      {PERPENDICULAR, {1, 0, 0, 1, 1, 1}},
      {TANGENT, {1, 1, 1, 0, 1, 1}},
      {DISTANCE, {1, 1, 1, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* a = line(0, 0, 0.0);
    ZRV2_g_node* b = c.kind == TANGENT ? circle(0.0, 1.0, 1.0) : line(0, 1, c.kind == PERPENDICULAR ? 1.5 : 0.0);
    auto* row = new ZRV2_dimension_row(0, constraint(a, b, c.kind, 1.0), &sub.rows, 1, pool());
    for (int mode = 0; mode < 6; ++mode) EXPECT_EQ(row->is_required(mode), c.required[mode]) << c.kind << " " << mode;
  }
}

TEST_F(DimensionRowsTest, SecondDerivativesOfADistanceReachTheHessianColumns) {
  ZRV2_g_node* p = point(0, 0);
  ZRV2_g_node* q = point(3, 4);
  record(p, {0, 1});
  record(q, {2, 3});
  ZRV2_d_node* d = constraint(p, q, DISTANCE, 2.0);
  c_record(d);
  auto* row = new ZRV2_dimension_row(0, d, &sub.rows, 1, pool());
  zrv2_matrix hess = jacobian(4, 4);
  zrv2_vector s = limits(4);
  // The target 2 drops out on differentiation, so only the distance shapes these entries: (0, 0)
  // is 0.64 / 5 = 0.128.
  row->add_second_derivatives(hess, s, 0);
  // (I - w w^T / |w|^2) / |w| with w = (-3, -4), |w| = 5.
  EXPECT_NEAR(hess(0, 0), (1.0 - 9.0 / 25.0) / 5.0, 1e-12);
  EXPECT_NEAR(hess(0, 1), -12.0 / 125.0, 1e-12);
  // The points enter w with opposite signs, so the mixed block is the negative of the p block,
  // while the q block equals it.
  EXPECT_NEAR(hess(0, 2), -hess(0, 0), 1e-12);
  EXPECT_NEAR(hess(2, 0), hess(0, 2), 1e-12);
  EXPECT_NEAR(hess(3, 3), hess(1, 1), 1e-12);
  zrv2_matrix none = jacobian(4, 4);
  row->add_second_derivatives(none, s, 1);  // no such equation
  EXPECT_EQ(none.max_abs(), 0.0);
}

TEST(DimensionRowHelpers, WrapAnglePositive) {
  // Zero stays zero instead of becoming a full turn. The last case lies more than two turns below
  // zero and needs three turns added, giving about 5.283, so a single correction would not be
  // enough.
  const struct {
    double in, out;
  } cases[] = {{0.0, 0.0}, {-0.5, 2.0 * kPi - 0.5}, {2.0 * kPi + 0.25, 0.25}, {-4.0 * kPi - 1.0, 2.0 * kPi - 1.0}};
  for (const auto& c : cases) EXPECT_NEAR(zrv2_wrap_angle_positive(c.in), c.out, 1e-12) << c.in;
}

}  // namespace
}  // namespace rows_test
