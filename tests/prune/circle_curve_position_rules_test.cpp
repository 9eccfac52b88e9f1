// Position rules of circles, curves, tangency points and sets, on sketches built through the ZRV_
// interface from moved starts. The rules run in the over-definition tail right before prune by
// positions, by kind for every geometry in list order; a test checks what the rules themselves
// released, that nothing else went in the whole pass, and, where the implied constraint was
// released, that the sketch still solves by measurements made here. Near misses release nothing.
// Rules that need help points on curves, which the solver makes only while it solves, are tested on
// prepared models with the help points laid by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <vector>

#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/pattern_model_fixture.h"
#include "prune/position_circle_curve_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

double off_line(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx);
}
double between(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }
double cross_of(const FakeGeometry* a, const FakeGeometry* b) { return a->dx * b->dy - a->dy * b->dx; }

// Runs the rules under test in the tail right before prune by positions (which runs them too: what
// they release here is gone by then) and notes which watched constraints they released (those
// released before are not theirs).
class RuleHook : public ZRV2_prune_observer {
 public:
  int rule_ran(int position, int answer) override {
    if (position == zrv2_tail_position(48) && run) {
      std::set<ZRV2_d_node*> before;
      for (ZRV2_d_node* d : watched)
        if (is_released(d)) before.insert(d);
      run();
      ++runs;
      for (ZRV2_d_node* d : watched)
        if (is_released(d) && before.count(d) == 0) released.insert(d);
    }
    return inner != nullptr ? inner->rule_ran(position, answer) : answer;
  }
  static bool is_released(ZRV2_d_node* d) { return d->status == PRUNED || d->status == REDUNDANT; }

  ZRV2_prune_observer* inner = nullptr;
  std::function<void()> run;
  std::vector<ZRV2_d_node*> watched;
  std::set<ZRV2_d_node*> released;
  int runs = 0;
};

class CirclePositionRuleTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    PruneSketch::SetUp();
    hook.inner = &observer;
    hook.run = [this] { run_circle_rules(); };
    h->manager->root_system->prune_observer = &hook;
  }
  // The rules by geometry kind, for every geometry of the sketch in list order: the seven circle
  // rules in their order, the ellipse rule, the curve rule for other curves.
  void run_circle_rules() {
    for (ZRV2_g_node* n : nodes) {
      if (n->kind() == kGKindEllipse) zrv2_ellipse_rule_mirrored_contact_points(n);
      if (n->kind() == kGKindSpline || n->kind() == kGKindParametric || n->kind() == kGKindConic)
        zrv2_curve_rule_mirrored_tangency_point(n);
      if (n->kind() != kGKindCircle && n->kind() != kGKindFixedRadiusCircle) continue;
      zrv2_circle_rule_equal_touching_circles(n);
      zrv2_circle_rule_tangent_curve_pairs(n);
      zrv2_circle_rule_equal_circles_on_tangent_line(n);
      zrv2_circle_rule_common_tangent_centre_line(n);
      zrv2_circle_rule_normal_at_contact(n);
      zrv2_circle_rule_midline_between_tangents(n);
      zrv2_circle_rule_mirrored_contact_points(n);
    }
  }
  ZRV2_d_node* c(int type, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, double v = 0.0) {
    ZRV2_d_node* const d = constrain(type, v, a, na, b, nb);
    if (d != nullptr) hook.watched.push_back(d);
    return d;
  }
  void radius(FakeGeometry* g, ZRV2_g_node* n, double r) {
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, r, g), n), nullptr);
  }
  // Exactly the given constraints were released by the rules under test.
  void expect_released_by_rules(std::initializer_list<ZRV2_d_node*> expected) {
    EXPECT_GE(hook.runs, 1);
    EXPECT_EQ(hook.released, std::set<ZRV2_d_node*>(expected));
  }
  void expect_one_of_released_by_rules(ZRV2_d_node* first, ZRV2_d_node* second) {
    EXPECT_GE(hook.runs, 1);
    ASSERT_EQ(hook.released.size(), 1u);
    EXPECT_TRUE(hook.released.count(first) + hook.released.count(second) == 1);
  }
  // No rule of the whole pass released a constraint the rules under test did not release.
  void expect_nothing_else_released() {
    for (ZRV2_d_node* d : hook.watched) {
      if (hook.released.count(d) == 0) {
        EXPECT_FALSE(observer.released(d)) << "status " << observer.status(d);
      }
    }
  }

  RuleHook hook;
};

// ---- normal to a tangent at a fixed contact point ----

class PositionNormalAtContactTest : public CirclePositionRuleTest {
 protected:
  // L fixed along the x axis, a fixed point on L (or `lift` above it), circle K with centre point
  // Kc on a line M through a fixed point Q, perpendicular to L.
  void build(double lift, double qx, double qy, bool with_radius) {
    l = app.add_line(0, 0, 1, 0);
    pt = app.add_point(3, lift);
    q = app.add_point(qx, qy);
    k = app.add_circle(3.2, 2.3, 2.1);
    kc = app.add_point(3.1, 2.2);
    m = app.add_line(qx + 0.1, qy - 1.0, 0.05, 1);
    nl = add(l, true);
    npt = add(pt, true);
    nq = add(q, true);
    nk = add(k);
    nkc = add(kc);
    nm = add(m);
    tangent = c(ZRV_TANGENT, l, nl, k, nk);
    on_k = c(ZRV_COINCIDENT, pt, npt, k, nk);
    c(ZRV_CONCENTRIC, kc, nkc, k, nk);
    centre_on_m = c(ZRV_COINCIDENT, kc, nkc, m, nm);
    c(ZRV_PERPENDICULAR, m, nm, l, nl);
    c(ZRV_COINCIDENT, q, nq, m, nm);
    if (with_radius) radius(k, nk, 2.0);
  }
  FakeGeometry *l = nullptr, *pt = nullptr, *q = nullptr, *k = nullptr, *kc = nullptr, *m = nullptr;
  ZRV2_g_node *nl = nullptr, *npt = nullptr, *nq = nullptr, *nk = nullptr, *nkc = nullptr, *nm = nullptr;
  ZRV2_d_node *tangent = nullptr, *on_k = nullptr, *centre_on_m = nullptr;
};

TEST_F(PositionNormalAtContactTest, CentreOnTheNormalThroughTheContactGoes) {
  // M through a second fixed point below the contact: the normal of L at (3, 0).
  build(0.0, 3.0, -4.0, true);
  evaluate();
  expect_released_by_rules({centre_on_m});
  expect_nothing_else_released();
  // Solved: K touches L at the fixed point, its centre on M, radius 2.
  EXPECT_NEAR(k->radius, 2.0, kTol);
  EXPECT_NEAR(off_line(k, l), k->radius, kTol);
  EXPECT_NEAR(between(k, pt), k->radius, kTol);
  EXPECT_NEAR(off_line(kc, m), 0.0, kTol);
  EXPECT_NEAR(between(kc, k), 0.0, kTol);
  EXPECT_NEAR(std::fabs(cross_of(m, l)), 1.0, kTol);
}

TEST_F(PositionNormalAtContactTest, PointOffTheTangentReleasesNothing) {
  // The fixed point lies half a unit above L: it is no contact point, the centre line is needed.
  build(0.5, 3.0, 5.0, false);
  evaluate();
  expect_released_by_rules({});
  expect_nothing_else_released();
  EXPECT_NEAR(off_line(k, l), k->radius, kTol);
  EXPECT_NEAR(between(k, pt), k->radius, kTol);
  EXPECT_NEAR(off_line(kc, m), 0.0, kTol);
  EXPECT_NEAR(k->radius, 0.25, kTol);
}

TEST_F(PositionNormalAtContactTest, NormalAwayFromTheContactReleasesNothing) {
  // M through (4, 5), one unit beside the contact's normal: nothing is implied (and the sketch
  // cannot hold, which the rules must leave to the solver).
  build(0.0, 4.0, 5.0, false);
  evaluate();
  expect_released_by_rules({});
  expect_nothing_else_released();
}

// ---- mid-line between two parallel tangents ----

class PositionMidlineTest : public CirclePositionRuleTest {
 protected:
  // L1 fixed (x axis), L2 through a fixed point (0, 4) parallel to L1, the centre line h through a
  // fixed point (1, mid) parallel to L1; circle K touches L1 and L2 with its centre point on h.
  void build(double mid) {
    l1 = app.add_line(0, 0, 1, 0);
    f2 = app.add_point(0, 4);
    l2 = app.add_line(0, 4.2, 1, 0.03);
    f3 = app.add_point(1, mid);
    hl = app.add_line(0, mid + 0.1, 1, -0.02);
    k = app.add_circle(5.3, 1.8, 1.7);
    kc = app.add_point(5.2, 1.9);
    nl1 = add(l1, true);
    nf2 = add(f2, true);
    nl2 = add(l2);
    nf3 = add(f3, true);
    nh = add(hl);
    nk = add(k);
    nkc = add(kc);
    c(ZRV_COINCIDENT, f2, nf2, l2, nl2);
    c(ZRV_PARALLEL, l2, nl2, l1, nl1);
    c(ZRV_COINCIDENT, f3, nf3, hl, nh);
    c(ZRV_PARALLEL, hl, nh, l1, nl1);
    c(ZRV_CONCENTRIC, kc, nkc, k, nk);
    t1 = c(ZRV_TANGENT, l1, nl1, k, nk);
    t2 = c(ZRV_TANGENT, l2, nl2, k, nk);
    centre_on_h = c(ZRV_COINCIDENT, kc, nkc, hl, nh);
  }
  // A fresh sketch for the next case, with a mirror axis through a fixed point perpendicular to L1.
  void rebuild(double mid) {
    clear();
    hook.watched.clear();
    hook.released.clear();
    hook.runs = 0;
    build(mid);
    FakeGeometry* const o = app.add_point(0, 0);
    axis = app.add_line(0, 0.1, 0.02, 1);
    ZRV2_g_node* const no = add(o, true);
    naxis = add(axis);
    c(ZRV_COINCIDENT, o, no, axis, naxis);
    c(ZRV_PERPENDICULAR, axis, naxis, l1, nl1);
  }
  FakeGeometry *l1 = nullptr, *f2 = nullptr, *l2 = nullptr, *f3 = nullptr, *hl = nullptr, *k = nullptr, *kc = nullptr;
  FakeGeometry* axis = nullptr;
  ZRV2_g_node *nl1 = nullptr, *nf2 = nullptr, *nl2 = nullptr, *nf3 = nullptr, *nh = nullptr, *nk = nullptr,
              *nkc = nullptr, *naxis = nullptr;
  ZRV2_d_node *t1 = nullptr, *t2 = nullptr, *centre_on_h = nullptr;
};

TEST_F(PositionMidlineTest, SecondTangencyGoesWhenTheCentreLineIsMidway) {
  build(2.0);
  evaluate();
  expect_one_of_released_by_rules(t1, t2);
  expect_nothing_else_released();
  EXPECT_NEAR(k->radius, 2.0, kTol);
  EXPECT_NEAR(off_line(k, l1), k->radius, kTol);
  EXPECT_NEAR(off_line(k, l2), k->radius, kTol);
  EXPECT_NEAR(off_line(kc, hl), 0.0, kTol);
  EXPECT_NEAR(std::fabs(cross_of(l2, l1)), 0.0, kTol);
}

TEST_F(PositionMidlineTest, CentreLineOffTheMiddleKeepsBothTangencies) {
  build(2.5);
  evaluate();
  expect_released_by_rules({});
  expect_nothing_else_released();
}

// The second tangency is already gone when the rule runs; the centre point's mirror image about an
// axis perpendicular to L1 is the centre of circle M that touches L2. With M of K's radius class
// M's TANGENT to L2 stands in for the gone one and is released; of another radius class it stays.
TEST_F(PositionMidlineTest, MirroredEqualCircleStandsInForAReleasedSecondTangency) {
  for (const bool equal : {true, false}) {
    SCOPED_TRACE(equal ? "mirrored circle of equal radius" : "mirrored circle of another radius");
    rebuild(2.0);
    FakeGeometry* const m = app.add_circle(-5.2, 1.9, equal ? 1.9 : 1.4);
    FakeGeometry* const mc = app.add_point(-5.3, 1.8);
    ZRV2_g_node* const nm = add(m);
    ZRV2_g_node* const nmc = add(mc);
    c(ZRV_CONCENTRIC, mc, nmc, m, nm);
    if (equal) c(ZRV_EQUAL_RADIUS, m, nm, k, nk);
    ZRV2_d_node* const tm = c(ZRV_TANGENT, l2, nl2, m, nm);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, kc, mc), nkc, nmc, naxis), nullptr);
    bool open_before = false;
    hook.run = [&] {
      open_before = !RuleHook::is_released(t1) && !RuleHook::is_released(t2) && !RuleHook::is_released(tm);
      t2->release_with_status(PRUNED);
      zrv2_circle_rule_midline_between_tangents(nk);
    };
    evaluate();
    EXPECT_TRUE(open_before);
    if (equal) expect_released_by_rules({t2, tm});
    else expect_released_by_rules({t2});
    hook.run = [this] { run_circle_rules(); };
  }
}

// The centre's incidence with the centre line h is already gone when the rule runs. Its mirror image
// about an axis perpendicular to L1 lying on h stands in for it: the centre line still shows that the
// second tangency is implied, and it goes. With the image off h the gone incidence is not used.
TEST_F(PositionMidlineTest, MirroredCentreOnTheCentreLineStandsInForAReleasedIncidence) {
  for (const bool image_on_h : {true, false}) {
    SCOPED_TRACE(image_on_h ? "mirror image on h" : "mirror image off h");
    rebuild(2.0);
    FakeGeometry* const mc = app.add_point(-5.3, image_on_h ? 2.05 : 3.4);
    ZRV2_g_node* const nmc = add(mc);
    if (image_on_h) c(ZRV_COINCIDENT, mc, nmc, hl, nh);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, kc, mc), nkc, nmc, naxis), nullptr);
    hook.run = [&] {
      centre_on_h->release_with_status(PRUNED);
      zrv2_circle_rule_midline_between_tangents(nk);
    };
    evaluate();
    EXPECT_TRUE(RuleHook::is_released(centre_on_h));
    const std::size_t tangencies = hook.released.count(t1) + hook.released.count(t2);
    EXPECT_EQ(tangencies, image_on_h ? 1u : 0u);
    hook.run = [this] { run_circle_rules(); };
  }
}

// ---- two fixed points mirrored about a fixed line through the centre ----

class PositionMirroredContactsTest : public CirclePositionRuleTest {
 protected:
  // Axis X fixed (the y axis) through K's centre point (unless `axis_on_circle`: the test lays a link
  // of K's own); fixed points A and B on K.
  void build(double bx, double by, bool axis_fixed, bool with_radius, bool axis_on_circle = false) {
    x = app.add_line(0, 0, 0, 1);
    a = app.add_point(-3, 4);
    b = app.add_point(bx, by);
    k = app.add_circle(0.3, 0.2, 4.8);
    kc = app.add_point(0.2, 0.3);
    nx = add(x, axis_fixed);
    na = add(a, true);
    nb = add(b, true);
    nk = add(k);
    nkc = add(kc);
    on_a = c(ZRV_COINCIDENT, a, na, k, nk);
    on_b = c(ZRV_COINCIDENT, b, nb, k, nk);
    c(ZRV_CONCENTRIC, kc, nkc, k, nk);
    if (!axis_on_circle) {
      c(ZRV_COINCIDENT, kc, nkc, x, nx);
    } else {
      // The axis joins the circle's sketch through a fixed point on both, the circle's lowest.
      FakeGeometry* const f = app.add_point(0, -5);
      ZRV2_g_node* const nf = add(f, true);
      c(ZRV_COINCIDENT, f, nf, x, nx);
      c(ZRV_COINCIDENT, f, nf, k, nk);
    }
    if (with_radius) radius(k, nk, 5.0);
  }
  FakeGeometry *x = nullptr, *a = nullptr, *b = nullptr, *k = nullptr, *kc = nullptr;
  ZRV2_g_node *nx = nullptr, *na = nullptr, *nb = nullptr, *nk = nullptr, *nkc = nullptr;
  ZRV2_d_node *on_a = nullptr, *on_b = nullptr;
};

TEST_F(PositionMirroredContactsTest, OneOfTheMirroredPointsGoes) {
  build(3.0, 4.0, true, true);
  evaluate();
  expect_one_of_released_by_rules(on_a, on_b);
  expect_nothing_else_released();
  EXPECT_NEAR(k->radius, 5.0, kTol);
  EXPECT_NEAR(between(k, a), 5.0, kTol);
  EXPECT_NEAR(between(k, b), 5.0, kTol);
  EXPECT_NEAR(k->x, 0.0, kTol);
  EXPECT_NEAR(between(kc, k), 0.0, kTol);
}

// The axis is one of K's own COINCIDENT links, not its centre point's: it is read the same way. The
// host cannot join a circle and a line so; the solver's own link is laid just before the rules run
// and taken out after them (A, B and the radius already put the centre on the axis). The third fixed
// point on K, on the axis, has no image and stays.
TEST_F(PositionMirroredContactsTest, AxisAmongTheCirclesOwnLinksReleasesOneOfThePoints) {
  build(3.0, 4.0, true, true, true);
  ZRV2_d_node* axis_link = nullptr;
  hook.run = [this, &axis_link] {
    axis_link = nk->new_constraint(nx, COINCIDENT, &h->manager->root_system->internal_d_list, nullptr, 1, nullptr);
    if (axis_link == nullptr) return;
    axis_link->reset_for_evaluation(0);
    run_circle_rules();
    axis_link->release_with_status(PRUNED);
  };
  evaluate();
  ASSERT_NE(axis_link, nullptr);
  expect_one_of_released_by_rules(on_a, on_b);
  expect_nothing_else_released();
  EXPECT_NEAR(between(k, a), 5.0, kTol);
  EXPECT_NEAR(between(k, b), 5.0, kTol);
  EXPECT_NEAR(k->x, 0.0, kTol);
}

TEST_F(PositionMirroredContactsTest, PointsNotMirroredReleaseNothing) {
  build(3.0, 4.5, true, false);
  evaluate();
  expect_released_by_rules({});
  expect_nothing_else_released();
  EXPECT_NEAR(between(k, a), k->radius, kTol);
  EXPECT_NEAR(between(k, b), k->radius, kTol);
  EXPECT_NEAR(k->x, 0.0, kTol);
}

TEST_F(PositionMirroredContactsTest, TwoFixedGeometriesAreNotEnough) {
  // The axis is free: only A and B are fixed.
  build(3.0, 4.0, false, false);
  evaluate();
  expect_released_by_rules({});
  expect_nothing_else_released();
}

// ---- equal circles on one tangent line of fixed direction ----

class PositionEqualCirclesOnTangentTest : public CirclePositionRuleTest {
 protected:
  // K centred on fixed P1 (0, 0), C2 centred on fixed P2, equal radii, both touching L, which is
  // parallel to the fixed line F.
  // `c2_above` draws C2 on the far side of L from K (its centre still held at P2).
  void build(double p2x, double p2y, bool with_radius, bool c2_above = false) {
    f = app.add_line(0, -5, 1, 0);
    p1 = app.add_point(0, 0);
    p2 = app.add_point(p2x, p2y);
    k = app.add_circle(0.2, 0.1, 1.8);
    c2 = c2_above ? app.add_circle(p2x - 0.2, p2y + 4.6, 2.1) : app.add_circle(p2x - 0.2, p2y + 0.2, 2.1);
    l = app.add_line(0, 2.3, 1, 0.02);
    nf = add(f, true);
    np1 = add(p1, true);
    np2 = add(p2, true);
    nk = add(k);
    nc2 = add(c2);
    nl = add(l);
    c(ZRV_CONCENTRIC, p1, np1, k, nk);
    c(ZRV_CONCENTRIC, p2, np2, c2, nc2);
    c(ZRV_EQUAL_RADIUS, k, nk, c2, nc2);
    c(ZRV_PARALLEL, l, nl, f, nf);
    on_k = c(ZRV_TANGENT, l, nl, k, nk);
    on_c2 = c(ZRV_TANGENT, l, nl, c2, nc2);
    if (with_radius) radius(k, nk, 2.0);
  }
  FakeGeometry *f = nullptr, *p1 = nullptr, *p2 = nullptr, *k = nullptr, *c2 = nullptr, *l = nullptr;
  ZRV2_g_node *nf = nullptr, *np1 = nullptr, *np2 = nullptr, *nk = nullptr, *nc2 = nullptr, *nl = nullptr;
  ZRV2_d_node *on_k = nullptr, *on_c2 = nullptr;
};

TEST_F(PositionEqualCirclesOnTangentTest, TheOtherCirclesTangencyGoes) {
  build(10.0, 0.0, true);
  evaluate();
  expect_released_by_rules({on_c2});
  expect_nothing_else_released();
  EXPECT_NEAR(k->radius, 2.0, kTol);
  EXPECT_NEAR(c2->radius, 2.0, kTol);
  EXPECT_NEAR(off_line(k, l), k->radius, kTol);
  EXPECT_NEAR(off_line(c2, l), c2->radius, kTol);
  EXPECT_NEAR(std::fabs(cross_of(l, f)), 0.0, kTol);
}

// C2 drawn across L: the two contacts lie on opposite sides of the line through the drawn centres,
// so the second tangency says something of its own (which side) and is kept.
TEST_F(PositionEqualCirclesOnTangentTest, ContactsOnOppositeSidesReleaseNothing) {
  build(10.0, 0.0, true, true);
  evaluate();
  expect_released_by_rules({});
}

TEST_F(PositionEqualCirclesOnTangentTest, CentresNotOnAParallelReleaseNothing) {
  build(10.0, 3.0, false);
  evaluate();
  expect_released_by_rules({});
  expect_nothing_else_released();
  EXPECT_NEAR(k->radius, c2->radius, kTol);
  EXPECT_NEAR(off_line(k, l), k->radius, kTol);
  EXPECT_NEAR(off_line(c2, l), c2->radius, kTol);
  EXPECT_NEAR(k->radius, 1.5, kTol);
}

// ---- the line of centres of equal circles on a common tangent ----

class PositionCommonTangentTest : public CirclePositionRuleTest {
 protected:
  // F fixed (centre (0, 0), radius 2) touched at the fixed point X (2, 0) by circle b; N the common
  // tangent at X, perpendicular to the fixed x axis V; e, equal to b, touches N with its centre on a
  // fixed line y = 3; w through both centres, parallel to N. Without `n_square_to_v` nothing but X
  // holds N, so its neighbours cannot place it; N then starts where it touches F.
  void build(bool w_parallel_to_n, bool n_square_to_v = true) {
    f = app.add_circle(0, 0, 2);
    v = app.add_line(0, 0, 1, 0);
    x = app.add_point(2, 0);
    hl = app.add_line(0, 3, 1, 0);
    b = app.add_circle(3.2, 0.3, 1.2);
    bc = app.add_point(3.1, 0.2);
    n = n_square_to_v ? app.add_line(2.1, -1, 0.05, 1) : app.add_line(2, -1, 0, 1);
    e = app.add_circle(3.2, 3.1, 0.9);
    ce = app.add_point(3.3, 3.2);
    w = app.add_line(3.2, 0, 0.04, 1);
    nf = add(f, true);
    nv = add(v, true);
    nx = add(x, true);
    nh = add(hl, true);
    nb = add(b);
    nbc = add(bc);
    nn = add(n);
    ne = add(e);
    nce = add(ce);
    nw = add(w);
    c(ZRV_COINCIDENT, x, nx, f, nf);
    c(ZRV_CONCENTRIC, bc, nbc, b, nb);
    c(ZRV_TANGENT, f, nf, b, nb);
    c(ZRV_COINCIDENT, x, nx, b, nb);
    radius(b, nb, 1.0);
    c(ZRV_COINCIDENT, x, nx, n, nn);
    if (n_square_to_v) c(ZRV_PERPENDICULAR, n, nn, v, nv);
    c(ZRV_CONCENTRIC, ce, nce, e, ne);
    c(ZRV_TANGENT, n, nn, e, ne);
    c(ZRV_EQUAL_RADIUS, b, nb, e, ne);
    c(ZRV_COINCIDENT, ce, nce, hl, nh);
    bc_on_w = c(ZRV_COINCIDENT, bc, nbc, w, nw);
    c(ZRV_COINCIDENT, ce, nce, w, nw);
    if (w_parallel_to_n) c(ZRV_PARALLEL, w, nw, n, nn);
  }
  FakeGeometry *f = nullptr, *v = nullptr, *x = nullptr, *hl = nullptr, *b = nullptr, *bc = nullptr, *n = nullptr,
               *e = nullptr, *ce = nullptr, *w = nullptr;
  ZRV2_g_node *nf = nullptr, *nv = nullptr, *nx = nullptr, *nh = nullptr, *nb = nullptr, *nbc = nullptr, *nn = nullptr,
              *ne = nullptr, *nce = nullptr, *nw = nullptr;
  ZRV2_d_node* bc_on_w = nullptr;
};

TEST_F(PositionCommonTangentTest, FirstCentreOnTheLineOfCentresGoes) {
  build(true);
  evaluate();
  expect_released_by_rules({bc_on_w});
  expect_nothing_else_released();
  EXPECT_NEAR(b->radius, 1.0, kTol);
  EXPECT_NEAR(e->radius, 1.0, kTol);
  EXPECT_NEAR(between(b, f), 3.0, kTol);
  EXPECT_NEAR(between(b, x), 1.0, kTol);
  EXPECT_NEAR(off_line(e, n), 1.0, kTol);
  EXPECT_NEAR(off_line(x, n), 0.0, kTol);
  EXPECT_NEAR(std::fabs(cross_of(w, n)), 0.0, kTol);
  EXPECT_NEAR(off_line(ce, w), 0.0, kTol);
  // The released incidence holds all the same.
  EXPECT_NEAR(off_line(bc, w), 0.0, kTol);
}

TEST_F(PositionCommonTangentTest, LineOfCentresWithoutADirectionKeepsItsIncidences) {
  // Nothing fixes w's direction: the two centres need both incidences.
  build(false);
  evaluate();
  expect_released_by_rules({});
  expect_nothing_else_released();
}

TEST_F(PositionCommonTangentTest, CommonTangentItsNeighboursCannotPlaceIsSkipped) {
  build(true, false);
  evaluate();
  expect_released_by_rules({});
}

// ---- two fixed points on an ellipse mirrored about its axis ----

class PositionEllipseMirrorTest : public CirclePositionRuleTest {
 protected:
  void SetUp() override {
    zrv_test::install_ellipse_callbacks(app);
    CirclePositionRuleTest::SetUp();
  }
  void TearDown() override { zrv_test::ellipse_minor_radii().clear(); }
  // Ellipse E (drawn near major radius 4, minor 2) with its centre point Ec and a point X on the
  // fixed axis line A (the x axis), A parallel to E; fixed points Y and Z on E.
  void build(double zx, double zy) {
    a = app.add_line(0, 0, 1, 0);
    y = app.add_point(2, std::sqrt(3.0));
    z = app.add_point(zx, zy);
    e = app.add_line(0.2, 0.1, 1, 0.05);
    e->type = ZRV_ELLIPSE;
    e->radius = 4.2;
    zrv_test::ellipse_minor_radii()[e] = 1.9;
    ec = app.add_point(0.1, 0.2);
    px = app.add_point(4.1, 0.2);
    na = add(a, true);
    ny = add(y, true);
    nz = add(z, true);
    ne = add(e);
    nec = add(ec);
    nx = add(px);
    c(ZRV_CONCENTRIC, ec, nec, e, ne);
    c(ZRV_COINCIDENT, ec, nec, a, na);
    c(ZRV_PARALLEL, a, na, e, ne);
    c(ZRV_COINCIDENT, px, nx, a, na);
    c(ZRV_COINCIDENT, px, nx, e, ne);
    y_on_e = c(ZRV_COINCIDENT, y, ny, e, ne);
    z_on_e = c(ZRV_COINCIDENT, z, nz, e, ne);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_MAJOR_RADIUS, 4.0, e), ne), nullptr);
  }
  static double on_ellipse(const FakeGeometry* p, const FakeGeometry* el) {
    const double u = ((p->x - el->x) * el->dx + (p->y - el->y) * el->dy) / el->radius;
    const double v = (-(p->x - el->x) * el->dy + (p->y - el->y) * el->dx) / zrv_test::ellipse_minor_radii()[el];
    return std::hypot(u, v) - 1.0;
  }
  FakeGeometry *a = nullptr, *y = nullptr, *z = nullptr, *e = nullptr, *ec = nullptr, *px = nullptr;
  ZRV2_g_node *na = nullptr, *ny = nullptr, *nz = nullptr, *ne = nullptr, *nec = nullptr, *nx = nullptr;
  ZRV2_d_node *y_on_e = nullptr, *z_on_e = nullptr;
};

TEST_F(PositionEllipseMirrorTest, LaterOfTwoMirroredPointsGoes) {
  build(2, -std::sqrt(3.0));
  evaluate();
  expect_one_of_released_by_rules(y_on_e, z_on_e);
  expect_nothing_else_released();
  EXPECT_NEAR(e->radius, 4.0, kTol);
  EXPECT_NEAR(std::fabs(e->dy), 0.0, kTol);
  EXPECT_NEAR(e->y, 0.0, kTol);
  EXPECT_NEAR(on_ellipse(y, e), 0.0, kTol);
  EXPECT_NEAR(on_ellipse(z, e), 0.0, kTol);
  EXPECT_NEAR(on_ellipse(px, e), 0.0, kTol);
}

TEST_F(PositionEllipseMirrorTest, PointsNotMirroredReleaseNothing) {
  build(-2, -std::sqrt(3.0));
  evaluate();
  expect_released_by_rules({});
  expect_nothing_else_released();
}

// ---- equal circles touching a circle with a fixed centre ----

class PositionEqualTouchingTest : public CirclePositionRuleTest {
 protected:
  // K centred on fixed A (0, 0); T1 and T2 centred on fixed D (5, 0) and G, their distances to
  // their centres in one equality group, both touching K; T1's radius is 2.
  void build(double gx, double gy) {
    a = app.add_point(0, 0);
    d = app.add_point(5, 0);
    g = app.add_point(gx, gy);
    k = app.add_circle(0.2, 0.1, 2.7);
    t1 = app.add_circle(5.1, 0.2, 1.8);
    t2 = app.add_circle(gx + 0.2, gy - 0.1, 2.2);
    na = add(a, true);
    nd = add(d, true);
    ng = add(g, true);
    nk = add(k);
    nt1 = add(t1);
    nt2 = add(t2);
    c(ZRV_CONCENTRIC, a, na, k, nk);
    c(ZRV_CONCENTRIC, d, nd, t1, nt1);
    c(ZRV_CONCENTRIC, g, ng, t2, nt2);
    ZRV2_d_node* const equal = ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, t1, d), nt1, nd, nt2, ng);
    EXPECT_NE(equal, nullptr);
    touch1 = c(ZRV_TANGENT, k, nk, t1, nt1);
    touch2 = c(ZRV_TANGENT, k, nk, t2, nt2);
    radius(t1, nt1, 2.0);
  }
  FakeGeometry *a = nullptr, *d = nullptr, *g = nullptr, *k = nullptr, *t1 = nullptr, *t2 = nullptr;
  ZRV2_g_node *na = nullptr, *nd = nullptr, *ng = nullptr, *nk = nullptr, *nt1 = nullptr, *nt2 = nullptr;
  ZRV2_d_node *touch1 = nullptr, *touch2 = nullptr;
};

TEST_F(PositionEqualTouchingTest, OneTouchingConstraintGoes) {
  build(0, 5);
  evaluate();
  expect_one_of_released_by_rules(touch1, touch2);
  expect_nothing_else_released();
  EXPECT_NEAR(t1->radius, 2.0, kTol);
  EXPECT_NEAR(t2->radius, 2.0, kTol);
  EXPECT_NEAR(between(k, t1), k->radius + t1->radius, kTol);
  EXPECT_NEAR(between(k, t2), k->radius + t2->radius, kTol);
}

TEST_F(PositionEqualTouchingTest, CentresAtUnequalDistancesReleaseNothing) {
  build(0, 6);
  evaluate();
  expect_released_by_rules({});
  expect_nothing_else_released();
}

// Circles touch K through a TANGENT, or through a point of K on the line through both centres.
TEST_F(CirclePositionRuleTest, TouchingCirclesByTangencyAndBySharedPointOnTheLineOfCentres) {
  FakeGeometry* const k = app.add_circle(0, 0, 2);
  FakeGeometry* const kc = app.add_point(0, 0);
  FakeGeometry* const b = app.add_circle(3, 0, 1);
  FakeGeometry* const f = app.add_point(3, 0);
  FakeGeometry* const x = app.add_point(2, 0);
  FakeGeometry* const m = app.add_line(0, 0, 1, 0);
  FakeGeometry* const t = app.add_circle(0, 3, 1);
  ZRV2_g_node* const nk = add(k);
  ZRV2_g_node* const nkc = add(kc);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nf = add(f);
  ZRV2_g_node* const nx = add(x);
  ZRV2_g_node* const nm = add(m);
  ZRV2_g_node* const nt = add(t);
  c(ZRV_CONCENTRIC, kc, nkc, k, nk);
  c(ZRV_CONCENTRIC, f, nf, b, nb);
  c(ZRV_COINCIDENT, x, nx, k, nk);
  c(ZRV_COINCIDENT, x, nx, b, nb);
  ZRV2_d_node* const x_on_m = c(ZRV_COINCIDENT, x, nx, m, nm);
  c(ZRV_COINCIDENT, kc, nkc, m, nm);
  c(ZRV_COINCIDENT, f, nf, m, nm);
  ZRV2_d_node* const touch = c(ZRV_TANGENT, k, nk, t, nt);
  std::vector<ZRV2_g_node*> circles;
  std::vector<ZRV2_d_node*> constraints;
  hook.run = [&] {
    ZRV2_stack<ZRV2_g_node> cs;
    ZRV2_stack<ZRV2_d_node> ds;
    zrv2_collect_touching_circles(nk, cs, ds);
    circles.clear();
    constraints.clear();
    for (std::size_t i = 0; i < cs.count(); ++i) circles.push_back(cs.at(i));
    for (std::size_t i = 0; i < ds.count(); ++i) constraints.push_back(ds.at(i));
  };
  evaluate();
  // Index 0 is the pair pushed last: the one met through the shared point.
  EXPECT_EQ(circles, (std::vector<ZRV2_g_node*>{nb, nt}));
  EXPECT_EQ(constraints, (std::vector<ZRV2_d_node*>{x_on_m, touch}));
}

// ---- placement of a trial line on its node's fixed neighbours ----

class PositionLinePlacementTest : public zrv_test::PruneSketch {
 protected:
  // A free line N through fixed points Q1 (1, 1) and Q2 placed from the start values of a trial line.
  bool place(double q2x, double q2y, ZRV2_g_node** p1 = nullptr, ZRV2_g_node** p2 = nullptr) {
    FakeGeometry* const q1 = app.add_point(1, 1);
    FakeGeometry* const q2 = app.add_point(q2x, q2y);
    FakeGeometry* const n = app.add_line(0, 0, 1, 0.1);
    nq1 = add(q1, true);
    nq2 = add(q2, true);
    nn = add(n);
    constrain(ZRV_COINCIDENT, 0.0, q1, nq1, n, nn);
    constrain(ZRV_COINCIDENT, 0.0, q2, nq2, n, nn);
    trial = std::make_unique<ZRV2_line>(ZRV2_vector_2d(7, -3), ZRV2_vector_2d(1, 0), nn->solve_state(), nn->context);
    return nn->place_on_coincident_fixed(trial.get(), p1, p2) != 0;
  }
  double off_trial(double x, double y) {
    ZRV2_vector_2d p;
    ZRV2_vector_2d d;
    trial->line_point(p, 1);
    trial->line_direction(d, 1);
    return std::fabs((x - p.x) * d.y - (y - p.y) * d.x) / std::hypot(d.x, d.y);
  }
  ZRV2_g_node *nq1 = nullptr, *nq2 = nullptr, *nn = nullptr;
  std::unique_ptr<ZRV2_line> trial;
};

TEST_F(PositionLinePlacementTest, LineGoesThroughTwoFixedPoints) {
  ZRV2_g_node* p1 = nullptr;
  ZRV2_g_node* p2 = nullptr;
  ASSERT_TRUE(place(4, 5, &p1, &p2));
  EXPECT_NEAR(off_trial(1, 1), 0.0, 1e-12);
  EXPECT_NEAR(off_trial(4, 5), 0.0, 1e-12);
  // The two points it used, as fixed nodes.
  EXPECT_TRUE((p1 == nq1 && p2 == nq2) || (p1 == nq2 && p2 == nq1));
}

TEST_F(PositionLinePlacementTest, FixedPointsCloserThanTheResolutionGiveNoLine) {
  ZRV2_g_node* p1 = nn;
  EXPECT_FALSE(place(1.0, 1.0 + 1e-9, &p1));
  EXPECT_EQ(p1, nullptr);
}

TEST_F(PositionLinePlacementTest, NullGeometryIsRefused) {
  place(4, 5);
  EXPECT_EQ(nn->place_on_coincident_fixed(nullptr, nullptr, nullptr), 0);
}

// ---- bad input ----

TEST(CircleCurvePositionRulesInput, NullAndWrongKindsDoNothing) {
  zrv2_circle_rule_equal_touching_circles(nullptr);
  zrv2_circle_rule_tangent_curve_pairs(nullptr);
  zrv2_circle_rule_equal_circles_on_tangent_line(nullptr);
  zrv2_circle_rule_common_tangent_centre_line(nullptr);
  zrv2_circle_rule_normal_at_contact(nullptr);
  zrv2_circle_rule_midline_between_tangents(nullptr);
  zrv2_circle_rule_mirrored_contact_points(nullptr);
  zrv2_ellipse_rule_mirrored_contact_points(nullptr);
  zrv2_curve_rule_mirrored_tangency_point(nullptr);
  zrv2_spline_rule_mirrored_circle_contact(nullptr);
  zrv2_prune_contacts_at_tangency_points(nullptr, nullptr);
  zrv2_set_rule_shared_point_lines(nullptr);
  ZRV2_stack<ZRV2_g_node> circles;
  ZRV2_stack<ZRV2_d_node> constraints;
  zrv2_collect_touching_circles(nullptr, circles, constraints);
  EXPECT_TRUE(circles.empty());
  EXPECT_TRUE(constraints.empty());
}

class PositionRulesWrongKindTest : public zrv_test::PruneSketch {};

TEST_F(PositionRulesWrongKindTest, RulesLeaveOtherKindsAlone) {
  FakeGeometry* const p = app.add_point(1, 2);
  FakeGeometry* const l = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* const np = add(p, true);
  ZRV2_g_node* const nl = add(l);
  ZRV2_d_node* const on = constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
  for (ZRV2_g_node* n : {np, nl}) {
    zrv2_circle_rule_equal_touching_circles(n);
    zrv2_circle_rule_tangent_curve_pairs(n);
    zrv2_circle_rule_equal_circles_on_tangent_line(n);
    zrv2_circle_rule_common_tangent_centre_line(n);
    zrv2_circle_rule_normal_at_contact(n);
    zrv2_circle_rule_midline_between_tangents(n);
    zrv2_circle_rule_mirrored_contact_points(n);
    zrv2_ellipse_rule_mirrored_contact_points(n);
    zrv2_curve_rule_mirrored_tangency_point(n);
    zrv2_spline_rule_mirrored_circle_contact(n);
    zrv2_set_rule_shared_point_lines(n);
  }
  EXPECT_NE(on->status, PRUNED);
}

}  // namespace

// ---- two sets sharing a point and holding identified lines through it ----

namespace {

class SharedPointLinesTest : public zrv_test::PatternModelTest {
 protected:
  ZRV2_d_node* join(int kind, const Node& a, const Node& b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(kind, 0.0, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
};

// Set T holds point m and line b through it, set D point n and line l through it; m and n are one
// point, b and l one line. With b and l also PARALLEL, the identity between the lines repeats what
// the shared point and the direction give: that identity link goes. Without the PARALLEL it stays.
TEST_F(SharedPointLinesTest, IdentityOfTheLinesGoesWhenTheirDirectionsAreRelated) {
  for (const bool related : {true, false}) {
    SCOPED_TRACE(related ? "parallel" : "no direction relation");
    ZRV2_g_node* const t = add_set();
    ZRV2_g_node* const d = add_set();
    const Node m = point(1, 1), n = point(1.1, 0.9);
    const Node b = line(1, 1, 1, 0), l = line(1.1, 0.9, 1, 0.05);
    for (const Node& x : {m, b}) ASSERT_EQ(ZRV_move_to_set(h, x.node, t), 1);
    for (const Node& x : {n, l}) ASSERT_EQ(ZRV_move_to_set(h, x.node, d), 1);
    join(ZRV_COINCIDENT, m, n);
    join(ZRV_COINCIDENT, m, b);
    join(ZRV_COINCIDENT, n, l);
    ZRV2_d_node* const same_line = join(ZRV_COINCIDENT, b, l);
    if (related) join(ZRV_PARALLEL, b, l);
    prepare();
    number_classes();
    ASSERT_TRUE(same_line->test_flag(ZRV2_d_node::kIdentity));
    zrv2_set_rule_shared_point_lines(t);
    EXPECT_EQ(same_line->status == PRUNED, related);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    for (ZRV2_g_node* s : {t, d}) ZRV_erase_g(h, s);
    for (const Node& x : {m, n, b, l}) ZRV_erase_g(h, x.node);
  }
}

}  // namespace

// ---- fixed points at the free tangency point of a fixed curve ----

namespace {

class TangencyPointContactTest : public zrv_test::PatternModelTest {
 protected:
  // A fixed parabola y = x * x (parameter x over [-2, 2]) as the application's parametric curve.
  void install_parabola() {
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
    app.register_with(h);
  }
  Node circle(double cx, double cy, double r) {
    zrv_test::FakeGeometry* const g = app.add_circle(cx, cy, r);
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    return {g, n};
  }
};

// The help points are laid by hand on the prepared model (the solver makes them only while it
// solves): free, at the parameter given.
TEST_F(TangencyPointContactTest, FixedPointAtTheFreeTangencyPointGoes) {
  install_parabola();
  for (const double u : {0.0, 0.5}) {
    SCOPED_TRACE(u);
    zrv_test::FakeGeometry* const curve = app.add_point(0, 0);
    curve->type = ZRV_PARAMETRIC;
    ZRV2_g_node* const ncurve = ZRV_add_g(h, curve);
    ZRV_fix(h, ncurve);
    const Node k = circle(0.0, -1.0, 1.0), q = point(0, 0);
    ZRV_fix(h, q.node);
    ZRV2_d_node* const touch = ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, curve, k.owner), ncurve, k.node);
    ZRV2_d_node* const q_on_k = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, q.owner, k.owner), q.node, k.node);
    ASSERT_NE(touch, nullptr);
    ASSERT_NE(q_on_k, nullptr);
    prepare();
    number_classes();
    ZRV2_p_node* const help = zrv2_find_or_make_p_node(root(), touch->first_link());
    ASSERT_NE(help, nullptr);
    help->fixity = 0;
    help->set_help_parameter(u, 0);
    zrv2_prune_contacts_at_tangency_points(&root()->unknown_list, root()->context());
    EXPECT_EQ(q_on_k->status == PRUNED, u == 0.0);
    EXPECT_NE(touch->status, PRUNED);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    for (ZRV2_g_node* g : {ncurve, k.node, q.node}) ZRV_erase_g(h, g);
  }
}

}  // namespace

namespace {

class TangentCurvePairTest : public TangencyPointContactTest {};

// Circle K touches two fixed copies of the parabola at free help points u1 and u2. When the two
// contacts lie at equal distances from each other's tangent (u2 = -u1 here), the value that drives
// the second help point adds nothing and goes; otherwise it stays. A second help point that is not
// free (and has no free member in a group) leaves one pair member only, and nothing goes.
TEST_F(TangentCurvePairTest, DriverOfTheSecondHelpPointGoesWhenTheContactsAreEquidistant) {
  install_parabola();
  struct Case {
    double u2;
    bool second_free;
    bool one_goes;
  };
  for (const Case& c : {Case{-1.0, true, true}, Case{-0.5, true, false}, Case{-1.0, false, false}}) {
    const double u2 = c.u2;
    SCOPED_TRACE(::testing::Message() << u2 << (c.second_free ? " free" : " not free"));
    zrv_test::FakeGeometry* const c1 = app.add_point(0, 0);
    zrv_test::FakeGeometry* const c2 = app.add_point(0, 0);
    c1->type = ZRV_PARAMETRIC;
    c2->type = ZRV_PARAMETRIC;
    ZRV2_g_node* const n1 = ZRV_add_g(h, c1);
    ZRV2_g_node* const n2 = ZRV_add_g(h, c2);
    ZRV_fix(h, n1);
    ZRV_fix(h, n2);
    const Node k = circle(0.0, 2.0, 1.2);
    ZRV2_d_node* const t1 = ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, c1, k.owner), n1, k.node);
    ZRV2_d_node* const t2 = ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, c2, k.owner), n2, k.node);
    ASSERT_NE(t1, nullptr);
    ASSERT_NE(t2, nullptr);
    prepare();
    number_classes();
    ZRV2_p_node* const h1 = zrv2_find_or_make_p_node(root(), t1->first_link());
    ZRV2_p_node* const h2 = zrv2_find_or_make_p_node(root(), t2->first_link());
    ASSERT_NE(h1, nullptr);
    ASSERT_NE(h2, nullptr);
    h1->fixity = 0;
    h2->fixity = c.second_free ? 0 : 1;
    h1->set_help_parameter(1.0, 0);
    h2->set_help_parameter(u2, 0);
    ZRV2_d_node* const d1 = h1->make_parameter_value_constraint();
    ZRV2_d_node* const d2 = h2->make_parameter_value_constraint();
    ASSERT_NE(d1, nullptr);
    ASSERT_NE(d2, nullptr);
    zrv2_circle_rule_tangent_curve_pairs(k.node);
    // One of the two drivers goes (which one follows the order of K's tangencies), never both.
    const int gone = (d1->status == PRUNED ? 1 : 0) + (d2->status == PRUNED ? 1 : 0);
    EXPECT_EQ(gone, c.one_goes ? 1 : 0);
    EXPECT_NE(t1->status, PRUNED);
    EXPECT_NE(t2->status, PRUNED);
    for (ZRV2_g_node* g : {n1, n2, k.node}) ZRV_erase_g(h, g);
  }
}

}  // namespace

namespace {

class MirroredTangencyPointTest : public TangencyPointContactTest {};

// The parabola N touches line M at a free help point; the fixed point P, where a second free help
// point of N sits, lies on M; M and the fixed line Q are mirror images about the fixed axis B. When
// P's mirror image lies on Q (P at the same point of N as the tangency), M's symmetry star gives up
// its positional part; otherwise it keeps both parts.
TEST_F(MirroredTangencyPointTest, SymmetryOfTheTangentLineGivesUpItsPosition) {
  install_parabola();
  for (const double u : {0.0, 0.5}) {
    SCOPED_TRACE(u);
    zrv_test::FakeGeometry* const n = app.add_point(0, 0);
    n->type = ZRV_PARAMETRIC;
    ZRV2_g_node* const nn = ZRV_add_g(h, n);
    const Node m = line(0.1, 0.05, 1, 0.02), p = point(u, u * u), b = line(0, 1, 1, 0), q = line(0, 2, 1, 0);
    for (ZRV2_g_node* g : {p.node, b.node, q.node}) ZRV_fix(h, g);
    ZRV2_d_node* const touch = ZRV_add_d(h, app.add_dimension(ZRV_TANGENT, 0.0, n, m.owner), nn, m.node);
    ZRV2_d_node* const p_on_n = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, n, p.owner), nn, p.node);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, p.owner, m.owner), p.node, m.node), nullptr);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, m.owner, q.owner), m.node, q.node, b.node), nullptr);
    ASSERT_NE(touch, nullptr);
    ASSERT_NE(p_on_n, nullptr);
    prepare();
    number_classes();
    ZRV2_p_node* const at_touch = zrv2_find_or_make_p_node(root(), touch->first_link());
    ZRV2_p_node* const at_p = zrv2_find_or_make_p_node(root(), p_on_n->first_link());
    ASSERT_NE(at_touch, nullptr);
    ASSERT_NE(at_p, nullptr);
    at_touch->fixity = 0;
    at_p->fixity = 0;
    at_touch->set_help_parameter(0.0, 0);
    at_p->set_help_parameter(u, 0);
    touch->d_flags |= ZRV2_d_node::kHelpParameterLinks;
    p_on_n->d_flags |= ZRV2_d_node::kHelpParameterLinks;
    ZRV2_stack<ZRV2_h_node> spokes;
    m.node->collect_constraints_of_kind(SYMMETRY, spokes);
    ASSERT_EQ(spokes.count(), 1u);
    ZRV2_d_node* const spoke = spokes.at(0)->node()->as_d_node();
    ASSERT_EQ(spoke->star_in_state_1_or_3(), 1);
    zrv2_curve_rule_mirrored_tangency_point(nn);
    EXPECT_EQ(spoke->star_in_state_1_or_3(), u == 0.0 ? 0 : 1);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    for (ZRV2_g_node* g : {nn, m.node, p.node, b.node, q.node}) ZRV_erase_g(h, g);
  }
}

}  // namespace
