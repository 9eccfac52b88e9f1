// The test that makes a drag's transform pass recompute everything: a geometry that the pass left
// unchanged still has a constraint, or a size it follows, that does not hold.

#include <gtest/gtest.h>

#include "evaluate/pending_move_scope.h"
#include "geometry/dimensions/value_holders.h"
#include "nodes/r_node.h"
#include "partition_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

class UnsatisfiedOnUnchangedTest : public PartitionTest {
 protected:
  // A radius node of `value` on the circle, made the way a radius drag holds the size (kit-made, on
  // the system's internal list) or as the application's own radius dimension (on r_list).
  ZRV2_r_node* radius_node(ZRV2_g_node* circle, double value, bool kit_made) {
    ZRV2_idimension_system* const s = circle->dimension_system();
    auto* const r = new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, value), circle,
                                    kit_made ? &s->internal_r_list : &s->r_list, RADIUS, nullptr);
    r->reset_for_evaluation(0);
    return r;
  }
};

TEST_F(UnsatisfiedOnUnchangedTest, ASizeFollowedByAnUnchangedPublicNodeMustHold) {
  struct Case {
    const char* what;
    double held_radius;  // value of the radius node on a circle of radius 1
    bool kit_made;
    bool modified;  // the circle was moved by the pass
    bool expected;
  };
  const Case cases[] = {
      {"a held size the circle does not meet", 2.0, true, false, true},
      {"a held size the circle meets", 1.0, true, false, false},
      {"a moved circle is recomputed anyway", 2.0, true, true, false},
      {"an application radius dimension is not a follower", 2.0, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* const g = circle(root(), 1.0);
    ZRV2_r_node* const r = radius_node(g, c.held_radius, c.kit_made);
    if (c.modified) g->flags |= ZRV2_idimension_system::kModifiedFlag;
    EXPECT_EQ(zrv2_unsatisfied_on_unchanged(&root()->unknown_list), c.expected);
    r->erase();
    g->erase();
  }
  EXPECT_FALSE(zrv2_unsatisfied_on_unchanged(nullptr));
}

}  // namespace
