// The fixture of the ellipse sketches solved through the interface: a fake application answering
// ellipse enquiries, a dimension system registered with it, the ellipse as the application holds it
// after a solve (with the test's own distance and support measurements), and builders for fixed and
// free geometry and dimensions.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

// How close solved_at wants the centre.
inline constexpr double kEllipseSketchTolerance = 1e-7;

// The ellipse as the application holds it.
struct HeldEllipse {
  double cx, cy, ux, uy, a, b;
  explicit HeldEllipse(const FakeGeometry* g)
      : cx(g->x), cy(g->y), ux(g->dx), uy(g->dy), a(g->radius), b(ellipse_minor_radii()[g]) {
    const double n = std::hypot(ux, uy);
    ux /= n;
    uy /= n;
  }
  // Distance from the centre to the tangent line whose unit normal is (nx, ny).
  double support(double nx, double ny) const {
    const double p = nx * ux + ny * uy;
    const double q = -nx * uy + ny * ux;
    return std::sqrt(a * a * p * p + b * b * q * q);
  }
  double px(double t) const { return cx + a * std::cos(t) * ux - b * std::sin(t) * uy; }
  double py(double t) const { return cy + a * std::cos(t) * uy + b * std::sin(t) * ux; }
  // The smallest distance from (x, y) to the ellipse.
  double distance_to(double x, double y) const { return ellipse_distance(cx, cy, ux, uy, a, b, x, y); }
};

class EllipseSketchFixture : public ::testing::Test {
 protected:
  EllipseSketchFixture() {
    h = new (memory) ZRV_dimension_system(nullptr);
    install_ellipse_callbacks(app);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~EllipseSketchFixture() override {
    ZRV_delete_dimension_system(h);
    ellipse_minor_radii().clear();
  }

  FakeGeometry* add_ellipse(double cx, double cy, double angle, double a, double b) {
    FakeGeometry* const g = app.add_line(cx, cy, std::cos(angle), std::sin(angle));
    g->type = ZRV_ELLIPSE;
    g->radius = a;
    ellipse_minor_radii()[g] = b;
    return g;
  }
  ZRV2_g_node* fixed(FakeGeometry* g) {
    ZRV2_g_node* const node = free_node(g);
    ZRV_fix(h, node);
    return node;
  }
  ZRV2_g_node* free_node(FakeGeometry* g) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    nodes.push_back(node);
    return node;
  }
  void constrain(int type, double value, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb), nullptr);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
  // Evaluates in full and answers the ellipse as the application then holds it, centred at (cx, cy).
  HeldEllipse solved_at(const FakeGeometry* e, double cx, double cy) {
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const HeldEllipse held(e);
    EXPECT_NEAR(held.cx, cx, kEllipseSketchTolerance);
    EXPECT_NEAR(held.cy, cy, kEllipseSketchTolerance);
    return held;
  }
  void erase_all() {
    for (ZRV2_g_node* n : nodes) ZRV_erase_g(h, n);
    nodes.clear();
  }

  FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

}  // namespace zrv_test
