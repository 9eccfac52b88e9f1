// Curve lengths on ellipses whose size the solve must find: the length dimension moves the ellipse's
// free radius and its help parameters together. The test
// measures the arc length between the reported help parameters on the reported ellipse with its own
// quadrature.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.141592653589793;

double simpson(const std::function<double(double)>& f, double a, double b, int panels = 20000) {
  const double h = (b - a) / panels;
  double sum = f(a) + f(b);
  for (int i = 1; i < panels; ++i) sum += f(a + i * h) * (i % 2 == 1 ? 4.0 : 2.0);
  return sum * h / 3.0;
}

using zrv_test::ellipse_minor_radii;

class CurveLengthNumericSketch : public ::testing::Test {
 protected:
  CurveLengthNumericSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    zrv_test::install_ellipse_callbacks(app);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~CurveLengthNumericSketch() override {
    ZRV_delete_dimension_system(h);
    ellipse_minor_radii().clear();
  }

  zrv_test::FakeGeometry* add_ellipse(double cx, double cy, double angle, double a, double b) {
    zrv_test::FakeGeometry* const g = app.add_line(cx, cy, std::cos(angle), std::sin(angle), "ellipse");
    g->type = ZRV_ELLIPSE;
    g->radius = a;
    ellipse_minor_radii()[g] = b;
    return g;
  }
  double speed(const zrv_test::FakeGeometry* g, double t) {
    return std::hypot(g->radius * std::sin(t), ellipse_minor_radii()[g] * std::cos(t));
  }
  double arc_length(const zrv_test::FakeGeometry* g, double t0, double t1) {
    const double lo = std::min(t0, t1), hi = std::max(t0, t1);
    return simpson([&](double t) { return speed(g, t); }, lo, hi);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

// Both help parameters of the length are fixed by the application: only the radii can give the arc
// its wanted length, so the solve must move them.
TEST_F(CurveLengthNumericSketch, FixedParametersLeaveTheLengthToTheRadii) {
  zrv_test::FakeGeometry* const e = add_ellipse(1.0, -0.5, 0.5, 3.0, 1.2);
  ZRV2_g_node* const node = ZRV_add_g(h, e);
  ASSERT_NE(node, nullptr);
  nodes.push_back(node);
  const double wanted = 5.0;
  zrv_test::FakeDimension* const length = app.add_dimension(ZRV_CURVE_LENGTH, wanted, e, e, "length");
  length->has_parameters = true;
  length->parameters[0] = 0.2;
  length->parameters[1] = 1.4;
  ASSERT_GT(wanted - arc_length(e, 0.2, 1.4), 1.5);  // far short with the drawn radius
  ZRV2_d_node* const d = ZRV_add_d(h, length, node, node);
  ASSERT_NE(d, nullptr);
  int token[2];
  ZRV2_p_node* const first = ZRV_parameter_node_at_end(h, &token[0], d, ZRV_CONSTRAINT_END_ONE);
  ZRV2_p_node* const second = ZRV_parameter_node_at_end(h, &token[1], d, ZRV_CONSTRAINT_END_TWO);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ZRV_fix_p(h, first);
  ZRV_fix_p(h, second);
  const int result = evaluate();
  EXPECT_NE(result, ZRV_NOT_EVAL);
  EXPECT_NEAR(length->parameters[0], 0.2, 1e-9);
  EXPECT_NEAR(length->parameters[1], 1.4, 1e-9);
  EXPECT_NEAR(arc_length(e, 0.2, 1.4), wanted, 1e-7) << "a=" << e->radius << " b=" << ellipse_minor_radii()[e];
}

}  // namespace
