// The line rules on equal relative transforms. Images: a fixed line N carries a fixed point X, and
// one relative transform takes X to a fixed point X' and N to a fixed line N'. When X' lies on N'
// along N's direction the star of the line pair has nothing left to fix along the line and gives
// up one freedom by its end kind; when X' is off N' it keeps them. Pair: N goes to one line P
// through two transforms whose witness points lie along N; one of the two stars gives up a freedom.

#include <gtest/gtest.h>

#include <vector>

#include "evaluate/model_statistics.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "prune/pattern_model_fixture.h"
#include "prune/position_point_line_rules.h"

namespace {

class RelativeTransformLineRulesTest : public zrv_test::PatternModelTest {
 protected:
  Node fixed_point(double x, double y) {
    const Node n = point(x, y);
    ZRV_fix(h, n.node);
    return n;
  }
  Node fixed_line(double px, double py, double dx, double dy) {
    const Node n = line(px, py, dx, dy);
    ZRV_fix(h, n.node);
    return n;
  }
  ZRV2_d_node* equal_transform(Node a, Node b, ZRV2_g_node* rt) {
    ZRV2_d_node* const d =
        ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, a.owner, b.owner), a.node, b.node, rt);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // The EQUAL_RELATIVE_TRANSFORM_END spokes of the stars at `end`.
  static std::vector<ZRV2_d_node*> end_spokes(const Node& end) {
    std::vector<ZRV2_d_node*> found;
    zrv2_walk::for_active_links(end.node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == EQUAL_RELATIVE_TRANSFORM_END) found.push_back(d);
    });
    return found;
  }
  static ZRV2_d_node* end_spoke(const Node& end) {
    const std::vector<ZRV2_d_node*> found = end_spokes(end);
    return found.empty() ? nullptr : found.front();
  }
  static bool in_state_3(ZRV2_d_node* d) { return d->star_in_state_1_or_3() != 0 && d->star_in_state_2_or_3() != 0; }
};

TEST_F(RelativeTransformLineRulesTest, LineImageThroughThePointImageGivesUpAFreedom) {
  for (const double offset : {0.0, 0.5}) {
    SCOPED_TRACE(offset == 0.0 ? "image point on the image line" : "image point off the image line");
    ZRV2_g_node* const rt = ZRV_add_relative_transform(h, app.add_point(0, 0));
    ASSERT_NE(rt, nullptr);
    const Node n = fixed_line(0, 0, 1, 0);
    const Node n_image = fixed_line(0, 3, 1, 0);
    const Node x = fixed_point(2, 0);
    const Node x_image = fixed_point(5, 3 + offset);
    join(ZRV_COINCIDENT, x, n);
    join(ZRV_PARALLEL, n, n_image);
    equal_transform(x, x_image, rt);
    equal_transform(n, n_image, rt);
    ready();
    root()->unknown_list.count_by_kind_all();
    ASSERT_NE(n.node->global_data, nullptr);
    ASSERT_GT(n.node->global_data->relative_transforms, 0);
    ZRV2_d_node* const spoke = end_spoke(n_image);
    ASSERT_NE(spoke, nullptr);
    ASSERT_EQ(spoke->star_in_state_1_or_3(), 1);
    ASSERT_EQ(spoke->star_in_state_2_or_3(), 1);
    zrv2_line_rule_relative_transform_images(n.node);
    // A line end of a star in state 3 takes it to state 2.
    EXPECT_EQ(spoke->star_in_state_1_or_3(), offset == 0.0 ? 0 : 1);
    EXPECT_EQ(spoke->star_in_state_2_or_3(), 1);
    erase_all();
  }
}

TEST_F(RelativeTransformLineRulesTest, TwoTransformsWithAWitnessAlongTheLineLeaveOneStarAFreedomLess) {
  // The third case is the first with the counts record saying there is one relative transform
  // only: the rule has nothing to pair and leaves both stars as they are.
  struct Case {
    const char* name;
    double rise;
    bool one_transform_counted;
    bool reduces;
  };
  for (const Case& c :
       {Case{"witness points along the line", 0.0, false, true}, Case{"witness points across it", 1.0, false, false},
        Case{"one relative transform in the counts", 0.0, true, false}}) {
    SCOPED_TRACE(c.name);
    const double rise = c.rise;
    ZRV2_g_node* const r3 = ZRV_add_relative_transform(h, app.add_point(0, 0));
    ZRV2_g_node* const r4 = ZRV_add_relative_transform(h, app.add_point(0, 0));
    ASSERT_NE(r3, nullptr);
    ASSERT_NE(r4, nullptr);
    const Node n = fixed_line(0, 0, 1, 0);
    const Node p = line(0, 4, 1, 0.1);
    join(ZRV_PARALLEL, n, p);
    equal_transform(n, p, r3);
    equal_transform(n, p, r4);
    // The witness: F goes to E by the first transform, E to G by the second.
    const Node f = fixed_point(0, 1);
    const Node e = point(3, 2);
    const Node g = fixed_point(6, 1 + rise);
    equal_transform(f, e, r3);
    equal_transform(e, g, r4);
    ready();
    root()->unknown_list.count_by_kind_all();
    ASSERT_GT(n.node->global_data->relative_transforms, 1);
    if (c.one_transform_counted) n.node->global_data->relative_transforms = 1;
    const std::vector<ZRV2_d_node*> spokes = end_spokes(n);
    ASSERT_EQ(spokes.size(), 2u);
    for (ZRV2_d_node* d : spokes) ASSERT_TRUE(in_state_3(d));
    zrv2_line_rule_relative_transform_pair(n.node);
    int reduced = 0;
    for (ZRV2_d_node* d : spokes) reduced += in_state_3(d) ? 0 : 1;
    EXPECT_EQ(reduced, c.reduces ? 1 : 0);
    erase_all();
  }
}

}  // namespace
