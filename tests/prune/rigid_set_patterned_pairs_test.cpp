// Two rigid sets whose points are instances of one another under a circular pattern about the origin
// (a quarter turn per step): a in the first set patterned to x in the second, b to y. Once one pair
// ties the sets, the second pair's PATTERN is implied when it is the same step at the same distance
// (a PATTERNED between the chord lines a b and x y keeps the turn). Steps of a circular pattern of
// known count agree modulo that count: -3 quarter turns is one quarter turn among four instances.

#include <gtest/gtest.h>

#include <cmath>

#include "prune/pattern_model_fixture.h"
#include "prune/rigid_set_rules.h"
#include "sets/pattern_node.h"

namespace {

class RigidSetPatternedPairsTest : public zrv_test::PatternModelTest {
 protected:
  void instance(Node a, Node b, ZRV2_g_node* pattern, int steps) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a.owner, b.owner);
    d->multiplier = steps;
    EXPECT_NE(ZRV_add_d3(h, d, a.node, b.node, pattern), nullptr);
  }
  ZRV2_g_node* circular_pattern() {
    ZRV2_g_node* const hub = ZRV_add_g(h, app.add_point(0, 0));
    ZRV_fix(h, hub);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, hub);
    EXPECT_NE(p, nullptr);
    return p;
  }
  Node member(double x, double y, ZRV2_g_node* set) {
    const Node n = point(x, y);
    EXPECT_EQ(ZRV_move_to_set(h, n.node, set), 1);
    return n;
  }
};

TEST_F(RigidSetPatternedPairsTest, SecondPatternedPairOfTwoSetsIsImpliedAtTheSameStep) {
  struct Case {
    const char* what;
    int second_step;  // the first pair is one step apart
    int count;        // instances of the pattern (0: not known)
    bool implied;
  };
  const Case cases[] = {
      {"same step", 1, 0, true},
      {"same step modulo the count", -3, 4, true},
      {"another step", 2, 4, false},
      {"steps differ and no count", -3, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    erase_all();
    ZRV2_g_node* const r = add_set();
    ZRV2_g_node* const g = add_set();
    const double turn = c.second_step * 1.5707963267948966;
    const Node a = member(10, 0, r), b = member(10, 5, r);
    const Node x = member(0, 10, g);
    const Node y = member(10 * std::cos(turn) - 5 * std::sin(turn), 10 * std::sin(turn) + 5 * std::cos(turn), g);
    ZRV2_g_node* const p = circular_pattern();
    instance(a, x, p, 1);
    instance(b, y, p, c.second_step);
    ready();
    static_cast<ZRV2_circular_pattern_node*>(p->as_pattern_node())->set_instance_count(c.count);
    const auto at_b = zrv2_pattern_rules::partners_of_kind(b.node, PATTERN);
    ASSERT_EQ(at_b.size(), 1u);
    ZRV2_d_node* const second = at_b[0].constraint;
    EXPECT_EQ(zrv2_rigid_sets_patterned_pairs(r, &root()->internal_d_list), c.implied ? 1 : 0);
    EXPECT_EQ(second->status == PRUNED, c.implied);
    EXPECT_EQ(zrv2_common_coincident_line(a.node, b.node, nullptr, nullptr) != nullptr, c.implied);
    const auto at_a = zrv2_pattern_rules::partners_of_kind(a.node, PATTERN);
    ASSERT_EQ(at_a.size(), 1u);
    EXPECT_TRUE(at_a[0].constraint->first_link()->is_active());
  }
}

}  // namespace
