// The sort of a geometry list reads every node's ordering key once; it must put the nodes exactly
// where a node heap comparing the nodes themselves (ZRV2_g_node::compare) puts them, ties within the
// resolutions and ties broken by serial number included.

#include "graph_walk_fixture.h"

#include <vector>

#include "nodes/ap_node.h"
#include "nodes/geometry_node_order_key.h"
#include "nodes/heap.h"

namespace {

using graph_test::GraphTest;

class OrderKeyTest : public GraphTest {
 protected:
  static std::vector<ZRV2_node*> members_of(const ZRV2_node_list& of) {
    std::vector<ZRV2_node*> out;
    if (of.head == nullptr) return out;
    ZRV2_node* n = of.head;
    do {
      out.push_back(n);
      n = n->next;
    } while (n != of.head);
    return out;
  }
  std::vector<ZRV2_node*> members() const { return members_of(list); }

  // The order the plain node heap gives: pops moved to the front, as the list sort does.
  std::vector<ZRV2_node*> heap_order_of(const ZRV2_node_list& of) {
    const std::vector<ZRV2_node*> nodes = members_of(of);
    std::vector<ZRV2_node_heap_object> entries(nodes.size());
    ZRV2_node_heap heap;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      entries[i].reset(nodes[i], 0.0, 0);
      heap.insert(&entries[i], &ctx()->flag_pool);
    }
    std::vector<ZRV2_node*> popped;
    while (ZRV2_heap_object* e = heap.pop()) popped.push_back(static_cast<ZRV2_node*>(e->payload));
    return std::vector<ZRV2_node*>(popped.rbegin(), popped.rend());
  }
  std::vector<ZRV2_node*> heap_order() { return heap_order_of(list); }

  void load_all() {
    for (ZRV2_node* n : members()) static_cast<ZRV2_g_node*>(n)->geometry_object()->load_from_owner();
  }
};

TEST_F(OrderKeyTest, KeyedSortMatchesTheNodeComparison) {
  // Fewer members than the inline entries, then more (the allocated entries).
  for (const int copies : {1, 4}) {
    const double tie = 0.3 * ctx()->linear_resolution;  // within the resolution of its twin
    std::vector<ZRV2_g_node*> points;
    for (int c = 0; c < copies; ++c) {
      points.push_back(point(1.0, 2.0));
      points.push_back(point(1.0 + tie, 2.0 - tie));  // ties with the one before: serial numbers decide
      points.push_back(point(-3.0, 0.5));
      points.push_back(point(1.0, -4.0));
      ZRV2_g_node* fixed = point(7.0, 7.0);
      fixed->fixity = kFixityFixed;
      add(app.add_line(0, 0, 1, 0), kGKindLine);
      add(app.add_line(0, 3, -1, 0), kGKindLine);  // reversed direction, foot (0, 3)
      add(app.add_line(2, 0, 0, 1), kGKindLine);
      add(app.add_circle(1, 2, 2), kGKindCircle);
      add(app.add_circle(1, 2, 2 + tie), kGKindCircle);
    }
    // Link counts come before positions.
    join(points[0], points[2], DISTANCE);
    join(points[2], points[3], DISTANCE);
    load_all();
    list.shuffle(0, ctx());

    const std::vector<ZRV2_node*> expected = heap_order();
    list.sort(&ctx()->flag_pool, 0);
    EXPECT_EQ(members(), expected) << copies << " copies";

    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
  }
}

TEST_F(OrderKeyTest, KeysKeptForARunOfSortsGiveTheOrdersOfFreshReads) {
  // Points on lines, each end in several link lists and in the constraint list; more ends than the
  // kept keys' first table holds. Some points tie within the resolution, so serial numbers decide.
  constexpr int kCount = 24;
  const double tie = 0.3 * ctx()->linear_resolution;
  std::vector<ZRV2_g_node*> points, lines;
  for (int i = 0; i < kCount; ++i) {
    points.push_back(point(0.5 * (i % 5), 0.25 * (i % 6) + (i % 3 == 0 ? tie : 0.0)));
    lines.push_back(add(app.add_line(0.0, 0.5 * (i % 4), 1.0, 0.1 * (i % 7)), kGKindLine));
  }
  for (int i = 0; i < kCount; ++i) {
    join(points[i], lines[i], COINCIDENT);
    join(points[(i + 5) % kCount], lines[i], COINCIDENT);
    if (i % 4 == 0) join(points[i], points[(i + 1) % kCount], DISTANCE);
  }
  load_all();
  list.shuffle(0, ctx());
  dims.shuffle(0, ctx());

  std::vector<std::pair<ZRV2_g_node*, std::vector<ZRV2_node*>>> links_expected;
  for (ZRV2_node* n : members()) {
    auto* const g = static_cast<ZRV2_g_node*>(n);
    links_expected.emplace_back(g, heap_order_of(*g->end_links));
  }
  const std::vector<ZRV2_node*> nodes_expected = heap_order();
  const std::vector<ZRV2_node*> dims_expected = heap_order_of(dims);
  {
    const ZRV2_order_key_scope keys(ctx());
    const ZRV2_order_key_scope inner(ctx());  // shares the outer scope's keys
    list.sort(&ctx()->flag_pool, 0);
    dims.sort(&ctx()->flag_pool, 0);
  }
  EXPECT_EQ(members(), nodes_expected);
  EXPECT_EQ(members_of(dims), dims_expected);
  for (const auto& [g, expected] : links_expected) EXPECT_EQ(members_of(*g->end_links), expected);

  // Closed, the scope keeps nothing: a point moved afterwards sorts by its new position.
  ZRV2_g_node* const moved = points[7];
  auto* const owner = static_cast<zrv_test::FakeGeometry*>(moved->application_pointer());
  owner->x = -50.0;
  owner->y = -50.0;
  moved->geometry_object()->load_from_owner();
  const std::vector<ZRV2_node*> after_move = heap_order();
  {
    const ZRV2_order_key_scope keys(ctx());
    list.sort(&ctx()->flag_pool, 0);
  }
  EXPECT_EQ(members(), after_move);
}

TEST_F(OrderKeyTest, KeptTableServesLaterScopesOfOtherSizes) {
  // A scope of many ends grows the table, which stays for the next scopes: one of a few ends (which
  // empties only the slots it used), then many again after a move. Each gives the fresh reads' order.
  constexpr int kCount = 600;
  std::vector<ZRV2_g_node*> points;
  for (int i = 0; i < kCount; ++i) points.push_back(point(0.5 * (i % 37), 0.25 * (i % 23)));
  ZRV2_g_node* const line = add(app.add_line(0.0, 1.0, 1.0, 0.0), kGKindLine);
  for (int i = 0; i < 6; ++i) join(points[(i * 101) % kCount], line, COINCIDENT);
  load_all();
  const auto sorted_in_a_scope = [&](ZRV2_node_list& of) {
    const ZRV2_order_key_scope keys(ctx());
    of.sort(&ctx()->flag_pool, 0);
    return members_of(of);
  };
  for (int round = 0; round < 2; ++round) {
    list.shuffle(0, ctx());
    const std::vector<ZRV2_node*> expected = heap_order();
    EXPECT_EQ(sorted_in_a_scope(list), expected) << "round " << round;

    line->end_links->shuffle(0, ctx());
    const std::vector<ZRV2_node*> links_expected = heap_order_of(*line->end_links);
    EXPECT_EQ(sorted_in_a_scope(*line->end_links), links_expected) << "round " << round;

    // Keys of the last scope do not survive it: the moved point sorts by its new place.
    ZRV2_g_node* const moved = points[(round * 101) % kCount];
    auto* const owner = static_cast<zrv_test::FakeGeometry*>(moved->application_pointer());
    owner->x = -50.0 - round;
    owner->y = 60.0;
    moved->geometry_object()->load_from_owner();
  }
}

}  // namespace
