// Small figures around a circle whose constraints imply one more incidence: the main loop adds that
// incidence as an internal constraint once (the pass restarts once, then stays quiet), and the
// figure solves from moved positions with the implied incidence holding.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/over_definition_pass.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "prune/closure_passes_common.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr int kRule = zrv2_loop_position(43);

double off_line(double x, double y, const FakeGeometry* l) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx);
}
double off_circle(const FakeGeometry* p, const FakeGeometry* c) {
  return std::fabs(std::hypot(p->x - c->x, p->y - c->y) - c->radius);
}
double apart(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

class PointLineCircleRuleTest : public zrv_test::PruneSketch {
 protected:
  struct Placed {
    FakeGeometry* g;
    ZRV2_g_node* n;
  };
  Placed point(double x, double y, bool fixed = false) {
    FakeGeometry* const g = app.add_point(x, y);
    return {g, add(g, fixed)};
  }
  Placed line(double x, double y, double dx, double dy, bool fixed = false) {
    const double n = std::hypot(dx, dy);
    FakeGeometry* const g = app.add_line(x, y, dx / n, dy / n);
    return {g, add(g, fixed)};
  }
  Placed circle(double x, double y, double r, bool fixed = false) {
    FakeGeometry* const g = app.add_circle(x, y, r);
    return {g, add(g, fixed)};
  }
  ZRV2_d_node* relate(int kind, const Placed& a, const Placed& b) { return constrain(kind, 0.0, a.g, a.n, b.g, b.n); }
  int rule_changes() const {
    const auto it = observer.changes.find(kRule);
    return it != observer.changes.end() ? it->second : 0;
  }
};

}  // namespace

// Three points on a fixed circle with a right angle at the first: the chord through the other two
// passes through the centre, so it is joined to the centre once; it comes out a diameter.
TEST_F(PointLineCircleRuleTest, InscribedRightAngleJoinsHypotenuseToCentre) {
  const Placed o = circle(1, 2, 5, true);
  const Placed p1 = point(1.5, 7.3);
  const Placed p2 = point(-3.5, 0.5);
  const Placed p3 = point(5.8, 0.4);
  const Placed l1 = line(1.4, 7.2, -1, -1.3);
  const Placed l2 = line(1.6, 7.1, 1, -1.4);
  const Placed l3 = line(-3.4, 0.6, 1, 0.05);
  for (const Placed* p : {&p1, &p2, &p3}) relate(ZRV_COINCIDENT, *p, o);
  relate(ZRV_COINCIDENT, p1, l1);
  relate(ZRV_COINCIDENT, p2, l1);
  relate(ZRV_COINCIDENT, p1, l2);
  relate(ZRV_COINCIDENT, p3, l2);
  relate(ZRV_COINCIDENT, p2, l3);
  relate(ZRV_COINCIDENT, p3, l3);
  relate(ZRV_PERPENDICULAR, l1, l2);
  evaluate();
  EXPECT_EQ(rule_changes(), 1);
  EXPECT_NEAR(apart(p2.g, p3.g), 10.0, 1e-9);
  EXPECT_NEAR(off_line(o.g->x, o.g->y, l3.g), 0.0, 1e-9);
  for (const Placed* p : {&p1, &p2, &p3}) EXPECT_NEAR(off_circle(p->g, o.g), 0.0, 1e-9);
  EXPECT_NEAR(std::fabs(l1.g->dx * l2.g->dx + l1.g->dy * l2.g->dy), 0.0, 1e-9);
}

// A circle between two parallel tangent lines, touched at P1 and P2; the perpendicular to the
// tangents at P1 runs through P2, and the rule adds that incidence once (the loop then ends).
// Without the perpendicular nothing is implied and the rule stays quiet. (The contact points sit on
// a circle and a line that touch there, which the numerical solve does not settle; only the pass
// is checked here.)
TEST_F(PointLineCircleRuleTest, PerpendicularAtTangentPointReachesOppositeOne) {
  for (const bool with_normal : {true, false}) {
    SCOPED_TRACE(with_normal ? "with the perpendicular" : "without it");
    const Placed o = circle(0, 0, 4, true);
    const Placed base = line(0, -10, 1, 0, true);
    const Placed t1 = line(0, 4.5, 1, 0.1);
    const Placed t2 = line(0, -3.6, 1, -0.05);
    const Placed p1 = point(0.7, 4.2);
    const Placed p2 = point(-0.5, -3.8);
    relate(ZRV_PARALLEL, t1, base);
    relate(ZRV_PARALLEL, t2, base);
    relate(ZRV_TANGENT, o, t1);
    relate(ZRV_TANGENT, o, t2);
    relate(ZRV_COINCIDENT, p1, o);
    relate(ZRV_COINCIDENT, p1, t1);
    relate(ZRV_COINCIDENT, p2, o);
    relate(ZRV_COINCIDENT, p2, t2);
    if (with_normal) {
      const Placed h = line(0.6, 0, 0.1, 1);
      relate(ZRV_COINCIDENT, p1, h);
      relate(ZRV_PERPENDICULAR, h, t1);
    }
    evaluate();
    EXPECT_EQ(rule_changes(), with_normal ? 1 : 0);
    EXPECT_GT(observer.passes, 0);
    clear();
  }
}

// Two circles between the same two parallel lines: the second's centre lies on the midline that
// runs through the first one's centre.
TEST_F(PointLineCircleRuleTest, CircleBetweenParallelTangentsCentredOnMidline) {
  const Placed o = circle(0, 0, 3);
  const Placed x = point(0.2, -0.1, true);
  const Placed a = line(0, 3.3, 1, 0, true);
  const Placed b = line(0, -2.5, 1, 0.08);
  const Placed mid = line(-1, 0.3, 1, -0.1);
  const Placed q = circle(9, 0.7, 2.6);
  relate(ZRV_CONCENTRIC, o, x);
  relate(ZRV_PARALLEL, b, a);
  relate(ZRV_PARALLEL, mid, a);
  relate(ZRV_COINCIDENT, x, mid);
  relate(ZRV_TANGENT, o, a);
  relate(ZRV_TANGENT, o, b);
  relate(ZRV_TANGENT, q, a);
  relate(ZRV_TANGENT, q, b);
  evaluate();
  EXPECT_EQ(rule_changes(), 1);
  EXPECT_NEAR(o.g->radius, std::fabs(3.3 - x.g->y), 1e-9);
  EXPECT_NEAR(q.g->radius, o.g->radius, 1e-9);
  EXPECT_NEAR(off_line(q.g->x, q.g->y, mid.g), 0.0, 1e-9);
  EXPECT_NEAR(off_line(q.g->x, q.g->y, a.g), q.g->radius, 1e-9);
  EXPECT_NEAR(off_line(q.g->x, q.g->y, b.g), q.g->radius, 1e-9);
}

// A line N touched by four circles: A and B also touch a second parallel N2 on their far side, C
// and D a third parallel N3, and lines K (through the centres of A and B) and K2 (through those of
// C and D) are parallel. Each pair sits in a strip, so K runs parallel to N; the rule adds that
// parallel once the tangencies of A (and of C) are seen to touch on opposite sides of the centre,
// from the positions the solve starts at. With N2 and N3 starting on the same side of the circles
// as N, the contacts are not opposite and nothing is added.
TEST_F(PointLineCircleRuleTest, CentreLineOfCirclesInTwoStripsRunsParallelToTheirCommonTangent) {
  struct Case {
    const char* name;
    double strip2;  // where N2 and N3 start, above N (across the circles) or just above it
    double strip3;
    bool added;
  };
  const Case cases[] = {{"far sides", 6.4, 9.7, true}, {"same side", 0.4, 0.6, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Placed n = line(0, 0, 1, 0.02);
    const Placed n2 = line(0, c.strip2, 1, -0.03);
    const Placed n3 = line(0, c.strip3, 1, 0.01);
    const Placed a = circle(0, 3.1, 2.9);
    const Placed b = circle(9, 2.8, 3.2);
    const Placed cc = circle(20, 5.2, 4.8);
    const Placed d = circle(33, 4.9, 5.1);
    const Placed xa = point(0.1, 3.0);
    const Placed xb = point(9.2, 2.9);
    const Placed xc = point(19.8, 5.1);
    const Placed xd = point(33.1, 5.0);
    const Placed k = line(0, 3.2, 1, -0.04);
    const Placed k2 = line(20, 5.3, 1, 0.05);
    relate(ZRV_PARALLEL, n2, n);
    relate(ZRV_PARALLEL, n3, n);
    for (const Placed* p : {&a, &b, &cc, &d}) relate(ZRV_TANGENT, *p, n);
    relate(ZRV_TANGENT, a, n2);
    relate(ZRV_TANGENT, b, n2);
    relate(ZRV_TANGENT, cc, n3);
    relate(ZRV_TANGENT, d, n3);
    relate(ZRV_CONCENTRIC, a, xa);
    relate(ZRV_CONCENTRIC, b, xb);
    relate(ZRV_CONCENTRIC, cc, xc);
    relate(ZRV_CONCENTRIC, d, xd);
    relate(ZRV_COINCIDENT, xa, k);
    relate(ZRV_COINCIDENT, xb, k);
    relate(ZRV_COINCIDENT, xc, k2);
    relate(ZRV_COINCIDENT, xd, k2);
    relate(ZRV_PARALLEL, k2, k);
    evaluate();
    if (c.added) {
      EXPECT_GE(rule_changes(), 1);
      // The solved figure: each circle touches its two lines, the centre lines run along the strips.
      const double width2 = off_line(n2.g->x, n2.g->y, n.g);
      EXPECT_NEAR(a.g->radius, width2 / 2, 1e-9);
      EXPECT_NEAR(b.g->radius, width2 / 2, 1e-9);
      for (const Placed* p : {&a, &b}) EXPECT_NEAR(off_line(p->g->x, p->g->y, n2.g), p->g->radius, 1e-9);
      for (const Placed* p : {&cc, &d}) EXPECT_NEAR(off_line(p->g->x, p->g->y, n3.g), p->g->radius, 1e-9);
      EXPECT_NEAR(std::fabs(k.g->dx * n.g->dy - k.g->dy * n.g->dx), 0.0, 1e-9);
      EXPECT_NEAR(off_line(b.g->x, b.g->y, k.g), 0.0, 1e-9);
    } else {
      EXPECT_EQ(rule_changes(), 0);
    }
    clear();
  }
}

// A fixed circle, a line L touching it at P and a line M through P perpendicular to L and through
// the fixed point F = (6, 8). M is the normal at P, so it runs through the centre: the main loop
// joins the centre to M once, the tail then releases P's incidence with M, which that join and the
// right angle imply, PRUNED. The figure solves from moved positions with P on M all the same.
TEST_F(PointLineCircleRuleTest, NormalAtTangentPointJoinedToCentre) {
  const Placed o = circle(0, 0, 3, true);
  const Placed f = point(6, 8, true);
  const Placed l = line(2.2, 2.0, 0.8, -0.7);
  const Placed p = point(1.7, 2.5);
  const Placed m = line(1.5, 2.1, 0.5, 0.9);
  relate(ZRV_TANGENT, o, l);
  relate(ZRV_COINCIDENT, p, o);
  relate(ZRV_COINCIDENT, p, l);
  relate(ZRV_PERPENDICULAR, m, l);
  ZRV2_d_node* const p_on_m = relate(ZRV_COINCIDENT, p, m);
  relate(ZRV_COINCIDENT, f, m);
  evaluate();
  EXPECT_EQ(rule_changes(), 1);
  EXPECT_EQ(observer.status(p_on_m), PRUNED);
  // P = (1.8, 2.4) where the line from the centre to F meets the circle.
  EXPECT_NEAR(p.g->x, 1.8, 1e-9);
  EXPECT_NEAR(p.g->y, 2.4, 1e-9);
  EXPECT_NEAR(off_line(0, 0, l.g), 3.0, 1e-9);
  EXPECT_NEAR(off_line(p.g->x, p.g->y, l.g), 0.0, 1e-9);
  EXPECT_NEAR(off_line(p.g->x, p.g->y, m.g), 0.0, 1e-9);
  EXPECT_NEAR(off_line(0, 0, m.g), 0.0, 1e-9);
  EXPECT_NEAR(l.g->dx * m.g->dx + l.g->dy * m.g->dy, 0.0, 1e-9);
}

// A NORMAL between a fixed circle and a line through F = (6, 8): its expansion (foot point, tangent
// line, right angle, foot on the line) is the figure above, so the join to the centre meets the
// NORMAL's own supports; the NORMAL stays solved and the line runs through the centre.
TEST_F(PointLineCircleRuleTest, NormalConstraintOfCircleSolvesThroughCentre) {
  const Placed o = circle(0, 0, 3, true);
  const Placed f = point(6, 8, true);
  const Placed m = line(1, 0.5, 0.5, 0.9);
  ZRV2_d_node* const normal = relate(ZRV_NORMAL, o, m);
  relate(ZRV_COINCIDENT, f, m);
  evaluate();
  EXPECT_EQ(ZRV_status_d(h, normal), D_SOLVED);
  EXPECT_NEAR(off_line(0, 0, m.g), 0.0, 1e-9);
  EXPECT_NEAR(off_line(6, 8, m.g), 0.0, 1e-9);
}

// A fixed circle with its centre X on the fixed line L1 (y = 0) and the diameter line L2 through X
// perpendicular to it; P and T, the diameter's ends, lie on L2 and the circle, and the lines M
// through P and W through T run parallel to L1 at one equal distance from it. M touches the circle
// at P and W at T: the rule adds those two TANGENTs in one pass, each with its help point on the
// circle where the end point stands when the rule runs, and adds nothing after.
TEST_F(PointLineCircleRuleTest, LinesAtDiameterEndsMadeTangentThere) {
  const Placed o = circle(0, 0, 2, true);
  const Placed x = point(0, 0, true);
  const Placed l1 = line(-1, 0, 1, 0, true);
  const Placed l2 = line(0.1, 1, 0.05, 1);
  const Placed p = point(0.2, 2.1);
  const Placed t = point(-0.1, -1.9);
  const Placed m = line(0.5, 2.2, 1, 0.04);
  const Placed w = line(0.5, -2.1, 1, -0.03);
  relate(ZRV_CONCENTRIC, o, x);
  relate(ZRV_COINCIDENT, x, l1);
  relate(ZRV_COINCIDENT, x, l2);
  relate(ZRV_PERPENDICULAR, l2, l1);
  for (const Placed* e : {&p, &t}) {
    relate(ZRV_COINCIDENT, *e, l2);
    relate(ZRV_COINCIDENT, *e, o);
  }
  relate(ZRV_COINCIDENT, p, m);
  relate(ZRV_COINCIDENT, t, w);
  relate(ZRV_PARALLEL, m, l1);
  relate(ZRV_PARALLEL, w, l1);
  EXPECT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), m.n, l1.n, w.n, l1.n), nullptr);
  // The circle's tangencies with a help point on it, read when the rule reports its change.
  struct Spy : zrv_test::PassObserver {
    int rule_ran(int position, int answer) override {
      if (position == kRule && answer != 0) {
        for (const zrv2_closure::Incidence& c : zrv2_closure::tangencies(circle)) {
          ZRV2_geometry* const on = c.link->owner_node()->geometry_object();
          ZRV2_dimension_data* const data = c.d->dimension_data();
          if (data == nullptr || data->has_help_point_on(on) == 0) continue;
          ZRV2_vector_2d at;
          data->help_point_position_on(at, on);
          contacts.push_back(at);
          lines.push_back(c.far);
        }
      }
      return PassObserver::rule_ran(position, answer);
    }
    ZRV2_g_node* circle = nullptr;
    std::vector<ZRV2_vector_2d> contacts;
    std::vector<ZRV2_g_node*> lines;
  } spy;
  spy.circle = o.n;
  h->manager->root_system->prune_observer = &spy;
  evaluate();
  h->manager->root_system->prune_observer = &observer;
  EXPECT_EQ(spy.changes[kRule], 1);
  ASSERT_EQ(spy.contacts.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const bool at_p = spy.lines[i] == m.n;
    EXPECT_TRUE(at_p || spy.lines[i] == w.n);
    EXPECT_NEAR(spy.contacts[i].x, at_p ? 0.2 : -0.1, 1e-9);
    EXPECT_NEAR(spy.contacts[i].y, at_p ? 2.1 : -1.9, 1e-9);
  }
}

// The mirror image Y of a circle's centre X about an axis A, with a line Z through Y parallel to A
// and tangent to the circle: Z lies twice X's distance from A away from X, which is the radius, so
// Y (at that same distance from X) lies on the circle; its given incidence is released PRUNED and
// the figure solves with Y on the circle. With Z not made parallel to A nothing follows.
TEST_F(PointLineCircleRuleTest, MirroredCentreOnATangentParallelToTheAxisLiesOnTheCircle) {
  for (const bool parallel : {true, false}) {
    SCOPED_TRACE(parallel ? "tangent parallel to the axis" : "tangent free");
    const Placed o = circle(0, 0, 4, true);
    const Placed x = point(0.1, -0.1);
    const Placed base = line(0, -9, 1, 0, true);
    const Placed a = line(0.2, 2.1, 1, 0.05);
    const Placed y = point(0.1, 3.9);
    const Placed z = line(-0.3, 4.1, 1, -0.04);
    relate(ZRV_CONCENTRIC, x, o);
    relate(ZRV_PARALLEL, a, base);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, x.g, y.g), x.n, y.n, a.n), nullptr);
    relate(ZRV_COINCIDENT, y, z);
    if (parallel) relate(ZRV_PARALLEL, z, a);
    relate(ZRV_TANGENT, z, o);
    ZRV2_d_node* const y_on_o = relate(ZRV_COINCIDENT, y, o);
    evaluate();
    EXPECT_EQ(observer.status(y_on_o) == PRUNED, parallel);
    if (parallel) {
      EXPECT_EQ(ZRV_status_d(h, y_on_o), D_SOLVED);
      // Measured: Y on the circle, Y the mirror of the centre about A, Z through Y touching it.
      EXPECT_NEAR(off_circle(y.g, o.g), 0.0, 1e-9);
      EXPECT_NEAR(off_line(0, 0, a.g), off_line(y.g->x, y.g->y, a.g), 1e-9);
      EXPECT_NEAR(std::fabs((y.g->x * a.g->dx + y.g->y * a.g->dy)), 0.0, 1e-9);
      EXPECT_NEAR(off_line(0, 0, z.g), 4.0, 1e-9);
      EXPECT_NEAR(off_line(y.g->x, y.g->y, z.g), 0.0, 1e-9);
    }
    clear();
  }
}
