// Linear, circular and two-dimensional patterns solved end to end through the ZRV_ functions. Each
// sketch fixes the pattern's reference geometry, the first instance and the step (a value dimension on
// the pattern node), starts the other instances away from their places, evaluates once and measures
// where the instances went.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-9;
constexpr double kPi = 3.14159265358979323846;

// One sketch in its own dimension system.
struct Sketch {
  Sketch() {
    app.enable_dimension_details();
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~Sketch() { ZRV_delete_dimension_system(h); }
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr) << g->name;
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  ZRV2_g_node* pattern(ZRV2_g_node* reference) {
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, reference);
    EXPECT_NE(p, nullptr);
    nodes.push_back(p);
    return p;
  }
  ZRV2_g_node* pattern_2d(ZRV2_g_node* first, ZRV2_g_node* second) {
    ZRV2_g_node* const p = ZRV_add_pattern_2d(h, nullptr, first, second);
    EXPECT_NE(p, nullptr);
    nodes.push_back(p);
    return p;
  }
  // A rigid step of kind ZRV_PATTERN_VALUE, ZRV_PATTERN_2D_VALUE_1 or ZRV_PATTERN_2D_VALUE_2.
  void step(ZRV2_g_node* pattern, int type, double value) {
    ZRV2_r_node* const r = ZRV_add_r(h, app.add_dimension(type, value, nullptr), pattern);
    EXPECT_NE(r, nullptr);
    steps.push_back(r);
  }
  // b is a moved `m` steps of the pattern.
  void instance(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* pattern, int m) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a, b);
    d->multiplier = m;
    ZRV2_d_node* const node = ZRV_add_d3(h, d, na, nb, pattern);
    EXPECT_NE(node, nullptr);
    relations.push_back(node);
  }
  // b is a moved `m1` first steps and `m2` second steps of a two-dimensional pattern.
  void instance_2d(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* pattern, int m1,
                   int m2) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED_2D, 0.0, a, b);
    d->multiplier2[0] = m1;
    d->multiplier2[1] = m2;
    ZRV2_d_node* const node = ZRV_add_d3(h, d, na, nb, pattern);
    EXPECT_NE(node, nullptr);
    relations.push_back(node);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
  void expect_relations_solved() const {
    for (std::size_t i = 0; i < relations.size(); ++i)
      EXPECT_EQ(ZRV_status_d(h, relations[i]), D_SOLVED) << "relation " << i;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<ZRV2_d_node*> relations;
  std::vector<ZRV2_r_node*> steps;
};

void expect_at(const FakeGeometry* g, double x, double y) {
  EXPECT_NEAR(g->x, x, kTolerance) << g->name;
  EXPECT_NEAR(g->y, y, kTolerance) << g->name;
}

}  // namespace

// Three instances turned about a fixed centre by a rigid step, the second and third one and two
// steps round from the fixed first one whatever their start: points and circles (a circle's image
// also keeps its radius), counter-clockwise and clockwise steps, and a relation stated from the
// later instance back to the earlier one (multiplier -1).
TEST(PatternSketchTest, CircularPatternTurnsInstancesByItsStep) {
  struct Case {
    const char* name;
    bool circles;
    double step;     // radians
    bool backwards;  // the second relation runs from p2 back to p1
  };
  const Case cases[] = {
      {"points, 60 degrees", false, kPi / 3.0, false},
      {"points, -45 degrees", false, -kPi / 4.0, false},
      {"points, 60 degrees, second relation backwards", false, kPi / 3.0, true},
      {"circles, 72 degrees", true, 2.0 * kPi / 5.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sketch s;
    FakeGeometry* const centre = s.app.add_point(1.0, -2.0, "centre");
    ZRV2_g_node* const nc = s.add(centre, true);
    auto instance = [&](double x, double y, double radius, const char* name) {
      return c.circles ? s.app.add_circle(x, y, radius, name) : s.app.add_point(x, y, name);
    };
    // The free instances start near their places, off by a fraction of the step.
    const double a1 = 0.8 * c.step;
    const double a2 = 2.3 * c.step;
    FakeGeometry* const p0 = instance(11.0, -2.0, 2.0, "p0");
    FakeGeometry* const p1 = instance(1.0 + 9.0 * std::cos(a1), -2.0 + 9.0 * std::sin(a1), 2.5, "p1");
    FakeGeometry* const p2 = instance(1.0 + 11.0 * std::cos(a2), -2.0 + 11.0 * std::sin(a2), 1.5, "p2");
    ZRV2_g_node* const n0 = s.add(p0, true);
    ZRV2_g_node* const n1 = s.add(p1);
    ZRV2_g_node* const n2 = s.add(p2);
    ZRV2_g_node* const pattern = s.pattern(nc);
    s.step(pattern, ZRV_PATTERN_VALUE, c.step);
    s.instance(p0, n0, p1, n1, pattern, 1);
    if (c.backwards) s.instance(p2, n2, p1, n1, pattern, -1);
    else s.instance(p1, n1, p2, n2, pattern, 1);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    // Measured here: each instance lies 10 from the centre, one and two steps round from p0.
    for (const auto& [g, k] : {std::pair{p1, 1.0}, std::pair{p2, 2.0}})
      expect_at(g, 1.0 + 10.0 * std::cos(k * c.step), -2.0 + 10.0 * std::sin(k * c.step));
    expect_at(p0, 11.0, -2.0);
    if (c.circles) {
      EXPECT_NEAR(p1->radius, 2.0, kTolerance);
      EXPECT_NEAR(p2->radius, 2.0, kTolerance);
    }
    EXPECT_NEAR(ZRV_pattern_value(s.h, pattern), c.step, kTolerance);
    s.expect_relations_solved();
  }
}

// Three instances stepped along a fixed line by a rigid step: p1 one step and p2 two steps from the
// fixed p0, the step's sign choosing the way along the line; relations by multiplier 2 and -1 too,
// and circles, which keep p0's radius.
TEST(PatternSketchTest, LinearPatternStepsInstancesAlongItsLine) {
  struct Case {
    const char* name;
    double dx, dy;  // the line's direction
    double step;
    bool circles;
    int second_multiplier;  // 2: p0 -> p2; -1: p2 -> p1; 1: p1 -> p2
  };
  const Case cases[] = {
      {"points along x, step 3, p2 two steps from p0", 1.0, 0.0, 3.0, false, 2},
      {"points along an oblique line, step -2.5", 0.6, 0.8, -2.5, false, 1},
      {"points, second relation backwards", 0.8, -0.6, 1.75, false, -1},
      {"circles along x, step 4", 1.0, 0.0, 4.0, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sketch s;
    FakeGeometry* const axis = s.app.add_line(0.0, 0.0, c.dx, c.dy, "axis");
    ZRV2_g_node* const na = s.add(axis, true);
    auto instance = [&](double x, double y, double radius, const char* name) {
      return c.circles ? s.app.add_circle(x, y, radius, name) : s.app.add_point(x, y, name);
    };
    // Starts off their places across and along the line.
    FakeGeometry* const p0 = instance(1.0, 2.0, 0.5, "p0");
    FakeGeometry* const p1 = instance(1.0 + 1.2 * c.step * c.dx + 0.3, 2.0 + 1.2 * c.step * c.dy - 0.4, 0.7, "p1");
    FakeGeometry* const p2 = instance(1.0 + 1.9 * c.step * c.dx - 0.2, 2.0 + 1.9 * c.step * c.dy + 0.5, 0.3, "p2");
    ZRV2_g_node* const n0 = s.add(p0, true);
    ZRV2_g_node* const n1 = s.add(p1);
    ZRV2_g_node* const n2 = s.add(p2);
    ZRV2_g_node* const pattern = s.pattern(na);
    s.step(pattern, ZRV_PATTERN_VALUE, c.step);
    s.instance(p0, n0, p1, n1, pattern, 1);
    if (c.second_multiplier == 2) s.instance(p0, n0, p2, n2, pattern, 2);
    else if (c.second_multiplier == -1) s.instance(p2, n2, p1, n1, pattern, -1);
    else s.instance(p1, n1, p2, n2, pattern, 1);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    expect_at(p0, 1.0, 2.0);
    expect_at(p1, 1.0 + c.step * c.dx, 2.0 + c.step * c.dy);
    expect_at(p2, 1.0 + 2.0 * c.step * c.dx, 2.0 + 2.0 * c.step * c.dy);
    if (c.circles) {
      EXPECT_NEAR(p1->radius, 0.5, kTolerance);
      EXPECT_NEAR(p2->radius, 0.5, kTolerance);
    }
    EXPECT_NEAR(ZRV_pattern_value(s.h, pattern), c.step, kTolerance);
    s.expect_relations_solved();
  }
}

// A 2x2 grid over two fixed reference lines with two rigid steps: each free instance lands at its
// lattice position from the fixed p00, whatever its start. Points and circles (which keep p00's
// radius), an oblique lattice with a negative step, and a grid held by its far corner p11 instead,
// whose source p00 and other instances are then placed backwards from it.
// One relation alone: the free instance is placed one step along the line from the fixed one, with
// and without a rigid step (without one the step is free and only the offset across the line is held).
TEST(PatternSketchTest, LinearPatternPlacesTheOnlyInstanceOfOneRelation) {
  for (const bool with_step : {true, false}) {
    SCOPED_TRACE(with_step ? "rigid step 3" : "free step");
    Sketch s;
    FakeGeometry* const axis = s.app.add_line(0.0, 0.0, 1.0, 0.0, "axis");
    ZRV2_g_node* const na = s.add(axis, true);
    FakeGeometry* const p0 = s.app.add_point(1.0, 2.0, "p0");
    FakeGeometry* const p1 = s.app.add_point(4.6, 2.7, "p1");
    ZRV2_g_node* const n0 = s.add(p0, true);
    ZRV2_g_node* const n1 = s.add(p1);
    ZRV2_g_node* const pattern = s.pattern(na);
    if (with_step) s.step(pattern, ZRV_PATTERN_VALUE, 3.0);
    s.instance(p0, n0, p1, n1, pattern, 1);
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    expect_at(p0, 1.0, 2.0);
    EXPECT_NEAR(p1->y, 2.0, kTolerance);
    if (with_step) {
      EXPECT_NEAR(p1->x, 4.0, kTolerance);
    }
    s.expect_relations_solved();
  }
}

TEST(PatternSketchTest, TwoDimensionalPatternFillsItsGrid) {
  struct Case {
    const char* name;
    double d1[2], d2[2];  // the reference directions
    double s1, s2;        // the steps
    bool circles;
    bool held_far;  // p11 is fixed, p00 free
  };
  const Case cases[] = {
      {"points on a square lattice", {1.0, 0.0}, {0.0, 1.0}, 2.0, 1.5, false, false},
      {"points on an oblique lattice, negative second step", {0.8, 0.6}, {0.0, 1.0}, 1.25, -2.0, false, false},
      {"points, the grid held by its far corner", {1.0, 0.0}, {0.6, 0.8}, 3.0, 1.0, false, true},
      {"circles on a square lattice", {1.0, 0.0}, {0.0, 1.0}, 4.0, 3.0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sketch s;
    ZRV2_g_node* const n1 = s.add(s.app.add_line(0.0, 0.0, c.d1[0], c.d1[1], "first"), true);
    ZRV2_g_node* const n2 = s.add(s.app.add_line(0.0, 0.0, c.d2[0], c.d2[1], "second"), true);
    auto at = [&](int i, int j, double wobble, int coordinate) {
      return 1.0 + i * c.s1 * c.d1[coordinate] + j * c.s2 * c.d2[coordinate] + wobble;
    };
    auto instance = [&](int i, int j, double wx, double wy, double radius, const char* name) {
      const double x = at(i, j, wx, 0);
      const double y = at(i, j, wy, 1);
      return c.circles ? s.app.add_circle(x, y, radius, name) : s.app.add_point(x, y, name);
    };
    // The fixed instance starts in place (radius 1), the free ones off their places.
    FakeGeometry* const p00 = c.held_far ? instance(0, 0, -0.4, 0.2, 1.2, "p00") : instance(0, 0, 0.0, 0.0, 1.0, "p00");
    FakeGeometry* const p10 = instance(1, 0, 0.4, -0.3, 1.3, "p10");
    FakeGeometry* const p01 = instance(0, 1, 0.3, 0.3, 0.8, "p01");
    FakeGeometry* const p11 = c.held_far ? instance(1, 1, 0.0, 0.0, 1.0, "p11") : instance(1, 1, -0.5, 0.4, 1.1, "p11");
    ZRV2_g_node* const n00 = s.add(p00, !c.held_far);
    ZRV2_g_node* const n10 = s.add(p10);
    ZRV2_g_node* const n01 = s.add(p01);
    ZRV2_g_node* const n11 = s.add(p11, c.held_far);
    ZRV2_g_node* const pattern = s.pattern_2d(n1, n2);
    s.step(pattern, ZRV_PATTERN_2D_VALUE_1, c.s1);
    s.step(pattern, ZRV_PATTERN_2D_VALUE_2, c.s2);
    const struct {
      FakeGeometry* g;
      ZRV2_g_node* n;
      int i, j;
    } members[] = {{p10, n10, 1, 0}, {p01, n01, 0, 1}, {p11, n11, 1, 1}};
    for (const auto& m : members) s.instance_2d(p00, n00, m.g, m.n, pattern, m.i, m.j);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    expect_at(p00, 1.0, 1.0);
    if (c.circles) {
      EXPECT_NEAR(p00->radius, 1.0, kTolerance);
    }
    for (const auto& m : members) {
      expect_at(m.g, at(m.i, m.j, 0.0, 0), at(m.i, m.j, 0.0, 1));
      if (c.circles) {
        EXPECT_NEAR(m.g->radius, 1.0, kTolerance) << m.g->name;
      }
    }
    double v1 = 0.0, v2 = 0.0;
    ZRV_pattern_2d_value(s.h, pattern, &v1, &v2);
    EXPECT_NEAR(v1, c.s1, kTolerance);
    EXPECT_NEAR(v2, c.s2, kTolerance);
    s.expect_relations_solved();
  }
}
