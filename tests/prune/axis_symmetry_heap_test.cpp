// The mirror-image rule borrows the internal constraint list for its passes: whatever happens in
// between, the list gets its members back in their former order.

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "nodes/d_node.h"
#include "nodes/geometry/star_node.h"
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

namespace {

// The PATTERN stars of the internal list, in list order.
std::vector<ZRV2_star_node*> pattern_stars(ZRV2_d_node_list* list) {
  std::vector<ZRV2_star_node*> out;
  for (ZRV2_d_node* d : zrv2_pattern_rules::constraints_of(list)) {
    ZRV2_star_node* const s = zrv2_pattern_rules::star_of(d);
    if (d->kind == PATTERN && s != nullptr && std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
  }
  return out;
}

}  // namespace

// P to Q is one step of a linear pattern along x; F and R are their mirror images about y = 3, a
// line parallel to the pattern, and F to R is one step of the same pattern: one of the two steps is
// implied by the other and the mirror pair. With two steps between F and R nothing is implied.
TEST_F(AxisSymmetryHeapTest, MirroredPatternStepAboutAParallelAxisIsPruned) {
  for (int image_steps : {1, 2}) {
    SCOPED_TRACE(image_steps);
    // The pattern runs along a fixed line y = 0; the axis is held PARALLEL to it.
    const Node along = line(0, 0, 1, 0);
    ZRV_fix(h, along.node);
    ZRV2_g_node* const g = ZRV_add_pattern(h, nullptr, along.node);
    ASSERT_NE(g, nullptr);
    const Node axis = line(0, 3, 1, 0);
    ZRV_fix(h, axis.node);
    ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, axis.owner, along.owner), axis.node, along.node);
    const Node p = point(1, 1), q = point(3, 1), f = point(1, 5), r = point(image_steps == 1 ? 3 : 5, 5);
    instance(p, q, g, 1);
    instance(f, r, g, image_steps);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, f.owner), p.node, f.node, axis.node);
    ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, q.owner, r.owner), q.node, r.node, axis.node);
    prepare();
    number_classes();
    const std::vector<ZRV2_star_node*> steps = pattern_stars(&root()->internal_d_list);
    ASSERT_EQ(steps.size(), 2u);
    zrv2_prune_mirrored_pattern_steps(&root()->internal_d_list, root()->context(), &root()->statistics);
    int released = 0;
    for (ZRV2_star_node* s : steps) released += s->get_state() == 0 ? 1 : 0;
    EXPECT_EQ(released, image_steps == 1 ? 1 : 0);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}
