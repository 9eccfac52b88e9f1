// An offset curve moves with its root: the rigid cluster of a curve in the curve relation takes in
// the offset curves built on it, from the root as from any offset of the family.

#include <gtest/gtest.h>

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_g_node.h"
#include "resolve/level_fixture.h"
#include "resolve/rigid_cluster.h"

namespace level_test {
namespace {

constexpr int kCurveRelation = 4;

class OffsetClusterTest : public LevelTest {
 protected:
  ZRV2_g_node* curve(int kind) {
    auto* const geometry = new ZRV2_geometry(kind, nullptr, dimension_system.counts.state(), ctx(), 0);
    return new ZRV2_g_node(geometry, &dimension_system.unknown_list, kind, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  ZRV2_g_node* offset_of(ZRV2_g_node* base) {
    return dimension_system.add_offset_g_node(app.add_point(0.0, 0.0), base);
  }
  // The cluster collected from `start` in the curve relation, without counting.
  static bool collect(ZRV2_g_node* start, ZRV2_stack<ZRV2_g_node>& cluster, int* identified) {
    ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(start));
    return zrv2_collect_rigid_cluster(start, cluster, mark, kCurveRelation, 0, identified, 0, nullptr, nullptr) == 1;
  }
  static bool holds(ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_g_node* g) {
    for (std::size_t i = 0; i < cluster.count(); ++i)
      if (cluster.at(i) == g) return true;
    return false;
  }
};

// A spline with an offset, and an offset of that offset, and an unrelated ellipse with an offset of
// its own. From the root, from the middle and from the far end of the chain the cluster is the same
// three curves, each once, and the family link counts as identifying the relation.
TEST_F(OffsetClusterTest, RootAndItsOffsetChainFormOneCluster) {
  ZRV2_g_node* const spline = curve(kGKindSpline);
  ZRV2_g_node* const once = offset_of(spline);
  ZRV2_g_node* const twice = offset_of(once);
  ZRV2_g_node* const ellipse = curve(kGKindEllipse);
  ZRV2_g_node* const beside = offset_of(ellipse);
  ASSERT_TRUE(once != nullptr && twice != nullptr && beside != nullptr);
  for (ZRV2_g_node* start : {spline, once, twice}) {
    SCOPED_TRACE(start == spline ? "root" : start == once ? "middle" : "end");
    ZRV2_stack<ZRV2_g_node> cluster;
    int identified = 0;
    ASSERT_TRUE(collect(start, cluster, &identified));
    EXPECT_EQ(cluster.count(), 3u);
    for (ZRV2_g_node* g : {spline, once, twice}) EXPECT_TRUE(holds(cluster, g));
    EXPECT_FALSE(holds(cluster, ellipse) || holds(cluster, beside));
    EXPECT_EQ(identified, 1);
  }
  // A curve without offsets stays a cluster of its own, which nothing identifies.
  ZRV2_g_node* const lone = curve(kGKindParametric);
  ZRV2_stack<ZRV2_g_node> cluster;
  int identified = 0;
  ASSERT_TRUE(collect(lone, cluster, &identified));
  EXPECT_EQ(cluster.count(), 1u);
  EXPECT_EQ(identified, 0);
}

}  // namespace
}  // namespace level_test
