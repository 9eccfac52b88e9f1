// Biconnected components of the constraint graph over one relation bit.

#include <gtest/gtest.h>

#include <algorithm>

#include "graph/components.h"
#include "nodes/graph_walk_fixture.h"

namespace {

using graph_test::entries;
using graph_test::GraphTest;
using graph_test::sorted;

// Checks how zrv2_build_components splits a constraint graph into blocks, the parts that no single
// cluster can cut. Each test joins points through edge, builds from a chosen start point into the
// fixture's result list, and reads that list back through lists, blocks and edges_of. The result
// has two levels: a list per owner cluster, and in it the blocks that hang at that owner. A block
// names its constraints and its clusters except the owner. Several tests also check that the walk
// leaves no marks or order numbers on the graph.
constexpr int kRelation = 3;

class ComponentTest : public GraphTest {
 protected:
  // Runs before the base fixture's destructor, so the components are released while the fixture's
  // own members still exist.
  ~ComponentTest() override { zrv2_release_components(result); }
  ZRV2_d_node* edge(ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* d = join(a, b, DISTANCE);
    // Without this bit the build passes over the constraint; a plain join is used where that is
    // wanted.
    d->relation_bits |= 1u << kRelation;
    return d;
  }
  // The component lists in order, as (owner, blocks).
  std::vector<ZRV2_component_list*> lists() {
    // The list is circular: an empty one has a null head, and the walk ends on coming back to the
    // head, not at null.
    std::vector<ZRV2_component_list*> out;
    if (result.head == nullptr) return out;
    ZRV2_node* n = result.head;
    do {
      out.push_back(static_cast<ZRV2_component_list*>(n));
      n = n->next;
    } while (n != result.head);
    return out;
  }
  static std::vector<ZRV2_component*> blocks(ZRV2_component_list* list) {
    std::vector<ZRV2_component*> out;
    if (list->head == nullptr) return out;
    ZRV2_node* n = list->head;
    do {
      out.push_back(static_cast<ZRV2_component*>(n));
      n = n->next;
    } while (n != list->head);
    return out;
  }
  static std::vector<ZRV2_d_node*> edges_of(ZRV2_component* c) {
    std::vector<ZRV2_d_node*> out;
    for (ZRV2_h_node* link : entries(c->constraints)) out.push_back(link->node()->as_d_node());
    // Sorted so that tests don't depend on the order in which the walk collects constraints; an
    // expected value with several edges must go through sorted too.
    return sorted(out);
  }
  ZRV2_node_list result;
};

TEST_F(ComponentTest, ChainGivesOneBlockPerArticulationCluster) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_g_node* r = point();
  ZRV2_d_node* pq = edge(p, q);
  ZRV2_d_node* qr = edge(q, r);
  zrv2_build_components(p, kRelation, result, nullptr);
  const auto all = lists();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->owner, p);
  // Removing q cuts r off from p, so q owns the block that holds qr, while the start p owns the
  // one that holds pq.
  EXPECT_EQ(all[1]->owner, q);
  ASSERT_EQ(blocks(all[0]).size(), 1u);
  ASSERT_EQ(blocks(all[1]).size(), 1u);
  EXPECT_EQ(edges_of(blocks(all[0])[0]), std::vector<ZRV2_d_node*>{pq});
  EXPECT_EQ(entries(blocks(all[0])[0]->nodes), std::vector<ZRV2_g_node*>{q});
  EXPECT_EQ(edges_of(blocks(all[1])[0]), std::vector<ZRV2_d_node*>{qr});
  EXPECT_EQ(entries(blocks(all[1])[0]->nodes), std::vector<ZRV2_g_node*>{r});
  for (ZRV2_g_node* g : {p, q, r}) EXPECT_EQ(g->order_number, 0);
  expect_no_marks();
}

TEST_F(ComponentTest, TriangleIsOneBlock) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_g_node* r = point();
  ZRV2_d_node* pq = edge(p, q);
  ZRV2_d_node* qr = edge(q, r);
  ZRV2_d_node* rp = edge(r, p);
  zrv2_build_components(p, kRelation, result, nullptr);
  const auto all = lists();
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(blocks(all[0]).size(), 1u);
  ZRV2_component* block = blocks(all[0])[0];
  EXPECT_EQ(edges_of(block), sorted(std::vector<ZRV2_d_node*>{pq, qr, rp}));
  // The cycle leaves no cutting cluster, so all three edges share one block; p is absent from its
  // nodes because it owns the list.
  EXPECT_EQ(sorted(entries(block->nodes)), sorted(std::vector<ZRV2_g_node*>{q, r}));
}

// Two constraints over the same pair close a cycle, so neither gets a block of its own.
TEST_F(ComponentTest, ParallelConstraintsBetweenTwoClustersFormOneBlock) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  ZRV2_d_node* first = edge(p, q);
  ZRV2_d_node* second = edge(p, q);
  zrv2_build_components(p, kRelation, result, nullptr);
  const auto all = lists();
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(blocks(all[0]).size(), 1u);
  EXPECT_EQ(edges_of(blocks(all[0])[0]), sorted(std::vector<ZRV2_d_node*>{first, second}));
}

TEST_F(ComponentTest, NothingQualifiesNothingIsBuilt) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  join(p, q, DISTANCE);  // without the relation bit
  zrv2_build_components(p, kRelation, result, nullptr);
  EXPECT_EQ(result.head, nullptr);

  struct RejectAll : ZRV2_component_filter {
    int accepts(ZRV2_v_node*) override { return 0; }
  } reject;
  // This second constraint carries the bit, so only the filter can keep the result empty.
  edge(p, q);
  zrv2_build_components(p, kRelation, result, &reject);
  EXPECT_EQ(result.head, nullptr);
  expect_no_marks();
}

}  // namespace

namespace {

// A chain as long as a host likes is built without a call level per cluster: every link of the chain
// is its own block, hung at the cluster before it; a triangle closed at the far end is one block.
TEST_F(ComponentTest, LongChainIsBuiltWithoutDeepRecursion) {
  constexpr int kLength = 60000;
  std::vector<ZRV2_g_node*> chain;
  // Makes kLength + 1 points, with indices 0 to 60000.
  for (int i = 0; i <= kLength; ++i) chain.push_back(point());
  for (int i = 0; i < kLength; ++i) edge(chain[i], chain[i + 1]);
  ZRV2_d_node* const closing = edge(chain[kLength - 2], chain[kLength]);
  zrv2_build_components(chain[0], kRelation, result, nullptr);
  const auto all = lists();
  // Owners run from chain[0] to chain[59998], which is 59999 lists: 59998 with a single link each,
  // then the triangle's.
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kLength - 1));
  EXPECT_EQ(all[0]->owner, chain[0]);
  EXPECT_EQ(all[kLength / 2]->owner, chain[kLength / 2]);
  ASSERT_EQ(blocks(all[kLength / 2]).size(), 1u);
  EXPECT_EQ(entries(blocks(all[kLength / 2])[0]->nodes), std::vector<ZRV2_g_node*>{chain[kLength / 2 + 1]});
  // The last list hangs the triangle of the last three points.
  ZRV2_component_list* const last = all.back();
  EXPECT_EQ(last->owner, chain[kLength - 2]);
  ASSERT_EQ(blocks(last).size(), 1u);
  EXPECT_EQ(edges_of(blocks(last)[0]).size(), 3u);
  EXPECT_NE(std::find(edges_of(blocks(last)[0]).begin(), edges_of(blocks(last)[0]).end(), closing),
            edges_of(blocks(last)[0]).end());
  for (ZRV2_g_node* g : chain) ASSERT_EQ(g->order_number, 0);
  expect_no_marks();
}

}  // namespace
