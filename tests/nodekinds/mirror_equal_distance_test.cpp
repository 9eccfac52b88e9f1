// Mirror pruning along chains of equal distances: two rows of lines, each line at one group's
// distance from the next one of its row, and a constraint of the source's kind between the lines of
// each rung. Pruning the first rung's constraint prunes every rung's image down the rows.

#include <gtest/gtest.h>

#include <pthread.h>

#include <vector>

#include "nodekinds/equality_fixture.h"
#include "nodes/constraints/mirror_pruning.h"
#include "prune/redundancy_shared_queries.h"
#include "zrv/zrv_enums.h"

namespace {

using equality_test::EqualityTest;

class MirrorEqualDistanceTest : public EqualityTest {
 protected:
  // Rows of parallel lines A_i (x = i) and B_i (x = i, lower), equal distances A_i-A_(i+1) and
  // B_i-B_(i+1) in one group, a PARALLEL between A_i and B_i at every rung.
  void build(int rungs) {
    group_node = group<ZRV2_equal_dist>();
    for (int i = 0; i < rungs; ++i) {
      rows[0].push_back(line(i, 1, 0, 1));
      rows[1].push_back(line(i, -1, 0, 1));
      // Equality members are found by the identity classes of their ends.
      rows[0].back()->identity_class = 2 * i + 1;
      rows[1].back()->identity_class = 2 * i + 2;
      rung.push_back(kit(rows[0].back(), rows[1].back(), PARALLEL));
      if (i > 0)
        for (auto& row : rows) members.push_back(member(group_node, row[i - 1], row[i]));
    }
  }
  static bool pruned(ZRV2_d_node* d) { return d->status == PRUNED && !d->first_link()->is_active(); }

  ZRV2_equal_dist* group_node = nullptr;
  std::vector<ZRV2_g_node*> rows[2];
  std::vector<ZRV2_d_node*> rung;
  std::vector<ZRV2_d_node*> members;
};

TEST_F(MirrorEqualDistanceTest, ImagesAlongTheRowsArePrunedAndAStartNodeIsLeftAlone) {
  build(4);
  // Every rung's image is pruned, the source's own pair is not walked back into.
  zrv2_mirror_prune_equal_distances_at(rung[0], ctx(), nullptr);
  EXPECT_FALSE(pruned(rung[0]));
  for (std::size_t i = 1; i < rung.size(); ++i) EXPECT_TRUE(pruned(rung[i])) << "rung " << i;
}

TEST_F(MirrorEqualDistanceTest, HandledImageStopsTheWalkThere) {
  build(4);
  // The third rung's constraint is handled (given as start node): it stays, and the walk does not
  // pass it, so the fourth stays too.
  zrv2_mirror_prune_equal_distances_at(rung[0], ctx(), rung[2]);
  EXPECT_TRUE(pruned(rung[1]));
  EXPECT_FALSE(pruned(rung[2]));
  EXPECT_FALSE(pruned(rung[3]));
}

// The shared release of the redundancy rules: a rung's PARALLEL goes with its images down the rows;
// an equality member goes alone, its images are never walked.
TEST_F(MirrorEqualDistanceTest, ReleaseWithImagesWalksOnlyForConstraintsThatAreNoEquality) {
  build(3);
  zrv2_prune_with_mirror_images(rung[0], nullptr);
  for (ZRV2_d_node* d : rung) EXPECT_TRUE(pruned(d));
  for (ZRV2_d_node* d : members) EXPECT_FALSE(pruned(d));

  zrv2_prune_with_mirror_images(members.front(), nullptr);
  EXPECT_TRUE(pruned(members.front()));
  for (std::size_t i = 1; i < members.size(); ++i) EXPECT_FALSE(pruned(members[i])) << "member " << i;
}

// An equality member whose image down the rows is a member of another group of its size, between
// the images of its ends: the member goes alone and its image stays (walking the member's images
// would release it).
TEST_F(MirrorEqualDistanceTest, ReleasedMemberLeavesTheMemberAtItsImage) {
  build(2);
  ZRV2_equal_dist* const other = group<ZRV2_equal_dist>(2);
  ZRV2_d_node* const source = member(other, rows[0][0], rows[1][0]);
  ZRV2_d_node* const image = member(group<ZRV2_equal_dist>(3), rows[0][1], rows[1][1]);
  zrv2_prune_with_mirror_images(source, nullptr);
  EXPECT_TRUE(pruned(source));
  EXPECT_FALSE(pruned(image));
  for (ZRV2_d_node* d : members) EXPECT_FALSE(pruned(d));
}

struct LongRows {
  MirrorEqualDistanceTest* test;
  ZRV2_d_node* source;
  ZRV2_manager_globals* context;
};

void* prune_long_rows(void* argument) {
  auto* run = static_cast<LongRows*>(argument);
  zrv2_mirror_prune_equal_distances_at(run->source, run->context, nullptr);
  return nullptr;
}

// The walk keeps its levels on the heap: a call per rung overflowed a 256 KiB stack long before
// 2,000 rungs under the sanitisers.
TEST_F(MirrorEqualDistanceTest, LongRowsArePrunedOnASmallStack) {
  constexpr int kRungs = 2000;
  build(kRungs);
  LongRows run{this, rung[0], ctx()};
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(&thread, &attributes, prune_long_rows, &run), 0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  int count = 0;
  for (std::size_t i = 1; i < rung.size(); ++i) count += pruned(rung[i]) ? 1 : 0;
  EXPECT_EQ(count, kRungs - 1);
}

}  // namespace
