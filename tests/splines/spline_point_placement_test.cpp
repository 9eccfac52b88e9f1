// Re-placing a spline one interpolation point at a time: which splines may be, the write of the
// driver's new position followed by the curve's own solve, and the re-placement flag that tells
// rows on the curve that parameters found on it go stale.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>

#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "splines/spline_g_node.h"
#include "splines/spline_point_placement.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// Fixture with one dimension system and the arrays the spline records point into. Each call of
// through_points overwrites geometry and points, so afterwards these hold only the nodes of the
// latest call.
class SplinePointPlacementTest : public ::testing::Test {
 protected:
  SplinePointPlacementTest() { app.register_with(handle); }
  // The destructor body runs before any member is destroyed, so app and memory still exist while
  // the system is deleted.
  ~SplinePointPlacementTest() override { ZRV_delete_dimension_system(handle); }

  // A cubic through four point nodes at the fixed parameters 0 .. 3.
  ZRV2_g_node* through_points(int solving_mode) {
    for (int i = 0; i < 4; ++i) {
      // xy holds x and y in turn: i = 2 reads xy[4] and xy[5], the point (4, 1).
      geometry[i] = app.add_point(xy[2 * i], xy[2 * i + 1]);
      points[i] = ZRV_add_g(handle, geometry[i]);
    }
    ZRV_spline_data r{};
    // Each bit set here has its field filled in below; a field added to the record needs its bit
    // as well.
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES |
             ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE |
             ZRV_BS_SOLVING_MODE | ZRV_BS_PARAMETERISATION;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.dependence = ZRV_BS_DEPENDENCE_INTERP;
    r.solving_mode = solving_mode;
    // With fixed parameters 0, 1, 2, 3, condition i lies at t = i, which lets the tests evaluate
    // the curve at i and compare it with point i.
    r.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
    r.degree = 3;
    r.interp_n = 4;
    r.interp_g_nodes = points;
    r.interp_vectors = xy;
    r.interp_parameters = parameters;
    r.interp_types = types;
    int status = -1;
    ZRV2_g_node* const s = ZRV_add_spline_g(handle, app.add_point(0, 0, "spline"), &r, &status);
    // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
    // Callers check the node for null themselves.
    EXPECT_EQ(status, ZRV_BS_STATUS_OK);
    return s;
  }
  ZRV2_g_node* on_control_points() {
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = xy;
    // Degree 3 with 4 control points needs 4 + 3 + 1 = 8 knots. Four equal knots at each end make
    // this one cubic segment over 0 to 1.
    r.knots = knots;
    int status = -1;
    return ZRV_add_spline_g(handle, app.add_point(0, 0, "cp spline"), &r, &status);
  }
  static ZRV2_vector_2d at(ZRV2_g_node* spline, double t) {
    ZRV2_vector_2d p;
    spline->geometry_object()->evaluate(t, &p, nullptr, nullptr, 1, ZRV_PN_DEFAULT);
    return p;
  }
  // Moves point i (the application's record, read again by its node).
  void move(int i, double x, double y) {
    // Only the point changes here. The spline gets the new position through a separate
    // zrv2_place_spline_point call.
    geometry[i]->x = x;
    geometry[i]->y = y;
    points[i]->geometry_object()->load_from_owner();
  }

  // Raw aligned storage for the system, declared before handle because handle's initialiser
  // constructs the object in it.
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  // Used three ways: as positions of the point nodes, as interpolation vectors and as control
  // points. Changing a value affects both kinds of spline.
  double xy[8] = {0, 0, 2, 1, 4, 1, 6, 0};
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  double parameters[4] = {0, 1, 2, 3};
  int types[4] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI};
  zrv_test::FakeGeometry* geometry[4] = {};
  ZRV2_g_node* points[4] = {};
};

TEST_F(SplinePointPlacementTest, OnlyASplineSolvedFromItsConditionsMayBeReplacedPointByPoint) {
  ZRV2_g_node* const interpolated = through_points(ZRV_BS_SOLVING_MODE_STANDARD);
  ASSERT_NE(interpolated, nullptr);
  ZRV2_g_node* const local = through_points(ZRV_BS_SOLVING_MODE_LOCAL);
  ZRV2_g_node* const by_points = on_control_points();
  ASSERT_NE(by_points, nullptr);
  struct Case {
    std::string name;
    ZRV2_g_node* node;
    // The two expectations are opposites: word 0 goes with marked 1, and word 1 with marked 0,
    // also for a point node and for null.
    int word, marked;
  };
  const Case cases[] = {
      {"interpolated", interpolated, 0, 1}, {"solved locally", local, 1, 0}, {"on control points", by_points, 1, 0},
      {"a point", points[0], 1, 0},         {"none", nullptr, 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zrv2_spline_state_word(c.node), c.word) << c.name;
    EXPECT_EQ(zrv2_spline_marked_for_replacement(c.node), c.marked) << c.name;
  }
}

TEST_F(SplinePointPlacementTest, TheDriversNewPositionBecomesItsInterpolationPoint) {
  ZRV2_g_node* const spline = through_points(ZRV_BS_SOLVING_MODE_STANDARD);
  ASSERT_NE(spline, nullptr);
  // Sampled before the move, since placing the point changes the curve.
  const ZRV2_vector_2d before = at(spline, 1.5);
  move(1, 2.0, 2.5);
  ASSERT_EQ(zrv2_place_spline_point(spline, points[1]), 1);
  // Only row 1 differs from xy; the other rows check that the new solve still meets the untouched
  // conditions.
  const double expected[4][2] = {{0, 0}, {2, 2.5}, {4, 1}, {6, 0}};
  for (int i = 0; i < 4; ++i) {
    const ZRV2_vector_2d p = at(spline, i);
    EXPECT_NEAR(p.x, expected[i][0], 1e-9) << "condition " << i;
    EXPECT_NEAR(p.y, expected[i][1], 1e-9) << "condition " << i;
  }
  // A single cubic through the four points would go from y = 1.125 to 1.96875 here, a rise of
  // about 0.84, well above the 0.5 bound.
  EXPECT_GT(at(spline, 1.5).y - before.y, 0.5);  // the curve rose with its point
}

TEST_F(SplinePointPlacementTest, ANodeThatDrivesNoConditionChangesNothing) {
  ZRV2_g_node* const spline = through_points(ZRV_BS_SOLVING_MODE_STANDARD);
  ASSERT_NE(spline, nullptr);
  // A node of the same system that is not among the spline's interpolation nodes, placed well off
  // the curve.
  ZRV2_g_node* const stranger = ZRV_add_g(handle, app.add_point(3.0, 5.0));
  const ZRV2_vector_2d before = at(spline, 1.5);
  EXPECT_EQ(zrv2_place_spline_point(spline, stranger), 0);
  EXPECT_EQ(zrv2_place_spline_point(spline, nullptr), 0);
  // points[1] does drive a condition, but of the other spline; this one was built from control
  // points and has none.
  EXPECT_EQ(zrv2_place_spline_point(on_control_points(), points[1]), 0);
  const ZRV2_vector_2d after = at(spline, 1.5);
  // Compared exactly rather than with a tolerance, so even a tiny shift from an unwanted solve
  // would show.
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
}

}  // namespace
