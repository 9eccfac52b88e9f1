// Drags whose first, stiff hold cannot be met: the hold is loosened step by step (a fixed node freed
// for help geometry, then the help ties let go) and the dragged geometry ends as near the drag target
// as its constraints allow. Every position is measured here from the application's geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class DragReleaseSolveTest : public ::testing::Test {
 protected:
  DragReleaseSolveTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~DragReleaseSolveTest() override { ZRV_delete_dimension_system(h); }

  // One dragged node by the transform (rows of a 3 x 3 matrix) and value; the drag outcome.
  int drag(ZRV2_g_node* node, int type, const double (&matrix)[9], double value) {
    const double* transforms[] = {matrix};
    const double values[] = {value};
    const int kinds[] = {type};
    ZRV2_g_node* nodes[] = {node};
    int outcome = -1;
    ZRV_dynamic_evaluateg(h, 1, nodes, transforms, values, kinds, &outcome, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
    return outcome;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

// A radius drag holds the circle's size by a temporary radius dimension that takes the dragged value:
// the circle keeps its centre and takes the radius asked for, drag after drag.
TEST_F(DragReleaseSolveTest, RadiusDragGivesTheCircleTheDraggedRadius) {
  zrv_test::FakeGeometry* const k = app.add_circle(5, 1, 1);
  ZRV2_g_node* const nk = ZRV_add_g(h, k);
  ZRV2_g_node* const all[] = {nk};
  ASSERT_EQ(ZRV_evaluate(h, 1, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (const double radius : {3.0, 0.5}) {
    EXPECT_EQ(drag(nk, ZRV_DT_RADIUS, identity, radius), ZRV_DRAG_SUCCEEDED);
    EXPECT_NEAR(k->radius, radius, 1e-9);
    EXPECT_NEAR(k->x, 5.0, 1e-9);
    EXPECT_NEAR(k->y, 1.0, 1e-9);
  }
}

// A circle kept at distance 5 (to its rim) from a fixed point, dragged with its radius (type 8) to a
// centre off its locus: the circle, fixed for the drag, cannot stay fixed; its hold is loosened to a
// radius hold and a help point at its centre, then to a minimum distance, and it ends with the
// dragged radius and its distance kept.
TEST_F(DragReleaseSolveTest, CircleDraggedWithItsRadiusKeepsItsDistanceAndTakesTheRadius) {
  zrv_test::FakeGeometry* const c = app.add_point(0, 0);
  zrv_test::FakeGeometry* const k = app.add_circle(6, 0, 1);
  ZRV2_g_node* const nc = ZRV_add_g(h, c);
  ZRV2_g_node* const nk = ZRV_add_g(h, k);
  ZRV_fix(h, nc);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, k, c), nk, nc), nullptr);
  ZRV2_g_node* const all[] = {nc, nk};
  ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);

  const double shift[9] = {1, 0, -8, 0, 1, 6, 0, 0, 1};  // centre pointer at (-2, 6)
  EXPECT_EQ(drag(nk, 8, shift, 2.0), ZRV_DRAG_SUCCEEDED);
  EXPECT_NEAR(k->radius, 2.0, 1e-9);
  EXPECT_NEAR(std::hypot(k->x - c->x, k->y - c->y) - k->radius, 5.0, 1e-9);
  // On the pointer's side of the fixed point.
  EXPECT_GT(k->y, 0.0);
  EXPECT_LT(k->x, 0.0);
}

// The drag fixes a free point (and a circle dragged with its radius) for the time of the step; after
// the step it is the application's free geometry again: its status is no G_FIXED, and the next step
// of the same drag moves it as freely as the first.
TEST_F(DragReleaseSolveTest, GeometryFixedForTheDragIsFreeAfterEachStep) {
  zrv_test::FakeGeometry* const c = app.add_point(0, 0);
  zrv_test::FakeGeometry* const p = app.add_point(5, 0);
  zrv_test::FakeGeometry* const k = app.add_circle(9, 0, 1);
  ZRV2_g_node* const nc = ZRV_add_g(h, c);
  ZRV2_g_node* const np = ZRV_add_g(h, p);
  ZRV2_g_node* const nk = ZRV_add_g(h, k);
  ZRV_fix(h, nc);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, p, c), np, nc), nullptr);
  ZRV2_g_node* const all[] = {nc, np, nk};
  ASSERT_EQ(ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  ASSERT_EQ(ZRV_status_g(h, np), G_UNDER_DEFINED);

  // The point goes round its circle about the fixed point, step by step.
  for (const double angle : {0.5, 1.0, 2.0}) {
    const double x = 5.0 * std::cos(angle);
    const double y = 5.0 * std::sin(angle);
    const double shift[9] = {1, 0, x - 5.0, 0, 1, y, 0, 0, 1};
    EXPECT_EQ(drag(np, ZRV_DT_GENERAL, shift, 0.0), ZRV_DRAG_SUCCEEDED) << angle;
    EXPECT_NEAR(p->x, x, 1e-9) << angle;
    EXPECT_NEAR(p->y, y, 1e-9) << angle;
    EXPECT_EQ(ZRV_status_g(h, np), G_UNDER_DEFINED) << angle;
    EXPECT_EQ(ZRV_status_g(h, nc), G_FIXED) << angle;
  }

  const double move[9] = {1, 0, -4, 0, 1, 3, 0, 0, 1};
  EXPECT_EQ(drag(nk, 8, move, 2.0), ZRV_DRAG_SUCCEEDED);
  EXPECT_NEAR(k->x, 5.0, 1e-9);
  EXPECT_NEAR(k->y, 3.0, 1e-9);
  EXPECT_NEAR(k->radius, 2.0, 1e-9);
  EXPECT_EQ(ZRV_status_g(h, nk), G_UNDER_DEFINED);
}

// A set that scales along one direction, dragged by a rigid transform, is fixed for the step (no
// release step loosens that hold while it resolves); after the step it is free geometry again, and
// a plain evaluation afterwards still sees it free.
TEST_F(DragReleaseSolveTest, SetFixedForTheDragIsFreeAfterTheStep) {
  zrv_test::FakeGeometry* const s = app.add_point(0, 0);
  s->type = ZRV_UNI_SCALABLE_SET;
  ZRV2_g_node* const ns = ZRV_add_g(h, s);
  zrv_test::FakeGeometry* const a = app.add_point(1, 1);
  zrv_test::FakeGeometry* const b = app.add_point(4, 1);
  ZRV2_g_node* const na = ZRV_add_g(h, a);
  ZRV2_g_node* const nb = ZRV_add_g(h, b);
  ASSERT_EQ(ZRV_move_to_set(h, na, ns), 1);
  ASSERT_EQ(ZRV_move_to_set(h, nb, ns), 1);
  ZRV2_g_node* const all[] = {ns, na, nb};
  ASSERT_EQ(ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  ASSERT_NE(ZRV_status_g(h, ns), G_FIXED);

  // Two steps of one drag: the second reuses the resolution of the first.
  for (const double dx : {2.0, -1.0}) {
    const double shift[9] = {1, 0, dx, 0, 1, 3, 0, 0, 1};
    EXPECT_EQ(drag(ns, ZRV_DT_GENERAL, shift, 0.0), ZRV_DRAG_SUCCEEDED) << dx;
    EXPECT_NEAR(a->x, 1.0 + dx, 1e-9) << dx;
    EXPECT_NEAR(a->y, 4.0, 1e-9) << dx;
    EXPECT_NEAR(b->x, 4.0 + dx, 1e-9) << dx;
    EXPECT_NEAR(b->y, 4.0, 1e-9) << dx;
    EXPECT_NE(ZRV_status_g(h, ns), G_FIXED) << dx;
  }
  ASSERT_EQ(ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NE(ZRV_status_g(h, ns), G_FIXED);
  EXPECT_NE(ZRV_status_g(h, na), G_FIXED);
}

}  // namespace
