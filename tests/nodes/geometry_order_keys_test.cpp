// The sort of a geometry list reads every node's ordering key once; it must put the nodes exactly
// where a node heap comparing the nodes themselves (ZRV2_g_node::compare) puts them, ties within the
// resolutions and ties broken by serial number included.

#include "graph_walk_fixture.h"

#include <vector>

#include "nodes/heap.h"

namespace {

using graph_test::GraphTest;

class OrderKeyTest : public GraphTest {
 protected:
  std::vector<ZRV2_node*> members() const {
    std::vector<ZRV2_node*> out;
    if (list.head == nullptr) return out;
    ZRV2_node* n = list.head;
    do {
      out.push_back(n);
      n = n->next;
    } while (n != list.head);
    return out;
  }

  // The order the plain node heap gives: pops moved to the front, as the list sort does.
  std::vector<ZRV2_node*> heap_order() {
    const std::vector<ZRV2_node*> nodes = members();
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

}  // namespace
