// Mirror pairs that the plain symmetric cases leave out, solved end to end through the ZRV_ functions:
// circles (whose mirror images also share their radius) and pairs tied by a dimension between the
// two mirrored geometries. Each sketch starts away from its solution, is evaluated once and is
// checked with measurements made here and with the status of every constraint.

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

constexpr double kTolerance = 1e-9;

// The mirror image of (x, y) over the line through (ax, ay) with unit direction (dx, dy).
void reflect(const FakeGeometry* axis, double x, double y, double& rx, double& ry) {
  const double t = (x - axis->x) * axis->dx + (y - axis->y) * axis->dy;
  rx = 2.0 * (axis->x + t * axis->dx) - x;
  ry = 2.0 * (axis->y + t * axis->dy) - y;
}

double point_distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

// Distance of the point (x, y) from a line.
double line_distance(const FakeGeometry* line, double x, double y) {
  return std::fabs((x - line->x) * line->dy - (y - line->y) * line->dx);
}

// One sketch in its own dimension system.
struct Sketch {
  Sketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~Sketch() { ZRV_delete_dimension_system(h); }
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  FakeGeometry* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr) << g->name;
    if (fixed) {
      ZRV_fix(h, node);
      fixed_geometry.push_back(g);
      fixed_before.push_back(*g);
    }
    nodes.push_back(node);
    geometry_of.push_back(g);
    return g;
  }
  ZRV2_g_node* node(FakeGeometry* g) const {
    for (std::size_t i = 0; i < geometry_of.size(); ++i)
      if (geometry_of[i] == g) return nodes[i];
    return nullptr;
  }
  void dimension(int type, double value, FakeGeometry* a, FakeGeometry* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, a, b), node(a), node(b));
    ASSERT_NE(d, nullptr);
    constraints.push_back(d);
  }
  // a and b mirrored about `axis`.
  void symmetric(FakeGeometry* a, FakeGeometry* b, FakeGeometry* axis) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), node(a), node(b), node(axis));
    ASSERT_NE(d, nullptr);
    constraints.push_back(d);
    pairs.push_back({a, b, axis});
  }

  struct Pair {
    FakeGeometry* a;
    FakeGeometry* b;
    FakeGeometry* axis;
  };
  struct Measure {
    std::string what;
    std::function<double()> measured;
    double wanted;
  };

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<FakeGeometry*> geometry_of;
  std::vector<FakeGeometry*> fixed_geometry;
  std::vector<FakeGeometry> fixed_before;
  std::vector<ZRV2_d_node*> constraints;
  std::vector<Pair> pairs;
  std::vector<Measure> measures;
};

// The mirror image of a's placement over the axis is b's placement (points and circles).
void expect_mirrored(const Sketch::Pair& p) {
  SCOPED_TRACE("pair " + p.a->name + " / " + p.b->name);
  double rx = 0.0, ry = 0.0;
  reflect(p.axis, p.a->x, p.a->y, rx, ry);
  EXPECT_NEAR(rx, p.b->x, kTolerance);
  EXPECT_NEAR(ry, p.b->y, kTolerance);
  if (p.a->type == ZRV_CIRCLE) {
    EXPECT_NEAR(p.a->radius, p.b->radius, kTolerance);
  }
}

struct Case {
  const char* name;
  std::function<void(Sketch&)> build;
};

const Case kCases[] = {
    // The circle's own equations are the two of the mirrored centre and the one of the shared
    // radius: exactly its three freedoms.
    {"free circle mirrored to a fixed circle",
     [](Sketch& s) {
       FakeGeometry* const axis = s.add(s.app.add_line(0.0, 0.0, 0.0, 1.0, "axis"), true);
       FakeGeometry* const c1 = s.add(s.app.add_circle(-30.0, 10.0, 12.0, "c1"), true);
       FakeGeometry* const c2 = s.add(s.app.add_circle(29.5, 9.7, 12.4, "c2"));
       s.symmetric(c1, c2, axis);
     }},
    {"free circle first, mirrored to a fixed circle about an oblique axis",
     [](Sketch& s) {
       FakeGeometry* const axis = s.add(s.app.add_line(1.0, 0.0, 0.6, 0.8, "axis"), true);
       FakeGeometry* const c1 = s.add(s.app.add_circle(-4.0, 6.0, 3.0, "c1"));
       FakeGeometry* const c2 = s.add(s.app.add_circle(5.0, 2.0, 2.5, "c2"), true);
       s.symmetric(c1, c2, axis);
     }},
    // The partner starts far off, larger, on the same side of the axis as the fixed circle.
    {"free circle mirrored to a fixed circle about a horizontal axis, moved far",
     [](Sketch& s) {
       FakeGeometry* const axis = s.add(s.app.add_line(0.0, 2.0, 1.0, 0.0, "axis"), true);
       FakeGeometry* const c1 = s.add(s.app.add_circle(3.0, 7.0, 2.0, "c1"), true);
       FakeGeometry* const c2 = s.add(s.app.add_circle(-40.0, 25.0, 9.0, "c2"));
       s.symmetric(c1, c2, axis);
     }},
    // A distance between the two mirrored points puts each at half of it from the axis; they keep
    // their freedom along it.
    {"free points held apart by a distance",
     [](Sketch& s) {
       FakeGeometry* const axis = s.add(s.app.add_line(1.0, 0.0, 0.6, 0.8, "axis"), true);
       FakeGeometry* const p1 = s.add(s.app.add_point(-3.0, 4.5, "p1"));
       FakeGeometry* const p2 = s.add(s.app.add_point(5.5, -0.5, "p2"));
       s.symmetric(p1, p2, axis);
       s.dimension(ZRV_DISTANCE, 8.0, p1, p2);
       s.measures.push_back({"p1 to p2", [=] { return point_distance(p1, p2); }, 8.0});
       s.measures.push_back({"p1 to axis", [=] { return line_distance(axis, p1->x, p1->y); }, 4.0});
       // p1 keeps the side of the axis it started on.
       s.measures.push_back({"side of p1",
                             [=] {
                               const double w = (p1->x - axis->x) * axis->dy - (p1->y - axis->y) * axis->dx;
                               return w < 0.0 ? -1.0 : 1.0;
                             },
                             -1.0});
     }},
};

}  // namespace

// Every sketch solves in one evaluation: the partners end mirrored about their axis, the other
// dimensions hold, every constraint reports solved, and the fixed geometry stays where it was.
TEST(SymmetricPairsSolveTest, MirroredPartnersFromMovedStarts) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Sketch s;
    c.build(s);
    ASSERT_FALSE(s.pairs.empty());

    EXPECT_EQ(ZRV_evaluate(s.h, static_cast<int>(s.nodes.size()), s.nodes.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    for (const Sketch::Pair& p : s.pairs) expect_mirrored(p);
    for (const Sketch::Measure& m : s.measures) EXPECT_NEAR(m.measured(), m.wanted, kTolerance) << m.what;
    for (std::size_t i = 0; i < s.constraints.size(); ++i)
      EXPECT_EQ(ZRV_status_d(s.h, s.constraints[i]), D_SOLVED) << "constraint " << i;
    for (std::size_t i = 0; i < s.fixed_geometry.size(); ++i) {
      const FakeGeometry* const g = s.fixed_geometry[i];
      EXPECT_EQ(g->x, s.fixed_before[i].x) << g->name;
      EXPECT_EQ(g->y, s.fixed_before[i].y) << g->name;
      EXPECT_EQ(g->radius, s.fixed_before[i].radius) << g->name;
    }
  }
}

// The axis is what moves: two fixed circles of equal radius fix it as the perpendicular bisector of
// their centres, whichever way it starts. The symmetry joins two fixed geometries, so it reports
// that its ends are fixed; the axis is well defined.
TEST(SymmetricPairsSolveTest, FreeAxisSettlesBetweenTwoFixedCircles) {
  const double starts[][4] = {{0.5, -1.0, 0.8, 0.6}, {-7.0, 3.0, 1.0, 0.0}, {2.0, 2.0, -0.6, 0.8}};
  for (const auto& start : starts) {
    SCOPED_TRACE("start " + std::to_string(start[0]) + ", " + std::to_string(start[1]));
    Sketch s;
    FakeGeometry* const axis = s.add(s.app.add_line(start[0], start[1], start[2], start[3], "axis"));
    FakeGeometry* const c1 = s.add(s.app.add_circle(-2.0, 1.0, 1.5, "c1"), true);
    FakeGeometry* const c2 = s.add(s.app.add_circle(4.0, 5.0, 1.5, "c2"), true);
    s.symmetric(c1, c2, axis);
    EXPECT_EQ(ZRV_evaluate(s.h, static_cast<int>(s.nodes.size()), s.nodes.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    expect_mirrored(s.pairs[0]);
    // Measured here: the axis runs through the midpoint of the centres, across the line joining them.
    EXPECT_NEAR(line_distance(axis, 1.0, 3.0), 0.0, kTolerance);
    EXPECT_NEAR(axis->dx * 6.0 + axis->dy * 4.0, 0.0, kTolerance);
    EXPECT_EQ(ZRV_status_d(s.h, s.constraints[0]), D_BETWEEN_FIXED);
    EXPECT_EQ(ZRV_status_g(s.h, s.node(axis)), G_WELL_DEFINED);
    EXPECT_EQ(c1->x, -2.0);
    EXPECT_EQ(c2->y, 5.0);
  }
}
