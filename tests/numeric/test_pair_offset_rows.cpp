// Point-pair and set-tangent rows: residuals of small configurations with known answers, every
// Jacobian column against central difference quotients of the row's own residual (one table over
// the row kinds), the point-pair row's second derivatives against difference quotients of its
// Jacobian, and the point-pair row's lifecycle (half space given back) and state answers.

#include <cmath>
#include <string>
#include <vector>

#include "geometry/analysis/kind_counts.h"
#include "geometry/curves/offset_curve.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry_moves.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/geometry/offset_g_node.h"
#include "numeric/derivative_context.h"
#include "numeric/offset_rows.h"
#include "numeric/point_pair_rows.h"
#include "numeric/set_tangent_rows.h"
#include "rows_fixture.h"
#include "straight_curve.h"

namespace rows_test {
namespace {

constexpr double kPi = 3.141592653589793;
// Bit 17 of the dimension data's flags, 1 << 17 = 0x20000. In the on-line row it flips the sign of
// the measured distance, so together with a RIGHT half space the two flips cancel.
constexpr std::uint32_t kNegated = 0x20000u;

// Builders and measuring helpers shared by the tests below. The usual order is: make the nodes,
// give them records with columns if a Jacobian is wanted, make the constraint and its record, then
// build the row. Rows are made with index 0, because residual() and jacobian_of() provide storage
// for a single row and read entry 0.
class PairRowsTest : public RowsFixture {
 protected:
  // The direction is given as an angle in radians and passed on as (cos, sin), so it has unit
  // length and a projection on it is a true distance.
  ZRV2_g_node* line(double px, double py, double angle) {
    return loaded(new ZRV2_g_node(app.add_line(px, py, std::cos(angle), std::sin(angle)), &unknowns, kGKindLine,
                                  &dimension_system.counts, context(), 0, 0, 0, 0));
  }
  // Makes just the constraint. Its record in the subdiagram is a separate step, c_record(d), which
  // the tests take before they build a row on it.
  ZRV2_d_node* constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind, double value) {
    return new ZRV2_d_node(ZRV2_dimension::construct_with_value(kind, value), a, b, &dims, kind, nullptr, 0);
  }
  // A record whose freedoms take consecutive columns from `first`; returns the next free column.
  int free_record(ZRV2_g_node* g, int first) {
    const int n = zrv2_geometry_freedom_count(g->kind());
    // The last argument is the number of records already present, so a record's index equals its
    // position in primary_records. The push must follow before another record is made.
    auto r = std::make_unique<ZRV2_subdiagram_g_record>(g, n, static_cast<int>(sub.primary_records.size()));
    for (int i = 0; i < n; ++i) {
      r->columns[static_cast<std::size_t>(i)] = first + i;
      r->set_fixed(i, 0);
    }
    sub.primary_records.push_back(std::move(r));
    return first + n;
  }
  // Hands out columns in the order of the list: nodes with 2, 2 and 3 freedoms get columns 0-1,
  // 2-3 and 4-6, and the result 7 is the width of the Jacobian.
  int free_records(std::initializer_list<ZRV2_g_node*> nodes) {
    int next = 0;
    for (ZRV2_g_node* g : nodes) next = free_record(g, next);
    return next;
  }
  // Moves one freedom of a node by h through its derivative context. The move stays in the
  // geometry, so a caller that wants the old position has to step back by the same amount. The
  // node needs a record first, and `freedom` must be below 6, the size of the increment array.
  void step(ZRV2_g_node* g, int freedom, double h) {
    ZRV2_subdiagram_g_record* r = sub.record_of(g);
    double p[6] = {0, 0, 0, 0, 0, 0};
    p[freedom] = h;
    zrv2_apply_geometry_increment(r->derivative_context.get(), p, r->freedom_count);
  }
  // A row adds into the vector it is given, so each call starts from a new one-entry vector and
  // returns this row's contribution alone.
  double residual(ZRV2_matrix_row* row) {
    zrv2_vector r = residuals(1);
    row->add_residuals(r);
    return r[0];
  }
  zrv2_matrix jacobian_of(ZRV2_matrix_row* row, int columns) {
    zrv2_matrix j = jacobian(1, columns);
    zrv2_vector s = limits(columns);
    row->add_jacobian(j, s);
    return j;
  }
  // Every column of the varied nodes against the central difference of the residual; columns of
  // the other nodes must stay empty.
  void expect_jacobian_matches(ZRV2_matrix_row* row, const std::vector<ZRV2_g_node*>& varied,
                               const std::vector<ZRV2_g_node*>& unvaried, int columns, const std::string& name) {
    // Taken once, before any step, so the analytic entries belong to the undisturbed position
    // around which the quotients are centred.
    const zrv2_matrix j = jacobian_of(row, columns);
    // Without a sizeable entry somewhere, a row that wrote nothing and whose residual never moved
    // would pass the comparison.
    EXPECT_GT(j.max_abs(), 0.05) << name;
    // The truncation error of a central difference goes with h squared, about 1e-12, and the
    // rounding error with 1e-16 / h, about 1e-10. Both lie far below the tolerance of 1e-5.
    const double h = 1e-6;
    for (ZRV2_g_node* g : varied) {
      ZRV2_subdiagram_g_record* r = sub.record_of(g);
      for (int f = 0; f < r->freedom_count; ++f) {
        const int k = r->free_column(f);
        step(g, f, h);
        const double plus = residual(row);
        // From +h this goes to -h; the third step of +h then brings the node back to its start, so
        // the next freedom is varied from the same position.
        step(g, f, -2.0 * h);
        const double minus = residual(row);
        step(g, f, h);
        EXPECT_NEAR(j(0, k), (plus - minus) / (2.0 * h), 1e-5) << name << ": column " << k;
      }
    }
    for (ZRV2_g_node* g : unvaried) {
      ZRV2_subdiagram_g_record* r = sub.record_of(g);
      // Compared exactly: the row must not touch these columns at all, so even a tiny value is an
      // error.
      for (int f = 0; f < r->freedom_count; ++f) EXPECT_EQ(j(0, r->free_column(f)), 0.0) << name;
    }
  }
};

// ---- residuals with known answers ----

struct AlongLineCase {
  // Becomes the suffix of the test's name, so it may hold only letters, digits and underscores and
  // must differ from case to case.
  std::string name;
  int half_space;
  bool negated;
  double expected;
};

class PpOnLineResiduals : public PairRowsTest, public ::testing::WithParamInterface<AlongLineCase> {};

// A at x = 3 and B at x = 1 on a line along +x give a signed distance of 3 - 1 = 2. Against the
// target 2 the residual is 2 - 2 = 0; with one sign flip it is -2 - 2 = -4; with both flips it is
// 0 again.
TEST_P(PpOnLineResiduals, SignFollowsHalfSpaceAndBit17) {
  const AlongLineCase& c = GetParam();
  ZRV2_g_node* a = point(3, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* l = line(0, 0, 0.0);
  ZRV2_d_node* d = constraint(a, b, DISTANCE, 2.0);
  d->dimension_data()->set_alignment_attribute(c.half_space, 1, 0);
  if (c.negated) d->dimension_data()->set_flag(kNegated);
  c_record(d);
  auto* row = new ZRV2_pp_on_l_row(0, a, b, l, d, 0, 0, &sub.rows, pool());
  EXPECT_EQ(row->row_type(), kRowPpOnL);
  EXPECT_EQ(row->d_node(), d);
  // Building the row also enters it in the constraint's record, which is why c_record(d) comes
  // before the constructor.
  EXPECT_EQ(zrv2_c_record_of(d)->row, row);
  EXPECT_NEAR(residual(row), c.expected, 1e-12) << c.name;
}

INSTANTIATE_TEST_SUITE_P(HalfSpaces, PpOnLineResiduals,
                         ::testing::Values(AlongLineCase{"left", ZRV_HALF_SPACE_LEFT, false, 0.0},
                                           AlongLineCase{"unspecified", ZRV_HALF_SPACE_NOT_SPECIFIED, false, 0.0},
                                           AlongLineCase{"right", ZRV_HALF_SPACE_RIGHT, false, -4.0},
                                           AlongLineCase{"left_negated", ZRV_HALF_SPACE_LEFT, true, -4.0},
                                           AlongLineCase{"right_negated", ZRV_HALF_SPACE_RIGHT, true, 0.0}),
                         [](const ::testing::TestParamInfo<AlongLineCase>& info) { return info.param.name; });

TEST_F(PairRowsTest, PpOnLineReportsTheSignedDistanceWithoutBit17AndRestoresTheHalfSpace) {
  ZRV2_g_node* a = point(3, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* l = line(0, 0, 0.0);
  ZRV2_d_node* d = constraint(a, b, DISTANCE, 2.0);
  ZRV2_dimension_data* data = d->dimension_data();
  data->set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 0);
  data->set_flag(kNegated);
  c_record(d);
  // The flag 1 asks the row to put a half space back when it is destroyed, and the argument after
  // it, LEFT, is the one to put back. Until then the RIGHT set above stays in force.
  auto* row = new ZRV2_pp_on_l_row(0, a, b, l, d, 1, ZRV_HALF_SPACE_LEFT, &sub.rows, pool());
  ZRV2_variable_g_node* v = variable(0.0);
  row->report_value(v);
  // RIGHT turns the distance 2 into -2. Had bit 17 counted here as it does in the residual, the
  // reported value would be +2.
  EXPECT_NEAR(v->value, -2.0, 1e-12);
  EXPECT_EQ(zrv2_signed_along_line_distance(a->geometry_object(), b->geometry_object(), l->geometry_object(), data),
            -2.0);
  // The half space is given back by the destructor, so it can be checked only after the row is
  // gone.
  delete row;
  EXPECT_EQ(data->alignment_attribute(2), ZRV_HALF_SPACE_LEFT);
  EXPECT_EQ(data->alignment_attribute(0), ZRV_HALF_SPACE_LEFT);

  // Without the restore flag the set-up's half space stays.
  data->set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 0);
  // With the flag at 0 the LEFT argument has no effect, and destroying the row leaves RIGHT in
  // place.
  delete new ZRV2_pp_on_l_row(0, a, b, l, d, 0, ZRV_HALF_SPACE_LEFT, &sub.rows, pool());
  EXPECT_EQ(data->alignment_attribute(2), ZRV_HALF_SPACE_RIGHT);
}

// Over-defined, the row also marks each point's incidence on a line of the measuring line's
// coincidence class (inside the subdiagram), and not one on a line of another class.
TEST_F(PairRowsTest, PpOnLineOverDefinitionReachesTheIncidencesOnTheLinesClass) {
  ZRV2_g_node* a = point(3, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* l = line(0, 0, 0.0);
  ZRV2_g_node* twin = line(0, 0, 0.0);
  ZRV2_g_node* other = line(0, 0, 1.0);
  // l and twin are separate nodes tied together only by the equal class number; other gets a
  // different number, although A has an incidence on it as well.
  l->identity_class = twin->identity_class = 4;
  other->identity_class = 5;
  ZRV2_d_node* a_other = constraint(a, other, COINCIDENT, 0.0);
  ZRV2_d_node* a_twin = constraint(a, twin, COINCIDENT, 0.0);
  ZRV2_d_node* b_line = constraint(b, l, COINCIDENT, 0.0);
  // The incidences need records of their own to count as part of the subdiagram, since the marking
  // stays inside it.
  for (ZRV2_d_node* c : {a_other, a_twin, b_line}) c_record(c);
  ZRV2_d_node* d = constraint(a, b, DISTANCE, 2.0);
  c_record(d);
  auto* row = new ZRV2_pp_on_l_row(0, a, b, l, d, 0, 0, &sub.rows, pool());
  row->mark_nodes_solved();
  EXPECT_EQ(d->status, OVER_DEF);
  EXPECT_EQ(a_twin->status, OVER_DEF);
  // The marking goes through the incidence to the line at its far end, not just to the constraint.
  EXPECT_EQ(twin->status, OVER_DEF);
  EXPECT_EQ(b_line->status, OVER_DEF);
  EXPECT_NE(a_other->status, OVER_DEF);
  EXPECT_NE(other->status, OVER_DEF);
}

TEST_F(PairRowsTest, PpOnLineStateQueriesTreatARigidDistanceAsAnEqualMember) {
  ZRV2_g_node* a = point(3, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* l = line(0, 0, 0.0);
  ZRV2_d_node* d = constraint(a, b, DISTANCE, 2.0);
  c_record(d);
  auto* row = new ZRV2_pp_on_l_row(0, a, b, l, d, 0, 0, &sub.rows, pool());
  EXPECT_EQ(row->is_driving(), 0);
  EXPECT_EQ(row->is_removable(0), 0);
  EXPECT_EQ(row->is_required(4), 1);
  // Set after the row was built, and the answers change all the same: the row looks at the flag at
  // each query and keeps no copy from its construction.
  d->d_flags |= ZRV2_d_node::kRigidDimension;
  EXPECT_EQ(row->is_driving(), 1);
  EXPECT_EQ(row->is_removable(0), 1);
  EXPECT_EQ(row->equal_state(), 0);
  EXPECT_EQ(row->is_required(2), 0);  // category 2 leaves out a distance without a group node
  // The last argument, 5, ends up as the state in the constraint's record, while the equation
  // index itself is replaced by the deactivated marker.
  row->deactivate_equation(0, 1, 5);
  EXPECT_EQ(row->equation_index(0), kEquationDeactivated);
  EXPECT_EQ(zrv2_c_record_of(d)->states[0], 5);
}

TEST_F(PairRowsTest, DraggedRowOrdersThePointsAlongTheLine) {
  ZRV2_g_node* l = line(0, 0, 0.0);
  ZRV2_g_node* c = circle(2, 1, 1);
  ZRV2_d_node* tangent = constraint(l, c, TANGENT, 0.0);
  c_record(tangent);
  // The dragged point lies behind the tangent point: swapped, so the residual starts near 0, not pi.
  ZRV2_g_node* dragged = point(-1, 0.01);
  // The circle of centre (2, 1) and radius 1 touches the x axis here. From the dragged point to
  // this one the vector is (3, -0.01), an angle of about -0.0033 to the line, which fits the bound
  // of 0.01 below.
  ZRV2_g_node* touch = point(2, 0);
  auto* behind = new ZRV2_dragged_pp_on_l_row(0, dragged, touch, l, tangent, &sub.rows, pool());
  EXPECT_EQ(behind->row_type(), kRowDraggedPpOnL);
  EXPECT_EQ(behind->first_point, touch);
  EXPECT_EQ(behind->second_point, dragged);
  EXPECT_EQ(behind->dragged_point, dragged);
  EXPECT_LT(std::fabs(residual(behind)), 0.01);
  ZRV2_g_node* ahead = point(5, 0.0);
  // At x = 5 the dragged point is already past the tangent point at x = 2, so the order is kept
  // and it remains the first point.
  auto* row = new ZRV2_dragged_pp_on_l_row(0, ahead, touch, l, tangent, &sub.rows, pool());
  EXPECT_EQ(row->first_point, ahead);
  EXPECT_EQ(row->is_removable(0), 0);
  int count = 7;
  // This row lists no variables: the count comes back as it went in, and the null list is never
  // written.
  row->collect_variables(&count, nullptr);
  EXPECT_EQ(count, 7);
}

TEST_F(PairRowsTest, DraggedRowKeepsAnAngleOfExactlyPi) {
  // The line points along -x: angle(d) = pi; the points lie along +x: angle(F - G) = 0.
  ZRV2_g_node* l = line(0, 0, kPi);
  ZRV2_g_node* c = circle(2, 1, 1);
  ZRV2_d_node* tangent = constraint(l, c, TANGENT, 0.0);
  c_record(tangent);
  // Built on two coincident points, which are replaced afterwards. Given (3, 0) and (1, 0)
  // directly, the constructor would order them along -x and the angle would be 0 in place of pi.
  auto* row = new ZRV2_dragged_pp_on_l_row(0, point(0, 0), point(0, 0), l, tangent, &sub.rows, pool());
  row->first_point = point(3, 0);
  row->second_point = point(1, 0);
  // The sine of the rounded pi is a tiny positive number, so atan2 gives +pi. A residual wrapped
  // to -pi would be wrong by a full turn.
  const double expected = std::atan2(std::sin(kPi), std::cos(kPi));  // pi as the kit computes it
  EXPECT_NEAR(residual(row), expected, 1e-12);
  EXPECT_GT(residual(row), 3.0);
}

TEST_F(PairRowsTest, ZeroDistanceRowMeasuresTheHalfAngle) {
  const double r = 2.0;
  ZRV2_g_node* c = circle(0, 0, r);
  for (double t : {0.0, 0.3, -1.1, 2.5}) {
    ZRV2_g_node* p1 = point(r * std::cos(t), r * std::sin(t));
    ZRV2_g_node* p2 = point(r, 0);
    ZRV2_d_node* d = constraint(p1, p2, DISTANCE, 0.0);
    c_record(d);
    auto* row = new ZRV2_zero_pp_dist_row(0, d, c, &sub.rows, pool());
    EXPECT_EQ(row->row_type(), kRowZeroPpDist);
    EXPECT_NEAR(residual(row), -r * std::sin(t / 2.0), 1e-12) << t;
  }
}

TEST_F(PairRowsTest, ZeroDistanceRowWithTheMidpointOnTheCentreGivesNoJacobian) {
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_g_node* p1 = point(0.5, -1.0);
  ZRV2_g_node* p2 = point(-0.5, 1.0);
  // All freedoms are made free, so the empty Jacobian checked below comes from the row itself and
  // not from held columns.
  const int columns = free_records({p1, p2, c});
  ZRV2_d_node* d = constraint(p1, p2, DISTANCE, 0.0);
  c_record(d);
  auto* row = new ZRV2_zero_pp_dist_row(0, d, c, &sub.rows, pool());
  // The midpoint of the two points is (0, 0), the centre, so it gives no direction to measure
  // from. The residual still has a value, -(-1.0) = 1.0.
  EXPECT_NEAR(residual(row), 1.0, 1e-12);  // -(P1 - c).y
  EXPECT_EQ(jacobian_of(row, columns).max_abs(), 0.0);
}

TEST_F(PairRowsTest, ScalableSetTangentResiduals) {
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_g_node* l = line(0, 1, 0.0);
  ZRV2_d_node* d = constraint(c, l, TANGENT, 0.0);
  c_record(d);
  ZRV2_g_node* touch = point(0, 1);
  auto* row = new ZRV2_scalable_set_tangent_row(d->first_link(), touch, 0, &sub.rows, pool());
  EXPECT_EQ(row->row_type(), kRowScalableSetTangent);
  EXPECT_EQ(row->d_node(), d);
  EXPECT_NEAR(residual(row), 0.0, 1e-12);
  // The touch point is replaced on the finished row and read anew at each evaluation. From the
  // centre to it is (0.1, 1), and the part of that along the line is 0.1.
  row->touch_point = point(0.1, 1);
  EXPECT_NEAR(residual(row), 0.1, 1e-12);
  // Angle form: v perpendicular to d gives 3 pi/2 + pi/2 = 2 pi, brought to 0.
  row->touch_point = point(0, 1);
  // Switches the row from the length along the line to the angle form.
  d->dimension_data()->set_flag(0x40u);
  EXPECT_NEAR(residual(row), 0.0, 1e-12);
  d->dimension_data()->set_flag(0x10u);  // turned the other way: 3 pi/2 - pi/2 = pi, kept at pi
  // The angle is multiplied by the solve state's angle scale. The zero residual above could not
  // show this factor.
  EXPECT_NEAR(residual(row), kPi * c->geometry_object()->solve_state->angle_scale, 1e-9);
}

// ---- Jacobians against difference quotients ----

enum class RowKind { PpOnLine, DraggedPpOnLine, ZeroPpDistance, ScalableSetTangent };

struct JacobianCase {
  std::string name;
  RowKind kind;
  int half_space = ZRV_HALF_SPACE_NOT_SPECIFIED;
  std::uint32_t data_flags = 0;
};

// Runs one comparison over several row kinds. The positions are deliberately uneven, since an
// entry that vanishes by symmetry would hide a wrong term.
class PairRowJacobianTest : public PairRowsTest, public ::testing::WithParamInterface<JacobianCase> {
 protected:
  // The row of the case; `varied` the nodes whose freedoms it varies, `unvaried` those it leaves.
  ZRV2_matrix_row* make(const JacobianCase& c, std::vector<ZRV2_g_node*>& varied, std::vector<ZRV2_g_node*>& unvaried,
                        int& columns) {
    switch (c.kind) {
      case RowKind::PpOnLine: {
        ZRV2_g_node* a = point(2.3, 0.7);
        ZRV2_g_node* b = point(-0.4, 1.9);
        ZRV2_g_node* l = line(0.5, -0.5, 0.4);
        // A - B = (2.7, -1.2) projected on the direction at 0.4 radians is about 2.020, so against
        // the target 1 the residual is about 1.020 for LEFT and -3.020 for RIGHT.
        columns = free_records({a, b, l});
        ZRV2_d_node* d = with_data(constraint(a, b, DISTANCE, 1.0), c);
        varied = {a, b, l};
        return new ZRV2_pp_on_l_row(0, a, b, l, d, 0, 0, &sub.rows, pool());
      }
      case RowKind::DraggedPpOnLine: {
        ZRV2_g_node* l = line(0, 0, 0.3);
        // Needed only as the other end of the tangency. It gets no record and no columns, as the
        // row works with the two points and the line.
        ZRV2_g_node* circ = circle(2, 2, 1);
        ZRV2_g_node* dragged = point(3.0, 1.6);
        ZRV2_g_node* touch = point(0.5, 0.1);
        columns = free_records({dragged, touch, l});
        ZRV2_d_node* d = with_data(constraint(l, circ, TANGENT, 0.0), c);
        varied = {dragged, touch, l};
        return new ZRV2_dragged_pp_on_l_row(0, dragged, touch, l, d, &sub.rows, pool());
      }
      case RowKind::ZeroPpDistance: {
        ZRV2_g_node* circ = circle(0.2, -0.3, 1.5);
        // The midpoint of the two points is (0.75, 0.95), well away from the centre (0.2, -0.3),
        // where this row would give no Jacobian.
        ZRV2_g_node* p1 = point(1.4, 0.6);
        ZRV2_g_node* p2 = point(0.1, 1.3);
        columns = free_records({p1, p2, circ});
        ZRV2_d_node* d = with_data(constraint(p1, p2, DISTANCE, 0.0), c);
        varied = {p1, p2, circ};
        return new ZRV2_zero_pp_dist_row(0, d, circ, &sub.rows, pool());
      }
      case RowKind::ScalableSetTangent: {
        ZRV2_g_node* circ = circle(0.3, 0.2, 1.0);
        ZRV2_g_node* l = line(0, 1.1, 0.2);
        ZRV2_g_node* touch = point(0.9, 1.2);
        // The line and the touch point get columns although the row leaves them alone; otherwise
        // there would be nothing in which to check that their entries stay zero.
        columns = free_records({circ, l, touch});
        ZRV2_d_node* d = with_data(constraint(circ, l, TANGENT, 0.0), c);
        // With a scale other than 1, a factor applied in only one of residual and Jacobian shows
        // up as a mismatch in the angle cases.
        circ->geometry_object()->solve_state->angle_scale = 2.5;
        varied = {circ};
        unvaried = {l, touch};
        return new ZRV2_scalable_set_tangent_row(d->first_link(), touch, 0, &sub.rows, pool());
      }
    }
    return nullptr;
  }
  // Completes the constraint for a case: half space and flags first, then the record, so it is
  // ready before a row is built on it.
  ZRV2_d_node* with_data(ZRV2_d_node* d, const JacobianCase& c) {
    d->dimension_data()->set_alignment_attribute(c.half_space, 1, 0);
    d->dimension_data()->set_flag(c.data_flags);
    c_record(d);
    return d;
  }
};

TEST_P(PairRowJacobianTest, ColumnsAgreeWithDifferenceQuotients) {
  std::vector<ZRV2_g_node*> varied, unvaried;
  int columns = 0;
  ZRV2_matrix_row* row = make(GetParam(), varied, unvaried, columns);
  ASSERT_NE(row, nullptr);
  // Keeps the comparison away from a solved position, where a term multiplied by the residual
  // would drop out unnoticed.
  EXPECT_GT(std::fabs(residual(row)), 1e-3) << GetParam().name;
  expect_jacobian_matches(row, varied, unvaried, columns, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PairRowJacobianTest,
    ::testing::Values(JacobianCase{"pp_on_line_left", RowKind::PpOnLine, ZRV_HALF_SPACE_LEFT, 0},
                      JacobianCase{"pp_on_line_right", RowKind::PpOnLine, ZRV_HALF_SPACE_RIGHT, 0},
                      JacobianCase{"pp_on_line_left_negated", RowKind::PpOnLine, ZRV_HALF_SPACE_LEFT, kNegated},
                      JacobianCase{"dragged_pp_on_line", RowKind::DraggedPpOnLine},
                      JacobianCase{"zero_pp_distance", RowKind::ZeroPpDistance},
                      JacobianCase{"scalable_set_tangent_along", RowKind::ScalableSetTangent},
                      JacobianCase{"scalable_set_tangent_angle", RowKind::ScalableSetTangent,
                                   ZRV_HALF_SPACE_NOT_SPECIFIED, 0x40u},
                      JacobianCase{"scalable_set_tangent_angle_turned_back", RowKind::ScalableSetTangent,
                                   ZRV_HALF_SPACE_NOT_SPECIFIED, 0x50u}),
    [](const ::testing::TestParamInfo<JacobianCase>& info) { return info.param.name; });

// Against the Jacobian for every sign of the measure: RIGHT turns the sign of LEFT and of an unset
// half space, and the negation bit turns it again.
TEST_F(PairRowsTest, PpOnLineSecondDerivativesAgreeWithTheJacobian) {
  const struct {
    int half_space;
    bool negated;
    double sign;
  } cases[] = {{ZRV_HALF_SPACE_LEFT, false, 1.0},
               {ZRV_HALF_SPACE_NOT_SPECIFIED, false, 1.0},
               {ZRV_HALF_SPACE_RIGHT, false, -1.0},
               {ZRV_HALF_SPACE_LEFT, true, -1.0},
               {ZRV_HALF_SPACE_RIGHT, true, 1.0}};
  // Filled by the first case, whose sign is +1; the later cases are compared with it, so a case of
  // sign -1 must not be moved to the front.
  double reference = 0.0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "half space " << c.half_space << ", negated " << c.negated);
    ZRV2_g_node* a = point(2.3, 0.7);
    ZRV2_g_node* b = point(-0.4, 1.9);
    ZRV2_g_node* l = line(0.5, -0.5, 0.4);
    // The nodes are new in each pass and their columns start again at 0, which works because the
    // rows of the pass before have been deleted.
    const int columns = free_records({a, b, l});
    ZRV2_d_node* d = constraint(a, b, DISTANCE, 1.0);
    d->dimension_data()->set_alignment_attribute(c.half_space, 1, 0);
    if (c.negated) d->dimension_data()->set_flag(kNegated);
    c_record(d);
    auto* row = new ZRV2_pp_on_l_row(0, a, b, l, d, 0, 0, &sub.rows, pool());
    zrv2_matrix hessian = jacobian(columns, columns);
    zrv2_vector s = limits(columns);
    row->add_second_derivatives(hessian, s, 0);
    EXPECT_GT(hessian.max_abs(), 0.05);
    const double h = 1e-6;
    // Stepping freedom k changes the whole Jacobian row, and its difference quotient is column k
    // of the second derivatives. Each step therefore checks one full column, mixed point and line
    // entries included.
    for (ZRV2_g_node* g : {a, b, l}) {
      ZRV2_subdiagram_g_record* r = sub.record_of(g);
      for (int f = 0; f < r->freedom_count; ++f) {
        const int k = r->free_column(f);
        step(g, f, h);
        const zrv2_matrix plus = jacobian_of(row, columns);
        step(g, f, -2.0 * h);
        const zrv2_matrix minus = jacobian_of(row, columns);
        step(g, f, h);
        for (int i = 0; i < columns; ++i)
          EXPECT_NEAR(hessian(i, k), (plus(0, i) - minus(0, i)) / (2.0 * h), 1e-5) << "column " << k << ", row " << i;
      }
    }
    // The line's own turn entry, the last column.
    const double turn = hessian(columns - 1, columns - 1);
    EXPECT_GT(std::fabs(turn), 1e-3);
    if (reference == 0.0) reference = turn;
    // Exact equality is meant: the geometry is the same in each case, so only the sign may differ.
    EXPECT_EQ(turn, c.sign * reference);
    sub.delete_rows();
  }
}

TEST_F(PairRowsTest, PpOnLineListsTheFreeColumnsOfAllThreeGeometries) {
  ZRV2_g_node* a = point(2, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* l = line(0, 0, 0.0);
  // A column of -1 marks a held freedom. Five of the six freedoms are free, and the held one must
  // be missing from the list.
  record(a, {0, -1});
  record(b, {1, 2});
  record(l, {3, 4});
  ZRV2_d_node* d = constraint(a, b, DISTANCE, 1.0);
  c_record(d);
  auto* row = new ZRV2_pp_on_l_row(0, a, b, l, d, 0, 0, &sub.rows, pool());
  int count = 9;
  int listed[8] = {};
  row->collect_variables(&count, listed);
  // The count started at 9 and ends at 5, so the row sets it and does not add to it.
  ASSERT_EQ(count, 5);
  EXPECT_EQ(std::vector<int>(listed, listed + 5), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST_F(PairRowsTest, DiagonalSetTangentWithoutASharedPointIsTheDimensionRow) {
  ZRV2_g_node* a = circle(0.0, 0.0, 1.0);
  // The centres are about 2.532 apart while the radii add up to 2.2, so the rows are not compared
  // at a position of tangency.
  ZRV2_g_node* b = circle(2.5, 0.4, 1.2);
  const int columns = free_records({a, b});
  ZRV2_d_node* d = constraint(a, b, TANGENT, 0.0);
  c_record(d);
  auto* plain = new ZRV2_dimension_row(0, d, &sub.rows, 1, pool());
  const zrv2_matrix expected = jacobian_of(plain, columns);
  const double expected_residual = residual(plain);
  // Removed before the second row is made, so that the constraint has one row at a time; what is
  // needed from it has been saved above.
  delete plain;
  auto* row = new ZRV2_diag_set_tangent_row(0, d, &sub.rows, context(), pool());
  EXPECT_EQ(row->row_type(), kRowDiagSetTangent);
  EXPECT_EQ(row->shared_point_link, nullptr);
  EXPECT_EQ(residual(row), expected_residual);
  const zrv2_matrix j = jacobian_of(row, columns);
  EXPECT_GT(j.max_abs(), 0.1);
  for (int k = 0; k < columns; ++k) EXPECT_EQ(j(0, k), expected(0, k)) << k;
}

// Two offsets of one curve held a distance apart: the difference of their offsets against the
// target, its sign by the half space (LEFT measures o2 - o1, anything else o1 - o2), and the
// entries -1 and +1 (LEFT) on the two offset columns.
TEST_F(PairRowsTest, OffsetRowMeasuresTheDifferenceOfTheOffsets) {
  ZRV2_g_node* root = new ZRV2_g_node(new numeric_test::StraightCurve(dimension_system.counts.state(), context()),
                                      &unknowns, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
  root->reset_for_evaluation(0);
  ZRV2_g_node* offsets[2] = {};
  const double distances[2] = {2.0, 5.0};
  for (int i = 0; i < 2; ++i) {
    auto* geometry = new ZRV2_offset_parametric(nullptr, dimension_system.counts.state(), context());
    offsets[i] = new ZRV2_offset_g_node(root, geometry, &unknowns, kGKindOffsetParametric, &dimension_system.counts,
                                        context(), 1, 0, 0, 0);
    geometry->set_offset_data(distances[i], 1);
    offsets[i]->reset_for_evaluation(0);
    record(offsets[i], {-1, -1, -1, i});  // the root's freedoms (held here), then the distance
  }
  struct Case {
    int half_space;
    double residual;
    double first_entry;
  };
  // With offsets 2 and 5 and the target 3, LEFT gives 5 - 2 - 3 = 0 and the other two give 2 - 5 -
  // 3 = -6. Raising the first offset lowers the LEFT measure, hence its entry of -1.
  const Case cases[] = {{ZRV_HALF_SPACE_LEFT, 0.0, -1.0}, {ZRV_HALF_SPACE_RIGHT, -6.0, 1.0}, {0, -6.0, 1.0}};
  for (const Case& c : cases) {
    ZRV2_d_node* d = constraint(offsets[0], offsets[1], DISTANCE, 3.0);
    // Marks the distance as one between two offsets of the same curve, set before the row is built
    // on it.
    d->d_flags |= ZRV2_d_node::kOffsetPair;
    d->dimension_data()->set_alignment_attribute(c.half_space, 1, 0);
    c_record(d);
    auto* row = new ZRV2_offset_row(0, d, &sub.rows, pool());
    EXPECT_NEAR(residual(row), c.residual, 1e-12) << c.half_space;
    zrv2_matrix j = jacobian(1, 2);
    zrv2_vector s = limits(2);
    row->add_jacobian(j, s);
    EXPECT_DOUBLE_EQ(j(0, 0), c.first_entry) << c.half_space;
    EXPECT_DOUBLE_EQ(j(0, 1), -c.first_entry) << c.half_space;
    row->erase();  // the records stay for the next case
  }
}

}  // namespace
}  // namespace rows_test
