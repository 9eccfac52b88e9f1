// The mirror walk across symmetries: a constraint between A and B that a rule has pruned takes with
// it its mirror images, pair by pair along the symmetry stars. Models are built through the ZRV_
// interface and made ready by hand; the walk runs from the first distance.

#include <gtest/gtest.h>

#include <vector>

#include "manager/manager.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "prune/pattern_model_fixture.h"
#include "support/small_stack.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::PatternModelTest;

// Pairs (A_i, B_i), each the mirror image of the one before about an axis of its own (the vertical
// line x = i), with a distance in every pair. The distance of pair `start` is pruned and the walk run
// from it on a small stack; answers how many distances are PRUNED then.
class MirrorChainTest : public PatternModelTest {
 protected:
  int prune_down_the_chain(int pairs, int start) {
    std::vector<Node> as, bs;
    std::vector<ZRV2_d_node*> distances;
    double ax = 0.25;
    for (int i = 0; i < pairs; ++i) {
      if (i > 0) ax = 2.0 * i - ax;
      as.push_back(point(ax, 0.0));
      bs.push_back(point(ax, 1.0));
      if (i > 0) {
        const Node axis = line(static_cast<double>(i), 0.0, 0.0, 1.0);
        ZRV_fix(h, axis.node);
        for (const std::vector<Node>* side : {&as, &bs}) {
          const Node& before = (*side)[static_cast<std::size_t>(i - 1)];
          const Node& after = (*side)[static_cast<std::size_t>(i)];
          EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, before.owner, after.owner), before.node,
                               after.node, axis.node),
                    nullptr);
        }
      }
      distances.push_back(distance(as.back(), bs.back(), 1.0));
    }
    prepare();
    ZRV2_d_node* const source = distances[static_cast<std::size_t>(start)];
    EXPECT_EQ(source->release_with_status(PRUNED), 1);
    zrv_test::on_small_stack([&] { zrv2_mirror_prune_same_kind(source, nullptr, h->manager->context, 1); });
    int pruned = 0;
    for (ZRV2_d_node* d : distances) pruned += d->status == PRUNED ? 1 : 0;
    return pruned;
  }
};

// Pruning one distance prunes every image down the chain, each pair reached from the one before.
TEST_F(MirrorChainTest, ImagesAcrossAFewAxesArePruned) { EXPECT_EQ(prune_down_the_chain(4, 0), 4); }

// A long chain is walked on a small stack (a walk that recursed per pair would overflow it), from its
// first pair and from one in the middle, which reaches both ends.
TEST_F(MirrorChainTest, LongChainIsPrunedOnASmallStackFromItsStart) { EXPECT_EQ(prune_down_the_chain(2000, 0), 2000); }

TEST_F(MirrorChainTest, LongChainIsPrunedOnASmallStackFromItsMiddle) {
  EXPECT_EQ(prune_down_the_chain(2000, 1000), 2000);
}

}  // namespace

namespace {

// Pairs (A_i, B_i) of instances one step of a linear pattern apart, with a distance in every pair:
// pruning the first distance prunes its copies at every instance, found by one walk along the
// pattern's stars from A and from B.
class PatternChainTest : public zrv_test::PatternModelTest {
 protected:
  int prune_along_the_pattern(int pairs) {
    ZRV2_g_node* const hub = pattern();
    std::vector<Node> as, bs;
    std::vector<ZRV2_d_node*> distances;
    for (int i = 0; i < pairs; ++i) {
      as.push_back(point(2.0 * i, 0.0));
      bs.push_back(point(2.0 * i + 0.5, 1.0));
      if (i > 0) {
        instance(as[static_cast<std::size_t>(i - 1)], as.back(), hub, 1);
        instance(bs[static_cast<std::size_t>(i - 1)], bs.back(), hub, 1);
      }
      distances.push_back(distance(as.back(), bs.back(), 1.5));
    }
    prepare();
    EXPECT_EQ(distances.front()->release_with_status(PRUNED), 1);
    zrv2_mirror_prune_same_kind(distances.front(), nullptr, h->manager->context, 1);
    int pruned = 0;
    for (ZRV2_d_node* d : distances) pruned += d->status == PRUNED ? 1 : 0;
    return pruned;
  }
};

TEST_F(PatternChainTest, CopiesAtEveryInstanceArePruned) { EXPECT_EQ(prune_along_the_pattern(5), 5); }

}  // namespace
