// Chain detection: paths of points joined by DISTANCE constraints become CHAIN nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry/chain_g_node.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class ChainDetectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    system_ = new (memory_) ZRV_dimension_system(nullptr);
    app_.register_with(system_);
    m_ = system_->manager;
    s_ = m_->root_system;
  }
  void TearDown() override { ZRV_delete_dimension_system(system_); }

  ZRV2_g_node* point(double x, double y) { return m_->add_g(app_.add_point(x, y), 0); }
  ZRV2_d_node* constraint(int type, ZRV2_g_node* a, ZRV2_g_node* b) {
    return m_->add_d(app_.add_dimension(type, 1.0, static_cast<FakeGeometry*>(a->application_pointer()),
                                        static_cast<FakeGeometry*>(b->application_pointer())),
                     a, b, 0);
  }
  // n points along the x axis (starting at x0, y) joined one to the next by DISTANCE constraints.
  std::vector<ZRV2_g_node*> path(int n, double y = 0.0, ZRV2_g_node* first = nullptr) {
    std::vector<ZRV2_g_node*> points;
    if (first != nullptr) points.push_back(first);
    while (static_cast<int>(points.size()) < n) {
      ZRV2_g_node* p = point(static_cast<double>(points.size()), y);
      if (!points.empty()) constraint(ZRV_DISTANCE, points.back(), p);
      points.push_back(p);
    }
    return points;
  }
  void detect() { s_->detect_chains(&s_->unknown_list, &s_->chain_list, s_->context()); }
  // The CHAIN nodes of the unknown list, each as its points.
  std::vector<std::vector<ZRV2_g_node*>> chains() {
    std::vector<std::vector<ZRV2_g_node*>> found;
    s_->unknown_list.for_each_flat([&found](ZRV2_g_node* g) {
      if (g->kind() == kGKindChain) found.push_back(static_cast<ZRV2_chain_g_node*>(g)->points());
    });
    return found;
  }

  zrv_test::FakeApplication app_;
  alignas(ZRV_dimension_system) unsigned char memory_[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system_ = nullptr;
  ZRV2_manager* m_ = nullptr;
  ZRV2_idimension_system* s_ = nullptr;
};

// Two point sequences are the same chain when equal in either direction.
bool same_chain(std::vector<ZRV2_g_node*> a, const std::vector<ZRV2_g_node*>& b) {
  if (a == b) return true;
  std::reverse(a.begin(), a.end());
  return a == b;
}

}  // namespace

TEST_F(ChainDetectionTest, FourPointsMakeOneChainThreeMakeNone) {
  path(3, 0.0);
  detect();
  EXPECT_TRUE(chains().empty());

  std::vector<ZRV2_g_node*> four = path(4, 5.0);
  detect();
  auto found = chains();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(same_chain(found[0], four));
  auto* chain = static_cast<ZRV2_chain_g_node*>(s_->unknown_list.head);
  ASSERT_EQ(chain->kind(), kGKindChain);
  EXPECT_EQ(chain->links().size(), 3u);
  EXPECT_EQ(s_->chain_list.head, nullptr);  // the transit list is emptied into the unknown list
}

// A path as long as a host cares to make it is walked on a work stack: a path of 20,000 points
// between two fixed ends becomes one chain of every point, in order.
TEST_F(ChainDetectionTest, LongPathBecomesOneChainWithoutDeepCalls) {
  constexpr int kPoints = 20000;
  std::vector<ZRV2_g_node*> points = path(kPoints);
  m_->fix(points.front());
  m_->fix(points.back());
  detect();
  auto found = chains();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(same_chain(found[0], points));
}

TEST_F(ChainDetectionTest, HeldPointsCutAPathIntoChains) {
  struct Case {
    const char* what;
    void (*hold)(ZRV2_g_node*);
  };
  const Case cases[] = {
      {"fixed", [](ZRV2_g_node* g) { g->fixity = kFixityFixed; }},
      {"do not change", [](ZRV2_g_node* g) { g->set_value_state(2, 0.0); }},
      {"chain-end flag", [](ZRV2_g_node* g) { g->flags |= 0x20; }},
  };
  double y = 0.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<ZRV2_g_node*> seven = path(7, y += 10.0);
    c.hold(seven[3]);
    detect();
    std::vector<ZRV2_g_node*> left(seven.begin(), seven.begin() + 4);
    std::vector<ZRV2_g_node*> right(seven.begin() + 3, seven.end());
    int left_found = 0, right_found = 0, other = 0;
    for (const auto& chain : chains()) {
      if (std::find(seven.begin(), seven.end(), chain.front()) == seven.end()) continue;  // an earlier case
      if (same_chain(chain, left)) {
        ++left_found;
      } else if (same_chain(chain, right)) {
        ++right_found;
      } else {
        ++other;
      }
    }
    EXPECT_EQ(left_found, 1);
    EXPECT_EQ(right_found, 1);
    EXPECT_EQ(other, 0);
    // The next case starts from a list without chain nodes.
    std::vector<ZRV2_g_node*> made;
    s_->unknown_list.for_each_flat([&made](ZRV2_g_node* g) {
      if (g->kind() == kGKindChain) made.push_back(g);
    });
    for (ZRV2_g_node* g : made) g->erase();
  }
}

TEST_F(ChainDetectionTest, APointWithThreeArmsStartsOneChainPerArm) {
  ZRV2_g_node* centre = point(0, 0);
  std::vector<std::vector<ZRV2_g_node*>> arms;
  for (int i = 0; i < 3; ++i) arms.push_back(path(4, 1.0 + i, centre));
  detect();
  auto found = chains();
  ASSERT_EQ(found.size(), 3u);
  for (const auto& arm : arms) {
    int matched = 0;
    for (const auto& chain : found) matched += same_chain(chain, arm) ? 1 : 0;
    EXPECT_EQ(matched, 1);
  }
}

TEST_F(ChainDetectionTest, EndsOfOneClassWithFourPointsAreLeftAlone) {
  std::vector<ZRV2_g_node*> four = path(4);
  four.front()->identity_class = 7;
  four.back()->identity_class = 7;
  detect();
  EXPECT_TRUE(chains().empty());
}

TEST_F(ChainDetectionTest, AnotherConstraintOnAnInnerPointEndsTheChainThere) {
  std::vector<ZRV2_g_node*> six = path(6);
  // A fixed line cannot be resolved after the point (a free one could, by its one COINCIDENT), so
  // the link fails the chain-link test.
  ZRV2_g_node* line = m_->add_g(app_.add_line(0, 1, 1, 0), 0);
  line->fixity = kFixityFixed;
  constraint(ZRV_COINCIDENT, six[3], line);
  detect();
  auto found = chains();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(same_chain(found[0], std::vector<ZRV2_g_node*>(six.begin(), six.begin() + 4)));
}

TEST_F(ChainDetectionTest, NullListsAreIgnored) {
  path(4);
  s_->detect_chains(nullptr, &s_->chain_list, nullptr);
  s_->detect_chains(&s_->unknown_list, nullptr, nullptr);
  EXPECT_TRUE(chains().empty());
}
