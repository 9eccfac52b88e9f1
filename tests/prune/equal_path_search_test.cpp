// The path search through parallel and perpendicular lines: a chain of such constraints fixes the
// angle between its end lines, and the search hands the chain over in order from the start.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "prune/equal_distance_fixture.h"
#include "prune/equal_path_search.h"

namespace {

using zrv_test::EqualDistanceSketch;

class EqualPathSearchTest : public EqualDistanceSketch {
 protected:
  // Runs a search from `start` to `second` (or `third`); the path found, first constraint first.
  std::vector<ZRV2_d_node*> search(Node start, Node second, ZRV2_g_node* third = nullptr) {
    zrv2_equal_path_search record;
    ZRV2_stack<ZRV2_d_node> out;
    zrv2_equal_path_search_run(record, start.node, second.node, third, out, &pool);
    EXPECT_TRUE(record.steps.empty());
    record.mark.reset();
    EXPECT_EQ(pool, 0u) << "the search left its mark bit taken";
    std::vector<ZRV2_d_node*> path;
    for (std::size_t i = 0; i < out.count(); ++i) path.push_back(out.at(i));
    return path;
  }
  std::uint32_t pool = 0;
};

// L1 parallel to L2, L2 square to L3, L3 parallel to L4: the angle L1-L4 is implied by the chain,
// which comes out in order. An ANGLE link does not carry the search, nor does a point.
TEST_F(EqualPathSearchTest, ChainOfParallelAndPerpendicularLinesJoinsItsEnds) {
  const Node l1 = line(0, 0, 1, 0.02);
  const Node l2 = line(0, 1, 1, -0.03);
  const Node l3 = line(0, 2, 0.01, 1);
  const Node l4 = line(0, 3, 0.02, 1);
  const Node l5 = line(0, 4, 1, 1);
  const Node p = point(3, 3);
  ZRV2_d_node* const a = join(ZRV_PARALLEL, l1, l2);
  ZRV2_d_node* const b = join(ZRV_PERPENDICULAR, l3, l2);
  ZRV2_d_node* const c = join(ZRV_PARALLEL, l3, l4);
  join(ZRV_ANGLE, l4, l5, 0.7);
  join(ZRV_COINCIDENT, p, l4);
  join(ZRV_COINCIDENT, p, l5);
  EXPECT_EQ(search(l1, l4), (std::vector<ZRV2_d_node*>{a, b, c}));
  EXPECT_EQ(search(l4, l1), (std::vector<ZRV2_d_node*>{c, b, a}));
  // The third node is an end as well.
  EXPECT_EQ(search(l1, l5, l3.node), (std::vector<ZRV2_d_node*>{a, b}));
  EXPECT_TRUE(search(l1, l5).empty());
  // The start alone is no path.
  EXPECT_TRUE(search(l1, l1).empty());
}

// A ring of parallels with a dead-end branch: the search ends, and a branch that led nowhere leaves
// nothing on the path.
TEST_F(EqualPathSearchTest, RingsAndDeadEndsEndTheSearchWithACleanPath) {
  const Node l1 = line(0, 0, 1, 0);
  const Node l2 = line(0, 1, 1, 0.01);
  const Node l3 = line(0, 2, 1, -0.01);
  const Node dead = line(0, 5, 1, 0.02);
  const Node target = line(0, 7, 0, 1);
  const Node away = line(9, 0, 1, 1);
  ZRV2_d_node* const branch = join(ZRV_PARALLEL, l1, dead);
  join(ZRV_PARALLEL, l1, l2);
  join(ZRV_PARALLEL, l2, l3);
  join(ZRV_PARALLEL, l3, l1);
  ZRV2_d_node* const last = join(ZRV_PERPENDICULAR, l3, target);
  EXPECT_TRUE(search(l1, away).empty());
  const std::vector<ZRV2_d_node*> path = search(l1, target);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), last);
  EXPECT_LE(path.size(), 3u);
  for (ZRV2_d_node* d : path) EXPECT_NE(d, branch);
}

}  // namespace
