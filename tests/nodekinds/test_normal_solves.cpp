// Whole evaluations through the host interface with a NORMAL: the constraint is expanded into its
// supports and the solved geometry satisfies it.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class NormalSolveTest : public ::testing::Test {
 protected:
  NormalSolveTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~NormalSolveTest() override { ZRV_delete_dimension_system(h); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

TEST_F(NormalSolveTest, FreeLineNormalToAFixedCirclePassesThroughItsCentre) {
  zrv_test::FakeGeometry* const c = app.add_circle(1, 1, 2);
  zrv_test::FakeGeometry* const l = app.add_line(0, 2, 1, 0.2);
  ZRV2_g_node* const nc = ZRV_add_g(h, c);
  ZRV2_g_node* const nl = ZRV_add_g(h, l);
  ZRV_fix(h, nc);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_NORMAL, 0.0, l, c), nl, nc), nullptr);
  ZRV2_g_node* const all[] = {nc, nl};
  // A second evaluation expands the NORMAL afresh and keeps the line where it is.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE);
    const double n = std::hypot(l->dx, l->dy);
    const double off_centre = std::fabs((c->x - l->x) * l->dy - (c->y - l->y) * l->dx) / n;
    EXPECT_NEAR(off_centre, 0.0, 1e-8);
  }
  EXPECT_EQ(c->x, 1.0);
  EXPECT_EQ(c->radius, 2.0);
}

}  // namespace
