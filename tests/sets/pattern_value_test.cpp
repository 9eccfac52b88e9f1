// Pattern values: clustering of measured steps, the value of a known count, collapse, and the
// rotation sense from numbered instances.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/objects/pattern_geometry.h"
#include "nodekinds/queries_fixture.h"
#include "sets/pattern_node.h"
#include "sets/pattern_value.h"
#include "geometry/dimensions/value_holders.h"
#include "nodes/r_node.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct cluster_case {
  std::vector<double> values;
  double tolerance;
  double expected;
};

TEST(PatternClusterTest, ChoosesTheFirstValueOfTheLargestGroup) {
  const cluster_case cases[] = {
      {{10.0, 10.00004, 20.0, 10.00002}, 1e-4, 10.0},  // group of three
      {{5.0}, 1e-4, 5.0},
      {{3.0, 7.0}, 1e-4, 3.0},  // equal groups: |3| and |7| equally far from 5, first kept
      {{1.0, 1.00001, 9.0, 9.00001, 4.0, 4.00001}, 1e-4, 4.0},  // three pairs: 4 nearest the mean 4.67
      {{-2.0, -2.00001, 2.0}, 1e-4, -2.00001},                  // sorted ascending: the group starts at -2.00001
  };
  for (const cluster_case& c : cases) {
    std::vector<double> v = c.values;
    EXPECT_NEAR(zrv2_choose_cluster_value(static_cast<int>(v.size()), v.data(), c.tolerance), c.expected, 1e-12);
  }
  EXPECT_EQ(zrv2_choose_cluster_value(0, nullptr, 1e-4), 0.0);
}

TEST(PatternClusterTest, PartialSortBringsTheSmallestToTheFront) {
  std::vector<double> v = {9, 3, 7, 1, 8, 2, 6, 5, 4, 0, 11, 10};
  std::vector<ZRV2_d_node*> tags(v.size(), nullptr);
  for (std::size_t i = 0; i < v.size(); ++i)
    tags[i] = reinterpret_cast<ZRV2_d_node*>(static_cast<std::uintptr_t>(v[i] + 1) * 8);
  zrv2_partial_sort_values(v.data(), tags.data(), static_cast<int>(v.size()), 4);
  std::vector<double> front(v.begin(), v.begin() + 4);
  std::sort(front.begin(), front.end());
  EXPECT_EQ(front, (std::vector<double>{0, 1, 2, 3}));
  for (std::size_t i = 0; i < v.size(); ++i)
    EXPECT_EQ(tags[i], reinterpret_cast<ZRV2_d_node*>(static_cast<std::uintptr_t>(v[i] + 1) * 8));
}

TEST(PatternClusterTest, AlignmentCodesFlipInPairs) {
  const int expected[] = {0, 2, 1, 4, 3, 5};
  for (int code = 0; code < 6; ++code) EXPECT_EQ(zrv2_flip_alignment_code(code), expected[code]);
}

class PatternValueTest : public queries_test::QueriesTest {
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
  ZRV2_circular_pattern_node* ring_about(double x, double y) {
    ZRV2_g_node* const centre = point(x, y);
    ZRV2_pattern_node* const ring = zrv2_new_pattern_node(nullptr, centre, &list);
    centre->add_attached_node(ring);
    return static_cast<ZRV2_circular_pattern_node*>(ring);
  }
};

TEST_F(PatternValueTest, KnownCountGivesTheStepAngle) {
  ZRV2_circular_pattern_node* const ring = ring_about(0, 0);
  ring->combine_count(6);
  EXPECT_NEAR(ring->pattern_value(), kPi / 3.0, 1e-12);
  EXPECT_EQ(ring->geometry_object()->pattern_flag(), 6);
}

// With a value dimension a known count keeps the value on the side the sense gave and turns the
// sense to +1: count 6 with sense -1 gives -pi / 3 and sense +1, the same count without a value
// dimension pi / 3 whatever the sense.
TEST_F(PatternValueTest, KnownCountWithValueDimensionCarriesTheSenseInTheValue) {
  for (const bool valued : {true, false}) {
    ZRV2_circular_pattern_node* const ring = ring_about(0, 0);
    auto* const cp = static_cast<ZRV2_circular_pattern*>(ring->geometry_object());
    if (valued)
      new ZRV2_r_node(ZRV2_dimension::construct_with_value(PATTERN_VALUE, 1.0), ring, &dims, PATTERN_VALUE, nullptr);
    ASSERT_EQ(valued ? 1 : 0, ring->has_value_dimension());
    ring->set_instance_count(6);
    cp->set_sense(-1);
    ring->compute_pattern_value();
    EXPECT_NEAR(ring->pattern_value(), (valued ? -1.0 : 1.0) * kPi / 3.0, 1e-12) << valued;
    EXPECT_EQ(cp->pattern_sense(), valued ? 1 : -1) << valued;
  }
}

TEST_F(PatternValueTest, CollapsedPatternReportsZero) {
  ZRV2_circular_pattern_node* const ring = ring_about(0, 0);
  ring->combine_count(6);
  ring->collapsed = 1;
  ring->compute_pattern_value();
  EXPECT_EQ(ring->pattern_value(), 0.0);
  ZRV2_g_node* const direction = line();
  ZRV2_pattern_node* const linear = zrv2_new_pattern_node(nullptr, direction, &list);
  direction->add_attached_node(linear);
  linear->set_pattern_value(3.0);
  linear->collapsed = 1;
  linear->compute_pattern_value();
  EXPECT_EQ(linear->pattern_value(), 0.0);
}

TEST_F(PatternValueTest, SenseFromThreeNumberedInstances) {
  ZRV2_circular_pattern_node* const ring = ring_about(0, 0);
  ZRV2_g_node* const a = point(1, 0);
  ZRV2_g_node* const b = point(0, 1);
  ZRV2_g_node* const c = point(-1, 0);
  // Numbered anticlockwise.
  a->order_number = 0;
  b->order_number = 1;
  c->order_number = 2;
  ZRV2_stack<ZRV2_g_node> s;
  s.push(c);
  s.push(a);
  s.push(b);
  EXPECT_EQ(ring->sense_from_instances(s), 1);
  // Numbered clockwise.
  a->order_number = 2;
  c->order_number = 0;
  ZRV2_stack<ZRV2_g_node> t;
  t.push(a);
  t.push(b);
  t.push(c);
  EXPECT_EQ(ring->sense_from_instances(t), -1);
  // Two distinct numbers are not enough.
  c->order_number = 2;
  ZRV2_stack<ZRV2_g_node> u;
  u.push(a);
  u.push(c);
  u.push(b);
  EXPECT_EQ(ring->sense_from_instances(u), 0);
}

TEST_F(PatternValueTest, SenseFromTwoInstances) {
  ZRV2_circular_pattern_node* const ring = ring_about(0, 0);
  ring->set_instance_count(6);
  ZRV2_g_node* const s = point(1, 0);
  ZRV2_g_node* const t = point(0.5, std::sqrt(3.0) / 2.0);  // 60 degrees anticlockwise
  s->order_number = 0;
  t->order_number = 1;
  EXPECT_EQ(ring->sense_from_two_instances(s, t), 1);
  t->order_number = -1;  // the same place reached clockwise
  EXPECT_EQ(ring->sense_from_two_instances(s, t), -1);
  // Opposite instances tell no sense.
  ZRV2_g_node* const opposite = point(-1, 0);
  opposite->order_number = 3;
  EXPECT_EQ(ring->sense_from_two_instances(s, opposite), 0);
  // An instance at the centre neither.
  ZRV2_g_node* const centre = point(0, 0);
  centre->order_number = 1;
  EXPECT_EQ(ring->sense_from_two_instances(s, centre), 0);
}

}  // namespace
