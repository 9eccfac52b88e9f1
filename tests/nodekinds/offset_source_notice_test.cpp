// The notice an offset family receives when its source curve is resolved directly: every offset built
// on the curve (and on its linked nodes), down the whole chain, rebuilds its bounds from the base.

#include <gtest/gtest.h>

#include "nodes/geometry/offset_g_node.h"
#include "resolve/level_fixture.h"

namespace level_test {
namespace {

// An offset geometry that counts the refreshes of its bounds.
class CountingOffset : public ZRV2_geometry {
 public:
  CountingOffset(int kind, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(kind, nullptr, state, context, 0) {}
  void update_limit_handler() override { ++refreshed; }
  int refreshed = 0;
};

class OffsetSourceNoticeTest : public LevelTest {
 protected:
  ZRV2_g_node* curve(int kind) {
    auto* const geometry = new ZRV2_geometry(kind, nullptr, dimension_system.counts.state(), ctx(), 0);
    return new ZRV2_g_node(geometry, &dimension_system.unknown_list, kind, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  ZRV2_offset_g_node* offset_of(ZRV2_g_node* base) {
    auto* const geometry =
        new CountingOffset(ZRV2_offset_g_node::kind_over(base), dimension_system.counts.state(), ctx());
    return new ZRV2_offset_g_node(base, geometry, &dimension_system.unknown_list, geometry->kind(),
                                  &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  static int refreshes(ZRV2_g_node* offset) {
    return static_cast<CountingOffset*>(offset->geometry_object())->refreshed;
  }
};

TEST_F(OffsetSourceNoticeTest, ResolvingACurveOfItsOwnShapeRefreshesItsWholeOffsetFamily) {
  // A free spline or conic takes its shape from its control structure and gives no notice; fixed,
  // its shape is its own.
  struct Case {
    int kind;
    int fixity;
    int expected;
  } cases[] = {{kGKindParametric, kFixityFree, 1},
               {kGKindSpline, kFixityFixed, 1},
               {kGKindConic, kFixityFixed, 1},
               {kGKindSpline, kFixityFree, 0},
               {kGKindConic, kFixityFree, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.fixity);
    ZRV2_g_node* const root = curve(c.kind);
    root->fixity = c.fixity;
    ZRV2_g_node* const a = offset_of(root);
    ZRV2_g_node* const a1 = offset_of(a);
    ZRV2_g_node* const b = offset_of(root);
    ZRV2_g_node* const unrelated = offset_of(curve(c.kind));
    EXPECT_EQ(root->has_dependent_shape(), c.expected == 0);
    root->set_resolved_directly();
    EXPECT_EQ(root->status, RESOLVED);
    EXPECT_EQ(root->solution_choice, -1);
    EXPECT_EQ(refreshes(a), c.expected);
    EXPECT_EQ(refreshes(a1), c.expected);
    EXPECT_EQ(refreshes(b), c.expected);
    EXPECT_EQ(refreshes(unrelated), 0);
  }
}

TEST_F(OffsetSourceNoticeTest, OffsetsOfLinkedNodesAreNotifiedToo) {
  ZRV2_g_node* const root = curve(kGKindParametric);
  ZRV2_g_node* const partner = curve(kGKindParametric);
  root->add_linked_node(partner);
  ZRV2_g_node* const own = offset_of(root);
  ZRV2_g_node* const linked = offset_of(partner);
  root->set_resolved_directly();
  EXPECT_EQ(refreshes(own), 1);
  EXPECT_EQ(refreshes(linked), 1);
  root->remove_linked_node(partner);
}

TEST_F(OffsetSourceNoticeTest, OtherKindsNotifyNobody) {
  // An ellipse is resolved without the notice; so is a curve without offsets.
  ZRV2_g_node* const ellipse = curve(kGKindEllipse);
  ZRV2_g_node* const offset = offset_of(ellipse);
  ellipse->set_resolved_directly();
  EXPECT_EQ(ellipse->status, RESOLVED);
  EXPECT_EQ(refreshes(offset), 0);
  ZRV2_g_node* const lone = curve(kGKindParametric);
  lone->set_resolved_directly();
  EXPECT_EQ(lone->status, RESOLVED);
}

}  // namespace
}  // namespace level_test
