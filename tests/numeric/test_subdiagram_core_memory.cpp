// Evaluation call memories and circle inversion upkeep.

#include <gtest/gtest.h>

#include <vector>

#include "geometry/objects/geometry.h"
#include "nodes/graph_walk_fixture.h"
#include "numeric/circle_inversion.h"
#include "numeric/evaluation_call_memory.h"

namespace {

// Checks the memories that let an evaluation recognise a repeated call, and the flag bits behind
// circle inversion. A memory is initialised, stores the nodes and settings of one call, and is
// then compared with the next call; a difference in nodes, codes or parameters must show. The
// inversion test works directly on the geometry's second flag word, setting bits by hand and
// reading them back after a commit or toggle.
class CallMemoryTest : public graph_test::GraphTest {};

TEST_F(CallMemoryTest, NodeMemoryComparesModeCountAndMembership) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* c = point(2, 0);
  ZRV2_evaluated_node_memory memory;
  memory.init();
  EXPECT_EQ(memory.mode, 1);
  // After init the memory equals an empty call in mode 1, and a null node array is accepted
  // because the count is 0.
  EXPECT_EQ(memory.compare(1, 0, nullptr), 0);
  ZRV2_g_node* const ab[] = {a, b};
  ZRV2_g_node* const ba[] = {b, a};
  ZRV2_g_node* const ac[] = {a, c};
  ZRV2_g_node* const abc[] = {a, b, c};
  memory.store(4, 2, ab);
  struct Case {
    const char* name;
    int mode, count;
    ZRV2_g_node* const* nodes;
    // 0 means the same call, 1 the same nodes under another mode, 2 a different set of nodes;
    // order does not count.
    int expected;
  };
  const Case cases[] = {
      {"same nodes in another order", 4, 2, ba, 0},
      {"another node", 4, 2, ac, 2},
      {"one node more", 4, 3, abc, 2},
      {"another mode, same nodes", 3, 2, ab, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(memory.compare(c.mode, c.count, c.nodes), c.expected);
  }
  // A repeated node is stored twice, so forgetting must not stop at the first hit.
  ZRV2_g_node* const aba[] = {a, b, a};
  memory.store(4, 3, aba);
  memory.forget_node(a);  // both occurrences go
  EXPECT_EQ(memory.nodes, std::vector<ZRV2_g_node*>{b});
  memory.forget_node(b);
  EXPECT_EQ(memory.count(), 0);
  EXPECT_EQ(memory.clear(), 0);
  expect_no_marks();
}

TEST_F(CallMemoryTest, MoveCallMatchesOnlyTheSameNodesCodesAndParameters) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  a->set_id(7);
  b->set_id(8);
  ZRV2_g_node* const nodes[] = {a, b};
  const int codes[] = {1, 2};
  const int other_codes[] = {1, 3};
  ZRV2_move_call_memory memory;
  memory.init();
  EXPECT_EQ(memory.kind, 0);
  // A last argument of 0 is stored as kind 3; a nonzero one, such as the 5 further down, is kept.
  memory.store(2, nodes, codes, 10, 20, 30, 0);
  EXPECT_EQ(memory.kind, 3);
  EXPECT_TRUE(memory.matches(3, 1, 2, nodes, codes, 10, 20, 30));
  EXPECT_TRUE(memory.matches(5, 3, 2, nodes, codes, 10, 20, 30));
  EXPECT_FALSE(memory.matches(4, 1, 2, nodes, codes, 10, 20, 30));  // last evaluation kind
  EXPECT_FALSE(memory.matches(3, 0, 2, nodes, codes, 10, 20, 30));  // last move state
  EXPECT_FALSE(memory.matches(3, 1, 2, nodes, other_codes, 10, 20, 30));
  EXPECT_FALSE(memory.matches(3, 1, 2, nodes, codes, 10, 21, 30));
  EXPECT_FALSE(memory.matches(3, 1, 1, nodes, codes, 10, 20, 30));
  // The same pointer with a new serial number (a node made again) does not match.
  b->set_id(9);
  EXPECT_FALSE(memory.matches(3, 1, 2, nodes, codes, 10, 20, 30));
  memory.store(0, nodes, codes, 1, 1, 1, 5);
  EXPECT_EQ(memory.kind, 5);
  EXPECT_EQ(memory.count(), 0);
  // With no nodes stored, null arrays match, and the three parameters alone decide.
  EXPECT_TRUE(memory.matches(3, 2, 0, nullptr, nullptr, 1, 1, 1));
}

TEST_F(CallMemoryTest, CommitCopiesTheCurrentInversionAndARefusedToggleChangesNothing) {
  ZRV2_g_node* c = circle();
  ZRV2_geometry* g = c->geometry_object();
  ASSERT_NE(g, nullptr);
  g->set_second_flag_word(0x2u);
  zrv2_commit_circle_inversion(c);
  // Bit 0x2 is the current inversion and 0x4 its committed copy: 0x2 becomes 0x6, and below 0x4
  // becomes 0 because the current bit is clear.
  EXPECT_EQ(g->second_flag_word() & 0x6u, 0x6u);
  g->set_second_flag_word(0x4u);
  zrv2_commit_circle_inversion(c);
  EXPECT_EQ(g->second_flag_word() & 0x6u, 0u);
  // The refusal can be tested only when this geometry does not allow inversion; otherwise the
  // block is skipped.
  if (!g->allow_inversion()) {
    g->set_second_flag_word(0x4u);
    EXPECT_EQ(zrv2_toggle_circle_inversion(c), 0);
    EXPECT_EQ(g->second_flag_word(), 0x4u);
  }
  c->status = WELL_DEF;
  EXPECT_TRUE(zrv2_is_solved_circle(c));
  c->status = RESOLVED;
  EXPECT_FALSE(zrv2_is_solved_circle(c));
  EXPECT_FALSE(zrv2_is_solved_circle(point()));
}

}  // namespace
