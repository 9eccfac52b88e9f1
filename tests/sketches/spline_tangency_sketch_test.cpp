// Points and lines against a fixed cubic spline, solved through the interface from starts moved away
// from the answer; the test measures the results against its own evaluation of the spline.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

#include "spline_sketch_shape.h"

namespace {

using namespace zrv_sketch_spline;

class SplineTangencySketch : public ::testing::Test {
 protected:
  SplineTangencySketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_dimension_parameters();
    app.register_with(h);
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 6;
    r.cp_vectors = shape.xy.data();
    r.knots = shape.knots.data();
    spline = app.add_point(0, 0, "spline");
    spline->type = ZRV_SPLINE;
    int status = -1;
    spline_node = ZRV_add_spline_g(h, spline, &r, &status);
    ZRV_fix(h, spline_node);
    nodes.push_back(spline_node);
  }
  ~SplineTangencySketch() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* fixed(zrv_test::FakeGeometry* g) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    ZRV_fix(h, node);
    nodes.push_back(node);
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
  void clear_free() {
    for (std::size_t i = 1; i < nodes.size(); ++i) ZRV_erase_g(h, nodes[i]);
    nodes.resize(1);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  Cubic shape;
  zrv_test::FakeGeometry* spline = nullptr;
  ZRV2_g_node* spline_node = nullptr;
};

}  // namespace

// A point on the spline 1.5 from a fixed point above it lands on the spline at that distance.
TEST_F(SplineTangencySketch, PointOnTheSplineAtADistance) {
  ASSERT_NE(spline_node, nullptr);
  const double starts[][2] = {{2.0, 3.5}, {4.5, 1.5}};
  for (const auto& s : starts) {
    SCOPED_TRACE("start " + std::to_string(s[0]) + ", " + std::to_string(s[1]));
    zrv_test::FakeGeometry* const anchor = app.add_point(shape.point(1.2, 0), shape.point(1.2, 1) + 1.5);
    zrv_test::FakeGeometry* const p = app.add_point(s[0], s[1]);
    ZRV2_g_node* const np = free_node(p);
    constrain(ZRV_COINCIDENT, 0.0, p, np, spline, spline_node);
    constrain(ZRV_DISTANCE, 1.5, p, np, anchor, fixed(anchor));
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(shape.distance_to(p->x, p->y), 0.0, kTolerance);
    EXPECT_NEAR(std::hypot(p->x - anchor->x, p->y - anchor->y), 1.5, kTolerance);
    clear_free();
  }
}

// A point on the spline at a distance from the spline's own end point, starting on the end's tangent
// beyond the spline (its foot is the end point itself): the point lands on the spline at that
// distance, inside the spline.
TEST_F(SplineTangencySketch, PointOnTheSplineAtADistanceFromItsEnd) {
  ASSERT_NE(spline_node, nullptr);
  // Both end tangents of the shape run along (1, 2).
  for (const double end : {3.0, 0.0}) {
    SCOPED_TRACE("end " + std::to_string(end));
    const double ex = shape.point(end, 0), ey = shape.point(end, 1);
    const double outward = end > 0.0 ? 1.0 : -1.0;
    zrv_test::FakeGeometry* const anchor = app.add_point(ex, ey);
    zrv_test::FakeGeometry* const p = app.add_point(ex + outward * 0.6, ey + outward * 1.2);
    ZRV2_g_node* const np = free_node(p);
    constrain(ZRV_COINCIDENT, 0.0, p, np, spline, spline_node);
    constrain(ZRV_DISTANCE, 1.0, p, np, anchor, fixed(anchor));
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(shape.distance_to(p->x, p->y), 0.0, kTolerance);
    EXPECT_NEAR(std::hypot(p->x - anchor->x, p->y - anchor->y), 1.0, kTolerance);
    clear_free();
  }
}

// A line through a fixed point below the spline's hump, tangent to the spline: it passes through the
// point, touches the spline (its nearest spline point lies on it) and runs along the spline there.
TEST_F(SplineTangencySketch, LineThroughAPointTangentToTheSpline) {
  ASSERT_NE(spline_node, nullptr);
  const double turns[] = {0.5, -0.3};
  for (double turn : turns) {
    SCOPED_TRACE("turn " + std::to_string(turn));
    zrv_test::FakeGeometry* const through = app.add_point(0.5, 3.0);
    zrv_test::FakeGeometry* const line = app.add_line(0.0, 3.5, std::cos(turn), std::sin(turn));
    ZRV2_g_node* const nl = free_node(line);
    constrain(ZRV_COINCIDENT, 0.0, through, fixed(through), line, nl);
    constrain(ZRV_TANGENT, 0.0, line, nl, spline, spline_node);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const double n = std::hypot(line->dx, line->dy);
    const double nx = -line->dy / n, ny = line->dx / n;
    EXPECT_NEAR((through->x - line->x) * nx + (through->y - line->y) * ny, 0.0, kTolerance);
    // The signed distance of the spline from the line has a zero minimum (in magnitude) where the
    // spline touches it, and there the spline runs along the line.
    const auto gap = [&](double u) {
      return std::fabs((shape.point(u, 0) - line->x) * nx + (shape.point(u, 1) - line->y) * ny);
    };
    const double u = shape.minimise(gap);
    EXPECT_NEAR(gap(u), 0.0, kTolerance);
    const double du = 1e-6;
    const double tx = shape.point(u + du, 0) - shape.point(u - du, 0);
    const double ty = shape.point(u + du, 1) - shape.point(u - du, 1);
    EXPECT_NEAR((tx * nx + ty * ny) / std::hypot(tx, ty), 0.0, 1e-5);
    clear_free();
  }
}
