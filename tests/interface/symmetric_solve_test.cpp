// Symmetric constraints solved end to end through the ZRV_ functions: each sketch starts away from
// its solution, is evaluated once, and is checked with measurements made here (the mirror image of
// one partner over the axis against the other, distances, radii) and with the status of every
// constraint.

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
  const double fx = axis->x + t * axis->dx;
  const double fy = axis->y + t * axis->dy;
  rx = 2.0 * fx - x;
  ry = 2.0 * fy - y;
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

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    geometry_of.push_back(g);
    return node;
  }
  ZRV2_g_node* node(FakeGeometry* g) const {
    for (std::size_t i = 0; i < geometry_of.size(); ++i)
      if (geometry_of[i] == g) return nodes[i];
    return nullptr;
  }
  // A dimension on two geometries.
  void dimension(int type, double value, FakeGeometry* a, FakeGeometry* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, a, b), node(a), node(b));
    ASSERT_NE(d, nullptr);
    constraints.push_back(d);
  }
  // a and b mirrored about `axis`.
  void symmetric(FakeGeometry* a, FakeGeometry* b, FakeGeometry* about) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), node(a), node(b), node(about));
    ASSERT_NE(d, nullptr);
    constraints.push_back(d);
    pairs.push_back({a, b, about});
  }

  struct Pair {
    FakeGeometry* a;
    FakeGeometry* b;
    FakeGeometry* axis;
  };
  // A measurement of the solved sketch and the value it must have.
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
  std::vector<FakeGeometry*> fixed;
  std::vector<FakeGeometry> fixed_before;
  std::vector<ZRV2_d_node*> constraints;
  std::vector<Pair> pairs;
  std::vector<Measure> measures;
};

FakeGeometry* fixed_geometry(Sketch& s, FakeGeometry* g) {
  s.add(g, true);
  s.fixed.push_back(g);
  s.fixed_before.push_back(*g);
  return g;
}

// The mirror image of a's placement over the axis is b's placement.
void expect_mirrored(const Sketch::Pair& p) {
  SCOPED_TRACE("pair " + p.a->name + " / " + p.b->name);
  double rx = 0.0, ry = 0.0;
  reflect(p.axis, p.a->x, p.a->y, rx, ry);
  switch (p.a->type) {
    case ZRV_POINT:
    case ZRV_CIRCLE:
      EXPECT_NEAR(rx, p.b->x, kTolerance);
      EXPECT_NEAR(ry, p.b->y, kTolerance);
      if (p.a->type == ZRV_CIRCLE) {
        EXPECT_NEAR(p.a->radius, p.b->radius, kTolerance);
      }
      break;
    case ZRV_LINE: {
      // The image of a point of a lies on b, and the image of a's direction is parallel to b's.
      EXPECT_NEAR(line_distance(p.b, rx, ry), 0.0, kTolerance);
      double ex = 0.0, ey = 0.0;
      reflect(p.axis, p.a->x + p.a->dx, p.a->y + p.a->dy, ex, ey);
      EXPECT_NEAR((ex - rx) * p.b->dy - (ey - ry) * p.b->dx, 0.0, kTolerance);
      break;
    }
    default:
      ADD_FAILURE() << "unexpected geometry type " << p.a->type;
  }
}

struct Case {
  const char* name;
  std::function<void(Sketch&)> build;
};

// An oblique axis and a point on it, used by several sketches.
FakeGeometry* oblique_axis(Sketch& s) { return fixed_geometry(s, s.app.add_line(1.0, 0.0, 1.0, 2.0, "axis")); }

const Case kCases[] = {
    {"point mirrored to a fixed point",
     [](Sketch& s) {
       FakeGeometry* const axis = oblique_axis(s);
       FakeGeometry* const p1 = fixed_geometry(s, s.app.add_point(4.0, 1.0, "p1"));
       FakeGeometry* const p2 = s.app.add_point(-1.0, 3.0, "p2");
       s.add(p2);
       s.symmetric(p1, p2, axis);
     }},
    {"fixed point mirrored to a point (the free point first)",
     [](Sketch& s) {
       FakeGeometry* const axis = oblique_axis(s);
       FakeGeometry* const p1 = fixed_geometry(s, s.app.add_point(4.0, 1.0, "p1"));
       FakeGeometry* const p2 = s.app.add_point(-1.0, 3.0, "p2");
       s.add(p2);
       s.symmetric(p2, p1, axis);
     }},
    {"free pair held by the distance to the axis and to a point on it",
     [](Sketch& s) {
       FakeGeometry* const axis = oblique_axis(s);
       FakeGeometry* const o = fixed_geometry(s, s.app.add_point(2.0, 2.0, "o"));
       FakeGeometry* const p1 = s.app.add_point(4.5, 0.5, "p1");
       FakeGeometry* const p2 = s.app.add_point(-0.5, 3.5, "p2");
       s.add(p1);
       s.add(p2);
       s.dimension(ZRV_DISTANCE, 3.0, p1, axis);
       s.dimension(ZRV_DISTANCE, 5.0, p1, o);
       s.symmetric(p1, p2, axis);
       s.measures.push_back({"p1 to axis", [=] { return line_distance(axis, p1->x, p1->y); }, 3.0});
       s.measures.push_back({"p1 to o", [=] { return point_distance(p1, o); }, 5.0});
     }},
    {"free pair held by distances of each partner from its own fixed point",
     [](Sketch& s) {
       FakeGeometry* const axis = oblique_axis(s);
       FakeGeometry* const o1 = fixed_geometry(s, s.app.add_point(4.0, 0.0, "o1"));
       FakeGeometry* const o2 = fixed_geometry(s, s.app.add_point(-1.0, 4.0, "o2"));
       FakeGeometry* const p1 = s.app.add_point(5.5, 2.5, "p1");
       FakeGeometry* const p2 = s.app.add_point(-2.0, 2.0, "p2");
       s.add(p1);
       s.add(p2);
       s.dimension(ZRV_DISTANCE, 3.0, p1, o1);
       s.dimension(ZRV_DISTANCE, 2.5, p2, o2);
       s.symmetric(p1, p2, axis);
       s.measures.push_back({"p1 to o1", [=] { return point_distance(p1, o1); }, 3.0});
       s.measures.push_back({"p2 to o2", [=] { return point_distance(p2, o2); }, 2.5});
     }},
    {"line mirrored to a fixed line",
     [](Sketch& s) {
       FakeGeometry* const axis = oblique_axis(s);
       FakeGeometry* const l1 = fixed_geometry(s, s.app.add_line(3.0, 0.0, 1.0, 0.3, "l1"));
       FakeGeometry* const l2 = s.app.add_line(-2.0, 1.0, 0.2, 1.0, "l2");
       s.add(l2);
       s.symmetric(l1, l2, axis);
     }},
    {"free lines, one held by an angle to the axis and a distance from a point",
     [](Sketch& s) {
       FakeGeometry* const axis = oblique_axis(s);
       FakeGeometry* const q = fixed_geometry(s, s.app.add_point(5.0, 0.0, "q"));
       FakeGeometry* const l1 = s.app.add_line(3.0, -1.0, 1.0, 0.3, "l1");
       FakeGeometry* const l2 = s.app.add_line(-2.0, 1.0, 0.2, 1.0, "l2");
       s.add(l1);
       s.add(l2);
       s.dimension(ZRV_ANGLE, M_PI / 3.0, l1, axis);
       s.dimension(ZRV_DISTANCE, 2.0, q, l1);
       s.symmetric(l1, l2, axis);
       s.measures.push_back({"sine of l1 to axis", [=] { return std::fabs(l1->dx * axis->dy - l1->dy * axis->dx); },
                             std::sin(M_PI / 3.0)});
       s.measures.push_back({"q to l1", [=] { return line_distance(l1, q->x, q->y); }, 2.0});
     }},
};

}  // namespace

// Every sketch solves in one evaluation: the partners end mirrored about their axis, the other
// dimensions hold, every constraint reports solved, and the fixed geometry stays where it was.
TEST(SymmetricSolveTest, MirroredPartnersFromMovedStarts) {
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
    for (std::size_t i = 0; i < s.fixed.size(); ++i) {
      EXPECT_EQ(s.fixed[i]->x, s.fixed_before[i].x) << s.fixed[i]->name;
      EXPECT_EQ(s.fixed[i]->y, s.fixed_before[i].y) << s.fixed[i]->name;
      EXPECT_EQ(s.fixed[i]->radius, s.fixed_before[i].radius) << s.fixed[i]->name;
    }
  }
}
