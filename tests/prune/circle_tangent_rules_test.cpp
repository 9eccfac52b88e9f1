// Right angles implied by tangencies and incidences of circles (L31): each sub-rule gets a small
// figure in which it fires. The test reads, while the rule runs, which kit-made PERPENDICULARs it
// added between which lines and which given constraints it released PRUNED; then the solve from
// moved starts is measured.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <utility>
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

using zrv_test::FakeGeometry;

constexpr int kRuleBefore = zrv2_loop_position(30);
constexpr int kRule = zrv2_loop_position(31);

// A PERPENDICULAR between a and b (either way round) on a's links.
bool perpendicular_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  bool found = false;
  zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == PERPENDICULAR && zrv2_walk::far_node(link) == b) found = true;
  });
  return found;
}

// A right angle added, or known already (the lines in opposite direction classes): where the rule
// finds the right angle known it adds none but still releases the incidence the right angle implies.
bool at_right_angle(ZRV2_g_node* a, ZRV2_g_node* b) {
  return perpendicular_between(a, b) || a->opposite_direction_class(b) != 0;
}

// At the rule: the watched line pairs at a right angle after it, those it joined by a new
// PERPENDICULAR, and the watched constraints it released PRUNED (each noted the first time).
class CircleTangentObserver : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    if (position == kRuleBefore) {
      releases.before_rule(statuses);
      for (std::size_t i = 0; i < pairs.size(); ++i)
        if (perpendicular_between(pairs[i].first, pairs[i].second)) had.insert(i);
    }
    if (position == kRule) {
      fired += answer != 0 ? 1 : 0;
      releases.after_rule(statuses);
      for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (at_right_angle(pairs[i].first, pairs[i].second)) joined.insert(i);
        if (had.count(i) == 0 && perpendicular_between(pairs[i].first, pairs[i].second)) added.insert(i);
      }
    }
    return PassObserver::rule_ran(position, answer);
  }
  std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>> pairs;
  std::set<std::size_t> had;
  std::set<std::size_t> joined;
  std::set<std::size_t> added;
  zrv_test::RuleReleaseWatch releases;
  int fired = 0;
};

double off_line(double x, double y, const FakeGeometry* l) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx) / std::hypot(l->dx, l->dy);
}
double cosine_between(const FakeGeometry* a, const FakeGeometry* b) {
  return std::fabs(a->dx * b->dx + a->dy * b->dy) / (std::hypot(a->dx, a->dy) * std::hypot(b->dx, b->dy));
}
double gap(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

// Public so that the case table's builders can use the helpers.
class CircleTangentRulesTest : public zrv_test::PruneSketch {
 public:
  void SetUp() override {
    make_system();
    h->manager->root_system->prune_observer = &watch;
  }
  ZRV2_d_node* tie(int type, double value, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    ZRV2_d_node* const d = constrain(type, value, a, na, b, nb);
    if (d != nullptr) watch.watch(d);
    return d;
  }
  struct Shape {
    FakeGeometry* g;
    ZRV2_g_node* n;
  };
  Shape point(double x, double y, bool fixed = false) {
    FakeGeometry* const g = app.add_point(x, y);
    return {g, add(g, fixed)};
  }
  Shape line(double x, double y, double dx, double dy, bool fixed = false) {
    FakeGeometry* const g = app.add_line(x, y, dx, dy);
    return {g, add(g, fixed)};
  }
  Shape circle(double x, double y, double r, bool fixed = false) {
    FakeGeometry* const g = app.add_circle(x, y, r);
    return {g, add(g, fixed)};
  }
  ZRV2_d_node* tie(int type, double value, const Shape& a, const Shape& b) { return tie(type, value, a.g, a.n, b.g, b.n); }
  void radius(const Shape& c, double r) {
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, r, c.g), c.n), nullptr);
  }
  // A circle K about the fixed point C, a line L parallel to a fixed base and touching K, the contact P
  // on both, and a line M through C and P; with `known`, M is also at a given right angle to the base.
  struct NormalFigure {
    Shape c, l, p, m;
    ZRV2_d_node* p_on_m;
  };
  NormalFigure normal_figure(bool known) {
    const Shape base = line(0, 0, 1, 0, true);
    const Shape c = point(0, 0, true);
    const Shape k = circle(0.1, -0.05, 2.2);
    const Shape l = line(0, 2.1, 1, 0.04);
    const Shape p = point(0.2, 1.9);
    const Shape m = line(0.1, 0, 0.08, 1);
    tie(ZRV_CONCENTRIC, 0.0, c, k);
    radius(k, 2.0);
    tie(ZRV_PARALLEL, 0.0, l, base);
    tie(ZRV_TANGENT, 0.0, l, k);
    tie(ZRV_COINCIDENT, 0.0, p, k);
    tie(ZRV_COINCIDENT, 0.0, p, l);
    if (known) tie(ZRV_PERPENDICULAR, 0.0, m, base);
    tie(ZRV_COINCIDENT, 0.0, c, m);
    return {c, l, p, m, tie(ZRV_COINCIDENT, 0.0, p, m)};
  }
  void expect_perpendicular(const Shape& a, const Shape& b) { watch.pairs.emplace_back(a.n, b.n); }

  CircleTangentObserver watch;
};

}  // namespace

// A line through the contact of a circle and its tangent and through the circle's centre is the
// normal there: the right angle is added and the line's incidence with the contact is released,
// which the right angle and the centre imply.
TEST_F(CircleTangentRulesTest, LineThroughContactAndCentreIsTheNormal) {
  const NormalFigure f = normal_figure(false);
  const Shape& c = f.c;
  const Shape& l = f.l;
  const Shape& p = f.p;
  const Shape& m = f.m;
  ZRV2_d_node* const p_on_m = f.p_on_m;
  expect_perpendicular(l, m);
  evaluate();

  EXPECT_GT(watch.fired, 0);
  EXPECT_EQ(watch.joined.size(), 1u);
  EXPECT_EQ(watch.added.size(), 1u);
  EXPECT_EQ(watch.releases.pruned, std::set<ZRV2_d_node*>{p_on_m});
  EXPECT_NEAR(off_line(0, 0, l.g), 2.0, 1e-7);
  EXPECT_NEAR(gap(p.g, c.g), 2.0, 1e-7);
  EXPECT_NEAR(off_line(p.g->x, p.g->y, l.g), 0.0, 1e-7);
  EXPECT_NEAR(off_line(0, 0, m.g), 0.0, 1e-7);
  EXPECT_NEAR(off_line(p.g->x, p.g->y, m.g), 0.0, 1e-7);
  EXPECT_NEAR(cosine_between(l.g, m.g), 0.0, 1e-7);
}

// The sub-rules that add right angles between lines, each on the smallest figure where it fires.
TEST_F(CircleTangentRulesTest, RightAnglesOfCircleFigures) {
  struct Case {
    const char* name;
    // Builds the figure; notes the expected right angles and returns the constraints the rule is
    // to release; `check` measures the solved figure.
    std::function<std::set<ZRV2_d_node*>(CircleTangentRulesTest&, std::function<void()>&)> build;
  };
  const Case cases[] = {
      {"parallelogram inscribed in a circle is a rectangle",
       [](CircleTangentRulesTest& t, std::function<void()>& check) {
         const Shape c = t.point(0, 0, true);
         const Shape k = t.circle(0.05, 0.02, 5.1);
         const Shape a = t.point(4.1, 3.05);
         const Shape b = t.point(-3.9, 3.1);
         const Shape z = t.point(4.05, -2.9);
         const Shape d = t.point(-4.1, -3.0);
         const Shape l1 = t.line(0, 3, 1, 0.01);   // A B
         const Shape l2 = t.line(4, 0, 0.02, 1);   // A Z
         const Shape n = t.line(0, -3, 1, -0.02);  // Z D, parallel to A B
         const Shape v = t.line(-4, 0, -0.01, 1);  // B D, parallel to A Z
         t.tie(ZRV_CONCENTRIC, 0.0, c, k);
         t.radius(k, 5.0);
         t.tie(ZRV_COINCIDENT, 0.0, a, k);
         t.tie(ZRV_COINCIDENT, 0.0, b, k);
         t.tie(ZRV_COINCIDENT, 0.0, z, k);
         ZRV2_d_node* const d_on_k = t.tie(ZRV_COINCIDENT, 0.0, d, k);
         for (const auto& [pt, ln] : {std::pair{a, l1}, {b, l1}, {a, l2}, {z, l2}, {z, n}, {d, n}, {b, v}, {d, v}})
           t.tie(ZRV_COINCIDENT, 0.0, pt, ln);
         t.tie(ZRV_PARALLEL, 0.0, n, l1);
         t.tie(ZRV_PARALLEL, 0.0, v, l2);
         t.expect_perpendicular(l1, l2);
         check = [=] {
           for (const Shape& pt : {a, b, z, d}) EXPECT_NEAR(gap(pt.g, c.g), 5.0, 1e-7);
           EXPECT_NEAR(cosine_between(l1.g, l2.g), 0.0, 1e-7);
           EXPECT_NEAR(off_line(d.g->x, d.g->y, n.g), 0.0, 1e-7);
           EXPECT_NEAR(off_line(d.g->x, d.g->y, v.g), 0.0, 1e-7);
         };
         return std::set<ZRV2_d_node*>{d_on_k};
       }},
      {"circle of equal radius centred at the contact, both touching a second line",
       [](CircleTangentRulesTest& t, std::function<void()>& check) {
         const Shape l1 = t.line(0, 0, 1, 0, true);
         const Shape k = t.circle(0.1, 1.05, 1.1);
         const Shape p = t.point(0.05, 0.03);
         const Shape mc = t.circle(0.02, -0.04, 0.9);
         const Shape l2 = t.line(1.05, 0, 0.03, 1);
         t.radius(k, 1.0);
         ZRV2_d_node* const s = t.tie(ZRV_TANGENT, 0.0, l1, k);
         t.tie(ZRV_COINCIDENT, 0.0, p, k);
         t.tie(ZRV_COINCIDENT, 0.0, p, l1);
         t.tie(ZRV_CONCENTRIC, 0.0, p, mc);
         t.tie(ZRV_EQUAL_RADIUS, 0.0, mc, k);
         t.tie(ZRV_TANGENT, 0.0, l2, k);
         t.tie(ZRV_TANGENT, 0.0, l2, mc);
         t.expect_perpendicular(l1, l2);
         check = [=] {
           EXPECT_NEAR(k.g->radius, 1.0, 1e-7);
           EXPECT_NEAR(mc.g->radius, 1.0, 1e-7);
           EXPECT_NEAR(gap(p.g, mc.g), 0.0, 1e-7);
           EXPECT_NEAR(off_line(k.g->x, k.g->y, l1.g), 1.0, 1e-7);
           EXPECT_NEAR(off_line(k.g->x, k.g->y, l2.g), 1.0, 1e-7);
           EXPECT_NEAR(off_line(mc.g->x, mc.g->y, l2.g), 1.0, 1e-7);
           EXPECT_NEAR(cosine_between(l1.g, l2.g), 0.0, 1e-7);
         };
         return std::set<ZRV2_d_node*>{s};
       }},
      {"equal circles between parallels: the contact line is the common normal",
       [](CircleTangentRulesTest& t, std::function<void()>& check) {
         const Shape l = t.line(0, 0, 1, 0, true);
         const Shape l2 = t.line(0, 2.05, 1, 0.01);
         const Shape ck = t.point(0, 1, true);
         const Shape k = t.circle(0.02, 0.98, 1.05);
         const Shape cm = t.point(3.05, 1.02);
         const Shape m = t.circle(3.02, 1.01, 0.95);
         const Shape p = t.point(3.1, 0.03);
         const Shape q = t.point(2.95, 2.02);
         const Shape mq = t.line(3.0, 1.0, 0.02, 1);
         const Shape e = t.line(1.5, 1.0, 1, 0.03);
         t.tie(ZRV_PARALLEL, 0.0, l2, l);
         t.tie(ZRV_CONCENTRIC, 0.0, ck, k);
         t.tie(ZRV_CONCENTRIC, 0.0, cm, m);
         t.tie(ZRV_TANGENT, 0.0, l, k);
         t.tie(ZRV_TANGENT, 0.0, l2, k);
         t.tie(ZRV_EQUAL_RADIUS, 0.0, m, k);
         t.tie(ZRV_COINCIDENT, 0.0, p, l);
         t.tie(ZRV_COINCIDENT, 0.0, q, l2);
         ZRV2_d_node* const p_on_m = t.tie(ZRV_COINCIDENT, 0.0, p, m);
         ZRV2_d_node* const q_on_m = t.tie(ZRV_COINCIDENT, 0.0, q, m);
         t.tie(ZRV_COINCIDENT, 0.0, p, mq);
         t.tie(ZRV_COINCIDENT, 0.0, q, mq);
         t.tie(ZRV_COINCIDENT, 0.0, cm, mq);
         t.tie(ZRV_COINCIDENT, 0.0, ck, e);
         t.tie(ZRV_COINCIDENT, 0.0, cm, e);
         t.tie(ZRV_DISTANCE, 3.0, ck, cm);
         t.expect_perpendicular(l2, mq);
         t.expect_perpendicular(mq, e);
         check = [=] {
           EXPECT_NEAR(off_line(0, 0, l2.g), 2.0, 1e-7);
           EXPECT_NEAR(k.g->radius, 1.0, 1e-7);
           EXPECT_NEAR(m.g->radius, 1.0, 1e-7);
           EXPECT_NEAR(gap(p.g, cm.g), 1.0, 1e-7);
           EXPECT_NEAR(gap(q.g, cm.g), 1.0, 1e-7);
           EXPECT_NEAR(cosine_between(mq.g, l.g), 0.0, 1e-7);
           EXPECT_NEAR(cosine_between(mq.g, e.g), 0.0, 1e-7);
         };
         return std::set<ZRV2_d_node*>{p_on_m, q_on_m};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    watch = CircleTangentObserver();
    std::function<void()> check;
    const std::set<ZRV2_d_node*> released = c.build(*this, check);
    evaluate();
    EXPECT_GT(watch.fired, 0);
    EXPECT_EQ(watch.joined.size(), watch.pairs.size());
    EXPECT_EQ(watch.releases.pruned, released);
    check();
    clear();
    h->manager->root_system->prune_observer = &watch;
  }
}

// A line through the contact that is already parallel or at a right angle to the tangent (equal or
// opposite direction classes) gets nothing from the normal sub-rule, and no circle or tangency at
// all means the rule does not run.
TEST_F(CircleTangentRulesTest, KnownDirectionsAndFiguresWithoutCirclesAddNothing) {
  {
    const NormalFigure f = normal_figure(true);
    const Shape& l = f.l;
    const Shape& m = f.m;
    expect_perpendicular(l, m);
    evaluate();
    EXPECT_TRUE(watch.added.empty());
    EXPECT_TRUE(watch.releases.pruned.empty());
    clear();
  }
  {
    watch = CircleTangentObserver();
    h->manager->root_system->prune_observer = &watch;
    const Shape a = point(0, 0, true);
    const Shape b = point(3.1, 0.2);
    const Shape l = line(0, 0, 1, 0.05);
    tie(ZRV_COINCIDENT, 0.0, a, l);
    tie(ZRV_COINCIDENT, 0.0, b, l);
    tie(ZRV_DISTANCE, 3.0, a, b);
    evaluate();
    EXPECT_EQ(watch.fired, 0);
    EXPECT_TRUE(watch.releases.pruned.empty());
  }
}
