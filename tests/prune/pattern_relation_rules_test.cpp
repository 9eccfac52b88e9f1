// Rules on the relations of one pattern, run by hand on a prepared model: instance counts implied by
// relation cycles and line directions, cycles of instance circles, the direction part of circular
// relations between lines, and instances the pattern carries onto themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "foundation/containers/flag.h"
#include "nodes/constraints/pattern_star.h"
#include "nodes/ap_node.h"
#include "nodes/r_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_relation_rules.h"
#include "prune/pattern_rules.h"
#include "sets/pattern_node.h"
#include "zrv/zrv.h"

namespace {

constexpr double kPi = 3.141592653589793;

class PatternRelationRulesTest : public zrv_test::PatternModelTest {
 protected:
  // P on L and its mirror image Q on L's image M about the x axis, with a distance from a fixed point
  // to P or to Q: {P on L, Q on M}, prepared.
  std::pair<ZRV2_d_node*, ZRV2_d_node*> mirrored_contacts(bool dimension_on_image) {
    const Node axis = line(0, 0, 1, 0);
    const Node p = point(-1, 1), q = point(-1, -1), f = point(5, 5);
    const Node l = line(0, 1, 1, 0.2), m = line(0, -1, 1, -0.2);
    ZRV_fix(h, f.node);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, q.owner), p.node, q.node, axis.node);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, l.owner, m.owner), l.node, m.node, axis.node);
    ZRV2_d_node* const on_first = constrain(ZRV_COINCIDENT, p, l);
    ZRV2_d_node* const on_image = constrain(ZRV_COINCIDENT, q, m);
    const Node dimensioned = dimension_on_image ? q : p;
    ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 6.0, f.owner, dimensioned.owner), f.node, dimensioned.node);
    ready();
    return {on_first, on_image};
  }
  Node circle(double x, double y, double r) {
    zrv_test::FakeGeometry* const g = app.add_circle(x, y, r);
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    return {g, n};
  }
  ZRV2_d_node* constrain(int type, Node a, Node b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, 0.0, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  ZRV2_patterned_d_node* relate(Node a, Node b, ZRV2_g_node* p, int steps) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a.owner, b.owner);
    d->multiplier = steps;
    ZRV2_d_node* const node = ZRV_add_d3(h, d, a.node, b.node, p);
    EXPECT_NE(node, nullptr);
    return node != nullptr ? static_cast<ZRV2_patterned_d_node*>(node->as_patterned_d_node()) : nullptr;
  }
  static ZRV2_circular_pattern_node* circular(ZRV2_g_node* p) {
    return static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node());
  }
  static int spoke_status(ZRV2_patterned_d_node* r) {
    return r != nullptr && r->star != nullptr && r->star->first_spoke != nullptr ? r->star->first_spoke->status : -1;
  }
  static int star_state(ZRV2_patterned_d_node* r) {
    return r != nullptr && r->star != nullptr ? r->star->get_state() : -1;
  }
  void ready() {
    prepare();
    number_classes();
  }
  int deduce() { return zrv2_deduce_circular_pattern_counts(&root()->unknown_list, h->manager->context); }
  void expect_at_rest() {
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    EXPECT_EQ(h->manager->context->pass_switch, 0);
    root()->unknown_list.for_each_flat([](ZRV2_node* n) {
      EXPECT_EQ(n->order_number, 0);
      EXPECT_EQ(n->mark_word, 0u);
    });
  }
};

// ---- instance counts ----

TEST_F(PatternRelationRulesTest, RelationCyclesImplyTheCountByTheirCommonDivisor) {
  struct Case {
    std::vector<std::vector<int>> cycles;  // the steps round each cycle of points
    int count;
  };
  const Case cases[] = {
      {{{1, 1, 1}}, 3},
      {{{1, 1, 1, 1}, {2, 2, 2}}, 2},  // differences 4 and 6
      {{{1, 1, -2}}, 0},               // closes exactly: no evidence
      {{{1, 2}}, 0},                   // a chain, no cycle
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "expected count " << c.count);
    ZRV2_g_node* const p = pattern(true);
    double x = 1;
    for (const std::vector<int>& cycle : c.cycles) {
      std::vector<Node> points;
      for (std::size_t i = 0; i < cycle.size(); ++i) points.push_back(point(x += 1, 1));
      const std::size_t n = cycle.size();
      for (std::size_t i = 0; i < n; ++i)
        if (n > 2 || i + 1 < n) relate(points[i], points[(i + 1) % n], p, cycle[i]);
    }
    ready();
    EXPECT_EQ(deduce(), c.count != 0 ? 1 : 0);
    EXPECT_EQ(circular(p)->instance_count(), c.count);
    expect_at_rest();
    erase_all();
  }
}

TEST_F(PatternRelationRulesTest, ARigidAngleValueRefusesADisagreeingCount) {
  for (const double degrees : {60.0, 120.0, 120.0 + 720.0}) {
    SCOPED_TRACE(::testing::Message() << degrees << " degrees");
    ZRV2_g_node* const p = pattern(true);
    const Node a = point(2, 0), b = point(0, 2), c = point(-2, 0);
    relate(a, b, p, 1);
    relate(b, c, p, 1);
    relate(c, a, p, 1);
    ZRV2_r_node* const r = ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_VALUE, degrees * kPi / 180.0, nullptr), p);
    ASSERT_NE(r, nullptr);
    ready();
    r->r_flags |= ZRV2_r_node::kInactiveKind;  // a rigid value
    deduce();
    // Three steps make a whole turn only with 120 degrees a step (whole turns added do not matter).
    EXPECT_EQ(circular(p)->instance_count(), degrees == 60.0 ? 0 : 3);
    erase_all();
  }
}

TEST_F(PatternRelationRulesTest, NonFiniteAngleValuesNeverLoopAndRefuse) {
  for (const double value : {static_cast<double>(INFINITY), static_cast<double>(NAN), 1.0e300}) {
    ZRV2_g_node* const p = pattern(true);
    ZRV2_r_node* const r = ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_VALUE, value, nullptr), p);
    ASSERT_NE(r, nullptr);
    ready();
    r->r_flags |= ZRV2_r_node::kInactiveKind;
    EXPECT_EQ(zrv2_count_contradicts_angle_values(circular(p), 3), 1);
    EXPECT_EQ(zrv2_count_contradicts_angle_values(circular(p), 0), 1);
    erase_all();
  }
}

TEST_F(PatternRelationRulesTest, LineDirectionsImplyTheCount) {
  struct Case {
    int steps;
    bool perpendicular;
    double step_degrees;
    int count;
  };
  const Case cases[] = {
      {3, false, 60.0, 6},  // parallel 3 steps apart: 6 steps make a whole turn
      {2, true, 30.0, 8},   // perpendicular, 2 x 30 <= 180: a quarter turn in 2 steps
      {3, true, 100.0, 4},  // perpendicular, 3 x 100 > 180 and 3 divides 3: three quarters in 3 steps
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.steps << (c.perpendicular ? " perpendicular" : " parallel"));
    ZRV2_g_node* const p = pattern(true);
    const Node a = line(1, 0, 0, 1);
    const Node b = c.perpendicular ? line(0, 1, 1, 0) : line(-1, 0, 0, 1);
    relate(a, b, p, c.steps);
    constrain(c.perpendicular ? ZRV_PERPENDICULAR : ZRV_PARALLEL, a, b);
    ready();
    circular(p)->set_pattern_value(c.step_degrees * kPi / 180.0);
    EXPECT_EQ(deduce(), 1);
    EXPECT_EQ(circular(p)->instance_count(), c.count);
    expect_at_rest();
    erase_all();
  }
}

// A point on one line through the centre whose image k steps on lies on the perpendicular line
// through the centre: k steps make a quarter turn, so the count is 4k. Nothing else tells a count
// (one relation, no cycle, no line instances), so only the last pass can find it; with the lines
// merely crossing (not perpendicular) it finds nothing.
TEST_F(PatternRelationRulesTest, ImageOnThePerpendicularLineThroughTheCentreGivesFourTimesItsSteps) {
  struct Case {
    int steps;
    bool perpendicular;
    int count;
  };
  for (const Case c : {Case{1, true, 4}, Case{2, true, 8}, Case{1, false, 0}}) {
    SCOPED_TRACE(::testing::Message() << c.steps << (c.perpendicular ? " steps, perpendicular" : " steps, crossing"));
    ZRV2_g_node* const p = pattern(true);
    ZRV2_g_node* const centre = static_cast<ZRV2_pattern_node*>(p->as_pattern_node())->reference_node();
    const Node a = line(0, 0, 1, 0);
    const Node b = c.perpendicular ? line(0, 0, 0, 1) : line(0, 0, 1, 1);
    const Node q = point(2, 0), r = c.perpendicular ? point(0, 2) : point(2, 2);
    for (const Node& l : {a, b}) ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, l.owner, nullptr), l.node, centre);
    constrain(ZRV_COINCIDENT, q, a);
    constrain(ZRV_COINCIDENT, r, b);
    if (c.perpendicular) constrain(ZRV_PERPENDICULAR, a, b);
    relate(q, r, p, c.steps);
    ready();
    EXPECT_EQ(deduce(), c.count != 0 ? 1 : 0);
    EXPECT_EQ(circular(p)->instance_count(), c.count);
    expect_at_rest();
    erase_all();
  }
}

TEST_F(PatternRelationRulesTest, PassSwitchAndOrderWordsAreRestoredWhenTheDeductionEnds) {
  ZRV2_g_node* const p = pattern(true);
  const Node a = point(2, 0), b = point(0, 2);
  relate(a, b, p, 1);
  relate(b, a, p, 1);
  ready();
  h->manager->context->pass_switch = 0;
  deduce();
  EXPECT_EQ(circular(p)->instance_count(), 2);
  expect_at_rest();
}

// ---- cycles of instance circles ----

TEST_F(PatternRelationRulesTest, ConcentricTieClosesACycleOfInstanceCircles) {
  struct Case {
    bool concentric;
    bool identity_class;  // the tie is a COINCIDENT between different geometries
    int released;
  };
  for (const Case c : {Case{true, false, 1}, Case{false, false, 0}, Case{false, true, 0}}) {
    SCOPED_TRACE(::testing::Message() << (c.concentric ? "concentric" : c.identity_class ? "coincident" : "chain"));
    ZRV2_g_node* const p = pattern(true);
    const Node a = circle(2, 0, 1), b = circle(0, 2, 1), d = circle(-2, 0, 1);
    ZRV2_patterned_d_node* const ab = relate(a, b, p, 1);
    ZRV2_patterned_d_node* const bd = relate(b, d, p, 1);
    if (c.concentric) constrain(ZRV_CONCENTRIC, a, b);
    if (c.identity_class) constrain(ZRV_TANGENT, a, d);
    ready();
    EXPECT_EQ(zrv2_prune_pattern_circle_cycles(static_cast<ZRV2_pattern_node*>(p->as_pattern_node())), c.released);
    const int released = (spoke_status(ab) == PRUNED ? 1 : 0) + (spoke_status(bd) == PRUNED ? 1 : 0);
    EXPECT_EQ(released, c.released);
    if (c.concentric) {
      EXPECT_EQ(spoke_status(ab), PRUNED);
    }
    expect_at_rest();
    erase_all();
  }
}

TEST_F(PatternRelationRulesTest, CircleCycleReleasesARelationOfTheCycleNotOfADeadBranch) {
  // A -> E closes over the CONCENTRIC back to A; E -> F is a dead branch crossed on the way. The
  // relation released is the one on the cycle, never E -> F, which was crossed and backtracked.
  ZRV2_g_node* const p = pattern(true);
  const Node a = circle(2, 0, 1), e = circle(0, 2, 1), f = circle(-2, 0, 1);
  ZRV2_patterned_d_node* const ae = relate(a, e, p, 1);
  ZRV2_patterned_d_node* const ef = relate(e, f, p, 1);
  constrain(ZRV_CONCENTRIC, e, a);
  ready();
  EXPECT_EQ(zrv2_prune_pattern_circle_cycles(static_cast<ZRV2_pattern_node*>(p->as_pattern_node())), 1);
  EXPECT_EQ(spoke_status(ae), PRUNED);
  EXPECT_NE(spoke_status(ef), PRUNED);
  expect_at_rest();
}

// ---- direction part of circular relations ----

TEST_F(PatternRelationRulesTest, ParallelLineInstancesGiveUpTheDirectionOfTheirRelation) {
  for (const bool perpendicular : {false, true}) {
    SCOPED_TRACE(perpendicular ? "perpendicular" : "parallel");
    ZRV2_g_node* const p = pattern(true);
    const Node a = line(1, 0, 0, 1);
    const Node b = perpendicular ? line(0, 1, 1, 0) : line(-1, 0, 0, 1);
    ZRV2_patterned_d_node* const r = relate(a, b, p, perpendicular ? 1 : 2);
    constrain(perpendicular ? ZRV_PERPENDICULAR : ZRV_PARALLEL, a, b);
    ready();
    const int before = star_state(r);
    ASSERT_TRUE(before == 2 || before == 3) << before;
    // The first pass spares the star of a perpendicular pair itself ...
    zrv2_reduce_parallel_pattern_stars(a.node, static_cast<ZRV2_pattern_node*>(p->as_pattern_node()),
                                       perpendicular ? r->star : nullptr);
    EXPECT_EQ(star_state(r), perpendicular ? before : (before == 3 ? 1 : 0));
    // ... which the second pass then reduces: A - PATTERN - B - PERPENDICULAR - A is a closed chain
    // of direction relations. A star is reduced once only.
    ZRV2_stack<ZRV2_g_node> hubs;
    hubs.push(p);
    zrv2_reduce_circular_direction_relations(hubs);
    EXPECT_EQ(star_state(r), before == 3 ? 1 : 0);
    expect_at_rest();
    erase_all();
  }
}

// Three relations at one line whose partners share a direction with the second line but not with
// the first: the direction is implied for all but one, so the heaviest keeps its equations and the
// other two give one up each.
TEST_F(PatternRelationRulesTest, AllButTheHeaviestRelationToParallelPartnersAreReduced) {
  ZRV2_g_node* const p = pattern(true);
  const Node a = line(1, 0, 0, 1);
  const Node b1 = line(0, 1, 1, 0), b2 = line(0, 2, 1, 0), b3 = line(0, 3, 1, 0);
  ZRV2_patterned_d_node* const rs[] = {relate(a, b1, p, 1), relate(a, b2, p, 1), relate(a, b3, p, 1)};
  ready();
  // The partners share one direction class, the first line has its own.
  a.node->direction_class = 9;
  for (const Node& b : {b1, b2, b3}) b.node->direction_class = 7;
  int before[3];
  for (int i = 0; i < 3; ++i) {
    before[i] = star_state(rs[i]);
    ASSERT_TRUE(before[i] == 2 || before[i] == 3) << before[i];
  }
  zrv2_reduce_all_but_heaviest(a.node, b1.node, static_cast<ZRV2_pattern_node*>(p->as_pattern_node()));
  int kept = 0, reduced = 0;
  for (int i = 0; i < 3; ++i) {
    const int after = star_state(rs[i]);
    if (after == before[i]) ++kept;
    else if (after == (before[i] == 3 ? 1 : 0)) ++reduced;
  }
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(reduced, 2);
  // A star reduced to state 1 is not reduced again.
  const int once[] = {star_state(rs[0]), star_state(rs[1]), star_state(rs[2])};
  zrv2_reduce_all_but_heaviest(a.node, b1.node, static_cast<ZRV2_pattern_node*>(p->as_pattern_node()));
  for (int i = 0; i < 3; ++i) {
    if (once[i] == 1) {
      EXPECT_EQ(star_state(rs[i]), 1);
    }
  }
  expect_at_rest();
}

TEST_F(PatternRelationRulesTest, DirectionCycleThroughAParallelReducesTheStarOnIt) {
  ZRV2_g_node* const p = pattern(true);
  const Node a = line(1, 0, 0, 1), b = line(-1, 0, 0, 1);
  ZRV2_patterned_d_node* const r = relate(a, b, p, 3);
  constrain(ZRV_PARALLEL, a, b);
  ready();
  // The classes say nothing here, so pass 1 leaves the star; the chain A - PATTERN - B - PARALLEL - A
  // is a closed chain of direction relations.
  a.node->direction_class = 0;
  b.node->direction_class = 0;
  const int before = star_state(r);
  ASSERT_TRUE(before == 2 || before == 3) << before;
  ZRV2_flag mark(&h->manager->context->flag_pool);
  EXPECT_EQ(zrv2_reduce_direction_cycles(a.node, static_cast<ZRV2_pattern_node*>(p->as_pattern_node()), mark, nullptr,
                                         nullptr),
            0);
  EXPECT_EQ(star_state(r), before == 3 ? 1 : 0);
  root()->unknown_list.clear_flag(&mark);
  mark.release();
}

// ---- instances on the axis ----

TEST_F(PatternRelationRulesTest, InstanceOnTheAxisIsItsOwnImage) {
  struct Case {
    bool circular;
    bool on_axis;
  };
  for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
    SCOPED_TRACE(::testing::Message() << (c.circular ? "circular" : "linear") << (c.on_axis ? ", on axis" : ""));
    ZRV2_g_node* const p = pattern(c.circular);
    ZRV2_g_node* const reference = static_cast<ZRV2_pattern_node*>(p->as_pattern_node())->reference_node();
    const Node a = c.circular ? point(0.5, 0) : line(0, 2, 1, 0);
    const Node b = c.circular ? point(0, 0.5) : line(0, 3, 1, 0);
    ZRV2_patterned_d_node* const r = relate(a, b, p, 1);
    if (c.on_axis)
      ZRV_add_d(h, app.add_dimension(c.circular ? ZRV_COINCIDENT : ZRV_PARALLEL, 0.0, a.owner, nullptr), a.node,
                reference);
    ready();
    ZRV2_d_node* const spoke = r->star->first_spoke;
    EXPECT_EQ(zrv2_prune_pattern_axis_instance(spoke, a.node, b.node, &root()->internal_d_list), c.on_axis ? 1 : 0);
    EXPECT_EQ(spoke_status(r), c.on_axis ? REDUNDANT : UNRESOLVED);
    if (c.on_axis) {
      EXPECT_GT(a.node->identity_class, 0);
      EXPECT_EQ(a.node->identity_class, b.node->identity_class);
      // Already one geometry: released again, nothing new.
      EXPECT_EQ(zrv2_prune_pattern_axis_instance(spoke, a.node, b.node, &root()->internal_d_list), 0);
    }
    erase_all();
  }
}

}  // namespace

namespace {

// ---- outside geometry touching several instances ----

class PatternContactsTest : public PatternRelationRulesTest {
 protected:
  int internal_of_kind(int kind) {
    int n = 0;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->as_d_node();
      if (d != nullptr && d->kind == kind) ++n;
    });
    return n;
  }
  int contacts(ZRV2_g_node* p) {
    ZRV2_stack<ZRV2_g_node> patterns;
    patterns.push(p->as_pattern_node());
    return zrv2_constrain_pattern_contacts(patterns, &root()->internal_d_list);
  }
};

TEST_F(PatternContactsTest, LineTouchingInstancesAlikeRunsAlongTheLinearPattern) {
  struct Case {
    const char* name;
    bool points;
    bool opposite;
    bool already_parallel;
    int instances;
    int added;
  };
  const Case cases[] = {
      {"tangent on one side", false, false, false, 2, 1},
      {"tangent to three: added once", false, false, false, 3, 1},
      {"tangent on opposite sides", false, true, false, 2, 0},
      {"through two points", true, false, false, 2, 1},
      {"already parallel", false, false, true, 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = pattern(false);
    ZRV2_g_node* const reference = static_cast<ZRV2_pattern_node*>(p->as_pattern_node())->reference_node();
    std::vector<Node> instances;
    for (int i = 0; i < c.instances; ++i) {
      const double y = c.opposite && i % 2 == 1 ? 1.0 : 3.0;
      instances.push_back(c.points ? point(2.0 * i, 2.0) : circle(2.0 * i, y, 1.0));
    }
    for (int i = 0; i + 1 < c.instances; ++i) relate(instances[i], instances[i + 1], p, 1);
    const Node outside = line(0, 2, 1, 0.01);
    for (const Node& g : instances) constrain(c.points ? ZRV_COINCIDENT : ZRV_TANGENT, outside, g);
    if (c.already_parallel)
      ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, outside.owner, nullptr), outside.node, reference);
    ready();
    const int before = internal_of_kind(PARALLEL);
    EXPECT_EQ(contacts(p), c.added != 0 ? 1 : 0);
    EXPECT_EQ(internal_of_kind(PARALLEL) - before, c.added);
    if (c.added != 0) {
      EXPECT_NE(outside.node->same_direction_class(reference), 0);
    }
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    erase_all();
  }
}

// The pattern rules of the loop stop after the contacts step when it adds something: two instance
// circles with centre points, touched alike by a line. The first call adds the line's PARALLEL and
// nothing more (the centres are not yet instances); the next call finds the contacts done and goes on
// to the centres. Without the touching line the first call already makes the centres instances.
TEST_F(PatternContactsTest, PatternRulesStopWhenTheContactsChange) {
  for (const bool touched : {true, false}) {
    SCOPED_TRACE(touched ? "touched alike" : "not touched");
    ZRV2_g_node* const p = pattern(false);
    const auto [c1, m1] = circle_with_centre(0, 3, 1);
    const auto [c2, m2] = circle_with_centre(2, 3, 1);
    relate(c1, c2, p, 1);
    if (touched) {
      const Node outside = line(0, 2, 1, 0.01);
      for (const Node& g : {c1, c2}) constrain(ZRV_TANGENT, outside, g);
    }
    ready();
    const auto rules = [&] {
      return zrv2_prune_pattern_rules(&root()->unknown_list, &root()->d_list, &root()->internal_d_list,
                                      h->manager->context, 1, 2, 0);
    };
    const auto centres_are_instances = [&] { return zrv2_find_hub_instance(m1.node, m2.node, p, nullptr) != 0; };
    const int parallels = internal_of_kind(PARALLEL);
    ASSERT_FALSE(centres_are_instances());
    EXPECT_EQ(rules(), 1);
    EXPECT_EQ(internal_of_kind(PARALLEL) - parallels, touched ? 1 : 0);
    EXPECT_EQ(centres_are_instances(), !touched);
    if (touched) {
      EXPECT_EQ(rules(), 1);
      EXPECT_EQ(internal_of_kind(PARALLEL) - parallels, 1);
      EXPECT_TRUE(centres_are_instances());
    }
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    erase_all();
  }
}

TEST_F(PatternContactsTest, CircleTouchingThreeInstancesAlikeIsConcentricWithTheCentre) {
  struct Case {
    const char* name;
    int instances;
    bool one_inside;
    int added;
  };
  const Case cases[] = {
      {"three from outside", 3, false, 1},
      {"four from outside: added once", 4, false, 1},
      {"one from inside", 3, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const p = pattern(true);
    ZRV2_g_node* const centre = static_cast<ZRV2_pattern_node*>(p->as_pattern_node())->reference_node();
    // Instance circles of radius 1 round the origin at distance 3; the outside circle of radius 2
    // at the origin touches each from outside, or (one_inside) one of them is a big circle around it.
    std::vector<Node> instances;
    for (int i = 0; i < c.instances; ++i) {
      const double angle = 2.0 * kPi * i / c.instances;
      const bool big = c.one_inside && i == 1;
      instances.push_back(circle(3.0 * std::cos(angle), 3.0 * std::sin(angle), big ? 5.0 : 1.0));
    }
    for (int i = 0; i + 1 < c.instances; ++i) relate(instances[i], instances[i + 1], p, 1);
    const Node outside = circle(0.01, 0.0, 2.0);
    for (const Node& g : instances) constrain(ZRV_TANGENT, outside, g);
    ready();
    const int before = internal_of_kind(CONCENTRIC) + internal_of_kind(COINCIDENT);
    EXPECT_EQ(contacts(p), c.added != 0 ? 1 : 0);
    EXPECT_EQ(internal_of_kind(CONCENTRIC) + internal_of_kind(COINCIDENT) - before, c.added);
    if (c.added != 0) {
      EXPECT_NE(outside.node->same_location_class(centre), 0);
    }
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    erase_all();
  }
}

}  // namespace

namespace {

// ---- mirror images of contacts ----

// Two points on two lines, the second pair the mirror image of the first about an axis: the first
// contact met in the list is handed to the mirror pruning and kept, its image is released. Without
// the symmetry of the lines nothing is released.
TEST_F(PatternRelationRulesTest, FirstContactOfAMirrorFamilyIsKeptAndItsImageReleased) {
  for (const bool mirrored_lines : {true, false}) {
    SCOPED_TRACE(mirrored_lines ? "mirrored" : "lines not mirrored");
    const Node axis = line(0, 0, 1, 0);
    const Node p = point(-1, 1), q = point(-1, -1);
    const Node l = line(0, 1, 1, 0.2), m = line(0, -1, 1, -0.2);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, q.owner), p.node, q.node, axis.node);
    if (mirrored_lines)
      ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, l.owner, m.owner), l.node, m.node, axis.node);
    ZRV2_d_node* const first = constrain(ZRV_COINCIDENT, p, l);
    ZRV2_d_node* const second = constrain(ZRV_COINCIDENT, q, m);
    ready();
    // The contact met first in the list is the one handed over.
    const auto [met_first, image] = in_list_order(first, second);
    ASSERT_NE(met_first, nullptr);
    zrv2_prune_mirrored_temporary_contacts(&root()->d_list, h->manager->context);
    const auto released = [](ZRV2_d_node* d) { return !d->first_link()->is_active(); };
    EXPECT_FALSE(released(met_first));
    EXPECT_EQ(released(image), mirrored_lines);
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    erase_all();
  }
}

}  // namespace

namespace {

// The heap hands over first the contact nearest a dimensioned geometry: the distance on one end of a
// family decides which contact is kept, whatever the list order. Levels and the pass switch are back
// at rest afterwards.
TEST_F(PatternRelationRulesTest, ContactNearestTheDimensionedGeometryIsKept) {
  for (const bool dimension_on_image : {false, true}) {
    SCOPED_TRACE(dimension_on_image ? "distance on the image point" : "distance on the first point");
    const auto [on_first, on_image] = mirrored_contacts(dimension_on_image);
    ZRV2_d_node_list moved(root());
    zrv2_prune_mirrored_contacts(&root()->unknown_list, &root()->d_list, &moved, h->manager->context);
    const auto released = [](ZRV2_d_node* d) { return !d->first_link()->is_active(); };
    ZRV2_d_node* const kept = dimension_on_image ? on_image : on_first;
    ZRV2_d_node* const image = dimension_on_image ? on_first : on_image;
    EXPECT_FALSE(released(kept));
    EXPECT_TRUE(released(image));
    expect_at_rest();
    erase_all();
  }
}

// The pattern tail hands the contacts to the mirror pruning, with a pattern counted and no patterned
// relation. On the application's list they go through its heap pass: the image contact goes and the
// dimensioned one stays. On the loop's temporary list they are handed over first, in list order, and
// the heap pass does not see them: the one at the list's head (the image contact here) is kept and
// its mirror released. With no pattern counted the tail does nothing.
TEST_F(PatternRelationRulesTest, PatternTailHandsTheContactsToTheMirrorPruning) {
  for (const bool on_temporary : {false, true}) {
    for (const int pattern_count : {1, 0}) {
      SCOPED_TRACE(::testing::Message() << (on_temporary ? "temporary list, " : "application list, ")
                                        << pattern_count);
      const auto [on_first, on_image] = mirrored_contacts(false);
      ZRV2_temp_d_node_list temporary;
      temporary.owner = root();
      if (on_temporary) {
        on_first->move_to_list(&temporary, nullptr);
        on_image->move_to_list(&temporary, nullptr);
        ASSERT_EQ(temporary.head, on_image);
      }
      zrv2_prune_pattern_tail(&root()->unknown_list, &temporary, &root()->d_list, &root()->internal_d_list,
                              pattern_count, 0, h->manager->context);
      const auto released = [](ZRV2_d_node* d) { return !d->first_link()->is_active(); };
      ZRV2_d_node* const kept = on_temporary ? on_image : on_first;
      ZRV2_d_node* const image = on_temporary ? on_first : on_image;
      EXPECT_FALSE(released(kept));
      EXPECT_EQ(released(image), pattern_count != 0);
      temporary.move_all_to(&root()->d_list);
      expect_at_rest();
      erase_all();
    }
  }
}

// ---- a pattern that leaves its instances where they are ----

// A zero step makes every instance its own image: each relation's two instances become one geometry
// (one coincidence per pair not yet one) and every relation goes PRUNED, the pair already one too.
TEST_F(PatternRelationRulesTest, CollapsedPatternTiesItsInstancesAndReleasesEveryRelation) {
  ZRV2_g_node* const p = pattern(false);
  const Node a = point(1, 1), b = point(1, 1), c = point(2, 1), d = point(2, 1), e = point(3, 1), f = point(3, 1);
  ZRV2_patterned_d_node* const rs[] = {relate(a, b, p, 1), relate(c, d, p, 1), relate(e, f, p, 1)};
  constrain(ZRV_COINCIDENT, e, f);  // the third pair is one geometry already
  ready();
  ASSERT_EQ(e.node->identity_class, f.node->identity_class);
  ASSERT_NE(a.node->identity_class, b.node->identity_class);
  auto coincidences = [&] {
    int n = 0;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      if (ZRV2_d_node* const dn = v->to_d_node(); dn != nullptr && dn->kind == COINCIDENT) ++n;
    });
    return n;
  };
  const int before = coincidences();
  auto* const pattern_node = static_cast<ZRV2_pattern_node*>(p->as_pattern_node());
  pattern_node->collapse(&root()->internal_d_list);
  EXPECT_EQ(coincidences() - before, 2);  // a-b and c-d; none for e-f
  for (ZRV2_patterned_d_node* r : rs) EXPECT_EQ(spoke_status(r), PRUNED);
  EXPECT_EQ(pattern_node->collapsed, 1);
  number_classes();
  EXPECT_EQ(a.node->identity_class, b.node->identity_class);
  EXPECT_EQ(c.node->identity_class, d.node->identity_class);
  erase_all();
}

}  // namespace
