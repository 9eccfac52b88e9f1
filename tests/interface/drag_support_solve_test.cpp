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

// A point held at distance 5 from a fixed centre, dragged to a pointer off that circle, ends on the
// circle at the place nearest the pointer.
TEST_F(DragSupportSolveTest, PointOnADistanceCircleEndsNearestThePointer) {
  zrv_test::FakeGeometry* const c = app.add_point(0, 0);
  zrv_test::FakeGeometry* const p = app.add_point(5, 0);
  ZRV2_g_node* const nc = ZRV_add_g(h, c);
  ZRV2_g_node* const np = ZRV_add_g(h, p);
  ZRV_fix(h, nc);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, p, c), np, nc), nullptr);
  ZRV2_g_node* const all[] = {nc, np};
  ASSERT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);

  // Pointer at (-2, 6): the drag moves the point by (-7, 6).
  const double shift[9] = {1, 0, -7, 0, 1, 6, 0, 0, 1};
  const double* transforms[] = {shift};
  const double values[] = {0.0};
  const int kinds[] = {ZRV_DT_GENERAL};
  ZRV2_g_node* nodes[] = {np};
  int outcome = -1;
  ZRV_dynamic_evaluateg(h, 1, nodes, transforms, values, kinds, &outcome, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(outcome, ZRV_DRAG_SUCCEEDED);
  const double want_x = -2.0 * 5.0 / std::sqrt(40.0);
  const double want_y = 6.0 * 5.0 / std::sqrt(40.0);
  EXPECT_NEAR(std::hypot(p->x - c->x, p->y - c->y), 5.0, 1e-9);
  EXPECT_NEAR(p->x, want_x, 1e-6);
  EXPECT_NEAR(p->y, want_y, 1e-6);
}
