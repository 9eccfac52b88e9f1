// Conic geometry and conic nodes: the rational quadratic Bezier evaluation, rho and its range, the
// node's record exchange with the application, its mask text, its attachment to its control points,
// the conic_update notices, and the rho variable's range rules.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/curves/conic.h"
#include "graph/split_graph.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry/rho_variable_g_node.h"
#include "nodes/geometry/split_conic_g_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "numeric/equation.h"
#include "zrv/zrv.h"

namespace {

using V = ZRV2_vector_2d;

// Builds a vector in one expression, because V is filled through its static set function and the
// tests need points as call arguments.
V vec(double x, double y) {
  V v;
  V::set(v, x, y);
  return v;
}

// ---- Bezier evaluation ----

TEST(BezierConicNodeTest, ParabolaPassesThroughItsVertex) {
  // With rho 0.5 the middle weight rho / (1 - rho) is 1, so the curve is a plain quadratic Bezier.
  // At t = 0.5 it gives 0.25 * (0, 0) + 0.5 * (1, 2) + 0.25 * (2, 0) = (1, 1).
  V p;
  ASSERT_TRUE(zrv2_bezier_conic_evaluate(vec(0, 0), vec(1, 2), vec(2, 0), 0.5, 2.2e-15, 0.5, &p, nullptr, nullptr));
  EXPECT_NEAR(p.x, 1.0, 1e-14);
  EXPECT_NEAR(p.y, 1.0, 1e-14);
}

// The legs from (-1, 0) and (1, 0) meet at (0, 1) in a right angle, so the weight sqrt(2)/2 gives
// a quarter circle. Its centre is (0, -1) and its radius sqrt(2), which is why the check adds 1 to
// y before taking the length.
TEST(BezierConicNodeTest, QuarterWeightArcLiesOnItsCircleWithMatchingDerivatives) {
  const double rho = std::sqrt(2.0) - 1.0;  // w = sqrt(2)/2
  // The ends 0 and 1 are included on purpose: the differences below then evaluate at -1e-6 and at
  // 1 + 1e-6. They match the derivatives only because this function does not clamp its parameter,
  // unlike evaluate_into_array.
  for (double t : {0.0, 0.2, 0.5, 0.7, 1.0}) {
    V p, d1, d2;
    ASSERT_TRUE(zrv2_bezier_conic_evaluate(vec(-1, 0), vec(0, 1), vec(1, 0), rho, 2.2e-15, t, &p, &d1, &d2));
    EXPECT_NEAR(std::hypot(p.x, p.y + 1.0), std::sqrt(2.0), 1e-12) << t;
    // Finite differences of the point and of the first derivative.
    const double h = 1e-6;
    V pa, pb, da, db;
    // The second derivative is not requested here, so its output is null. The first derivatives da
    // and db are kept because their difference checks d2.
    zrv2_bezier_conic_evaluate(vec(-1, 0), vec(0, 1), vec(1, 0), rho, 2.2e-15, t - h, &pa, &da, nullptr);
    zrv2_bezier_conic_evaluate(vec(-1, 0), vec(0, 1), vec(1, 0), rho, 2.2e-15, t + h, &pb, &db, nullptr);
    EXPECT_NEAR(d1.x, (pb.x - pa.x) / (2 * h), 1e-6);
    EXPECT_NEAR(d1.y, (pb.y - pa.y) / (2 * h), 1e-6);
    // The second derivative comes from differencing first derivatives, and its tolerance is ten
    // times wider than the one for d1.
    EXPECT_NEAR(d2.x, (db.x - da.x) / (2 * h), 1e-5);
    EXPECT_NEAR(d2.y, (db.y - da.y) / (2 * h), 1e-5);
  }
}

// At rho 0 the middle weight vanishes and at rho 1 the quotient rho / (1 - rho) has no finite
// value. The function must refuse both, and also values closer to them than the tolerance passed
// in.
TEST(BezierConicNodeTest, DegenerateRhoFailsWithZeroOutputs) {
  // The last two values lie within 2.2e-15 of an end without being equal to it, so a plain
  // comparison with 0 and 1 would let them through.
  for (double rho : {0.0, 1.0, 1e-16, 1.0 - 1e-16}) {
    // The outputs start at 5 so that the zeros checked below must have been written by the failing
    // call.
    V p = vec(5, 5), d1 = vec(5, 5);
    EXPECT_FALSE(zrv2_bezier_conic_evaluate(vec(0, 0), vec(1, 2), vec(2, 0), rho, 2.2e-15, 0.3, &p, &d1, nullptr));
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(d1.y, 0.0);
  }
}

// ---- Conic geometry ----

class ConicGeometryTest : public ::testing::Test {
 protected:
  // Must stay declared before conic, which receives its address: members are built in declaration
  // order and destroyed in reverse, so the context outlives the conic.
  ZRV2_manager_globals context{nullptr, 1e-8, 1e-6};
  ZRV2_conic conic{nullptr, nullptr, &context, 1};
};

// The range is applied when rho is set, and the shape is then derived from the clamped value:
// below 0.5 an ellipse, at 0.5 a parabola, above it a hyperbola. A conic of fixed shape keeps its
// shape whatever rho it is given.
TEST_F(ConicGeometryTest, RhoIsClampedAndDecidesTheShapeUnlessTheShapeIsFixed) {
  conic.set_rho_range(0.5 + 1e-6, 1 - 1e-6);
  conic.set_conic_rho(0.8);
  EXPECT_DOUBLE_EQ(conic.conic_rho(), 0.8);
  EXPECT_EQ(conic.conic_shape(), ZRV_CONIC_SHAPE_HYPERBOLA);
  // 0.2 lies below the lower limit, so the stored value becomes that limit, 0.5 + 1e-6, and the
  // call does not leave the old 0.8 in place.
  conic.set_conic_rho(0.2);
  EXPECT_DOUBLE_EQ(conic.conic_rho(), 0.5 + 1e-6);
  conic.set_rho_range(0.0, 1.0);
  const double e = context.relative_tolerance;
  conic.set_conic_rho(0.5);
  EXPECT_EQ(conic.conic_shape(), ZRV_CONIC_SHAPE_PARABOLA);
  // Twice the relative tolerance above 0.5 is already enough to leave the parabola.
  conic.set_conic_rho(0.5 + 2 * e);
  EXPECT_EQ(conic.conic_shape(), ZRV_CONIC_SHAPE_HYPERBOLA);
  conic.set_conic_rho(0.3);
  EXPECT_EQ(conic.conic_shape(), ZRV_CONIC_SHAPE_ELLIPSE);
  // The shape is an ellipse from the rho of 0.3 just set. With the fixed type, rho 0.8 would mean
  // a hyperbola but the ellipse stays.
  conic.set_type(ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER);
  conic.set_conic_rho(0.8);
  EXPECT_EQ(conic.conic_shape(), ZRV_CONIC_SHAPE_ELLIPSE);
}

// The second argument is the margin kept from the ends of each shape's interval. With 0.01 the
// ellipse gets 0 + 0.01 to 0.5 - 0.01, the hyperbola 0.5 + 0.01 to 1 - 0.01, and the parabola the
// single value 0.5 with no margin.
TEST_F(ConicGeometryTest, RangeByShape) {
  double lo = 0, hi = 0;
  conic.set_rho_range_for_shape(ZRV_CONIC_SHAPE_ELLIPSE, 0.01);
  conic.conic_rho_range(lo, hi);
  EXPECT_DOUBLE_EQ(lo, 0.01);
  EXPECT_DOUBLE_EQ(hi, 0.49);
  conic.set_rho_range_for_shape(ZRV_CONIC_SHAPE_PARABOLA, 0.01);
  conic.conic_rho_range(lo, hi);
  EXPECT_EQ(lo, 0.5);
  EXPECT_EQ(hi, 0.5);
  conic.set_rho_range_for_shape(ZRV_CONIC_SHAPE_HYPERBOLA, 0.01);
  conic.conic_rho_range(lo, hi);
  EXPECT_DOUBLE_EQ(lo, 0.51);
  EXPECT_DOUBLE_EQ(hi, 0.99);
  conic.set_rho_range_for_shape(7, 0.2);  // unknown shape keeps the range
  conic.conic_rho_range(lo, hi);
  EXPECT_DOUBLE_EQ(lo, 0.51);
}

// Pins the whole table: phases 0, 1, 3 and 4 use snapshot 2, phases 2, 5 and 6 use snapshot 3, and
// phases 7 to 9 use snapshot 4. Snapshots 0 and 1 are not assigned to a phase here.
TEST_F(ConicGeometryTest, PhaseSnapshotNumbers) {
  const int expected[10] = {2, 2, 3, 2, 2, 3, 3, 4, 4, 4};
  for (int phase = 0; phase < 10; ++phase) EXPECT_EQ(ZRV2_conic::phase_snapshot_index(phase), expected[phase]) << phase;
}

// An exchange moves data both ways, so nothing is lost and a second exchange would bring the
// changed conic back. Here the live conic returns to y = 2 and rho 0.4, while record 0 takes over
// y = 5 and rho 0.6.
TEST_F(ConicGeometryTest, ExchangeSwapsTheConicWithItsSnapshot) {
  const V points[3] = {vec(0, 0), vec(1, 2), vec(2, 0)};
  conic.set_control_points(points, 3);
  conic.set_conic_rho(0.4);
  conic.capture_all_snapshots();
  conic.set_conic_control_point(1, vec(1, 5));
  conic.set_conic_rho(0.6);
  conic.exchange_snapshot(0);
  V p;
  EXPECT_EQ(conic.conic_control_point(p, 1, 0).y, 2.0);
  EXPECT_DOUBLE_EQ(conic.conic_rho(), 0.4);
  EXPECT_EQ(conic.snapshot_record(0).points[1].y, 5.0);
  EXPECT_DOUBLE_EQ(conic.snapshot_record(0).rho, 0.6);
}

// The array form takes the highest derivative order wanted and fills order + 1 entries, so order 4
// needs five. Orders 3 and 4 are written as zero, which the preset nines make visible.
TEST_F(ConicGeometryTest, EvaluationIntoAnArrayClampsAndZeroesHigherOrders) {
  const V points[3] = {vec(0, 0), vec(1, 2), vec(2, 0)};
  conic.set_control_points(points, 3);
  conic.set_conic_rho(0.5);
  V out[5];
  out[3] = out[4] = vec(9, 9);
  ASSERT_TRUE(conic.evaluate_into_array(1.5, 4, out));
  EXPECT_NEAR(out[0].x, 2.0, 1e-14);  // clamped to the end
  EXPECT_EQ(out[3].x, 0.0);
  EXPECT_EQ(out[4].y, 0.0);
  // A negative order and a null array are both refused with false.
  EXPECT_FALSE(conic.evaluate_into_array(0.5, -1, out));
  EXPECT_FALSE(conic.evaluate_into_array(0.5, 1, nullptr));
}

// ---- Mask text ----

TEST(ConicMaskTest, NamesJoinedLowestFirstAndWrappedBeforeEightyCharacters) {
  std::string text = "old";
  // 0x25 has bits 0, 2 and 5 set, which are the type, the rigidity and the control point nodes.
  // The former content "old" is replaced, not extended, and an empty mask leaves an empty text.
  zrv2_write_conic_mask(text, 0x25);
  EXPECT_EQ(text, "ZRV_CONIC_TYPE|ZRV_CONIC_RIGIDITY|ZRV_CONIC_CP_G_NODES");
  zrv2_write_conic_mask(text, 0);
  EXPECT_EQ(text, "");
  // All eleven names need wrapping. The first four with their bars take 15 + 16 + 19 + 21 = 71
  // characters, and the 15 of the next name would pass eighty, so a newline and one space come
  // before it.
  zrv2_write_conic_mask(text, 0x7ff);
  EXPECT_EQ(text,
            "ZRV_CONIC_TYPE|ZRV_CONIC_SHAPE|ZRV_CONIC_RIGIDITY|ZRV_CONIC_BEZIER_RHO|\n ZRV_CONIC_CP_N|"
            "ZRV_CONIC_CP_G_NODES|ZRV_CONIC_CP_VECTORS|\n ZRV_CONIC_AXIS_DIRECTION|ZRV_CONIC_ECCENTRICITY|"
            "ZRV_CONIC_NEAR_VERTEX|\n ZRV_CONIC_NEAR_FOCUS");
  // The first mask must be a subset of the second: 0x5 has bits 0 and 2, both in 0x25, while bit 1
  // of 0x3 is missing there.
  EXPECT_TRUE(zrv2_mask_contains(0x5, 0x25));
  EXPECT_FALSE(zrv2_mask_contains(0x3, 0x25));
}

// ---- Conic nodes through the interface ----

std::vector<std::pair<void*, int>>* g_updates = nullptr;
// The application table takes a plain function, which cannot carry the fixture, so the notices
// reach the running test through a global pointer. While that pointer is null they are dropped.
void record_update(void* g, int mask) {
  if (g_updates != nullptr) g_updates->push_back({g, mask});
}

// Adds conics through the public interface to a system served by a fake application, and records
// each conic_update notice as a pair of owner and mask. Tests that put further callbacks into the
// application table register it again afterwards. The recorded list also collects what happens
// during set-up, so tests clear it just before the step they examine.
class ConicNodeTest : public ::testing::Test {
 protected:
  // The default member initialisers have already run here, so handle points to a constructed
  // system. The callback is entered in the table before the table is registered.
  ConicNodeTest() {
    app.table().conic_update = record_update;
    app.register_with(handle);
    g_updates = &updates;
  }
  // Recording stops before the system is deleted, so a notice sent during the deletion does not
  // reach the list.
  ~ConicNodeTest() override {
    g_updates = nullptr;
    ZRV_delete_dimension_system(handle);
  }

  // The mask names the fields that count as supplied. The shape is not among them, so a test that
  // needs a fixed shape adds that bit itself. cp_vectors points at the fixture's own array, three
  // points stored as x, y pairs, and is not a copy.
  ZRV_conic_data vector_record(int type, int rigidity, double rho) {
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_VECTORS | ZRV_CONIC_BEZIER_RHO;
    r.type = type;
    r.rigidity = rigidity;
    r.rho = rho;
    r.cp_n = 3;
    r.cp_vectors = cps;
    return r;
  }
  ZRV2_conic_g_node* add(ZRV_conic_data& r, int* status = nullptr) {
    // Stands in for the status when the caller passes none, so the interface gets a valid address
    // either way.
    int local = -1;
    ZRV2_g_node* g = ZRV_add_conic_g(handle, app.add_point(0, 0, "conic"), &r, status != nullptr ? status : &local);
    return zrv2_as_conic_node(g);
  }
  ZRV2_idimension_system* system() const { return handle->manager->root_system; }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  std::vector<std::pair<void*, int>> updates;
  double cps[6] = {0, 0, 1, 2, 2, 0};
};

// An enquiry fills the fields named in the mask of the request, and the arrays for control points
// belong to the caller. The shape was never supplied: it is derived from rho, and 0.3 is below
// 0.5, hence the ellipse.
TEST_F(ConicNodeTest, VectorConicEnquiresItsDataAndItsDerivedData) {
  int status = -1;
  ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ZRV2_conic_g_node* conic = add(r, &status);
  ASSERT_NE(conic, nullptr);
  EXPECT_EQ(status, ZRV_CONIC_STATUS_OK);
  EXPECT_EQ(conic->kind(), kGKindConic);
  EXPECT_EQ(conic->conic_mask & ZRV_CONIC_CP_VECTORS, static_cast<unsigned>(ZRV_CONIC_CP_VECTORS));
  EXPECT_EQ(conic->control_point_total(), 3);

  double vectors[6] = {};
  ZRV_conic_data q{};
  q.mask = ZRV_CONIC_TYPE | ZRV_CONIC_SHAPE | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_N | ZRV_CONIC_CP_VECTORS;
  q.cp_vectors = vectors;
  EXPECT_EQ(ZRV_enquire_conic(handle, conic, &q), ZRV_CONIC_STATUS_OK);
  EXPECT_EQ(q.type, ZRV_CONIC_TYPE_BEZIER);
  EXPECT_EQ(q.shape, ZRV_CONIC_SHAPE_ELLIPSE);
  EXPECT_DOUBLE_EQ(q.rho, 0.3);
  EXPECT_EQ(q.cp_n, 3);
  // Entries 2 and 3 are x and y of the second control point, (1, 2).
  EXPECT_EQ(vectors[2], 1.0);
  EXPECT_EQ(vectors[3], 2.0);
  EXPECT_EQ(q.bad_mask, 0u);

  // The arc over (0, 0), (1, 2), (2, 0) with rho 0.3 lies on the ellipse about (1, -0.45) with radii
  // sqrt(1.225) along x and 1.05 along y (through both ends, tangent to the legs, through the shoulder
  // point (1, 0.6)): eccentricity sqrt(0.1), axis along x.
  q.mask = ZRV_CONIC_ECCENTRICITY | ZRV_CONIC_AXIS_DIRECTION;
  // A value no ellipse can have, so a field left unwritten would fail the check. The expected
  // result follows from the squared radii: 1 - 1.1025 / 1.225 = 0.1, whose root is the
  // eccentricity.
  q.eccentricity = 7;
  EXPECT_EQ(ZRV_enquire_conic(handle, conic, &q), ZRV_CONIC_STATUS_OK);
  EXPECT_NEAR(q.eccentricity, std::sqrt(0.1), 1e-9);
  // An axis has no preferred sense, so only the size of its x component is checked.
  EXPECT_NEAR(std::fabs(q.axis_direction[0]), 1.0, 1e-12);
  EXPECT_NEAR(q.axis_direction[1], 0.0, 1e-12);
  EXPECT_EQ(q.bad_mask, 0u);

  // This conic was given by vectors and the request brings no array for nodes, so the enquiry
  // answers with bad data and bad_mask names the item concerned.
  q.mask = ZRV_CONIC_CP_G_NODES;
  q.cp_g_nodes = nullptr;
  EXPECT_EQ(ZRV_enquire_conic(handle, conic, &q), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(q.bad_mask, static_cast<unsigned>(ZRV_CONIC_CP_G_NODES));
}

// For a fixed shape the range of rho follows from the shape. A parabola leaves it no freedom, so
// rho is 0.5, no rho bit is kept in the node's mask and no rho update is offered. A hyperbola
// keeps its freedom above 0.5.
TEST_F(ConicNodeTest, FixedShapeParabolaHasRhoHalfAndNoRhoNotice) {
  ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.2);
  // With the rho bit removed, the 0.2 still in the record does not count as supplied.
  r.mask = (r.mask | ZRV_CONIC_SHAPE) & ~static_cast<unsigned>(ZRV_CONIC_BEZIER_RHO);
  r.shape = ZRV_CONIC_SHAPE_PARABOLA;
  ZRV2_conic_g_node* conic = add(r);
  ASSERT_NE(conic, nullptr);
  EXPECT_EQ(conic->get_conic_geometry()->conic_rho(), 0.5);
  EXPECT_EQ(conic->rho_update_mask(), 0u);
  EXPECT_EQ(conic->conic_mask & ZRV_CONIC_BEZIER_RHO, 0u);

  ZRV_conic_data h = vector_record(ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.2);
  h.mask |= ZRV_CONIC_SHAPE;
  h.shape = ZRV_CONIC_SHAPE_HYPERBOLA;
  ZRV2_conic_g_node* hyperbola = add(h);
  ASSERT_NE(hyperbola, nullptr);
  const double r_ang = handle->manager->context->angular_resolution;
  // The supplied 0.2 belongs to an ellipse, so it is raised to the lower end of the hyperbola's
  // range, one angular resolution above 0.5.
  EXPECT_DOUBLE_EQ(hyperbola->get_conic_geometry()->conic_rho(), 0.5 + r_ang);
  EXPECT_EQ(hyperbola->rho_update_mask(), static_cast<unsigned>(ZRV_CONIC_BEZIER_RHO));
  EXPECT_NE(hyperbola->conic_mask & ZRV_CONIC_BEZIER_RHO, 0u);
}

TEST_F(ConicNodeTest, OnlyARhoUpdateKeepsTheCachedEvaluation) {
  ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ZRV2_conic_g_node* conic = add(r);
  ASSERT_NE(conic, nullptr);
  ZRV2_idimension_system* s = conic->dimension_system();
  // Set by hand as a marker: the update that keeps the cached evaluation leaves this value, and
  // the one that drops it resets it to none.
  s->evaluation_kind = kEvaluationEvaluate;
  ZRV_conic_data u{};
  u.mask = ZRV_CONIC_BEZIER_RHO;
  // The conic's type does not fix the shape, so a rho of 0.7 turns the ellipse into a hyperbola.
  u.rho = 0.7;
  EXPECT_EQ(ZRV_update_conic(handle, conic, &u), ZRV_CONIC_STATUS_OK);
  EXPECT_EQ(s->evaluation_kind, kEvaluationEvaluate);
  EXPECT_DOUBLE_EQ(conic->get_conic_geometry()->conic_rho(), 0.7);
  EXPECT_EQ(conic->get_conic_geometry()->conic_shape(), ZRV_CONIC_SHAPE_HYPERBOLA);
  u.mask = ZRV_CONIC_RIGIDITY;
  u.rigidity = ZRV_CONIC_RIGIDITY_RIGID;
  EXPECT_EQ(ZRV_update_conic(handle, conic, &u), ZRV_CONIC_STATUS_OK);
  EXPECT_EQ(s->evaluation_kind, kEvaluationNone);
  EXPECT_EQ(conic->is_rigidity_0(), 1);
}

TEST_F(ConicNodeTest, EvaluatorAndTransform) {
  ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.5);
  ZRV2_conic_g_node* conic = add(r);
  ASSERT_NE(conic, nullptr);
  // Order 3 writes the point and three derivatives, 2 * (3 + 1) = 8 numbers. The last pair is the
  // third derivative, which must overwrite the nines with zeros.
  double values[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(ZRV_conic_evaluator(handle, conic, 0.5, 3, values), ZRV_CONIC_STATUS_OK);
  EXPECT_NEAR(values[0], 1.0, 1e-12);
  EXPECT_NEAR(values[1], 1.0, 1e-12);
  EXPECT_EQ(values[6], 0.0);
  EXPECT_EQ(values[7], 0.0);
  EXPECT_EQ(ZRV_conic_evaluator(handle, conic, 0.5, -1, values), ZRV_CONIC_STATUS_BAD_DATA);

  // The matrix is stored by rows with the translation in the last column, here (2, 3). The point
  // at t = 0.5 therefore goes from (1, 1) to (3, 4).
  double move[3][3] = {{1, 0, 2}, {0, 1, 3}, {0, 0, 1}};
  EXPECT_EQ(ZRV_transform_conic(handle, conic, move), ZRV_CONIC_STATUS_OK);
  EXPECT_EQ(ZRV_conic_evaluator(handle, conic, 0.5, 0, values), ZRV_CONIC_STATUS_OK);
  EXPECT_NEAR(values[0], 3.0, 1e-12);
  EXPECT_NEAR(values[1], 4.0, 1e-12);
  EXPECT_EQ(zrv2_transform_conic(nullptr, &move[0][0]), ZRV_CONIC_STATUS_BAD_DATA);
  EXPECT_EQ(zrv2_enquire_conic(conic, nullptr), ZRV_CONIC_STATUS_BAD_DATA);
}

TEST_F(ConicNodeTest, ControlPointNodesAttachBothWaysAndTheirErasureErasesTheConic) {
  ZRV2_g_node* points[3] = {ZRV_add_g(handle, app.add_point(0, 0)), ZRV_add_g(handle, app.add_point(1, 2)),
                            ZRV_add_g(handle, app.add_point(2, 0))};
  ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.4);
  // Control points come either as vectors or as nodes. This swaps one mask bit for the other, so
  // the cps array still referenced by the record is not used.
  r.mask = (r.mask & ~static_cast<unsigned>(ZRV_CONIC_CP_VECTORS)) | ZRV_CONIC_CP_G_NODES;
  r.cp_g_nodes = points;
  ZRV2_conic_g_node* conic = add(r);
  ASSERT_NE(conic, nullptr);
  for (ZRV2_g_node* p : points) {
    EXPECT_EQ(p->attached_node(0), conic);
  }
  V p1;
  EXPECT_EQ(conic->get_conic_geometry()->conic_control_point(p1, 1, 0).y, 2.0);
  ZRV2_g_node* got[3] = {};
  ZRV_conic_data q{};
  q.mask = ZRV_CONIC_CP_G_NODES;
  q.cp_g_nodes = got;
  EXPECT_EQ(ZRV_enquire_conic(handle, conic, &q), ZRV_CONIC_STATUS_OK);
  EXPECT_EQ(got[2], points[2]);

  // Erasing a control point erases the conic and detaches the other control points.
  ZRV_erase_g(handle, points[1]);
  EXPECT_EQ(points[0]->attached_node(0), nullptr);
  EXPECT_EQ(points[2]->attached_node(0), nullptr);
  int conics = 0;
  ZRV2_node* n = system()->unknown_list.head;
  // The list is a ring: the walk ends when it is back at the head, and an empty list has a null
  // head, which must be tested before the first step.
  if (n != nullptr) {
    do {
      if (static_cast<ZRV2_g_node*>(n)->kind() == kGKindConic) ++conics;
      n = n->next;
    } while (n != system()->unknown_list.head);
  }
  EXPECT_EQ(conics, 0);
}

// The reverse direction: control points do not depend on the conic, so they survive it as ordinary
// points with their attachment cleared.
TEST_F(ConicNodeTest, ErasingTheConicLeavesItsControlPointsDetached) {
  ZRV2_g_node* points[3] = {ZRV_add_g(handle, app.add_point(0, 0)), ZRV_add_g(handle, app.add_point(1, 2)),
                            ZRV_add_g(handle, app.add_point(2, 0))};
  ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.4);
  r.mask = (r.mask & ~static_cast<unsigned>(ZRV_CONIC_CP_VECTORS)) | ZRV_CONIC_CP_G_NODES;
  r.cp_g_nodes = points;
  ZRV2_conic_g_node* conic = add(r);
  ASSERT_NE(conic, nullptr);
  ZRV_erase_g(handle, conic);
  for (ZRV2_g_node* p : points) {
    EXPECT_EQ(p->attached_node(0), nullptr);
    EXPECT_EQ(p->kind(), kGKindPoint);
  }
}

// A split conic stands for its original in a split piece: it copies the conic and shares its data and
// control point nodes, and erasing it leaves them attached to the original.
TEST_F(ConicNodeTest, SplitConicSharesTheOriginalsControlPointsAndLeavesThemOnErase) {
  ZRV2_g_node* points[3] = {ZRV_add_g(handle, app.add_point(0, 0)), ZRV_add_g(handle, app.add_point(1, 2)),
                            ZRV_add_g(handle, app.add_point(2, 0))};
  ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.4);
  r.mask = (r.mask & ~static_cast<unsigned>(ZRV_CONIC_CP_VECTORS)) | ZRV_CONIC_CP_G_NODES;
  r.cp_g_nodes = points;
  ZRV2_conic_g_node* conic = add(r);
  ASSERT_NE(conic, nullptr);
  auto* const split = new ZRV2_split_conic_g_node(*conic, &system()->unknown_list);
  EXPECT_EQ(split->get_split_original(), conic);
  EXPECT_EQ(split->get_original(), conic);
  EXPECT_TRUE(split->is_internal());
  // Its geometry is a copy of the original's conic: the same curve.
  ASSERT_NE(split->geometry_object(), nullptr);
  for (double t : {0.0, 0.3, 1.0}) {
    V a, b;
    split->geometry_object()->evaluate(t, &a, nullptr, nullptr, 0, 2);
    conic->geometry_object()->evaluate(t, &b, nullptr, nullptr, 0, 2);
    EXPECT_NEAR(a.x, b.x, 1e-14);
    EXPECT_NEAR(a.y, b.y, 1e-14);
  }
  double hi = 0.0, lo = 0.0;
  // The upper limit is the first argument and the lower one the second.
  split->geometry_object()->limits(hi, lo);
  EXPECT_EQ(hi, 1.0);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(split->conic_mask, conic->conic_mask);
  EXPECT_EQ(split->rigidity, conic->rigidity);
  EXPECT_EQ(split->split_enquiry(), 0);
  split->set_split_flag();
  EXPECT_EQ(split->split_enquiry(), 1);
  split->finish_split(static_cast<ZRV2_g_node*>(split));  // itself: nothing happens
  // The points still name the original as their attached node after this, so erasing the copy must
  // not run the detaching that erasing an original conic does.
  split->erase();
  for (ZRV2_g_node* p : points) EXPECT_EQ(p->attached_node(0), conic);
  EXPECT_EQ(conic->control_point_total(), 3);

  // The split decomposition makes this kind for a conic.
  ZRV2_node_list copies;
  // The list of copies is local to this test, and the new node is erased before the list goes out
  // of scope.
  ZRV2_g_node* const made = zrv2_create_split_copy(conic, nullptr, &copies);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<ZRV2_split_conic_g_node*>(made), nullptr);
  EXPECT_EQ(made->get_split_original(), conic);
  made->erase();
  for (ZRV2_g_node* p : points) EXPECT_EQ(p->attached_node(0), conic);
}

TEST_F(ConicNodeTest, RhoNoticeOnResetOnlyForNonRigidConics) {
  ZRV_conic_data flexible = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ZRV2_conic_g_node* a = add(flexible);
  ZRV_conic_data rigid = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_RIGID, 0.3);
  ZRV2_conic_g_node* b = add(rigid);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  // Discards whatever was reported while the conics were added, so the count of one belongs to the
  // two resets alone.
  updates.clear();
  a->reset_for_evaluation(0);
  b->reset_for_evaluation(0);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0].second, ZRV_CONIC_BEZIER_RHO);
  // The whole-data notice of a rigid conic carries every supplied item.
  updates.clear();
  EXPECT_EQ(b->notify_conic_update(1), 1);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(static_cast<unsigned>(updates[0].second), b->conic_mask);
  // A free flexible conic with nothing attached hears nothing of a whole-data notice.
  EXPECT_EQ(a->notify_conic_update(1), 0);
}

// A conic that the application reshaped and hands to a move without a matrix reports its whole data
// twice before the move is solved (as the current and as the saved state); with a matrix it is
// moved by it and reports nothing then.
TEST_F(ConicNodeTest, ConicMovedWithoutMatrixReportsItsWholeDataTwice) {
  ZRV_conic_data rigid = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_RIGID, 0.3);
  ZRV2_conic_g_node* conic = add(rigid);
  ASSERT_NE(conic, nullptr);
  ZRV2_g_node* const nodes[1] = {conic};
  updates.clear();
  // A null matrix array marks the geometry as already reshaped by its owner. The rigid conic is
  // chosen because its whole-data notice is sent even with nothing attached.
  handle->manager->prepare_moved_geometries(1, nodes, nullptr);
  ASSERT_EQ(updates.size(), 2u);
  for (const auto& u : updates) EXPECT_EQ(static_cast<unsigned>(u.second), conic->conic_mask);
  // A shift by 2 along x, again with the translation in the last column.
  const double shift[9] = {1, 0, 2, 0, 1, 0, 0, 0, 1};
  const double* const matrices[1] = {shift};
  updates.clear();
  handle->manager->prepare_moved_geometries(1, nodes, matrices);
  EXPECT_TRUE(updates.empty());
}

// Counts the calls of the callback below. It is a global because the application table holds plain
// functions, and the test sets it to zero itself.
int g_centre_questions = 0;
// Answers 2, which differs from the 1 expected on a conic that is not asked, so the stored answer
// shows where it came from.
int answer_given_centre(void*, ZRV2_g_node** centre) {
  ++g_centre_questions;
  *centre = nullptr;
  return 2;
}

TEST_F(ConicNodeTest, SetDataRefreshAsksOnlyScalableConicsForTheirScalingCentre) {
  app.table().scaling_centre = answer_given_centre;
  app.register_with(handle);
  ZRV_conic_data scalable = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_SCALABLE, 0.3);
  ZRV2_conic_g_node* a = add(scalable);
  ZRV_conic_data rigid = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_RIGID, 0.3);
  ZRV2_conic_g_node* b = add(rigid);
  ASSERT_TRUE(a != nullptr && b != nullptr);
  // Questions asked while the conics were added do not count; only those of the refresh do.
  g_centre_questions = 0;
  system()->refresh_set_data();
  EXPECT_EQ(g_centre_questions, 1);
  EXPECT_EQ(a->scaling_centre_answer, 2);
  // The rigid conic gets its answer without a call to the application.
  EXPECT_EQ(b->scaling_centre_answer, 1);
}

// ---- Rho variable ----

// A flexible conic standing for itself shapes itself: undo to the initial state reaches it through
// its node and gives back the rho it had before the evaluation; the second undo shows the solved rho.
TEST_F(ConicNodeTest, UndoOfTheSystemGivesBackTheConicDataBeforeTheEvaluation) {
  ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ZRV2_conic_g_node* conic = add(r);
  ASSERT_NE(conic, nullptr);
  ASSERT_TRUE(conic->has_dependent_shape());
  ZRV2_idimension_system* const s = conic->dimension_system();
  ASSERT_NE(s, nullptr);
  ZRV2_conic* const geometry = conic->conic_geometry();
  ASSERT_NE(geometry, nullptr);
  geometry->capture_all_snapshots();  // the state before the evaluation
  geometry->set_conic_rho(0.45);      // solved
  // Moving the conic to the resolved list and setting the cache state stage by hand what the undo
  // is to work on, as no evaluation runs in this test.
  conic->move_to_list(&s->resolved_list, nullptr);
  s->cache_state = 1;
  s->undo(ZRV_UNDO_TO_INITIAL);
  EXPECT_DOUBLE_EQ(geometry->conic_rho(), 0.3);
  // The same request again swaps back, because the first undo put the solved 0.45 into the
  // snapshot in exchange for 0.3.
  s->undo(ZRV_UNDO_TO_INITIAL);
  EXPECT_DOUBLE_EQ(geometry->conic_rho(), 0.45);
}

// The variable starts at the conic's rho and is clamped to the range from a to 1 - a, where a is
// the angular resolution. The node is made by the test itself, so the test also erases it.
TEST_F(ConicNodeTest, RhoVariableStaysInsideTheRange) {
  ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ZRV2_conic_g_node* conic = add(r);
  ASSERT_NE(conic, nullptr);
  ZRV2_idimension_system* s = conic->dimension_system();
  auto* rho = new ZRV2_rho_variable_g_node(conic, nullptr, &s->unknown_list, &s->statistics, s->context());
  EXPECT_EQ(rho->is_rho_variable(), 1);
  EXPECT_DOUBLE_EQ(zrv2_variable_value(rho), 0.3);
  const double a = s->context()->angular_resolution;
  // In a solve phase the value is the stored rho plus the phase's offset, exact to a rounding of 0.3.
  rho->set_rho_value(1.2);
  EXPECT_NEAR(zrv2_variable_value(rho), 1 - a, 1e-15);
  rho->set_rho_value(-0.1);
  EXPECT_NEAR(zrv2_variable_value(rho), a, 1e-15);

  // A step that would leave the range is reversed; zero stays zero.
  rho->set_rho_value(0.95);
  double step = 0.2;
  // From 0.95 a step of 0.2 would reach 1.15, beyond 1 - a, while the reversed step leads to 0.75,
  // well inside. The size of the step is kept and only its sign changes.
  rho->limit_jiggle_step(step, 2.0);
  EXPECT_DOUBLE_EQ(step, -0.2);
  step = 0.0;
  rho->limit_jiggle_step(step, 2.0);
  EXPECT_EQ(step, 0.0);
  step = 0.01;
  // 0.95 + 0.01 = 0.96 is still inside the range, so the step passes unchanged.
  rho->limit_jiggle_step(step, 1.0);
  EXPECT_DOUBLE_EQ(step, 0.01);
  rho->erase();
}

// The variable obeys the range of its conic's shape: on a hyperbola 0.3 is raised to 0.5 + a. On a
// parabola the range is the single value 0.5, so neither direction is open and the step becomes
// zero instead of being reversed.
TEST_F(ConicNodeTest, FixedShapeRhoVariables) {
  ZRV_conic_data h = vector_record(ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.7);
  h.mask |= ZRV_CONIC_SHAPE;
  h.shape = ZRV_CONIC_SHAPE_HYPERBOLA;
  ZRV2_conic_g_node* hyperbola = add(h);
  ZRV_conic_data p = vector_record(ZRV_CONIC_TYPE_FIXED_SHAPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.7);
  p.mask = (p.mask | ZRV_CONIC_SHAPE) & ~static_cast<unsigned>(ZRV_CONIC_BEZIER_RHO);
  p.shape = ZRV_CONIC_SHAPE_PARABOLA;
  ZRV2_conic_g_node* parabola = add(p);
  ASSERT_TRUE(hyperbola != nullptr && parabola != nullptr);
  ZRV2_idimension_system* s = hyperbola->dimension_system();
  const double a = s->context()->angular_resolution;
  auto* v = new ZRV2_rho_variable_g_node(hyperbola, nullptr, &s->unknown_list, &s->statistics, s->context());
  v->set_rho_value(0.3);
  EXPECT_DOUBLE_EQ(zrv2_variable_value(v), 0.5 + a);
  auto* w = new ZRV2_rho_variable_g_node(parabola, nullptr, &s->unknown_list, &s->statistics, s->context());
  double step = 0.3;
  w->limit_jiggle_step(step, 1.0);
  EXPECT_EQ(step, 0.0);
  v->erase();
  w->erase();
}

// The control points are the conic's tangent partners: alone, or each with its identity group when
// the caller asks for groups (a point made one with a control point is then marked too).
TEST_F(ConicNodeTest, TangentPartnersAreTheControlPointsOrTheirWholeIdentityGroups) {
  ZRV2_g_node* points[3] = {ZRV_add_g(handle, app.add_point(0, 0)), ZRV_add_g(handle, app.add_point(1, 2)),
                            ZRV_add_g(handle, app.add_point(2, 0))};
  ZRV2_g_node* const twin = ZRV_add_g(handle, app.add_point(1, 2));
  // A coincidence between two points with the same position makes them one identity group, which
  // the flag checked below confirms. Without that group the two rounds of the loop would not
  // differ.
  ZRV2_d_node* const same =
      ZRV_add_d(handle, app.add_dimension(ZRV_COINCIDENT, 0.0, nullptr, nullptr), points[1], twin);
  ASSERT_NE(same, nullptr);
  ASSERT_TRUE(same->test_flag(ZRV2_d_node::kIdentity));
  ZRV_conic_data r{};
  r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_G_NODES;
  r.type = ZRV_CONIC_TYPE_FIXED_RHO_BEZIER;  // no rho variable to mark
  r.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
  r.rho = 0.5;
  r.cp_n = 3;
  r.cp_g_nodes = points;
  ZRV2_conic_g_node* const conic = add(r);
  ASSERT_NE(conic, nullptr);
  // The pool shows which flags are taken. The inner block ends the life of mark, and the zero
  // checked afterwards proves that its flag was given back.
  std::uint32_t* const pool = &handle->manager->context->flag_pool;
  {
    ZRV2_auto_reset_flag mark(pool);
    for (int group : {0, 1}) {
      conic->mark_tangent_partners(mark, group);
      for (ZRV2_g_node* p : points) EXPECT_TRUE(mark.is_marked(p)) << group;
      EXPECT_EQ(mark.is_marked(twin), group != 0);
      // Unmarking takes the same group argument as marking, so it reaches the same nodes. The
      // second round then starts with no mark left over from the first.
      conic->unmark_tangent_partners(mark, group);
      for (ZRV2_g_node* p : points) EXPECT_FALSE(mark.is_marked(p)) << group;
      EXPECT_FALSE(mark.is_marked(twin)) << group;
    }
  }
  EXPECT_EQ(*pool, 0u);
}

// ---- Notices, regeneration and the rho equation ----

// The whole-data notice goes to fixed public and rigid conics, and to a flexible conic only while
// something is attached to it (its control point nodes); a scalable conic, and any conic during a
// trial insertion (evaluation kinds 7 and 8), hears nothing. The rho-only notice skips fixed and
// rigid conics.
TEST_F(ConicNodeTest, ConicUpdateNoticeByConicAndRequest) {
  // One row per situation: how the conic is built, the state the system is put in, and the answer
  // expected for each of the two requests.
  struct Case {
    const char* what;
    int rigidity;
    bool by_nodes;
    bool fixed;
    int evaluation_kind;
    int whole;     // expected answer of the whole-data notice
    int rho_only;  // expected answer of the rho-only notice
  };
  // The two trial insertion rows use conics that answer at least one request in an ordinary state,
  // as the first and third rows show, so their zeros come from the evaluation kind. The scalable
  // row has control point nodes, which shows that attachment alone is not enough.
  const Case cases[] = {
      {"rigid", ZRV_CONIC_RIGIDITY_RIGID, false, false, 0, 1, 0},
      {"flexible, nothing attached", ZRV_CONIC_RIGIDITY_FLEXIBLE, false, false, 0, 0, 1},
      {"flexible on control point nodes", ZRV_CONIC_RIGIDITY_FLEXIBLE, true, false, 0, 1, 1},
      {"scalable", ZRV_CONIC_RIGIDITY_SCALABLE, true, false, 0, 0, 0},
      {"fixed flexible", ZRV_CONIC_RIGIDITY_FLEXIBLE, false, true, 0, 1, 0},
      {"rigid in a trial insertion", ZRV_CONIC_RIGIDITY_RIGID, false, false, 7, 0, 0},
      {"flexible in a trial insertion", ZRV_CONIC_RIGIDITY_FLEXIBLE, true, false, 8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_BEZIER, c.rigidity, 0.3);
    ZRV2_g_node* points[3] = {};
    if (c.by_nodes) {
      // Point i takes entries 2i and 2i + 1 of the shared array, so i = 1 gives (1, 2).
      for (int i = 0; i < 3; ++i) points[i] = ZRV_add_g(handle, app.add_point(cps[2 * i], cps[2 * i + 1]));
      r.mask = (r.mask & ~static_cast<unsigned>(ZRV_CONIC_CP_VECTORS)) | ZRV_CONIC_CP_G_NODES;
      r.cp_g_nodes = points;
    }
    ZRV2_conic_g_node* const conic = add(r);
    ASSERT_NE(conic, nullptr);
    if (c.fixed) ZRV_fix(handle, conic);
    ZRV2_idimension_system* const s = conic->dimension_system();
    s->evaluation_kind = c.evaluation_kind;
    // Adding and fixing the conic may already have sent notices; only the one from the next call
    // is to be counted.
    updates.clear();
    EXPECT_EQ(conic->notify_conic_update(1), c.whole);
    if (c.whole != 0) {
      ASSERT_EQ(updates.size(), 1u);
      EXPECT_EQ(static_cast<unsigned>(updates[0].second), conic->conic_mask);
    }
    updates.clear();
    EXPECT_EQ(conic->notify_conic_update(0), c.rho_only);
    if (c.rho_only != 0) {
      ASSERT_EQ(updates.size(), 1u);
      EXPECT_EQ(updates[0].second, ZRV_CONIC_BEZIER_RHO);
    }
    // The cases share one handle, so the next conic must not be added while the system still shows
    // a trial insertion.
    s->evaluation_kind = 0;
  }
}

// A conic whose shape is held (rigid, fixed) keeps its control points when regenerated; a free
// flexible conic takes them from its control point nodes.
TEST_F(ConicNodeTest, RegenerationFollowsTheControlPointNodesOnlyForAFreeFlexibleConic) {
  struct Case {
    const char* what;
    int rigidity;
    bool fixed;
    bool follows;
  };
  const Case cases[] = {
      {"flexible", ZRV_CONIC_RIGIDITY_FLEXIBLE, false, true},
      {"rigid", ZRV_CONIC_RIGIDITY_RIGID, false, false},
      {"fixed flexible", ZRV_CONIC_RIGIDITY_FLEXIBLE, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    zrv_test::FakeGeometry* owners[3] = {app.add_point(0, 0), app.add_point(1, 2), app.add_point(2, 0)};
    ZRV2_g_node* points[3] = {};
    for (int i = 0; i < 3; ++i) points[i] = ZRV_add_g(handle, owners[i]);
    ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_BEZIER, c.rigidity, 0.3);
    r.mask = (r.mask & ~static_cast<unsigned>(ZRV_CONIC_CP_VECTORS)) | ZRV_CONIC_CP_G_NODES;
    r.cp_g_nodes = points;
    ZRV2_conic_g_node* const conic = add(r);
    ASSERT_NE(conic, nullptr);
    if (c.fixed) ZRV_fix(handle, conic);
    owners[0]->x = -1.0;
    owners[0]->y = 0.5;
    // Setting x and y changes only the application's object. The node must read it again before
    // the conic can pick the new place up from the node.
    points[0]->reload_geometry();
    EXPECT_EQ(conic->regenerate(0, 0), 1);
    V p;
    conic->conic_geometry()->conic_control_point(p, 0, 0);
    EXPECT_EQ(p.x == -1.0 && p.y == 0.5, c.follows) << p.x << " " << p.y;
  }
}

int g_conic_changes = 0;
void count_conic_change(void*) { ++g_conic_changes; }

// The owner is asked to regenerate a conic when its rho variable, one of its control points or its
// rho moved from the snapshot taken at the reset; the composite compute phases compare with the
// second snapshot unless a re-evaluation makes them plain.
TEST_F(ConicNodeTest, OwnerRegeneratesAConicOnlyWhenItMovedFromItsSnapshot) {
  app.table().conic_changed = count_conic_change;
  app.register_with(handle);
  ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ZRV2_conic_g_node* const conic = add(r);
  ASSERT_NE(conic, nullptr);
  ZRV2_idimension_system* const s = conic->dimension_system();
  ZRV2_conic* const geometry = conic->conic_geometry();
  ZRV2_solve_state& state = s->statistics.solve_state;
  // Runs one check in a given solve phase and returns how many requests the owner received. Phase
  // and re-evaluation go back to zero afterwards, so the edits between two checks are made outside
  // a solve phase.
  auto changes = [&](int phase, int reevaluation) {
    state.phase = phase;
    state.reevaluation = reevaluation;
    g_conic_changes = 0;
    conic->regenerate_if_changed();
    state.phase = 0;
    state.reevaluation = 0;
    return g_conic_changes;
  };
  conic->reset_for_evaluation(0);  // both snapshots at rho 0.3 and the drawn control points
  EXPECT_EQ(changes(0, 0), 0) << "nothing moved";

  geometry->set_conic_rho(0.35);
  EXPECT_EQ(changes(0, 0), 1) << "rho moved";
  // Leaves the two snapshots different on purpose, which is the only way to see which of them a
  // phase compares with.
  geometry->capture_snapshot(0);  // the first snapshot now holds rho 0.35, the second still 0.3
  EXPECT_EQ(changes(0, 0), 0);
  // The live rho 0.35 equals the first snapshot, so the request can only come from the second,
  // which still holds 0.3.
  EXPECT_EQ(changes(4, 0), 1) << "a composite phase compares with the second snapshot";
  EXPECT_EQ(changes(4, 1), 0) << "unless a re-evaluation makes it plain";
  // Brings both snapshots to the present state, so that the next difference is the control point
  // alone.
  geometry->capture_all_snapshots();

  geometry->set_conic_control_point(1, vec(1.0, 2.5));
  geometry->rebuild_conic();
  EXPECT_EQ(changes(0, 0), 1) << "a control point moved";
  geometry->capture_all_snapshots();
  EXPECT_EQ(changes(0, 0), 0);

  // Made while rho is 0.35, the value that the conic and both snapshots hold, so linking it to the
  // conic is not a change by itself.
  auto* const rho = new ZRV2_rho_variable_g_node(conic, nullptr, &s->unknown_list, &s->statistics, s->context());
  conic->rho_variable = rho;
  EXPECT_EQ(changes(0, 0), 0) << "the variable holds the conic's rho";
  // The value is set in the same phase in which the check below reads it, because a variable's
  // value depends on the phase. The lambda returns the phase to zero.
  state.phase = 2;
  rho->set_rho_value(0.4);
  EXPECT_EQ(changes(2, 0), 1) << "the rho variable moved";
  // The link is cleared before the erase, so the conic does not keep a pointer to a node that is
  // gone.
  conic->rho_variable = nullptr;
  rho->erase();
}

// A new rho from the application reaches the equation that fixes rho and the rho variable.
TEST_F(ConicNodeTest, NewRhoReachesTheRhoEquationAndVariable) {
  ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_FIXED_RHO_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.3);
  ZRV2_conic_g_node* const conic = add(r);
  ASSERT_NE(conic, nullptr);
  ZRV2_idimension_system* const s = conic->dimension_system();
  // Equation and variable are made by hand and linked to the conic through its two fields; the
  // update finds them there.
  auto* const equation = new ZRV2_e_node(&s->e_list, 0.3);
  auto* const rho = new ZRV2_rho_variable_g_node(conic, nullptr, &s->unknown_list, &s->statistics, s->context());
  conic->rho_equation = equation;
  conic->rho_variable = rho;
  ZRV_conic_data change{};
  change.mask = ZRV_CONIC_BEZIER_RHO;
  change.rho = 0.42;
  EXPECT_EQ(ZRV_update_conic(handle, conic, &change), ZRV_CONIC_STATUS_OK);
  EXPECT_DOUBLE_EQ(conic->conic_geometry()->conic_rho(), 0.42);
  ASSERT_NE(equation->equation, nullptr);
  EXPECT_DOUBLE_EQ(equation->equation->constant, 0.42);
  EXPECT_DOUBLE_EQ(zrv2_variable_value(rho), 0.42);
  // Both links are cleared before either node is erased, so the conic is left with no pointer to
  // them.
  conic->rho_equation = nullptr;
  conic->rho_variable = nullptr;
  rho->erase();
  equation->erase();
}

// Merging a split conic back into its original: its constraints move to the original, a frozen
// split copy of a free original freezes the original (and reports it frozen), the split copy goes,
// and the control points stay the original's.
TEST_F(ConicNodeTest, SplitConicMergesItsConstraintsBackIntoTheOriginal) {
  ZRV2_g_node* points[3] = {ZRV_add_g(handle, app.add_point(0, 0)), ZRV_add_g(handle, app.add_point(1, 2)),
                            ZRV_add_g(handle, app.add_point(2, 0))};
  ZRV_conic_data r = vector_record(ZRV_CONIC_TYPE_BEZIER, ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.4);
  r.mask = (r.mask & ~static_cast<unsigned>(ZRV_CONIC_CP_VECTORS)) | ZRV_CONIC_CP_G_NODES;
  r.cp_g_nodes = points;
  ZRV2_conic_g_node* const conic = add(r);
  ASSERT_NE(conic, nullptr);
  ZRV2_g_node* const outside = ZRV_add_g(handle, app.add_point(5, 5));
  auto* const split = new ZRV2_split_conic_g_node(*conic, &system()->unknown_list);
  // The constraint ends on the split copy and not on the original, so its second end shows later
  // whether the merge moved it.
  auto* const d = new ZRV2_d_node(nullptr, outside, split, &system()->internal_d_list, DISTANCE, nullptr, 0);
  ASSERT_EQ(d->second_end_node(), split);
  // Only the copy is frozen. The original stays free until finish_split, which the check before
  // that call confirms.
  split->fixity = kFixityFrozen;
  conic->public_status = G_UNKNOWN;
  // The status passed in is unknown, yet the original is reported frozen, because the copy itself
  // is frozen. This step changes the reported status and leaves the original's fixity alone.
  split->merge_public_status(G_UNKNOWN);
  EXPECT_EQ(conic->public_status, G_FROZEN);
  ASSERT_EQ(conic->fixity, kFixityFree);
  // The split pointer is not used after this call; the remaining checks go through the constraint,
  // the original and the points.
  split->finish_split(conic);  // erases the split copy
  EXPECT_EQ(d->second_end_node(), conic);
  EXPECT_EQ(conic->fixity, kFixityFrozen);
  for (ZRV2_g_node* p : points) EXPECT_EQ(p->attached_node(0), conic);
  EXPECT_EQ(conic->get_control_point_node(1), points[1]);
}

}  // namespace
