// Symmetric pairs of circles and points, and circles fixed by three contacts, solved through the
// ZRV_ functions from starts moved away from the answer. The test measures every result with its own
// geometry: mirror images over the axis, distances of points from circles and lines, radii.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

// The mirror image of (x, y) over the line through (ax, ay) with unit direction (dx, dy).
void reflect(const FakeGeometry* axis, double x, double y, double& rx, double& ry) {
  const double t = (x - axis->x) * axis->dx + (y - axis->y) * axis->dy;
  rx = 2.0 * (axis->x + t * axis->dx) - x;
  ry = 2.0 * (axis->y + t * axis->dy) - y;
}

double distance(double x1, double y1, double x2, double y2) { return std::hypot(x1 - x2, y1 - y2); }
double distance(const FakeGeometry* a, const FakeGeometry* b) { return distance(a->x, a->y, b->x, b->y); }

// Unsigned distance of (x, y) from a line.
double line_distance(const FakeGeometry* line, double x, double y) {
  return std::fabs((x - line->x) * line->dy - (y - line->y) * line->dx);
}

// Side of (x, y) from a line: +1 left of its direction, -1 right.
double line_side(const FakeGeometry* line, double x, double y) {
  return (x - line->x) * line->dy - (y - line->y) * line->dx < 0.0 ? 1.0 : -1.0;
}

struct Sketch {
  Sketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~Sketch() { ZRV_delete_dimension_system(h); }
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  FakeGeometry* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr) << g->name;
    if (fixed) ZRV_fix(h, n);
    nodes.push_back(n);
    geometry.push_back(g);
    return g;
  }
  ZRV2_g_node* node(FakeGeometry* g) const {
    for (std::size_t i = 0; i < geometry.size(); ++i)
      if (geometry[i] == g) return nodes[i];
    return nullptr;
  }
  void dimension(int type, double value, FakeGeometry* a, FakeGeometry* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, a, b), node(a), node(b));
    ASSERT_NE(d, nullptr);
    constraints.push_back(d);
  }
  void radius(FakeGeometry* c, double value) {
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, value, c), node(c)), nullptr);
  }
  void symmetric(FakeGeometry* a, FakeGeometry* b, FakeGeometry* axis) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), node(a), node(b), node(axis));
    ASSERT_NE(d, nullptr);
    constraints.push_back(d);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<FakeGeometry*> geometry;
  std::vector<ZRV2_d_node*> constraints;
};

// A measured quantity and the value the sketch asks of it.
struct Check {
  std::string what;
  std::function<double()> measured;
  double wanted;
};

struct Case {
  const char* name;
  std::function<void(Sketch&, std::vector<Check>&)> build;
};

void expect_mirror(std::vector<Check>& checks, const FakeGeometry* a, const FakeGeometry* b, const FakeGeometry* axis) {
  checks.push_back({a->name + " mirrored x",
                    [=] {
                      double rx = 0.0, ry = 0.0;
                      reflect(axis, a->x, a->y, rx, ry);
                      return rx - b->x;
                    },
                    0.0});
  checks.push_back({a->name + " mirrored y",
                    [=] {
                      double rx = 0.0, ry = 0.0;
                      reflect(axis, a->x, a->y, rx, ry);
                      return ry - b->y;
                    },
                    0.0});
  if (a->type == ZRV_CIRCLE) checks.push_back({a->name + " radii", [=] { return a->radius - b->radius; }, 0.0});
}

const Case kCases[] = {
    // c1 of radius 2 touches the fixed line and passes through the fixed point; c2 is its mirror
    // image about an oblique axis. Both circles start far from their places and with other radii.
    {"circle pair mirrored, one tangent to a line and through a point",
     [](Sketch& s, std::vector<Check>& checks) {
       FakeGeometry* const axis = s.add(s.app.add_line(1.0, 0.0, 0.6, 0.8, "axis"), true);
       FakeGeometry* const ground = s.add(s.app.add_line(0.0, -3.0, 1.0, 0.0, "ground"), true);
       FakeGeometry* const f = s.add(s.app.add_point(-4.0, 0.0, "f"), true);
       FakeGeometry* const c1 = s.add(s.app.add_circle(-5.0, -0.5, 1.2, "c1"));
       FakeGeometry* const c2 = s.add(s.app.add_circle(6.0, 2.0, 3.5, "c2"));
       s.radius(c1, 2.0);
       s.dimension(ZRV_TANGENT, 0.0, c1, ground);
       s.dimension(ZRV_COINCIDENT, 0.0, f, c1);
       s.symmetric(c1, c2, axis);
       expect_mirror(checks, c1, c2, axis);
       checks.push_back({"c1 radius", [=] { return c1->radius; }, 2.0});
       checks.push_back({"c1 touches ground", [=] { return line_distance(ground, c1->x, c1->y) - c1->radius; }, 0.0});
       checks.push_back({"f on c1", [=] { return distance(f, c1) - c1->radius; }, 0.0});
     }},
    // Two free points mirrored about a fixed axis: p2 lies on a fixed line and p1 keeps a distance
    // from a fixed point, so p1 sits where the circle about f meets the mirror of the line.
    {"point pair mirrored, one on a line, the other at a distance from a point",
     [](Sketch& s, std::vector<Check>& checks) {
       FakeGeometry* const axis = s.add(s.app.add_line(0.0, 0.0, 0.0, 1.0, "axis"), true);
       FakeGeometry* const rail = s.add(s.app.add_line(2.0, 0.0, 0.8, 0.6, "rail"), true);
       FakeGeometry* const f = s.add(s.app.add_point(-1.0, 4.0, "f"), true);
       FakeGeometry* const p1 = s.add(s.app.add_point(-6.0, 5.5, "p1"));
       FakeGeometry* const p2 = s.add(s.app.add_point(3.0, -1.0, "p2"));
       s.symmetric(p1, p2, axis);
       s.dimension(ZRV_COINCIDENT, 0.0, p2, rail);
       s.dimension(ZRV_DISTANCE, 5.0, p1, f);
       expect_mirror(checks, p1, p2, axis);
       checks.push_back({"p2 on rail", [=] { return line_distance(rail, p2->x, p2->y); }, 0.0});
       checks.push_back({"p1 to f", [=] { return distance(p1, f); }, 5.0});
     }},
    // A circle through two fixed points that touches a fixed line; it starts off the points.
    {"circle through two points tangent to a line",
     [](Sketch& s, std::vector<Check>& checks) {
       FakeGeometry* const ground = s.add(s.app.add_line(0.0, 0.0, 1.0, 0.0, "ground"), true);
       FakeGeometry* const p1 = s.add(s.app.add_point(-1.0, 3.0, "p1"), true);
       FakeGeometry* const p2 = s.add(s.app.add_point(2.0, 4.0, "p2"), true);
       FakeGeometry* const c = s.add(s.app.add_circle(0.3, 2.2, 1.5, "c"));
       s.dimension(ZRV_COINCIDENT, 0.0, p1, c);
       s.dimension(ZRV_COINCIDENT, 0.0, p2, c);
       s.dimension(ZRV_TANGENT, 0.0, c, ground);
       checks.push_back({"p1 on c", [=] { return distance(p1, c) - c->radius; }, 0.0});
       checks.push_back({"p2 on c", [=] { return distance(p2, c) - c->radius; }, 0.0});
       checks.push_back({"c touches ground", [=] { return line_distance(ground, c->x, c->y) - c->radius; }, 0.0});
       checks.push_back({"c above ground", [=] { return line_side(ground, c->x, c->y); }, 1.0});
     }},
    // A circle through a fixed point that touches two crossing fixed lines.
    {"circle through a point tangent to two lines",
     [](Sketch& s, std::vector<Check>& checks) {
       FakeGeometry* const l1 = s.add(s.app.add_line(0.0, 0.0, 1.0, 0.0, "l1"), true);
       FakeGeometry* const l2 = s.add(s.app.add_line(0.0, 0.0, 0.6, 0.8, "l2"), true);
       FakeGeometry* const p = s.add(s.app.add_point(4.0, 1.0, "p"), true);
       FakeGeometry* const c = s.add(s.app.add_circle(3.5, 1.8, 0.9, "c"));
       s.dimension(ZRV_COINCIDENT, 0.0, p, c);
       s.dimension(ZRV_TANGENT, 0.0, c, l1);
       s.dimension(ZRV_TANGENT, 0.0, c, l2);
       checks.push_back({"p on c", [=] { return distance(p, c) - c->radius; }, 0.0});
       checks.push_back({"c touches l1", [=] { return line_distance(l1, c->x, c->y) - c->radius; }, 0.0});
       checks.push_back({"c touches l2", [=] { return line_distance(l2, c->x, c->y) - c->radius; }, 0.0});
     }},
};

}  // namespace

// Each sketch solves in one evaluation, every constraint reports solved and the test's own
// measurements hold.
TEST(SymmetricCurvesSketch, SolvesFromMovedStarts) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Sketch s;
    std::vector<Check> checks;
    c.build(s, checks);
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    for (const Check& check : checks) EXPECT_NEAR(check.measured(), check.wanted, kTolerance) << check.what;
    for (std::size_t i = 0; i < s.constraints.size(); ++i)
      EXPECT_EQ(ZRV_status_d(s.h, s.constraints[i]), D_SOLVED) << "constraint " << i;
  }
}
