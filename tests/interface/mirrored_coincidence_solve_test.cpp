// Mirrored coincidences that a symmetry implies, solved end to end through the ZRV_ functions. A
// midpoint whose fixed centre lies on the segment line of its ends is solved as a symmetry of the ends
// about a new axis through the centre, across that line. A line across the axis of two mirrored points
// is its own mirror image, so when one end lies on it the other does too: one of the two coincidences
// is pruned before resolution, and the sketch is placed in closed form instead of being reported
// over-defined. Built over the fake application in a fresh dimension system, started from moved
// positions, and checked with the test's own measurements.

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
  void two(int type, FakeGeometry* a, FakeGeometry* b) {
    keep(ZRV_add_d(h, app.add_dimension(type, 0.0, a, b), node(a), node(b)));
  }
  void three(int type, FakeGeometry* a, FakeGeometry* b, FakeGeometry* c) {
    keep(ZRV_add_d3(h, app.add_dimension(type, 0.0, a, b), node(a), node(b), node(c)));
  }
  int evaluate() { return ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE); }
  // The constraints whose status is not D_SOLVED, as " #index=status".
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

 private:
  ZRV2_g_node* node(const FakeGeometry* g) const {
    for (std::size_t i = 0; i < geometries.size(); ++i)
      if (geometries[i] == g) return nodes[i];
    return nullptr;
  }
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

  std::vector<FakeGeometry*> geometries;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<ZRV2_d_node*> constraints;
};

}  // namespace

// A fixed end A, a fixed midpoint M, a free end B and a free segment line S through A and B with M on
// it: S is the line through A and M, and B goes to the far end of the diameter, 2M - A.
TEST(MirroredCoincidenceTest, FreeEndOfASegmentThroughAFixedMidpointSolves) {
  struct Case {
    double bx, by;            // start of the free end
    double sx, sy, sdx, sdy;  // start of the segment line
  };
  const Case cases[] = {
      {61.5, 19.0, 0.0, 0.0, 3.0, 1.0},   // near its place
      {55.0, 27.0, 3.0, 1.0, 0.8, 0.6},   // both moved
      {64.0, 14.0, -2.0, 2.0, 1.0, 0.1},  // line well off the fixed points
      {58.0, 23.0, 1.0, -1.0, 2.0, 1.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.bx) + ", " + std::to_string(c.by));
    Sketch s;
    FakeGeometry* const a = s.point(0.0, 0.0, true);
    FakeGeometry* const m = s.point(30.0, 10.0, true);
    FakeGeometry* const b = s.point(c.bx, c.by);
    FakeGeometry* const line = s.line(c.sx, c.sy, c.sdx, c.sdy);
    s.two(ZRV_COINCIDENT, a, line);
    s.two(ZRV_COINCIDENT, b, line);
    s.two(ZRV_COINCIDENT, m, line);
    s.three(ZRV_MIDPOINT, a, b, m);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(s.unsolved(), "");
    EXPECT_NEAR(b->x, 60.0, kTolerance);
    EXPECT_NEAR(b->y, 20.0, kTolerance);
    for (const FakeGeometry* p : {a, b, m}) EXPECT_NEAR(line_offset(p, line), 0.0, kTolerance);
    EXPECT_NEAR(std::hypot(m->x - a->x, m->y - a->y), std::hypot(m->x - b->x, m->y - b->y), kTolerance);
  }
}

// Two mirrored points on a free line that nothing holds across the axis: the line is not known to be
// its own mirror image, both coincidences are needed to place it, and neither is pruned.
TEST(MirroredCoincidenceTest, MirroredPointsOnAFreeLineKeepBothCoincidences) {
  Sketch s;
  FakeGeometry* const axis = s.line(0.0, 0.0, 0.0, 1.0, true);
  FakeGeometry* const a = s.point(-20.0, 5.0, true);
  FakeGeometry* const b = s.point(18.0, 7.0);
  FakeGeometry* const line = s.line(0.0, 4.0, 1.0, 0.1);
  s.two(ZRV_COINCIDENT, a, line);
  s.two(ZRV_COINCIDENT, b, line);
  s.three(ZRV_SYMMETRIC, a, b, axis);

  EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(s.unsolved(), "");
  EXPECT_NEAR(b->x, 20.0, kTolerance);
  EXPECT_NEAR(b->y, 5.0, kTolerance);
  EXPECT_NEAR(line_offset(a, line), 0.0, kTolerance);
  EXPECT_NEAR(line_offset(b, line), 0.0, kTolerance);
}
