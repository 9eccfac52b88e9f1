// The mirror-image rule borrows the internal constraint list for its passes: whatever happens in
// between, the list gets its members back in their former order.

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "nodes/d_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/axis_symmetry_heap.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/pattern_rule_helpers.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class AxisSymmetryHeapTest : public zrv_test::PatternModelTest {
 protected:
  // Two mirrored point pairs about one axis: their stars put six spokes on the internal list.
  void build() {
    const Node a = point(1, 0), b = point(-1, 0), c = point(2, 3), d = point(-2, 3), x = line(0, 0, 0, 1);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, x.node);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, c.owner, d.owner), c.node, d.node, x.node);
    prepare();
    number_classes();
  }
  std::vector<ZRV2_d_node*> internal() { return zrv2_pattern_rules::constraints_of(&root()->internal_d_list); }
};

}  // namespace

TEST_F(AxisSymmetryHeapTest, BorrowedMembersComeBackInOrderWhenThePassesThrow) {
  build();
  const std::vector<ZRV2_d_node*> before = internal();
  ASSERT_GE(before.size(), 6u);
  ZRV2_d_node_list work(root()->internal_d_list.owner);
  try {
    ZRV2_moved_list_members moved(&root()->internal_d_list, &work);
    EXPECT_TRUE(internal().empty());
    throw std::runtime_error("pass failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(internal(), before);
  EXPECT_EQ(work.head, nullptr);
}

TEST_F(AxisSymmetryHeapTest, RuleLeavesTheInternalListInItsOrder) {
  build();
  const std::vector<ZRV2_d_node*> before = internal();
  ZRV2_model_statistics* const counts = &root()->statistics;
  ASSERT_GT(counts->symmetrics, 0);
  zrv2_prune_axis_symmetry_heap(nullptr, &root()->d_list, &root()->internal_d_list, root()->context(), counts);
  EXPECT_EQ(internal(), before);
}
