// The list-wide curve passes on spline nodes: the snapshot operations, the free-curve test and the
// regeneration of free curves from their control-point nodes.

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "splines/spline_g_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

// Checks passes that run over the dimension system's list of unknown nodes and reach a spline
// through it. The fixture builds a flexible, non-periodic, non-rational cubic whose four control
// points are also given as point nodes. Tests change the curve, the spline node or those point
// nodes directly, run a pass on the list, then read control points back from the curve. Since the
// constructor cannot use a fatal assertion, each test first asserts that the spline was made.
class SplineListPassesTest : public ::testing::Test {
 protected:
  SplineListPassesTest() {
    app.register_with(handle);
    // Coordinates are stored as x, y pairs, so i = 1 reads cps[2] and cps[3], the point (1, 2).
    for (int i = 0; i < 4; ++i) points[i] = ZRV_add_g(handle, app.add_point(cps[2 * i], cps[2 * i + 1]));
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_CP_G_NODES;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = cps;
    r.knots = knots;
    r.cp_g_nodes = points;
    int status = -1;
    spline = zrv2_as_spline_node(ZRV_add_spline_g(handle, app.add_point(0, 0, "spline"), &r, &status));
  }
  ~SplineListPassesTest() override { ZRV_delete_dimension_system(handle); }

  ZRV2_g_node_list& list() { return spline->dimension_system()->unknown_list; }
  ZRV2_spline* curve() { return spline->geometry_object()->as_spline(); }
  ZRV2_vector_2d control_point(int i) {
    ZRV2_vector_2d p;
    curve()->spline_control_point(p, i, 0);
    return p;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  // Built in the fixture's own bytes, so the destructor ends it through the library call and not
  // with delete.
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  double cps[8] = {0, 0, 1, 2, 3, 2, 4, 0};
  // Four control points of degree 3 need 4 + 3 + 1 = 8 knots.
  double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV2_g_node* points[4] = {};
  ZRV2_spline_g_node* spline = nullptr;
};

TEST_F(SplineListPassesTest, SnapshotOperationsReachTheSplineThroughTheList) {
  ASSERT_NE(spline, nullptr);
  ASSERT_EQ(spline->owner_list, &list());
  // The two snapshots are taken at different shapes, (1, 2) and (7, 7), so each restore shows
  // which one it used.
  list().apply_curve_operation(kCurveCaptureInitial);
  curve()->set_spline_control_point(1, ZRV2_vector_2d(7.0, 7.0));
  list().apply_curve_operation(kCurveCaptureSaved);
  curve()->set_spline_control_point(1, ZRV2_vector_2d(9.0, 9.0));

  list().apply_curve_operation(kCurveRestoreSaved);
  EXPECT_DOUBLE_EQ(control_point(1).x, 7.0);
  list().apply_curve_operation(kCurveRestoreInitial);
  EXPECT_DOUBLE_EQ(control_point(1).x, 1.0);
  EXPECT_DOUBLE_EQ(control_point(1).y, 2.0);
  // Unknown operations do nothing.
  curve()->set_spline_control_point(1, ZRV2_vector_2d(5.0, 5.0));
  // A stray restore would bring x back to 7 or 1, so 5 must survive.
  list().apply_curve_operation(-1);
  list().apply_curve_operation(kCurveUpdateControlPoints + 1);
  EXPECT_DOUBLE_EQ(control_point(1).x, 5.0);
}

TEST_F(SplineListPassesTest, FreeCurveTestLooksAtTheCurveAndItsControlPoints) {
  ASSERT_NE(spline, nullptr);
  EXPECT_FALSE(zrv2_is_free_curve(nullptr));
  EXPECT_FALSE(zrv2_is_free_curve(points[0]));  // not a curve
  EXPECT_TRUE(zrv2_is_free_curve(spline));

  points[2]->fixity = kFixityFixed;  // an ordinary fixed defining point
  EXPECT_FALSE(zrv2_is_free_curve(spline));
  // The spline has just tested free, so its fixity serves as a value that is not fixed.
  points[2]->fixity = spline->fixity;
  EXPECT_TRUE(zrv2_is_free_curve(spline));

  spline->rigidity = ZRV_BS_RIGIDITY_RIGID;
  EXPECT_FALSE(zrv2_is_free_curve(spline));
  spline->rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  const auto fixity = spline->fixity;
  spline->fixity = kFixityFixed;
  EXPECT_FALSE(zrv2_is_free_curve(spline));
  spline->fixity = fixity;
}

TEST_F(SplineListPassesTest, OnlyFreeCurvesFollowTheirMovedControlPoints) {
  ASSERT_NE(spline, nullptr);
  ZRV2_transform_2d shift;
  shift.set_translation_xy(0.5, 0.0);
  // Only the point node moves here, from (4, 0) to (4.5, 0); the curve still holds 4.
  points[3]->transform_geometry(shift);

  // The rigid case must come first: once the flexible pass has moved the curve to 4.5, a skipped
  // regeneration could no longer be told apart.
  spline->rigidity = ZRV_BS_RIGIDITY_RIGID;
  list().regenerate_free_curves(0);
  EXPECT_DOUBLE_EQ(control_point(3).x, 4.0);  // a rigid spline keeps its shape

  spline->rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  list().regenerate_free_curves(0);
  EXPECT_DOUBLE_EQ(control_point(3).x, 4.5);
  EXPECT_DOUBLE_EQ(control_point(3).y, 0.0);
  EXPECT_DOUBLE_EQ(control_point(0).x, 0.0);
}

}  // namespace
