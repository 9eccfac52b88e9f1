// The equal-distance chain probe: which groups form a chain of points on one carrier, and what the
// probe hands back for one.

#include <gtest/gtest.h>

#include <vector>

#include "manager/stack.h"
#include "nodekinds/equality_fixture.h"
#include "numeric/equal_dist_chain_probe.h"
#include "zrv/zrv_enums.h"

namespace {

using equality_test::EqualityTest;

class ChainProbeTest : public EqualityTest {
 protected:
  // Points (i, 0) for i < n, each COINCIDENT with one line that has an identity class.
  void build_points(int n, bool on_carrier_at_last = true) {
    carrier = line(0, 0, 1, 0);
    carrier->identity_class = 1;
    for (int i = 0; i < n; ++i) {
      points.push_back(point(i, 0));
      if (i + 1 < n || on_carrier_at_last) kit(points.back(), carrier, COINCIDENT);
    }
    g = group<ZRV2_equal_dist>();
  }
  // Members P0-P1, P1-P2, ... P(n-2)-P(n-1).
  void join_consecutive() {
    for (std::size_t i = 0; i + 1 < points.size(); ++i) member(g, points[i], points[i + 1]);
  }
  std::uint32_t* pool() { return &ctx()->flag_pool; }

  ZRV2_g_node* carrier = nullptr;
  std::vector<ZRV2_g_node*> points;
  ZRV2_equal_dist* g = nullptr;
};

TEST_F(ChainProbeTest, FourPointsOnALineFormAChainAndHandBackTheLinksInReverseWalkOrder) {
  build_points(4);
  join_consecutive();
  ZRV2_stack<ZRV2_h_node> chain;
  ZRV2_stack<ZRV2_h_node> carriers;
  {
    ZRV2_equal_dist_chain_probe probe(g, &chain, &carriers, pool());
    ASSERT_EQ(probe.is_chain, 1);
    EXPECT_EQ(probe.carrier, carrier);
    // The walk starts at one end point and ends at the other.
    const bool forward = probe.start == points[0];
    EXPECT_EQ(probe.start, forward ? points[0] : points[3]);
    EXPECT_EQ(probe.end, forward ? points[3] : points[0]);
    ASSERT_EQ(chain.count(), 3u);
    ASSERT_EQ(carriers.count(), 2u);
    // The newest output entry is the first link walked: at the start point.
    EXPECT_EQ(chain.at(0)->owner_node(), probe.start);
    EXPECT_EQ(chain.at(2)->partner->owner_node(), probe.end);
    // Carrier links belong to the two interior points only.
    for (std::size_t i = 0; i < carriers.count(); ++i) {
      ZRV2_g_node* const owner = carriers.at(i)->owner_node();
      EXPECT_TRUE(owner == points[1] || owner == points[2]);
      EXPECT_EQ(carriers.at(i)->partner->owner_node(), carrier);
    }
    EXPECT_TRUE(probe.chain_links.empty());
    EXPECT_TRUE(probe.carrier_links.empty());
  }
  // Destroying the probe cleared its marks.
  for (ZRV2_g_node* p : points) EXPECT_EQ(p->mark_word, 0u);
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

TEST_F(ChainProbeTest, GroupsThatAreNoChainLeaveTheOutputsUntouched) {
  enum Case { kTwoMembers, kClosedRing, kExtraMember, kEndOffCarrier, kCarrierIsPoint, kTwoCarriers, kFixedInterior };
  for (int c :
       {kTwoMembers, kClosedRing, kExtraMember, kEndOffCarrier, kCarrierIsPoint, kTwoCarriers, kFixedInterior}) {
    SCOPED_TRACE(c);
    points.clear();
    if (c == kTwoMembers) {
      build_points(3);
      join_consecutive();
    } else if (c == kClosedRing) {
      build_points(3);
      join_consecutive();
      member(g, points[2], points[0]);
    } else if (c == kExtraMember) {
      build_points(4);
      join_consecutive();
      member(g, points[0], points[2]);
    } else if (c == kEndOffCarrier) {
      build_points(4, false);
      join_consecutive();
    } else if (c == kCarrierIsPoint) {
      ZRV2_g_node* const centre = point(5, 5);
      centre->identity_class = 2;
      for (int i = 0; i < 4; ++i) {
        points.push_back(point(i, 1));
        kit(points.back(), centre, COINCIDENT);
      }
      g = group<ZRV2_equal_dist>();
      join_consecutive();
    } else if (c == kTwoCarriers) {
      build_points(4);
      ZRV2_g_node* const other = line(0, 0, 0, 1);
      other->identity_class = 3;
      // Both second points of the walk (from either end) see two COINCIDENT geometries.
      kit(points[1], other, COINCIDENT);
      kit(points[2], other, COINCIDENT);
      join_consecutive();
    } else {
      build_points(4);
      join_consecutive();
      points[1]->fixity = kFixityFixed;
    }
    ZRV2_stack<ZRV2_h_node> chain;
    ZRV2_stack<ZRV2_h_node> carriers;
    ZRV2_h_node sentinel(nullptr, static_cast<ZRV2_g_node*>(nullptr));
    chain.push(&sentinel);
    ZRV2_equal_dist_chain_probe probe(g, &chain, &carriers, pool());
    EXPECT_EQ(probe.is_chain, 0);
    EXPECT_EQ(chain.count(), 1u);
    EXPECT_EQ(carriers.count(), 0u);
  }
}

// An interior point whose identity cluster is a long chain of identical points (each tied to the next)
// is still one chain point: the cluster walk keeps its levels off the machine stack, marks every
// cluster point once and leaves no mark behind.
TEST_F(ChainProbeTest, LongIdentityClusterOfAnInteriorPointIsWalkedWithoutRecursion) {
  constexpr int kClusterLength = 100000;
  build_points(4);
  join_consecutive();
  ZRV2_g_node* previous = points[1];
  std::vector<ZRV2_g_node*> cluster;
  cluster.reserve(kClusterLength);
  for (int i = 0; i < kClusterLength; ++i) {
    ZRV2_g_node* const twin = point(1, 0);
    kit(previous, twin, COINCIDENT)->d_flags |= ZRV2_d_node::kIdentity;
    cluster.push_back(twin);
    previous = twin;
  }
  {
    ZRV2_stack<ZRV2_h_node> chain;
    ZRV2_stack<ZRV2_h_node> carriers;
    ZRV2_equal_dist_chain_probe probe(g, &chain, &carriers, pool());
    EXPECT_EQ(probe.is_chain, 1);
    EXPECT_EQ(chain.count(), 3u);
    EXPECT_EQ(carriers.count(), 2u);
  }
  EXPECT_EQ(cluster.back()->mark_word, 0u);
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

TEST_F(ChainProbeTest, NullGroupOrExhaustedPoolIsNoChain) {
  ZRV2_equal_dist_chain_probe none(nullptr, nullptr, nullptr, pool());
  EXPECT_EQ(none.is_chain, 0);
  build_points(4);
  join_consecutive();
  std::uint32_t full = 0xffffffffu;
  ZRV2_equal_dist_chain_probe starved(g, nullptr, nullptr, &full);
  EXPECT_EQ(starved.is_chain, 0);
}

}  // namespace
