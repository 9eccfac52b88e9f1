// Tangencies to concentric circles that equality groups leave with nothing to add: the pass releases
// the TANGENT only where the figure already places the line on the circle, and the model without it
// still solves with the line touching the circle. Models are built through the ZRV_ interface.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "prune/over_definition_rules.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class ConcentricTangentRulesTest : public ::testing::Test {
 protected:
  ConcentricTangentRulesTest() {
    h = new (memory) ZRV_dimension_system(1e-8, 1000.0, nullptr);
    app.register_with(h);
  }
  ~ConcentricTangentRulesTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_idimension_system* root() const { return h->manager->root_system; }

  struct Node {
    FakeGeometry* owner;
    ZRV2_g_node* node;
  };
  Node point(double x, double y, bool fixed = false) { return add(app.add_point(x, y), fixed); }
  Node line(double px, double py, double dx, double dy, bool fixed = false) {
    const double n = std::hypot(dx, dy);
    return add(app.add_line(px, py, dx / n, dy / n), fixed);
  }
  Node circle(double cx, double cy, double r, bool fixed = false) { return add(app.add_circle(cx, cy, r), fixed); }
  Node add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h, n);
    all.push_back(n);
    return {g, n};
  }
  ZRV2_d_node* join(int kind, Node a, Node b, double value = 0.0) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(kind, value, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  ZRV2_d_node* equal_distances(Node a, Node b, Node c, Node d) {
    ZRV2_d_node* const e =
        ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a.owner, b.owner), a.node, b.node, c.node, d.node);
    EXPECT_NE(e, nullptr);
    return e;
  }
  // The counts by kind (fresh for every case of a table) and the analysis set-up (equality groups
  // among others), then the over-definition pass.
  void set_up() {
    root()->counts.reset();
    root()->d_list.for_each_flat([](ZRV2_v_node* v) { v->reset_for_evaluation(0); });
    root()->prepare_resolution_lists();
    zrv2_analysis_setup(root());
  }
  void set_up_and_prune() {
    set_up();
    root()->prune_overconstrained(0);
  }
  // The same set-up with the classes numbered as the over-definition loop leaves them, then the two
  // passes alone; their answer.
  int run_passes_alone() {
    set_up();
    root()->set_next_identity_class(root()->renumber_identity_classes());
    int first = 0, second = 0, third = 0;
    root()->number_geometry_classes(0, &first, &second, &third);
    return zrv2_prune_circle_point_passes(&root()->unknown_list);
  }
  void erase_all() {
    for (auto it = all.rbegin(); it != all.rend(); ++it) ZRV_erase_g(h, *it);
    all.clear();
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE); }
  static bool released(const ZRV2_s_node* n) { return n->status == PRUNED || n->status == REDUNDANT; }

  // Distance from the circle's centre to the line, less the radius.
  static double tangency_gap(const FakeGeometry* c, const FakeGeometry* l) {
    const double along = (c->x - l->x) * l->dx + (c->y - l->y) * l->dy;
    const double fx = l->x + along * l->dx - c->x, fy = l->y + along * l->dy - c->y;
    return std::hypot(fx, fy) - std::fabs(c->radius);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> all;
};

// Circle C0 (radius 5) with a tangent S at its point p; H concentric at the gap 2, equal through a
// group to the radius of F, centred at p. A line N parallel to S and tangent to H passes through a
// point J of F and of H (where F touches H): N touches H without its TANGENT. Each change below
// takes a premise away and the TANGENT is what holds N: J on F alone (N's distance from the centre
// is then free), no group between the gap and F's radius, S touching C0 away from p.
TEST_F(ConcentricTangentRulesTest, TangentThroughTouchingPointOfEqualGapCircle) {
  enum Change { kNone, kJOnFAlone, kNoGroup, kSAwayFromP };
  struct Case {
    const char* name;
    Change change;
    bool released;
  };
  const Case cases[] = {{"as drawn", kNone, true},
                        {"J on F alone", kJOnFAlone, false},
                        {"gap and radius in no group", kNoGroup, false},
                        {"S touches C0 away from p", kSAwayFromP, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node c0 = circle(0, 0, 5, true);
    const Node hh = circle(0.1, -0.1, 7.2);
    const Node f = circle(0.2, 5.1, 1.9);
    const Node p = point(0.1, 5.05);
    const Node j = point(0.05, 7.1);
    const Node s = line(-3, 5.02, 1, 0.01);
    const Node n = line(2, 7.1, 1, -0.02);
    join(ZRV_CONCENTRIC, c0, hh);
    join(ZRV_COINCIDENT, p, c0);
    if (c.change != kSAwayFromP) join(ZRV_COINCIDENT, p, s);
    join(ZRV_TANGENT, s, c0);
    join(ZRV_CONCENTRIC, p, f);
    join(ZRV_DISTANCE, c0, hh, 2.0);
    if (c.change == kNoGroup) join(ZRV_DISTANCE, f, p, 2.0);
    else equal_distances(hh, c0, f, p);
    join(ZRV_COINCIDENT, j, f);
    if (c.change != kJOnFAlone) join(ZRV_COINCIDENT, j, hh);
    join(ZRV_COINCIDENT, j, n);
    join(ZRV_PARALLEL, s, n);
    ZRV2_d_node* const n_on_h = join(ZRV_TANGENT, n, hh);
    EXPECT_EQ(run_passes_alone(), c.released ? 1 : 0);
    EXPECT_EQ(n_on_h->status == PRUNED, c.released);
    set_up_and_prune();
    EXPECT_EQ(released(n_on_h), c.released);
    if (c.released) {
      // The rest solves from the moved start, and N still touches H.
      evaluate();
      EXPECT_NEAR(tangency_gap(hh.owner, n.owner), 0.0, 1e-6);
      EXPECT_NEAR(tangency_gap(c0.owner, s.owner), 0.0, 1e-6);
      EXPECT_NEAR(hh.owner->radius, 7.0, 1e-6);
    }
    erase_all();
  }
}

// Circle C0 (radius 5, fixed) with tangent E (free: a TANGENT between two fixed geometries is no link); W concentric at
// gap 2 holds a point P on the line A at E's distance 2 (the gap's group); B centred at P with radius 1 touches D
// (concentric, gap 1 to W, the radius's group) at Q; the line L through Q parallel to E touches D, its TANGENT adds
// nothing. Each change takes a premise away and the TANGENT stays: L not held parallel to E (its direction is free),
// B's radius in no group with D's gap, A's distance to E in no group with C0's gap to W.
TEST_F(ConcentricTangentRulesTest, TangentAtTouchingPointOfCentredCircle) {
  enum Change { kNone, kLFree, kRadiusAlone, kLineDistanceAlone };
  struct Case {
    const char* name;
    Change change;
    bool released;
  };
  const Case cases[] = {{"as drawn", kNone, true},
                        {"L not parallel to E", kLFree, false},
                        {"B's radius in no group", kRadiusAlone, false},
                        {"A's distance to E in no group", kLineDistanceAlone, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node c0 = circle(0, 0, 5, true);
    const Node e = line(-4, 5.1, 1, 0.02);
    const Node w = circle(0.1, 0.05, 6.9);
    const Node d = circle(-0.1, 0.1, 8.1);
    const Node b = circle(0.1, 7.1, 1.1);
    const Node p = point(0.05, 6.95);
    const Node q = point(0.02, 8.05);
    const Node a = line(1, 7.02, 1, 0.02);
    const Node l = line(-1, 8.1, 1, 0.01);
    join(ZRV_TANGENT, e, c0);
    join(ZRV_CONCENTRIC, c0, w);
    join(ZRV_CONCENTRIC, w, d);
    join(ZRV_DISTANCE, c0, w, 2.0);
    if (c.change == kLineDistanceAlone) join(ZRV_DISTANCE, a, e, 2.0);
    else equal_distances(c0, w, a, e);
    join(ZRV_COINCIDENT, p, w);
    join(ZRV_COINCIDENT, p, a);
    join(ZRV_PARALLEL, a, e);
    join(ZRV_CONCENTRIC, p, b);
    join(ZRV_DISTANCE, p, b, 1.0);
    if (c.change == kRadiusAlone) join(ZRV_DISTANCE, d, w, 1.0);
    else equal_distances(p, b, d, w);
    join(ZRV_COINCIDENT, q, b);
    join(ZRV_COINCIDENT, q, d);
    join(ZRV_COINCIDENT, q, l);
    if (c.change != kLFree) join(ZRV_PARALLEL, l, e);
    ZRV2_d_node* const l_on_d = join(ZRV_TANGENT, l, d);
    EXPECT_EQ(run_passes_alone(), c.released ? 1 : 0);
    EXPECT_EQ(l_on_d->status == PRUNED, c.released);
    if (c.released) {
      evaluate();
      EXPECT_NEAR(tangency_gap(d.owner, l.owner), 0.0, 1e-6);
      EXPECT_NEAR(d.owner->radius, 8.0, 1e-6);
    }
    erase_all();
  }
}

// The figure of the test above with C0 in D's place (B's radius in the gap's own group, so B touches
// C0 at Q and L, through Q parallel to E, touches C0). C0's concentric group then holds one circle
// besides C0, and the first pass looks at W only while at least three members of the group may be
// circles: with C0 and W alone it does not, nor with a point of the group met before W (it leaves
// two); a point met after W keeps the count at three when W is looked at. The pass runs at all only
// in a model of four circles or more. The figure only shows the
// count (L falls on E, and the solver does not place the rest from these starts with or without the
// TANGENT); the two tests above solve theirs.
TEST_F(ConcentricTangentRulesTest, FirstPassNeedsThreeMembersThatMayBeCircles) {
  enum Centre { kNoCentre, kCentreBeforeW, kCentreAfterW };
  struct Case {
    const char* name;
    Centre centre;
    bool fourth_circle;
    bool released;
  };
  const Case cases[] = {{"C0 and W alone", kNoCentre, true, false},
                        {"centre point met before W", kCentreBeforeW, true, false},
                        {"centre point met after W", kCentreAfterW, true, true},
                        {"three circles in the model", kCentreAfterW, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node c0 = circle(0, 0, 5);
    const Node e = line(-4, 5.1, 1, 0.02);
    const Node w = circle(0.1, 0.05, 6.9);
    const Node b = circle(0.1, 7.1, 2.1);
    const Node p = point(0.05, 6.95);
    const Node q = point(0.02, 5.05);
    const Node a = line(1, 7.02, 1, 0.02);
    const Node l = line(-1, 4.9, 1, 0.01);
    if (c.fourth_circle) circle(20, 20, 1);  // the first pass runs in models of four circles or more
    const Node centre = point(0.01, -0.02);
    join(ZRV_TANGENT, e, c0);
    // The group is gathered along the CONCENTRIC chain from C0: C0, W, centre or C0, centre, W.
    if (c.centre == kCentreBeforeW) {
      join(ZRV_CONCENTRIC, c0, centre);
      join(ZRV_CONCENTRIC, centre, w);
    } else {
      join(ZRV_CONCENTRIC, c0, w);
      if (c.centre == kCentreAfterW) join(ZRV_CONCENTRIC, w, centre);
    }
    join(ZRV_DISTANCE, c0, w, 2.0);
    equal_distances(c0, w, a, e);
    join(ZRV_COINCIDENT, p, w);
    join(ZRV_COINCIDENT, p, a);
    join(ZRV_PARALLEL, a, e);
    join(ZRV_CONCENTRIC, p, b);
    equal_distances(c0, w, p, b);
    join(ZRV_COINCIDENT, q, b);
    join(ZRV_COINCIDENT, q, c0);
    join(ZRV_COINCIDENT, q, l);
    join(ZRV_PARALLEL, l, e);
    ZRV2_d_node* const l_on_c0 = join(ZRV_TANGENT, l, c0);
    EXPECT_EQ(run_passes_alone(), c.released ? 1 : 0);
    EXPECT_EQ(l_on_c0->status == PRUNED, c.released);
    erase_all();
  }
}

}  // namespace
