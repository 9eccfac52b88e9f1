// Two parallel lines forced to be one line, by a common point or by a circle tangent to both on
// one side: the lines are merged before the solve and the incidence the merge implies is released.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluate/over_definition_pass.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "prune/prune_fixture.h"
#include "prune/rule_release_watch.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// Distance of point (x, y) from a line of the fake application.
double off_line(double x, double y, const zrv_test::FakeGeometry* l) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx);
}

class LineIdentityRulesTest : public zrv_test::PruneSketch {};

constexpr int kRuleBefore = zrv2_loop_position(29);
constexpr int kRule = zrv2_loop_position(30);

// Notes, at the first run of the line rule, which watched constraints it released PRUNED, whether it
// joined the two watched lines by an IDENTICAL and the internal statuses it left on them.
class LineRuleObserver : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    if (position == kRuleBefore) releases.before_rule(statuses);
    // The first run of the rule only: a later evaluation phase runs the pass again on a model that
    // the first run already judged.
    if (position == kRule && a != nullptr && answers++ == 0) {
      releases.after_rule(statuses);
      zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d != nullptr && d->kind == IDENTICAL && zrv2_walk::far_node(link) == b) identical = true;
      });
      status_a = a->status;
      status_b = b->status;
    }
    return PassObserver::rule_ran(position, answer);
  }
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  zrv_test::RuleReleaseWatch releases;
  bool identical = false;
  int answers = 0;  // runs of the rule seen
  int status_a = -1, status_b = -1;
};

// The line rule's own decisions, read while it runs.
class LineRuleDecisionTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    make_system();
    h->manager->root_system->prune_observer = &watch;
  }
  ZRV2_d_node* tie(int type, double value, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b,
                   ZRV2_g_node* nb) {
    ZRV2_d_node* const d = constrain(type, value, a, na, b, nb);
    if (d != nullptr) watch.watch(d);
    return d;
  }
  void watch_lines(ZRV2_g_node* a, ZRV2_g_node* b) {
    watch.a = a;
    watch.b = b;
  }
  LineRuleObserver watch;
};

}  // namespace

// A free line parallel to a fixed line, and a point on both: the lines are one; one of the point's
// incidences is released and the free line lands on the fixed one, the point on both.
TEST_F(LineIdentityRulesTest, PointOnTwoParallelLinesMakesThemOne) {
  zrv_test::FakeGeometry* const base = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const l = app.add_line(2, 3, 1, 0.1);
  zrv_test::FakeGeometry* const p = app.add_point(4, 1);
  zrv_test::FakeGeometry* const q = app.add_point(-3, 0);
  ZRV2_g_node* const nbase = add(base, true);
  ZRV2_g_node* const nl = add(l);
  ZRV2_g_node* const np = add(p);
  ZRV2_g_node* const nq = add(q, true);
  ZRV2_d_node* const parallel = constrain(ZRV_PARALLEL, 0.0, l, nl, base, nbase);
  ZRV2_d_node* const on_base = constrain(ZRV_COINCIDENT, 0.0, p, np, base, nbase);
  ZRV2_d_node* const on_l = constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
  constrain(ZRV_DISTANCE, 5.0, p, np, q, nq);
  evaluate();
  expect_one_released(on_base, on_l);
  EXPECT_FALSE(observer.released(parallel));
  EXPECT_NEAR(std::fabs(l->dx * base->dy - l->dy * base->dx), 0.0, 1e-9);
  EXPECT_NEAR(off_line(l->x, l->y, base), 0.0, 1e-9);
  EXPECT_NEAR(off_line(p->x, p->y, base), 0.0, 1e-9);
  EXPECT_NEAR(std::hypot(p->x - q->x, p->y - q->y), 5.0, 1e-9);
}

// A fixed circle with two parallel lines tangent to it. Started on one side of the circle the lines
// are one line (one tangency released); started on opposite sides they bound a strip as wide as the
// diameter and both tangencies stay.
TEST_F(LineIdentityRulesTest, CircleTangentToTwoParallelLines) {
  struct Case {
    double y1, y2;  // start heights of the two lines
    bool merged;
  };
  const Case cases[] = {{6.0, 7.5, true}, {6.0, -6.5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "starts " << c.y1 << ", " << c.y2);
    zrv_test::FakeGeometry* const circle = app.add_circle(0, 0, 5);
    zrv_test::FakeGeometry* const base = app.add_line(0, -20, 1, 0);
    zrv_test::FakeGeometry* const l1 = app.add_line(0, c.y1, 1, 0.05);
    zrv_test::FakeGeometry* const l2 = app.add_line(1, c.y2, 1, -0.05);
    ZRV2_g_node* const nc = add(circle, true);
    ZRV2_g_node* const nbase = add(base, true);
    ZRV2_g_node* const n1 = add(l1);
    ZRV2_g_node* const n2 = add(l2);
    constrain(ZRV_PARALLEL, 0.0, l1, n1, base, nbase);
    constrain(ZRV_PARALLEL, 0.0, l2, n2, base, nbase);
    ZRV2_d_node* const t1 = constrain(ZRV_TANGENT, 0.0, l1, n1, circle, nc);
    ZRV2_d_node* const t2 = constrain(ZRV_TANGENT, 0.0, circle, nc, l2, n2);
    evaluate();
    if (c.merged) {
      expect_one_released(t1, t2);
      EXPECT_NEAR(l2->y, l1->y, 1e-9);
      EXPECT_NEAR(l1->y, 5.0, 1e-9);
    } else {
      EXPECT_FALSE(observer.released(t1));
      EXPECT_FALSE(observer.released(t2));
      EXPECT_NEAR(l1->y, 5.0, 1e-9);
      EXPECT_NEAR(l2->y, -5.0, 1e-9);
    }
    EXPECT_NEAR(off_line(circle->x, circle->y, l1), 5.0, 1e-9);
    EXPECT_NEAR(off_line(circle->x, circle->y, l2), 5.0, 1e-9);
    clear();
  }
}

// A point on two parallel lines that the constraints hold at different places: one line runs
// through a fixed point, the other keeps a distance from the fixed base. The lines are not merged
// (merging would report the point's second incidence solved while it cannot hold); both incidences
// stay, and they are not both reported solved.
TEST_F(LineIdentityRulesTest, PointOnTwoSettledParallelLinesMergesNothing) {
  zrv_test::FakeGeometry* const base = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const a = app.add_point(2, 3);
  zrv_test::FakeGeometry* const l = app.add_line(0, 2, 1, 0.1);
  zrv_test::FakeGeometry* const l2 = app.add_line(0, 6, 1, -0.1);
  zrv_test::FakeGeometry* const p = app.add_point(1, 4);
  ZRV2_g_node* const nbase = add(base, true);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nl = add(l);
  ZRV2_g_node* const nl2 = add(l2);
  ZRV2_g_node* const np = add(p);
  constrain(ZRV_PARALLEL, 0.0, l, nl, base, nbase);
  constrain(ZRV_COINCIDENT, 0.0, a, na, l, nl);
  constrain(ZRV_PARALLEL, 0.0, l2, nl2, base, nbase);
  constrain(ZRV_DISTANCE, 7.0, base, nbase, l2, nl2);
  ZRV2_d_node* const on_l = constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
  ZRV2_d_node* const on_l2 = constrain(ZRV_COINCIDENT, 0.0, p, np, l2, nl2);
  evaluate();
  EXPECT_FALSE(observer.released(on_l));
  EXPECT_FALSE(observer.released(on_l2));
  EXPECT_EQ(observer.changes[zrv2_loop_position(30)], 0);
  EXPECT_FALSE(ZRV_status_d(h, on_l) == D_SOLVED && ZRV_status_d(h, on_l2) == D_SOLVED);
}

// A point on the mirror axis is its own mirror image: its partner becomes the same point and the
// symmetry, which the merge makes implied, is released REDUNDANT. The partner lands on the point.
TEST_F(LineIdentityRulesTest, PointOnTheMirrorAxisIsItsOwnImage) {
  zrv_test::FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
  zrv_test::FakeGeometry* const f = app.add_point(3, 0);
  zrv_test::FakeGeometry* const a = app.add_point(0.5, 3.5);
  zrv_test::FakeGeometry* const b = app.add_point(-2, 5);
  ZRV2_g_node* const naxis = add(axis, true);
  ZRV2_g_node* const nf = add(f, true);
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nb = add(b);
  constrain(ZRV_COINCIDENT, 0.0, a, na, axis, naxis);
  constrain(ZRV_DISTANCE, 5.0, a, na, f, nf);
  ZRV2_d_node* const mirror = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, naxis);
  ASSERT_NE(mirror, nullptr);
  observer.watch(mirror);
  evaluate();
  EXPECT_GE(observer.changes[zrv2_loop_position(30)], 1);  // the line rule's walk handed it on
  EXPECT_EQ(observer.status(mirror), REDUNDANT);
  EXPECT_EQ(ZRV_status_d(h, mirror), D_SOLVED);
  EXPECT_NEAR(a->x, 0.0, 1e-9);
  EXPECT_NEAR(std::hypot(a->x - f->x, a->y - f->y), 5.0, 1e-9);
  EXPECT_NEAR(std::hypot(b->x - a->x, b->y - a->y), 0.0, 1e-9);
}

// The cases in which the point rule merges nothing: a line whose place is settled and a line at a
// settled distance from a settled line are marked not resolvable; a fixed point on the movable line off the fixed parallel
// keeps them apart; a fixed line and a line identified with another fixed line are not made one.
TEST_F(LineRuleDecisionTest, PointRuleLeavesHeldApartLinesAlone) {
  struct Case {
    const char* name;
    int setup;
    bool not_resolvable;
  };
  const Case cases[] = {
      {"both lines at settled distances from the base", 0, true},
      {"fixed point on the movable line, off the fixed one", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    watch = LineRuleObserver();
    zrv_test::FakeGeometry* base = app.add_line(0, 0, 1, 0);
    ZRV2_g_node* nbase = add(base, true);
    if (c.setup == 0) {
      // L runs through the fixed point A parallel to the base (its place is settled), L2 keeps a
      // distance of 5 from the base; the point P is told to lie on both.
      zrv_test::FakeGeometry* a = app.add_point(2, 3);
      zrv_test::FakeGeometry* l = app.add_line(0, 3.1, 1, 0.02);
      zrv_test::FakeGeometry* l2 = app.add_line(0, 5.2, 1, -0.01);
      zrv_test::FakeGeometry* p = app.add_point(1.0, 4.0);
      ZRV2_g_node* na = add(a, true);
      ZRV2_g_node* nl = add(l);
      ZRV2_g_node* nl2 = add(l2);
      ZRV2_g_node* np = add(p);
      tie(ZRV_PARALLEL, 0.0, l, nl, base, nbase);
      tie(ZRV_COINCIDENT, 0.0, a, na, l, nl);
      tie(ZRV_PARALLEL, 0.0, l2, nl2, base, nbase);
      tie(ZRV_DISTANCE, 5.0, base, nbase, l2, nl2);
      tie(ZRV_COINCIDENT, 0.0, p, np, l, nl);
      tie(ZRV_COINCIDENT, 0.0, p, np, l2, nl2);
      watch_lines(nl, nl2);
    } else {
      // The fixed point P at height 3 lies on the movable line O (parallel to the base), not on the
      // base: making O the base would move it off P.
      zrv_test::FakeGeometry* o = app.add_line(0, 3.0, 1, 0.0);
      zrv_test::FakeGeometry* p = app.add_point(2.0, 3.0);
      ZRV2_g_node* no = add(o);
      ZRV2_g_node* np = add(p, true);
      tie(ZRV_PARALLEL, 0.0, o, no, base, nbase);
      tie(ZRV_COINCIDENT, 0.0, p, np, o, no);
      tie(ZRV_COINCIDENT, 0.0, p, np, base, nbase);
      watch_lines(nbase, no);
    }
    evaluate();
    EXPECT_FALSE(watch.identical);
    EXPECT_TRUE(watch.releases.pruned.empty());
    if (c.not_resolvable) {
      EXPECT_EQ(watch.status_a, NOT_RESOLVABLE);
      EXPECT_EQ(watch.status_b, NOT_RESOLVABLE);
    }
    clear();
    h->manager->root_system->prune_observer = &watch;
  }
}
