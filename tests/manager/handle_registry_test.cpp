// The manager's record of handed-out nodes: membership through growth and removals (a removal moves
// the following entries of its probe run back, which a wrong rule would make unreachable).

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "manager/handle_registry.h"
#include "nodes/s_node.h"

namespace {

class PlainNode : public ZRV2_s_node {
 public:
  ZRV2_idimension_system* dimension_system() override { return nullptr; }
};

TEST(HandleRegistryTest, MembershipHoldsThroughGrowthAndRemovalsInAnyOrder) {
  constexpr int kNodes = 3000;
  std::vector<std::unique_ptr<PlainNode>> nodes;
  for (int i = 0; i < kNodes; ++i) nodes.push_back(std::make_unique<PlainNode>());
  std::vector<bool> live(kNodes, false);
  ZRV2_handle_registry registry;
  EXPECT_FALSE(registry.is_live(nodes[0].get()));
  EXPECT_FALSE(registry.is_live(nullptr));
  for (int i = 0; i < kNodes; ++i) {
    EXPECT_EQ(registry.hand_out(nodes[i].get()), nodes[i].get());
    live[i] = true;
  }
  registry.enter(nodes[5].get());  // twice: still one entry
  registry.enter(nullptr);
  EXPECT_EQ(registry.count(), static_cast<std::size_t>(kNodes));
  std::vector<int> order(kNodes);
  for (int i = 0; i < kNodes; ++i) order[i] = i;
  std::mt19937 random(80);
  std::shuffle(order.begin(), order.end(), random);
  // Two thirds leave in a shuffled order, then half of them come back.
  for (int step = 0; step < 2 * kNodes / 3; ++step) {
    const int i = order[step];
    registry.forget(nodes[i].get());
    live[i] = false;
    if (step % 97 == 0) {
      for (int j = 0; j < kNodes; ++j) ASSERT_EQ(registry.is_live(nodes[j].get()), live[j]) << step << " " << j;
    }
  }
  registry.forget(nodes[order[0]].get());  // not entered any more: nothing happens
  for (int step = 0; step < kNodes / 3; ++step) {
    registry.enter(nodes[order[step]].get());
    live[order[step]] = true;
  }
  std::size_t expected = 0;
  for (int j = 0; j < kNodes; ++j) {
    EXPECT_EQ(registry.is_live(nodes[j].get()), live[j]) << j;
    expected += live[j] ? 1 : 0;
  }
  EXPECT_EQ(registry.count(), expected);
  // A node destroyed while entered leaves the registry itself.
  const int gone = order[0];
  ASSERT_TRUE(live[gone]);
  PlainNode* const address = nodes[gone].get();
  nodes[gone].reset();
  EXPECT_FALSE(registry.is_live(address));
  EXPECT_EQ(registry.count(), expected - 1);
}

TEST(HandleRegistryTest, NodesOutlivingTheRegistryForgetIt) {
  PlainNode a, b;
  {
    ZRV2_handle_registry registry;
    registry.enter(&a);
    registry.enter(&b);
    registry.forget(&b);
    EXPECT_EQ(a.handle_registry, &registry);
    EXPECT_EQ(b.handle_registry, nullptr);
  }
  EXPECT_EQ(a.handle_registry, nullptr);
}

// Released all at once: no node is live and none points at the registry, so destroying them (and
// the registry) afterwards touches nothing; the registry takes new entries again.
TEST(HandleRegistryTest, ReleaseAllLetsEveryNodeGoAtOnce) {
  std::vector<std::unique_ptr<PlainNode>> nodes;
  for (int i = 0; i < 100; ++i) nodes.push_back(std::make_unique<PlainNode>());
  auto registry = std::make_unique<ZRV2_handle_registry>();
  for (auto& n : nodes) registry->enter(n.get());
  registry->release_all();
  EXPECT_EQ(registry->count(), 0u);
  for (auto& n : nodes) {
    EXPECT_FALSE(registry->is_live(n.get()));
    EXPECT_EQ(n->handle_registry, nullptr);
  }
  registry->enter(nodes[7].get());
  EXPECT_TRUE(registry->is_live(nodes[7].get()));
  EXPECT_EQ(registry->count(), 1u);
  nodes.clear();  // node 7 leaves the registry as it goes
  EXPECT_EQ(registry->count(), 0u);
  registry.reset();
}

}  // namespace
