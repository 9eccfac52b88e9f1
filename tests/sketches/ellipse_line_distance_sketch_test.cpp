// A free line held at a distance from a fixed ellipse, driven through the interface from turned starts.
// The test measures the line against the ellipse's own support function.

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

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 1e-7;

using zrv_test::ellipse_minor_radii;

// The fixed ellipse: centre (1, -0.5), major direction at 30 degrees, radii 4 and 2.
struct Ellipse {
  double cx = 1.0, cy = -0.5, angle = kPi / 6.0, a = 4.0, b = 2.0;
  double ux() const { return std::cos(angle); }
  double uy() const { return std::sin(angle); }
  // Distance from the centre to the tangent line whose unit normal is (nx, ny).
  double support(double nx, double ny) const {
    const double p = nx * ux() + ny * uy();
    const double q = -nx * uy() + ny * ux();
    return std::sqrt(a * a * p * p + b * b * q * q);
  }
};

class EllipseLineDistanceSketch : public ::testing::Test {
 protected:
  EllipseLineDistanceSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    zrv_test::install_ellipse_callbacks(app);
    app.enable_dimension_parameters();
    app.register_with(h);
    ellipse = app.add_line(shape.cx, shape.cy, shape.ux(), shape.uy());
    ellipse->type = ZRV_ELLIPSE;
    ellipse->radius = shape.a;
    ellipse_minor_radii()[ellipse] = shape.b;
    ellipse_node = ZRV_add_g(h, ellipse);
    ZRV_fix(h, ellipse_node);
    nodes.push_back(ellipse_node);
  }
  ~EllipseLineDistanceSketch() override {
    ZRV_delete_dimension_system(h);
    ellipse_minor_radii().clear();
  }

  ZRV2_g_node* add(zrv_test::FakeGeometry* g, bool fix) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    if (fix) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  ZRV2_d_node* constrain(int type, double value, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b,
                         ZRV2_g_node* nb) {
    return ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  Ellipse shape;
  zrv_test::FakeGeometry* ellipse = nullptr;
  ZRV2_g_node* ellipse_node = nullptr;
};

}  // namespace

// A line through a fixed point, 1.0 from the ellipse, from starts with the ellipse on either side of the
// line: each lands outside the ellipse at that distance (the line's distance from the centre is the
// support plus 1).
TEST_F(EllipseLineDistanceSketch, LineAtADistanceIsPlacedFromEitherSide) {
  const double turns[] = {1.0, 2.2, -1.0, -0.5, 4.0};
  for (const double turn : turns) {
    SCOPED_TRACE("line turn " + std::to_string(turn));
    zrv_test::FakeGeometry* const through = app.add_point(9.0, 1.0);
    zrv_test::FakeGeometry* const line = app.add_line(9.0, 1.0, std::cos(turn), std::sin(turn));
    ZRV2_g_node* const nl = add(line, false);
    ASSERT_NE(constrain(ZRV_COINCIDENT, 0.0, through, add(through, true), line, nl), nullptr);
    ZRV2_d_node* const d = constrain(ZRV_DISTANCE, 1.0, line, nl, ellipse, ellipse_node);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const double n = std::hypot(line->dx, line->dy);
    const double nx = -line->dy / n, ny = line->dx / n;
    const double from_centre = std::fabs((shape.cx - line->x) * nx + (shape.cy - line->y) * ny);
    EXPECT_NEAR(std::fabs((through->x - line->x) * nx + (through->y - line->y) * ny), 0.0, kTolerance);
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_EQ(ZRV_status_g(h, nl), G_WELL_DEFINED);
    EXPECT_NEAR(from_centre - shape.support(nx, ny), 1.0, kTolerance);
    for (std::size_t i = 1; i < nodes.size(); ++i) ZRV_erase_g(h, nodes[i]);
    nodes.resize(1);
  }
}
