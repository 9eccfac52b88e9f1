// A point on a fixed rigid spline whose help parameter the host has asked for (so the kit keeps a
// parameter node for it) and left sliding, held on a fixed line that crosses the spline once. The
// point must slide to the crossing from moved starts and moved start parameters; the parameter
// node must not pin it to the spline point at its start value. Built through the interface; the
// test measures the result with its own evaluation of the spline.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

#include "spline_sketch_shape.h"
#include "support/spline_records.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

class SplineHelpParameterSketch : public ::testing::Test {
 protected:
  SplineHelpParameterSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~SplineHelpParameterSketch() override { ZRV_delete_dimension_system(h); }

  // The fixed rigid clamped cubic of the sketch shape.
  ZRV2_g_node* fixed_spline() {
    ZRV_spline_data r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_RIGID, 3, 6, shape.xy.data(), shape.knots.data());
    spline = app.add_point(0, 0, "spline");
    spline->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const n = ZRV_add_spline_g(h, spline, &r, &status);
    if (n != nullptr) {
      ZRV_fix(h, n);
      nodes.push_back(n);
    }
    return n;
  }
  ZRV2_g_node* node(FakeGeometry* g, bool fix) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    if (fix) ZRV_fix(h, n);
    nodes.push_back(n);
    return n;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  zrv_sketch_spline::Cubic shape;
  FakeGeometry* spline = nullptr;
  int token = 0;
};

struct Start {
  const char* name;
  double px, py;  // the point
  double t;       // its help parameter on the spline
};

}  // namespace

// The fixed line x = 2 crosses the spline once, at parameter 0.70571963972: P ends there, well
// defined, and the help parameter reported back is the crossing's. Before, the kit replaced the
// incidence by a point of the rigid spline at the start parameter, so P was reported over-defined
// and stayed where it was drawn. With the parameter starting exactly at the crossing, the pruning by
// positions took the point as known at the spline point of that start value, found the line through
// it implied and released the point's incidence with the line: P stayed where it was drawn.
TEST_F(SplineHelpParameterSketch, SlidingHelpParameterLetsThePointReachTheCrossing) {
  const double crossing = 0.7057196397209582;
  const Start starts[] = {
      {"drawn near, parameter near", 2.0, 2.0, 0.75},
      {"drawn near, parameter just past the crossing", 2.0, 2.0, crossing + 1e-5},
      {"moved, parameter low", 1.2, 2.4, 0.3},
      {"moved below, parameter high", 2.5, 1.0, 1.4},
      {"far off, parameter on the next span", -1.0, -2.0, 2.2},
      {"moved, parameter at the crossing", 1.2, 2.4, crossing},
      {"drawn near, parameter at the crossing", 2.0, 2.0, crossing},
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.name);
    ZRV2_g_node* const ns = fixed_spline();
    ASSERT_NE(ns, nullptr);
    FakeGeometry* const v = app.add_line(2.0, 0.0, 0.0, 1.0);
    ZRV2_g_node* const nv = node(v, true);
    FakeGeometry* const p = app.add_point(s.px, s.py);
    ZRV2_g_node* const np = node(p, false);
    ZRV2_d_node* const on_v = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, p, v), np, nv);
    ASSERT_NE(on_v, nullptr);
    FakeDimension* const on_curve_dimension = app.add_dimension(ZRV_COINCIDENT, 0.0, p, spline);
    on_curve_dimension->has_parameters = true;
    on_curve_dimension->parameters[1] = s.t;
    ZRV2_d_node* const on_curve = ZRV_add_d(h, on_curve_dimension, np, ns);
    ASSERT_NE(on_curve, nullptr);
    ZRV2_p_node* const at_p = ZRV_parameter_node(h, &token, ns, on_curve);
    ASSERT_NE(at_p, nullptr);

    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_d(h, on_v), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, on_curve), D_SOLVED);
    EXPECT_EQ(ZRV_status_g(h, np), G_WELL_DEFINED);
    EXPECT_NEAR(p->x, 2.0, kTolerance);
    EXPECT_LT(shape.distance_to(p->x, p->y), kTolerance);
    EXPECT_NEAR(p->y, shape.point(crossing, 1), kTolerance);
    EXPECT_NEAR(ZRV_help_parameter(h, ns, on_curve), crossing, 1e-6);
    for (ZRV2_g_node* n : nodes) ZRV_erase_g(h, n);
    nodes.clear();
  }
}
