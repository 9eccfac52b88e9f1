// Midpoints of segments solved end to end through the ZRV_ functions. A midpoint holds its point on
// the symmetry axis of the two ends (for two points their perpendicular bisector), so an end is only
// held at the centre's distance from the other end; on the line through the other end and the centre
// it lies at the far end of the diameter. Each sketch is built in a fresh dimension system over the
// fake application, started from moved positions, evaluated, and checked with positions the test
// measures itself and with the status of every constraint.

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

// Signed distance of a point from a line (left of its direction positive).
double line_offset(const FakeGeometry* p, const FakeGeometry* l) {
  return (p->y - l->y) * l->dx - (p->x - l->x) * l->dy;
}

class Sketch {
 public:
  Sketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~Sketch() { ZRV_delete_dimension_system(h); }
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  FakeGeometry* point(double x, double y, bool fixed = false) {
    FakeGeometry* const g = app.add_point(x, y);
    add(g, fixed);
    return g;
  }
  FakeGeometry* line(double px, double py, double dx, double dy, bool fixed = false) {
    const double len = std::hypot(dx, dy);
    FakeGeometry* const g = app.add_line(px, py, dx / len, dy / len);
    add(g, fixed);
    return g;
  }
  ZRV2_g_node* node(const FakeGeometry* g) const {
    for (std::size_t i = 0; i < geometries.size(); ++i)
      if (geometries[i] == g) return nodes[i];
    return nullptr;
  }
  void on(FakeGeometry* p, FakeGeometry* l) {
    keep(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, p, l), node(p), node(l)));
  }
  void midpoint(FakeGeometry* e1, FakeGeometry* e2, FakeGeometry* m) {
    keep(ZRV_add_d3(h, app.add_dimension(ZRV_MIDPOINT, 0.0, e1, e2), node(e1), node(e2), node(m)));
  }
  int evaluate() { return ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE); }
  std::string unsolved() {
    std::string out;
    for (std::size_t i = 0; i < constraints.size(); ++i) {
      const int s = ZRV_status_d(h, constraints[i]);
      if (s != D_SOLVED) out += " #" + std::to_string(i) + "=" + std::to_string(s);
    }
    return out;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<FakeGeometry*> geometries;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<ZRV2_d_node*> constraints;

 private:
  void add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, n);
    geometries.push_back(g);
    nodes.push_back(n);
  }
  void keep(ZRV2_d_node* d) {
    EXPECT_NE(d, nullptr);
    if (d != nullptr) constraints.push_back(d);
  }
};

}  // namespace

// A free end held on a fixed line through the fixed end, with a fixed midpoint on that line: the
// line meets the circle of ends about the midpoint at the fixed end and at its mirror image through
// the midpoint, and the free end takes the mirror image even when it starts nearer the fixed end.
TEST(MidpointSegmentTest, FreeEndOnTheLineOfTheFixedEndGoesBeyondTheMidpoint) {
  struct Case {
    double mx, my;  // the fixed midpoint (the fixed end is the origin; the line runs through both)
    double bx, by;  // start of the free end
  };
  const Case cases[] = {
      {30.0, 10.0, 61.5, 19.0},  // near its place
      {30.0, 10.0, 6.0, 3.0},    // near the fixed end
      {0.0, 5.0, 0.5, -2.0},     // on the far side of the fixed end
      {-4.0, 3.0, -1.0, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("midpoint " + std::to_string(c.mx) + ", " + std::to_string(c.my) + " start " + std::to_string(c.bx) +
                 ", " + std::to_string(c.by));
    Sketch s;
    FakeGeometry* const a = s.point(0.0, 0.0, true);
    FakeGeometry* const m = s.point(c.mx, c.my, true);
    FakeGeometry* const line = s.line(0.0, 0.0, c.mx, c.my, true);
    FakeGeometry* const b = s.point(c.bx, c.by);
    s.on(b, line);
    s.midpoint(a, b, m);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(s.unsolved(), "");
    EXPECT_NEAR(b->x, 2.0 * c.mx, kTolerance);
    EXPECT_NEAR(b->y, 2.0 * c.my, kTolerance);
    EXPECT_NEAR(line_offset(b, line), 0.0, kTolerance);
  }
}
