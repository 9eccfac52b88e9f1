// Constraints the solver makes between geometry nodes and the class merges they bring (the other node
// takes this node's class), the centre point search, and linked nodes and clones.

#include "graph_walk_fixture.h"

namespace {

struct InternalTest : graph_test::GraphTest {
  InternalTest() { dimension_system.kit_made_list = &dims; }
};

TEST_F(InternalTest, IdenticalBecomesCoincidentAndOtherTakesTheLocationClass) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  ZRV2_g_node* sharing_b = point();
  a->location_class = 3;
  b->location_class = sharing_b->location_class = 7;
  a->identity_class = 5;
  ZRV2_d_node* second = reinterpret_cast<ZRV2_d_node*>(&second);
  ZRV2_d_node* d = a->add_constraint(IDENTICAL, b, nullptr, nullptr, &second);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->kind, COINCIDENT);
  EXPECT_NE(dims.head, nullptr);  // in the kit-made list
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(b->location_class, 3);
  EXPECT_EQ(sharing_b->location_class, 3);  // every node that carried the old number
  EXPECT_EQ(a->location_class, 3);
}

TEST_F(InternalTest, PerpendicularThenParallelLeavesLinesPerpendicularByClass) {
  ZRV2_g_node* a = line();
  ZRV2_g_node* b = line();
  ZRV2_g_node* c = line();
  a->direction_class = 2;
  b->direction_class = 6;
  c->direction_class = 9;
  ASSERT_NE(a->add_constraint(PERPENDICULAR, b, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(b->direction_class, -2);
  ASSERT_NE(a->add_constraint(PARALLEL, c, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(c->direction_class, 2);
  EXPECT_EQ(b->opposite_direction_class(c), 1);
}

TEST_F(InternalTest, ConstraintNeedsAListAndKnownKinds) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point();
  EXPECT_EQ(a->new_constraint(nullptr, DISTANCE, nullptr, nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(a->new_constraint(b, MIDPOINT, nullptr, point(), 0, nullptr), nullptr);
  EXPECT_EQ(a->new_constraint(b, SYMMETRIC, nullptr, nullptr, 0, nullptr), nullptr);  // no axis
  ZRV2_d_node* d = a->new_constraint(b, DISTANCE, nullptr, nullptr, 0, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->first_end_node(), a);
  EXPECT_EQ(d->second_end_node(), b);
  dimension_system.kit_made_list = nullptr;
  EXPECT_EQ(a->add_constraint(DISTANCE, b, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(InternalTest, CentrePointFoundThroughCommonLocation) {
  ZRV2_g_node* c1 = circle();
  ZRV2_g_node* c2 = circle();
  ZRV2_g_node* centre = point();
  join(c1, c2, CONCENTRIC);
  EXPECT_EQ(c1->find_centre_point(0), nullptr);
  join(c2, centre, CONCENTRIC);
  EXPECT_EQ(c1->find_centre_point(0), centre);
  EXPECT_EQ(c1->find_centre_point(1), centre);
  c1->flags |= 1u << 15;
  EXPECT_EQ(c1->find_centre_point(0), nullptr);
  expect_no_marks();
}

TEST_F(InternalTest, LinkedNodesPrependAndFreeWhenEmpty) {
  ZRV2_g_node* g = point();
  ZRV2_g_node* x = point();
  ZRV2_g_node* y = point();
  g->add_linked_node(x);
  g->add_linked_node(y);
  g->add_linked_node(nullptr);
  ASSERT_NE(g->linked_nodes, nullptr);
  EXPECT_EQ(g->linked_nodes[0], y);
  EXPECT_EQ(g->linked_nodes[1], x);
  EXPECT_EQ(g->linked_nodes[2], nullptr);
  g->remove_linked_node(y);
  EXPECT_EQ(g->linked_nodes[0], x);
  g->remove_linked_node(y);  // absent: nothing
  g->remove_linked_node(x);
  EXPECT_EQ(g->linked_nodes, nullptr);

  EXPECT_EQ(g->clone_count(), 0);
  EXPECT_EQ(g->clone_at(0), nullptr);
  g->add_clone(x);
  g->add_clone(y);
  EXPECT_EQ(g->clone_count(), 2);
  EXPECT_EQ(g->clone_at(1), y);
  EXPECT_EQ(g->clone_at(2), nullptr);
  EXPECT_EQ(g->clone_at(-1), nullptr);
}

}  // namespace
