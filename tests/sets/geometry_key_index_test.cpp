// The geometry key index: keys by kind, the bracket of a key, matches within the key window and the
// collection in insertion order.

#include <cmath>

#include "manager/stack.h"
#include "nodes/graph_walk_fixture.h"
#include "sets/geometry_key_index.h"

namespace {

class KeyIndexTest : public graph_test::GraphTest {
 protected:
  ~KeyIndexTest() override { zrv2_geometry_key_index_free(index); }
  // Nodes whose geometry has read the application's data.
  ZRV2_g_node* point(double x, double y) { return loaded(graph_test::GraphTest::point(x, y)); }
  ZRV2_g_node* line(double dx, double dy) { return loaded(graph_test::GraphTest::line(dx, dy)); }
  static ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->geometry_object()->load_from_owner();
    return g;
  }
  void build(std::initializer_list<ZRV2_g_node*> nodes) {
    ZRV2_stack<ZRV2_g_node> stack;
    // The stack is read from its top: push in reverse so that the first node is on top.
    std::vector<ZRV2_g_node*> v(nodes);
    for (std::size_t i = v.size(); i-- > 0;) stack.push(v[i]);
    zrv2_geometry_key_index_init(index, stack);
  }
  zrv2_geometry_key_index index;
};

TEST_F(KeyIndexTest, KeysByKind) {
  EXPECT_NEAR(zrv2_geometry_key(point(3, 4)->geometry_object()), 5.0, 1e-12);
  // A horizontal line through (0, 0) at distance 0; the fixture's lines pass through the origin.
  EXPECT_NEAR(zrv2_geometry_key(line(1, 0)->geometry_object()), 0.0, 1e-12);
  ZRV2_g_node* offset_line = loaded(add(app.add_line(0, 2, 1, 1), kGKindLine));
  EXPECT_NEAR(zrv2_geometry_key(offset_line->geometry_object()), std::sqrt(2.0), 1e-12);
}

TEST_F(KeyIndexTest, IdenticalPointsFindEachOtherAndLonePointFindsNothing) {
  ZRV2_g_node* a = point(1, 1);
  ZRV2_g_node* b = point(1, 1);
  ZRV2_g_node* lone = point(8, 0);
  build({a, b, lone});
  EXPECT_EQ(index.count, 3);
  EXPECT_TRUE(zrv2_geometry_key_index_has_match(index, a));
  EXPECT_TRUE(zrv2_geometry_key_index_has_match(index, b));
  EXPECT_FALSE(zrv2_geometry_key_index_has_match(index, lone));
}

TEST_F(KeyIndexTest, SameKeyDifferentPlaceDoesNotMatch) {
  ZRV2_g_node* a = point(5, 0);
  ZRV2_g_node* b = point(0, 5);
  build({a, b});
  EXPECT_FALSE(zrv2_geometry_key_index_has_match(index, a));
  ZRV2_stack<ZRV2_g_node> out;
  EXPECT_EQ(zrv2_geometry_key_index_collect(index, a->geometry_object(), 1, out), 1);
  EXPECT_EQ(out.at(0), a);  // the queried node's own entry counts
}

TEST_F(KeyIndexTest, LocateBracketsKeys) {
  build({point(1, 0), point(2, 0), point(3, 0), point(4, 0)});
  struct Case {
    double x;
    int lo, hi;
  } cases[] = {{0.5, -1, 0}, {1.0, -1, 0}, {1.5, 0, 1}, {2.0, 1, 2}, {3.99, 2, 3}, {4.0, 3, 4}, {9.0, 3, 4}};
  for (const Case& c : cases) {
    int lo = -7, hi = -7;
    zrv2_geometry_key_index_locate(index, c.x, &lo, &hi);
    EXPECT_EQ(lo, c.lo) << c.x;
    EXPECT_EQ(hi, c.hi) << c.x;
  }
  zrv2_geometry_key_index empty;
  int lo = 5, hi = 5;
  zrv2_geometry_key_index_locate(empty, 1.0, &lo, &hi);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 0);
}

TEST_F(KeyIndexTest, QueriesAtTheEndsStillScanTheWindow) {
  // The matching entries hold the smallest and the largest key.
  ZRV2_g_node* low = point(0, 0);
  ZRV2_g_node* low_twin = point(0, 0);
  ZRV2_g_node* high = point(9, 0);
  ZRV2_g_node* high_twin = point(9, 0);
  build({low, point(4, 0), high, low_twin, high_twin});
  EXPECT_TRUE(zrv2_geometry_key_index_has_match(index, low));
  EXPECT_TRUE(zrv2_geometry_key_index_has_match(index, high_twin));
}

TEST_F(KeyIndexTest, CollectSortsByInsertionWithFirstOnTop) {
  ZRV2_g_node* a = point(2, 2);
  ZRV2_g_node* other = point(1, 0);
  ZRV2_g_node* b = point(2, 2);
  ZRV2_g_node* c = point(2, 2);
  build({c, other, a, b});  // insertion order c, other, a, b
  ZRV2_stack<ZRV2_g_node> out;
  ASSERT_EQ(zrv2_geometry_key_index_collect(index, a->geometry_object(), 1, out), 3);
  // Newest first: c (first inserted) is on top.
  EXPECT_EQ(out.at(0), c);
  EXPECT_EQ(out.at(1), a);
  EXPECT_EQ(out.at(2), b);
}

TEST_F(KeyIndexTest, FromListNumbersHeadThenBackwardsAndNullStackEndsInit) {
  ZRV2_ds_g_node_list nodes{&dimension_system};
  ZRV2_g_node* first = point(3, 3);
  ZRV2_g_node* second = point(3, 3);
  ZRV2_g_node* third = point(3, 3);
  first->move_to_list(&nodes, nullptr);
  second->move_to_list(&nodes, nodes.head);  // appended at the tail
  third->move_to_list(&nodes, nodes.head);
  zrv2_geometry_key_index_from_list(index, &nodes);
  ZRV2_stack<ZRV2_g_node> out;
  ASSERT_EQ(zrv2_geometry_key_index_collect(index, first->geometry_object(), 1, out), 3);
  EXPECT_EQ(out.at(0), first);  // head: position 0
  EXPECT_EQ(out.at(1), third);  // last member: position 1
  EXPECT_EQ(out.at(2), second);
  while (nodes.head != nullptr) nodes.head->move_to_list(&list, nullptr);

  ZRV2_stack<ZRV2_g_node> stack;
  stack.push(point(1, 0));
  stack.push(nullptr);
  stack.push(point(2, 0));  // top; the null below it ends the run
  zrv2_geometry_key_index_init(index, stack);
  EXPECT_EQ(index.count, 1);
}

}  // namespace
