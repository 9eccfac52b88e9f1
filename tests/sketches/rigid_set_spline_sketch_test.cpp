// A rigid body (a set) made of a rigid spline and a point M. A fixed point F lies on the spline at a
// held help parameter t, so the spline's place at t is a point of the body that must sit on F; M
// lies on a fixed line through F. From a moved and turned start the body must land with its spline
// place on F and M where the line meets the circle of the body's own distance about F, on the
// start's side; the ties report solved. Built through the interface; the test places the body
// itself and measures M.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "support/spline_records.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

#include "spline_sketch_shape.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

class RigidSetSplineSketch : public ::testing::Test {
 protected:
  RigidSetSplineSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~RigidSetSplineSketch() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* node(FakeGeometry* g, bool fix) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    if (n != nullptr && fix) ZRV_fix(h, n);
    if (n != nullptr) nodes.push_back(n);
    return n;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  zrv_sketch_spline::Cubic shape;
  int token = 0;
};

struct Placement {
  const char* name;
  double turn, dx, dy;  // where the fixed geometry puts the body, from where it is drawn
};

}  // namespace

TEST_F(RigidSetSplineSketch, BodyHeldAtAHeldSplinePlaceLandsOnTheFixedPoint) {
  const double t = 0.5;
  const Placement placements[] = {
      {"turned and moved", 0.3, 1.5, -0.7},
      {"moved only", 0.0, -2.0, 1.0},
      {"turned back", -0.6, 0.4, 2.2},
  };
  for (const Placement& pl : placements) {
    SCOPED_TRACE(pl.name);
    const double c = std::cos(pl.turn), s = std::sin(pl.turn);
    const auto place = [&](double x, double y, double* out) {
      out[0] = c * x - s * y + pl.dx;
      out[1] = s * x + c * y + pl.dy;
    };
    FakeGeometry* const so = app.add_point(0, 0, "body");
    so->type = ZRV_SET;
    ZRV2_g_node* const set = node(so, false);
    ZRV_spline_data r =
        zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_RIGID, 3, 6, shape.xy.data(), shape.knots.data());
    FakeGeometry* const spline = app.add_point(0, 0, "spline");
    spline->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const ns = ZRV_add_spline_g(h, spline, &r, &status);
    ASSERT_NE(ns, nullptr) << status;
    nodes.push_back(ns);
    FakeGeometry* const m = app.add_point(2.0, 5.0, "m");
    ZRV2_g_node* const nm = node(m, false);
    ASSERT_EQ(ZRV_move_to_set(h, ns, set), 1);
    ASSERT_EQ(ZRV_move_to_set(h, nm, set), 1);

    std::vector<ZRV2_d_node*> ties;
    double at[2], expected[2];
    place(shape.point(t, 0), shape.point(t, 1), at);
    place(2.0, 5.0, expected);
    FakeGeometry* const f = app.add_point(at[0], at[1]);
    ZRV2_g_node* const nf = node(f, true);
    zrv_test::FakeDimension* const dim = app.add_dimension(ZRV_COINCIDENT, 0.0, f, spline);
    dim->has_parameters = true;
    dim->parameters[1] = t;
    ZRV2_d_node* const on = ZRV_add_d(h, dim, nf, ns);
    ASSERT_NE(on, nullptr);
    ZRV2_p_node* const p = ZRV_parameter_node(h, &token, ns, on);
    ASSERT_NE(p, nullptr);
    ZRV_fix_p(h, p);
    ties.push_back(on);
    const double lx = expected[0] - at[0], ly = expected[1] - at[1], ll = std::hypot(lx, ly);
    FakeGeometry* const line = app.add_line(at[0], at[1], lx / ll, ly / ll);
    ZRV2_g_node* const nl = node(line, true);
    ties.push_back(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, m, line), nm, nl));
    ASSERT_NE(ties.back(), nullptr);

    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    for (ZRV2_d_node* d : ties) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_NEAR(m->x, expected[0], kTolerance);
    EXPECT_NEAR(m->y, expected[1], kTolerance);
    EXPECT_EQ(ZRV_status_g(h, nm), G_WELL_DEFINED);
    for (ZRV2_g_node* n : nodes) ZRV_erase_g(h, n);
    nodes.clear();
  }
}
