// A free ring of equal chords on a circle with a radius dimension, solved through the ZRV_ interface:
// the whole ring is fixed up to its size, and the radius sets the size. The ring stalls node-by-node
// resolution, and closed form cannot place it even with the radius set aside, so it must come out of
// the numerical fallback at the dimensioned size. Drawn as a regular ring of another size (consistent
// in everything but the radius) and drawn moved; checked with distances the test measures itself.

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

class FreeRingTest : public ::testing::Test {
 protected:
  FreeRingTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~FreeRingTest() override { ZRV_delete_dimension_system(h); }

  void build(int n, double drawn_radius, double moved, double radius) {
    const double pi = std::acos(-1.0);
    circle = app.add_circle(3, 4, drawn_radius);
    nodes = {ZRV_add_g(h, circle)};
    for (int i = 0; i < n; ++i) {
      const double a = 2.0 * pi * i / n;
      corners.push_back(app.add_point(3 + drawn_radius * std::cos(a) + moved * std::sin(1.7 * i + 0.4),
                                      4 + drawn_radius * std::sin(a) + moved * std::cos(2.3 * i + 1.1)));
      nodes.push_back(ZRV_add_g(h, corners.back()));
    }
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, radius, circle), nodes[0]), nullptr);
    for (int i = 0; i < n; ++i)
      ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, corners[i], circle), nodes[1 + i], nodes[0]),
                nullptr);
    for (int i = 0; i + 1 < n; ++i)
      ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, corners[i], corners[i + 1]), nodes[1 + i],
                           nodes[2 + i], nodes[2 + i], nodes[1 + (i + 2) % n]),
                nullptr);
  }

  void expect_regular(double radius) const {
    const int n = static_cast<int>(corners.size());
    const double pi = std::acos(-1.0);
    EXPECT_NEAR(circle->radius, radius, 1e-7);
    for (int i = 0; i < n; ++i) {
      const FakeGeometry* const p = corners[i];
      const FakeGeometry* const q = corners[(i + 1) % n];
      EXPECT_NEAR(std::hypot(p->x - circle->x, p->y - circle->y), radius, 1e-7) << "corner " << i;
      EXPECT_NEAR(std::hypot(p->x - q->x, p->y - q->y), 2.0 * radius * std::sin(pi / n), 1e-7) << "chord " << i;
    }
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  FakeGeometry* circle = nullptr;
  std::vector<FakeGeometry*> corners;
  std::vector<ZRV2_g_node*> nodes;
};

// Setting the radius aside as a scalable set's size leaves nothing that places the ring: the drawn
// ring then satisfies every other constraint, and the radius must not be reported met at the drawn
// size.
TEST_F(FreeRingTest, RingTakesTheDimensionedRadius) {
  struct Case {
    double drawn_radius, moved;
  };
  for (const Case c : {Case{15.0, 0.0}, Case{15.0, 0.8}, Case{26.0, 0.0}}) {
    SCOPED_TRACE("drawn at radius " + std::to_string(c.drawn_radius) + ", moved by " + std::to_string(c.moved));
    build(5, c.drawn_radius, c.moved, 20.0);
    EXPECT_EQ(ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    expect_regular(20.0);
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
    corners.clear();
  }
}

}  // namespace

namespace {

// Sketches whose shape is fixed up to one size by everything but a single distance, and that node
// by node resolution cannot place: a square drawn as a skewed quadrilateral whose diagonal is
// dimensioned, and a triangle fixed by two angles whose median is dimensioned. Both must solve with
// every constraint met whatever the stuck loop tries first.
class SizeBySingleDistanceTest : public ::testing::Test {
 protected:
  SizeBySingleDistanceTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~SizeBySingleDistanceTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(FakeGeometry* g) {
    nodes.push_back(ZRV_add_g(h, g));
    return nodes.back();
  }
  void constrain(int type, double value, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb), nullptr);
  }
  // A closed polygon of points joined by lines through consecutive corners.
  void polygon(const std::vector<std::pair<double, double>>& corners) {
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
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  static double distance(const FakeGeometry* p, const FakeGeometry* q) { return std::hypot(p->x - q->x, p->y - q->y); }
  // Angle between the directions of two lines, in [0, pi).
  static double angle_between(const FakeGeometry* a, const FakeGeometry* b) {
    const double pi = std::acos(-1.0);
    double t = std::atan2(b->dy, b->dx) - std::atan2(a->dy, a->dx);
    t = std::fmod(t, pi);
    return t < 0.0 ? t + pi : t;
  }
  static double off_line(const FakeGeometry* p, const FakeGeometry* l) {
    return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx) / std::hypot(l->dx, l->dy);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<FakeGeometry*> points, lines;
  std::vector<ZRV2_g_node*> point_nodes, line_nodes;
};

TEST_F(SizeBySingleDistanceTest, SquareTakesItsDiagonal) {
  polygon({{0.0, 0.0}, {9.0, 0.5}, {9.5, 8.0}, {-0.3, 9.0}});
  constrain(ZRV_PERPENDICULAR, 0.0, lines[0], line_nodes[0], lines[1], line_nodes[1]);
  constrain(ZRV_PARALLEL, 0.0, lines[0], line_nodes[0], lines[2], line_nodes[2]);
  constrain(ZRV_PARALLEL, 0.0, lines[1], line_nodes[1], lines[3], line_nodes[3]);
  ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, points[0], points[1]), point_nodes[0],
                       point_nodes[1], point_nodes[1], point_nodes[2]),
            nullptr);
  constrain(ZRV_DISTANCE, 20.0, points[0], point_nodes[0], points[2], point_nodes[2]);
  ASSERT_EQ(evaluate(), ZRV_FULL_EVAL);
  const double side = 20.0 / std::sqrt(2.0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(distance(points[i], points[(i + 1) % 4]), side, 1e-7) << "side " << i;
    EXPECT_NEAR(off_line(points[i], lines[i]), 0.0, 1e-7) << "corner " << i;
  }
  EXPECT_NEAR(distance(points[0], points[2]), 20.0, 1e-7);
  EXPECT_NEAR(distance(points[1], points[3]), 20.0, 1e-7);
}

TEST_F(SizeBySingleDistanceTest, TriangleTakesItsMedian) {
  polygon({{0.0, 0.0}, {10.0, 0.5}, {4.0, 7.0}});
  constrain(ZRV_ANGLE, 1.0, lines[0], line_nodes[0], lines[1], line_nodes[1]);
  constrain(ZRV_ANGLE, 1.2, lines[1], line_nodes[1], lines[2], line_nodes[2]);
  FakeGeometry* const middle = app.add_point(5.0, 0.25);
  ZRV2_g_node* const middle_node = add(middle);
  constrain(ZRV_COINCIDENT, 0.0, middle, middle_node, lines[0], line_nodes[0]);
  ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, points[0], middle), point_nodes[0], middle_node,
                       middle_node, point_nodes[1]),
            nullptr);
  constrain(ZRV_DISTANCE, 12.0, points[2], point_nodes[2], middle, middle_node);
  ASSERT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(distance(points[2], middle), 12.0, 1e-7);
  EXPECT_NEAR(distance(points[0], middle), distance(middle, points[1]), 1e-7);
  EXPECT_GT(distance(points[0], points[1]), 1.0);
  EXPECT_NEAR(off_line(middle, lines[0]), 0.0, 1e-7);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(off_line(points[i], lines[i]), 0.0, 1e-7) << "corner " << i;
  // The angles as drawn sense them: between the line directions, either orientation.
  const double a01 = angle_between(lines[0], lines[1]);
  const double a12 = angle_between(lines[1], lines[2]);
  const double pi = std::acos(-1.0);
  EXPECT_NEAR(std::min(std::fabs(a01 - 1.0), std::fabs(a01 - (pi - 1.0))), 0.0, 1e-7);
  EXPECT_NEAR(std::min(std::fabs(a12 - 1.2), std::fabs(a12 - (pi - 1.2))), 0.0, 1e-7);
}

}  // namespace
