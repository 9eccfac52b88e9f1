// Profile-level dimensions: loop descriptions, their edge rings, and the loop value test.

#include <gtest/gtest.h>

#include <vector>

#include "nodes/constraints/hxb_d_nodes.h"
#include "nodes/geometry/variable_g_node.h"
#include "resolve/level_fixture.h"

namespace level_test {
namespace {

// Fixture for the profile-level tests. Tests may leave their dimensions in place, because the
// destructor clears whatever is still in the profile-level list.
class HxbDNodesTest : public LevelTest {
 protected:
  // The loop takes the head again on each pass instead of stepping along the list, since erase()
  // destroys the node it would step from. It ends only because erase() also takes the node out of
  // hxb_d_list. This body runs before the base class is torn down.
  ~HxbDNodesTest() override {
    while (ZRV2_node* n = dimension_system.hxb_d_list.head) n->erase();
  }
  // A nonzero area picks the area factory, zero the length factory. The static_cast is unchecked,
  // so both factories must keep returning loop nodes.
  ZRV2_hxb_loop_d_node* new_loop(int area) {
    ZRV2_d_node* const d =
        area != 0 ? dimension_system.new_hxb_loop_area(nullptr) : dimension_system.new_hxb_loop_length(nullptr);
    return static_cast<ZRV2_hxb_loop_d_node*>(d);
  }
};

TEST(LoopValueTest, AreasCompareOnTheLengthScale) {
  struct Case {
    int area;
    double required;
    double measured;
    bool satisfied;
  } cases[] = {
      {1, 100.0, 100.0001, true},  // within the resolution directly
      {1, 100.0, 104.0, false},    // square roots differ by about 0.2
      {0, 100.0, 100.0001, true}, {0, 100.0, 100.01, false},
      {1, 1e6, 1e6 + 1.5, true},  // large areas: close enough on the length scale
      {0, 1e6, 1e6 + 1.5, false},
  };
  // The tolerance is 1e-3 for every case. For the area 1e6 + 1.5 the square roots are 1000 and
  // about 1000.00075, so the difference of 0.00075 passes, while the same numbers taken as lengths
  // differ by 1.5 and fail.
  for (const Case& c : cases)
    EXPECT_EQ(zrv2_loop_value_satisfied(c.area, c.required, c.measured, 1e-3), c.satisfied)
        << c.area << " " << c.required << " " << c.measured;
}

TEST_F(HxbDNodesTest, ClosedLoopsRingAndOpenLoopsEnd) {
  ZRV2_g_node* const a = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* const b = line(1.0, 0.0, 0.0, 1.0);
  ZRV2_g_node* const p = point(1.0, 0.0);
  ZRV2_g_node* const q = point(0.0, 0.0);
  // This is the only constraint between an end node and its edge, so exactly one of the two edges
  // has a link to find.
  ZRV2_d_node* const on_a = join(p, a, COINCIDENT);
  const char kinds[] = {'l', 'l'};
  ZRV2_g_node* edges[] = {a, b};
  ZRV2_g_node* ends[] = {p, q};
  // Both passes share the same geometry, so each erases its loop at the end and the next starts
  // with a new one.
  for (int closed : {1, 0}) {
    ZRV2_hxb_loop_d_node* const loop = new_loop(0);
    EXPECT_EQ(loop->kind, HXB_LOOP_LENGTH);
    EXPECT_EQ(loop->is_length_loop(), 1);
    ASSERT_TRUE(dimension_system.set_loop_geometry(loop, closed, 0, 0, 2, kinds, edges, nullptr, ends, nullptr));
    ASSERT_EQ(loop->loop_edges.size(), 2u);
    ZRV2_hxb_loop_edge* const first = loop->loop_edges[0];
    ZRV2_hxb_loop_edge* const last = loop->loop_edges[1];
    EXPECT_EQ(first->next, last);
    EXPECT_EQ(last->previous, first);
    // Only the outer pointers depend on closed: a ring joins last back to first, an open chain
    // ends in null on both sides.
    EXPECT_EQ(first->previous, closed != 0 ? last : nullptr);
    EXPECT_EQ(last->next, closed != 0 ? first : nullptr);
    // Edge a is paired with end p, which on_a joins to it. Edge b is paired with q, which has no
    // constraint, so its link stays null.
    EXPECT_EQ(first->first_link, on_a);
    EXPECT_EQ(last->first_link, nullptr);
    // The length counts steps from first to last, not edges, so two neighbours give 1 whether or
    // not the loop is closed.
    EXPECT_EQ(zrv2_edge_chain_length(first, last), 1);
    loop->erase();
  }
}

TEST_F(HxbDNodesTest, SameDescriptionKeepsTheEdgesAndASharedNodeCountsOnce) {
  ZRV2_g_node* const a = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* const b = line(1.0, 0.0, 0.0, 1.0);
  ZRV2_g_node* const shared = point(1.0, 0.0);
  const char kinds[] = {'l', 'l'};
  ZRV2_g_node* edges[] = {a, b};
  ZRV2_g_node* ends[] = {shared, shared};
  ZRV2_hxb_loop_d_node* const loop = new_loop(1);
  EXPECT_EQ(loop->is_area_loop(), 1);
  ASSERT_TRUE(dimension_system.set_loop_geometry(loop, 1, 1, 0, 2, kinds, edges, nullptr, ends, nullptr));
  // Holding the pointer shows below that setting an identical description leaves the edge objects
  // alone instead of rebuilding them.
  ZRV2_hxb_loop_edge* const kept = loop->loop_edges[0];
  EXPECT_TRUE(loop->same_loop(1, 1, 0, 2, kinds, edges, nullptr, ends));
  ASSERT_TRUE(dimension_system.set_loop_geometry(loop, 1, 1, 0, 2, kinds, edges, nullptr, ends, nullptr));
  EXPECT_EQ(loop->loop_edges[0], kept);
  // Only the closed flag differs here, which is enough to make it another loop.
  EXPECT_FALSE(loop->same_loop(0, 1, 0, 2, kinds, edges, nullptr, ends));
  ZRV2_g_node* found[8] = {};
  // The walk takes each edge and then its end node: a, shared, b, shared. The second shared is
  // dropped, which leaves 3.
  EXPECT_EQ(loop->count_dependencies(8, found, nullptr), 3);
  EXPECT_EQ(found[0], a);
  EXPECT_EQ(found[1], shared);
  EXPECT_EQ(found[2], b);
}

TEST_F(HxbDNodesTest, LoopGeometryRefusesOtherNodes) {
  ZRV2_d_node* const plain = join(point(0.0, 0.0), point(1.0, 0.0), DISTANCE);
  const char kinds[] = {'l'};
  ZRV2_g_node* edges[] = {line(0.0, 0.0, 1.0, 0.0)};
  // The edges array also stands in for the end nodes, as the call is refused because of the
  // dimension's kind.
  EXPECT_FALSE(dimension_system.set_loop_geometry(plain, 1, 0, 0, 1, kinds, edges, nullptr, edges, nullptr));
  EXPECT_FALSE(dimension_system.set_loop_geometry(nullptr, 1, 0, 0, 1, kinds, edges, nullptr, edges, nullptr));
  ZRV2_d_node* const offset = dimension_system.new_hxb_offset(nullptr);
  EXPECT_EQ(offset->kind, HXB_OFFSET);
  // An offset is profile-level too, so that property alone does not make a node acceptable as a
  // loop.
  EXPECT_EQ(offset->is_profile_level(), 1);
  EXPECT_FALSE(dimension_system.set_loop_geometry(offset, 1, 0, 0, 1, kinds, edges, nullptr, edges, nullptr));
  double value = 0.0;
  EXPECT_FALSE(dimension_system.loop_value_of(offset, &value));
}

TEST_F(HxbDNodesTest, LoopWithAVariableIsSatisfiedAndWithoutAHubIsNot) {
  ZRV2_hxb_loop_d_node* const loop = new_loop(0);
  // This check has to come before loop_variable_node(), because that call creates the variable
  // when the loop has none.
  EXPECT_EQ(loop->check_satisfied(ctx(), 0), 0);
  ZRV2_g_node* const variable = loop->loop_variable_node();
  ASSERT_NE(variable, nullptr);
  // A second call returns the existing variable and does not make another.
  EXPECT_EQ(loop->loop_variable_node(), variable);
  EXPECT_EQ(loop->check_satisfied(ctx(), 0), 1);
  ZRV2_g_node* out = nullptr;
  EXPECT_EQ(loop->get_variable_nodes(&out, nullptr), 1);
  EXPECT_EQ(out, variable);
}

// The loop and the variable that carries its value know each other; whichever goes first leaves
// the other without a reference to it.
TEST_F(HxbDNodesTest, LoopAndValueVariableForgetEachOtherOnErase) {
  ZRV2_hxb_loop_d_node* const loop = new_loop(0);
  auto* const variable = static_cast<ZRV2_variable_g_node*>(loop->loop_variable_node());
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(variable->companion_node, loop);
  // First order: the variable goes while the loop lives on. The loop must drop its pointer, so it
  // reports no variables and is unsatisfied again.
  variable->erase();
  ZRV2_g_node* out = nullptr;
  EXPECT_EQ(loop->get_variable_nodes(&out, nullptr), 0);
  EXPECT_EQ(loop->check_satisfied(ctx(), 0), 0);

  ZRV2_hxb_loop_d_node* const other = new_loop(1);
  auto* const kept = static_cast<ZRV2_variable_g_node*>(other->loop_variable_node());
  ASSERT_NE(kept, nullptr);
  // Second order: the loop goes first, and its erase must clear the back reference in the
  // surviving variable.
  other->erase();
  EXPECT_EQ(kept->companion_node, nullptr);
  kept->erase();  // reaches no freed loop
}

}  // namespace
}  // namespace level_test
