// Equal lengths and midpoints solved end to end through the ZRV_ functions: each sketch is built
// in a fresh dimension system over the fake application, started from moved positions, evaluated,
// and checked with distances the test measures itself and with the status of every constraint.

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

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

// Signed distance of a point from a line (left of its direction positive).
double line_offset(const FakeGeometry* p, const FakeGeometry* l) {
  return (p->y - l->y) * l->dx - (p->x - l->x) * l->dy;
}

// One dimension system over its own fake application; the constraints are remembered so that a
// test can ask the status of every one.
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
    FakeGeometry* const g = app.add_line(px, py, dx, dy);
    add(g, fixed);
    return g;
  }
  ZRV2_g_node* node(const FakeGeometry* g) const {
    for (std::size_t i = 0; i < geometries.size(); ++i)
      if (geometries[i] == g) return nodes[i];
    return nullptr;
  }
  ZRV2_d_node* constrain(int type, double value, FakeGeometry* a, FakeGeometry* b) {
    return keep(ZRV_add_d(h, app.add_dimension(type, value, a, b), node(a), node(b)));
  }
  ZRV2_d_node* equal_length(FakeGeometry* a, FakeGeometry* b, FakeGeometry* c, FakeGeometry* d) {
    return keep(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a, b), node(a), node(b), node(c), node(d)));
  }
  // m midway between e1 and e2.
  ZRV2_d_node* midpoint(FakeGeometry* e1, FakeGeometry* e2, FakeGeometry* m) {
    return keep(ZRV_add_d3(h, app.add_dimension(ZRV_MIDPOINT, 0.0, e1, e2), node(e1), node(e2), node(m)));
  }
  int evaluate() { return ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE); }
  // Every constraint reports D_SOLVED; the names of those that do not, with their statuses.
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
  ZRV2_d_node* keep(ZRV2_d_node* d) {
    EXPECT_NE(d, nullptr);
    if (d != nullptr) constraints.push_back(d);
    return d;
  }
};

}  // namespace

// A free segment from a fixed end along a line at a given angle to a fixed base line takes the
// length of a fixed segment elsewhere; the free end stays on the side of the fixed end it started on.
TEST(EqualLengthSolveTest, FreeSegmentTakesTheLengthOfAFixedSegment) {
  struct Case {
    double length;  // of the fixed segment
    double angle;   // of the free segment's line to the base line
    double start;   // distance of the free end from the fixed end along the line at the start (signed)
  };
  const Case cases[] = {
      {4.0, M_PI / 6.0, 3.0}, {4.0, M_PI / 6.0, -3.0}, {2.5, M_PI / 3.0, 3.5}, {6.0, 2.0, -4.0}, {1.5, 0.3, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + " angle " + std::to_string(c.angle) + " start " +
                 std::to_string(c.start));
    Sketch s;
    FakeGeometry* const a = s.point(0.0, 0.0, true);
    FakeGeometry* const b = s.point(c.length, 0.0, true);
    FakeGeometry* const base = s.line(0.0, -3.0, 1.0, 0.0, true);
    FakeGeometry* const p0 = s.point(1.0, 2.0, true);
    // The angle runs from the free line to the base line: the line points at -angle.
    const double ux = std::cos(-c.angle), uy = std::sin(-c.angle);
    const double turned = -c.angle + 0.15;
    FakeGeometry* const l = s.line(1.0, 2.0, std::cos(turned), std::sin(turned));
    FakeGeometry* const p1 = s.point(1.0 + c.start * ux - 0.2 * uy, 2.0 + c.start * uy + 0.2 * ux);
    s.constrain(ZRV_COINCIDENT, 0.0, p0, l);
    s.constrain(ZRV_COINCIDENT, 0.0, p1, l);
    s.constrain(ZRV_ANGLE, c.angle, l, base);
    s.equal_length(a, b, p0, p1);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(s.unsolved(), "");
    EXPECT_NEAR(distance(p0, p1), c.length, kTolerance);
    EXPECT_NEAR(line_offset(p0, l), 0.0, kTolerance);
    EXPECT_NEAR(line_offset(p1, l), 0.0, kTolerance);
    EXPECT_NEAR(std::fabs(l->dx * uy - l->dy * ux), 0.0, kTolerance);
    EXPECT_NEAR((p1->x - p0->x) * ux + (p1->y - p0->y) * uy, std::copysign(c.length, c.start), kTolerance);
    EXPECT_EQ(a->x, 0.0);
    EXPECT_EQ(b->x, c.length);
    EXPECT_EQ(p0->x, 1.0);
    EXPECT_EQ(p0->y, 2.0);
  }
}

// Two free segments, each from a fixed end to a point held at a distance from a fixed line: the
// first has a given length, the second is equal to it.
// The group takes its value from the first segment; the member between its ends must not count as
// a third constraint on the first free end when the second compute pass places it again.
TEST(EqualLengthSolveTest, TwoFreeSegmentsEqualWithOneGivenLength) {
  struct Case {
    double length;  // of the first segment
    double h1, h2;  // heights of the two free ends above the base line
    double bx, dx;  // start abscissae of the free ends
  };
  const Case cases[] = {{5.0, 3.0, 4.0, 4.6, 12.5}, {5.0, 3.0, 4.0, -4.6, 7.0}, {3.0, 1.0, 2.5, 2.0, 11.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + " start " + std::to_string(c.bx) + ", " + std::to_string(c.dx));
    Sketch s;
    FakeGeometry* const base = s.line(0.0, 0.0, 1.0, 0.0, true);
    FakeGeometry* const a = s.point(0.0, 0.0, true);
    FakeGeometry* const b = s.point(c.bx, c.h1 + 0.3);
    FakeGeometry* const cc = s.point(10.0, 0.0, true);
    FakeGeometry* const d = s.point(c.dx, c.h2 - 0.2);
    s.constrain(ZRV_DISTANCE, c.length, a, b);
    s.constrain(ZRV_DISTANCE, c.h1, b, base);
    s.constrain(ZRV_DISTANCE, c.h2, d, base);
    s.equal_length(a, b, cc, d);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(s.unsolved(), "");
    EXPECT_NEAR(distance(a, b), c.length, kTolerance);
    EXPECT_NEAR(distance(cc, d), c.length, kTolerance);
    EXPECT_NEAR(std::fabs(line_offset(b, base)), c.h1, kTolerance);
    EXPECT_NEAR(std::fabs(line_offset(d, base)), c.h2, kTolerance);
    // Each free end keeps its side of its fixed end.
    EXPECT_GT((b->x - a->x) * c.bx, 0.0);
    EXPECT_GT((d->x - cc->x) * (c.dx - 10.0), 0.0);
  }
}

// A rhombus on a fixed side AB with a given diagonal AC: BC, CD and DA equal AB.
// The fourth corner has two places at the side length from C and from A (the rhombus corner and B
// itself); the choice made at resolution must keep naming the rhombus corner in the second compute
// pass, after the first pass re-sorted the corner's constraints.
TEST(EqualLengthSolveTest, RhombusFromOneFixedSideAndADiagonal) {
  struct Case {
    double side, diagonal;
    double cx, cy, dx, dy;  // starts of C and D
  };
  const Case cases[] = {
      {5.0, 8.0, 8.3, 3.2, 3.1, 2.8}, {5.0, 6.0, 7.1, 4.6, 1.2, 4.3}, {4.0, 5.0, 6.3, -2.5, 2.4, -3.4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("side " + std::to_string(c.side) + " diagonal " + std::to_string(c.diagonal));
    Sketch s;
    FakeGeometry* const a = s.point(0.0, 0.0, true);
    FakeGeometry* const b = s.point(c.side, 0.0, true);
    FakeGeometry* const pc = s.point(c.cx, c.cy);
    FakeGeometry* const pd = s.point(c.dx, c.dy);
    s.equal_length(a, b, b, pc);
    s.equal_length(a, b, pc, pd);
    s.equal_length(a, b, pd, a);
    s.constrain(ZRV_DISTANCE, c.diagonal, a, pc);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(s.unsolved(), "");
    EXPECT_NEAR(distance(b, pc), c.side, kTolerance);
    EXPECT_NEAR(distance(pc, pd), c.side, kTolerance);
    EXPECT_NEAR(distance(pd, a), c.side, kTolerance);
    EXPECT_NEAR(distance(a, pc), c.diagonal, kTolerance);
    // A true rhombus (not the folded one where D falls back onto B) on the side of AB it started.
    EXPECT_GT(distance(pd, b), 1.0);
    EXPECT_GT(pc->y * c.cy, 0.0);
    EXPECT_GT(pd->y * c.dy, 0.0);
  }
}

// An isosceles triangle on a fixed base: the apex is as far from both base ends and at a given
// height above the base line.
TEST(EqualLengthSolveTest, IsoscelesTriangleApex) {
  struct Case {
    double width, height;
    double x, y;  // start of the apex
  };
  const Case cases[] = {{6.0, 4.0, 2.2, 3.1}, {6.0, 4.0, 3.9, -4.8}, {3.0, 7.0, 0.3, 6.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.width) + " start " + std::to_string(c.x) + ", " + std::to_string(c.y));
    Sketch s;
    FakeGeometry* const base = s.line(0.0, 0.0, 1.0, 0.0, true);
    FakeGeometry* const a = s.point(0.0, 0.0, true);
    FakeGeometry* const b = s.point(c.width, 0.0, true);
    FakeGeometry* const apex = s.point(c.x, c.y);
    s.equal_length(a, apex, b, apex);
    s.constrain(ZRV_DISTANCE, c.height, apex, base);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(s.unsolved(), "");
    EXPECT_NEAR(distance(a, apex), distance(b, apex), kTolerance);
    EXPECT_NEAR(apex->x, c.width / 2.0, kTolerance);
    EXPECT_NEAR(apex->y, std::copysign(c.height, c.y), kTolerance);
  }
}

// A midpoint constraint holds its point on the symmetry axis of the two ends (for two points their
// perpendicular bisector): alone it leaves the point one freedom along the axis, and a line through
// both ends that also carries the point puts it half way between them.
TEST(MidpointSolveTest, PointOfTwoFixedPointsStaysOnTheirBisector) {
  struct Case {
    double bx, by;  // second end (the first is the origin)
    double x, y;    // start of the midpoint
  };
  const Case cases[] = {{6.0, 2.0, 2.0, 2.5}, {0.0, 5.0, -1.5, 1.0}, {-4.0, -3.0, 1.0, -3.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("end " + std::to_string(c.bx) + ", " + std::to_string(c.by));
    Sketch s;
    FakeGeometry* const a = s.point(0.0, 0.0, true);
    FakeGeometry* const b = s.point(c.bx, c.by, true);
    FakeGeometry* const m = s.point(c.x, c.y);
    s.midpoint(a, b, m);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(s.unsolved(), "");
    EXPECT_NEAR(distance(m, a), distance(m, b), kTolerance);
    EXPECT_EQ(b->x, c.bx);
    EXPECT_EQ(b->y, c.by);
  }
}

TEST(MidpointSolveTest, PointOnTheLineOfTwoFixedPointsGoesHalfWay) {
  struct Case {
    double bx, by;
    double x, y;
  };
  const Case cases[] = {{6.0, 2.0, 2.0, 2.5}, {0.0, 5.0, -1.5, 1.0}, {-4.0, -3.0, 1.0, -3.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("end " + std::to_string(c.bx) + ", " + std::to_string(c.by));
    Sketch s;
    FakeGeometry* const a = s.point(0.0, 0.0, true);
    FakeGeometry* const b = s.point(c.bx, c.by, true);
    const double len = std::hypot(c.bx, c.by);
    FakeGeometry* const l = s.line(0.0, 0.0, c.bx / len, c.by / len, true);
    FakeGeometry* const m = s.point(c.x, c.y);
    s.midpoint(a, b, m);
    s.constrain(ZRV_COINCIDENT, 0.0, m, l);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(s.unsolved(), "");
    EXPECT_NEAR(m->x, c.bx / 2.0, kTolerance);
    EXPECT_NEAR(m->y, c.by / 2.0, kTolerance);
  }
}

// A segment from a fixed end to an end held by a distance and a height, its line through both ends
// and the midpoint: every point lands where the distances say, the midpoint half way.
TEST(MidpointSolveTest, MidpointOfASegmentHeldByDistances) {
  struct Case {
    double length, height;
    double bx, by;  // start of the free end
  };
  const Case cases[] = {{5.0, 3.0, 4.5, 3.4}, {5.0, 3.0, -3.6, 2.6}, {8.0, 2.0, 7.0, 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.length) + " start " + std::to_string(c.bx));
    Sketch s;
    FakeGeometry* const base = s.line(0.0, 0.0, 1.0, 0.0, true);
    FakeGeometry* const a = s.point(0.0, 0.0, true);
    FakeGeometry* const b = s.point(c.bx, c.by);
    const double dir = std::atan2(c.by, c.bx) + 0.1;
    FakeGeometry* const l = s.line(0.1, 0.0, std::cos(dir), std::sin(dir));
    FakeGeometry* const m = s.point(c.bx / 2.0 + 0.3, c.by / 2.0 - 0.2);
    s.constrain(ZRV_DISTANCE, c.length, a, b);
    s.constrain(ZRV_DISTANCE, c.height, b, base);
    s.constrain(ZRV_COINCIDENT, 0.0, a, l);
    s.constrain(ZRV_COINCIDENT, 0.0, b, l);
    s.constrain(ZRV_COINCIDENT, 0.0, m, l);
    s.midpoint(a, b, m);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(s.unsolved(), "");
    const double run = std::sqrt(c.length * c.length - c.height * c.height);
    EXPECT_NEAR(b->x, std::copysign(run, c.bx), kTolerance);
    EXPECT_NEAR(b->y, c.height, kTolerance);
    EXPECT_NEAR(m->x, b->x / 2.0, kTolerance);
    EXPECT_NEAR(m->y, b->y / 2.0, kTolerance);
  }
}

// A midpoint of two fixed points held on a fixed line that does not pass through them: it lands
// where the line crosses their bisector.
TEST(MidpointSolveTest, MidpointOnALineMeetsTheBisector) {
  struct Case {
    double py, dx, dy;  // the line through (0, py) along (dx, dy)
    double x, y;        // start of the midpoint
  };
  const Case cases[] = {{3.0, 1.0, 0.0, 2.0, 2.5}, {-1.0, 1.0, 1.0, 5.0, 3.5}, {2.0, 1.0, -0.5, 2.5, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("line " + std::to_string(c.py) + " " + std::to_string(c.dx) + ", " + std::to_string(c.dy));
    Sketch s;
    FakeGeometry* const a = s.point(0.0, 0.0, true);
    FakeGeometry* const b = s.point(6.0, 0.0, true);
    const double len = std::hypot(c.dx, c.dy);
    FakeGeometry* const l = s.line(0.0, c.py, c.dx / len, c.dy / len, true);
    FakeGeometry* const m = s.point(c.x, c.y);
    s.midpoint(a, b, m);
    s.constrain(ZRV_COINCIDENT, 0.0, m, l);

    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(s.unsolved(), "");
    EXPECT_NEAR(m->x, 3.0, kTolerance);
    EXPECT_NEAR(m->y, c.py + 3.0 * c.dy / c.dx, kTolerance);
  }
}
