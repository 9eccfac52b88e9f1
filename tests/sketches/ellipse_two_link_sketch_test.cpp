// An ellipse held concentric with a fixed circle and turned by an angle to a fixed line, solved
// through the interface from moved starting positions; the test measures the ellipse the application
// holds. Its radii are left free.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

using zrv_test::ellipse_minor_radii;

class EllipseTwoLinkSketch : public ::testing::Test {
 protected:
  EllipseTwoLinkSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    zrv_test::install_ellipse_callbacks(app);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~EllipseTwoLinkSketch() override {
    ZRV_delete_dimension_system(h);
    ellipse_minor_radii().clear();
  }

  zrv_test::FakeGeometry* add_ellipse(double cx, double cy, double angle, double a, double b) {
    zrv_test::FakeGeometry* const g = app.add_line(cx, cy, std::cos(angle), std::sin(angle));
    g->type = ZRV_ELLIPSE;
    g->radius = a;
    ellipse_minor_radii()[g] = b;
    return g;
  }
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
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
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

// CONCENTRIC with a fixed circle and ANGLE 0.5 to a fixed line, in either order: the ellipse ends on
// the circle's centre with its major axis at the angle, whatever the start; its radii stay as they
// were.
TEST_F(EllipseTwoLinkSketch, ConcentricAndTurned) {
  struct Start {
    double cx, cy, angle, a, b;
  };
  const Start starts[] = {{0.0, 0.0, 0.0, 3.0, 1.5}, {-1.0, 2.0, 1.2, 2.0, 1.2}, {3.5, -1.0, -0.3, 2.5, 1.0}};
  const double turn = 0.5;
  for (const Start& s : starts) {
    for (bool angle_first : {true, false}) {
      SCOPED_TRACE(std::string(angle_first ? "angle first" : "concentric first") + " start " + std::to_string(s.cx) +
                   ", " + std::to_string(s.cy) + " turn " + std::to_string(s.angle));
      zrv_test::FakeGeometry* const c = app.add_circle(2.0, 1.0, 0.5);
      zrv_test::FakeGeometry* const base = app.add_line(0.0, -5.0, 1.0, 0.0);
      zrv_test::FakeGeometry* const e = add_ellipse(s.cx, s.cy, s.angle, s.a, s.b);
      ZRV2_g_node* const nc = fixed(c);
      ZRV2_g_node* const nb = fixed(base);
      ZRV2_g_node* const ne = free_node(e);
      if (angle_first) constrain(ZRV_ANGLE, turn, e, ne, base, nb);
      constrain(ZRV_CONCENTRIC, 0.0, e, ne, c, nc);
      if (!angle_first) constrain(ZRV_ANGLE, turn, e, ne, base, nb);
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      const double n = std::hypot(e->dx, e->dy);
      EXPECT_NEAR(e->x, 2.0, kTolerance);
      EXPECT_NEAR(e->y, 1.0, kTolerance);
      // The major axis makes the angle with the base line (either sense of the axis).
      EXPECT_NEAR(std::fabs(e->dy / n), std::sin(turn), kTolerance);
      EXPECT_NEAR(e->radius, s.a, kTolerance);
      EXPECT_NEAR(ellipse_minor_radii()[e], s.b, kTolerance);
      erase_all();
    }
  }
}
