// The family walk of the symmetry tail over splines mirrored one to the next. A host may chain as
// many mirrored splines as it likes; the walk enters each once and keeps its own work list, so a
// long chain neither repeats a spline nor runs the call stack out.

#include <gtest/gtest.h>

#include <vector>

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "prune/equal_distance_fixture.h"
#include "prune/plain_spline_node.h"
#include "prune/symmetry_tail_stars.h"

namespace {

using zrv_test::EqualDistanceSketch;

class SplineFamilyTest : public EqualDistanceSketch {
 protected:
  // A cubic with four control points, shifted by `dx`.
  Node spline(double dx) {
    const auto [owner, node] = zrv_test::add_plain_spline(app, h, 3, {dx, 0, dx + 1, 2, dx + 2, 2, dx + 3, 0});
    all.push_back(node);
    return {owner, node};
  }
};

// A chain of splines, each the mirror image of the one before about one axis; the walk from the
// first enters every spline once.
TEST_F(SplineFamilyTest, LongMirrorChainIsWalkedOnce) {
  constexpr int kChain = 15000;
  const Node x = line(0, 0, 0, 1, true);
  std::vector<Node> chain;
  chain.reserve(kChain);
  for (int i = 0; i < kChain; ++i) {
    chain.push_back(spline(i % 2 == 0 ? 1.0 : -4.0));
    if (i > 0) symmetric(chain[i - 1], chain[i], x);
  }
  prepare_stars();
  ZRV2_auto_reset_flag mark(&root()->context()->flag_pool);
  ASSERT_NE(mark.bit(), 0u);
  ZRV2_stack<ZRV2_g_node> marked;
  zrv2_prune_symmetry_tail_spline_family(chain.front().node, mark, marked);
  EXPECT_EQ(marked.count(), static_cast<std::size_t>(kChain));
  for (const Node& s : chain) EXPECT_TRUE(mark.is_marked(s.node));
  // A second walk from a spline already entered does nothing.
  zrv2_prune_symmetry_tail_spline_family(chain.back().node, mark, marked);
  EXPECT_EQ(marked.count(), static_cast<std::size_t>(kChain));
  while (ZRV2_g_node* const g = marked.pop()) mark.clear_mark(g);
}

}  // namespace
