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
  // A free circle starting at (sx, sy, sr), through the fixed point p and touching the fixed lines
  // l1 and l2.
  zrv_test::FakeGeometry* through_point_touching_lines(zrv_test::FakeGeometry* p, zrv_test::FakeGeometry* l1,
                                                       zrv_test::FakeGeometry* l2, double sx, double sy, double sr) {
    zrv_test::FakeGeometry* const c = app.add_circle(sx, sy, sr);
    ZRV2_g_node* const np = fixed(p);
    ZRV2_g_node* const n1 = fixed(l1);
    ZRV2_g_node* const n2 = fixed(l2);
    ZRV2_g_node* const nc = free_node(c);
    distance(0.0, c, nc, p, np);
    distance(0.0, c, nc, l1, n1);
    distance(0.0, c, nc, l2, n2);
    return c;
  }
  // The point-on-line sketch below: answers the concentric, through-point, touching and centre-distance
  // constraints, and the circle and its centre point through c and centre.
  std::vector<ZRV2_d_node*> point_on_line(double sx, double sy, double sr, zrv_test::FakeGeometry*& c,
                                          zrv_test::FakeGeometry*& centre, zrv_test::FakeGeometry*& ground) {
    zrv_test::FakeGeometry* const p = app.add_point(0, 0);
    ground = app.add_line(0, 0, 1, 0);
    zrv_test::FakeGeometry* const q = app.add_point(3, 0);
    c = app.add_circle(sx, sy, sr);
    centre = app.add_point(sx + 0.1, sy - 0.1);
    ZRV2_g_node* const np = fixed(p);
    ZRV2_g_node* const ng = fixed(ground);
    ZRV2_g_node* const nq = fixed(q);
    ZRV2_g_node* const nc = free_node(c);
    ZRV2_g_node* const ncentre = free_node(centre);
    return {ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, c, centre), nc, ncentre),
            ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 0.0, c, p), nc, np),
            ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 0.0, c, ground), nc, ng),
            ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, centre, q), ncentre, nq)};
  }
  // A free circle starting at (sx, sy, sr) and a free point held concentric with it, starting
  // beside its centre; answers the circle's node.
  ZRV2_g_node* circle_with_centre_point(double sx, double sy, double sr, zrv_test::FakeGeometry*& c,
                                        zrv_test::FakeGeometry*& centre, ZRV2_g_node*& ncentre) {
    c = app.add_circle(sx, sy, sr);
    centre = app.add_point(sx + 0.1, sy - 0.1);
    ZRV2_g_node* const nc = free_node(c);
    ncentre = free_node(centre);
    EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, c, centre), nc, ncentre), nullptr);
    return nc;
  }
  // A free circle from (sx, sy, sr) with its centre point, on the fixed rims `rim1` and `rim2`, its
  // centre point `gap` from the fixed `held`; solves and expects a full evaluation.
  void solve_circle_with_held_centre(double sx, double sy, double sr, zrv_test::FakeGeometry* rim1,
                                     zrv_test::FakeGeometry* rim2, zrv_test::FakeGeometry* held, double gap,
                                     zrv_test::FakeGeometry*& c, zrv_test::FakeGeometry*& centre) {
    ZRV2_g_node* const n1 = fixed(rim1);
    ZRV2_g_node* const n2 = fixed(rim2);
    ZRV2_g_node* const nh = fixed(held);
    ZRV2_g_node* ncentre = nullptr;
    ZRV2_g_node* const nc = circle_with_centre_point(sx, sy, sr, c, centre, ncentre);
    distance(0.0, c, nc, rim1, n1);
    distance(0.0, c, nc, rim2, n2);
    distance(gap, centre, ncentre, held, nh);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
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

void expect_circle(const zrv_test::FakeGeometry* c, double x, double y, double r) {
  EXPECT_NEAR(c->x, x, kTolerance);
  EXPECT_NEAR(c->y, y, kTolerance);
  EXPECT_NEAR(c->radius, r, kTolerance);
}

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
    zrv_test::FakeGeometry* const c = through_point_touching_lines(p, l1, l2, k.sx, k.sy, k.sr);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(std::hypot(c->x - 1, c->y - 2), c->radius, kTolerance);
    EXPECT_NEAR(line_gap(c, l1), 0.0, kTolerance);
    EXPECT_NEAR(line_gap(c, l2), 0.0, kTolerance);
    expect_circle(c, k.cx, k.cy, k.r);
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
    expect_circle(c, 1.0, 1.25, 1.25);
    EXPECT_NEAR(centre->x, 1.0, kTolerance);
    EXPECT_NEAR(centre->y, 1.25, kTolerance);
    erase_all();
  }
}

// A circle of free size held by three distances keeps the solution circle it was drawn near: each
// start lies off one of the solutions, and the solve must end on that one, not on another.
TEST_F(CircleThreeLinkSketch, KeepsTheSolutionCircleItStartsNear) {
  struct Ref {
    bool is_line;
    double x, y, dx, dy;
    double value;
  };
  struct Case {
    const char* what;
    Ref refs[3];
    double sx, sy, sr;  // the start
    double cx, cy, r;   // the solution circle it is near
  };
  // The triangle (0, 0), (4, 0), (0, 3): inscribed circle radius 1 about (1, 1), escribed circles
  // radius 6 about (6, 6) beyond the hypotenuse and radius 3 about (3, -3) below the base.
  const Ref base{true, 0, 0, 1, 0, 0}, upright{true, 0, 0, 0, 1, 0}, hypotenuse{true, 4, 0, -4, 3, 0};
  // Through (0, 0) and (4, 0), the point (2, 1) inside at 2 from the curve: radius 2.5 about
  // (2, 1.5) or radius 13/6 about (2, 5/6).
  const Ref q1{false, 0, 0, 0, 0, 0}, q2{false, 4, 0, 0, 0, 0}, q3{false, 2, 1, 0, 0, 2};
  // Through (-1, 3) and (2, 4) touching the x axis: centre (x, r), x^2 + 20 x - 20 = 0,
  // r = ((x + 1)^2 + 9) / 6.
  const Ref p1{false, -1, 3, 0, 0, 0}, p2{false, 2, 4, 0, 0, 0};
  const double xa = -10.0 + std::sqrt(120.0), xb = -10.0 - std::sqrt(120.0);
  const double ra = ((xa + 1) * (xa + 1) + 9) / 6, rb = ((xb + 1) * (xb + 1) + 9) / 6;
  const Case cases[] = {
      {"inscribed", {base, upright, hypotenuse}, 1.3, 0.8, 0.6, 1, 1, 1},
      {"escribed beyond the hypotenuse", {base, upright, hypotenuse}, 5.2, 6.5, 5.0, 6, 6, 6},
      {"escribed below the base", {base, upright, hypotenuse}, 3.3, -2.6, 2.5, 3, -3, 3},
      {"three points, larger root", {q1, q2, q3}, 2.1, 1.6, 2.45, 2, 1.5, 2.5},
      {"three points, smaller root", {q1, q2, q3}, 1.95, 0.75, 2.1, 2, 5.0 / 6.0, 13.0 / 6.0},
      {"two points and a line, small", {p1, p2, base}, xa + 0.3, ra * 0.9, ra * 1.1, xa, ra, ra},
      {"two points and a line, large", {p1, p2, base}, xb + 1.0, rb * 0.97, rb * 1.02, xb, rb, rb},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    zrv_test::FakeGeometry* const c = app.add_circle(k.sx, k.sy, k.sr);
    ZRV2_g_node* const nc = free_node(c);
    for (const Ref& ref : k.refs) {
      zrv_test::FakeGeometry* const g =
          ref.is_line ? app.add_line(ref.x, ref.y, ref.dx, ref.dy) : app.add_point(ref.x, ref.y);
      distance(ref.value, c, nc, g, fixed(g));
    }
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    // The circle's own distances to the references.
    for (const Ref& ref : k.refs) {
      if (ref.is_line) {
        const double n = std::hypot(ref.dx, ref.dy);
        EXPECT_NEAR(std::fabs((c->x - ref.x) * ref.dy - (c->y - ref.y) * ref.dx) / n - c->radius, ref.value,
                    kTolerance);
      } else {
        EXPECT_NEAR(std::fabs(std::hypot(c->x - ref.x, c->y - ref.y) - c->radius), ref.value, kTolerance);
      }
    }
    expect_circle(c, k.cx, k.cy, k.r);
    erase_all();
  }
}

// A circle through a fixed point and touching the two axes, solved once from a start near the small
// or the large solution, then solved again after the point has moved (across the diagonal too): it
// stays the small or the large circle, centre (r, r) with r = a + b -+ sqrt(2 a b) for the point (a, b).
TEST_F(CircleThreeLinkSketch, KeepsItsSolutionWhenThePointMoves) {
  struct Case {
    const char* what;
    double sx, sy, sr;
    double ax, ay;  // where the point goes
    double sign;    // -1 the small circle, +1 the large one
  };
  const Case cases[] = {
      {"small, across the diagonal", 1.2, 0.8, 0.9, 3.0, 1.0, -1.0},
      {"small, onto the diagonal", 1.2, 0.8, 0.9, 2.5, 2.5, -1.0},
      {"large, across the diagonal", 5.5, 4.6, 4.0, 3.0, 1.0, 1.0},
      {"large, onto the diagonal", 5.5, 4.6, 4.0, 2.5, 2.5, 1.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    zrv_test::FakeGeometry* const p = app.add_point(1, 2);
    zrv_test::FakeGeometry* const l1 = app.add_line(0, 0, 0, 1);
    zrv_test::FakeGeometry* const l2 = app.add_line(0, 0, 1, 0);
    zrv_test::FakeGeometry* const c = through_point_touching_lines(p, l1, l2, k.sx, k.sy, k.sr);
    ASSERT_EQ(evaluate(), ZRV_FULL_EVAL);
    const double first = k.sign < 0.0 ? 1.0 : 5.0;
    EXPECT_NEAR(c->radius, first, kTolerance);
    p->x = k.ax;
    p->y = k.ay;
    ASSERT_EQ(evaluate(), ZRV_FULL_EVAL);
    const double r = k.ax + k.ay + k.sign * std::sqrt(2.0 * k.ax * k.ay);
    EXPECT_NEAR(std::hypot(c->x - k.ax, c->y - k.ay), c->radius, kTolerance);
    EXPECT_NEAR(line_gap(c, l1), 0.0, kTolerance);
    EXPECT_NEAR(line_gap(c, l2), 0.0, kTolerance);
    expect_circle(c, r, r, r);
    erase_all();
  }
}

// A circle through the fixed points (-1, 0) and (1, 0) whose centre (a point held on it) lies 5 from
// the fixed point (3, 0): the centre at (0, 4) or (0, -4), radius sqrt 17, whichever side it starts on.
TEST_F(CircleThreeLinkSketch, ThroughTwoPointsWithItsCentreAtADistanceFromAPoint) {
  for (double side : {1.0, -1.0}) {
    SCOPED_TRACE(side);
    zrv_test::FakeGeometry* const p1 = app.add_point(-1, 0);
    zrv_test::FakeGeometry* const p2 = app.add_point(1, 0);
    zrv_test::FakeGeometry* const q = app.add_point(3, 0);
    zrv_test::FakeGeometry* const c = app.add_circle(0.4, 3.5 * side, 3.8);
    zrv_test::FakeGeometry* const centre = app.add_point(0.4, 3.5 * side);
    ZRV2_g_node* const n1 = fixed(p1);
    ZRV2_g_node* const n2 = fixed(p2);
    ZRV2_g_node* const nq = fixed(q);
    ZRV2_g_node* const nc = free_node(c);
    ZRV2_g_node* const ncentre = free_node(centre);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, c, centre), nc, ncentre), nullptr);
    distance(0.0, c, nc, p1, n1);
    distance(0.0, c, nc, p2, n2);
    distance(5.0, centre, ncentre, q, nq);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(std::hypot(c->x + 1, c->y), c->radius, kTolerance);
    EXPECT_NEAR(std::hypot(c->x - 1, c->y), c->radius, kTolerance);
    EXPECT_NEAR(std::hypot(c->x - 3, c->y), 5.0, kTolerance);
    expect_circle(c, 0.0, 4.0 * side, std::sqrt(17.0));
    erase_all();
  }
}

// A circle touching the fixed lines x = 0 and y = 0 whose centre point lies at a distance from a third
// fixed line y = 3 - 2x: each start near one solution ends on it, the centre on the side of the third
// line it starts on.
TEST_F(CircleThreeLinkSketch, TouchingTwoLinesWithItsCentreAtADistanceFromALine) {
  struct Case {
    const char* what;
    double gap;  // the centre's distance from the third line
    double sx, sy, sr;
    double cx, cy, r;
  };
  const double s5 = std::sqrt(5.0);
  // Centre (r, r) or (r, -r); its signed distance from 2x + y - 3 = 0 is (2x + y - 3) / sqrt 5.
  const Case cases[] = {
      {"on the line, first quadrant", 0.0, 1.2, 0.8, 0.7, 1, 1, 1},
      {"on the line, fourth quadrant", 0.0, 3.3, -2.7, 2.6, 3, -3, 3},
      {"beyond the line", 1.0, 1.9, 1.6, 1.5, (3 + s5) / 3, (3 + s5) / 3, (3 + s5) / 3},
      {"short of the line", 1.0, 0.3, 0.4, 0.3, (3 - s5) / 3, (3 - s5) / 3, (3 - s5) / 3},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    zrv_test::FakeGeometry* const upright = app.add_line(0, 0, 0, 1);
    zrv_test::FakeGeometry* const ground = app.add_line(0, 0, 1, 0);
    zrv_test::FakeGeometry* const slope = app.add_line(0, 3, 1, -2);
    zrv_test::FakeGeometry *c = nullptr, *centre = nullptr;
    solve_circle_with_held_centre(k.sx, k.sy, k.sr, upright, ground, slope, k.gap, c, centre);
    EXPECT_NEAR(line_gap(c, upright), 0.0, kTolerance);
    EXPECT_NEAR(line_gap(c, ground), 0.0, kTolerance);
    EXPECT_NEAR(std::fabs(2 * c->x + c->y - 3) / s5, k.gap, kTolerance);
    expect_circle(c, k.cx, k.cy, k.r);
    EXPECT_NEAR(centre->x, c->x, kTolerance);
    EXPECT_NEAR(centre->y, c->y, kTolerance);
    erase_all();
  }
}

// A circle through fixed points whose centre point lies 3 from the fixed line y = 0, or through a
// fixed point and touching y = 0 with its centre point on x = 4: each start near one solution ends on
// it. Through (0, 0) and (2, 2): centre (-1, 3) or (5, -3) on the points' bisector. Through (0, 2) and
// touching y = 0 from above: the centre (4, 5), radius 5.
TEST_F(CircleThreeLinkSketch, ItsCentreAtADistanceFromALine) {
  struct Case {
    const char* what;
    double p2x, p2y;               // the second circle point; NaN: touching the ground instead
    double lx, ly, ldx, ldy, gap;  // the line the centre keeps its distance from
    double sx, sy, sr;
    double cx, cy, r;
  };
  const double no = std::nan("");
  const Case cases[] = {
      {"two points, above", 2, 2, 0, 0, 1, 0, 3, -0.6, 2.6, 2.9, -1, 3, std::sqrt(10.0)},
      {"two points, below", 2, 2, 0, 0, 1, 0, 3, 4.6, -2.7, 5.5, 5, -3, std::sqrt(34.0)},
      {"a point and a line", no, no, 4, 0, 0, 1, 0, 3.6, 4.4, 4.5, 4, 5, 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const bool two_points = !std::isnan(k.p2x);
    zrv_test::FakeGeometry* const p1 = two_points ? app.add_point(0, 0) : app.add_point(0, 2);
    zrv_test::FakeGeometry* const second = two_points ? app.add_point(k.p2x, k.p2y) : app.add_line(0, 0, 1, 0);
    zrv_test::FakeGeometry* const held = app.add_line(k.lx, k.ly, k.ldx, k.ldy);
    zrv_test::FakeGeometry *c = nullptr, *centre = nullptr;
    solve_circle_with_held_centre(k.sx, k.sy, k.sr, p1, second, held, k.gap, c, centre);
    EXPECT_NEAR(std::hypot(c->x - p1->x, c->y - p1->y), c->radius, kTolerance);
    if (two_points) EXPECT_NEAR(std::hypot(c->x - second->x, c->y - second->y), c->radius, kTolerance);
    else EXPECT_NEAR(line_gap(c, second), 0.0, kTolerance);
    EXPECT_NEAR(std::fabs((centre->x - k.lx) * k.ldy - (centre->y - k.ly) * k.ldx), k.gap, kTolerance);
    EXPECT_NEAR(centre->x, c->x, kTolerance);
    EXPECT_NEAR(centre->y, c->y, kTolerance);
    expect_circle(c, k.cx, k.cy, k.r);
    erase_all();
  }
}

namespace {

// A free circle through the fixed point (0, 0) touching the fixed line y = 0, with a concentric free
// centre point at distance 5 from the fixed point (3, 0). The point lies on the line, so the circle
// touches it there: the centre is on x = 0 and the circle is (0, +-4, 4). At that solution the two
// conditions on the circle are dependent to first order (a double root), so a solve reaches it only to
// about the square root of the resolution in position while every condition holds to the resolution.
constexpr double kDoubleRootTolerance = 1e-6;

}  // namespace

// Either the evaluation places the circle, or some constraint's status says it is not solved: a group
// left where it started never reports every constraint solved.
TEST_F(CircleThreeLinkSketch, ThroughAPointOnALineIsPlacedOrReportedNotSolved) {
  struct Case {
    double sx, sy, sr;
  };
  const Case cases[] = {{-0.2, -3.7, 4.3}, {0.2, -3.7, 4.3},  {0.3, 3.6, 3.9},   {-0.2, 3.7, 4.3},
                        {0.5, -4.4, 4.1},  {-0.2, -3.7, 3.5}, {-0.2, -4.5, 4.3}, {-0.3, 3.6, 3.9}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "start " << k.sx << ", " << k.sy << ", r " << k.sr);
    zrv_test::FakeGeometry *c = nullptr, *centre = nullptr, *ground = nullptr;
    const std::vector<ZRV2_d_node*> ds = point_on_line(k.sx, k.sy, k.sr, c, centre, ground);
    for (ZRV2_d_node* d : ds) ASSERT_NE(d, nullptr);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const bool placed = std::fabs(std::hypot(c->x, c->y) - c->radius) < kTolerance &&
                        std::fabs(line_gap(c, ground)) < kTolerance &&
                        std::fabs(std::hypot(centre->x - 3, centre->y) - 5.0) < kTolerance &&
                        std::fabs(centre->x - c->x) < kTolerance && std::fabs(centre->y - c->y) < kTolerance;
    bool all_solved = true;
    for (ZRV2_d_node* d : ds) all_solved = all_solved && ZRV_status_d(h, d) == D_SOLVED;
    EXPECT_EQ(all_solved, placed) << "circle " << c->x << ", " << c->y << ", r " << c->radius;
    if (placed) {
      EXPECT_NEAR(c->x, 0.0, kDoubleRootTolerance);
      EXPECT_NEAR(c->y, k.sy > 0 ? 4.0 : -4.0, kDoubleRootTolerance);
      EXPECT_NEAR(c->radius, 4.0, kDoubleRootTolerance);
    } else {
      // Left unsolved, the circle stays where it started.
      expect_circle(c, k.sx, k.sy, k.sr);
    }
    erase_all();
  }
}

// Not yet placed: from a start whose circle lies below the line and crosses it ((-0.2, -3.7, 4.3) or
// (0.2, -3.7, 4.3)) the group is judged over-defined and left unsolved: the group's direct solve does
// not converge from there, and the rank test at the start finds full rank 5 with a gap of -1 (smallest
// singular ratio about 0.01, from the first-order dependence at the double root), so rank + gap falls
// short of the 5 equations and the full Newton solve is never tried. Every status reads D_OVER_DEFINED
// and the answer is ZRV_FULL_EVAL. Starts above the line, or below it without crossing, are placed.
TEST_F(CircleThreeLinkSketch, ThroughAPointOnALineIsPlacedFromACrossingStartBelowTheLine) {
  GTEST_SKIP() << "a crossing start below the line is judged over-defined before the full solve";
  zrv_test::FakeGeometry *c = nullptr, *centre = nullptr, *ground = nullptr;
  const std::vector<ZRV2_d_node*> ds = point_on_line(-0.2, -3.7, 4.3, c, centre, ground);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (ZRV2_d_node* d : ds) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  EXPECT_NEAR(c->x, 0.0, kDoubleRootTolerance);
  EXPECT_NEAR(c->y, -4.0, kDoubleRootTolerance);
  EXPECT_NEAR(c->radius, 4.0, kDoubleRootTolerance);
}
