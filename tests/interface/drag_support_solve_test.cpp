// Drags of under-defined geometry that cannot reach the pointer: the dragged geometry is released
// from its hold and kept as near the pointer as its constraints allow.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class DragSupportSolveTest : public ::testing::Test {
 protected:
  DragSupportSolveTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~DragSupportSolveTest() override { ZRV_delete_dimension_system(h); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// Drags the point by (tx, ty) and answers the drag outcome.
int drag_point(ZRV_dimension_system* h, ZRV2_g_node* node, double tx, double ty) {
  const double shift[9] = {1, 0, tx, 0, 1, ty, 0, 0, 1};
  const double* transforms[] = {shift};
  const double values[] = {0.0};
  const int kinds[] = {ZRV_DT_GENERAL};
  ZRV2_g_node* nodes[] = {node};
  int outcome = -1;
  ZRV_dynamic_evaluateg(h, 1, nodes, transforms, values, kinds, &outcome, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
  return outcome;
}

struct Pointer {
  double x, y;
};

class DragToCircleTest : public DragSupportSolveTest, public ::testing::WithParamInterface<Pointer> {};

// A point held at distance 5 from a fixed centre: dragged to a pointer on that circle it lands on the
// pointer; dragged off the circle (outside or inside) it ends on the circle at the place nearest the
// pointer.
TEST_P(DragToCircleTest, PointOnADistanceCircleEndsNearestThePointer) {
  const Pointer k = GetParam();
  zrv_test::FakeGeometry* const c = app.add_point(0, 0);
  zrv_test::FakeGeometry* const p = app.add_point(5, 0);
  ZRV2_g_node* const nc = ZRV_add_g(h, c);
  ZRV2_g_node* const np = ZRV_add_g(h, p);
  ZRV_fix(h, nc);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, p, c), np, nc), nullptr);
  ZRV2_g_node* const all[] = {nc, np};
  ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);

  EXPECT_EQ(drag_point(h, np, k.x - 5.0, k.y), ZRV_DRAG_SUCCEEDED);
  const double r = std::hypot(k.x, k.y);
  EXPECT_NEAR(std::hypot(p->x - c->x, p->y - c->y), 5.0, 1e-9);
  EXPECT_NEAR(p->x, k.x * 5.0 / r, 1e-6);
  EXPECT_NEAR(p->y, k.y * 5.0 / r, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Pointers, DragToCircleTest,
                         ::testing::Values(Pointer{-2.0, 6.0},    // outside the circle
                                           Pointer{0.0, 5.0},     // on the circle: reachable
                                           Pointer{-3.0, -4.0},   // on the circle, across the centre
                                           Pointer{1.0, -2.0}));  // inside the circle

// A point held at distance 2 from a fixed line, dragged off the offset line, ends at the foot of the
// pointer on the offset line on its own side.
TEST_F(DragSupportSolveTest, PointAtADistanceFromALineEndsAtTheFootOfThePointer) {
  zrv_test::FakeGeometry* const l = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const p = app.add_point(1, 2);
  ZRV2_g_node* const nl = ZRV_add_g(h, l);
  ZRV2_g_node* const np = ZRV_add_g(h, p);
  ZRV_fix(h, nl);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 2.0, p, l), np, nl), nullptr);
  ZRV2_g_node* const all[] = {nl, np};
  ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);

  EXPECT_EQ(drag_point(h, np, 6.0, 3.0), ZRV_DRAG_SUCCEEDED);  // pointer at (7, 5)
  EXPECT_NEAR(p->x, 7.0, 1e-6);
  EXPECT_NEAR(p->y, 2.0, 1e-6);
}

// A circle of radius 1 held at distance 5 from a fixed point, dragged off its locus (centres at 6
// from the point): its help point's tie is let go for a minimum-distance support from its centre, and
// the circle ends with its centre on the locus nearest the pointer.
TEST_F(DragSupportSolveTest, CircleHeldByItsCentreEndsNearestThePointer) {
  zrv_test::FakeGeometry* const c = app.add_point(0, 0);
  zrv_test::FakeGeometry* const k = app.add_circle(6, 0, 1);
  ZRV2_g_node* const nc = ZRV_add_g(h, c);
  ZRV2_g_node* const nk = ZRV_add_g(h, k);
  ZRV_fix(h, nc);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, k, c), nk, nc), nullptr);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, k), nk), nullptr);
  ZRV2_g_node* const all[] = {nc, nk};
  ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);

  const double shift[9] = {1, 0, -8, 0, 1, 6, 0, 0, 1};  // centre pointer at (-2, 6)
  const double* transforms[] = {shift};
  const double values[] = {0.0};
  const int kinds[] = {ZRV_DT_GENERAL};
  ZRV2_g_node* nodes[] = {nk};
  int outcome = -1;
  ZRV_dynamic_evaluateg(h, 1, nodes, transforms, values, kinds, &outcome, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(outcome, ZRV_DRAG_SUCCEEDED);
  EXPECT_NEAR(k->x, -2.0 * 6.0 / std::sqrt(40.0), 1e-6);
  EXPECT_NEAR(k->y, 6.0 * 6.0 / std::sqrt(40.0), 1e-6);
  EXPECT_NEAR(k->radius, 1.0, 1e-9);
}
