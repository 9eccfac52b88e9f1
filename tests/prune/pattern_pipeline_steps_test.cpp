// The scope of the tail's pattern steps over the unknown list: a circle tangent to a line at a point
// that a perpendicular line also passes through has its centre on that perpendicular, so the
// coincidence saying so is implied. While the scope is open the coincidence takes part (an inactive
// one is put back); when it closes the coincidence is released again. A line through the point that
// is not perpendicular says nothing about the centre: its coincidence is left as it was.

#include <gtest/gtest.h>

#include "nodes/ap_node.h"
#include "pattern_model_fixture.h"
#include "prune/pattern_rules.h"

namespace {

class PatternPassScopeTest : public zrv_test::PatternModelTest {
 protected:
  ZRV2_d_node* constrain(int type, Node a, Node b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, 0.0, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // Circle w about (0, 2) of radius 2 touching the x axis t at the origin p; line n through p, either
  // the normal there or a slanted line; the centre point z on n.
  ZRV2_d_node* build(bool normal) {
    zrv_test::FakeGeometry* const circle = app.add_circle(0, 2, 2);
    const Node w{circle, ZRV_add_g(h, circle)};
    const Node t = line(0, 0, 1, 0);
    const Node p = point(0, 0);
    const Node n = normal ? line(0, 0, 0, 1) : line(0, 0, 0.6, 0.8);
    const Node z = point(0, 2);
    constrain(ZRV_TANGENT, w, t);
    constrain(ZRV_COINCIDENT, p, w);
    constrain(ZRV_COINCIDENT, p, t);
    constrain(ZRV_COINCIDENT, p, n);
    if (normal) constrain(ZRV_PERPENDICULAR, n, t);
    constrain(ZRV_CONCENTRIC, z, w);
    ZRV2_d_node* const on_normal = constrain(ZRV_COINCIDENT, z, n);
    prepare();
    number_classes();
    return on_normal;
  }
  static bool active(ZRV2_d_node* d) { return d->first_link() != nullptr && d->first_link()->is_active(); }
};

}  // namespace

TEST_F(PatternPassScopeTest, CentreOnTheNormalTakesPartWhileTheScopeIsOpenAndGoesAfter) {
  ZRV2_d_node* const on_normal = build(true);
  on_normal->release_with_status(PRUNED);
  ASSERT_FALSE(active(on_normal));
  {
    zrv2_pattern_pass_scope scope(&root()->unknown_list);
    EXPECT_TRUE(active(on_normal));
    EXPECT_NE(on_normal->status, PRUNED);
  }
  EXPECT_FALSE(active(on_normal));
  EXPECT_EQ(on_normal->status, PRUNED);
}

TEST_F(PatternPassScopeTest, CentreOnASlantedLineIsLeftAlone) {
  ZRV2_d_node* const on_line = build(false);
  const int before = on_line->status;
  { zrv2_pattern_pass_scope scope(&root()->unknown_list); }
  EXPECT_TRUE(active(on_line));
  EXPECT_EQ(on_line->status, before);
}
