// Geometries forced to be one: two tangent lines of a circle through a point off it touching at one
// place, and two tangent circles through two points held apart. The merge is made before the solve;
// the sketch then solves from its moved start.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/circle_coincidence_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr int kRule = zrv2_loop_position(15);

double off_line(double x, double y, const FakeGeometry* l) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx) / std::hypot(l->dx, l->dy);
}
double sine_between(const FakeGeometry* a, const FakeGeometry* b) {
  return std::fabs(a->dx * b->dy - a->dy * b->dx) / (std::hypot(a->dx, a->dy) * std::hypot(b->dx, b->dy));
}

class CircleCoincidenceRulesTest : public zrv_test::PruneSketch {};

}  // namespace

TEST(CircleCoincidenceTests, DirectionsDifferBeyondFortyFiveDegrees) {
  struct Case {
    ZRV2_vector_2d u, v;
    bool differ;
  };
  const double c44 = std::cos(44.0 * M_PI / 180.0), s44 = std::sin(44.0 * M_PI / 180.0);
  const double c46 = std::cos(46.0 * M_PI / 180.0), s46 = std::sin(46.0 * M_PI / 180.0);
  const Case cases[] = {
      {{1, 0}, {2, 0}, false},      // one direction
      {{1, 0}, {c44, s44}, false},  // 44 degrees apart
      {{1, 0}, {c46, s46}, true},   // 46 degrees apart
      {{1, 0}, {-1, 0}, true},      // opposite
      {{1e-9, 0}, {1, 0}, true},    // shorter than the tolerance
  };
  for (const Case& c : cases) EXPECT_EQ(zrv2_directions_differ(c.u, c.v, 1e-6), c.differ) << c.v.x << "," << c.v.y;
}

// Two lines tangent to a fixed circle through a point held at a distance from it. Started on one
// tangent they are one line (merged before the solve); started on the two tangents they stay two.
TEST_F(CircleCoincidenceRulesTest, TangentLinesThroughPointOffTheCircle) {
  struct Case {
    const char* name;
    double b_dy;  // start direction of the second line (the first starts near the upper tangent)
    bool merged;
  };
  const Case cases[] = {{"same tangent", -0.5, true}, {"the two tangents", 0.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const z = app.add_circle(0, 0, 3);
    FakeGeometry* const p = app.add_point(5.1, 0.2);
    // From (5, 0) the tangents to the circle touch at (1.8, +-2.4) and run along (-3.2, +-2.4).
    FakeGeometry* const la = app.add_line(5, 0.1, -3.2, 2.3);
    FakeGeometry* const lb = app.add_line(5, 0, -3.2, c.b_dy < 0 ? 2.5 : -2.3);
    FakeGeometry* const anchor = app.add_point(5, -4);
    ZRV2_g_node* const nz = add(z, true);
    ZRV2_g_node* const np = add(p);
    ZRV2_g_node* const na = add(la);
    ZRV2_g_node* const nb = add(lb);
    ZRV2_g_node* const nanchor = add(anchor, true);
    constrain(ZRV_TANGENT, 0.0, la, na, z, nz);
    constrain(ZRV_TANGENT, 0.0, lb, nb, z, nz);
    constrain(ZRV_COINCIDENT, 0.0, p, np, la, na);
    constrain(ZRV_COINCIDENT, 0.0, p, np, lb, nb);
    constrain(ZRV_DISTANCE, 2.0, p, np, z, nz);
    constrain(ZRV_DISTANCE, 4.0, p, np, anchor, nanchor);
    evaluate();
    EXPECT_EQ(observer.changes.count(kRule) != 0, c.merged);
    // P at distance 2 from the circle and 4 from the anchor: (5, 0) near its start.
    EXPECT_NEAR(std::hypot(p->x, p->y), 5.0, 1e-9);
    EXPECT_NEAR(std::hypot(p->x - 5, p->y + 4), 4.0, 1e-9);
    for (const FakeGeometry* l : {la, lb}) {
      EXPECT_NEAR(off_line(0, 0, l), 3.0, 1e-9);
      EXPECT_NEAR(off_line(p->x, p->y, l), 0.0, 1e-9);
    }
    if (c.merged) EXPECT_NEAR(sine_between(la, lb), 0.0, 1e-9);
    else EXPECT_GT(sine_between(la, lb), 0.5);
    clear();
  }
}

// A point on the circle: the two tangent lines through it are one by the solve, never by this rule.
TEST_F(CircleCoincidenceRulesTest, PointOnTheCircleIsNeverMerged) {
  FakeGeometry* const z = app.add_circle(0, 0, 3);
  FakeGeometry* const p = app.add_point(3.1, 0.1);
  FakeGeometry* const la = app.add_line(3, 0.2, 0.1, 1);
  FakeGeometry* const lb = app.add_line(3, -0.2, -0.1, 1);
  ZRV2_g_node* const nz = add(z, true);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const na = add(la);
  ZRV2_g_node* const nb = add(lb);
  constrain(ZRV_TANGENT, 0.0, la, na, z, nz);
  constrain(ZRV_TANGENT, 0.0, lb, nb, z, nz);
  constrain(ZRV_COINCIDENT, 0.0, p, np, la, na);
  constrain(ZRV_COINCIDENT, 0.0, p, np, lb, nb);
  constrain(ZRV_COINCIDENT, 0.0, p, np, z, nz);
  evaluate();
  EXPECT_EQ(observer.changes.count(kRule), 0u);
}

// A free circle tangent to a fixed one through two points of it held apart: the circles are one. The
// incidences with the free circle follow from the merge; the points solve on the fixed circle.
TEST_F(CircleCoincidenceRulesTest, TangentCirclesThroughTwoPointsHeldApartAreOne) {
  FakeGeometry* const z = app.add_circle(0, 0, 2);
  FakeGeometry* const k = app.add_circle(0.2, -0.1, 2.3);
  FakeGeometry* const p = app.add_point(2.1, 0.1);
  FakeGeometry* const q = app.add_point(1.5, 1.2);
  ZRV2_g_node* const nz = add(z, true);
  ZRV2_g_node* const nk = add(k);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nq = add(q);
  constrain(ZRV_TANGENT, 0.0, k, nk, z, nz);
  constrain(ZRV_COINCIDENT, 0.0, p, np, z, nz);
  constrain(ZRV_COINCIDENT, 0.0, q, nq, z, nz);
  constrain(ZRV_COINCIDENT, 0.0, p, np, k, nk);
  constrain(ZRV_COINCIDENT, 0.0, q, nq, k, nk);
  constrain(ZRV_DISTANCE, 1.0, p, np, q, nq);
  evaluate();
  EXPECT_NE(observer.changes.count(kRule), 0u);
  EXPECT_NEAR(std::hypot(k->x, k->y), 0.0, 1e-9);
  EXPECT_NEAR(k->radius, 2.0, 1e-9);
  EXPECT_NEAR(std::hypot(p->x, p->y), 2.0, 1e-9);
  EXPECT_NEAR(std::hypot(q->x, q->y), 2.0, 1e-9);
  EXPECT_NEAR(std::hypot(p->x - q->x, p->y - q->y), 1.0, 1e-9);
}

namespace {

// Two tangent circles through P and Q, both on a fixed circle Z (centre (0, 0), radius 2): the free
// circle K is one with Z only when something holds P and Q apart.
class SeparatedContactsTest : public CircleCoincidenceRulesTest {
 protected:
  void build_pair() {
    z = app.add_circle(0, 0, 2);
    k = app.add_circle(0.2, -0.1, 2.3);
    nz = add(z, true);
    nk = add(k);
    constrain(ZRV_TANGENT, 0.0, k, nk, z, nz);
  }
  // A point on both circles.
  ZRV2_g_node* contact(FakeGeometry* p) {
    ZRV2_g_node* const np = add(p);
    constrain(ZRV_COINCIDENT, 0.0, p, np, z, nz);
    constrain(ZRV_COINCIDENT, 0.0, p, np, k, nk);
    return np;
  }
  void size(FakeGeometry* c, ZRV2_g_node* nc, double r) {
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, r, c), nc), nullptr);
  }
  bool merged() const { return observer.changes.count(kRule) != 0; }
  void expect_k_is_z() {
    EXPECT_NEAR(std::hypot(k->x, k->y), 0.0, 1e-9);
    EXPECT_NEAR(k->radius, 2.0, 1e-9);
  }

  FakeGeometry* z = nullptr;
  FakeGeometry* k = nullptr;
  ZRV2_g_node* nz = nullptr;
  ZRV2_g_node* nk = nullptr;
};

double on_circle(const FakeGeometry* p, double cx, double cy, double r) {
  return std::fabs(std::hypot(p->x - cx, p->y - cy) - r);
}

}  // namespace

// P and Q lie on two concentric circles about a fixed point (0, -3): with both radii dimensioned
// (2 and 4) the points are on different circles, so apart, and K is Z. With the second radius free
// nothing holds them apart and the rule stays quiet.
TEST_F(SeparatedContactsTest, PointsOnConcentricCirclesOfFixedSizeAreApart) {
  for (const bool sized : {true, false}) {
    SCOPED_TRACE(sized ? "both radii dimensioned" : "second radius free");
    build_pair();
    FakeGeometry* const x = app.add_point(0, -3);
    FakeGeometry* const c1 = app.add_circle(0.1, -3.1, 2.2);
    FakeGeometry* const c2 = app.add_circle(-0.1, -2.9, 3.8);
    FakeGeometry* const p = app.add_point(1.4, -1.4);
    FakeGeometry* const q = app.add_point(1.8, 0.6);
    ZRV2_g_node* const nx = add(x, true);
    ZRV2_g_node* const n1 = add(c1);
    ZRV2_g_node* const n2 = add(c2);
    constrain(ZRV_CONCENTRIC, 0.0, c1, n1, x, nx);
    constrain(ZRV_CONCENTRIC, 0.0, c2, n2, x, nx);
    size(c1, n1, 2.0);
    if (sized) size(c2, n2, 4.0);
    ZRV2_g_node* const np = contact(p);
    ZRV2_g_node* const nq = contact(q);
    constrain(ZRV_COINCIDENT, 0.0, p, np, c1, n1);
    constrain(ZRV_COINCIDENT, 0.0, q, nq, c2, n2);
    evaluate();
    EXPECT_EQ(merged(), sized);
    if (sized) {
      expect_k_is_z();
      // P at 2 from both centres, Q at 2 from Z's and 4 from X.
      EXPECT_NEAR(on_circle(p, 0, 0, 2), 0.0, 1e-9);
      EXPECT_NEAR(on_circle(p, 0, -3, 2), 0.0, 1e-9);
      EXPECT_NEAR(on_circle(q, 0, 0, 2), 0.0, 1e-9);
      EXPECT_NEAR(on_circle(q, 0, -3, 4), 0.0, 1e-9);
    }
    clear();
  }
}

// P and its mirror image Q about the fixed axis x = 0; a circle of radius 1 centred on the axis at
// (0, -5) touches a line L parallel to the axis, and L is held 0.2 from the line M through P. P is
// then 1.2 off the axis, so P and Q are apart and K is made one with Z. Without the distance nothing
// holds them apart and the rule stays quiet.
TEST_F(SeparatedContactsTest, MirrorPairHeldOffTheAxisIsApart) {
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "line held at a distance" : "no distance");
    build_pair();
    FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
    FakeGeometry* const x = app.add_point(0, -5);
    FakeGeometry* const c = app.add_circle(0.1, -5.1, 1.1);
    FakeGeometry* const l = app.add_line(1.1, -4, 0.05, 1);
    FakeGeometry* const m = app.add_line(1.3, 1, -0.05, 1);
    FakeGeometry* const p = app.add_point(1.3, 1.5);
    FakeGeometry* const q = app.add_point(-1.1, 1.7);
    ZRV2_g_node* const naxis = add(axis, true);
    ZRV2_g_node* const nx = add(x, true);
    ZRV2_g_node* const nc = add(c);
    ZRV2_g_node* const nl = add(l);
    ZRV2_g_node* const nm = add(m);
    constrain(ZRV_COINCIDENT, 0.0, x, nx, axis, naxis);
    constrain(ZRV_CONCENTRIC, 0.0, c, nc, x, nx);
    size(c, nc, 1.0);
    constrain(ZRV_TANGENT, 0.0, l, nl, c, nc);
    constrain(ZRV_PARALLEL, 0.0, l, nl, axis, naxis);
    constrain(ZRV_PARALLEL, 0.0, m, nm, axis, naxis);
    if (held) constrain(ZRV_DISTANCE, 0.2, l, nl, m, nm);
    ZRV2_g_node* const np = contact(p);
    ZRV2_g_node* const nq = contact(q);
    constrain(ZRV_COINCIDENT, 0.0, p, np, m, nm);
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p, q), np, nq, naxis), nullptr);
    evaluate();
    EXPECT_EQ(merged(), held);
    clear();
  }
}

namespace {

// A fixed parabola y = x * x (parameter x over [-2, 2]) as the application's parametric curve.
class CurveTangentsTest : public CircleCoincidenceRulesTest {
 protected:
  void SetUp() override {
    app.table().parametric_limits = [](double* upper, double* lower, void*) {
      *lower = -2.0;
      *upper = 2.0;
      return 1;
    };
    app.table().parametric_evaluator = [](double* p, double* d1, double* d2, void*, double u) {
      if (p != nullptr) {
        p[0] = u;
        p[1] = u * u;
      }
      if (d1 != nullptr) {
        d1[0] = 1.0;
        d1[1] = 2.0 * u;
      }
      if (d2 != nullptr) {
        d2[0] = 0.0;
        d2[1] = 2.0;
      }
    };
    app.table().parametric_n_discons = [](void*) { return 0; };
    app.enable_dimension_parameters();
    make_system();
  }
  // A TANGENT from the curve to the line whose help parameter on the curve starts at u.
  void touch(FakeGeometry* curve, ZRV2_g_node* nc, FakeGeometry* line, ZRV2_g_node* nl, double u) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_TANGENT, 0.0, curve, line);
    d->has_parameters = true;
    d->parameters[0] = u;
    EXPECT_NE(ZRV_add_d(h, d, nc, nl), nullptr);
  }
};

// Slope of the line and where it crosses x = 0.
double slope(const FakeGeometry* l) { return l->dy / l->dx; }
double crossing(const FakeGeometry* l) { return l->y - slope(l) * l->x; }

}  // namespace

// Two lines tangent to the parabola through the fixed point (0, -1) touch it at x = 1 or x = -1
// (the lines y = 2x - 1 and y = -2x - 1). The lines start on those tangents, given by different
// points: at one contact they are one line; at the two they stay two. Either way each solves
// tangent through the point.
TEST_F(CurveTangentsTest, TangentLinesThroughOnePointAtOneContactAreOne) {
  struct Case {
    const char* name;
    double b_x, b_slope;  // where the second line starts on its tangent (the first is on y = 2x - 1)
    bool merged;
  };
  const Case cases[] = {{"one contact", 0.4, 2.0, true}, {"two contacts", -0.6, -2.0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const curve = app.add_point(0, 0);
    curve->type = ZRV_PARAMETRIC;
    FakeGeometry* const p = app.add_point(0, -1);
    const double n = std::hypot(1.0, 2.0);
    FakeGeometry* const la = app.add_line(1.5, 2.0, 1 / n, 2 / n);
    FakeGeometry* const lb = app.add_line(c.b_x, c.b_slope * c.b_x - 1, 1 / n, c.b_slope / n);
    ZRV2_g_node* const ng = add(curve, true);
    ZRV2_g_node* const np = add(p, true);
    ZRV2_g_node* const na = add(la);
    ZRV2_g_node* const nb = add(lb);
    touch(curve, ng, la, na, 1.0);
    touch(curve, ng, lb, nb, c.b_slope / 2);
    constrain(ZRV_COINCIDENT, 0.0, p, np, la, na);
    constrain(ZRV_COINCIDENT, 0.0, p, np, lb, nb);
    evaluate();
    EXPECT_EQ(observer.changes.count(kRule) != 0, c.merged);
    EXPECT_NEAR(slope(la), 2.0, 1e-7);
    EXPECT_NEAR(crossing(la), -1.0, 1e-7);
    EXPECT_NEAR(slope(lb), c.b_slope, 1e-7);
    EXPECT_NEAR(crossing(lb), -1.0, 1e-7);
    clear();
  }
}
