// A free circle held by three distances to fixed points and lines, solved through the
// interface from moved starting positions; the test measures the circle the application holds.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

class CircleThreeLinkSketch : public ::testing::Test {
 protected:
  CircleThreeLinkSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_circle_options();
    app.register_with(h);
  }
  ~CircleThreeLinkSketch() override { ZRV_delete_dimension_system(h); }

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
  void distance(double value, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b, ZRV2_g_node* nb) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, value, a, b), na, nb), nullptr);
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

// The distance from the circle's curve to a line (positive outside).
double line_gap(const zrv_test::FakeGeometry* c, const zrv_test::FakeGeometry* l) {
  const double n = std::hypot(l->dx, l->dy);
  return std::fabs((c->x - l->x) * l->dy - (c->y - l->y) * l->dx) / n - c->radius;
}

}  // namespace

// A circle through a fixed point and tangent to two fixed lines: crossing lines (radius 1 or 5 by the
// start) and parallel lines (centre on their mid-line).
TEST_F(CircleThreeLinkSketch, ThroughAPointTangentToTwoLines) {
  struct Case {
    const char* what;
    double l2x, l2y, l2dx, l2dy;  // the second line; the first is x = 0
    double sx, sy, sr;
    double cx, cy, r;
  };
  const double s2 = std::sqrt(2.0);
  const Case cases[] = {
      {"crossing, small", 0, 0, 1, 0, 1.2, 0.8, 0.4, 1, 1, 1},
      {"crossing, large", 0, 0, 1, 0, 5.5, 4.6, 3.0, 5, 5, 5},
      {"parallel, above", 3, 0, 0, 1, 1.4, 3.2, 0.8, 1.5, 2 + s2, 1.5},
      {"parallel, below", 3, 0, 0, 1, 1.6, 0.9, 0.8, 1.5, 2 - s2, 1.5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    zrv_test::FakeGeometry* const p = app.add_point(1, 2);
    zrv_test::FakeGeometry* const l1 = app.add_line(0, 0, 0, 1);
    zrv_test::FakeGeometry* const l2 = app.add_line(k.l2x, k.l2y, k.l2dx, k.l2dy);
    zrv_test::FakeGeometry* const c = app.add_circle(k.sx, k.sy, k.sr);
    ZRV2_g_node* const np = fixed(p);
    ZRV2_g_node* const n1 = fixed(l1);
    ZRV2_g_node* const n2 = fixed(l2);
    ZRV2_g_node* const nc = free_node(c);
    distance(0.0, c, nc, p, np);
    distance(0.0, c, nc, l1, n1);
    distance(0.0, c, nc, l2, n2);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(std::hypot(c->x - 1, c->y - 2), c->radius, kTolerance);
    EXPECT_NEAR(line_gap(c, l1), 0.0, kTolerance);
    EXPECT_NEAR(line_gap(c, l2), 0.0, kTolerance);
    EXPECT_NEAR(c->x, k.cx, kTolerance);
    EXPECT_NEAR(c->y, k.cy, kTolerance);
    EXPECT_NEAR(c->radius, k.r, kTolerance);
    erase_all();
  }
}

// A circle through a fixed point and tangent to a fixed line, whose centre (a point held on it) lies
// on a second fixed line: the centre link and the two curve links fix it.
TEST_F(CircleThreeLinkSketch, ThroughAPointTangentToALineWithItsCentreOnALine) {
  struct Start {
    double sx, sy, sr;
  };
  for (const Start& s : {Start{0.7, 1.6, 0.5}, Start{1.4, 0.9, 2.0}}) {
    SCOPED_TRACE(std::to_string(s.sx) + ", " + std::to_string(s.sy));
    zrv_test::FakeGeometry* const p = app.add_point(0, 2);
    zrv_test::FakeGeometry* const ground = app.add_line(0, 0, 1, 0);
    zrv_test::FakeGeometry* const upright = app.add_line(1, 0, 0, 1);
    zrv_test::FakeGeometry* const c = app.add_circle(s.sx, s.sy, s.sr);
    zrv_test::FakeGeometry* const centre = app.add_point(s.sx + 0.3, s.sy - 0.2);
    ZRV2_g_node* const np = fixed(p);
    ZRV2_g_node* const ng = fixed(ground);
    ZRV2_g_node* const nu = fixed(upright);
    ZRV2_g_node* const nc = free_node(c);
    ZRV2_g_node* const ncentre = free_node(centre);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, c, centre), nc, ncentre), nullptr);
    distance(0.0, c, nc, p, np);
    distance(0.0, c, nc, ground, ng);
    distance(0.0, centre, ncentre, upright, nu);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    // Centre on x = 1 at height r, through (0, 2): 1 + (r - 2)^2 = r^2, r = 5/4.
    EXPECT_NEAR(c->x, 1.0, kTolerance);
    EXPECT_NEAR(c->y, 1.25, kTolerance);
    EXPECT_NEAR(c->radius, 1.25, kTolerance);
    EXPECT_NEAR(centre->x, 1.0, kTolerance);
    EXPECT_NEAR(centre->y, 1.25, kTolerance);
    erase_all();
  }
}
