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
      {{1, 0}, {2, 0}, false},          // one direction
      {{1, 0}, {c44, s44}, false},      // 44 degrees apart
      {{1, 0}, {c46, s46}, true},       // 46 degrees apart
      {{1, 0}, {-1, 0}, true},          // opposite
      {{1e-9, 0}, {1, 0}, true},        // shorter than the tolerance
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
    if (c.merged)
      EXPECT_NEAR(sine_between(la, lb), 0.0, 1e-9);
    else
      EXPECT_GT(sine_between(la, lb), 0.5);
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
