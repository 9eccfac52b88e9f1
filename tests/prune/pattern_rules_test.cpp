// Instance relations of patterns stated twice, and star reductions of pattern hubs. Sketches are built
// through the ZRV_ interface on the fake application and evaluated from moved starts; the pass
// observer reads which rule acted and which relation went. These sketches check the pass's decisions;
// tests/sketches/pattern_sketch_test.cpp checks solved pattern positions.

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "nodes/constraints/pattern_star.h"
#include "prune/prune_fixture.h"

namespace {

using zrv_test::FakeGeometry;

// The pass observer, also keeping the answers of the tail rules and the fate of pattern relations:
// a PATTERNED constraint stands aside (REDUNDANT) while its star's spokes carry the relation, so a
// relation counts as released when a rule released one of its spokes.
class TailObserver : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    if (position >= zrv2_tail_position(0) && answer != 0) ++tail_changes[position - zrv2_tail_position(0)];
    for (auto& [d, status] : relations) {
      if (status == REDUNDANT || status == PRUNED) continue;
      auto* const patterned = static_cast<ZRV2_patterned_d_node*>(d->as_patterned_d_node());
      if (patterned == nullptr || patterned->star == nullptr) continue;
      for (ZRV2_d_node* spoke : {patterned->star->first_spoke, patterned->star->second_spoke})
        if (spoke != nullptr && (spoke->status == REDUNDANT || spoke->status == PRUNED)) status = spoke->status;
    }
    return PassObserver::rule_ran(position, answer);
  }
  void watch_relation(ZRV2_d_node* d) { relations[d] = -1; }
  int relation_status(ZRV2_d_node* d) const {
    const auto it = relations.find(d);
    return it != relations.end() ? it->second : -1;
  }
  bool relation_released(ZRV2_d_node* d) const {
    return relation_status(d) == REDUNDANT || relation_status(d) == PRUNED;
  }
  std::map<int, int> tail_changes;  // tail rule number -> nonzero answers
  std::map<ZRV2_d_node*, int> relations;
};

class PatternRulesTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.enable_dimension_details();
    make_system();
    h->manager->root_system->prune_observer = &tail_observer;
  }
  // A linear pattern along a fixed line through the origin in direction (1, 0).
  ZRV2_g_node* linear_pattern() {
    FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
    ZRV2_g_node* const axis_node = add(axis, true);
    ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, axis_node);
    EXPECT_NE(pattern, nullptr);
    nodes.push_back(pattern);
    return pattern;
  }
  // `b` is `a` moved `steps` pattern steps.
  ZRV2_d_node* instance(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* pattern,
                        int steps) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a, b);
    d->multiplier = steps;
    ZRV2_d_node* const node = ZRV_add_d3(h, d, na, nb, pattern);
    EXPECT_NE(node, nullptr);
    if (node != nullptr) tail_observer.watch_relation(node);
    return node;
  }
  ZRV2_d_node* constrain(int type, double value, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) tail_observer.watch(d);
    return d;
  }
  int loop_changes(int position) const {
    const auto it = tail_observer.changes.find(zrv2_loop_position(position));
    return it != tail_observer.changes.end() ? it->second : 0;
  }

  TailObserver tail_observer;
};

// A point patterned twice by one linear pattern at the same step, onto two distinct points: the two
// points are one instance, so they are made one and one relation goes REDUNDANT; the other stays.
TEST_F(PatternRulesTest, TwoInstancesAtOneStepBecomeOne) {
  ZRV2_g_node* const pattern = linear_pattern();
  FakeGeometry* const a = app.add_point(0, 0);
  FakeGeometry* const b1 = app.add_point(3.2, 0.4);
  FakeGeometry* const b2 = app.add_point(2.7, -0.3);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb1 = add(b1);
  ZRV2_g_node* const nb2 = add(b2);
  ZRV2_d_node* const first = instance(a, na, b1, nb1, pattern, 1);
  ZRV2_d_node* const second = instance(a, na, b2, nb2, pattern, 1);
  constrain(ZRV_DISTANCE, 3.0, a, na, b1, nb1);
  evaluate();
  EXPECT_GE(loop_changes(25), 1);
  EXPECT_EQ((tail_observer.relation_status(first) == REDUNDANT ? 1 : 0) +
                (tail_observer.relation_status(second) == REDUNDANT ? 1 : 0),
            1)
      << tail_observer.relation_status(first) << " " << tail_observer.relation_status(second);
  EXPECT_FALSE(tail_observer.relation_released(first) && tail_observer.relation_released(second));
}

// The same point patterned twice at one step onto two points already made one by a coincidence: the
// second star repeats the first and is PRUNED by the instance rule, which reports the change; nothing
// is merged.
TEST_F(PatternRulesTest, RepeatedStarOntoOneIdentityClassIsPruned) {
  ZRV2_g_node* const pattern = linear_pattern();
  FakeGeometry* const a = app.add_point(0, 0);
  FakeGeometry* const b = app.add_point(2.6, 0.5);
  FakeGeometry* const c = app.add_point(2.2, -0.4);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nc = add(c);
  constrain(ZRV_COINCIDENT, 0.0, b, nb, c, nc);
  ZRV2_d_node* const first = instance(a, na, b, nb, pattern, 1);
  ZRV2_d_node* const second = instance(a, na, c, nc, pattern, 1);
  constrain(ZRV_DISTANCE, 2.5, a, na, b, nb);
  evaluate();
  EXPECT_EQ((tail_observer.relation_released(first) ? 1 : 0) + (tail_observer.relation_released(second) ? 1 : 0), 1)
      << tail_observer.relation_status(first) << " " << tail_observer.relation_status(second);
  // The release is a change: the pass restarts with the repeated star gone.
  EXPECT_GE(loop_changes(12), 1);
  EXPECT_EQ(loop_changes(25), 0);
}

// Instances at different steps are different instances: nothing is merged or released.
TEST_F(PatternRulesTest, InstancesAtDifferentStepsStayApart) {
  ZRV2_g_node* const pattern = linear_pattern();
  FakeGeometry* const a = app.add_point(0, 0);
  FakeGeometry* const b = app.add_point(2.3, 0.2);
  FakeGeometry* const c = app.add_point(3.6, -0.2);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nc = add(c);
  ZRV2_d_node* const first = instance(a, na, b, nb, pattern, 1);
  ZRV2_d_node* const second = instance(a, na, c, nc, pattern, 2);
  constrain(ZRV_DISTANCE, 2.0, a, na, b, nb);
  evaluate();
  EXPECT_EQ(loop_changes(12), 0);
  EXPECT_EQ(loop_changes(25), 0);
  EXPECT_FALSE(tail_observer.relation_released(first));
  EXPECT_FALSE(tail_observer.relation_released(second));
}

// A linear pattern of lines: the pattern moves a line without turning it, so the direction part of
// each star adds nothing and the tail drops it.
TEST_F(PatternRulesTest, LinearPatternOfLinesDropsTheDirectionParts) {
  ZRV2_g_node* const pattern = linear_pattern();
  FakeGeometry* const l1 = app.add_line(0, 1, 0.2, 1);
  FakeGeometry* const l2 = app.add_line(2.5, 1, -0.1, 1);
  ZRV2_g_node* const n1 = add(l1);
  ZRV2_g_node* const n2 = add(l2);
  instance(l1, n1, l2, n2, pattern, 1);
  evaluate();
  EXPECT_GE(tail_observer.tail_changes[40], 1);
}

}  // namespace

namespace {

// Two circles that are instances of one linear pattern, each with a centre point: the centres are
// made instances of the pattern too (the pattern rules report a change).
TEST_F(PatternRulesTest, CentresOfInstanceCirclesBecomeInstances) {
  ZRV2_g_node* const pattern = linear_pattern();
  FakeGeometry* const c1 = app.add_circle(0.1, 0.2, 1.0);
  FakeGeometry* const c2 = app.add_circle(3.3, -0.2, 1.0);
  FakeGeometry* const p1 = app.add_point(0.3, 0.1);
  FakeGeometry* const p2 = app.add_point(2.8, 0.3);
  ZRV2_g_node* const n1 = add(c1);
  ZRV2_g_node* const n2 = add(c2);
  ZRV2_g_node* const m1 = add(p1, true);
  ZRV2_g_node* const m2 = add(p2);
  constrain(ZRV_CONCENTRIC, 0.0, p1, m1, c1, n1);
  constrain(ZRV_CONCENTRIC, 0.0, p2, m2, c2, n2);
  EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, c1), n1), nullptr);
  instance(c1, n1, c2, n2, pattern, 1);
  constrain(ZRV_DISTANCE, 3.0, p1, m1, p2, m2);
  evaluate();
  EXPECT_GE(loop_changes(36), 1);
}

}  // namespace

namespace {

// Two instance points of a linear pattern on a line along the pattern, each on a circle of one
// radius class that touches the line there: with both circles on one side of the line (as the start
// positions show) the second circle is the first one's image, and the pattern rules add that
// relation. With the second circle starting across the line the two are no images; nothing is added.
TEST_F(PatternRulesTest, CirclesTouchingAnAlignedLineAtInstancePointsBecomeInstances) {
  struct Case {
    const char* name;
    double second_centre_y;
    bool added;
  };
  const Case cases[] = {{"one side", 1.8, true}, {"across the line", -1.9, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
    ZRV2_g_node* const naxis = add(axis, true);
    ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, naxis);
    ASSERT_NE(pattern, nullptr);
    nodes.push_back(pattern);
    FakeGeometry* const a = app.add_point(0.1, 0.2);
    FakeGeometry* const b = app.add_point(5.2, -0.1);
    FakeGeometry* const l = app.add_line(-1, 0.1, 1, -0.01);
    FakeGeometry* const c1 = app.add_circle(0.2, 2.1, 2.0);
    FakeGeometry* const c2 = app.add_circle(5.0, c.second_centre_y, 2.1);
    ZRV2_g_node* const na = add(a);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const nl = add(l);
    ZRV2_g_node* const n1 = add(c1);
    ZRV2_g_node* const n2 = add(c2);
    instance(a, na, b, nb, pattern, 1);
    constrain(ZRV_PARALLEL, 0.0, l, nl, axis, naxis);
    constrain(ZRV_COINCIDENT, 0.0, a, na, l, nl);
    constrain(ZRV_COINCIDENT, 0.0, b, nb, l, nl);
    constrain(ZRV_COINCIDENT, 0.0, a, na, c1, n1);
    constrain(ZRV_COINCIDENT, 0.0, b, nb, c2, n2);
    constrain(ZRV_TANGENT, 0.0, c1, n1, l, nl);
    constrain(ZRV_TANGENT, 0.0, c2, n2, l, nl);
    constrain(ZRV_EQUAL_RADIUS, 0.0, c1, n1, c2, n2);
    evaluate();
    if (c.added) {
      EXPECT_GE(loop_changes(36), 1);
    } else {
      EXPECT_EQ(loop_changes(36), 0);
    }
    clear();
    tail_observer = TailObserver();
  }
}

}  // namespace

namespace {

// A point at the centre of a circular pattern is its own image: its instance is made the same point
// and the relation, which the merge makes implied, is released REDUNDANT (the pattern-star rule
// reports it, before the reference rule of L30 sees the star).
// A point off the centre keeps its relation.
TEST_F(PatternRulesTest, PointAtTheCentreOfACircularPatternIsItsOwnImage) {
  FakeGeometry* const centre = app.add_point(0, 0);
  ZRV2_g_node* const centre_node = add(centre, true);
  ZRV2_g_node* const pattern = ZRV_add_pattern(h, nullptr, centre_node);
  ASSERT_NE(pattern, nullptr);
  nodes.push_back(pattern);
  FakeGeometry* const a = app.add_point(0.2, -0.1);
  FakeGeometry* const b = app.add_point(1.5, 0.7);
  FakeGeometry* const p = app.add_point(4, 0);
  FakeGeometry* const q = app.add_point(0, 4.2);
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const np = add(p, true);
  ZRV2_g_node* const nq = add(q);
  constrain(ZRV_COINCIDENT, 0.0, a, na, centre, centre_node);
  ZRV2_d_node* const at_centre = instance(a, na, b, nb, pattern, 1);
  ZRV2_d_node* const off_centre = instance(p, np, q, nq, pattern, 1);
  evaluate();
  EXPECT_GE(loop_changes(20) + loop_changes(30), 1);
  EXPECT_EQ(tail_observer.relation_status(at_centre), REDUNDANT);
  EXPECT_FALSE(tail_observer.relation_released(off_centre));
  EXPECT_NEAR(std::hypot(b->x - a->x, b->y - a->y), 0.0, 1e-9);
  EXPECT_NEAR(std::hypot(a->x, a->y), 0.0, 1e-9);
}

}  // namespace
