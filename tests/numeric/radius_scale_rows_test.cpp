// Radius, scale-factor, scale and point-pair scale rows: residuals and Jacobian entries against
// difference quotients of the geometry moves, the variable carrying a radius, deactivation, and the
// assigned entry of the scale-factor row.

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry_moves.h"
#include "nodes/r_node.h"
#include "numeric/radius_rows.h"
#include "numeric/scale_rows.h"
#include "sets/non_rigid_set.h"
#include "sets/set_g_node.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

// Tests in this fixture build geometry, give it a record that maps each freedom to a Jacobian
// column (-1 for a held freedom), create a row on the subdiagram's list and call the row directly,
// with no solve running. The record has to exist before step is used, and the matrix and vector
// sizes passed in must cover the columns and equations the row was given.
class RadiusScaleRowsTest : public RowsFixture {
 protected:
  // The value is the target; the node's measured radius comes from g. A circle of radius 2.0 with
  // a value of 2.5 therefore leaves a residual of -0.5.
  ZRV2_r_node* radius(ZRV2_g_node* g, int kind, double value) {
    return new ZRV2_r_node(ZRV2_dimension::construct_with_value(kind, value), g, &dims, kind, nullptr);
  }
  // n must be greater than the row's first equation index, because that entry is read back. The
  // default of 1 suits rows made at equation 0.
  static double residual_of(ZRV2_matrix_row* row, int n = 1) {
    zrv2_vector r = residuals(n);
    row->add_residuals(r);
    return r[row->first_equation_index()];
  }
  // Moves g by one freedom's increment through its record's context.
  void step(ZRV2_g_node* g, int freedom, double h) {
    // The record is dereferenced unchecked, so g must have been given one. The freedom is an index
    // into that record, not a Jacobian column: a point with columns {2, -1} reaches column 2
    // through freedom 0.
    ZRV2_subdiagram_g_record* r = sub.record_of(g);
    double p[6] = {0, 0, 0, 0, 0, 0};
    p[freedom] = h;
    zrv2_apply_geometry_increment(r->derivative_context.get(), p, r->freedom_count);
  }
};

TEST_F(RadiusScaleRowsTest, RadiusRowMatchesDifferenceQuotients) {
  ZRV2_g_node* c = circle(1.0, 1.0, 2.0);
  // Columns 0 and 1 are the centre's x and y, column 2 is the radius.
  record(c, {0, 1, 2});
  ZRV2_r_node* r = radius(c, RADIUS, 2.5);
  // Made before the row, so that the row can enter itself in the record; the first check after
  // construction relies on this.
  ZRV2_subdiagram_c_record* rec = c_record(r);
  auto* row = new ZRV2_radius_row(0, r, &sub.rows, pool());
  EXPECT_EQ(rec->row, row);
  EXPECT_EQ(row->owner_node(), r);
  EXPECT_DOUBLE_EQ(residual_of(row), -0.5);
  zrv2_matrix j = jacobian(1, 3);
  zrv2_vector s = limits(3);
  row->add_jacobian(j, s);
  // The centre moves leave the radius alone; the radius freedom moves the solved radius one for one.
  // (The r_node measures the untransformed radius, so the difference is taken on the geometry.)
  const double h = 1e-6;
  ZRV2_geometry* geometry = c->geometry_object();
  for (int f = 0; f < 3; ++f) {
    const double r0 = geometry->circle_radius(1);
    step(c, f, h);
    const double fd = (geometry->circle_radius(1) - r0) / h;
    // Undoing the step starts the next freedom from the same circle, so the quotients do not mix.
    step(c, f, -h);
    EXPECT_NEAR(j(0, f), fd, 1e-6) << "freedom " << f;
  }
  EXPECT_DOUBLE_EQ(j(0, 2), 1.0);
  zrv2_vector res = residuals(1);
  // The tolerance is compared strictly with the size of the residual: 0.0099 passes under 0.01,
  // while -0.01, exactly at the limit, does not.
  res[0] = 0.0099;
  EXPECT_EQ(row->is_satisfied(res, 0.01, 0.0), 1);
  res[0] = -0.01;
  EXPECT_EQ(row->is_satisfied(res, 0.01, 0.0), 0);
  row->mark_nodes_solved();
  EXPECT_EQ(r->status, OVER_DEF);
}

TEST_F(RadiusScaleRowsTest, RadiusOnAFixedFreedomAddsNothing) {
  ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
  // The radius is held, so it has no column, and the matrix below is only two columns wide. The
  // centre entries must stay zero as well.
  record(c, {0, 1, -1});
  ZRV2_r_node* r = radius(c, RADIUS, 1.0);
  auto* row = new ZRV2_radius_row(0, r, &sub.rows, pool());
  zrv2_matrix j = jacobian(1, 2);
  zrv2_vector s = limits(2);
  row->add_jacobian(j, s);
  EXPECT_EQ(j.max_abs(), 0.0);
}

TEST_F(RadiusScaleRowsTest, RadiusCarriedByAVariableGetsMinusOne) {
  ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
  record(c, {0, 1, 2});
  ZRV2_r_node* r = radius(c, RADIUS, 1.0);
  auto* v = new ZRV2_variable_g_node(nullptr, &unknowns, r, &dimension_system.counts, context());
  v->start_sign = 0;
  // The variable takes column 3. The residual is the radius minus the variable's value, hence +1
  // in the circle's radius column and -1 here.
  record(v, {3});
  auto* row = new ZRV2_radius_row(0, r, &sub.rows, pool());
  zrv2_matrix j = jacobian(1, 4);
  zrv2_vector s = limits(4);
  row->add_jacobian(j, s);
  EXPECT_DOUBLE_EQ(j(0, 2), 1.0);
  EXPECT_DOUBLE_EQ(j(0, 3), -1.0);
  // The value hand-over writes the measured radius into the variable.
  v->value = 0.0;
  row->report_value(v);
  EXPECT_DOUBLE_EQ(v->value, 1.0);
}

// A circle carried by a scalable set: its radius grows with the set's scale freedom, by the radius
// per length of the set's rotation scale; the member's own radius freedom is not the set's. A held
// scale freedom, or a rigid set (which has none), gives no entry.
TEST_F(RadiusScaleRowsTest, RadiusOfACircleInAScalableSetFollowsTheSetsScale) {
  struct Case {
    const char* name;
    bool scalable;
    int scale_column;  // -1: held
    double expected;
  };
  const Case cases[] = {
      {"scalable set", true, 3, 2.0 / 4.0},
      {"held scale", true, -1, 0.0},
      {"rigid set", false, -1, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* circle_node = circle(1.0, 1.0, 2.0);
    ZRV2_g_node* set =
        c.scalable ? static_cast<ZRV2_g_node*>(
                         new ZRV2_scalable_set_g_node(nullptr, &unknowns, &dimension_system.counts, context(), 1))
                   : new ZRV2_set_g_node(nullptr, &unknowns, &dimension_system.counts, context(), 1);
    ASSERT_TRUE(dimension_system.move_to_set(circle_node, set));
    // Column 4 is offered for the member's own radius only to show that the row leaves it alone
    // once a set carries the circle.
    ZRV2_subdiagram_g_record* member = record(circle_node, {-1, -1, 4});
    member->own_code = 0;
    ZRV2_subdiagram_g_record* carrier =
        c.scalable ? record(set, {0, 1, 2, c.scale_column}) : record(set, {0, 1, 2});
    carrier->derivative_context->length_scale = 4.0;
    ZRV2_r_node* r = radius(circle_node, RADIUS, 2.5);
    auto* row = new ZRV2_radius_row(0, r, &sub.rows, pool());
    zrv2_matrix j = jacobian(1, 5);
    zrv2_vector s = limits(5);
    row->add_jacobian(j, s);
    EXPECT_DOUBLE_EQ(j(0, 3), c.expected);
    EXPECT_EQ(j(0, 4), 0.0) << "the member's own radius column";
    EXPECT_EQ(j(0, 0) + j(0, 1) + j(0, 2), 0.0);
    // The row and the records go before the next case, which numbers its own records from the same
    // columns again.
    row->erase();
    sub.primary_records.clear();
  }
}

TEST_F(RadiusScaleRowsTest, RadiusDeactivationIgnoresThePosition) {
  // -1 is no valid equation position, yet the outcome must match that of position 0.
  for (int position : {0, -1}) {
    ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
    ZRV2_r_node* r = radius(c, RADIUS, 1.0);
    ZRV2_subdiagram_c_record* rec = c_record(r);
    rec->inactive_count = 0;
    auto* row = new ZRV2_radius_row(3, r, &sub.rows, pool());
    row->deactivate_equation(position, 1, 6);
    EXPECT_EQ(row->first_equation_index(), kEquationDeactivated) << position;
    EXPECT_EQ(rec->states, (std::vector<std::int32_t>{6})) << position;
    EXPECT_EQ(rec->inactive_count, 0) << position;  // never recounted by the radius row
    // With the second argument 0 the row becomes inactive instead of deactivated, and the recorded
    // state is 2: the 6 passed in is used only by the deactivating call above.
    row->deactivate_equation(position, 0, 6);
    EXPECT_EQ(row->first_equation_index(), kEquationInactive) << position;
    EXPECT_EQ(rec->states, (std::vector<std::int32_t>{2})) << position;
  }
}

TEST_F(RadiusScaleRowsTest, RelaxableRadiusIsOptional) {
  ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
  ZRV2_r_node* r = radius(c, RADIUS, 1.0);
  // This row lives on the stack and is given no row list, so no list deletes it.
  ZRV2_radius_row row(0, r, nullptr, pool());
  EXPECT_EQ(row.is_required(0), 1);
  EXPECT_EQ(row.is_driving(), 0);
  // This flag makes the radius optional for is_required(0) only; is_required(1) still answers 1.
  r->r_flags |= 0x4u;
  EXPECT_EQ(row.is_required(0), 0);
  EXPECT_EQ(row.is_required(1), 1);
  EXPECT_EQ(row.is_removable(0), 1);
  EXPECT_EQ(row.is_driving(), 1);
  EXPECT_EQ(row.equal_state(), 1);
  row.unlink();
}

TEST_F(RadiusScaleRowsTest, ScaleFactorEntryIsAssigned) {
  ZRV2_g_node* c = circle(0.0, 0.0, 1.0);
  ZRV2_subdiagram_g_record* rec = record(c, {0, 1, 2, 5});
  rec->derivative_context->set_scale_factor = 1.5;
  rec->derivative_context->length_scale = 3.0;
  ZRV2_r_node* r = radius(c, SET_SCALE_FACTOR, 2.0);
  auto* row = new ZRV2_scale_factor_row(0, r, &sub.rows, pool());
  EXPECT_EQ(row->row_type(), kRowScaleFactor);
  // The difference of the factors is turned into a length: (1.5 - 2.0) * 3.0 = -1.5.
  EXPECT_DOUBLE_EQ(residual_of(row), (1.5 - 2.0) * 3.0);
  zrv2_matrix j = jacobian(1, 6);
  zrv2_vector s = limits(6);
  row->add_jacobian(j, s);
  // The second call tells assigning from adding: an added entry would reach 3.0, an assigned one
  // stays at 1.5, the set's scale factor.
  row->add_jacobian(j, s);
  EXPECT_DOUBLE_EQ(j(0, 5), 1.5);
  EXPECT_EQ(row->is_driving(), 0);
  EXPECT_EQ(row->is_removable(0), 0);
}

// A subdiagram that names two scale columns.
class TwoScaleColumns : public ZRV2_subdiagram {
 public:
  int scale_columns(int* first, int* second) override {
    *first = 1;
    *second = 3;
    // A nonzero return tells the row that the two columns are valid.
    return 1;
  }
};

TEST_F(RadiusScaleRowsTest, ScaleRowAddsOneAtBothScaleColumns) {
  TwoScaleColumns two;
  auto* row = new ZRV2_scale_row(2, &two.rows, pool());
  zrv2_vector r = residuals(3);
  // A leftover value is planted so that the check shows the row writes zero over it rather than
  // adding zero to it.
  r[2] = 9.0;
  row->add_residuals(r);
  EXPECT_EQ(r[2], 0.0);
  zrv2_matrix j = jacobian(3, 4);
  zrv2_vector s = limits(4);
  row->add_jacobian(j, s);
  EXPECT_EQ(j(2, 1), 1.0);
  EXPECT_EQ(j(2, 3), 1.0);
  EXPECT_EQ(j(2, 0) + j(2, 2), 0.0);
  EXPECT_EQ(row->is_required(0), 0);
  EXPECT_EQ(row->is_required(1), 1);
  EXPECT_EQ(row->is_driving(), 1);
  // Without a named pair nothing is written.
  auto* alone = new ZRV2_scale_row(0, &sub.rows, pool());
  zrv2_matrix k = jacobian(1, 4);
  alone->add_jacobian(k, s);
  EXPECT_EQ(k.max_abs(), 0.0);
}

TEST_F(RadiusScaleRowsTest, PointPairScaleRowMatchesDifferenceQuotients) {
  ZRV2_g_node* a = point(0.0, 0.0);
  ZRV2_g_node* b = point(3.0, 4.0);
  record(a, {0, 1});
  // The y freedom of b is held, so the pair has three columns, not four.
  record(b, {2, -1});
  auto* row = new ZRV2_pp_scale_row(a, b, 0, &sub.rows, pool());
  // The row takes its reference distance from the points at construction (3, 4, 5 triangle), so
  // its residual starts at zero.
  EXPECT_DOUBLE_EQ(row->distance, 5.0);
  EXPECT_DOUBLE_EQ(residual_of(row), 0.0);
  zrv2_matrix j = jacobian(1, 3);
  zrv2_vector s = limits(3);
  row->add_jacobian(j, s);
  const double h = 1e-6;
  struct Column {
    ZRV2_g_node* g;
    int freedom;
    int column;
  };
  for (Column c : {Column{a, 0, 0}, Column{a, 1, 1}, Column{b, 0, 2}}) {
    const double r0 = residual_of(row);
    step(c.g, c.freedom, h);
    const double fd = (residual_of(row) - r0) / h;
    step(c.g, c.freedom, -h);
    EXPECT_NEAR(j(0, c.column), fd, 1e-6) << "column " << c.column;
  }
  // The entries are the unit vector from a to b, negated for a: 3 / 5 = 0.6 in x.
  EXPECT_DOUBLE_EQ(j(0, 0), -0.6);
  EXPECT_DOUBLE_EQ(j(0, 2), 0.6);
}

TEST_F(RadiusScaleRowsTest, CoincidentPointsKeepTheUnnormalisedDifference) {
  ZRV2_g_node* a = point(1.0, 1.0);
  // In double arithmetic this sum rounds to 1.0, so the points have zero distance and there is no
  // direction to normalise. The checks below would fail on a NaN from dividing by that distance.
  ZRV2_g_node* b = point(1.0, 1.0 + 1e-16);
  record(a, {0, 1});
  record(b, {2, 3});
  auto* row = new ZRV2_pp_scale_row(a, b, 0, &sub.rows, pool());
  zrv2_matrix j = jacobian(1, 4);
  zrv2_vector s = limits(4);
  row->add_jacobian(j, s);
  EXPECT_EQ(j(0, 0), 0.0);
  EXPECT_LT(std::fabs(j(0, 1)), 1e-15);
  EXPECT_DOUBLE_EQ(j(0, 1), -j(0, 3));
  EXPECT_EQ(row->row_type(), kRowPpScale);
}

// Only the default-constructed state is examined, so no fixture is needed.
TEST(GeometryScalabilityTest, StartsWithoutScaling) {
  ZRV2_geometry_scalability s;
  EXPECT_EQ(s.mode, 0);
  EXPECT_EQ(s.direction.x, 0.0);
  EXPECT_EQ(s.direction.y, 0.0);
}

}  // namespace
}  // namespace rows_test
