// The pass memory of rigid clusters behind the between-clusters check: inside a pass it answers
// exactly as the full walk does, walks each cluster once however many placements ask, declines
// where the owner sits in a cluster, and notices a constraint added between two clusters it knew
// or a link swapped for another under the same link counts.

#include <gtest/gtest.h>

#include <vector>

#include "../resolve/star_fixture.h"
#include "manager/stack.h"
#include "prune/cluster_memo.h"
#include "prune/star_configuration_checks.h"

namespace {

using star_test::StarTest;

class ClusterMemoTest : public StarTest {
 protected:
  ZRV2_d_node* tie(ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* const d = join(a, b, COINCIDENT);
    d->d_flags |= ZRV2_d_node::kRigidLink | ZRV2_d_node::kIdentity;
    d->prepare_for_resolution();
    return d;
  }
  ZRV2_d_node* measure(ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* const d = join(a, b, DISTANCE);
    d->prepare_for_resolution();
    return d;
  }
  // Two rigid chains of three points; each ends on a fixed point when asked. The placed points are
  // measured from the first point of each chain, as a grid places its corners between two lines.
  struct Chains {
    ZRV2_g_node* first[3];
    ZRV2_g_node* second[3];
  };
  Chains chains(bool anchored_first, bool anchored_second) {
    Chains c{};
    for (int i = 0; i < 3; ++i) {
      c.first[i] = point(-5, i);
      c.second[i] = point(5, i);
      if (i > 0) {
        tie(c.first[i - 1], c.first[i]);
        tie(c.second[i - 1], c.second[i]);
      }
    }
    if (anchored_first) tie(c.first[2], point(-5, 2, true));
    if (anchored_second) tie(c.second[2], point(5, 2, true));
    return c;
  }
  // The answer without a memo: the full walk.
  static bool walked(ZRV2_g_node* own, ZRV2_g_node* p1, ZRV2_g_node* p2, std::size_t* count) {
    ZRV2_stack<ZRV2_d_node> out;
    const bool anchored = zrv2_constraints_between_clusters(own, own, p1, p2, out);
    *count = out.count();
    return anchored;
  }
};

TEST_F(ClusterMemoTest, AnswersAsTheWalkAndWalksEachClusterOnce) {
  struct Case {
    const char* name;
    bool anchored_first, anchored_second;
  };
  const Case cases[] = {{"both anchored", true, true}, {"second free", true, false}, {"first free", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Chains k = chains(c.anchored_first, c.anchored_second);
    std::vector<ZRV2_g_node*> placed;
    for (int i = 0; i < 4; ++i) {
      placed.push_back(point(0, i));
      measure(placed.back(), k.first[i % 3]);
      measure(placed.back(), k.second[(i + 1) % 3]);
    }
    std::vector<bool> expected;
    for (int i = 0; i < 4; ++i) {
      std::size_t count = 0;
      expected.push_back(walked(placed[i], k.first[i % 3], k.second[(i + 1) % 3], &count));
      EXPECT_EQ(count, 0u);
    }
    ZRV2_cluster_memo memo(root());
    for (int i = 0; i < 4; ++i) {
      std::size_t count = 0;
      EXPECT_EQ(walked(placed[i], k.first[i % 3], k.second[(i + 1) % 3], &count), expected[i]) << "placement " << i;
      EXPECT_EQ(count, 0u);
    }
    EXPECT_EQ(expected[0], c.anchored_first && c.anchored_second);
    EXPECT_EQ(memo.collected(), 2);  // one walk per cluster for all four placements
  }
}

TEST_F(ClusterMemoTest, DeclinesWhereTheWalkMustAnswer) {
  const Chains k = chains(true, true);
  ZRV2_g_node* const own = point(0, 0);
  measure(own, k.first[0]);
  measure(own, k.second[0]);
  ZRV2_cluster_memo memo(root());
  bool anchored = false;
  // Fixed partners and owners are walked at once; the memo leaves them to the walk.
  ZRV2_g_node* const fixed = point(0, 9, true);
  EXPECT_FALSE(memo.answer_unjoined(own, own, fixed, k.second[0], &anchored));
  EXPECT_FALSE(memo.answer_unjoined(fixed, fixed, k.first[0], k.second[0], &anchored));
  EXPECT_FALSE(memo.answer_unjoined(nullptr, own, k.first[0], k.second[0], &anchored));
  EXPECT_TRUE(memo.answer_unjoined(own, own, k.first[0], k.second[0], &anchored));
  EXPECT_TRUE(anchored);

  // An owner tied into its partner's cluster would cut the walk: the memo declines and the walk,
  // which stops at the owner, answers.
  ZRV2_g_node* const inside = point(-5, 1);
  tie(inside, k.first[1]);
  EXPECT_FALSE(memo.answer_unjoined(inside, inside, k.first[0], k.second[0], &anchored));
}

TEST_F(ClusterMemoTest, ConstraintAddedBetweenKnownClustersIsFound) {
  const Chains k = chains(true, true);
  ZRV2_g_node* const own = point(0, 0);
  measure(own, k.first[0]);
  measure(own, k.second[0]);
  ZRV2_cluster_memo memo(root());
  std::size_t count = 0;
  EXPECT_TRUE(walked(own, k.first[0], k.second[0], &count));
  EXPECT_EQ(count, 0u);
  // A new constraint changes the link counts of two members: the memo forgets, the walk finds it.
  ZRV2_d_node* const across = measure(k.first[1], k.second[2]);
  ZRV2_stack<ZRV2_d_node> out;
  EXPECT_TRUE(zrv2_constraints_between_clusters(own, own, k.first[0], k.second[0], out));
  ASSERT_EQ(out.count(), 1u);
  EXPECT_EQ(out.at(0), across);
  // Angular constraints never join clusters: the memo still answers for a pair they tie.
  ZRV2_g_node* const l1 = line(-5, 0, 1, 0);
  ZRV2_g_node* const l2 = line(5, 0, 1, 0);
  tie(l1, k.first[2]);
  tie(l2, k.second[2]);
  join(l1, l2, PARALLEL)->prepare_for_resolution();
  out.clear();
  EXPECT_TRUE(zrv2_constraints_between_clusters(own, own, k.first[0], k.second[0], out));
  EXPECT_EQ(out.count(), 1u);
}

TEST_F(ClusterMemoTest, KeptStorageStartsEmptyEachPassAndIsNeverShared) {
  const Chains k = chains(true, false);
  ZRV2_g_node* const own = point(0, 0);
  measure(own, k.first[0]);
  measure(own, k.second[0]);
  std::size_t count = 0;
  const bool expected = walked(own, k.first[0], k.second[0], &count);
  ZRV2_cluster_memo_storage kept;
  {
    ZRV2_cluster_memo pass(root(), &kept);
    EXPECT_EQ(walked(own, k.first[0], k.second[0], &count), expected);
    EXPECT_EQ(pass.collected(), 2);
    EXPECT_TRUE(kept.in_use);
    {
      // A pass inside the running one keeps its own records: the outer clusters stay as they were.
      ZRV2_cluster_memo inner(root(), &kept);
      EXPECT_EQ(walked(own, k.first[0], k.second[0], &count), expected);
      EXPECT_EQ(inner.collected(), 2);
      EXPECT_EQ(kept.clusters.size(), 2u);
    }
    EXPECT_TRUE(kept.in_use);
    EXPECT_EQ(pass.collected(), 2);
  }
  EXPECT_FALSE(kept.in_use);
  // A new constraint between passes: the next pass starts from nothing and finds it.
  ZRV2_d_node* const across = measure(k.first[1], k.second[2]);
  ZRV2_cluster_memo next(root(), &kept);
  EXPECT_EQ(next.collected(), 0);
  EXPECT_TRUE(kept.clusters.empty());
  ZRV2_stack<ZRV2_d_node> out;
  zrv2_constraints_between_clusters(own, own, k.first[0], k.second[0], out);
  ASSERT_EQ(out.count(), 1u);
  EXPECT_EQ(out.at(0), across);
}

TEST_F(ClusterMemoTest, LinkSwappedUnderKeptCountsIsFound) {
  // A member trades one active distance for another: its link counts stand, so the memo keeps its
  // clusters, but the ends its first cluster reaches have changed since they were read. The first
  // cluster is large and tested twice before, so that what it reaches is kept, not walked.
  const auto chain_at = [&](double x, int n, ZRV2_g_node** out) {
    for (int i = 0; i < n; ++i) {
      out[i] = point(x, i);
      if (i > 0) tie(out[i - 1], out[i]);
    }
    tie(out[n - 1], point(x, n - 1, true));
  };
  ZRV2_g_node* first[12];
  ZRV2_g_node* second[3];
  ZRV2_g_node* third[3];
  ZRV2_g_node* fourth[3];
  chain_at(-5, 12, first);
  chain_at(5, 3, second);
  chain_at(15, 3, third);
  chain_at(25, 3, fourth);
  ZRV2_g_node* const own = point(0, 0);
  measure(own, first[0]);
  measure(own, second[0]);
  ZRV2_d_node* const away = measure(first[7], point(-9, 9));
  ZRV2_d_node* const across = measure(first[7], third[0]);
  across->deactivate_ends();
  ZRV2_cluster_memo memo(root());
  std::size_t count = 0;
  EXPECT_TRUE(walked(own, first[0], second[0], &count));
  EXPECT_EQ(count, 0u);
  EXPECT_TRUE(walked(own, first[0], fourth[0], &count));
  EXPECT_EQ(count, 0u);
  away->deactivate_ends();
  across->activate_ends();
  ZRV2_stack<ZRV2_d_node> out;
  EXPECT_TRUE(zrv2_constraints_between_clusters(own, own, first[0], third[0], out));
  ASSERT_EQ(out.count(), 1u);
  EXPECT_EQ(out.at(0), across);
  EXPECT_EQ(memo.collected(), 4);  // the first cluster was not walked again
}

}  // namespace
