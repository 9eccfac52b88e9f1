// Instance counts of circular patterns: combining deduced chain lengths, the common divisor of the
// cycles found, and the rebuild or collapse that a smaller count makes of them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/auto_flag.h"
#include "nodekinds/queries_fixture.h"
#include "sets/pattern_count.h"
#include "sets/pattern_node.h"
#include "sets/patterned_d_node.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class PatternCountTest : public queries_test::QueriesTest {
 protected:
  // Fixture geometry with its application position loaded.
  ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->reload_geometry(0, 0);
    return g;
  }
  ZRV2_g_node* point(double x = 0.0, double y = 0.0) { return loaded(queries_test::QueriesTest::point(x, y)); }
  ZRV2_g_node* line(double ax = 1.0, double ay = 0.0) { return loaded(queries_test::QueriesTest::line(ax, ay)); }
  ZRV2_g_node* add(void* pointer, int kind) {
    ZRV2_g_node* const g = queries_test::QueriesTest::add(pointer, kind);
    return pointer != nullptr ? loaded(g) : g;
  }
  PatternCountTest() {
    ZRV2_g_node* const centre = point();
    ring = static_cast<ZRV2_circular_pattern_node*>(zrv2_new_pattern_node(nullptr, centre, &list));
    centre->add_attached_node(ring);
  }

  // A cycle of `length` unit steps over fresh points, each in its own class.
  std::vector<ZRV2_g_node*> add_cycle(int length) {
    std::vector<ZRV2_g_node*> points;
    ZRV2_stack<ZRV2_g_node> instances;
    ZRV2_stack<ZRV2_d_node> spokes;
    for (int k = 0; k < length; ++k)
      points.push_back(point(std::cos(k * 2 * kPi / length), std::sin(k * 2 * kPi / length)));
    for (int k = length; k-- > 0;) {
      points[static_cast<std::size_t>(k)]->identity_class = ++next_class;
      instances.push(points[static_cast<std::size_t>(k)]);
      spokes.push(nullptr);
    }
    ZRV2_auto_flag mark(&ctx()->flag_pool);
    ring->add_cycle(length, instances, spokes, mark);
    return points;
  }

  int kit_count(int kind) {
    int n = 0;
    dimension_system.internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      if (v->to_d_node() != nullptr && v->to_d_node()->kind == kind) ++n;
    });
    return n;
  }

  // b is a moved by m steps of the ring: a PATTERNED constraint with its pattern star; the spoke
  // at the ring is answered.
  ZRV2_d_node* relate(ZRV2_g_node* a, ZRV2_g_node* b, int m) {
    ZRV2_d_node* made = nullptr;
    ZRV2_d_node* const spoke = zrv2_add_patterned_d_node(a, b, ring, m, &dims, &made);
    EXPECT_NE(made, nullptr);
    EXPECT_NE(spoke, nullptr);
    return spoke;
  }

  ZRV2_circular_pattern_node* ring = nullptr;
  int next_class = 100;
};

TEST_F(PatternCountTest, ClosedChainOfRelationsIsFoundAndRebuilt) {
  ring->identity_class = 1;
  ZRV2_g_node* p[4];
  for (int i = 0; i < 4; ++i) {
    p[i] = point(std::cos(i * kPi / 2), std::sin(i * kPi / 2));
    p[i]->identity_class = 11 + i;
  }
  for (int i = 0; i < 4; ++i) relate(p[i], p[(i + 1) % 4], 1);
  const int before = kit_count(PATTERNED);
  // Nothing bounds the count: the chain of four gives no smaller count.
  EXPECT_EQ(ring->evaluate_instance_count(), 0);
  EXPECT_EQ(ring->instance_count(), 0);
  // A bound of 2 halves it: one unit relation between the two representatives replaces the four.
  ring->collect_cycles();
  ASSERT_EQ(ring->cycle_count, 1);
  EXPECT_EQ(ring->cycles[0]->length, 4);
  for (int k = 0; k < 4; ++k) EXPECT_NE(ring->cycles[0]->instances[k], nullptr);
  ring->clear_cycles();
  ring->count_bound = 2;
  EXPECT_EQ(ring->evaluate_instance_count(), 1);
  EXPECT_EQ(ring->instance_count(), 2);
  EXPECT_EQ(kit_count(PATTERNED), before + 1);
  EXPECT_NEAR(ring->pattern_value(), kPi, 1e-12);
  expect_no_marks();
}

TEST_F(PatternCountTest, LineTurnedBackIntoItsClassBoundsTheCount) {
  ring->identity_class = 1;
  for (int opposite : {0, 1}) {
    ZRV2_g_node* l[4];
    for (int i = 0; i < 4; ++i) {
      l[i] = line(std::cos(i * 0.3), std::sin(i * 0.3));
      l[i]->identity_class = next_class++;
      l[i]->direction_class = next_class++;
    }
    l[3]->direction_class = opposite != 0 ? -l[0]->direction_class : l[0]->direction_class;
    join(l[0], line(0, 1), PERPENDICULAR);  // a direction constraint on the start line
    for (int i = 0; i < 3; ++i) relate(l[i], l[i + 1], 1);
    ring->count_bound = -1;
    ring->count_bound_from_line(l[0]);
    EXPECT_EQ(ring->count_bound, opposite != 0 ? 12 : 6);
    // Bounds only come down.
    ring->count_bound = 4;
    ring->count_bound_from_line(l[0]);
    EXPECT_EQ(ring->count_bound, 4);
  }
  expect_no_marks();
}

// Two points on one line with a direction constraint, each carried 3 steps by the pattern onto a
// second common line: that line back in the first one's direction class bounds the count by 6, in
// the opposite class by 12. Steps that differ between the two points bound nothing.
TEST_F(PatternCountTest, PointPairCarriedOntoALineOfTheirClassBoundsTheCount) {
  ring->identity_class = 1;
  struct Case {
    bool opposite;
    int second_step;
    int bound;
  };
  const Case cases[] = {{false, 3, 6}, {true, 3, 12}, {false, 2, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bound);
    ZRV2_g_node* const s = point(0, 0);
    ZRV2_g_node* const b = point(1, 0);
    ZRV2_g_node* const l = line(1, 0);
    ZRV2_g_node* const s2 = point(0, 1);
    ZRV2_g_node* const b2 = point(1, 1);
    ZRV2_g_node* const l2 = line(1, 0);
    for (ZRV2_g_node* g : {s, b, l, s2, b2, l2}) g->identity_class = ++next_class;
    l->direction_class = ++next_class;
    l2->direction_class = c.opposite ? -l->direction_class : l->direction_class;
    join(l, line(0, 1), PERPENDICULAR);  // a direction constraint on the first line
    join(s, l, COINCIDENT);
    join(l, b, COINCIDENT);
    join(s2, l2, COINCIDENT);
    join(b2, l2, COINCIDENT);
    relate(s, s2, 3);
    relate(b, b2, c.second_step);
    ring->count_bound = -1;
    ring->count_bound_from_point(s);
    EXPECT_EQ(ring->count_bound, c.bound);
  }
  expect_no_marks();
}

TEST_F(PatternCountTest, CombinedCountsTakeTheCommonDivisor) {
  struct count_case {
    std::vector<int> lengths;
    int expected;
  };
  const count_case cases[] = {{{12, 8}, 4}, {{12, 7}, 1}, {{5}, 5}, {{6, 6}, 6}};
  for (const count_case& c : cases) {
    ring->set_instance_count(0);
    for (int k : c.lengths) ring->combine_count(k);
    EXPECT_EQ(ring->instance_count(), c.expected);
    EXPECT_EQ(ring->geometry_object()->pattern_flag(), c.expected);
  }
}

TEST_F(PatternCountTest, CommonDivisorIncludesTheBound) {
  add_cycle(6);
  add_cycle(4);
  EXPECT_EQ(ring->common_cycle_divisor(), 2);
  ring->count_bound = 3;
  EXPECT_EQ(ring->common_cycle_divisor(), 1);
  ring->clear_cycles();
  EXPECT_EQ(ring->cycle_count, 0);
  EXPECT_EQ(ring->count_bound, -1);
  EXPECT_EQ(ring->cycles, nullptr);
}

TEST_F(PatternCountTest, CycleArrayGrowsPastItsFirstCapacity) {
  for (int i = 0; i < 5; ++i) add_cycle(2 + i);
  EXPECT_EQ(ring->cycle_count, 5);
  EXPECT_EQ(ring->cycle_capacity, 12);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ring->cycles[i]->length, 2 + i);
}

TEST_F(PatternCountTest, SmallerBoundRebuildsEachCycleWithOneUnitRelation) {
  add_cycle(6);
  add_cycle(4);
  ring->count_bound = 2;
  EXPECT_EQ(ring->evaluate_instance_count(), 1);
  EXPECT_EQ(ring->instance_count(), 2);
  EXPECT_EQ(ring->cycles, nullptr);
  EXPECT_NEAR(ring->pattern_value(), kPi, 1e-12);
  // One unit relation per cycle between its two representatives; the other instances tied to
  // their representative (4 of the six, 2 of the four).
  EXPECT_EQ(kit_count(PATTERNED), 2);
  EXPECT_EQ(dimension_system.counts.folded_patterns, 2);
}

TEST_F(PatternCountTest, CountOneCollapsesThePattern) {
  add_cycle(3);
  add_cycle(2);
  ring->count_bound = 2;
  EXPECT_EQ(ring->evaluate_instance_count(), 1);
  EXPECT_EQ(ring->collapsed, 1);
  EXPECT_EQ(ring->pattern_value(), 0.0);
}

TEST_F(PatternCountTest, NoSmallerCountChangesNothing) {
  for (int bound : {6, -1}) {
    add_cycle(6);
    ring->count_bound = bound;
    EXPECT_EQ(ring->evaluate_instance_count(), 0);
    EXPECT_EQ(ring->instance_count(), 0);
    EXPECT_EQ(ring->cycle_count, 0);
  }
  EXPECT_EQ(kit_count(PATTERNED), 0);
}

TEST_F(PatternCountTest, CycleStartsAtTheLastCoincidentInstance) {
  std::vector<ZRV2_g_node*> points;
  ZRV2_stack<ZRV2_g_node> instances;
  ZRV2_stack<ZRV2_d_node> spokes;
  for (int k = 0; k < 4; ++k) points.push_back(point(k, 0));
  for (int k = 4; k-- > 0;) {
    instances.push(points[static_cast<std::size_t>(k)]);
    spokes.push(nullptr);
  }
  {
    ZRV2_auto_flag mark(&ctx()->flag_pool);
    mark.mark(points[1]);
    mark.mark(points[2]);
    ring->add_cycle(4, instances, spokes, mark);
    mark.clear_mark(points[1]);
    mark.clear_mark(points[2]);
  }
  ZRV2_pattern_cycle* const c = ring->cycles[0];
  EXPECT_EQ(c->instances[0], points[2]);
  EXPECT_EQ(c->instances[1], points[3]);
  EXPECT_EQ(c->instances[2], points[0]);
  EXPECT_EQ(c->instances[3], points[1]);
}

}  // namespace
