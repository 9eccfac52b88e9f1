// Dependence rows: references to the rows that involve the dependent, the chained difference
// quotients at the driver's columns, fixed freedoms, rows without the chain flag, and the driver
// back at its start; the control-point dependence row's geometry test.

#include <cmath>
#include <vector>

#include "debug/foa_c_data.h"
#include "debug/foa_data.h"
#include "debug/foa_processor.h"
#include "geometry/curves/offset_curve.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_moves.h"
#include "nodes/constraints/cp_dependence_d_node.h"
#include "numeric/derivative_context.h"
#include "numeric/subdiagram_g_record.h"
#include "nodes/geometry/offset_g_node.h"
#include "nodes/d_node.h"
#include "numeric/dependence_rows.h"
#include "numeric/row_list.h"
#include "numeric/scale_rows.h"
#include "rows_fixture.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace rows_test {
namespace {

// A row over the dependent whose residual the test computes from the driver's position:
// 2 x + 3 y + x^2 with (x, y) the driver's point.
class DriverRow : public ZRV2_matrix_row {
 public:
  DriverRow(ZRV2_g_node* dependent_, ZRV2_g_node* driver_, int first, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_matrix_row(nullptr, first, list, pool, 1), dependent(dependent_), driver(driver_) {}
  void add_residuals(zrv2_vector& r) override {
    const ZRV2_vector_2d p = zrv2_row_point_position(driver);
    zrv2_set_residual(r, first_equation_index(), 2 * p.x + 3 * p.y + p.x * p.x);
    ++evaluations;
  }
  int involves_geometry(ZRV2_g_node* g) override { return g == dependent ? 1 : 0; }
  void dependence_info(int word) override { words.push_back(word); }

  ZRV2_g_node* dependent;
  ZRV2_g_node* driver;
  int evaluations = 0;
  std::vector<int> words;
};

// A row over the dependent whose residual is 2 y of the driving curve's point at parameter 0.5.
class CurveDriverRow : public ZRV2_matrix_row {
 public:
  CurveDriverRow(ZRV2_g_node* dependent_, ZRV2_g_node* driver_, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_matrix_row(nullptr, 0, list, pool, 1), dependent(dependent_), driver(driver_) {}
  void add_residuals(zrv2_vector& r) override {
    ZRV2_vector_2d p;
    driver->geometry_object()->evaluate(0.5, &p, nullptr, nullptr, 1, 2);
    zrv2_set_residual(r, first_equation_index(), 2.0 * p.y);
  }
  int involves_geometry(ZRV2_g_node* g) override { return g == dependent ? 1 : 0; }

  ZRV2_g_node* dependent;
  ZRV2_g_node* driver;
};

// The parabola (t, t^2 / 2) over [-5, 5].
class HalfParabola : public ZRV2_geometry {
 public:
  HalfParabola(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0) {}
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    if (point != nullptr) *point = ZRV2_vector_2d(t, 0.5 * t * t);
    if (d1 != nullptr) *d1 = ZRV2_vector_2d(1.0, t);
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(0.0, 1.0);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 5.0;
    minimum = -5.0;
    return true;
  }
};

class DependenceRowsTest : public RowsFixture {
 protected:
  DependenceRowsTest() {
    sub.size = 10.0;
    dependent = point(0.0, 0.0);
    driver = point(1.0, 2.0);
    record(dependent, {-1, -1});
    constraint = new ZRV2_d_node(nullptr, dependent, driver, &dims, DEPENDENCE, nullptr, 0);
  }
  ZRV2_g_node* dependent;
  ZRV2_g_node* driver;
  ZRV2_d_node* constraint;
};

TEST_F(DependenceRowsTest, ChainedEntriesMatchTheDriverDerivatives) {
  record(driver, {0, 1});
  auto* row = new DriverRow(dependent, driver, 0, &sub.rows, pool());
  auto* other = new DriverRow(point(5, 5), driver, 1, &sub.rows, pool());
  auto* dep = new ZRV2_dependence_row(constraint, &sub.dependences, {driver});
  EXPECT_EQ(dep->row_type(), kRowDependence);
  EXPECT_EQ(dep->first_equation_index(), -1);
  EXPECT_EQ(dep->dependent, dependent);
  EXPECT_EQ(dep->driver, driver);
  EXPECT_TRUE(dep->further_drivers.empty());
  EXPECT_GT(dep->linear_step, 0.0);
  EXPECT_DOUBLE_EQ(dep->linear_step, 10.0 * dep->angular_step);
  dep->collect_row_refs();
  EXPECT_EQ(dep->find_row_ref(row, nullptr), 1);
  EXPECT_EQ(dep->find_row_ref(other, nullptr), 0);

  zrv2_matrix j = jacobian(2, 2);
  zrv2_vector s = limits(2);
  dep->add_jacobian(j, s);
  EXPECT_NEAR(j(0, 0), 2.0 + 2.0 * 1.0, 1e-3);
  EXPECT_NEAR(j(0, 1), 3.0, 1e-6);
  EXPECT_EQ(j(1, 0), 0.0);  // the row without a reference gets nothing
  const ZRV2_vector_2d back = zrv2_row_point_position(driver);
  EXPECT_NEAR(back.x, 1.0, 1e-12);
  EXPECT_NEAR(back.y, 2.0, 1e-12);
  EXPECT_EQ(row->words, (std::vector<int>{0, 1}));
  EXPECT_EQ(dep->is_satisfied(residuals(0), 0.0, 0.0), 1);
}

// The other driving points of a group move with the driver: a row that reads such a point gets its
// derivatives at the driver's columns, and the point is back where it was afterwards. Outside the
// group the same point does not move and the row gets nothing.
TEST_F(DependenceRowsTest, FurtherDriversMoveTogetherWithTheDriver) {
  record(driver, {0, 1});
  ZRV2_g_node* partner = point(3.0, 1.0);
  record(partner, {-1, -1});
  for (bool grouped : {true, false}) {
    auto* row = new DriverRow(dependent, partner, 0, &sub.rows, pool());
    std::vector<ZRV2_g_node*> group{driver};
    if (grouped) group.push_back(partner);
    auto* dep = new ZRV2_dependence_row(constraint, &sub.dependences, group);
    EXPECT_EQ(dep->further_drivers.size(), grouped ? 1u : 0u);
    dep->collect_row_refs();
    zrv2_matrix j = jacobian(1, 2);
    zrv2_vector s = limits(2);
    dep->add_jacobian(j, s);
    EXPECT_NEAR(j(0, 0), grouped ? 2.0 + 2.0 * 3.0 : 0.0, 1e-3) << grouped;
    EXPECT_NEAR(j(0, 1), grouped ? 3.0 : 0.0, 1e-6) << grouped;
    const ZRV2_vector_2d back = zrv2_row_point_position(partner);
    EXPECT_NEAR(back.x, 3.0, 1e-12);
    EXPECT_NEAR(back.y, 1.0, 1e-12);
    dep->erase();
    row->erase();
  }
}

TEST_F(DependenceRowsTest, FixedFreedomsAreNotPerturbed) {
  record(driver, {0, -1, 1});  // free, fixed, free (a circle-like driver with three freedoms)
  auto* row = new DriverRow(dependent, driver, 0, &sub.rows, pool());
  auto* dep = new ZRV2_dependence_row(constraint, &sub.dependences, {driver});
  dep->collect_row_refs();
  zrv2_matrix j = jacobian(1, 2);
  zrv2_vector s = limits(2);
  dep->add_jacobian(j, s);
  EXPECT_NEAR(j(0, 0), 4.0, 1e-3);
  EXPECT_EQ(j(0, 1), 0.0);  // the point's third freedom moves nothing
  ZRV2_row_ref* ref = nullptr;
  ASSERT_EQ(dep->find_row_ref(row, &ref), 1);
  EXPECT_EQ(ref->derivatives(0, 1), 0.0);  // never written
  EXPECT_EQ(ref->computed, 1);
}

TEST_F(DependenceRowsTest, AllFreedomsFixedOrChainFlagClearAddsNothing) {
  for (bool all_fixed : {true, false}) {
    sub.primary_records.resize(1);  // keep the dependent's record only
    record(driver, all_fixed ? std::initializer_list<int>{-1, -1} : std::initializer_list<int>{0, 1});
    auto* row = new DriverRow(dependent, driver, 0, &sub.rows, pool());
    auto* dep = new ZRV2_dependence_row(constraint, &sub.dependences, {driver});
    dep->collect_row_refs();
    if (!all_fixed) row->chain_flag = 0;
    zrv2_matrix j = jacobian(1, 2);
    zrv2_vector s = limits(2);
    dep->add_jacobian(j, s);
    EXPECT_EQ(j.max_abs(), 0.0) << all_fixed;
    if (all_fixed) {
      EXPECT_EQ(row->evaluations, 0);
    }
    const ZRV2_vector_2d back = zrv2_row_point_position(driver);
    EXPECT_NEAR(back.x, 1.0, 1e-12);
    sub.delete_rows();
  }
}

TEST_F(DependenceRowsTest, ReferencesKeepTheRowsShapeAndFlags) {
  auto* row = new ZRV2_matrix_row(nullptr, 0, &sub.rows, pool(), 3);
  ZRV2_row_ref_list list;
  auto* ref = new ZRV2_row_ref(row, &list, pool());
  EXPECT_EQ(ref->derivatives.rows(), 3);
  EXPECT_EQ(ref->derivatives.cols(), 6);
  EXPECT_EQ(list.any_invalid(), 0);
  list.set_invalid(1);
  EXPECT_EQ(list.any_invalid(), 1);
  list.set_computed(1);
  EXPECT_EQ(ref->computed, 1);
}

TEST_F(DependenceRowsTest, ControlPointDependenceInvolvesOnlyTheSpline) {
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_g_node* q = point(1.0, 1.0);  // not a spline: the row has no control point to read
  auto* d = new ZRV2_d_node(nullptr, p, q, &dims, CP_DEPENDENCE, nullptr, 0);
  auto* row = new ZRV2_cp_dependence_row(0, d, &sub.rows);
  EXPECT_EQ(row->equation_count, 2);
  EXPECT_EQ(row->involves_geometry(q), 1);
  EXPECT_EQ(row->involves_geometry(p), 0);
  EXPECT_EQ(row->is_removable(0), 0);
  zrv2_vector r = residuals(2);
  r.fill(7.0);
  row->add_residuals(r);
  EXPECT_EQ(r[0], 7.0);  // nothing written without a control point
}

// A spline's control polygon that follows the spline's moves (its frame: x, y and the turn).
class MovingControlPolygon : public ZRV2_geometry {
 public:
  MovingControlPolygon(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(SPLINE, nullptr, state, context, 0) {}
  int spline_control_point_count() override { return 3; }
  ZRV2_vector_2d& spline_control_point(ZRV2_vector_2d& out, int index, int transformed) override {
    out = points[index];
    return finish_point(out, transformed);
  }
  ZRV2_vector_2d points[3] = {ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(2.0, 1.0), ZRV2_vector_2d(4.0, 0.0)};
};

// A point tied to control point 1 of a spline: the two coordinate differences, and their analytic
// entries against central differences of the residuals over the point's and the spline's columns
// (the spline turning about its context's reference point, the turn counted in its rotation scale).
TEST_F(DependenceRowsTest, ControlPointDependenceEntriesMatchDifferenceQuotients) {
  ZRV2_g_node* p = point(1.0, 1.5);
  auto* spline = new ZRV2_g_node(new MovingControlPolygon(dimension_system.counts.state(), context()), &unknowns,
                                 kGKindSpline, &dimension_system.counts, context(), 1, 0, 0, 0);
  spline->reset_for_evaluation(0);
  record(p, {0, 1});
  ZRV2_subdiagram_g_record* sr = record(spline, {2, 3, 4});
  sr->derivative_context->centre = ZRV2_vector_2d(0.5, -0.5);
  sr->derivative_context->length_scale = 2.0;
  auto* d = new ZRV2_cp_dependence_d_node(1, p, spline, &dims);
  auto* row = new ZRV2_cp_dependence_row(0, d, &sub.rows);
  const auto measure = [&] {
    zrv2_vector r = residuals(2);
    row->add_residuals(r);
    return r;
  };
  const zrv2_vector r0 = measure();
  EXPECT_NEAR(r0[0], 1.0 - 2.0, 1e-12);
  EXPECT_NEAR(r0[1], 1.5 - 1.0, 1e-12);
  zrv2_matrix j = jacobian(2, 5);
  zrv2_vector s = limits(5);
  row->add_jacobian(j, s);
  const double h = 1e-6;
  for (ZRV2_g_node* g : {p, spline}) {
    ZRV2_subdiagram_g_record* r = sub.record_of(g);
    for (int f = 0; f < r->freedom_count; ++f) {
      double step[6] = {0, 0, 0, 0, 0, 0};
      step[f] = h;
      zrv2_apply_geometry_increment(r->derivative_context.get(), step, r->freedom_count);
      const zrv2_vector plus = measure();
      step[f] = -2.0 * h;
      zrv2_apply_geometry_increment(r->derivative_context.get(), step, r->freedom_count);
      const zrv2_vector minus = measure();
      step[f] = h;
      zrv2_apply_geometry_increment(r->derivative_context.get(), step, r->freedom_count);
      for (int e = 0; e < 2; ++e)
        EXPECT_NEAR(j(e, r->free_column(f)), (plus[e] - minus[e]) / (2.0 * h), 1e-6)
            << "equation " << e << ", column " << r->free_column(f);
    }
  }
  EXPECT_NE(j(0, 4), 0.0);  // the turn moves the control point
  EXPECT_EQ(row->is_satisfied(r0, 1.1, 0.0), 1);
  EXPECT_EQ(row->is_satisfied(r0, 0.9, 0.0), 0);
}

// The freedom-analysis record of the same tie answers the control point less the point, read on
// the current geometry.
TEST_F(DependenceRowsTest, ControlPointDependenceRecordResidualIsTheControlPointLessThePoint) {
  ZRV2_g_node* p = point(1.0, 1.5);
  auto* spline = new ZRV2_g_node(new MovingControlPolygon(dimension_system.counts.state(), context()), &unknowns,
                                 kGKindSpline, &dimension_system.counts, context(), 1, 0, 0, 0);
  spline->reset_for_evaluation(0);
  auto* d = new ZRV2_cp_dependence_d_node(1, p, spline, &dims);
  ZRV2_foa_processor processor{nullptr, context(), nullptr};
  ZRV2_foa_g_node_data data(p, &processor);
  auto* record = new ZRV2_foa_cp_dependence_data(d, &data, p);  // owned by the data's constraint list
  EXPECT_NEAR(record->equation_residual(0), 2.0 - 1.0, 1e-12);
  EXPECT_NEAR(record->equation_residual(1), 1.0 - 1.5, 1e-12);
  p->geometry_object()->move_point_to(ZRV2_vector_2d(-1.0, 4.0), 0);
  EXPECT_NEAR(record->equation_residual(0), 2.0 + 1.0, 1e-12);
  EXPECT_NEAR(record->equation_residual(1), 1.0 - 4.0, 1e-12);
  EXPECT_EQ(record->equation_residual(2), 0.0);
}

// An offset driver whose root curve a dependence drives holds its distance alone; the chained entry
// for that distance lands in its column (the difference quotient of the row by the distance).
TEST_F(DependenceRowsTest, OffsetDriverOfADrivenCurveChainsItsDistance) {
  ZRV2_g_node* root = new ZRV2_g_node(new HalfParabola(dimension_system.counts.state(), context()), &unknowns,
                                      kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
  root->reset_for_evaluation(0);
  new ZRV2_d_node(nullptr, root, point(7.0, 7.0), &dims, DEPENDENCE, nullptr, 0);
  auto* geometry = new ZRV2_offset_parametric(nullptr, dimension_system.counts.state(), context());
  ZRV2_g_node* offset = new ZRV2_offset_g_node(root, geometry, &unknowns, kGKindOffsetParametric,
                                               &dimension_system.counts, context(), 1, 0, 0, 0);
  geometry->set_offset_data(0.4, 1);
  offset->reset_for_evaluation(0);
  record(offset, {0});
  ZRV2_d_node* drive = new ZRV2_d_node(nullptr, dependent, offset, &dims, DEPENDENCE, nullptr, 0);
  new CurveDriverRow(dependent, offset, &sub.rows, pool());
  auto* dep = new ZRV2_dependence_row(drive, &sub.dependences, {offset});
  dep->collect_row_refs();
  zrv2_matrix j = jacobian(1, 1);
  zrv2_vector s = limits(1);
  dep->add_jacobian(j, s);
  // The offset point at t = 0.5 moves along the unit normal (T.y, -T.x) with T = (1, 0.5) / |(1, 0.5)|.
  EXPECT_NEAR(j(0, 0), 2.0 * (-1.0 / std::hypot(1.0, 0.5)), 1e-5);
  EXPECT_NEAR(geometry->offset_distance(1), 0.4, 1e-12);  // the driver is back at its start
}

// The freedom-analysis record of two offsets of one root ties their offset distances: without a
// half-space attribute, the first's less the second's, less the target (none here).
TEST_F(DependenceRowsTest, OffsetPairRecordResidualIsTheDifferenceOfTheOffsetDistances) {
  ZRV2_g_node* root = new ZRV2_g_node(new HalfParabola(dimension_system.counts.state(), context()), &unknowns,
                                      kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
  root->reset_for_evaluation(0);
  ZRV2_g_node* ends[2] = {};
  ZRV2_offset_parametric* shapes[2] = {};
  const double distances[2] = {0.4, 1.5};
  for (int k = 0; k < 2; ++k) {
    shapes[k] = new ZRV2_offset_parametric(nullptr, dimension_system.counts.state(), context());
    ends[k] = new ZRV2_offset_g_node(root, shapes[k], &unknowns, kGKindOffsetParametric, &dimension_system.counts,
                                     context(), 1, 0, 0, 0);
    shapes[k]->set_offset_data(distances[k], 1);
    ends[k]->reset_for_evaluation(0);
  }
  auto* d = new ZRV2_d_node(nullptr, ends[0], ends[1], &dims, DISTANCE, nullptr, 0);
  ZRV2_foa_processor processor{nullptr, context(), nullptr};
  ZRV2_foa_g_node_data data(ends[0], &processor);
  auto* record = new ZRV2_foa_offset_data(d, &data, ends[0]);  // owned by the data's constraint list
  EXPECT_NEAR(record->equation_residual(0), 0.4 - 1.5, 1e-12);
  shapes[1]->set_offset_data(0.9, 1);
  EXPECT_NEAR(record->equation_residual(0), 0.4 - 0.9, 1e-12);
}

}  // namespace
}  // namespace rows_test

namespace rows_test {
namespace {

// A rigid spline's control data as plain arrays (order 2, two control points).
class RigidSplineShape : public ZRV2_geometry {
 public:
  RigidSplineShape(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(SPLINE, nullptr, state, context, 0) {}
  int spline_order() override { return 2; }
  int spline_control_point_count() override { return 2; }
  ZRV2_vector_2d& spline_control_point(ZRV2_vector_2d& out, int index, int) override { return out = points[index]; }
  void set_spline_control_point(int index, const ZRV2_vector_2d& p) override { points[index] = p; }
  double spline_knot(int index) override { return knots[index]; }
  void set_spline_knot(int index, double value) override { knots[index] = value; }

  ZRV2_vector_2d points[2] = {ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(4.0, 0.0)};
  double knots[4] = {0.0, 0.0, 1.0, 1.0};
};

// A rigid spline whose every placement drifts its first control point by one unit.
class DriftingRigidSpline : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int is_spline_rigid() override { return 1; }
  int control_point_total() override { return 2; }
  int regenerate(int, int) override {
    ++placements;
    static_cast<RigidSplineShape*>(geometry_object())->points[0].x += 1.0;
    return 1;
  }
  int placements = 0;
};

class RigidSplineDependenceTest : public RowsFixture {};

TEST_F(RigidSplineDependenceTest, ALoneRigidSplineTakesItsSavedShapeBackInsteadOfAFurtherPlacement) {
  sub.size = 10.0;
  auto* shape = new RigidSplineShape(dimension_system.counts.state(), context());
  auto* spline =
      new DriftingRigidSpline(shape, &unknowns, kGKindSpline, &dimension_system.counts, context(), 1, 0, 0, 0);
  ZRV2_g_node* driver = point(1.0, 2.0);
  record(spline, {-1, -1, -1});
  record(driver, {0, 1});
  ZRV2_node_list dims;
  auto* constraint = new ZRV2_d_node(nullptr, spline, driver, &dims, DEPENDENCE, nullptr, 0);
  new DriverRow(spline, driver, 0, &sub.rows, pool());
  auto* dep = new ZRV2_dependence_row(constraint, &sub.dependences, {driver});
  dep->collect_row_refs();
  zrv2_matrix j = jacobian(1, 2);
  zrv2_vector s = limits(2);
  dep->add_jacobian(j, s);
  EXPECT_NEAR(j(0, 0), 4.0, 1e-3);
  EXPECT_NEAR(j(0, 1), 3.0, 1e-6);
  EXPECT_EQ(spline->placements, 2);    // one per perturbed freedom, none to go back
  EXPECT_EQ(shape->points[0].x, 0.0);  // the saved shape, not the drifted one
  const ZRV2_vector_2d back = zrv2_row_point_position(driver);
  EXPECT_NEAR(back.x, 1.0, 1e-12);
  EXPECT_NEAR(back.y, 2.0, 1e-12);
  sub.delete_rows();
  constraint->erase();
}

}  // namespace
}  // namespace rows_test

namespace rows_test {
namespace {

// A row over a spline: 10 y of the curve at parameter 1.5.
class SplineHeightRow : public ZRV2_matrix_row {
 public:
  SplineHeightRow(ZRV2_g_node* spline_, ZRV2_node_list* list, std::uint32_t* pool)
      : ZRV2_matrix_row(nullptr, 0, list, pool, 1), spline(spline_) {}
  void add_residuals(zrv2_vector& r) override {
    ZRV2_vector_2d p;
    spline->geometry_object()->evaluate(1.5, &p, nullptr, nullptr, 1, 2);
    zrv2_set_residual(r, first_equation_index(), 10.0 * p.y);
  }
  int involves_geometry(ZRV2_g_node* g) override { return g == spline ? 1 : 0; }
  ZRV2_g_node* spline;
};

class InterpolatedSplineDependenceTest : public RowsFixture {
 protected:
  // A cubic through four point nodes at the fixed parameters 0 .. 3, the second one at (x1, y1).
  ZRV2_g_node* through(double x1, double y1, ZRV2_g_node** driver) {
    double xy[8] = {0, 0, x1, y1, 4, 1, 6, 0};
    double parameters[4] = {0, 1, 2, 3};
    int types[4] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI};
    ZRV2_g_node* points[4];
    for (int i = 0; i < 4; ++i) points[i] = ZRV_add_g(system, app.add_point(xy[2 * i], xy[2 * i + 1]));
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES |
             ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE |
             ZRV_BS_PARAMETERISATION;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.dependence = ZRV_BS_DEPENDENCE_INTERP;
    r.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
    r.degree = 3;
    r.interp_n = 4;
    r.interp_g_nodes = points;
    r.interp_vectors = xy;
    r.interp_parameters = parameters;
    r.interp_types = types;
    int status = -1;
    ZRV2_g_node* const spline = ZRV_add_spline_g(system, app.add_point(0, 0, "spline"), &r, &status);
    if (driver != nullptr) *driver = points[1];
    return spline;
  }
  static double height(ZRV2_g_node* spline) {
    ZRV2_vector_2d p;
    spline->geometry_object()->evaluate(1.5, &p, nullptr, nullptr, 1, 2);
    return p.y;
  }
};

// A spline through its points, driven by one of them: the chained derivative of a row on the curve
// is the curve's own response to that point, measured here on a second spline built through the
// point raised, and the curve is back through the point's start when the Jacobian is done.
TEST_F(InterpolatedSplineDependenceTest, TheCurveFollowsItsDrivingPointThroughTheDifferenceSteps) {
  sub.size = 10.0;
  ZRV2_g_node* driver = nullptr;
  ZRV2_g_node* const spline = through(2.0, 1.0, &driver);
  ASSERT_NE(spline, nullptr);
  const double h = 1e-4;
  const double along_x =
      10.0 * (height(through(2.0 + h, 1.0, nullptr)) - height(through(2.0 - h, 1.0, nullptr))) / (2 * h);
  const double along_y =
      10.0 * (height(through(2.0, 1.0 + h, nullptr)) - height(through(2.0, 1.0 - h, nullptr))) / (2 * h);
  ASSERT_GT(std::fabs(along_y), 1.0);
  record(spline, {-1, -1, -1});
  record(driver, {0, 1});
  ZRV2_node_list dims;
  auto* constraint = new ZRV2_d_node(nullptr, spline, driver, &dims, DEPENDENCE, nullptr, 0);
  new SplineHeightRow(spline, &sub.rows, pool());
  auto* dep = new ZRV2_dependence_row(constraint, &sub.dependences, {driver});
  dep->collect_row_refs();
  const double start = height(spline);
  zrv2_matrix j = jacobian(1, 2);
  zrv2_vector s = limits(2);
  dep->add_jacobian(j, s);
  EXPECT_NEAR(j(0, 0), along_x, 1e-3 * std::fabs(along_y));
  EXPECT_NEAR(j(0, 1), along_y, 1e-3 * std::fabs(along_y));
  EXPECT_NEAR(height(spline), start, 1e-9);
  sub.delete_rows();
  constraint->erase();
}

}  // namespace
}  // namespace rows_test
