// A circle whose radius is left free, held by two constraints through its centre point and its rim,
// solved through the interface from moved starts; the test measures what the application holds.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

class FreeCircleSketch : public ::testing::Test {
 protected:
  FreeCircleSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_circle_options();
    app.register_with(h);
  }
  ~FreeCircleSketch() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* fixed(zrv_test::FakeGeometry* g) {
    ZRV2_g_node* const node = free_node(g);
    ZRV_fix(h, node);
    return node;
  }
  ZRV2_g_node* free_node(zrv_test::FakeGeometry* g) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    nodes.push_back(node);
    return node;
  }
  void constrain(int type, double value, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b,
                 ZRV2_g_node* nb) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb), nullptr);
  }
  int evaluate(int mode) { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), mode); }
  void erase_all() {
    for (ZRV2_g_node* n : nodes) ZRV_erase_g(h, n);
    nodes.clear();
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

}  // namespace

// The circle's centre point lies on a fixed line and its rim passes through a fixed point: in standard
// solving the circle is placed by its centre link to the line and its rim fitted through the point.
// Minimum-move solving leaves the same sketch solved. Positions along the line are free; the test
// measures the two ties and the centre point.
TEST_F(FreeCircleSketch, CentrePointOnALineAndRimThroughAPoint) {
  struct Start {
    double cx, cy, r;  // circle
    double qx, qy;     // its centre point, a little off the circle's centre
  };
  for (const int mode : {ZRV_STANDARD_SOLVE, ZRV_MINIMUM_MOVE_SOLVE}) {
    for (const Start s : {Start{3, 2, 1, 3.2, 2.1}, Start{-1.5, -2.5, 4, -1.4, -2.2}}) {
      SCOPED_TRACE(mode);
      SCOPED_TRACE(s.cx);
      zrv_test::FakeGeometry* const ground = app.add_line(0, 0, 1, 0);
      zrv_test::FakeGeometry* const p = app.add_point(0, 5);
      zrv_test::FakeGeometry* const c = app.add_circle(s.cx, s.cy, s.r);
      zrv_test::FakeGeometry* const q = app.add_point(s.qx, s.qy);
      ZRV2_g_node* const ng = fixed(ground);
      ZRV2_g_node* const np = fixed(p);
      ZRV2_g_node* const nc = free_node(c);
      ZRV2_g_node* const nq = free_node(q);
      constrain(ZRV_CONCENTRIC, 0.0, c, nc, q, nq);
      constrain(ZRV_COINCIDENT, 0.0, q, nq, ground, ng);
      constrain(ZRV_DISTANCE, 0.0, c, nc, p, np);
      EXPECT_EQ(evaluate(mode), ZRV_FULL_EVAL);
      EXPECT_NEAR(c->y, 0.0, kTolerance);
      EXPECT_NEAR(std::hypot(c->x - p->x, c->y - p->y), c->radius, kTolerance);
      EXPECT_NEAR(q->x, c->x, kTolerance);
      EXPECT_NEAR(q->y, c->y, kTolerance);
      erase_all();
    }
  }
}
