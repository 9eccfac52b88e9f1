// Shapes fixed up to one size by everything but a single distance, solved with closed-form solving
// only (no numerical fallback): node-by-node resolution stalls on them, and only a scalable set (the
// distance set aside, the shape placed, then scaled to the distance) places them. Drawn skewed and
// moved, built through the ZRV_ interface, and checked with distances and angles the test measures.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;
using Corners = std::vector<std::pair<double, double>>;

constexpr double kTol = 1e-7;

class ClosedFormScalableSketch : public ::testing::Test {
 protected:
  ClosedFormScalableSketch() { start(); }
  ~ClosedFormScalableSketch() override { ZRV_delete_dimension_system(h); }

  // A fresh system that solves in closed form only.
  void start() {
    if (h != nullptr) ZRV_delete_dimension_system(h);
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    ZRV_set_option(h, ZRV_OP_SOLVE_NON_ALGEBRAIC_OFF);
    nodes.clear();
    points.clear();
    lines.clear();
    point_nodes.clear();
    line_nodes.clear();
  }
  ZRV2_g_node* add(FakeGeometry* g) {
    nodes.push_back(ZRV_add_g(h, g));
    return nodes.back();
  }
  void constrain(int type, double value, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb), nullptr);
  }
  void equal_distances(FakeGeometry* a, ZRV2_g_node* na, ZRV2_g_node* nb, ZRV2_g_node* nc, ZRV2_g_node* nd,
                       FakeGeometry* b) {
    ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a, b), na, nb, nc, nd), nullptr);
  }
  // A closed polygon: its corners and the lines through consecutive corners.
  void polygon(const Corners& corners) {
    const std::size_t n = corners.size();
    for (const auto& c : corners) {
      points.push_back(app.add_point(c.first, c.second));
      point_nodes.push_back(add(points.back()));
    }
    for (std::size_t i = 0; i < n; ++i) {
      const auto& a = corners[i];
      const auto& b = corners[(i + 1) % n];
      lines.push_back(app.add_line(a.first, a.second, b.first - a.first, b.second - a.second));
      line_nodes.push_back(add(lines.back()));
    }
    for (std::size_t i = 0; i < n; ++i) {
      constrain(ZRV_COINCIDENT, 0.0, points[i], point_nodes[i], lines[i], line_nodes[i]);
      constrain(ZRV_COINCIDENT, 0.0, points[(i + 1) % n], point_nodes[(i + 1) % n], lines[i], line_nodes[i]);
    }
  }
  void evaluate() { ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  static double distance(const FakeGeometry* p, const FakeGeometry* q) { return std::hypot(p->x - q->x, p->y - q->y); }
  static double off_line(const FakeGeometry* p, const FakeGeometry* l) {
    return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx) / std::hypot(l->dx, l->dy);
  }
  // The angle between two lines' directions, in [0, pi).
  static double angle_between(const FakeGeometry* a, const FakeGeometry* b) {
    const double pi = std::acos(-1.0);
    double t = std::fmod(std::atan2(b->dy, b->dx) - std::atan2(a->dy, a->dx), pi);
    return t < 0.0 ? t + pi : t;
  }
  // How far the angle between two lines is from `value` taken either way round.
  static double angle_error(const FakeGeometry* a, const FakeGeometry* b, double value) {
    const double t = angle_between(a, b);
    return std::min(std::fabs(t - value), std::fabs(t - (std::acos(-1.0) - value)));
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<FakeGeometry*> points, lines;
  std::vector<ZRV2_g_node*> point_nodes, line_nodes;
};

// A quadrilateral with a right angle, two pairs of parallel sides and two equal neighbouring sides
// is a square of any size; its diagonal gives the size.
TEST_F(ClosedFormScalableSketch, SquareTakesItsSizeFromTheDiagonal) {
  struct Case {
    Corners drawn;
    double diagonal;
  };
  const Case cases[] = {
      {{{0.0, 0.0}, {9.0, 0.5}, {9.5, 8.0}, {-0.3, 9.0}}, 20.0},
      {{{3.0, -2.0}, {11.0, -1.0}, {10.0, 5.5}, {2.5, 6.0}}, 4.0},
      {{{-5.0, 1.0}, {1.0, -4.0}, {6.5, 2.0}, {0.0, 6.5}}, 300.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("diagonal " + std::to_string(c.diagonal) + " from " + std::to_string(c.drawn[1].first));
    start();
    polygon(c.drawn);
    constrain(ZRV_PERPENDICULAR, 0.0, lines[0], line_nodes[0], lines[1], line_nodes[1]);
    constrain(ZRV_PARALLEL, 0.0, lines[0], line_nodes[0], lines[2], line_nodes[2]);
    constrain(ZRV_PARALLEL, 0.0, lines[1], line_nodes[1], lines[3], line_nodes[3]);
    equal_distances(points[0], point_nodes[0], point_nodes[1], point_nodes[1], point_nodes[2], points[2]);
    constrain(ZRV_DISTANCE, c.diagonal, points[0], point_nodes[0], points[2], point_nodes[2]);
    evaluate();
    const double side = c.diagonal / std::sqrt(2.0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(distance(points[i], points[(i + 1) % 4]), side, kTol * c.diagonal) << "side " << i;
      EXPECT_NEAR(off_line(points[i], lines[i]), 0.0, kTol) << "corner " << i;
      EXPECT_NEAR(off_line(points[(i + 1) % 4], lines[i]), 0.0, kTol) << "corner " << i + 1;
    }
    EXPECT_NEAR(distance(points[0], points[2]), c.diagonal, kTol * c.diagonal);
    EXPECT_NEAR(distance(points[1], points[3]), c.diagonal, kTol * c.diagonal);
  }
}

// A triangle held by two angles, with a point halfway along its base (on the base line, equally far
// from both ends) and the median from the apex dimensioned. Drawn with both angles the other way
// round, closed form turns the triangle over; the base must keep a size and the median its length.
TEST_F(ClosedFormScalableSketch, TriangleTakesItsSizeFromTheMedian) {
  const Corners starts[] = {
      {{0.0, 0.0}, {10.0, 0.5}, {4.0, 7.0}},
      {{0.0, 0.0}, {10.0, 0.5}, {6.0, 7.0}},
      {{1.0, -1.0}, {9.0, 0.0}, {3.0, 5.0}},
  };
  for (const Corners& drawn : starts) {
    SCOPED_TRACE("apex drawn at " + std::to_string(drawn[2].first) + ", " + std::to_string(drawn[2].second));
    start();
    polygon(drawn);
    constrain(ZRV_ANGLE, 1.0, lines[0], line_nodes[0], lines[1], line_nodes[1]);
    constrain(ZRV_ANGLE, 1.2, lines[1], line_nodes[1], lines[2], line_nodes[2]);
    FakeGeometry* const middle =
        app.add_point(0.5 * (drawn[0].first + drawn[1].first), 0.5 * (drawn[0].second + drawn[1].second));
    ZRV2_g_node* const middle_node = add(middle);
    constrain(ZRV_COINCIDENT, 0.0, middle, middle_node, lines[0], line_nodes[0]);
    equal_distances(points[0], point_nodes[0], middle_node, middle_node, point_nodes[1], middle);
    constrain(ZRV_DISTANCE, 12.0, points[2], point_nodes[2], middle, middle_node);
    evaluate();
    EXPECT_NEAR(distance(points[2], middle), 12.0, kTol);
    EXPECT_NEAR(distance(points[0], middle), distance(middle, points[1]), kTol);
    EXPECT_GT(distance(points[0], points[1]), 1.0) << "the base has no size";
    EXPECT_NEAR(off_line(middle, lines[0]), 0.0, kTol);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(off_line(points[i], lines[i]), 0.0, kTol) << "corner " << i;
      EXPECT_NEAR(off_line(points[(i + 1) % 3], lines[i]), 0.0, kTol) << "corner " << i + 1;
    }
    EXPECT_NEAR(angle_error(lines[0], lines[1], 1.0), 0.0, kTol);
    EXPECT_NEAR(angle_error(lines[1], lines[2], 1.2), 0.0, kTol);
  }
}

}  // namespace
