// Merging patterns that describe one motion, on prepared models built through the ZRV_ interface.

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "prune/over_definition_rules.h"
#include "prune/pattern_class_map.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "geometry/objects/pattern_geometry.h"

namespace {

class PatternMergeTest : public zrv_test::PatternModelTest {
 protected:
  static ZRV2_pattern_node* as_pattern(ZRV2_g_node* g) { return zrv2_pattern_rules::as_pattern(g); }
  // The stars of the pattern, whole (state 3) or not.
  static std::vector<ZRV2_star_node*> stars(ZRV2_g_node* p) {
    std::vector<ZRV2_star_node*> out;
    for (const auto& s : zrv2_pattern_rules::partners_of_kind(p, PATTERN))
      out.push_back(zrv2_pattern_rules::star_of(s.constraint));
    return out;
  }
};

// Two linear patterns that carry two point pairs alike are one pattern (merged with +1 when the
// steps agree); pairs that disagree in sign, or a single pair, are not enough. One system per case:
// the merged model is torn down whole.
class LinearMergeTest : public PatternMergeTest, public ::testing::WithParamInterface<int> {};

TEST_P(LinearMergeTest, LinearPatternsCarryingTwoPairsAlikeMerge) {
  struct Case {
    const char* name;
    int s_first, s_second;  // S's steps for the two pairs (R's are 1 and 1); 0: no second pair
    bool merged;
  };
  const Case cases[] = {{"alike", 1, 1, true}, {"one pair reversed", 1, -1, false}, {"one pair", 1, 0, false}};
  {
    const Case& c = cases[GetParam()];
    SCOPED_TRACE(c.name);
    const Node axis = line(0, 0, 1, 0);
    ZRV_fix(h, axis.node);
    ZRV2_g_node* const r = ZRV_add_pattern(h, nullptr, axis.node);
    ZRV2_g_node* const s = ZRV_add_pattern(h, nullptr, axis.node);
    const Node x = point(0, 0), y = point(2, 0), u = point(0, 3), v = point(2, 3);
    instance(x, y, r, 1);
    instance(x, y, s, c.s_first);
    if (c.s_second != 0) {
      instance(u, v, r, 1);
      instance(u, v, s, c.s_second);
    }
    prepare();
    number_classes();
    const std::vector<ZRV2_star_node*> s_stars = stars(s);
    EXPECT_EQ(zrv2_merge_equal_linear_patterns(as_pattern(r), as_pattern(s)), c.merged ? 1 : 0);
    for (ZRV2_star_node* star : s_stars) EXPECT_EQ(star->get_state() == 0, c.merged);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, LinearMergeTest, ::testing::Values(0, 1, 2));

// Circular patterns about one centre: two point pairs turned alike by both merge them, one pair
// does not.
class CircularMergeTest : public PatternMergeTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CircularMergeTest, CircularPatternsNeedTwoPairs) {
  {
    const bool two_pairs = GetParam();
    SCOPED_TRACE(two_pairs);
    const Node centre = point(0, 0);
    ZRV_fix(h, centre.node);
    ZRV2_g_node* const r = ZRV_add_pattern(h, nullptr, centre.node);
    ZRV2_g_node* const s = ZRV_add_pattern(h, nullptr, centre.node);
    const Node x = point(2, 0), y = point(0, 2), u = point(3, 0), v = point(0, 3);
    instance(x, y, r, 1);
    instance(x, y, s, 1);
    if (two_pairs) {
      instance(u, v, r, 1);
      instance(u, v, s, 1);
    }
    prepare();
    number_classes();
    zrv2_pattern_class_map rmap(r, zrv2_walk::pool_of(r));
    zrv2_pattern_class_map smap(s, zrv2_walk::pool_of(s));
    EXPECT_EQ(zrv2_merge_equal_circular_patterns(as_pattern(r), as_pattern(s), rmap, smap), two_pairs ? 1 : 0);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, CircularMergeTest, ::testing::Bool());

// A point pair of one linear pattern and a pair of another whose direction is the same, joined by two
// parallel lines across the direction (each through one point of each pair): when both carry their
// pair by the same number of steps, the lines show the steps equal and the second pattern merges into
// the first; with another step count it stays.
class ParallelLinearMergeTest : public PatternMergeTest, public ::testing::WithParamInterface<int> {};

TEST_P(ParallelLinearMergeTest, PairsOnParallelLinesAcrossTheDirectionMergeTheirPatterns) {
  const int q_steps = GetParam();
  SCOPED_TRACE(::testing::Message() << "second pattern's steps " << q_steps);
  const Node axis = line(0, 0, 1, 0);
  ZRV_fix(h, axis.node);
  ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, axis.node);
  ZRV2_g_node* const q = ZRV_add_pattern(h, nullptr, axis.node);
  const Node a = point(0, 1), b = point(2, 1), e = point(0, 4), g = point(2, 4);
  const Node across = line(0, 0, 0.1, 1), through = line(2, 0, 0.1, 1);
  for (const Node& n : {a, e}) join(ZRV_COINCIDENT, n, across);
  for (const Node& n : {b, g}) join(ZRV_COINCIDENT, n, through);
  join(ZRV_PARALLEL, across, through);
  instance(a, b, p, 1);
  instance(e, g, q, q_steps);
  ready();
  const std::vector<ZRV2_star_node*> p_stars = stars(p), q_stars = stars(q);
  ASSERT_EQ(p_stars.size(), 1u);
  ASSERT_EQ(q_stars.size(), 1u);
  EXPECT_EQ(zrv2_prune_linear_pattern_circles(&root()->unknown_list, 2), q_steps == 1 ? 1 : 0);
  // Whichever pattern the list meets first keeps its relation; the other's goes.
  const int released = (p_stars[0]->get_state() == 0 ? 1 : 0) + (q_stars[0]->get_state() == 0 ? 1 : 0);
  EXPECT_EQ(released, q_steps == 1 ? 1 : 0);
}
INSTANTIATE_TEST_SUITE_P(Cases, ParallelLinearMergeTest, ::testing::Values(1, 2));


// A ring of circles round a common centre: N, M, U, V, W one step apart under R, joined by the
// connectors T, O, O2, X of S (T to O one step, O to O2 two, O2 to X one), each connector touching
// its two neighbours (T: N and M, O: M and U, O2: V and W, X: W). The ring closes through both
// patterns; with both settled at one step angle they turn alike and S merges into R (its stars go).
// With X not one step on from O2 the ring does not close; with step angles a last bit apart the
// patterns are two.
class TangentRingMergeTest : public PatternMergeTest, public ::testing::WithParamInterface<int> {};

TEST_P(TangentRingMergeTest, RingOfTangentCirclesThroughTwoPatternsCloses) {
  enum { kClosed, kOpen, kOtherAngle };
  const int c = GetParam();
  ZRV2_g_node* const r = pattern(true);
  ZRV2_g_node* const s = pattern(true);
  std::vector<Node> ring;  // N, M, U, V, W
  for (int i = 0; i < 5; ++i) ring.push_back(circle(3.0 * std::cos(0.5 * i), 3.0 * std::sin(0.5 * i), 0.7));
  const Node t = circle(3.0 * std::cos(0.25), 3.0 * std::sin(0.25), 0.3);
  const Node o = circle(3.0 * std::cos(0.75), 3.0 * std::sin(0.75), 0.3);
  const Node o2 = circle(3.0 * std::cos(1.75), 3.0 * std::sin(1.75), 0.3);
  const Node x = circle(3.0 * std::cos(2.25), 3.0 * std::sin(2.25), 0.3);
  for (int i = 0; i + 1 < 5; ++i) instance(ring[i], ring[i + 1], r, 1);
  instance(t, o, s, 1);
  instance(o, o2, s, 2);
  instance(o2, x, s, c == kOpen ? 2 : 1);
  const Node &n = ring[0], &m = ring[1], &u = ring[2], &v = ring[3], &w = ring[4];
  for (const auto& [a, b] : {std::pair{n, t}, {t, m}, {m, o}, {o, u}, {v, o2}, {o2, w}, {w, x}})
    join(ZRV_TANGENT, a, b);
  ready();
  EXPECT_EQ(zrv2_tangent_ring_closes(as_pattern(r), as_pattern(s)), c == kOpen ? 0 : 1);
  EXPECT_EQ(h->manager->context->flag_pool, 0u);
  // Both settled, with the circular pattern flag, at one step angle (or a last bit apart).
  const double step = 0.5;
  for (ZRV2_g_node* p : {r, s}) {
    ZRV2_circular_pattern* const g = p->geometry_object()->as_circular_pattern();
    ASSERT_NE(g, nullptr);
    g->set_circular_pattern_flag(1);
    g->set_circular_pattern_data(ZRV2_vector_2d(0.0, 0.0),
                                 p == s && c == kOtherAngle ? std::nextafter(step, 1.0) : step);
    p->set_status(WELL_DEF, 0);
  }
  const std::vector<ZRV2_star_node*> s_stars = stars(s);
  ASSERT_EQ(s_stars.size(), 3u);
  EXPECT_EQ(zrv2_merge_tangent_ring_patterns(&root()->unknown_list), c == kClosed ? 1 : 0);
  for (ZRV2_star_node* star : s_stars) EXPECT_EQ(star->get_state() == 0, c == kClosed);
}
INSTANTIATE_TEST_SUITE_P(Cases, TangentRingMergeTest, ::testing::Values(0, 1, 2));

}  // namespace
