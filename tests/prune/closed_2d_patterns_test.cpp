// Closed walks through grids of linear patterns: a pattern parallel to the start pattern that a loop
// shows to move alike hands its relations over to the start pattern.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "interface/manager_globals.h"
#include "prune/closed_2d_patterns.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rule_helpers.h"

namespace {

class Closed2dPatternTest : public zrv_test::PatternModelTest {
 protected:
  ZRV2_g_node* pattern_along(double px, double py, double dx, double dy) {
    const Node l = line(px, py, dx, dy);
    axes.push_back(l);
    ZRV_fix(h, l.node);
    ZRV2_g_node* const p = ZRV_add_pattern(h, nullptr, l.node);
    EXPECT_NE(p, nullptr);
    return p;
  }
  std::vector<ZRV2_star_node*> stars(ZRV2_g_node* p) {
    std::vector<ZRV2_star_node*> out;
    for (const auto& s : zrv2_pattern_rules::partners_of_kind(p, PATTERN))
      out.push_back(zrv2_pattern_rules::star_of(s.constraint));
    return out;
  }
  std::vector<Node> axes;
};

// A0 -(P1, 2)-> A1 -(P2, 1)-> A2 -(P3, back 2)-> A3 -(P2, back 1)-> A0: P3 moves like P1, its
// relation moves onto P1 (PRUNED at P3) and the two pattern nodes become one. When P3's relation
// goes back by 3 steps instead, the loop does not close and nothing moves; nor does it when P3 has a
// value dimension of its own (such a pattern takes no part in closed loops). One system per case:
// the merged model is torn down whole.
class Closed2dLoopTest : public Closed2dPatternTest, public ::testing::WithParamInterface<std::pair<int, bool>> {};

TEST_P(Closed2dLoopTest, ParallelPatternThatMovesAlikeHandsOverItsRelations) {
  struct Case {
    int back;
    bool moved;
  };
  {
    const bool valued = GetParam().second;
    const Case c{GetParam().first, GetParam().first == 2 && !valued};
    SCOPED_TRACE(c.back);
    ZRV2_g_node* const p1 = pattern_along(0, 0, 1, 0);
    ZRV2_g_node* const p2 = pattern_along(0, 0, 0, 1);
    ZRV2_g_node* const p3 = pattern_along(0, 5, 1, 0);
    const Node a0 = point(0, 0), a1 = point(4, 0.1), a2 = point(4.1, 1), a3 = point(0.2, 1.1);
    instance(a0, a1, p1, 2);
    instance(a1, a2, p2, 1);
    instance(a3, a2, p3, c.back);
    instance(a0, a3, p2, 1);
    if (valued) {
      ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_PATTERN_VALUE, 2.0, nullptr), p3), nullptr);
    }
    // The two x axes are parallel, the y axis is across them.
    ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, axes[0].owner, axes[2].owner), axes[0].node, axes[2].node);
    ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, axes[0].owner, axes[1].owner), axes[0].node, axes[1].node);
    axes.clear();
    prepare();
    number_classes();
    const std::vector<ZRV2_star_node*> p1_stars = stars(p1);
    const std::vector<ZRV2_star_node*> p3_stars = stars(p3);
    ASSERT_EQ(p1_stars.size(), 1u);
    ASSERT_EQ(p3_stars.size(), 1u);
    const int changed =
        zrv2_prune_closed_2d_patterns(&root()->unknown_list, &root()->internal_d_list, 4, root()->context());
    EXPECT_EQ(changed, c.moved ? 1 : 0);
    // Whichever of the two x patterns the list shows first keeps the relations: the other's star
    // is PRUNED and its relation restated on the first; the two nodes are one afterwards.
    const int released = (p1_stars[0]->get_state() == 0 ? 1 : 0) + (p3_stars[0]->get_state() == 0 ? 1 : 0);
    EXPECT_EQ(released, c.moved ? 1 : 0);
    EXPECT_EQ(p1->identity_class > 0 && p1->identity_class == p3->identity_class, c.moved);
    EXPECT_EQ(static_cast<int>(stars(p1).size()), c.moved ? 2 : 1);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
  }
}
INSTANTIATE_TEST_SUITE_P(Cases, Closed2dLoopTest,
                         ::testing::Values(std::make_pair(2, false), std::make_pair(3, false),
                                           std::make_pair(2, true)));


// The same walk with P3 along a free line that nothing holds parallel to P1's: the identicals pass
// does not take P3 for P1's axis, the parallels pass does. It makes P3's line parallel to P1's and
// hands P3's relation over, as above. A loop that does not close (back 3) adds and moves nothing.
class Closed2dParallelsTest : public Closed2dPatternTest, public ::testing::WithParamInterface<int> {};

TEST_P(Closed2dParallelsTest, LoopThroughANotYetParallelPatternMakesItParallelAndMerges) {
  const int back = GetParam();
  const bool moved = back == 2;
  ZRV2_g_node* const p1 = pattern_along(0, 0, 1, 0);
  ZRV2_g_node* const p2 = pattern_along(0, 0, 0, 1);
  const Node l3 = line(0, 5, 1, 0.1);
  ZRV2_g_node* const p3 = ZRV_add_pattern(h, nullptr, l3.node);
  ASSERT_NE(p3, nullptr);
  const Node a0 = point(0, 0), a1 = point(4, 0.1), a2 = point(4.1, 1), a3 = point(0.2, 1.1);
  instance(a0, a1, p1, 2);
  instance(a1, a2, p2, 1);
  instance(a3, a2, p3, back);
  instance(a0, a3, p2, 1);
  ZRV_add_d(h, app.add_dimension(ZRV_PERPENDICULAR, 0.0, axes[0].owner, axes[1].owner), axes[0].node, axes[1].node);
  ready();
  ASSERT_EQ(l3.node->same_direction_class(axes[0].node), 0);
  const std::vector<ZRV2_star_node*> p1_stars = stars(p1);
  const std::vector<ZRV2_star_node*> p3_stars = stars(p3);
  ASSERT_EQ(p1_stars.size(), 1u);
  ASSERT_EQ(p3_stars.size(), 1u);
  auto parallels = [&] {
    int n = 0;
    root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      if (ZRV2_d_node* const d = v->to_d_node(); d != nullptr && d->kind == PARALLEL) ++n;
    });
    return n;
  };
  const int before = parallels();
  const int changed =
      zrv2_prune_closed_2d_patterns(&root()->unknown_list, &root()->internal_d_list, 4, root()->context());
  EXPECT_EQ(changed, moved ? 1 : 0);
  EXPECT_EQ(parallels() > before, moved);
  const int released = (p1_stars[0]->get_state() == 0 ? 1 : 0) + (p3_stars[0]->get_state() == 0 ? 1 : 0);
  EXPECT_EQ(released, moved ? 1 : 0);
  EXPECT_EQ(p1->identity_class > 0 && p1->identity_class == p3->identity_class, moved);
  EXPECT_EQ(root()->context()->flag_pool, 0u);
}
INSTANTIATE_TEST_SUITE_P(Cases, Closed2dParallelsTest, ::testing::Values(2, 3));

}  // namespace
