// Identity cluster marking of the geometry node: the cluster reached through identities with an
// active end is marked and cleared again, rings close, the skipped link is not followed, and a
// long chain is walked on a small stack.

#include <vector>

#include "manager/auto_flag.h"
#include "nodes/graph_walk_fixture.h"

namespace {

using graph_test::GraphTest;
using IdentityClusterMarkTest = GraphTest;

// Every geometry reached through identities with an active end carries the mark, around a ring too;
// a constraint that is no identity, or an identity whose ends are both released, is not followed,
// while one active end is enough. The clearing pass takes every mark off again.
TEST_F(IdentityClusterMarkTest, MarksTheIdentityClusterAndClearsItAgain) {
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point();
  ZRV2_g_node* p3 = point();
  ZRV2_g_node* q = point();
  ZRV2_g_node* released = point();
  ZRV2_g_node* half = point();
  identify(p1, p2);
  identify(p2, p3);
  identify(p3, p1);  // a ring
  join(p1, q, DISTANCE);
  ZRV2_d_node* both_off = identify(p3, released);
  both_off->first_link()->deactivate();
  both_off->second_link()->deactivate();
  identify(p2, half)->first_link()->deactivate();
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    p1->mark_identity_cluster(mark, 0, nullptr);
    for (ZRV2_g_node* g : {p1, p2, p3, half}) EXPECT_TRUE(mark.is_marked(g));
    for (ZRV2_g_node* g : {q, released}) EXPECT_FALSE(mark.is_marked(g));
    p2->mark_identity_cluster(mark, 1, nullptr);
    for (ZRV2_g_node* g : {p1, p2, p3, half, q, released}) EXPECT_FALSE(mark.is_marked(g));
  }
  expect_no_marks();
}

// The walk never leaves through the constraint of the link it is told to skip.
TEST_F(IdentityClusterMarkTest, TheSkippedLinkIsNotFollowed) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* behind = point();
  ZRV2_g_node* ahead = point();
  ZRV2_g_node* beyond = point();
  ZRV2_d_node* skipped = identify(behind, p);
  identify(p, ahead);
  identify(ahead, beyond);
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    p->mark_identity_cluster(mark, 0, skipped->second_link());
    for (ZRV2_g_node* g : {p, ahead, beyond}) EXPECT_TRUE(mark.is_marked(g));
    EXPECT_FALSE(mark.is_marked(behind));
  }
  expect_no_marks();
}

// A chain of identities as long as a host likes is marked and cleared on a small stack.
TEST_F(IdentityClusterMarkTest, LongChainIsMarkedWithoutDeepRecursion) {
  constexpr int kLength = 50000;
  std::vector<ZRV2_g_node*> points;
  points.reserve(kLength);
  for (int i = 0; i < kLength; ++i) {
    points.push_back(point(i, 0.0));
    if (i > 0) identify(points[i - 1], points[i]);
  }
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    points.front()->mark_identity_cluster(mark, 0, nullptr);
    EXPECT_TRUE(mark.is_marked(points.back()));
    points.back()->mark_identity_cluster(mark, 1, nullptr);
    EXPECT_FALSE(mark.is_marked(points.front()));
  }
  expect_no_marks();
}

}  // namespace
