// The curve cache passes of a dimension system: the control data of its splines and conics are kept
// in a side record and put back, so that work which reshapes curves can be undone.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/point_array.h"
#include "geometry/curves/conic.h"
#include "geometry/curves/spline.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_add.h"
#include "zrv/zrv_curves.h"

namespace {

class CurveCachePassesTest : public ::testing::Test {
 protected:
  CurveCachePassesTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    spline = add_spline();
    conic = add_conic();
    system()->statistics.splines = 1;
    system()->statistics.conics = 1;
  }
  ~CurveCachePassesTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_idimension_system* system() { return h->manager->root_system; }

  // Its control points given as vectors, or as the four nodes `nodes` when given.
  ZRV2_g_node* add_spline(ZRV2_g_node** nodes = nullptr) {
    double points[8] = {0, 0, 1, 2, 3, 2, 4, 0};
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N |
             (nodes != nullptr ? ZRV_BS_CP_G_NODES : ZRV_BS_CP_VECTORS) | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.cp_g_nodes = nodes;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = points;
    r.knots = knots;
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, app.add_point(0, 0), &r, &status);
    EXPECT_NE(node, nullptr) << status;
    return node;
  }
  // Over three new point nodes, or over the first three of `nodes` when given.
  ZRV2_g_node* add_conic(ZRV2_g_node** nodes = nullptr) {
    ZRV2_g_node* own[3] = {ZRV_add_g(h, app.add_point(0, 0)), ZRV_add_g(h, app.add_point(1, 2)),
                           ZRV_add_g(h, app.add_point(2, 0))};
    ZRV2_g_node** const points = nodes != nullptr ? nodes : own;
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_BEZIER_RHO | ZRV_CONIC_CP_G_NODES;
    r.type = ZRV_CONIC_TYPE_BEZIER;
    r.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
    r.rho = 0.5;
    r.cp_n = 3;
    r.cp_g_nodes = points;
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_conic_g(h, app.add_point(0, 0), &r, &status);
    EXPECT_NE(node, nullptr) << status;
    return node;
  }

  // Moves every control point of both curves by (dx, 0) and sets the conic's rho.
  void reshape(double dx, double rho) {
    for (ZRV2_g_node* g : {spline, conic}) {
      ZRV2_small_point_array points;
      if (g == conic) zrv2_read_conic_control_points(g->geometry_object(), points);
      else zrv2_read_spline_control_points(g->geometry_object(), points);
      for (int i = 0; i < points.count(); ++i) points[i].x += dx;
      if (g == conic) zrv2_set_conic_control_points(g->geometry_object(), points, rho);
      else zrv2_set_spline_control_points(g->geometry_object(), points);
    }
  }
  double spline_first_x() {
    ZRV2_small_point_array points;
    zrv2_read_spline_control_points(spline->geometry_object(), points);
    return points[0].x;
  }
  double conic_first_x() {
    ZRV2_small_point_array points;
    zrv2_read_conic_control_points(conic->geometry_object(), points);
    return points[0].x;
  }
  double conic_rho() { return conic->geometry_object()->conic_rho(); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  ZRV2_g_node* spline = nullptr;
  ZRV2_g_node* conic = nullptr;
};

}  // namespace

TEST_F(CurveCachePassesTest, RestoreBringsBackTheDataOfTheLastUpdate) {
  reshape(1.0, 0.4);
  system()->update_curve_caches();
  reshape(5.0, 0.7);
  ASSERT_NEAR(spline_first_x(), 6.0, 1e-12);
  system()->restore_curve_caches();
  EXPECT_NEAR(spline_first_x(), 1.0, 1e-12);
  EXPECT_NEAR(conic_first_x(), 1.0, 1e-12);
  EXPECT_NEAR(conic_rho(), 0.4, 1e-12);
  // The record is used up: a later change stays.
  reshape(2.0, 0.6);
  system()->restore_curve_caches();
  EXPECT_NEAR(spline_first_x(), 3.0, 1e-12);
  EXPECT_NEAR(conic_rho(), 0.6, 1e-12);
}

TEST_F(CurveCachePassesTest, SaveKeepsTheFirstSavedDataAndUpdateTakesThePresentOnes) {
  system()->save_curve_caches();
  reshape(1.0, 0.3);
  system()->save_curve_caches();  // both curves already have an entry
  reshape(1.0, 0.7);
  system()->restore_curve_caches();
  EXPECT_NEAR(spline_first_x(), 0.0, 1e-12);
  EXPECT_NEAR(conic_rho(), 0.5, 1e-12);

  system()->save_curve_caches();
  reshape(1.0, 0.3);
  system()->update_curve_caches();  // replaces what save kept
  reshape(1.0, 0.7);
  system()->restore_curve_caches();
  EXPECT_NEAR(spline_first_x(), 1.0, 1e-12);
  EXPECT_NEAR(conic_rho(), 0.3, 1e-12);
}

TEST_F(CurveCachePassesTest, ACurveErasedAfterTheUpdateIsNotTouched) {
  system()->update_curve_caches();
  ZRV_erase_g(h, spline);
  spline = nullptr;
  ZRV2_small_point_array points;
  zrv2_read_conic_control_points(conic->geometry_object(), points);
  zrv2_set_conic_control_points(conic->geometry_object(), points, 0.8);
  system()->restore_curve_caches();  // reads no freed node
  EXPECT_NEAR(conic_rho(), 0.5, 1e-12);
}

// The curve outputs: a conic or spline whose control-point node moved takes the moved point into its
// own data; one that is fixed leaves its data for its owner to keep.
TEST_F(CurveCachePassesTest, CurveOutputsTakeMovedControlPointNodesIntoTheCurve) {
  struct Case {
    bool is_conic;
    bool fixed;
  };
  const Case cases[] = {{true, false}, {true, true}, {false, false}, {false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.is_conic ? "conic" : "spline") + (c.fixed ? " fixed" : " free"));
    std::vector<ZRV2_g_node*> points;
    for (double x : {0.0, 1.0, 2.0, 3.0}) points.push_back(ZRV_add_g(h, app.add_point(x, x == 0.0 ? 0.0 : 1.0)));
    ZRV2_g_node* const curve = c.is_conic ? add_conic(points.data()) : add_spline(points.data());
    ASSERT_NE(curve, nullptr);
    if (c.fixed) curve->fixity = kFixityFixed;
    // The solve moved the first control point by (0.5, 0).
    ZRV2_transform_2d t;
    t.set_translation_xy(0.5, 0.0);
    points[0]->geometry_object()->set_transform_record(t, 0);
    if (c.is_conic) system()->output_conics();
    else system()->output_splines();
    ZRV2_small_point_array data;
    if (c.is_conic) zrv2_read_conic_control_points(curve->geometry_object(), data);
    else zrv2_read_spline_control_points(curve->geometry_object(), data);
    ASSERT_GT(data.count(), 0);
    EXPECT_NEAR(data[0].x, c.fixed ? 0.0 : 0.5, 1e-12);
    EXPECT_NEAR(data[0].y, 0.0, 1e-12);
    curve->fixity = kFixityFree;
    points[0]->geometry_object()->set_transform_record(ZRV2_transform_2d(), 0);
  }
}
