// Drags of the three corners of a triangle held in a set, all three in one drag step, each corner by
// its own translation, through the ZRV_ interface. A rigid SET takes two of the drags and keeps its
// shape; a scalable set keeps its shape up to scale. Both are measured on the host's records after
// every step.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

double dist(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

class SetCornerDragSketch : public ::testing::TestWithParam<int> {
 protected:
  SetCornerDragSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    FakeGeometry* const s = app.add_point(0, 0);
    s->type = GetParam();
    set = ZRV_add_g(h, s);
    const double shape[3][2] = {{0.0, 0.0}, {6.0, 0.0}, {2.0, 4.0}};
    for (int i = 0; i < 3; ++i) {
      corners[i] = app.add_point(shape[i][0], shape[i][1]);
      nodes[i] = ZRV_add_g(h, corners[i]);
      EXPECT_EQ(ZRV_move_to_set(h, nodes[i], set), 1);
    }
    ZRV2_g_node* all[] = {set, nodes[0], nodes[1], nodes[2]};
    EXPECT_EQ(ZRV_evaluate(h, 4, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  }
  ~SetCornerDragSketch() override { ZRV_delete_dimension_system(h); }

  // One drag step of the three corners, corner i by the translation (dx[i], dy[i]).
  int drag(const double (&dx)[3], const double (&dy)[3], int* out) {
    double matrices[3][9];
    const double* pointers[3];
    for (int i = 0; i < 3; ++i) {
      const double m[9] = {1, 0, dx[i], 0, 1, dy[i], 0, 0, 1};
      for (int k = 0; k < 9; ++k) matrices[i][k] = m[k];
      pointers[i] = matrices[i];
    }
    double values[3] = {0, 0, 0};
    int types[3] = {ZRV_DT_GENERAL, ZRV_DT_GENERAL, ZRV_DT_GENERAL};
    return ZRV_dynamic_evaluateg(h, 3, nodes, pointers, values, types, out, ZRV_DRAG_POSSIBLE, ZRV_STANDARD_SOLVE);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  ZRV2_g_node* set = nullptr;
  FakeGeometry* corners[3] = {};
  ZRV2_g_node* nodes[3] = {};
};

// The first two corners share one translation and the third is pulled another way. A rigid SET goes
// with the first two and leaves the third drag alone; a scalable set keeps its shape up to scale and
// goes with the first two as well. Each step's translations are taken from where the drag started.
TEST_P(SetCornerDragSketch, CornersFollowTheAdmittedDrags) {
  const bool rigid = GetParam() == ZRV_SET;
  const double sides[3] = {dist(corners[0], corners[1]), dist(corners[1], corners[2]), dist(corners[2], corners[0])};
  double start[3][2];
  for (int i = 0; i < 3; ++i) {
    start[i][0] = corners[i]->x;
    start[i][1] = corners[i]->y;
  }
  for (int step = 1; step <= 3; ++step) {
    SCOPED_TRACE(step);
    const double dx[3] = {0.1 * step, 0.1 * step, -0.3 * step};
    const double dy[3] = {0.05 * step, 0.05 * step, 0.2 * step};
    int out = -1;
    const int answer = drag(dx, dy, &out);
    EXPECT_TRUE(answer == ZRV_FULL_EVAL || answer == ZRV_FULLY_INCREMENTAL_EVAL) << answer;
    EXPECT_EQ(out, ZRV_DRAG_SUCCEEDED);
    const double now[3] = {dist(corners[0], corners[1]), dist(corners[1], corners[2]), dist(corners[2], corners[0])};
    const double scale = rigid ? 1.0 : now[0] / sides[0];
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(now[i], scale * sides[i], kTolerance) << i;
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(corners[i]->x - start[i][0], dx[0], kTolerance) << i;
      EXPECT_NEAR(corners[i]->y - start[i][1], dy[0], kTolerance) << i;
    }
    if (rigid) {
      EXPECT_NEAR(corners[2]->x - start[2][0], dx[0], kTolerance);
      EXPECT_NEAR(corners[2]->y - start[2][1], dy[0], kTolerance);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sets, SetCornerDragSketch, ::testing::Values(ZRV_SET, ZRV_SCALABLE_SET),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return info.param == ZRV_SET ? std::string("Rigid") : std::string("Scalable");
                         });

}  // namespace
